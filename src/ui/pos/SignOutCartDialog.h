#pragma once

#include "ui/pos/CartChoiceDialog.h"

#include <qcorotask.h>

struct AppContext;

// Asked when the cashier signs out while the cart has lines: hold the cart
// (it waits in Held sales), discard it (its lines go back to the shelf), or
// stay signed in. A tap outside stays.
class SignOutCartDialog : public CartChoiceDialog
{
    Q_OBJECT
public:
    enum Choice { Stay = Back, Hold = CartChoiceDialog::Hold, Discard = Drop };

    // `lines` and `total` describe the cart; `note` is told under the
    // question when not empty (a sale still being posted).
    SignOutCartDialog(QWidget *context, int lines, double total, const QString &note);

    QLabel *noteLabel() const { return m_note; }
    QPushButton *stayButton() const { return m_back; }
    QPushButton *holdButton() const { return m_hold; }
    QPushButton *discardButton() const { return m_drop; }

    // The note follows what is still being sent (the sales being posted, the
    // user's writes): it changes as they settle and goes when the last one
    // has, while the question about the cart stays.
    void followPostsInFlight(AppContext &app);

    // Opens the question, waits for the answer and deletes the dialog
    // afterwards; with `app`, the note follows what is still being sent.
    static QCoro::Task<Choice> ask(QWidget *context, int lines, double total, QString note,
                                   AppContext *app = nullptr);
};
