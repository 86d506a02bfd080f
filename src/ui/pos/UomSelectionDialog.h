#pragma once

#include "ui/pos/UomDialogBase.h"

#include <qcorotask.h>

class Notifier;
class PosState;

// The unit and rate dialog for adding a catalogue item to the cart.
class UomSelectionDialog : public UomDialogBase
{
    Q_OBJECT
public:
    UomSelectionDialog(QWidget *anchor, UomDialogRules rules);

protected:
    void confirm() override;
};

// Opens the dialog for catalogue record `catalogueIndex` of `state` over
// `anchor`'s window, or says why it cannot (out of stock, no priced unit);
// confirming adds the choice to the cart, which checks the stock again.
QCoro::Task<> showUOMSelectionDialog(QWidget *anchor, PosState &state, Notifier *notifier, int catalogueIndex);
