/*
 * Offers customers to a view as rows filtered by the typed text. The records stay in one list and
 * m_rows holds the positions in it that match, so a row number has to go through customerAt to
 * reach its record. A new list or filter text rebuilds m_rows inside a model reset, while a new
 * current customer only signals changed data.
 */
#include "core/company/CustomerSuggestionModel.h"

QList<int> CustomerSuggestionModel::matching(const QList<CustomerRecord> &customers, const QString &text)
{
    QList<int> rows;
    rows.reserve(customers.size());
    const QString needle = text.toLower();
    for (int i = 0; i < customers.size(); ++i) {
        if (needle.isEmpty() || customers.at(i).customerName.toLower().contains(needle))
            rows.append(i);
    }
    return rows;
}

QString CustomerSuggestionModel::shownName(const CustomerRecord &c)
{
    // Looks at the raw record because a name that is present but empty is shown as it is; only a
    // missing or null one becomes "Unknown".
    return c.raw.contains(QLatin1String("customer_name")) && !c.raw.value(QLatin1String("customer_name")).isNull()
        ? c.customerName
        : QStringLiteral("Unknown");
}

void CustomerSuggestionModel::setCustomers(QList<CustomerRecord> customers)
{
    beginResetModel();
    m_customers = std::move(customers);
    m_rows = matching(m_customers, m_filter);
    endResetModel();
}

void CustomerSuggestionModel::setFilterText(const QString &text)
{
    if (text == m_filter)
        return;
    m_filter = text;
    refilter();
}

void CustomerSuggestionModel::setCurrentCustomer(const QString &name)
{
    if (name == m_current)
        return;
    m_current = name;
    // The mark may leave one row and reach another, so the signal spans the whole range. Without
    // rows the last index would be -1, hence the check.
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0), index(static_cast<int>(m_rows.size()) - 1), {CurrentRole});
}

void CustomerSuggestionModel::refilter()
{
    beginResetModel();
    m_rows = matching(m_customers, m_filter);
    endResetModel();
}

int CustomerSuggestionModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant CustomerSuggestionModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const CustomerRecord &c = customerAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return shownName(c);
    case NameRole:
        return c.customerName;
    case MobileRole:
        return c.mobileNo;
    case EmailRole:
        return c.emailId;
    case CurrentRole:
        // Compares the shown name, so a current text of "Unknown" marks the customers without a
        // name.
        return shownName(c) == m_current;
    default:
        return {};
    }
}

QHash<int, QByteArray> CustomerSuggestionModel::roleNames() const
{
    return {{Qt::DisplayRole, "display"},
            {NameRole, "customerName"},
            {MobileRole, "mobileNo"},
            {EmailRole, "emailId"},
            {CurrentRole, "current"}};
}
