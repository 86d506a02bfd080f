#pragma once

#include "core/transfers/MaterialTransfer.h"
#include "core/transfers/MaterialTransferService.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QList>
#include <qcorotask.h>

class Clock;
class Notifier;

// The transfers viewer's list state: the transfers of the last successful
// download, those that pass the search and the date check (the rows, in the
// server's order), the loading flag, the search text and the date range.
class MaterialTransferListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Roles {
        SourceWarehouseRole = Qt::UserRole + 1,
        TargetWarehouseRole,
        TotalQuantityRole,
        PostingDateTextRole,
        CreationTextRole,
        OwnerRole,
        StockEntryTypeRole,
    };

    // The range starts as the day of `now`, 00:00:00 to 23:59:59.
    explicit MaterialTransferListModel(const QDateTime &now, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // Downloads the range's transfers; on success replaces the loaded list and
    // filters again, then tells the user how many came. A failure keeps both
    // lists and shows "Error loading transfers: " and the error. Only the
    // download started last changes anything; nothing happens once the model
    // is gone. Never fails to its caller.
    QCoro::Task<> fetchMaterialTransfers(MaterialTransferService service, Notifier *notifier, const Clock &clock);

    // Rebuilds the shown transfers from the loaded ones.
    void filterTransfers();
    // The search field's text; kept in lower case, not trimmed. Does not filter.
    void setSearchQuery(const QString &text);
    // A new range (the caller then downloads it); does not filter.
    void setDateRange(const QDateTime &start, const QDateTime &end);
    // Replaces the loaded transfers and filters again.
    void setTransfers(QList<MaterialTransfer> transfers);

    const QList<MaterialTransfer> &transfers() const { return m_transfers; }
    const QList<MaterialTransfer> &filteredTransfers() const { return m_filteredTransfers; }
    bool isLoading() const { return m_isLoading; }
    // Why the last download failed; empty once one came whole. The loaded
    // transfers are then not what the range holds.
    QString readError() const { return m_readError; }
    QString searchQuery() const { return m_searchQuery; }
    QDateTime startDate() const { return m_startDate; }
    QDateTime endDate() const { return m_endDate; }
    // The transfer of a row; nullptr for a bad row.
    const MaterialTransfer *transferAt(int row) const;

    // The filter itself: search over name, owner, the first line's warehouses
    // ("N/A" without lines) and every line's item code and name; the calendar
    // day of the posting date within the range's days.
    static bool matches(const MaterialTransfer &transfer, const QString &lowerQuery, const QDate &first,
                        const QDate &last);

Q_SIGNALS:
    // The lists or the loading flag changed: redraw.
    void changed();

private:
    void setLoading(bool loading);

    QList<MaterialTransfer> m_transfers;
    QList<MaterialTransfer> m_filteredTransfers;
    bool m_isLoading = true;
    QString m_readError;
    QString m_searchQuery;
    QDateTime m_startDate;
    QDateTime m_endDate;
    quint64 m_fetchGeneration = 0;
};
