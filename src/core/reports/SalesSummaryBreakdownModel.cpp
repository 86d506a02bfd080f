/*
 * Turns users and their invoices into one flat run of rows for a list view. rebuild() writes rows
 * that hold only indexes, and data() and the accessors look those indexes up in the inputs at each
 * call. The inputs are held by reference, so they must outlive the model, and the rows follow them
 * only when rebuild() runs: in the constructor and at each toggle.
 */
#include "core/reports/SalesSummaryBreakdownModel.h"

#include "core/documents/ServerText.h"

SalesSummaryBreakdownModel::SalesSummaryBreakdownModel(const SalesSummaryInputs &inputs, QObject *parent)
    : QAbstractListModel(parent), m_inputs(inputs)
{
    rebuild();
}

int SalesSummaryBreakdownModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant SalesSummaryBreakdownModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &r = m_rows.at(index.row());
    switch (role) {
    case KindRole:
        return int(r.kind);
    case UserIndexRole:
        return r.userIndex;
    case InvoiceIndexRole:
        return r.invoiceIndex;
    case LastInGroupRole:
        return r.lastInGroup;
    case Qt::DisplayRole:
        if (r.kind == Kind::UserCard)
            return SalesSummary::displayName(user(r.userIndex));
        return ServerText::shown(invoice(r.userIndex, r.invoiceIndex), "name", QString());
    default:
        return {};
    }
}

SalesRecordList SalesSummaryBreakdownModel::invoices(int userIndex) const
{
    return SalesSummary::invoicesOf(user(userIndex), m_inputs.invoicesByUser);
}

QJsonObject SalesSummaryBreakdownModel::invoice(int userIndex, int invoiceIndex) const
{
    const SalesRecordList *list = m_inputs.invoicesByUser.find(SalesSummary::userKey(user(userIndex)));
    // The bounds check lets a card row's invoice index of -1 answer with an empty object instead
    // of reading outside the list.
    return list && invoiceIndex >= 0 && invoiceIndex < list->size() ? list->at(invoiceIndex).toJson() : QJsonObject();
}

SalesSummaryUserTotals SalesSummaryBreakdownModel::totals(int userIndex) const
{
    return SalesSummary::calculateUserTotals(user(userIndex), m_inputs.invoicesByUser);
}

void SalesSummaryBreakdownModel::toggleUserExpand(const QString &email)
{
    if (m_expandedUsers.contains(email))
        m_expandedUsers.remove(email);
    else
        m_expandedUsers.insert(email);
    // A full reset, because one e-mail may open several cards at once and the rows below each of
    // them shift.
    beginResetModel();
    rebuild();
    endResetModel();
}

int SalesSummaryBreakdownModel::cardRow(int userIndex) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).kind == Kind::UserCard && m_rows.at(i).userIndex == userIndex)
            return i;
    return -1;
}

void SalesSummaryBreakdownModel::rebuild()
{
    m_rows.clear();
    for (int u = 0; u < m_inputs.users.size(); ++u) {
        // With two users, the first open and holding two invoices, the rows are card 0, invoice
        // 0/0, invoice 0/1 (last in group), card 1.
        m_rows.append(Row{Kind::UserCard, u, -1, false});
        const QString key = SalesSummary::userKey(user(u));
        // The set is searched by userKey(), so toggleUserExpand() must be given that same text to
        // have an effect.
        if (!m_expandedUsers.contains(key))
            continue;
        const SalesRecordList *list = m_inputs.invoicesByUser.find(key);
        const int n = list ? int(list->size()) : 0;
        for (int i = 0; i < n; ++i)
            m_rows.append(Row{Kind::Invoice, u, i, i + 1 == n});
    }
}
