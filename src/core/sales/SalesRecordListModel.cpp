/*
 * Merges filtered invoices, payments and excess-cash entries into the rows of one list, and counts
 * them for the header. ownEntries() marks each row with its kind, drops the payments that
 * linksTo() finds covered by a listed sale and sorts the rest; setEntries() then hands the rows to
 * the view. The rows and the payment count both rest on saleNames() and isExcludedPaymentType(),
 * so a change to either of these moves both. The static methods work from their arguments alone;
 * the model's own state is m_entries, replaced in setEntries().
 */
#include "core/sales/SalesRecordListModel.h"

#include "core/format/Counted.h"
#include "core/format/Json.h"

#include <QJsonArray>
#include <algorithm>
#include <optional>

namespace {

const QLatin1String kType("_type");

// The entry kinds as shared texts: every entry of a kind holds the same one.
const QString &typeText(SalesEntry::Kind kind)
{
    static const QString invoice = QStringLiteral("invoice");
    static const QString payment = QStringLiteral("payment");
    return kind == SalesEntry::Kind::Invoice ? invoice : payment;
}

bool isMissing(const QJsonValue &v)
{
    // Absent and JSON null are treated alike, but an empty text is not missing: a `posting_date`
    // of "" is not replaced by `date`, fails to parse and puts the entry after the dated ones.
    return v.isUndefined() || v.isNull();
}

QString nameText(const SalesRecord &record)
{
    return Json::anyText(record.value(QLatin1String("name")));
}

// The moment an entry is ordered by: `posting_date`, else `date`, else now.
// Nothing when the text is there but cannot be read.
std::optional<QDateTime> entryMoment(const SalesRecord &record, const QDateTime &now)
{
    QJsonValue v = record.value(QLatin1String("posting_date"));
    if (isMissing(v))
        v = record.value(QLatin1String("date"));
    if (isMissing(v))
        return now;
    return SalesRecords::parseLocalDateTime(v);
}

} // namespace

QString SalesEntry::name() const
{
    return nameText(record);
}

void SalesRecordListModel::setEntries(QList<SalesEntry> entries)
{
    // The comparison goes row by row over kind and record, so the same rows in another order, or
    // one changed field, take the reset below.
    if (entries == m_entries) {
        Q_EMIT layoutAboutToBeChanged();
        Q_EMIT layoutChanged();
        return;
    }
    beginResetModel();
    m_entries = std::move(entries);
    endResetModel();
}

int SalesRecordListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: Qt asks for the children of a row with a valid parent, and the answer must
    // be 0 or the rows would nest.
    return parent.isValid() ? 0 : static_cast<int>(m_entries.size());
}

QVariant SalesRecordListModel::data(const QModelIndex &index, int role) const
{
    // A row past the end of the list gives an empty QVariant instead of an out-of-range read.
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const SalesEntry &e = m_entries.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole: return e.name();
    case RecordRole: return QVariant::fromValue(e.record);
    case KindRole: return static_cast<int>(e.kind);
    default: return {};
    }
}

bool SalesRecordListModel::isExcludedPaymentType(const SalesRecord &payment)
{
    // SalesRecords::attribute() sets this flag from the payment's remarks. toBool() gives false
    // for a missing value, so an unmarked payment goes on to the type check.
    if (payment.value(QLatin1String("is_refund")).toBool())
        return true;
    const QString type = Json::anyText(payment.value(QLatin1String("payment_type"))).toLower();
    return type == QLatin1String("internal transfer") || type == QLatin1String("pay");
}

bool SalesRecordListModel::linksTo(const SalesRecord &payment, const QSet<QString> &names)
{
    // One match is enough: a payment shared between three invoices counts as linked when a single
    // one of them is in `names`.
    const QJsonValue refs = payment.value(QLatin1String("references"));
    if (refs.isArray())
        for (const QJsonValue &r : refs.toArray())
            if (names.contains(Json::anyText(r.toObject().value(QLatin1String("reference_name")))))
                return true;
    return names.contains(Json::anyText(payment.value(QLatin1String("reference_name"))));
}

QSet<QString> SalesRecordListModel::saleNames(const SalesRecordList &invoices)
{
    // Voided sales stay in the set, so a payment against a listed voided sale is still linked to
    // it and gets no row of its own.
    QSet<QString> names;
    for (const SalesRecord &invoice : invoices)
        if (!SalesRecords::isReturn(invoice))
            names.insert(nameText(invoice));
    return names;
}

int SalesRecordListModel::headerInvoiceCount(const SalesRecordList &filteredInvoices)
{
    return static_cast<int>(std::count_if(filteredInvoices.cbegin(), filteredInvoices.cend(), [](const SalesRecord &i) {
        return !SalesRecords::isReturn(i) && !SalesRecords::isCancelled(i);
    }));
}

int SalesRecordListModel::headerCancelledCount(const SalesRecordList &filteredInvoices)
{
    // Returns are left out here as in headerInvoiceCount(), so the two counts together give the
    // sales of the list, each counted once.
    return static_cast<int>(std::count_if(filteredInvoices.cbegin(), filteredInvoices.cend(), [](const SalesRecord &i) {
        return !SalesRecords::isReturn(i) && SalesRecords::isCancelled(i);
    }));
}

QString SalesRecordListModel::headerLine(const SalesRecordList &filteredInvoices, const SalesRecordList &filteredPayments)
{
    QString line = Counted::of(headerInvoiceCount(filteredInvoices), QStringLiteral("invoice"), QStringLiteral("invoices"));
    if (const int cancelled = headerCancelledCount(filteredInvoices); cancelled > 0)
        line += QStringLiteral(", ") + QString::number(cancelled) + QStringLiteral(" cancelled");
    return line + QStringLiteral(", ")
           + Counted::of(headerPaymentCount(filteredInvoices, filteredPayments), QStringLiteral("payment"),
                         QStringLiteral("payments"));
}

int SalesRecordListModel::headerPaymentCount(const SalesRecordList &filteredInvoices,
                                             const SalesRecordList &filteredPayments)
{
    const QSet<QString> names = saleNames(filteredInvoices);
    int count = 0;
    for (const SalesRecord &payment : filteredPayments) {
        if (isExcludedPaymentType(payment))
            continue;
        const QJsonValue refs = payment.value(QLatin1String("references"));
        // A payment with no references counts at once, without asking linksTo(); its own
        // `reference_name` matters only when `references` holds something.
        if (isMissing(refs) || (refs.isArray() && refs.toArray().isEmpty()) || !linksTo(payment, names))
            ++count;
    }
    return count;
}

QList<SalesEntry> SalesRecordListModel::ownEntries(const SalesRecordList &filteredInvoices,
                                                   const SalesRecordList &filteredPayments,
                                                   const QList<QJsonObject> &excessCash, const QDateTime &now)
{
    QList<SalesEntry> out;
    for (const SalesRecord &invoice : filteredInvoices) {
        if (SalesRecords::isReturn(invoice))
            continue;
        SalesRecord r = invoice;
        r.setText(SalesRecord::Field::Type, typeText(SalesEntry::Kind::Invoice));
        out.append({SalesEntry::Kind::Invoice, r});
    }
    const QSet<QString> names = saleNames(filteredInvoices);
    for (const SalesRecord &payment : filteredPayments) {
        if (isExcludedPaymentType(payment) || linksTo(payment, names))
            continue;
        SalesRecord r = payment;
        r.setText(SalesRecord::Field::Type, typeText(SalesEntry::Kind::Payment));
        out.append({SalesEntry::Kind::Payment, r});
    }
    // Padded to six fraction digits. parseLocalDateTime() reads the first three, so ".123000"
    // comes back as 123 ms and the entry sorts at `now`.
    const QString nowText = now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + QStringLiteral("000");
    for (const QJsonObject &entry : excessCash) {
        QJsonObject r = entry;
        // Fills a value only when it is absent or null; an amount of 0 or an empty text from the
        // entry is kept.
        const auto fill = [&r](const char *key, const QJsonValue &fallback) {
            if (isMissing(r.value(QLatin1String(key))))
                r.insert(QLatin1String(key), fallback);
        };
        fill("name", QStringLiteral("Excess Cash"));
        fill("posting_date", nowText);
        fill("amount", 0);
        fill("owner", QStringLiteral("Unknown"));
        r.insert(kType, QStringLiteral("excess_cash"));
        out.append({SalesEntry::Kind::ExcessCash, r});
    }

    // Newest first. The moment is read once per entry; an entry whose date
    // cannot be read has no place in the order and goes after the dated ones.
    QList<std::pair<std::optional<QDateTime>, SalesEntry>> keyed;
    keyed.reserve(out.size());
    // The moment is worked out before the pair takes over the entry, so the record is still whole
    // when its date is read.
    for (SalesEntry &e : out)
        keyed.append({entryMoment(e.record, now), std::move(e)});
    // Two undated entries compare as equal, which keeps the ordering valid for the sort. Being
    // stable, it leaves entries of the same moment in the order they were appended: invoices, then
    // payments, then excess cash.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) {
        if (a.first && b.first)
            return *a.first > *b.first;
        return a.first.has_value() && !b.first.has_value();
    });
    out.clear();
    for (auto &k : keyed)
        out.append(std::move(k.second));
    return out;
}
