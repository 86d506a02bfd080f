#pragma once

#include "ui/widgets/BarrierDialog.h"

#include <qcorotask.h>

class QLabel;
class QPushButton;

// Asked when a held sale is loaded while the cart has lines: keep the cart
// (nothing is loaded), hold it first, or replace it (its lines go back to
// the shelf). A tap outside keeps the cart.
class LoadOverCartDialog : public BarrierDialog
{
    Q_OBJECT
public:
    enum Choice { Keep = QDialog::Rejected, Hold = 2, Replace = 3 };

    // `lines` and `total` describe the cart; `sale` names the held sale.
    LoadOverCartDialog(QWidget *context, int lines, double total, const QString &sale);

    QLabel *questionLabel() const { return m_question; }
    QPushButton *keepButton() const { return m_keep; }
    QPushButton *holdButton() const { return m_hold; }
    QPushButton *replaceButton() const { return m_replace; }

    // Opens the question, waits for the answer and deletes the dialog afterwards.
    static QCoro::Task<Choice> ask(QWidget *context, int lines, double total, QString sale);

private:
    QLabel *m_question;
    QPushButton *m_keep;
    QPushButton *m_hold;
    QPushButton *m_replace;
};
