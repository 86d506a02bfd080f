#pragma once

#include "core/catalogue/CatalogueIndex.h"
#include "core/catalogue/ItemRecord.h"
#include "core/pos/CartItem.h"
#include "core/pos/HeldTransaction.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class Notifier;

// The selling screen's catalogue with its local stock, the cart and the held
// sales. Every stock item's `stock` is the server's stock of the last load less
// what the cart and the held sales hold (never below 0 after a recount); every
// cart operation moves stock between the shelf and the cart.
//
// Cart lines are addressed by their position in cartItems().
class PosState : public QObject
{
    Q_OBJECT
public:
    explicit PosState(Notifier *notifier = nullptr, QObject *parent = nullptr);

    // ---- catalogue
    const QList<ItemRecord> &items() const { return m_items; }
    // Position of the first record with this item code, -1 when none.
    int indexOfItem(const QString &itemCode) const { return m_index->indexByCode.value(itemCode, -1); }
    // A freshly loaded catalogue, holding the server's stock: replaces the
    // catalogue, extracts the item groups, recounts stock against the cart and
    // the held sales, and recounts the counters. `index` is the catalogue's
    // index when it was built beforehand (off the event loop); built here otherwise.
    // `askedAtMs` is when its figures were asked of the server (epoch
    // milliseconds; 0 when not known, as for a stored copy): they hold every
    // sale the server had recorded by then.
    void setItems(QList<ItemRecord> items, std::shared_ptr<const CatalogueIndex> index = {}, qint64 askedAtMs = 0);
    const CatalogueIndex &catalogueIndex() const { return *m_index; }
    // Drops the catalogue (cache cleared); the cart and the held sales stay.
    void clearItems();

    const QStringList &categories() const { return m_index->categories; }
    const QHash<QString, int> &getCategoryItemCounts() const { return m_index->categoryCounts; }
    int availableItemCount() const { return m_availableItemCount; }
    int outOfStockCount() const { return m_outOfStockCount; }
    void updateStockCounts();

    // After a load: subtracts cart and held quantities (times their whole
    // conversion factors, only for units the item lists) from the server's
    // stock, never below 0, and refreshes the lines' item records.
    void adjustStockForCartAndHeld();

    // ---- cart
    const QList<CartItem> &cartItems() const { return m_cartItems; }
    bool isCartEmpty() const { return m_cartItems.isEmpty(); }
    // Each returns whether anything changed; refusals are notified.
    bool addToCart(const ItemRecord &item, const UomDetail &uom, qint64 quantity);
    bool increaseQuantity(int line);
    bool decreaseQuantity(int line);
    bool removeFromCart(int line);
    // The cart-line dialog's Update: the line, in place, takes a new unit entry,
    // quantity and rate; a stock item's shelf gets back the old quantity times
    // the old factor less the new quantity times the new factor. Refused (false)
    // when the line is no longer `itemCode` in `oldUom`, the quantity is below 1,
    // the rate is 0 or less, another line of the item already sells in the new
    // unit, or the shelf (plus the line's own units) cannot cover it.
    bool updateCartLine(int line, const QString &itemCode, const QString &oldUom, const UomDetail &uom,
                        qint64 quantity, double rate);
    // "Clear All": removes every line, giving its stock back.
    void clearCart();
    double calculateTotal() const;
    double invoiceDiscount() const { return m_invoiceDiscount; }
    void setInvoiceDiscount(double d);

    // While a checkout processes the cart is the sale being posted: every
    // change of it (lines, discount, clearing, loading a held sale) is refused.
    void setCartLocked(bool locked);
    bool isCartLocked() const { return m_cartLocked; }
    // The identity of the sale in the cart when it came back from the held
    // sales (empty for a new cart): a retry posts it under the same id. It is
    // forgotten once the cart is empty.
    QString cartPendingId() const { return m_cartPendingId; }
    // The sale in the cart came back from the held sales marked as perhaps on
    // the server already (its post got no answer): held again or refused again,
    // it keeps the mark. Forgotten with its id.
    bool cartMayBeRecorded() const { return m_cartMayBeRecorded; }
    // With the mark: when its post that got no answer was given up (0 when not known).
    qint64 cartUnansweredPostAt() const { return m_cartUnansweredPostAt; }
    // The lines of queued sales (`items` of their records: item_code, uom,
    // qty): the recount after a load subtracts them from the server's stock
    // like the held sales, for the server has not seen them yet; but not those
    // the server's figures already hold (isInServerFigures).
    void setQueuedSaleLines(QList<QJsonObject> records);

    // Sum of the cart quantities of an item (any unit), and the held quantity
    // the item card shows (per held sale, its first line of the item).
    qint64 cartQuantityOf(const QString &itemCode) const { return m_cartQtyByCode.value(itemCode, 0); }
    qint64 heldQuantityOf(const QString &itemCode) const { return m_heldQtyByCode.value(itemCode, 0); }

    static qint64 getMaxQuantityForUOM(const UomDetail &uom, qint64 stock);
    static bool isUOMAllowed(const UomDetail &uom, qint64 stock);

    // ---- held sales
    const QList<HeldTransaction> &heldTransactions() const { return m_heldTransactions; }
    // Whether the server's figures of the last load already hold this held
    // sale if it was recorded: it may be on the server, and they were asked
    // after its post got no answer. Its lines are then not taken off them
    // again: each unit is counted once.
    bool isInServerFigures(const HeldTransaction &held) const;
    // The same for a queued sale whose post from the queue got no answer.
    bool isInServerFigures(const QJsonObject &queued) const;
    // The held sales as read from the store: their lines count against the
    // stock at once (recounted from the last load's server stock).
    void setHeldTransactions(QList<HeldTransaction> held);

    // ---- finishing, holding and loading sales (PosStateSales.cpp)
    // Empties the cart after a sale was posted, queued or parked: the stock its
    // lines took stays taken. Answers the lines that left.
    QList<CartItem> takeCartAfterSale();
    // Appends a held sale whose lines have already taken their stock (a cart
    // held or parked); the lines of a sale the server's figures already hold
    // (isInServerFigures) give their stock back, for those figures count them.
    void appendHeldTransaction(HeldTransaction held);
    // Loads a held sale into the cart: the cart's lines give their stock back,
    // the held lines replace them, and the sale leaves the held list. Held
    // lines took their stock when they were held, unless the server's figures
    // hold the sale: those take it now, as cart lines do. Nothing when there
    // is no such position.
    std::optional<HeldTransaction> takeHeldTransactionIntoCart(int position);
    // A held sale found on the server leaves the held sales without giving its
    // stock back (the server's figure holds it). Nothing when there is no such position.
    std::optional<HeldTransaction> takeRecordedHeldTransaction(int position);
    // Gives every held line's stock back (quantity times the whole conversion
    // factor, to the first catalogue item with its code) and empties the list.
    // A sale that may be on the server already gives nothing back: the
    // server's figure holds it once it is recorded (recordedSaleLeaves()).
    // Answers whether such a sale was among them (the shelf is then out of date).
    bool clearHeldTransactionsGivingStockBack();

    // Sign-out: forgets catalogue, cart, held sales and discount without moving stock.
    void reset();

Q_SIGNALS:
    void itemsReset();                 // the catalogue was replaced or dropped
    void itemChanged(int index);       // stock or badge of one catalogue record
    void allItemsChanged();            // stock or badges of many records
    void cartChanged();
    void cartLockChanged(bool locked);
    void heldTransactionsChanged();
    void countsChanged();
    void categoriesChanged();

private:
    // Sets a catalogue record's stock and the copies held by cart lines.
    void setStock(int index, const QString &itemCode, qint64 stock);
    // The stock on the shelf for a cart line: the catalogue record's when it is
    // loaded (`index` >= 0), else the copy the line holds.
    qint64 shelfStock(int index, const CartItem &line) const;
    // After one cart line changed: recount, then tell the record's and the
    // cart's views.
    void cartLineChanged(int index);
    void recountStockFromServer();
    // A held sale that may be on the server leaves without giving stock back.
    // Figures asked before its post lack it: the figure recounts start from
    // loses its lines too, until the next load says.
    void recordedSaleLeaves(const HeldTransaction &held);
    // Moves the stock of a held sale's lines (stock items of the catalogue):
    // `sign` -1 takes them off the shelf (never below 0), +1 gives them back.
    void moveHeldStock(const HeldTransaction &held, int sign);
    // Calls visit(index, line) for each line of a catalogue stock item.
    template <typename Visit>
    void forEachStockLine(const HeldTransaction &held, Visit visit);
    void rebuildCartQuantities();
    void rebuildHeldQuantities();
    void notifyError(const QString &message, int durationMs);
    // True when the unit can be sold; otherwise tells the cashier and answers false.
    bool refuseUnsellableUnit(const UomDetail &uom);

    Notifier *m_notifier;

    QList<ItemRecord> m_items;
    std::vector<qint64> m_serverStock; // stock of the last load, per record
    qint64 m_figuresAskedAt = 0;       // when the last load's figures were asked of the server; 0: not known
    std::shared_ptr<const CatalogueIndex> m_index;
    int m_availableItemCount = 0;
    int m_outOfStockCount = 0;

    QList<CartItem> m_cartItems;
    QHash<QString, qint64> m_cartQtyByCode;
    double m_invoiceDiscount = 0.0;

    QList<HeldTransaction> m_heldTransactions;
    QHash<QString, qint64> m_heldQtyByCode;
    QList<QJsonObject> m_queuedSales;
    bool m_cartLocked = false;
    QString m_cartPendingId;
    bool m_cartMayBeRecorded = false;
    qint64 m_cartUnansweredPostAt = 0;
};
