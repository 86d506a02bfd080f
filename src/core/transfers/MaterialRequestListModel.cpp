/*
 * Filters the loaded requests by search text and date, groups them by status and lays them out as
 * the flat rows of a view. `m_groups` and `m_rows` hold positions in `m_shown`, so filterRequests
 * rebuilds all three together inside one model reset. The search and range setters only store
 * their values, which take effect at the next filterRequests. Toggling a section rebuilds the rows
 * alone.
 */
#include "core/transfers/MaterialRequestListModel.h"

MaterialRequestListModel::MaterialRequestListModel(QObject *parent)
    : QAbstractListModel(parent)
{
    // The array has no initial values of its own, so this is what makes each section start open.
    // Filtering leaves the flags alone, so a closed section stays closed after a new fetch.
    m_expanded.fill(true);
}

int MaterialRequestListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant MaterialRequestListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return row.shownIndex < 0 ? MaterialRequestGroups::title(row.group) : m_shown.at(row.shownIndex).name;
    case IsHeaderRole:
        return row.shownIndex < 0;
    case GroupRole:
        return static_cast<int>(row.group);
    case GroupCountRole:
        return groupCount(row.group);
    case ExpandedRole:
        return isExpanded(row.group);
    default:
        return {};
    }
}

void MaterialRequestListModel::setLoadedRequests(QList<MaterialRequest> requests)
{
    m_loaded = std::move(requests);
    filterRequests();
}

void MaterialRequestListModel::setSearchQuery(const QString &text)
{
    m_query = text.toLower();
}

void MaterialRequestListModel::setDateRange(const QDateTime &start, const QDateTime &end)
{
    m_start = start;
    m_end = end;
}

// The query has to be in lower case already, as setSearchQuery stores it.
bool MaterialRequestListModel::matches(const MaterialRequest &request, const QString &lowerQuery, const QDate &first,
                                       const QDate &last)
{
    if (!lowerQuery.isEmpty()) {
        bool found = request.name.toLower().contains(lowerQuery) || request.owner.toLower().contains(lowerQuery);
        for (int i = 0; !found && i < request.items.size(); ++i) {
            const MaterialRequestLine &line = request.items.at(i);
            found = line.itemCode.toLower().contains(lowerQuery) || line.itemName.toLower().contains(lowerQuery);
        }
        if (!found)
            return false;
    }
    // Whole days are compared, so a range ending at 10:00 still takes a request made at 18:00 that
    // day. While no range is set, the last day is a null date, which sorts below valid days, and
    // nothing passes.
    const QDate day = request.transactionDate.date();
    return day >= first && day <= last;
}

void MaterialRequestListModel::filterRequests()
{
    beginResetModel();
    m_shown.clear();
    for (QList<int> &g : m_groups)
        g.clear();
    const QDate first = m_start.date();
    const QDate last = m_end.date();
    for (const MaterialRequest &r : std::as_const(m_loaded)) {
        if (!matches(r, m_query, first, last))
            continue;
        // Taken before the append, the size is the position this request will have in `m_shown`.
        m_groups[static_cast<int>(r.group())].append(static_cast<int>(m_shown.size()));
        m_shown.append(r);
    }
    rebuildRows();
    endResetModel();
    // Sent after the reset has ended, so listeners read finished rows.
    Q_EMIT changed();
}

void MaterialRequestListModel::toggleSection(const QString &key)
{
    const std::optional<MaterialRequestGroup> group = MaterialRequestGroups::fromKey(key);
    if (!group)
        return;
    beginResetModel();
    bool &flag = m_expanded[static_cast<int>(*group)];
    flag = !flag;
    rebuildRows();
    endResetModel();
    Q_EMIT changed();
}

// Reports nothing to the view itself, so it has to run between beginResetModel and endResetModel.
// With drafts at 0 and 3 and a closed Pending group holding 1, the rows are the Draft header, 0, 3
// and the Pending header.
void MaterialRequestListModel::rebuildRows()
{
    m_rows.clear();
    for (MaterialRequestGroup g : kMaterialRequestGroups) {
        const QList<int> &members = m_groups[static_cast<int>(g)];
        if (members.isEmpty())
            continue;
        m_rows.append({g, -1});
        if (!isExpanded(g))
            continue;
        for (int i : members)
            m_rows.append({g, i});
    }
}

QList<MaterialRequest> MaterialRequestListModel::groupRequests(MaterialRequestGroup group) const
{
    QList<MaterialRequest> out;
    for (int i : m_groups[static_cast<int>(group)])
        out.append(m_shown.at(i));
    return out;
}

int MaterialRequestListModel::groupCount(MaterialRequestGroup group) const
{
    return static_cast<int>(m_groups[static_cast<int>(group)].size());
}

bool MaterialRequestListModel::isHeader(int row) const
{
    return row >= 0 && row < m_rows.size() && m_rows.at(row).shownIndex < 0;
}

MaterialRequestGroup MaterialRequestListModel::groupAt(int row) const
{
    // A bad row also answers Other, so that result does not prove the row exists.
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).group : MaterialRequestGroup::Other;
}

const MaterialRequest *MaterialRequestListModel::requestAt(int row) const
{
    if (row < 0 || row >= m_rows.size() || m_rows.at(row).shownIndex < 0)
        return nullptr;
    // The pointer leads into `m_shown`: it outlives a section toggle but not the next
    // filterRequests.
    return &m_shown.at(m_rows.at(row).shownIndex);
}

// A closed group still has its header row, so it is found too.
int MaterialRequestListModel::headerRow(MaterialRequestGroup group) const
{
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).shownIndex < 0 && m_rows.at(i).group == group)
            return i;
    }
    return -1;
}
