#pragma once

#include "ui/widgets/BarrierDialog.h"

#include <QString>
#include <qcorotask.h>

class QLabel;
class QPushButton;

// A question about a cart that still has lines, with three answers: go back
// (the dialog is rejected; a tap outside does the same), hold the cart first
// (done(Hold)), or let its lines go back to the shelf (done(Drop)).
class CartChoiceDialog : public BarrierDialog
{
    Q_OBJECT
public:
    enum Result { Back = QDialog::Rejected, Hold = 2, Drop = 3 };

    struct Answer
    {
        QString text;
        QString objectName;
    };

    QLabel *questionLabel() const { return m_question; }

protected:
    // `question` names the cart's lines and total; `note` shows under it when
    // not empty.
    CartChoiceDialog(QWidget *context, const QString &objectName, const QString &question,
                     const QString &questionName, const QString &note, const QString &noteName,
                     const Answer &back, const Answer &hold, const Answer &drop);

    // Opens `dialog`, waits for the answer (Back for anything but Hold and
    // Drop) and deletes the dialog afterwards.
    static QCoro::Task<Result> answerOf(CartChoiceDialog *dialog);

    // "N lines (UGX total)", as the questions word the cart.
    static QString cartText(int lines, double total);

    QLabel *m_question;
    QLabel *m_note;
    QPushButton *m_back;
    QPushButton *m_hold;
    QPushButton *m_drop;
};
