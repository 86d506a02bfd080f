#pragma once

#include "ui/widgets/BarrierDialog.h"

#include <qcorotask.h>

class QLabel;
class QPushButton;

// Asked when the cashier signs out while the cart has lines: hold the cart
// (it waits in Held sales), discard it (its lines go back to the shelf), or
// stay signed in. A tap outside stays.
class SignOutCartDialog : public BarrierDialog
{
    Q_OBJECT
public:
    enum Choice { Stay = QDialog::Rejected, Hold = 2, Discard = 3 };

    // `lines` and `total` describe the cart; `note` is told under the
    // question when not empty (a sale still being posted).
    SignOutCartDialog(QWidget *context, int lines, double total, const QString &note);

    QLabel *questionLabel() const { return m_question; }
    QLabel *noteLabel() const { return m_note; }
    QPushButton *stayButton() const { return m_stay; }
    QPushButton *holdButton() const { return m_hold; }
    QPushButton *discardButton() const { return m_discard; }

    // Opens the question, waits for the answer and deletes the dialog afterwards.
    static QCoro::Task<Choice> ask(QWidget *context, int lines, double total, QString note);

private:
    QLabel *m_question;
    QLabel *m_note;
    QPushButton *m_stay;
    QPushButton *m_hold;
    QPushButton *m_discard;
};
