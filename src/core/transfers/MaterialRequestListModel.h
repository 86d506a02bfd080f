#pragma once

#include "core/transfers/MaterialRequest.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QList>
#include <array>

// The requests viewer's list state: the loaded requests, the ones that pass
// the search and the date check, their eight status groups, and the rows of
// the view: one header per non-empty group followed, while the group is
// expanded, by its requests. Nothing is sorted: the server's order stays.
class MaterialRequestListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Roles {
        IsHeaderRole = Qt::UserRole + 1,
        GroupRole,       // int of MaterialRequestGroup
        GroupCountRole,  // header rows: the group's size
        ExpandedRole,    // header rows: whether the group is open
    };

    explicit MaterialRequestListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // Replaces the loaded requests (a successful fetch) and filters again.
    void setLoadedRequests(QList<MaterialRequest> requests);
    // The search field's text; kept in lower case, not trimmed.
    void setSearchQuery(const QString &text);
    void setDateRange(const QDateTime &start, const QDateTime &end);
    // Rebuilds the shown requests, the groups and the rows.
    void filterRequests();
    // Flips the section of a key ("draft" … "other"); other keys do nothing.
    void toggleSection(const QString &key);

    const QList<MaterialRequest> &loadedRequests() const { return m_loaded; }
    const QList<MaterialRequest> &shownRequests() const { return m_shown; }
    QList<MaterialRequest> groupRequests(MaterialRequestGroup group) const;
    int groupCount(MaterialRequestGroup group) const;
    bool isExpanded(MaterialRequestGroup group) const { return m_expanded[static_cast<int>(group)]; }
    QString searchQuery() const { return m_query; }
    QDateTime rangeStart() const { return m_start; }
    QDateTime rangeEnd() const { return m_end; }

    // Row access for the view.
    bool isHeader(int row) const;
    MaterialRequestGroup groupAt(int row) const;
    // The request of a request row; nullptr for a header row or a bad row.
    const MaterialRequest *requestAt(int row) const;
    // The row of a group's header; -1 when the group is empty.
    int headerRow(MaterialRequestGroup group) const;

    // The filter itself: search over name, owner, item codes and names;
    // calendar day of the transaction date within the range's days.
    static bool matches(const MaterialRequest &request, const QString &lowerQuery, const QDate &first,
                        const QDate &last);

Q_SIGNALS:
    // Loaded, shown or grouped lists changed (also after a section toggle).
    void changed();

private:
    struct Row
    {
        MaterialRequestGroup group;
        int shownIndex; // -1 for a header
    };
    void rebuildRows();

    QList<MaterialRequest> m_loaded;
    QList<MaterialRequest> m_shown;
    std::array<QList<int>, kMaterialRequestGroupCount> m_groups;
    std::array<bool, kMaterialRequestGroupCount> m_expanded;
    QList<Row> m_rows;
    QString m_query;
    QDateTime m_start;
    QDateTime m_end;
};
