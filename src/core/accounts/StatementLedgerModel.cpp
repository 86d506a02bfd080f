/*
 * Presents a StatementLedger as a flat, read-only table for a view. No line list is stored: kindAt
 * works out from the row number and the voucher count what a row is, and rowCount, text and data
 * all rest on that same arithmetic, so a new kind of line has to be added to each of them
 * together. setLedger is the one way to change the content, and it resets the whole model.
 */
#include "core/accounts/StatementLedgerModel.h"

namespace {

QString ugx(const QString &amount)
{
    return amount + QStringLiteral(" UGX");
}

} // namespace

StatementLedgerModel::StatementLedgerModel(QObject *parent) : QAbstractTableModel(parent) {}

void StatementLedgerModel::setLedger(const StatementLedger &ledger)
{
    // The copy must stand between the two reset calls: the number of rows may change, and views
    // have to drop their old indexes first.
    beginResetModel();
    m_ledger = ledger;
    endResetModel();
}

// With 3 vouchers, row 0 is the opening line, 1 to 3 are vouchers, 4 the totals and 5 the closing
// line; with none, row 1 is already the closing line. The row must not be negative, since it would
// count as a voucher.
StatementLedgerModel::LineKind StatementLedgerModel::kindAt(int row) const
{
    const int vouchers = int(m_ledger.transactions.size());
    if (row == 0)
        return LineKind::Opening;
    if (row <= vouchers)
        return LineKind::Voucher;
    if (vouchers > 0 && row == vouchers + 1)
        return LineKind::Totals;
    return LineKind::Closing;
}

int StatementLedgerModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    const int vouchers = int(m_ledger.transactions.size());
    // Opening, totals and closing lines make the 3; without vouchers the totals line falls away,
    // which leaves 2.
    return vouchers > 0 ? vouchers + 3 : 2;
}

int StatementLedgerModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString StatementLedgerModel::text(int row, int column) const
{
    switch (kindAt(row)) {
    case LineKind::Opening:
        if (column == TypeColumn)
            return QStringLiteral("OPENING BALANCE");
        return column == BalanceColumn ? ugx(StatementLedger::signedBalance(m_ledger.openingBalance)) : QString();
    case LineKind::Closing:
        if (column == TypeColumn)
            return QStringLiteral("CLOSING BALANCE");
        return column == BalanceColumn ? ugx(StatementLedger::signedBalance(m_ledger.closingBalance)) : QString();
    case LineKind::Totals:
        if (column == TypeColumn)
            return QStringLiteral("TOTALS");
        if (column == DebitColumn)
            return ugx(StatementLedger::formatAmount(m_ledger.totalDebit()));
        if (column == CreditColumn)
            return ugx(StatementLedger::formatAmount(m_ledger.totalCredit()));
        return QString();
    case LineKind::Voucher:
        break;
    }
    // The opening line takes row 0, so voucher rows start at 1 while the list starts at 0.
    const StatementLedgerRow &r = m_ledger.transactions.at(row - 1);
    switch (column) {
    case DateColumn:
        return StatementLedger::formatDate(r.date);
    case TypeColumn:
        return r.voucherType;
    case VoucherColumn:
        return r.voucherNo;
    case CostCenterColumn:
        return r.costCenter;
    case DebitColumn:
        // A voucher without a debit gets an empty cell rather than "0 UGX".
        return r.debit > 0 ? ugx(StatementLedger::formatAmount(r.debit)) : QString();
    case CreditColumn:
        return r.credit > 0 ? ugx(StatementLedger::formatAmount(r.credit)) : QString();
    case BalanceColumn:
        return ugx(StatementLedger::signedBalance(r.balance));
    default:
        return QString();
    }
}

QVariant StatementLedgerModel::data(const QModelIndex &index, int role) const
{
    // A valid index has no negative row or column, so these checks keep the list access in text
    // within bounds.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= ColumnCount)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return text(index.row(), index.column());
    case KindRole:
        return int(kindAt(index.row()));
    case RemarksRole: {
        if (index.column() != VoucherColumn || kindAt(index.row()) != LineKind::Voucher)
            return QString();
        const QString remarks = m_ledger.transactions.at(index.row() - 1).remarks;
        // Remarks that are literally the text "null" count as none.
        return remarks == QLatin1String("null") ? QString() : remarks;
    }
    case Qt::TextAlignmentRole:
        // Relies on the order of Column: from DebitColumn on, all columns hold amounts and are set
        // to the right.
        return int(Qt::AlignVCenter | (index.column() >= DebitColumn ? Qt::AlignRight : Qt::AlignLeft));
    default:
        return {};
    }
}

QVariant StatementLedgerModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignVCenter | (section >= DebitColumn ? Qt::AlignRight : Qt::AlignLeft));
    if (role != Qt::DisplayRole)
        return {};
    // One title per Column value, in the same order; the section check above keeps the index
    // inside this array.
    static const char *const titles[] = {"DATE", "VOUCHER TYPE", "VOUCHER NO / REMARKS", "COST CENTER", "DEBIT", "CREDIT", "BALANCE"};
    return QString::fromLatin1(titles[section]);
}
