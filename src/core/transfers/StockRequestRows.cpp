/*
 * Holds the editable rows of a request or transfer form and works out, from the form's stock
 * items, what each row shows. Rows and quantity texts are two lists with shared indexes, so an
 * insertion or removal changes both. A typed quantity that reads well goes on to updateCartItem();
 * a refused one changes the text alone. Stock figures are computed when asked for and not kept,
 * which is why a change of source or stock items has to be announced for the whole list.
 * StockRequestRules applies a similar stock check to a plain list of rows.
 */
#include "core/transfers/StockRequestRows.h"

#include "core/format/Decimal.h"
#include "core/format/Money.h"
#include "core/format/TypedFigure.h"
#include "core/transfers/QuantityTotal.h"

#include <QRegularExpression>

// Keeps a reference to `stockItems`: the list must outlive the model, and a change in it reaches
// the views only through stockItemsChanged().
StockRowListModel::StockRowListModel(const QList<StockSelectItem> &stockItems, bool keepsConversion, QObject *parent)
    : QAbstractListModel(parent)
    , m_stockItems(stockItems)
    , m_keepsConversion(keepsConversion)
{
}

int StockRowListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_items.size());
}

// `row` must exist, as at() does not recover from a bad index; data() checks it first. A new row
// has an empty code, so callers test isPlaceholder() on the result.
const StockSelectItem &StockRowListModel::stockItemOf(int row) const
{
    return StockSelectItems::find(m_stockItems, m_items.at(row).itemCode);
}

bool StockRowListModel::isSufficient(int row) const
{
    const StockSelectItem &s = stockItemOf(row);
    // Both sides are in the row's unit and an exact match is enough: 2.5 Box in stock cover 2 Box
    // but not 3.
    return !s.isPlaceholder() && isListed(row) && shownStock(row) >= static_cast<double>(m_items.at(row).qty);
}

double StockRowListModel::shownStock(int row) const
{
    const StockSelectItem &s = stockItemOf(row);
    if (s.isPlaceholder())
        return 0.0;
    const QString &uom = m_items.at(row).uom;
    if (!m_source)
        return s.getStockInUom(uom);
    // A source that is not listed reads as 0, just like an empty warehouse; isListed() tells the
    // two apart.
    return s.inUom(s.stockIn(*m_source).value_or(0.0), uom);
}

bool StockRowListModel::isListed(int row) const
{
    const StockSelectItem &s = stockItemOf(row);
    return s.isPlaceholder() || !m_source || s.stockIn(*m_source).has_value();
}

void StockRowListModel::setSource(std::optional<StockSource> source)
{
    m_source = std::move(source);
    // No row has changed, but the stock figures of each depend on the source, so the whole list is
    // announced.
    stockItemsChanged();
    Q_EMIT rowsChanged();
}

QVariant StockRowListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_items.size())
        return {};
    const MaterialRequestItem &r = m_items.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case ItemCodeRole: return r.itemCode;
    case QtyRole: return r.qty;
    case UomRole: return r.uom;
    case SufficientRole: return isSufficient(index.row());
    case ShownStockRole: return shownStock(index.row());
    case ListedRole: return isListed(index.row());
    case QtyTextRole: return qtyText(index.row());
    case QtyProblemRole: return qtyProblem(index.row());
    default: break;
    }
    return {};
}

Qt::ItemFlags StockRowListModel::flags(const QModelIndex &index) const
{
    return QAbstractListModel::flags(index) | Qt::ItemIsEditable;
}

void StockRowListModel::addNewItemRow()
{
    const int at = static_cast<int>(m_items.size());
    beginInsertRows({}, at, at);
    m_items.append(MaterialRequestItem{});
    // Starts the field at the new row's own quantity, "1", before endInsertRows() lets views ask
    // for it.
    m_qtyTexts.append(QString::number(m_items.last().qty));
    endInsertRows();
    Q_EMIT rowsChanged();
}

void StockRowListModel::removeItemRow(int row)
{
    if (row < 0 || row >= m_items.size())
        return;
    beginRemoveRows({}, row, row);
    m_items.removeAt(row);
    // Must lose the same index as the rows, or the rows below would show their neighbour's text.
    m_qtyTexts.removeAt(row);
    endRemoveRows();
    // The rows below are renumbered.
    if (row < m_items.size())
        Q_EMIT dataChanged(index(row), index(static_cast<int>(m_items.size()) - 1));
    Q_EMIT rowsChanged();
}

void StockRowListModel::updateCartItem(int row, const StockRowUpdate &u)
{
    if (row < 0 || row >= m_items.size())
        return;
    MaterialRequestItem &r = m_items[row];
    if (u.itemCode)
        r.itemCode = *u.itemCode;
    if (u.uom)
        r.uom = *u.uom;
    // An update without a quantity leaves the text alone: a row with a refused text stays refused
    // when another item or unit is chosen.
    if (u.qty) {
        r.qty = *u.qty;
        m_qtyTexts[row] = QString::number(r.qty);
    }
    // The factor does not follow a changed unit by itself: the caller passes both, since
    // materialRequestBody() posts the factor as it is kept here.
    if (m_keepsConversion) {
        if (u.conversionFactor)
            r.conversionFactor = *u.conversionFactor;
        if (u.baseUom)
            r.baseUom = *u.baseUom;
    }
    Q_EMIT dataChanged(index(row), index(row));
    Q_EMIT rowsChanged();
}

void StockRowListModel::stockItemsChanged()
{
    // Without rows the last index would be -1, which is no range for dataChanged().
    if (!m_items.isEmpty())
        Q_EMIT dataChanged(index(0), index(static_cast<int>(m_items.size()) - 1));
}

// Rows without an item are copied too; materialTransferBody() leaves them out.
QList<MaterialTransferItem> StockRowListModel::transferItems() const
{
    QList<MaterialTransferItem> out;
    out.reserve(m_items.size());
    for (const MaterialRequestItem &r : m_items)
        out.append(MaterialTransferItem{r.itemCode, r.qty, r.uom});
    return out;
}

int StockRowListModel::chosenCount() const
{
    return static_cast<int>(std::count_if(m_items.cbegin(), m_items.cend(),
                                          [](const MaterialRequestItem &r) { return !r.itemCode.isEmpty(); }));
}

int StockRowListModel::validCount() const
{
    return static_cast<int>(
        std::count_if(m_items.cbegin(), m_items.cend(), [](const MaterialRequestItem &r) { return r.isValid(); }));
}

QString StockRowListModel::validQuantityText() const
{
    // A row whose field shows no quantity would be counted with one it no
    // longer shows: the total then shows no figure until the field reads.
    if (firstRefusedRow())
        return TypedFigure::noFigure();
    QList<QPair<double, QString>> quantities;
    for (const MaterialRequestItem &r : m_items) {
        // "Nos" stands in before the units are compared, so 3 without a unit and 4 in "Nos" become
        // one total, "7".
        if (r.isValid())
            quantities.append({static_cast<double>(r.qty), r.uom.isEmpty() ? QStringLiteral("Nos") : r.uom});
    }
    return QuantityTotal::text(quantities);
}

QString StockRowListModel::qtyText(int row) const
{
    return m_qtyTexts.value(row);
}

QString StockRowListModel::qtyProblem(int row) const
{
    if (row < 0 || row >= m_qtyTexts.size())
        return {};
    // Read from the text each time, so the reason cannot lag behind what the field shows; the
    // row's stored quantity plays no part.
    return TypedFigure::read(m_qtyTexts.at(row), TypedFigure::Kind::Whole).problem;
}

std::optional<int> StockRowListModel::firstRefusedRow() const
{
    for (int i = 0; i < m_qtyTexts.size(); ++i)
        if (!qtyProblem(i).isEmpty())
            return i;
    return std::nullopt;
}

// Typing "7" stores 7 and rewrites the text from it. Typing "abc" over that keeps the quantity 7
// under the text "abc", and firstRefusedRow() then finds the row.
void StockRowListModel::typeQuantity(int row, const QString &text)
{
    if (row < 0 || row >= m_items.size())
        return;
    if (const std::optional<qint64> qty = readQuantity(text)) {
        StockRowUpdate u;
        u.qty = *qty;
        updateCartItem(row, u); // "05" shows as 5
        return;
    }
    // Kept as typed with its reason; the row keeps its quantity, and the form
    // sends nothing while the field shows another.
    m_qtyTexts[row] = text;
    Q_EMIT dataChanged(index(row), index(row));
    Q_EMIT rowsChanged();
}

std::optional<qint64> StockRowListModel::readQuantity(const QString &text)
{
    const TypedFigure::Reading reading = TypedFigure::read(text, TypedFigure::Kind::Whole);
    if (!reading.ok())
        return std::nullopt;
    return static_cast<qint64>(*reading.value);
}

QString StockRowListModel::stockText(double shownStock, const QString &uom)
{
    return QStringLiteral("Stock: ") + availableText(shownStock) + u' ' + (uom.isEmpty() ? QStringLiteral("Nos") : uom);
}

QString StockRowListModel::availableText(double available)
{
    // The cut comes before the grouping, which works on the finished digits: 1250 becomes "1250",
    // then "1,250".
    return Money::groupThousands(Decimal::atMostTwoDecimals(available));
}

QString StockRowListModel::uomOptionText(const QString &uom, double factor)
{
    // Compared exactly, while the text is rounded afterwards: a factor of 1.004 still shows
    // "(1.00x)".
    if (factor == 1.0)
        return uom;
    return uom + QStringLiteral(" (") + QString::number(factor, 'f', 2) + QStringLiteral("x)");
}

namespace StockRequestRules {

// More lenient than isSufficient(), which calls a row with an unknown or unlisted item not
// sufficient: here such a row passes.
std::optional<QString> insufficientStock(const QList<MaterialRequestItem> &rows,
                                         const QList<StockSelectItem> &stockItems,
                                         const std::optional<StockSource> &source)
{
    for (const MaterialRequestItem &r : rows) {
        if (!r.isValid())
            continue;
        const StockSelectItem &s = StockSelectItems::find(stockItems, r.itemCode);
        if (s.isPlaceholder())
            continue;
        double available = s.getStockInUom(r.uom);
        if (source) {
            const std::optional<double> there = s.stockIn(*source);
            if (!there)
                continue;
            available = s.inUom(*there, r.uom);
        }
        // Only a real shortage stops the check: with 2.5 Box available a row of 3 Box is told
        // "Available: 2.50 Box", and one of 2 Box passes.
        if (available < static_cast<double>(r.qty))
            return QStringLiteral("Insufficient stock for ") + r.itemCode + QStringLiteral(". Available: ")
                + Decimal::atMostTwoDecimals(available, true) + u' ' + r.uom;
    }
    return std::nullopt;
}

} // namespace StockRequestRules
