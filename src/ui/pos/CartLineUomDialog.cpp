/*
 * Lets the user change or remove one cart line. The coroutine checks the line, opens the dialog,
 * waits, and only then touches the cart, according to the result code. Since the cart, the state
 * or the dialog may change or go away during the wait, it looks at each of them again afterwards.
 */
#include "ui/pos/CartLineUomDialog.h"

#include "core/platform/Notifier.h"
#include "core/pos/PosState.h"
#include "ui/widgets/DialogAwait.h"
#include "ui/style/Palette.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>

CartLineUomDialog::CartLineUomDialog(QWidget *anchor, UomDialogRules rules)
    : UomDialogBase(anchor, std::move(rules))
    , m_remove(new QPushButton(QStringLiteral("Remove"), card()))
{
    setObjectName(QStringLiteral("CartLineUomDialog"));
    m_remove->setObjectName(QStringLiteral("UomRemove"));
    m_remove->setAutoDefault(false);
    m_remove->setStyleSheet(Palette::sheet(QStringLiteral("color: white; background: @red; border-radius: 8px; padding: 8px 14px;")));
    buttonRow()->insertWidget(1, m_remove, 1);
    connect(m_remove, &QPushButton::clicked, this, [this] { done(Removed); });
}

void CartLineUomDialog::confirm()
{
    // Closes with Accepted and changes nothing itself; the coroutine applies the chosen values
    // after the wait.
    accept();
}

QCoro::Task<> showUOMSelectionDialogForCartItem(QWidget *anchor, PosState &state, Notifier *notifier, int lineIndex)
{
    if (lineIndex < 0 || lineIndex >= state.cartItems().size())
        co_return;
    const CartItem &line = state.cartItems().at(lineIndex);
    const int index = state.indexOfItem(line.item.itemCode);
    // Prefers the stock in the current item list; an item no longer listed falls back to the stock
    // held in the cart line.
    const qint64 shelf = index >= 0 ? state.items().at(index).stock : line.item.stock;
    UomDialogRules rules = UomDialogRules::forCartLine(state.cartItems(), lineIndex, shelf);
    if (rules.opening() != UomDialogRules::Opening::Open) {
        if (notifier)
            notifier->error(rules.openingMessage(), rules.openingMessageDurationMs());
        co_return;
    }
    QPointer<PosState> stateGuard(&state);
    auto *dialog = new CartLineUomDialog(anchor, std::move(rules));
    QPointer<CartLineUomDialog> guard(dialog);
    dialog->open();
    const int result = co_await awaitDialog(dialog);
    if (!guard)
        co_return;
    // Copied out because the dialog is about to be deleted, while the choice is still needed
    // below.
    const UomDialogRules chosen = guard->rules();
    guard->deleteLater();
    if (!stateGuard)
        co_return;
    PosState &pos = *stateGuard;
    if (result == CartLineUomDialog::Removed) {
        // Only the line the dialog was opened for, if it is still there.
        const int at = chosen.lineIndex();
        if (at < pos.cartItems().size() && pos.cartItems().at(at).isSameLine(chosen.itemCode(), chosen.lineUnit()))
            pos.removeFromCart(at);
        co_return;
    }
    // A rejected dialog leaves the cart as it was.
    if (result == QDialog::Accepted)
        chosen.updateIn(pos);
}
