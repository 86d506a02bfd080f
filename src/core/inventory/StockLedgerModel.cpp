/*
 * Presents the loaded movements to a Qt view as a table, with an extra last row while more can be
 * loaded. That row has no entry: it exists only through m_hasMore and sits at index
 * m_entries.size(), so each method that reads a row must tell it from the entries. The mutators
 * wrap their changes in Qt's begin and end calls, which keeps the view's row count in step with
 * rowCount.
 */
#include "core/inventory/StockLedgerModel.h"

#include "core/inventory/StockLedgerFormat.h"

#include <cmath>

namespace {

// One weight for each Column, in the enum's order. A column added without a weight here would get
// 0.
constexpr double kWeights[StockLedgerModel::ColumnCount] = {0.55, 1.6, 0.7, 0.6, 0.9, 1.1, 0.6};

} // namespace

double StockLedgerModel::columnWeight(int column)
{
    return column >= 0 && column < ColumnCount ? kWeights[column] : 0.0;
}

int StockLedgerModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_entries.size()) + (m_hasMore ? 1 : 0);
}

int StockLedgerModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

// The pointer leads into m_entries, so it holds only until the list next changes. The load-more
// row gives null, like a row out of range.
const StockLedgerEntry *StockLedgerModel::entryAt(int row) const
{
    return row >= 0 && row < m_entries.size() ? &m_entries[row] : nullptr;
}

QVariant StockLedgerModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    // This test must come before entryAt, which gives null for the load-more row. The row answers
    // two roles only, and its text stands in the first column.
    if (isLoadMoreRow(index.row())) {
        if (role == LoadMoreRole)
            return true;
        if (role == Qt::DisplayRole && index.column() == 0)
            return m_loadingMore ? QStringLiteral("Loading...")
                                 : QStringLiteral("Load More (%1 remaining)").arg(m_remaining);
        return {};
    }
    const StockLedgerEntry *e = entryAt(index.row());
    if (!e)
        return {};
    switch (role) {
    case LoadMoreRole: return false;
    case StockInRole: return e->actualQty > 0;
    case Qt::DisplayRole:
        switch (index.column()) {
        case DateColumn: return StockLedgerFormat::shortDate(e->postingDate);
        case ItemColumn: return e->itemCode;
        // The quantity is written without its sign; the direction shows in ToneRole and
        // StockInRole. A movement of -3.5 reads "3.5" in the LedgerOut tone.
        case QtyColumn: return StockLedgerFormat::quantity(std::abs(e->actualQty));
        case BalanceColumn: return StockLedgerFormat::quantity(e->qtyAfterTransaction);
        case VoucherTypeColumn: return e->voucherType;
        case VoucherNoColumn: return e->voucherNo;
        case AmountColumn: return StockLedgerFormat::amount(e->stockValueDifference);
        default: return {};
        }
    case SecondLineRole:
        if (index.column() == DateColumn)
            return StockLedgerFormat::shortTime(e->postingTime);
        if (index.column() == ItemColumn)
            return e->warehouse;
        return {};
    case BatchRole: return e->batchNo.value_or(QString());
    case ToneRole:
        if (index.column() == VoucherTypeColumn)
            return QVariant::fromValue(StockLedgerFormat::voucherTypeTone(e->voucherType));
        if (index.column() == QtyColumn)
            return QVariant::fromValue(e->actualQty > 0 ? Tone::LedgerIn : Tone::LedgerOut);
        // A value of exactly 0 is neutral here, whereas the quantity column has just the two
        // tones, in and out.
        if (index.column() == AmountColumn) {
            if (e->stockValueDifference > 0)
                return QVariant::fromValue(Tone::LedgerIn);
            if (e->stockValueDifference < 0)
                return QVariant::fromValue(Tone::LedgerOut);
            return QVariant::fromValue(Tone::Neutral);
        }
        return {};
    case Qt::TextAlignmentRole: {
        const bool right = index.column() == QtyColumn || index.column() == BalanceColumn || index.column() == AmountColumn;
        return QVariant::fromValue(Qt::Alignment((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    }
    default: return {};
    }
}

QVariant StockLedgerModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole) {
        switch (section) {
        case DateColumn: return QStringLiteral("Date");
        case ItemColumn: return QStringLiteral("Item");
        case QtyColumn: return QStringLiteral("Qty");
        case BalanceColumn: return QStringLiteral("Balance");
        case VoucherTypeColumn: return QStringLiteral("Voucher Type");
        case VoucherNoColumn: return QStringLiteral("Voucher No");
        case AmountColumn: return QStringLiteral("Amount");
        default: return {};
        }
    }
    if (role == Qt::TextAlignmentRole) {
        const bool right = section == QtyColumn || section == BalanceColumn || section == AmountColumn;
        return QVariant::fromValue(Qt::Alignment((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    }
    return {};
}

void StockLedgerModel::setEntries(const QList<StockLedgerEntry> &entries)
{
    // The reset leaves m_hasMore alone, so a load-more row on show moves to the end of the new
    // list.
    beginResetModel();
    m_entries = entries;
    endResetModel();
}

void StockLedgerModel::appendEntries(const QList<StockLedgerEntry> &entries)
{
    // With nothing to add, the range below would end before it starts, which beginInsertRows does
    // not accept.
    if (entries.isEmpty())
        return;
    const int first = static_cast<int>(m_entries.size());
    // The new rows go in front of the load-more row. With 100 entries and 50 new ones they take
    // rows 100 to 149, and the load-more row moves from 100 to 150.
    beginInsertRows({}, first, first + static_cast<int>(entries.size()) - 1);
    m_entries.append(entries);
    endInsertRows();
}

void StockLedgerModel::setLoadMore(bool hasMore, bool loading, int remaining)
{
    const int row = static_cast<int>(m_entries.size());
    // The row count changes only when `hasMore` flips, and m_hasMore must then change between the
    // begin and end calls. With 100 entries the row is added or removed at index 100, so the
    // entries have to be up to date before this is called.
    if (hasMore != m_hasMore) {
        if (hasMore) {
            beginInsertRows({}, row, row);
            m_hasMore = true;
            m_loadingMore = loading;
            m_remaining = remaining;
            endInsertRows();
        } else {
            beginRemoveRows({}, row, row);
            m_hasMore = false;
            m_loadingMore = loading;
            m_remaining = remaining;
            endRemoveRows();
        }
        return;
    }
    m_loadingMore = loading;
    m_remaining = remaining;
    // The row stays where it is and only its text changes, so repainting that one row is enough.
    if (m_hasMore)
        Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1));
}
