/*
 * Keeps the item-wise rows in three stages: all aggregated rows, those of the selected user in
 * sorted order, and those matching the search. applyUserFilter(), applySorting() and applySearch()
 * each end by calling the next, so a change enters at its own stage and refreshes what follows.
 */
#include "core/reports/ItemwiseReport.h"

#include <QLocale>

ItemwiseReport::ItemwiseReport(QDateTime periodStart, QDateTime periodEnd, QList<QJsonObject> invoices, bool teamView,
                               std::optional<QList<QJsonObject>> users, QObject *parent)
    : QObject(parent)
    , m_periodStart(std::move(periodStart))
    , m_periodEnd(std::move(periodEnd))
    , m_invoices(std::move(invoices))
    , m_teamView(teamView)
{
    if (m_teamView && users)
        m_users = *users;
    // Emits changed() before anyone can be connected, so a screen must read the state once itself.
    processInvoiceData();
}

QString ItemwiseReport::periodText() const
{
    // A fixed locale keeps the month names English on any system, as in "05 Mar 2024".
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    const QString pattern = QStringLiteral("dd MMM yyyy");
    return en.toString(m_periodStart, pattern) + QStringLiteral(" - ") + en.toString(m_periodEnd, pattern);
}

void ItemwiseReport::processInvoiceData()
{
    m_isLoading = true;
    m_errorMessage.reset();
    Itemwise::Aggregation result = Itemwise::aggregate(m_invoices, m_periodStart, m_periodEnd, m_users);
    if (!result.errorMessage.isEmpty()) {
        // A failed run keeps the rows held before.
        m_errorMessage = result.errorMessage;
        // Without invoices there is nothing the rows could stand for, so all three stages are
        // emptied together.
        if (m_invoices.isEmpty()) {
            m_allRows.clear();
            m_shownRows.clear();
            m_listed.clear();
        }
    } else {
        m_allRows = std::move(result.rows);
        applyUserFilter();
    }
    m_isLoading = false;
    Q_EMIT changed();
}

void ItemwiseReport::selectUser(std::optional<QString> email)
{
    m_selectedUser = std::move(email);
    applyUserFilter();
    Q_EMIT changed();
}

void ItemwiseReport::setSearchText(const QString &text)
{
    const QString normalised = text.trimmed().toLower();
    // Compared after normalising: typing "Milk " over "milk" neither searches again nor signals.
    if (normalised == m_searchText)
        return;
    m_searchText = normalised;
    applySearch();
    Q_EMIT changed();
}

void ItemwiseReport::toggleSort(ItemwiseSortColumn column)
{
    if (column == m_sortColumn) {
        m_ascending = !m_ascending;
    } else {
        m_sortColumn = column;
        m_ascending = false;
    }
    applySorting();
    Q_EMIT changed();
}

void ItemwiseReport::clearAllFilters()
{
    m_selectedUser.reset();
    // Must be cleared before applyUserFilter(), whose last stage reads it.
    m_searchText.clear();
    applyUserFilter();
    Q_EMIT changed();
}

void ItemwiseReport::toggleExpandItem(const ItemwiseRow &row)
{
    // remove() tells whether the key was present, so one call both closes an open row and detects
    // a closed one.
    if (!m_expandedItems.remove(row.key()))
        m_expandedItems.insert(row.key());
    Q_EMIT changed();
}

void ItemwiseReport::applyUserFilter()
{
    // Works on a copy, leaving m_allRows complete and unsorted, so the filter can be lifted
    // without aggregating again.
    m_shownRows = m_selectedUser ? Itemwise::forUser(m_allRows, *m_selectedUser) : m_allRows;
    applySorting();
}

void ItemwiseReport::applySorting()
{
    Itemwise::sortRows(m_shownRows, m_sortColumn, m_ascending);
    applySearch();
}

void ItemwiseReport::applySearch()
{
    m_listed = Itemwise::search(m_shownRows, m_searchText);
}
