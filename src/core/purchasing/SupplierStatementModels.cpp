/*
 * Supplies the text, numbers and flags that views show for a supplier's invoices, payments and
 * ledger. The two list models keep a copy of the statement and a list of positions in it, so a
 * view row is first looked up in m_rows and only then leads to an entry. The ledger model stores
 * no line objects: kindAt() works out from the row number what a line is, and the text, tone and
 * weight of its cells follow from that. setRows() and setLedger() replace the content inside a
 * model reset, so views drop the row numbers they held.
 */
#include "core/purchasing/SupplierStatementModels.h"

#include "core/accounts/StatementLedger.h"
#include "core/documents/ServerText.h"
#include "core/format/Cents.h"
#include "core/format/Decimal.h"
#include "core/format/Json.h"

#include <QColor>
#include <QJsonArray>
#include <QLocale>

namespace {

// A name or note a card shows: a value of another kind (the number -1) is no
// such text and reads as a missing one.
QString shownMember(const QJsonObject &o, const char *key)
{
    // The empty fallback lets callers test isEmpty() and put in their own placeholder.
    return ServerText::shown(o, key, QString());
}

// A missing date shows as today and an unreadable one as the text received. The fixed locale keeps
// month names English whatever the system language is.
QString cardDate(const QJsonObject &o, const QDate &today)
{
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    const QString text = shownMember(o, "posting_date");
    if (text.isEmpty())
        return en.toString(today, QStringLiteral("dd MMM yyyy"));
    const std::optional<qint64> key = SupplierStatement::dateKey(text);
    if (!key)
        return text;
    // Whole-number division undoes dateKey(): 211813488001000 / 86400000 is 2451545, the time of
    // day falls away, and the card shows "01 Jan 2000".
    return en.toString(QDate::fromJulianDay(*key / 86400000LL), QStringLiteral("dd MMM yyyy"));
}

QString ugx(double amount)
{
    return Cents::ugx(amount);
}


} // namespace

SupplierInvoiceListModel::SupplierInvoiceListModel(QObject *parent) : QAbstractListModel(parent) {}

// Each number in rows must be a valid position in the statement's invoices, because data() and
// invoiceAt() index with it directly. A null statement empties the list.
void SupplierInvoiceListModel::setRows(const SupplierStatement *statement, const QList<int> &rows, const QDate &today)
{
    beginResetModel();
    m_statement = statement ? std::optional<SupplierStatement>(*statement) : std::nullopt;
    m_rows = statement ? rows : QList<int>();
    // Expansion is remembered by view row, and after a new search the same row may be another
    // invoice.
    m_expanded.clear();
    m_today = today;
    endResetModel();
}

void SupplierInvoiceListModel::toggleExpanded(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    // remove() reports whether the row was in the set, so one call both collapses an open card and
    // detects a closed one.
    if (!m_expanded.remove(row))
        m_expanded.insert(row);
    const QModelIndex i = index(row);
    Q_EMIT dataChanged(i, i, {ExpandedRole});
}

// Takes a view row, not a position in the statement, and gives an empty object when the row is out
// of range.
QJsonObject SupplierInvoiceListModel::invoiceAt(int row) const
{
    if (!m_statement || row < 0 || row >= m_rows.size())
        return {};
    return m_statement->invoices.at(m_rows.at(row));
}

int SupplierInvoiceListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

// Any status other than the two tested, an empty one included, shows as "UNPAID". This agrees with
// readMessage(), which counts nothing as paid for such invoices.
QString SupplierInvoiceListModel::statusChip(const QString &lowerStatus)
{
    if (lowerStatus == QLatin1String("paid"))
        return QStringLiteral("PAID");
    if (lowerStatus == QLatin1String("partly paid"))
        return QStringLiteral("PARTIAL");
    return QStringLiteral("UNPAID");
}

// Each line gives five cells in a fixed order: item, quantity, unit, rate, amount. An invoice
// without an items array gives an empty list.
QList<QStringList> SupplierInvoiceListModel::itemRows(const QJsonObject &invoice)
{
    QList<QStringList> out;
    const QJsonArray items = invoice.value(QLatin1String("items")).toArray();
    for (const QJsonValue &v : items) {
        const QJsonObject line = v.toObject();
        const QString code = shownMember(line, "item_code");
        const QString uom = shownMember(line, "uom");
        const double qty = Json::number(line.value(QLatin1String("qty")));
        out.append({code.isEmpty() ? QStringLiteral("No Item") : code, Decimal::text(qty),
                    uom.isEmpty() ? QStringLiteral("EA") : uom, Cents::format(Json::number(line.value(QLatin1String("rate")))),
                    Cents::format(Json::number(line.value(QLatin1String("amount"))))});
    }
    return out;
}

QVariant SupplierInvoiceListModel::data(const QModelIndex &index, int role) const
{
    if (!m_statement || !index.isValid() || index.row() >= m_rows.size())
        return {};
    const QJsonObject &inv = m_statement->invoices.at(m_rows.at(index.row()));
    const QString status = SupplierStatement::status(inv);
    const double total = Json::number(inv.value(QLatin1String("total_amount")));
    switch (role) {
    case InvoiceRole:
        return inv;
    case Qt::DisplayRole:
    case TitleRole: {
        const QString name = shownMember(inv, "invoice_name");
        return name.isEmpty() ? QStringLiteral("No Invoice Number") : name;
    }
    case StatusChipRole:
        return statusChip(status);
    case RemarksRole:
        return shownMember(inv, "remarks");
    case DateTextRole:
        return cardDate(inv, m_today);
    case TotalTextRole:
        return ugx(total);
    case OutstandingRole: {
        // Paid invoices answer 0 without looking at the amounts.
        if (status == QLatin1String("paid"))
            return 0.0;
        // paid_amount is the figure readMessage() put in by status, not the server's own. A total
        // of 1500 with 1200 paid leaves 300; a negative difference is shown as 0.
        const double due = total - Json::number(inv.value(QLatin1String("paid_amount")));
        return due > 0 ? due : 0.0;
    }
    case OutstandingTextRole:
        // Goes through OutstandingRole so that the text and the number cannot disagree.
        return QStringLiteral("Outstanding: ") + ugx(data(index, OutstandingRole).toDouble());
    case IsPaidRole:
        return status == QLatin1String("paid");
    case ItemsRole:
        return QVariant::fromValue(itemRows(inv));
    case ExpandedRole:
        return m_expanded.contains(index.row());
    default:
        return {};
    }
}

SupplierPaymentListModel::SupplierPaymentListModel(QObject *parent) : QAbstractListModel(parent) {}

// Here rows are positions in the statement's payments, under the same rule as for invoices: they
// must be valid, and a null statement empties the list.
void SupplierPaymentListModel::setRows(const SupplierStatement *statement, const QList<int> &rows, const QDate &today)
{
    beginResetModel();
    m_statement = statement ? std::optional<SupplierStatement>(*statement) : std::nullopt;
    m_rows = statement ? rows : QList<int>();
    m_today = today;
    endResetModel();
}

int SupplierPaymentListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant SupplierPaymentListModel::data(const QModelIndex &index, int role) const
{
    if (!m_statement || !index.isValid() || index.row() >= m_rows.size())
        return {};
    const QJsonObject &p = m_statement->payments.at(m_rows.at(index.row()));
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole: {
        QString title = shownMember(p, "payment_entry_name");
        // voucher_no stands in when the payment has no name of its own; the placeholder comes
        // last.
        if (title.isEmpty())
            title = shownMember(p, "voucher_no");
        return title.isEmpty() ? QStringLiteral("No Payment Number") : title;
    }
    case ParticularsRole:
        return shownMember(p, "particulars");
    case DateTextRole:
        return cardDate(p, m_today);
    case ModeRole: {
        const QString mode = shownMember(p, "mode_of_payment");
        return mode.isEmpty() ? QStringLiteral("Cash") : mode;
    }
    case AmountTextRole:
        return ugx(Json::number(p.value(QLatin1String("paid_amount"))));
    default:
        return {};
    }
}

SupplierLedgerModel::SupplierLedgerModel(QObject *parent) : QAbstractTableModel(parent) {}

void SupplierLedgerModel::setLedger(const SupplierLedger &ledger)
{
    beginResetModel();
    m_ledger = ledger;
    // Summed once here, so text() does not add up the ledger each time a totals cell is drawn.
    m_totalDebit = ledger.totalDebit();
    m_totalCredit = ledger.totalCredit();
    endResetModel();
}

// With two transactions, row 0 is the opening, 1 and 2 are transactions, 3 the totals and 4 the
// closing. With none, row 1 is already the closing. Rows past the end also read as closing, so
// data() checks the range first.
SupplierLedgerModel::LineKind SupplierLedgerModel::kindAt(int row) const
{
    if (row == 0)
        return LineKind::Opening;
    const int n = int(m_ledger.transactions.size());
    if (row <= n)
        return LineKind::Row;
    if (n > 0 && row == n + 1)
        return LineKind::Totals;
    return LineKind::Closing;
}

int SupplierLedgerModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    const int n = int(m_ledger.transactions.size());
    // Three extra lines for opening, totals and closing, or just opening and closing for an empty
    // ledger. This count must stay in step with kindAt().
    return n > 0 ? n + 3 : 2;
}

int SupplierLedgerModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString SupplierLedgerModel::text(int row, int column) const
{
    const QString ugx = QStringLiteral(" UGX");
    switch (kindAt(row)) {
    case LineKind::Opening:
        if (column == TypeColumn)
            return QStringLiteral("OPENING BALANCE");
        // The opening and closing lines fill only the type and balance columns.
        return column == BalanceColumn ? SupplierStatementPdf::formatCurrencyWithSign(m_ledger.openingBalance) + ugx : QString();
    case LineKind::Closing:
        if (column == TypeColumn)
            return QStringLiteral("CLOSING BALANCE");
        return column == BalanceColumn ? SupplierStatementPdf::formatCurrencyWithSign(m_ledger.closingBalance) + ugx : QString();
    case LineKind::Totals:
        if (column == TypeColumn)
            return QStringLiteral("TOTALS");
        if (column == DebitColumn)
            return SupplierStatementPdf::formatCurrency(m_totalDebit) + ugx;
        if (column == CreditColumn)
            return SupplierStatementPdf::formatCurrency(m_totalCredit) + ugx;
        return QString();
    case LineKind::Row:
        break;
    }
    // The opening balance takes row 0, so table row 1 is transaction 0. The switch above has
    // returned for the other kinds, which keeps this index in range.
    const SupplierLedgerRow &r = m_ledger.transactions.at(row - 1);
    switch (column) {
    case DateColumn:
        return StatementLedger::formatDate(r.date);
    case TypeColumn:
        return r.type;
    case VoucherColumn:
        return r.reference;
    case DebitColumn:
        // An amount of 0 or less leaves the cell blank instead of showing a zero.
        return r.debit > 0 ? SupplierStatementPdf::formatCurrency(r.debit) + ugx : QString();
    case CreditColumn:
        return r.credit > 0 ? SupplierStatementPdf::formatCurrency(r.credit) + ugx : QString();
    case BalanceColumn:
        return SupplierStatementPdf::formatCurrencyWithSign(r.balance) + ugx;
    default:
        return QString();
    }
}

Tone SupplierLedgerModel::tone(int row, int column) const
{
    switch (kindAt(row)) {
    case LineKind::Opening:
        return Tone::StatementOpening;
    case LineKind::Closing:
        return Tone::StatementClosing;
    case LineKind::Totals:
        return column == DebitColumn ? Tone::StatementDebit : column == CreditColumn ? Tone::Positive : Tone::Plain;
    case LineKind::Row:
        break;
    }
    const SupplierLedgerRow &r = m_ledger.transactions.at(row - 1);
    if (column == TypeColumn) {
        // Matches anywhere in the type, and case matters. Types with neither phrase fall through
        // to the plain tone.
        if (r.type.contains(QLatin1String("PURCHASE INVOICE")))
            return Tone::StatementPurchase;
        if (r.type.contains(QLatin1String("PAYMENT ENTRY")))
            return Tone::Positive;
    }
    // Depends on the column alone, so a blank debit cell has this tone as well.
    if (column == DebitColumn)
        return Tone::StatementDebit;
    if (column == CreditColumn)
        return Tone::Positive;
    return Tone::Plain;
}

QVariant SupplierLedgerModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int row = index.row();
    const int column = index.column();
    const LineKind kind = kindAt(row);
    switch (role) {
    case Qt::DisplayRole:
        return text(row, column);
    case ToneRole:
        return QVariant::fromValue(tone(row, column));
    case Qt::TextAlignmentRole:
        // Relies on the order of Column: debit, credit and balance come last and are aligned
        // right. A new text column has to go before DebitColumn.
        return int(Qt::AlignVCenter) | int(column >= DebitColumn ? Qt::AlignRight : Qt::AlignLeft);
    case KindRole:
        return int(kind);
    case BoldRole:
        // On the opening, totals and closing lines every cell but the date is bold.
        if (kind != LineKind::Row)
            return column != DateColumn;
        return column == VoucherColumn || column == BalanceColumn ||
               (column == TypeColumn && m_ledger.transactions.at(row - 1).type.contains(QLatin1String("PURCHASE INVOICE")));
    case RemarksRole: {
        if (kind != LineKind::Row || column != VoucherColumn)
            return QString();
        const QString r = m_ledger.transactions.at(row - 1).remarks;
        // Remarks that consist of the word "null" count as none, so the voucher cell gets no
        // second line.
        return r == QLatin1String("null") ? QString() : r;
    }
    default:
        return {};
    }
}

QVariant SupplierLedgerModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Must list the headings in the order of Column, one for each; the bounds test below relies on
    // ColumnCount matching this array.
    static const char *const headings[] = {"DATE", "VOUCHER TYPE", "VOUCHER NO / REMARKS", "DEBIT", "CREDIT", "BALANCE"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(headings[section]) : QString();
}
