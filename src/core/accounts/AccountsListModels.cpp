/*
 * Supplies two lists, customer balances and statement cards, with texts ready to show. A setter
 * swaps in a whole new list within a model reset, so that views drop their old indexes. After
 * that, data() works out the asked role from the stored row at each request. Payments are grouped
 * as they are set, so a card's position need not be that of a row passed in.
 */
#include "core/accounts/AccountsListModels.h"

#include "core/accounts/CustomerStatement.h"
#include "core/documents/ServerText.h"
#include "core/format/Cents.h"

#include <cmath>

void CustomerBalanceListModel::setEntries(const QList<CustomerBalanceEntry> &entries)
{
    beginResetModel();
    m_entries = entries;
    endResetModel();
}

// A valid parent is a row of the list, and rows have no children; 0 keeps the list flat.
int CustomerBalanceListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_entries.size());
}

QString CustomerBalanceListModel::badgeText(double balance)
{
    // To the cent, as the customer's statement writes the same balance.
    if (balance < 0)
        return QStringLiteral("CR UGX ") + Cents::format(std::fabs(balance));
    // Zero comes here too, so a settled balance is written as DR.
    return QStringLiteral("DR UGX ") + Cents::format(balance);
}

QVariant CustomerBalanceListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const CustomerBalanceEntry &e = m_entries.at(index.row());
    switch (role) {
    case NameRole:
        return e.partyName.isEmpty() ? QStringLiteral("Unknown Customer") : e.partyName;
    case BadgeRole:
        return badgeText(e.balance);
    case CreditRole:
        return e.balance < 0;
    case AvatarRole: {
        const QString name = e.partyName.isEmpty() ? QStringLiteral("Unknown Customer") : e.partyName;
        // An entry without a name gets "U", from the same fallback that NameRole shows.
        return name.left(1).toUpper();
    }
    // Carries no fallback, so that a caller can still tell an entry without a name.
    case PartyNameRole:
        return e.partyName;
    default:
        return {};
    }
}

StatementCardModel::StatementCardModel(Kind kind, QObject *parent)
    : QAbstractListModel(parent)
    , m_kind(kind)
{
}

void StatementCardModel::setRows(const QList<QJsonObject> &rows, const QString &query)
{
    beginResetModel();
    m_rows = m_kind == Kind::Payments ? CustomerStatement::groupPaymentsById(rows) : rows;
    m_query = query.toLower();
    endResetModel();
}

int StatementCardModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant StatementCardModel::data(const QModelIndex &index, int role) const
{
    using namespace CustomerStatement;
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const QJsonObject &r = m_rows.at(index.row());
    const bool invoice = m_kind == Kind::Invoices;
    QString status = textOf(r, "status").toLower();
    // A status that is absent or null counts as unpaid, shown as "UNPAID" with the family "other".
    // A status of any other kind is kept as textOf reads it.
    if (!r.contains(QLatin1String("status")) || r.value(QLatin1String("status")).isNull())
        status = QStringLiteral("unpaid");
    switch (role) {
    case TitleRole: {
        // A number of another kind (the number -1) is shown as a missing one;
        // the card is still its own payment's, grouped by that value.
        const QString name = ServerText::shown(r, invoice ? "invoice_name" : "payment_entry_name", QString());
        // Only invoices get a fallback title; a payment's may be empty.
        return invoice && name.isEmpty() ? QStringLiteral("No Invoice Number") : name;
    }
    case NoteRole:
        return ServerText::shown(r, invoice ? "remarks" : "particulars", QString());
    case DateRole:
        return formatDateTime(textOf(r, "posting_date"), textOf(r, "posting_time"));
    case AmountRole:
        return Cents::ugx(amountOf(r, invoice ? "invoice_total" : "paid_amount"));
    case StatusRole:
        return status.toUpper();
    case StatusFamilyRole:
        // "Overdue" becomes "other" here, while StatusRole still gives "OVERDUE".
        return status == QLatin1String("paid") || status == QLatin1String("partly paid") ? status : QStringLiteral("other");
    case AmountPaidStyleRole:
        return status == QLatin1String("paid");
    case RowRole:
        return r;
    default:
        return {};
    }
}
