#pragma once

#include "ui/pos/UomDialogBase.h"

#include <qcorotask.h>

class Notifier;
class PosState;
class QPushButton;

// The unit and rate dialog for a cart line: change its unit, rate or
// quantity in place ("Update"), or take it off the cart ("Remove").
class CartLineUomDialog : public UomDialogBase
{
    Q_OBJECT
public:
    // The result code of "Remove".
    static constexpr int Removed = 2;

    CartLineUomDialog(QWidget *anchor, UomDialogRules rules);

    QPushButton *removeButton() const { return m_remove; }

protected:
    void confirm() override;

private:
    QPushButton *m_remove;
};

// Opens the dialog for cart line `lineIndex` of `state`, or says why it
// cannot (nothing left to sell, the line's unit no longer priced).
QCoro::Task<> showUOMSelectionDialogForCartItem(QWidget *anchor, PosState &state, Notifier *notifier, int lineIndex);
