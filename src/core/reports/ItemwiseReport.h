#pragma once

#include "core/reports/ItemwiseSales.h"

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <optional>

// The state of the item-wise sales report: its fixed inputs, the rows
// aggregated once at construction, and the user filter, search, sort and
// open rows the screen changes. changed() asks the screen to redraw.
class ItemwiseReport : public QObject
{
    Q_OBJECT
public:
    // `users` (UserSummary maps with `email` and `full_name`) are adopted
    // only in the team view.
    ItemwiseReport(QDateTime periodStart, QDateTime periodEnd, QList<QJsonObject> invoices, bool teamView,
                   std::optional<QList<QJsonObject>> users, QObject *parent = nullptr);

    QDateTime periodStart() const { return m_periodStart; }
    QDateTime periodEnd() const { return m_periodEnd; }
    // "dd MMM yyyy - dd MMM yyyy"
    QString periodText() const;
    bool teamView() const { return m_teamView; }
    const QList<QJsonObject> &users() const { return m_users; }
    // The user drop-down: team view with a users list.
    bool showsUserFilter() const { return m_teamView && !m_users.isEmpty(); }

    // Builds every row again from the inputs.
    void processInvoiceData();

    bool isLoading() const { return m_isLoading; }
    // Set instead of a table: "No invoice data available" or "Error processing data: ...".
    std::optional<QString> errorMessage() const { return m_errorMessage; }

    const QList<ItemwiseRow> &allRows() const { return m_allRows; }
    // After the user filter, sorted.
    const QList<ItemwiseRow> &shownRows() const { return m_shownRows; }
    // The rows the table lists: the shown rows matching the search.
    const QList<ItemwiseRow> &searchFilteredItems() const { return m_listed; }

    std::optional<QString> selectedUser() const { return m_selectedUser; }
    // A user's e-mail, or none for all users.
    void selectUser(std::optional<QString> email);

    QString searchText() const { return m_searchText; }
    // Kept lower-cased and trimmed.
    void setSearchText(const QString &text);

    ItemwiseSortColumn sortColumn() const { return m_sortColumn; }
    bool isAscending() const { return m_ascending; }
    // The sort column flips its direction; another column starts descending.
    void toggleSort(ItemwiseSortColumn column);

    // Drops the user filter and the search; the order and open rows stay.
    void clearAllFilters();

    // Rows open by item and unit.
    bool isExpanded(const ItemwiseRow &row) const { return m_expandedItems.contains(row.key()); }
    void toggleExpandItem(const ItemwiseRow &row);
    // A row opens into a per-user breakdown when several users sold it and
    // no user is selected.
    bool canExpand(const ItemwiseRow &row) const { return row.userQuantities.size() > 1 && !m_selectedUser; }

Q_SIGNALS:
    void changed();

private:
    void applyUserFilter();
    void applySorting();
    void applySearch();

    QDateTime m_periodStart;
    QDateTime m_periodEnd;
    QList<QJsonObject> m_invoices;
    bool m_teamView = false;
    QList<QJsonObject> m_users;

    QList<ItemwiseRow> m_allRows;
    QList<ItemwiseRow> m_shownRows;
    QList<ItemwiseRow> m_listed;
    bool m_isLoading = true;
    std::optional<QString> m_errorMessage;
    QString m_searchText;
    ItemwiseSortColumn m_sortColumn = ItemwiseSortColumn::Quantity;
    bool m_ascending = false;
    std::optional<QString> m_selectedUser;
    QSet<QString> m_expandedItems;
};
