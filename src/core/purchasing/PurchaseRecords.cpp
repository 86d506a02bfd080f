/*
 * Turns supplier and item JSON into records, and reads, filters and orders purchase invoices,
 * which stay JSON objects whose members are looked up by key when needed. Items are checked as
 * they are read and can be refused with a reason, while suppliers are read without a failure path.
 * For ordering, each invoice is first reduced to a SortKey holding its date, trailing number and
 * name; compareKeys then decides on these alone, both for a single comparison and for a whole
 * list.
 */
#include "core/purchasing/PurchaseRecords.h"

#include "core/format/Json.h"

#include <QDateTime>
#include <QJsonArray>
#include <QRegularExpression>
#include <algorithm>

namespace {

// A JSON number is taken directly; other values, including the undefined one a missing key gives,
// are left to Json::number.
double amount(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isDouble() ? v.toDouble() : Json::number(v);
}

} // namespace

// Tries the form with milliseconds, then plain ISO, then a bare date, which becomes midnight local
// time. If none fits, the result is an invalid QDateTime, so callers must test isValid().
QDateTime PurchaseInvoice::readDateTime(const QString &text)
{
    QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!t.isValid())
        t = QDateTime::fromString(text, Qt::ISODate);
    if (!t.isValid()) {
        const QDate d = QDate::fromString(text, Qt::ISODate);
        if (d.isValid())
            t = QDateTime(d, QTime(0, 0));
    }
    return t;
}

namespace {

// Reads the digits after the last hyphen, if the name ends in them: "INV-2024-00012" gives 12,
// while "INV-12A" gives none.
std::optional<qulonglong> numberEnding(const QString &name)
{
    static const QRegularExpression ending(QStringLiteral("-(\\d+)$"));
    const QRegularExpressionMatch m = ending.match(name);
    if (!m.hasMatch())
        return std::nullopt;
    bool ok = false;
    const qulonglong n = m.captured(1).toULongLong(&ok);
    if (!ok) // too long for a number: compare as text instead
        return std::nullopt;
    return n;
}

} // namespace

Supplier Supplier::fromJson(const QJsonObject &json)
{
    Supplier s;
    s.name = Json::memberText(json, "name");
    s.supplierName = Json::present(json, "supplier_name") ? Json::memberText(json, "supplier_name") : s.name;
    return s;
}

// Writes the same keys fromJson reads, so a stored supplier can be read back.
QJsonObject Supplier::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("name"), name);
    o.insert(QStringLiteral("supplier_name"), supplierName);
    return o;
}

// Returns nothing if the value, or one of its units, has the wrong shape, and then writes the
// reason to error unless that is null. A single bad unit refuses the whole item.
std::optional<PurchaseItem> PurchaseItem::fromJson(const QString &code, const QJsonValue &value, QString *error)
{
    auto fail = [error](const QString &why) -> std::optional<PurchaseItem> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (!value.isObject())
        return fail(QStringLiteral("item %1 is not an object").arg(code));
    const QJsonObject json = value.toObject();
    PurchaseItem item;
    item.itemCode = code;
    item.itemName = Json::present(json, "item_name") ? Json::memberText(json, "item_name") : code;
    // Unlike a bad conversion factor, a rate that does not read as a number is no failure: it
    // counts as 0.
    if (Json::present(json, "valuation_rate")) {
        bool ok = false;
        const double rate = Json::memberText(json, "valuation_rate").toDouble(&ok);
        item.valuationRate = ok ? rate : 0;
    }
    item.uom = QStringLiteral("pcs");
    const QJsonValue details = json.value(QLatin1String("uom_conversion_details"));
    if (details.isArray()) {
        for (const QJsonValue &entry : details.toArray()) {
            if (!entry.isObject())
                return fail(QStringLiteral("a unit of item %1 is not an object").arg(code));
            const QJsonObject e = entry.toObject();
            UomConversion c;
            c.uom = Json::memberText(e, "uom");
            const QJsonValue factor = e.value(QLatin1String("conversion_factor"));
            if (Json::present(e, "conversion_factor")) {
                if (!factor.isDouble())
                    return fail(QStringLiteral("the conversion factor of %1 of item %2 is not a number").arg(c.uom, code));
                // Converting a double outside the int range is undefined behaviour, so it is
                // clamped first. The cast drops any fraction: 12.9 becomes 12.
                c.conversionFactor = static_cast<int>(std::clamp(factor.toDouble(), -2147483648.0, 2147483647.0));
            }
            item.uomConversions.append(c);
        }
        if (!item.uomConversions.isEmpty()) {
            // The item's own unit is the first with factor 1, or else the first listed: Box 12
            // followed by Nos 1 gives Nos. Without any units it stays "pcs".
            const auto one = std::find_if(item.uomConversions.cbegin(), item.uomConversions.cend(),
                                          [](const UomConversion &c) { return c.conversionFactor == 1; });
            item.uom = one != item.uomConversions.cend() ? one->uom : item.uomConversions.first().uom;
        }
    }
    return item;
}

// The item's own unit counts as 1 whatever the list says, because the valuation rate is taken per
// that unit. An unknown unit also gives 1, leaving the rate as it is.
int PurchaseItem::getConversionFactor(const QString &unit) const
{
    if (unit == uom)
        return 1;
    for (const UomConversion &c : uomConversions)
        if (c.uom == unit)
            return c.conversionFactor;
    return 1;
}

// The item's own unit comes first, and a unit listed twice appears once.
QStringList PurchaseItem::getAvailableUOMs() const
{
    QStringList units{uom};
    for (const UomConversion &c : uomConversions)
        if (!units.contains(c.uom))
            units.append(c.uom);
    return units;
}

namespace PurchaseInvoice {

// A total of 500 with 120 paid leaves 380; an overpaid invoice gives a negative figure.
double outstanding(const PurchaseInvoiceRecord &invoice)
{
    return amount(invoice, "grand_total") - amount(invoice, "paid_amount");
}

// An invoice without a status counts as unpaid.
bool isPaid(const PurchaseInvoiceRecord &invoice)
{
    return Json::present(invoice, "status") && Json::memberText(invoice, "status").compare(QLatin1String("paid"), Qt::CaseInsensitive) == 0;
}

// Missing texts are passed on as JSON null under their key, whereas the amounts are always
// numbers.
QJsonObject paymentDialogMap(const PurchaseInvoiceRecord &invoice)
{
    auto textOrNull = [&invoice](const char *key) {
        return Json::present(invoice, key) ? QJsonValue(Json::memberText(invoice, key)) : QJsonValue(QJsonValue::Null);
    };
    QJsonObject map;
    map.insert(QStringLiteral("invoice_name"), textOrNull("invoice_name"));
    map.insert(QStringLiteral("supplier_name"), textOrNull("supplier_name"));
    map.insert(QStringLiteral("grand_total"), amount(invoice, "grand_total"));
    map.insert(QStringLiteral("paid_amount"), amount(invoice, "paid_amount"));
    map.insert(QStringLiteral("outstanding_amount"), outstanding(invoice));
    map.insert(QStringLiteral("status"), textOrNull("status"));
    return map;
}

namespace {

// What the order reads of an invoice, worked out once per invoice.
struct SortKey
{
    std::optional<qint64> date; // ms since the epoch; none when the date does not read
    std::optional<qulonglong> number;
    QString name;

    explicit SortKey(const PurchaseInvoiceRecord &inv)
        : number(numberEnding(Json::memberText(inv, "invoice_name")))
        , name(Json::memberText(inv, "invoice_name"))
    {
        // Wall-clock order of the local date and time, without a time-zone look-up per invoice.
        const QString text = Json::memberText(inv, "posting_date");
        // Ten characters is the length of a bare ISO date such as 2024-03-05, which can be read
        // without building a QDateTime. Other texts, and ten characters that form no date, go to
        // readDateTime.
        const QDate day = text.size() == 10 ? QDate::fromString(text, Qt::ISODate) : QDate();
        const QDateTime t = day.isValid() ? QDateTime() : PurchaseInvoice::readDateTime(text);
        // Both branches count milliseconds from Julian day 0, so a bare date ranks level with
        // midnight of that day. An unreadable date leaves the field empty.
        if (day.isValid())
            date = day.toJulianDay() * 86400000;
        else if (t.isValid())
            date = t.date().toJulianDay() * 86400000 + t.time().msecsSinceStartOfDay();
    }
};

// Dated invoices come before undated ones, and numbered names before the
// others: comparing across those groups by the name rule alone could cycle.
int compareKeys(const SortKey &a, const SortKey &b)
{
    if (a.date.has_value() != b.date.has_value())
        return a.date ? -1 : 1;
    // The later date comes first.
    if (a.date && *a.date != *b.date)
        return *a.date > *b.date ? -1 : 1;
    // Numbers are compared by value, higher first, so 12 precedes 9, which text order would
    // reverse. Equal numbers tie even if the rest of the names differ, as with A-7 and B-7.
    if (a.number && b.number)
        return *a.number == *b.number ? 0 : (*a.number > *b.number ? -1 : 1);
    if (a.number || b.number)
        return a.number ? -1 : 1;
    const int c = QString::compare(a.name, b.name, Qt::CaseSensitive);
    return c == 0 ? 0 : (c > 0 ? -1 : 1);
}

} // namespace

// Negative means a is listed before b. Both keys are built anew on each call, which is why
// sorted() prepares them once instead.
int compare(const PurchaseInvoiceRecord &a, const PurchaseInvoiceRecord &b)
{
    return compareKeys(SortKey(a), SortKey(b));
}

// The query must already be in lower case, since only the invoice's texts are lowered here. An
// empty query keeps the whole list.
QList<PurchaseInvoiceRecord> filtered(const QList<PurchaseInvoiceRecord> &invoices, const QString &lowerQuery)
{
    if (lowerQuery.isEmpty())
        return invoices;
    QList<PurchaseInvoiceRecord> out;
    for (const PurchaseInvoiceRecord &inv : invoices) {
        const bool hit = (Json::present(inv, "invoice_name") && Json::memberText(inv, "invoice_name").toLower().contains(lowerQuery))
                         || (Json::present(inv, "supplier_name") && Json::memberText(inv, "supplier_name").toLower().contains(lowerQuery));
        if (hit)
            out.append(inv);
    }
    return out;
}

QList<PurchaseInvoiceRecord> sorted(QList<PurchaseInvoiceRecord> invoices)
{
    QList<SortKey> keys;
    keys.reserve(invoices.size());
    QList<int> order;
    order.reserve(invoices.size());
    for (int i = 0; i < invoices.size(); ++i) {
        keys.append(SortKey(invoices.at(i)));
        order.append(i);
    }
    // Positions are sorted rather than the records, so keys and invoices stay matched by index.
    // The sort is stable: invoices that tie keep the order they came in.
    std::stable_sort(order.begin(), order.end(), [&keys](int a, int b) { return compareKeys(keys.at(a), keys.at(b)) < 0; });
    QList<PurchaseInvoiceRecord> out;
    out.reserve(invoices.size());
    for (int i : order)
        out.append(invoices.at(i));
    return out;
}

} // namespace PurchaseInvoice
