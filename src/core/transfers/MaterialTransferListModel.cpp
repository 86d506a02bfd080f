/*
 * Keeps the downloaded transfers and offers the ones that pass the search and the day range as the
 * rows of a Qt list model. A download replaces the full list, which is then filtered into a second
 * list, and views read only that second one. Changing the search or the range does not touch the
 * rows until the filter runs again. A counter ties each download to its answer, so a late answer
 * cannot overwrite a newer one.
 */
#include "core/transfers/MaterialTransferListModel.h"
#include "core/format/Counted.h"

#include "core/platform/Clock.h"
#include "core/platform/Logging.h"
#include "core/platform/Notifier.h"

#include <QPointer>

MaterialTransferListModel::MaterialTransferListModel(const QDateTime &now, QObject *parent)
    : QAbstractListModel(parent)
    , m_startDate(now.date(), QTime(0, 0))
    , m_endDate(now.date(), QTime(23, 59, 59))
{
}

int MaterialTransferListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list has no children, so a valid parent must report no rows.
    return parent.isValid() ? 0 : static_cast<int>(m_filteredTransfers.size());
}

QVariant MaterialTransferListModel::data(const QModelIndex &index, int role) const
{
    // An invalid index or a row outside the filtered list ends in an empty QVariant.
    const MaterialTransfer *t = index.isValid() ? transferAt(index.row()) : nullptr;
    if (!t)
        return {};
    switch (role) {
    case Qt::DisplayRole: return t->name;
    case SourceWarehouseRole: return t->sourceWarehouse();
    case TargetWarehouseRole: return t->targetWarehouse();
    case TotalQuantityRole: return t->totalQuantity();
    case PostingDateTextRole: return t->formattedPostingDate();
    case CreationTextRole: return t->formattedCreation();
    case OwnerRole: return t->owner;
    case StockEntryTypeRole: return t->stockEntryType;
    default: return {};
    }
}

const MaterialTransfer *MaterialTransferListModel::transferAt(int row) const
{
    // The pointer leads into the filtered list and holds only until the next filtering, so callers
    // must not keep it.
    return row >= 0 && row < m_filteredTransfers.size() ? &m_filteredTransfers.at(row) : nullptr;
}

void MaterialTransferListModel::setSearchQuery(const QString &text)
{
    m_searchQuery = text.toLower();
}

void MaterialTransferListModel::setDateRange(const QDateTime &start, const QDateTime &end)
{
    m_startDate = start;
    m_endDate = end;
}

void MaterialTransferListModel::setTransfers(QList<MaterialTransfer> transfers)
{
    m_transfers = std::move(transfers);
    filterTransfers();
}

void MaterialTransferListModel::setLoading(bool loading)
{
    // The flag starts as true, so the first download's setLoading(true) emits nothing.
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    Q_EMIT changed();
}

bool MaterialTransferListModel::matches(const MaterialTransfer &transfer, const QString &lowerQuery,
                                        const QDate &first, const QDate &last)
{
    // An empty query skips the text test. Otherwise one field containing the query is enough, and
    // the lines are searched only when the transfer's own fields did not match.
    if (!lowerQuery.isEmpty()) {
        const auto has = [&lowerQuery](const QString &field) { return field.toLower().contains(lowerQuery); };
        bool found = has(transfer.name) || has(transfer.owner) || has(transfer.sourceWarehouse())
            || has(transfer.targetWarehouse());
        for (int i = 0; !found && i < transfer.items.size(); ++i)
            found = has(transfer.items.at(i).itemCode) || has(transfer.items.at(i).itemName);
        if (!found)
            return false;
    }
    // Only days are compared, both ends included: with a range of 3 to 5 March, a transfer posted
    // on the 5th at any hour passes.
    const QDate day = transfer.postingDate.date();
    return day >= first && day <= last;
}

void MaterialTransferListModel::filterTransfers()
{
    // The rows may change only between the begin and end calls, or attached views would read a
    // list that no longer fits their indexes. The reset also drops their selection.
    beginResetModel();
    m_filteredTransfers.clear();
    const QDate first = m_startDate.date();
    const QDate last = m_endDate.date();
    for (const MaterialTransfer &t : std::as_const(m_transfers)) {
        if (matches(t, m_searchQuery, first, last))
            m_filteredTransfers.append(t);
    }
    endResetModel();
    Q_EMIT changed();
}

QCoro::Task<> MaterialTransferListModel::fetchMaterialTransfers(MaterialTransferService service, Notifier *notifier,
                                                                const Clock &clock)
{
    // The model may be deleted during the wait, so everything after it goes through this guard.
    // `notifier` is a plain pointer and must live as long as the download can still report.
    QPointer<MaterialTransferListModel> self(this);
    // If a second download starts while the first waits, the counter goes from 1 to 2; the first
    // answer still holds 1 and is dropped, leaving the loading flag to the second.
    const quint64 generation = ++m_fetchGeneration;
    setLoading(true);
    const QDate from = m_startDate.date();
    const QDate to = m_endDate.date();
    const QDateTime now = clock.now();
    MaterialTransferFetch got = co_await service.fetchMaterialTransfers(from, to, now);
    // Gone meanwhile, or a newer download has started: this answer is dropped.
    if (!self || self->m_fetchGeneration != generation)
        co_return;
    if (!got.ok) {
        qCWarning(lcMaterialRequests).noquote() << LogSym::Error << "Error loading transfers:" << got.errorText;
        // Stored before setLoading(false), whose signal makes listeners read it.
        self->m_readError = got.reason;
        self->setLoading(false);
        if (notifier)
            notifier->error(QStringLiteral("Could not load the transfers. ") + got.reason);
        co_return;
    }
    const qsizetype count = got.transfers.size();
    // Set directly and not through setLoading(), so listeners get one signal, from setTransfers(),
    // when flag, error and rows all agree. The count was taken earlier because the list is moved
    // away here.
    self->m_isLoading = false;
    self->m_readError.clear();
    self->setTransfers(std::move(got.transfers)); // filters and redraws
    if (notifier)
        notifier->success(QStringLiteral("Loaded ") + Counted::of(count, QStringLiteral("transfer"), QStringLiteral("transfers")), 2000);
}
