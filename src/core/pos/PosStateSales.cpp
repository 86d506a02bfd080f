// PosState: the moves of a whole cart that finishing, holding and loading a
// sale make. Kept apart from the line-by-line cart operations.
#include "core/pos/PosState.h"
#include "core/pos/PendingTransaction.h"

#include <algorithm>
#include <optional>

QList<CartItem> PosState::takeCartAfterSale()
{
    QList<CartItem> lines = std::move(m_cartItems);
    m_cartItems.clear();
    m_invoiceDiscount = 0.0;
    rebuildCartQuantities();
    updateStockCounts();
    // The cards of the sold items drop their cart badges.
    Q_EMIT allItemsChanged();
    Q_EMIT cartChanged();
    return lines;
}

bool PosState::isInServerFigures(const HeldTransaction &held) const
{
    if (!held.mayBeRecorded || m_figuresAskedAt <= 0)
        return false;
    const qint64 since = held.mayBeRecordedSince();
    return since > 0 && m_figuresAskedAt > since;
}

bool PosState::isInServerFigures(const QJsonObject &queued) const
{
    const qint64 since = PendingTransaction::mayBeRecordedSince(queued);
    return since > 0 && m_figuresAskedAt > since;
}

template <typename Visit>
void PosState::forEachStockLine(const HeldTransaction &held, Visit visit)
{
    for (const CartItem &line : held.items) {
        if (!line.hasItem || !line.hasUom || line.quantity <= 0)
            continue;
        const int index = indexOfItem(line.item.itemCode);
        if (index >= 0 && m_items.at(index).isStockItem)
            visit(index, line);
    }
}

void PosState::moveHeldStock(const HeldTransaction &held, int sign)
{
    forEachStockLine(held, [this, sign](int index, const CartItem &line) {
        const qint64 stock = m_items.at(index).stock;
        setStock(index, line.item.itemCode,
                 sign > 0 ? Whole::plus(stock, line.stockUnits()) : std::max<qint64>(0, stock - line.stockUnits()));
    });
}

void PosState::recordedSaleLeaves(const HeldTransaction &held)
{
    if (isInServerFigures(held))
        return;
    forEachStockLine(held, [this](int index, const CartItem &line) {
        qint64 &server = m_serverStock[static_cast<size_t>(index)];
        server = std::max<qint64>(0, server - line.stockUnits());
    });
}

void PosState::appendHeldTransaction(HeldTransaction held)
{
    // Taken as cart lines; the server's figures count them already.
    if (isInServerFigures(held))
        moveHeldStock(held, +1);
    m_heldTransactions.append(std::move(held));
    rebuildHeldQuantities();
    Q_EMIT heldTransactionsChanged();
    Q_EMIT allItemsChanged();
}

std::optional<HeldTransaction> PosState::takeHeldTransactionIntoCart(int position)
{
    if (m_cartLocked || position < 0 || position >= m_heldTransactions.size())
        return std::nullopt;
    HeldTransaction held = m_heldTransactions.takeAt(position);

    // The lines in the cart leave it as if removed: their stock comes back.
    for (const CartItem &line : std::as_const(m_cartItems)) {
        if (!line.item.isStockItem)
            continue;
        const int index = indexOfItem(line.item.itemCode);
        const qint64 stock = index >= 0 ? m_items.at(index).stock : line.item.stock;
        setStock(index, line.item.itemCode, Whole::plus(stock, line.stockUnits()));
    }

    // The held lines took their stock when they were held, unless the
    // server's figures hold the sale: in the cart they count like any line.
    if (isInServerFigures(held))
        moveHeldStock(held, -1);
    m_cartItems = held.items;
    for (CartItem &line : m_cartItems) {
        const int index = indexOfItem(line.item.itemCode);
        if (index >= 0 && line.hasItem)
            line.item.stock = m_items.at(index).stock;
    }
    m_invoiceDiscount = held.invoiceDiscount;
    rebuildCartQuantities();
    m_cartPendingId = m_cartItems.isEmpty() ? QString() : held.pendingId;
    m_cartMayBeRecorded = !m_cartItems.isEmpty() && held.mayBeRecorded;
    m_cartUnansweredPostAt = m_cartMayBeRecorded ? held.mayBeRecordedSince() : 0;
    rebuildHeldQuantities();
    updateStockCounts();
    Q_EMIT allItemsChanged();
    Q_EMIT heldTransactionsChanged();
    Q_EMIT cartChanged();
    return held;
}

std::optional<HeldTransaction> PosState::takeRecordedHeldTransaction(int position)
{
    if (position < 0 || position >= m_heldTransactions.size())
        return std::nullopt;
    HeldTransaction held = m_heldTransactions.takeAt(position);
    recordedSaleLeaves(held);
    rebuildHeldQuantities();
    updateStockCounts();
    Q_EMIT allItemsChanged();
    Q_EMIT heldTransactionsChanged();
    return held;
}

bool PosState::clearHeldTransactionsGivingStockBack()
{
    bool mayBeRecorded = false;
    for (const HeldTransaction &held : std::as_const(m_heldTransactions)) {
        if (held.mayBeRecorded) {
            // The server may have taken it: it stays off the shelf.
            mayBeRecorded = true;
            recordedSaleLeaves(held);
            continue;
        }
        // Only what was taken comes back: a stock item of the catalogue.
        moveHeldStock(held, +1);
    }
    m_heldTransactions.clear();
    rebuildHeldQuantities();
    updateStockCounts();
    Q_EMIT allItemsChanged();
    Q_EMIT heldTransactionsChanged();
    return mayBeRecorded;
}
