#include "core/pos/BarcodeScanHandler.h"

#include "core/format/Money.h"
#include "core/platform/Logging.h"
#include "core/platform/Notifier.h"
#include "core/pos/PosState.h"

#include <algorithm>

BarcodeScanHandler::BarcodeScanHandler(PosState &state, Notifier *notifier, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_notifier(notifier)
{
}

const BarcodeIndex &BarcodeScanHandler::index() const
{
    // Codes and barcodes change only with a new catalogue; stock moves do not touch the index.
    return m_state.catalogueIndex().barcodes;
}

void BarcodeScanHandler::setProcessing(bool busy)
{
    if (m_isProcessingScan == busy)
        return;
    m_isProcessingScan = busy;
    Q_EMIT processingChanged(busy);
}

BarcodeScanHandler::Result BarcodeScanHandler::handleBarcodeScan(const QString &text)
{
    if (m_isProcessingScan)
        return {Outcome::Dropped, -1, {}};
    setProcessing(true);
    qCInfo(lcBarcode).noquote() << LogSym::Start << "Barcode scanned:" << text;
    Result result = scan(text);
    setProcessing(false);
    return result;
}

BarcodeScanHandler::Result BarcodeScanHandler::fail(Outcome outcome, int itemIndex, const QString &message, int durationMs)
{
    qCInfo(lcBarcode).noquote() << LogSym::Warn << message;
    if (m_notifier)
        m_notifier->error(message, durationMs);
    return {outcome, itemIndex, message};
}

BarcodeScanHandler::Result BarcodeScanHandler::scan(const QString &text)
{
    // The cart is the sale being posted: the next customer's items wait. A
    // wait, not a failure: said calmly.
    if (m_state.isCartLocked()) {
        qCInfo(lcBarcode).noquote() << LogSym::Info << kCartLocked;
        if (m_notifier)
            m_notifier->info(QString::fromLatin1(kCartLocked), 3000);
        return {Outcome::Refused, -1, QString::fromLatin1(kCartLocked)};
    }
    const int index = this->index().find(text, m_state.items());
    if (index < 0 || index >= m_state.items().size())
        return fail(Outcome::NotFound, -1, QStringLiteral("Item not found!\nBarcode: \"%1\"").arg(text), 4000);

    // A copy: the cart operations below change the catalogue record.
    const ItemRecord item = m_state.items().at(index);
    qCInfo(lcBarcode).noquote() << LogSym::Ok << "Item found:" << item.itemCode << item.itemName;
    if (item.uomDetails.isEmpty())
        return fail(Outcome::NoUnits, index, QStringLiteral("\"%1\" has no price/UOM configured!").arg(item.itemName),
                    3000);

    // The unit the barcode names (a carton's barcode sells a carton), else the first.
    const auto named = std::find_if(item.uomDetails.cbegin(), item.uomDetails.cend(),
                                    [&text](const UomDetail &u) { return u.barcode == text; });
    UomDetail unit = named != item.uomDetails.cend() ? *named : item.uomDetails.first();

    // An unpriced unit falls back to the item's own price only when it is the
    // single stock unit: a carton must never sell at the price of one piece.
    double price = unit.price;
    if (price <= 0.0 && unit.factor() == 1)
        price = item.price;
    unit.price = price;
    if (price <= 0.0)
        return fail(Outcome::NoPrice, index, QStringLiteral("\"%1\" has no valid price!").arg(item.itemName), 3000);

    const qint64 factor = unit.factor();
    if (item.isStockItem && item.stock < factor) {
        if (item.stock == 0)
            return fail(Outcome::OutOfStock, index, QStringLiteral("\"%1\" is out of stock!").arg(item.itemName), 4000);
        const QString stockUom = item.stockUom.isEmpty() ? QStringLiteral("units") : item.stockUom;
        return fail(Outcome::InsufficientStock, index,
                    QStringLiteral("Insufficient stock!\nAvailable: %1 %2\nNeed: %3 %4")
                        .arg(item.stock)
                        .arg(stockUom)
                        .arg(factor)
                        .arg(unit.uom),
                    4000);
    }

    const QString name = !item.itemName.isEmpty() ? item.itemName
        : !item.itemCode.isEmpty()                ? item.itemCode
                                                  : QStringLiteral("Item");
    const QString unitName = !unit.uom.isEmpty() ? unit.uom
        : !item.stockUom.isEmpty()               ? item.stockUom
                                                 : QStringLiteral("unit");

    const QList<CartItem> &cart = m_state.cartItems();
    const auto line = std::find_if(cart.cbegin(), cart.cend(),
                                   [&](const CartItem &c) { return c.isSameLine(item.itemCode, unit.uom); });
    QString message;
    Outcome outcome;
    if (line == cart.cend() || !item.isStockItem) {
        if (!m_state.addToCart(item, unit, 1))
            return {Outcome::Refused, index, {}};
        outcome = Outcome::Added;
        message = QStringLiteral("Added: %1\n1 %2 @ UGX %3").arg(name, unitName, Money::formatCurrency(price));
        qCInfo(lcBarcode).noquote() << LogSym::Ok << "Line added:" << item.itemCode << unitName << price;
    } else {
        // The line keeps its unit entry and its rate (a custom rate stays).
        const int lineIndex = static_cast<int>(line - cart.cbegin());
        if (!m_state.increaseQuantity(lineIndex))
            return {Outcome::Refused, index, {}};
        outcome = Outcome::Increased;
        const qint64 quantity = m_state.cartItems().at(lineIndex).quantity;
        message = QStringLiteral("Added: %1\nQuantity: %2 %3").arg(name).arg(quantity).arg(unitName);
        qCInfo(lcBarcode).noquote() << LogSym::Ok << "Line increased:" << item.itemCode << unitName << quantity;
    }
    if (m_notifier)
        m_notifier->success(message, 2000);
    return {outcome, index, message};
}
