/*
 * Checks that a catalogue item can be sold now, lets the user choose unit, rate and quantity in a
 * dialog, and adds the accepted choice to the cart once the awaited dialog has closed.
 */
#include "ui/pos/UomSelectionDialog.h"

#include "core/platform/Notifier.h"
#include "core/pos/BarcodeScanHandler.h"
#include "core/pos/PosState.h"
#include "ui/widgets/DialogAwait.h"

#include <QPointer>

UomSelectionDialog::UomSelectionDialog(QWidget *anchor, UomDialogRules rules)
    : UomDialogBase(anchor, std::move(rules))
{
    setObjectName(QStringLiteral("UomSelectionDialog"));
}

void UomSelectionDialog::confirm()
{
    accept();
}

QCoro::Task<> showUOMSelectionDialog(QWidget *anchor, PosState &state, Notifier *notifier, int catalogueIndex)
{
    if (catalogueIndex < 0 || catalogueIndex >= state.items().size())
        co_return;
    if (state.isCartLocked()) {
        // The cart is the sale being posted: a unit chosen now could not be
        // added. A wait, not a failure.
        if (notifier)
            notifier->info(QString::fromLatin1(BarcodeScanHandler::kCartLocked), 3000);
        co_return;
    }
    UomDialogRules rules = UomDialogRules::forItem(state.items().at(catalogueIndex));
    if (rules.opening() != UomDialogRules::Opening::Open) {
        if (notifier)
            notifier->error(rules.openingMessage(), rules.openingMessageDurationMs());
        co_return;
    }
    // state is a plain reference and may dangle after the wait; this pointer turns null instead.
    // The dialog gets the same guard, as it can be destroyed along with its window.
    QPointer<PosState> stateGuard(&state);
    auto *dialog = new UomSelectionDialog(anchor, std::move(rules));
    QPointer<UomSelectionDialog> guard(dialog);
    dialog->open();
    const int result = co_await awaitDialog(dialog);
    if (!guard)
        co_return;
    // Copied out first, so that the choice no longer depends on the dialog, which is then disposed
    // of on both the accepted and the cancelled path.
    const UomDialogRules chosen = guard->rules();
    guard->deleteLater();
    // The page may have gone while the dialog was open.
    if (result != QDialog::Accepted || !stateGuard)
        co_return;
    chosen.addTo(*stateGuard);
}
