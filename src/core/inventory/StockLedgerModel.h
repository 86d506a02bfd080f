#pragma once

#include "core/inventory/StockLedgerEntry.h"

#include <QAbstractTableModel>
#include <QList>

// The movements on screen, one row each, followed by one "load more" row while
// rows of the result remain to be shown.
class StockLedgerModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { DateColumn, ItemColumn, QtyColumn, BalanceColumn, VoucherTypeColumn, VoucherNoColumn, AmountColumn, ColumnCount };
    enum Role {
        LoadMoreRole = Qt::UserRole + 1, // bool: the row is the "load more" row
        StockInRole,                     // bool: actualQty above 0
        SecondLineRole,                  // time under the date; warehouse under the item
        BatchRole,                       // batch number, empty when none
        ToneRole,                        // Tone of the voucher type or the amount
    };

    // Relative widths of the columns (their sum is 6.05).
    static double columnWeight(int column);

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    const QList<StockLedgerEntry> &entries() const { return m_entries; }
    const StockLedgerEntry *entryAt(int row) const;
    bool isLoadMoreRow(int row) const { return m_hasMore && row == m_entries.size(); }

    void setEntries(const QList<StockLedgerEntry> &entries);
    void appendEntries(const QList<StockLedgerEntry> &entries);
    // The load-more row: shown while `hasMore`; a progress mark while `loading`.
    void setLoadMore(bool hasMore, bool loading, int remaining);
    bool isLoadingMore() const { return m_loadingMore; }
    int remaining() const { return m_remaining; }

private:
    QList<StockLedgerEntry> m_entries;
    bool m_hasMore = false;
    bool m_loadingMore = false;
    int m_remaining = 0;
};
