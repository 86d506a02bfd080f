#pragma once

#include "ui/pos/CartChoiceDialog.h"

#include <qcorotask.h>

// Asked when a held sale is loaded while the cart has lines: keep the cart
// (nothing is loaded), hold it first, or replace it (its lines go back to
// the shelf). A tap outside keeps the cart.
class LoadOverCartDialog : public CartChoiceDialog
{
    Q_OBJECT
public:
    enum Choice { Keep = Back, Hold = CartChoiceDialog::Hold, Replace = Drop };

    // `lines` and `total` describe the cart; `sale` names the held sale.
    LoadOverCartDialog(QWidget *context, int lines, double total, const QString &sale);

    QPushButton *keepButton() const { return m_back; }
    QPushButton *holdButton() const { return m_hold; }
    QPushButton *replaceButton() const { return m_drop; }

    // Opens the question, waits for the answer and deletes the dialog afterwards.
    static QCoro::Task<Choice> ask(QWidget *context, int lines, double total, QString sale);
};
