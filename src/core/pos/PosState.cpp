/*
 * Keeps the working stock of a selling screen in step with its cart, held sales and queued sales.
 * A catalogue load copies the server's stock into m_serverStock, then lowers the stock in m_items
 * by what those sales take. Cart edits test the lock and the shelf, move units between record and
 * line through setStock(), and only then rebuild the sums and emit signals. A full recount starts
 * again from m_serverStock, so nothing is subtracted twice. Positions are shared by m_items,
 * m_serverStock and m_index, so the three have to change together.
 */
#include "core/pos/PosState.h"

#include "core/format/Json.h"
#include "core/platform/FreedMemory.h"
#include "core/platform/Logging.h"
#include "core/platform/Notifier.h"

#include <QJsonArray>
#include <QSet>
#include <algorithm>

PosState::PosState(Notifier *notifier, QObject *parent)
    : QObject(parent)
    , m_notifier(notifier)
    , m_index(CatalogueIndex::build({}))
{
}

void PosState::notifyError(const QString &message, int durationMs)
{
    // Without a notifier a refusal is silent; the caller still learns of it from the returned
    // false.
    if (m_notifier)
        m_notifier->error(message, durationMs);
}

// ---------------------------------------------------------------- catalogue

void PosState::setItems(QList<ItemRecord> items, std::shared_ptr<const CatalogueIndex> index, qint64 askedAtMs)
{
    // The index is read by record position, so one that is absent or of another size cannot serve
    // this list and is built afresh.
    if (!index || index->size() != items.size())
        index = CatalogueIndex::build(items);
    // Both members are swapped before any signal goes out, so a slot never sees new records with
    // the old index.
    QList<ItemRecord> replaced = std::exchange(m_items, std::move(items));
    std::shared_ptr<const CatalogueIndex> replacedIndex = std::exchange(m_index, std::move(index));
    // A large catalogue replaced is freed off the event loop.
    if (replaced.size() > 1000) {
        FreedMemory::disposeInWorker(std::move(replaced));
        FreedMemory::disposeInWorker(std::move(replacedIndex));
    }
    const qsizetype n = m_items.size();
    // The server's figures are copied here, before adjustStockForCartAndHeld() lowers the ones in
    // m_items; later recounts need the untouched values.
    m_serverStock.resize(static_cast<size_t>(n));
    for (qsizetype i = 0; i < n; ++i)
        m_serverStock[static_cast<size_t>(i)] = m_items.at(i).stock;
    // Has to be set before the adjustment below, which compares it with the time of each
    // unanswered post to decide which sales to subtract.
    m_figuresAskedAt = askedAtMs;
    Q_EMIT itemsReset();
    Q_EMIT categoriesChanged();
    adjustStockForCartAndHeld();
    // Comes after the adjustment because an item whose last units are in the cart must count as
    // out of stock.
    updateStockCounts();
}

void PosState::clearItems()
{
    m_items.clear();
    m_serverStock.clear();
    // With 0 no sale passes isInServerFigures(), as there are no figures left that could hold it.
    m_figuresAskedAt = 0;
    // An empty index rather than a null pointer: indexOfItem() and categories() dereference it
    // without a check.
    m_index = CatalogueIndex::build({});
    m_availableItemCount = 0;
    m_outOfStockCount = 0;
    Q_EMIT itemsReset();
    Q_EMIT categoriesChanged();
    Q_EMIT countsChanged();
}

void PosState::updateStockCounts()
{
    int available = 0;
    int out = 0;
    const qsizetype n = m_items.size();
    for (qsizetype i = 0; i < n; ++i) {
        const ItemRecord &r = m_items.at(i);
        const bool priced = m_index->priced[static_cast<size_t>(i)] != 0;
        if (r.isStockItem) {
            // A stock item without a price counts as out even with units on the shelf. With a
            // price, stock 0 is out and stock 1 is available.
            if (!priced || r.stock < 1)
                ++out;
            else
                ++available;
        } else if (priced) {
            // Items without stock keeping need only a price. One without a price enters neither
            // counter, so the two need not add up to the catalogue's size.
            ++available;
        }
    }
    m_availableItemCount = available;
    m_outOfStockCount = out;
    Q_EMIT countsChanged();
}

// Subtracts from the stock as it stands, so m_items must hold the server's figures on entry.
// Running it again without restoring them would take the same lines off twice;
// recountStockFromServer() restores them first.
void PosState::adjustStockForCartAndHeld()
{
    // Held quantities per unit, keyed by item code: one hash look-up per record.
    struct UnitSum
    {
        QString uom;
        qint64 quantity = 0;
        qint64 factor = 1;
    };
    QHash<QString, QList<UnitSum>> held;
    // Merges lines by item code and unit name, so the same unit in the cart and in several held
    // sales ends up as one sum.
    auto count = [&held](const CartItem &line) {
        QList<UnitSum> &units = held[line.item.itemCode];
        for (UnitSum &u : units) {
            if (u.uom == line.uom.uom) {
                u.quantity = Whole::plus(u.quantity, line.quantity);
                u.factor = line.uom.factor(); // a later line of the same unit wins
                return;
            }
        }
        units.append({line.uom.uom, line.quantity, line.uom.factor()});
    };
    for (const CartItem &line : std::as_const(m_cartItems))
        if (line.item.isStockItem)
            count(line);
    for (const HeldTransaction &h : std::as_const(m_heldTransactions)) {
        // The server's figures hold it already if it was recorded.
        if (isInServerFigures(h))
            continue;
        for (const CartItem &line : h.items)
            if (line.hasItem && line.hasUom && line.wholeQuantity && line.item.isStockItem)
                count(line);
    }
    // A queued line names its unit; the factor is the catalogue's for it.
    for (const QJsonObject &record : std::as_const(m_queuedSales)) {
        // If the post was given up at 1000, figures asked at 2000 already cover the sale and it is
        // skipped; figures asked at 1000 or earlier do not, and its lines are subtracted.
        if (isInServerFigures(record))
            continue;
        const QJsonArray lines = record.value(QLatin1String("items")).toArray();
        for (const QJsonValue &v : lines) {
            const QJsonObject o = v.toObject();
            const int idx = indexOfItem(Json::text(o.value(QLatin1String("item_code"))));
            // A queued line whose item has left the catalogue has no record to lower.
            if (idx < 0 || !m_items.at(idx).isStockItem)
                continue;
            const QString uom = Json::text(o.value(QLatin1String("uom")));
            for (const UomDetail &u : m_items.at(idx).uomDetails) {
                if (u.uom == uom) {
                    CartItem line;
                    line.item.itemCode = m_items.at(idx).itemCode;
                    line.uom = u;
                    line.quantity = Json::integer(o.value(QLatin1String("qty")));
                    if (line.quantity > 0)
                        count(line);
                    // The first entry with the unit's name decides; going on could count the line
                    // again if the name were listed twice.
                    break;
                }
            }
        }
    }
    // Returns without signals, so a caller that has changed stock itself must announce that on its
    // own.
    if (held.isEmpty())
        return;

    const qsizetype n = m_items.size();
    for (qsizetype i = 0; i < n; ++i) {
        // Read through const access, since a mutable one could detach the shared list and copy the
        // catalogue even when no record changes.
        const ItemRecord &r = std::as_const(m_items)[i];
        if (!r.isStockItem || r.itemCode.isEmpty())
            continue;
        const auto it = held.constFind(r.itemCode);
        if (it == held.cend())
            continue;
        // Two boxes of factor 12 and three pieces of factor 1 give 27: a stock of 40 becomes 13, a
        // stock of 20 becomes 0. Units the record does not list add nothing.
        qint64 sum = 0;
        for (const UomDetail &u : r.uomDetails)
            for (const UnitSum &s : it.value())
                if (s.uom == u.uom)
                    sum = Whole::plus(sum, Whole::times(s.factor, s.quantity));
        if (sum >= 1) {
            const qint64 left = std::max<qint64>(0, r.stock - sum);
            m_items[i].stock = left;
        }
    }

    // Lines carry their own copy of the record, so they take over the lowered stock and other
    // fresh fields. Unit, quantity and rate stay as sold, and a line whose item is no longer in
    // the catalogue keeps its old copy.
    for (CartItem &line : m_cartItems) {
        const int idx = indexOfItem(line.item.itemCode);
        if (idx >= 0)
            line.item = m_items.at(idx);
    }
    for (HeldTransaction &h : m_heldTransactions) {
        for (CartItem &line : h.items) {
            const int idx = line.hasItem ? indexOfItem(line.item.itemCode) : -1;
            if (idx >= 0)
                line.item = m_items.at(idx);
        }
    }
    Q_EMIT allItemsChanged();
    Q_EMIT cartChanged();
}

void PosState::recountStockFromServer()
{
    const qsizetype n = m_items.size();
    for (qsizetype i = 0; i < n; ++i) {
        const ItemRecord &r = std::as_const(m_items)[i];
        // Writes only where the figure differs, which leaves the list unshared and uncopied when
        // nothing moved.
        if (r.isStockItem && r.stock != m_serverStock[static_cast<size_t>(i)])
            m_items[i].stock = m_serverStock[static_cast<size_t>(i)];
    }
    adjustStockForCartAndHeld();
    // Needed even though the adjustment emits it too: with nothing to subtract it returns early,
    // and the restored figures would go unannounced.
    Q_EMIT allItemsChanged();
    updateStockCounts();
}

void PosState::setStock(int index, const QString &itemCode, qint64 stock)
{
    if (index >= 0)
        m_items[index].stock = stock;
    // An item sold in two units has two lines, and both copies must show the same shelf. With
    // index -1 these copies are the only place the stock is kept.
    for (CartItem &line : m_cartItems)
        if (line.item.itemCode == itemCode)
            line.item.stock = stock;
}

qint64 PosState::shelfStock(int index, const CartItem &line) const
{
    return index >= 0 ? m_items.at(index).stock : line.item.stock;
}

void PosState::cartLineChanged(int index)
{
    // Sums and counters are rebuilt before the signals, because slots may read cartQuantityOf() or
    // the counts straight away.
    rebuildCartQuantities();
    updateStockCounts();
    if (index >= 0)
        Q_EMIT itemChanged(index);
    Q_EMIT cartChanged();
}

// ---------------------------------------------------------------- cart

bool PosState::addToCart(const ItemRecord &item, const UomDetail &uom, qint64 quantity)
{
    if (m_cartLocked)
        return false;
    // A line of no (or fewer than no) units would sell nothing or put stock back.
    if (quantity < 1)
        return false;
    const bool isStock = item.isStockItem;
    const qint64 factor = uom.factor();
    // Checked before the stock, as a factor of 0 or less would make the needed amount 0 or
    // negative and slip past the comparison below.
    if (!refuseUnsellableUnit(uom))
        return false;
    if (isStock) {
        const qint64 stock = item.stock;
        if (stock == 0) {
            notifyError(QStringLiteral("\"%1\" is out of stock!").arg(item.itemName), 2000);
            return false;
        }
        // The comparison is in stock units: 2 boxes of factor 12 need 24, so a stock of 20 refuses
        // them and 24 sells out.
        if (stock < Whole::times(factor, quantity)) {
            notifyError(QStringLiteral("Cannot add %1 %2. Only %3 %4 available.")
                            .arg(quantity)
                            .arg(uom.uom)
                            .arg(stock)
                            .arg(item.stockUom),
                        3000);
            return false;
        }
    }

    const int index = indexOfItem(item.itemCode);
    const ItemRecord &catalogueItem = index >= 0 ? m_items.at(index) : item;
    const double rate = uom.price;
    const qint64 newStock = catalogueItem.stock - Whole::times(factor, quantity);

    // One line per item and unit: the same item in another unit gets its own line.
    auto line = std::find_if(m_cartItems.begin(), m_cartItems.end(),
                             [&](const CartItem &c) { return c.isSameLine(item.itemCode, uom.uom); });
    if (line == m_cartItems.end()) {
        CartItem c;
        c.item = catalogueItem;
        if (isStock)
            c.item.stock = newStock;
        c.uom = uom;
        c.quantity = quantity;
        c.discountAmount = 0.0;
        c.discountedRate = rate;
        c.totalPrice = rate * static_cast<double>(quantity);
        m_cartItems.append(std::move(c));
    } else {
        line->quantity = Whole::plus(line->quantity, quantity);
        // The whole line takes the unit's current price, replacing a custom rate. A line of 2 at
        // 9.00 plus 1 at 10.00 becomes 3 at 10.00, or 30.00.
        line->discountedRate = rate;
        line->uom = uom;
        line->totalPrice = rate * static_cast<double>(line->quantity);
    }
    // Runs after the line is in the cart, so that the new line's copy of the stock is updated with
    // the others.
    if (isStock)
        setStock(index, item.itemCode, newStock);
    cartLineChanged(index);
    return true;
}

bool PosState::refuseUnsellableUnit(const UomDetail &uom)
{
    if (uom.isSellableUnit())
        return true;
    // 0 would sell without lowering the stock and a negative factor would raise it.
    notifyError(QStringLiteral("%1 cannot be sold: its conversion factor is not valid.").arg(uom.uom), 3000);
    return false;
}

bool PosState::increaseQuantity(int lineIndex)
{
    if (m_cartLocked)
        return false;
    if (lineIndex < 0 || lineIndex >= m_cartItems.size())
        return false;
    CartItem &line = m_cartItems[lineIndex];
    const qint64 factor = line.uom.factor();
    const int index = indexOfItem(line.item.itemCode);
    const qint64 stock = shelfStock(index, line);
    const bool isStock = line.item.isStockItem;
    if (!refuseUnsellableUnit(line.uom))
        return false;
    // One more unit costs a full factor: at factor 12 a shelf of 11 refuses, while 12 goes down to
    // 0.
    if (isStock && stock < factor) {
        notifyError(QStringLiteral("Cannot add more than available stock: %1").arg(stock), 2000);
        return false;
    }
    line.quantity += 1;
    line.totalPrice = line.discountedRate * static_cast<double>(line.quantity);
    if (isStock)
        setStock(index, line.item.itemCode, stock - factor);
    cartLineChanged(index);
    return true;
}

bool PosState::decreaseQuantity(int lineIndex)
{
    if (m_cartLocked)
        return false;
    if (lineIndex < 0 || lineIndex >= m_cartItems.size())
        return false;
    CartItem &line = m_cartItems[lineIndex];
    // The last unit does not leave this way; taking a line out is left to removeFromCart(), which
    // also handles the invoice discount.
    if (line.quantity <= 1)
        return false;
    const qint64 factor = line.uom.factor();
    const int index = indexOfItem(line.item.itemCode);
    const qint64 stock = shelfStock(index, line);
    line.quantity -= 1;
    line.totalPrice = line.discountedRate * static_cast<double>(line.quantity);
    if (line.item.isStockItem)
        setStock(index, line.item.itemCode, stock + factor);
    cartLineChanged(index);
    return true;
}

bool PosState::removeFromCart(int lineIndex)
{
    if (m_cartLocked)
        return false;
    if (lineIndex < 0 || lineIndex >= m_cartItems.size())
        return false;
    // Taken out as a copy first: the line's stock copy and units are still needed below, when its
    // item may not be in the catalogue.
    const CartItem line = m_cartItems.takeAt(lineIndex);
    const int index = indexOfItem(line.item.itemCode);
    if (line.item.isStockItem) {
        const qint64 stock = shelfStock(index, line);
        setStock(index, line.item.itemCode, Whole::plus(stock, line.stockUnits()));
    }
    // An invoice discount belongs to the sale, so it must not carry over to the next one started
    // in the emptied cart.
    if (m_cartItems.isEmpty())
        m_invoiceDiscount = 0.0;
    cartLineChanged(index);
    return true;
}

bool PosState::updateCartLine(int lineIndex, const QString &itemCode, const QString &oldUom, const UomDetail &uom,
                              qint64 quantity, double rate)
{
    if (m_cartLocked)
        return false;
    if (lineIndex < 0 || lineIndex >= m_cartItems.size() || quantity < 1 || rate <= 0.0)
        return false;
    // The position may have come to mean another line since the caller read it, so item and unit
    // are compared as well.
    if (!m_cartItems.at(lineIndex).isSameLine(itemCode, oldUom))
        return false;
    // Keeps the rule of one line per item and unit, on which the look-up in addToCart() relies.
    for (int i = 0; i < m_cartItems.size(); ++i)
        if (i != lineIndex && m_cartItems.at(i).isSameLine(itemCode, uom.uom))
            return false;
    CartItem &line = m_cartItems[lineIndex];
    const int index = indexOfItem(itemCode);
    const bool isStock = line.item.isStockItem;
    const qint64 shelf = shelfStock(index, line);
    if (!refuseUnsellableUnit(uom))
        return false;
    // Positive when stock goes back, negative when more is needed. From 2 boxes of factor 12 to 3
    // pieces gives 24 - 3 = 21 back; from 1 box to 2 gives -12, so the shelf must hold at least
    // 12.
    const qint64 difference = line.stockUnits() - Whole::times(quantity, uom.factor());
    if (isStock && shelf + difference < 0) {
        notifyError(QStringLiteral("Cannot change the line: only %1 %2 available.")
                        .arg(shelf + line.stockUnits())
                        .arg(line.item.stockUom),
                    3000);
        return false;
    }
    line.uom = uom;
    line.quantity = quantity;
    line.discountedRate = rate;
    line.totalPrice = rate * static_cast<double>(quantity);
    line.discountAmount = 0.0;
    if (isStock)
        setStock(index, itemCode, shelf + difference);
    cartLineChanged(index);
    return true;
}

void PosState::clearCart()
{
    if (m_cartLocked || m_cartItems.isEmpty())
        return;
    // Positions are collected so that the signals wait until every line is gone and the sums are
    // rebuilt. An item sold in two units is listed twice.
    QList<int> touched;
    // Lines leave one at a time because setStock() updates those still in the cart. For an item
    // outside the catalogue, the next line's copy then already includes the units given back.
    while (!m_cartItems.isEmpty()) {
        const CartItem line = m_cartItems.takeLast();
        const int index = indexOfItem(line.item.itemCode);
        if (line.item.isStockItem) {
            const qint64 stock = shelfStock(index, line);
            setStock(index, line.item.itemCode, Whole::plus(stock, line.stockUnits()));
        }
        if (index >= 0)
            touched.append(index);
    }
    m_invoiceDiscount = 0.0;
    rebuildCartQuantities();
    updateStockCounts();
    for (int index : std::as_const(touched))
        Q_EMIT itemChanged(index);
    Q_EMIT cartChanged();
}

double PosState::calculateTotal() const
{
    double total = 0.0;
    for (const CartItem &line : m_cartItems)
        // The line's own rate: a custom rate kept by the cart-line dialog counts as sold.
        total += line.discountedRate * static_cast<double>(line.quantity) - line.discountAmount;
    // Three at 10.00 less a line discount of 2.00 and an invoice discount of 5.00 make 23.00;
    // discounts above the sum give 0, not a negative total.
    total -= m_invoiceDiscount;
    return total > 0.0 ? total : 0.0;
}

void PosState::setInvoiceDiscount(double d)
{
    if (m_cartLocked)
        return;
    // Stored as given, without a range check; calculateTotal() is what stops the total at 0.
    m_invoiceDiscount = d;
    Q_EMIT cartChanged();
}

qint64 PosState::getMaxQuantityForUOM(const UomDetail &uom, qint64 stock)
{
    const qint64 factor = uom.factor();
    if (factor == 0) {
        qCWarning(lcPos).noquote() << LogSym::Warn << "Warning: conversion_factor is 0 for UOM:" << uom.uom;
        return 0;
    }
    if (factor < 0)
        return 0;
    // Whole units only: a stock of 30 at factor 12 gives 2, and the remaining 6 cannot be sold in
    // this unit.
    return stock / factor;
}

bool PosState::isUOMAllowed(const UomDetail &uom, qint64 stock)
{
    return uom.isSellableUnit() && stock >= uom.factor();
}

void PosState::rebuildCartQuantities()
{
    m_cartQtyByCode.clear();
    for (const CartItem &line : std::as_const(m_cartItems)) {
        // Quantities are added without their factors: 2 boxes and 3 pieces of an item show as 5.
        qint64 &sum = m_cartQtyByCode[line.item.itemCode];
        sum = Whole::plus(sum, line.quantity);
    }
    // Operations that empty the cart come through here, so the next sale cannot be posted under
    // the identity of the one before.
    if (m_cartItems.isEmpty()) {
        m_cartPendingId.clear();
        m_cartMayBeRecorded = false;
        m_cartUnansweredPostAt = 0;
    }
}

void PosState::setCartLocked(bool locked)
{
    if (m_cartLocked == locked)
        return;
    m_cartLocked = locked;
    Q_EMIT cartLockChanged(locked);
}

void PosState::setQueuedSaleLines(QList<QJsonObject> records)
{
    // Only stores the records: the stock does not move until the next recount.
    m_queuedSales = std::move(records);
}

// ---------------------------------------------------------------- held sales

void PosState::rebuildHeldQuantities()
{
    m_heldQtyByCode.clear();
    // Cleared for each sale so that only its first line of an item counts. A sale with 2 boxes and
    // 3 pieces adds 2, and another sale with 4 brings the sum to 6.
    QSet<QString> seen;
    for (const HeldTransaction &h : std::as_const(m_heldTransactions)) {
        seen.clear();
        for (const CartItem &line : h.items) {
            const QString code = line.hasItem ? line.item.itemCode : QString();
            if (seen.contains(code))
                continue;
            seen.insert(code);
            qint64 &sum = m_heldQtyByCode[code];
            sum = Whole::plus(sum, line.quantity);
        }
    }
}

void PosState::setHeldTransactions(QList<HeldTransaction> held)
{
    m_heldTransactions = std::move(held);
    rebuildHeldQuantities();
    Q_EMIT heldTransactionsChanged();
    // Recounts from the server's figures because the replaced list had already lowered the stock;
    // subtracting the new one on top would count both.
    recountStockFromServer();
}

void PosState::reset()
{
    m_cartItems.clear();
    m_heldTransactions.clear();
    m_cartQtyByCode.clear();
    m_heldQtyByCode.clear();
    m_invoiceDiscount = 0.0;
    m_cartPendingId.clear();
    m_cartMayBeRecorded = false;
    m_cartUnansweredPostAt = 0;
    m_queuedSales.clear();
    // Comes after the cart and held sales are emptied, so slots run by its signals do not meet
    // lines of the finished session.
    clearItems();
    Q_EMIT cartChanged();
    Q_EMIT heldTransactionsChanged();
}
