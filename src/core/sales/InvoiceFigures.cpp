/*
 * Turns one invoice record and its returns into the money, tone and fiscal figures a screen shows.
 * The fiscal path has an order: parseEfrisData reads the invoice into an EfrisData, and
 * buyerDetails, taxDetails and fiscalHeadline work from that value, the headline by way of
 * taxDetails. The money path is separate: amounts sets the returns' total against the sale.
 * Nothing is kept between calls, so apart from logging a result depends on the arguments alone.
 */
#include "core/sales/InvoiceFigures.h"

#include "core/documents/FiscalCode.h"
#include "core/documents/ServerText.h"
#include "core/format/Json.h"
#include "core/format/Cents.h"
#include "core/platform/Logging.h"
#include "core/sales/SalesRecords.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <cmath>

namespace InvoiceFigures {

namespace {

double field(const QJsonObject &o, const char *key)
{
    return Json::number(o.value(QLatin1String(key)));
}

// An absent code and an empty one count alike: both end as an empty text and give false.
bool hasCode(const QJsonObject &o, const char *key)
{
    return !FiscalCode::read(o, key).value_or(QString()).isEmpty();
}

// The empty list has a purpose: taxDetails() stops at it and yields no rows, without looking for
// goods or a summary.
QJsonObject placeholder()
{
    QJsonObject o;
    o.insert(QStringLiteral("taxDetails"), QJsonArray());
    return o;
}

// Sets the rate and category only; the callers fill in or add up the amounts.
TaxDetail newRow(double rate, const QString &category)
{
    TaxDetail row;
    row.taxRate = rate;
    row.taxCategory = category;
    return row;
}

// `keys` and `rows` grow together, so a rate's index in one is its row in the other. Two lines of
// rate "0.18", with totals 100 and 50 and taxes 18 and 9, make one row: net 150, tax 27, gross
// 177. Rates are compared as texts, so "0.18" and "0.180" would get separate rows.
QList<TaxDetail> rowsFromGoods(const QJsonArray &goods)
{
    QList<TaxDetail> rows;
    QStringList keys; // rate texts, in order of first occurrence
    for (const QJsonValue &v : goods) {
        if (!v.isObject())
            continue;
        const QJsonObject line = v.toObject();
        const QString key = Json::anyText(line.value(QLatin1String("taxRate")), QStringLiteral("0"));
        const double tax = field(line, "tax");
        const double total = field(line, "total");
        qsizetype at = keys.indexOf(key);
        if (at < 0) {
            // The first line of a rate names the row's category; later lines of that rate add
            // amounts but do not change it.
            const QString category = ServerText::read(line, "goodsCategoryName", lcInvoice()).value_or(QStringLiteral("Standard"));
            keys.append(key);
            rows.append(newRow(Json::number(QJsonValue(key)), category));
            at = rows.size() - 1;
        }
        // Taken only after the append above, which may move the list's storage and would leave an
        // earlier reference dangling. A line's `total` counts as net, so gross is total plus tax.
        TaxDetail &row = rows[at];
        row.taxAmount += tax;
        row.grossAmount += total + tax;
        row.netAmount += total;
    }
    return rows;
}

} // namespace

QString formatCurrency(const QJsonValue &value)
{
    if (value.isNull() || value.isUndefined())
        return QStringLiteral("0");
    // To the cent, as the workspace shows the same invoice: 49,997.50 owed
    // after 2.50 was paid, never 49,998.
    return Cents::format(Json::number(value));
}

bool isReturnInvoice(const QJsonObject &invoice)
{
    if (SalesRecords::isReturn(invoice))
        return true;
    // The whole text is compared, so "partially returned" does not make the invoice itself a
    // return.
    const QString status = Json::anyText(invoice.value(QLatin1String("status"))).toLower();
    return status == QLatin1String("returned") || status == QLatin1String("return");
}

bool offersActionsTo(const QJsonObject &invoice, const QString &email)
{
    if (email.isEmpty())
        return false;
    for (const char *key : {"owner", "custom_user"}) {
        const QString user = Json::anyText(invoice.value(QLatin1String(key)));
        if (!user.isEmpty() && user.compare(email, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool isBackdatedInvoice(const QJsonObject &invoice)
{
    const auto posting = SalesRecords::parseLocalDateTime(invoice.value(QLatin1String("posting_date")));
    const auto creation = SalesRecords::parseLocalDateTime(invoice.value(QLatin1String("creation")));
    if (!posting || !creation)
        return false;
    // Calendar days are compared, not elapsed time: 23:59 and 00:01 the next day already differ.
    return posting->date() != creation->date();
}

double totalReturnedAmount(const QList<QJsonObject> &returns)
{
    double sum = 0.0;
    // The sign is dropped per return, before adding: -300 and 200 make 500 instead of partly
    // cancelling out.
    for (const QJsonObject &r : returns)
        sum += std::abs(field(r, "grand_total"));
    return sum;
}

// Total 1000, paid 800, returned 300: adjusted is 700, so 100 is due back and nothing is
// outstanding. With only 100 returned, adjusted is 900 and 100 is outstanding.
Amounts amounts(const QJsonObject &invoice, const QList<QJsonObject> &returns)
{
    Amounts a;
    a.total = field(invoice, "grand_total");
    // What the sale kept: change handed back is not paid towards it.
    a.paid = SalesRecords::keptPaid(invoice);
    a.returned = totalReturnedAmount(returns);
    a.adjusted = a.total - a.returned;
    // Leaves before the last two figures are worked out, so they keep their 0 while total, paid,
    // returned and adjusted stay filled in.
    if (SalesRecords::isCancelled(invoice))
        return a;
    a.refundDue = a.paid > a.adjusted ? a.paid - a.adjusted : 0.0;
    if (a.refundDue <= 0.0 && a.adjusted - a.paid > 0.0)
        a.outstanding = a.adjusted - a.paid;
    return a;
}

Tone statusTone(const QString &status)
{
    const QString s = status.toLower();
    if (s == QLatin1String("paid"))
        return Tone::Positive;
    if (s == QLatin1String("unpaid"))
        return Tone::Negative;
    if (s == QLatin1String("overdue"))
        return Tone::Alert;
    if (s == QLatin1String("partly paid"))
        return Tone::Caution;
    if (SalesRecords::isCancelledStatus(status))
        return Tone::Quiet;
    if (s == QLatin1String("overpaid") || s == QLatin1String("partially returned"))
        return Tone::Warning;
    if (s == QLatin1String("returned"))
        return Tone::Accent;
    // A status that none of the checks above knows ends here, so a new server status needs its own
    // branch to stand out.
    return Tone::Subdued;
}

EfrisData parseEfrisData(const QJsonObject &invoice)
{
    EfrisData out;
    const bool hasIdentifiers =
        hasCode(invoice, "qr_code") || hasCode(invoice, "fiscal_document_number") || hasCode(invoice, "antifake_code");

    const QJsonValue main = invoice.value(QLatin1String("main_content"));
    if (!Json::anyText(main).isEmpty()) {
        QJsonObject content;
        if (main.isString()) {
            QJsonParseError err{};
            // Text that parses but holds a list at the top is no use either; it is logged, and
            // `content` stays empty like after a parse error.
            const QJsonDocument doc = QJsonDocument::fromJson(main.toString().toUtf8(), &err);
            if (err.error != QJsonParseError::NoError)
                qCWarning(lcInvoices).noquote() << LogSym::Warn << "Failed to parse EFRIS main_content:" << err.errorString();
            else if (!doc.isObject())
                qCWarning(lcInvoices).noquote() << LogSym::Warn
                                                << "Failed to parse EFRIS main_content: the content is not an object";
            else
                content = doc.object();
        } else if (main.isObject()) {
            content = main.toObject();
        }
        // An empty object parses without error but carries no data, so it goes on to the
        // identifier check below.
        if (!content.isEmpty()) {
            out.content = content;
            out.hasEfrisData = true;
            return out;
        }
    }
    if (hasIdentifiers) {
        out.content = placeholder();
        out.hasEfrisData = true;
    }
    return out;
}

QJsonObject buyerDetails(const EfrisData &efris)
{
    // Content without a buyer object, the placeholder included, falls through to the empty texts,
    // so the four keys are present there too.
    if (efris.content) {
        const QJsonValue buyer = efris.content->value(QLatin1String("buyerDetails"));
        if (buyer.isObject())
            return buyer.toObject();
    }
    QJsonObject empty;
    for (const char *key : {"buyerLegalName", "buyerBusinessName", "buyerNinBrn", "buyerAddress"})
        empty.insert(QLatin1String(key), QString());
    return empty;
}

QList<TaxDetail> taxDetails(const EfrisData &efris)
{
    if (!efris.content)
        return {};
    const QJsonObject &c = *efris.content;
    // The first source of the right type decides, even when it gives no rows: an empty taxDetails
    // list is not made up for from goodsDetails.
    const QJsonValue details = c.value(QLatin1String("taxDetails"));
    if (details.isArray())
        return TaxDetail::listFromJson(details.toArray());
    const QJsonValue goods = c.value(QLatin1String("goodsDetails"));
    if (goods.isArray())
        return rowsFromGoods(goods.toArray());
    const QJsonValue summary = c.value(QLatin1String("summary"));
    if (summary.isObject()) {
        const QJsonObject s = summary.toObject();
        // Rate and category are fixed here; only the three amounts come from the summary.
        TaxDetail row = newRow(0.18, QStringLiteral("Standard"));
        row.taxAmount = field(s, "taxAmount");
        row.netAmount = field(s, "netAmount");
        row.grossAmount = field(s, "grossAmount");
        if (row.taxAmount > 0.0 || row.grossAmount > 0.0)
            return {row};
    }
    return {};
}

FiscalHeadline fiscalHeadline(const QJsonObject &invoice, const EfrisData &efris)
{
    FiscalHeadline h;
    const QList<TaxDetail> rows = taxDetails(efris);
    // Stands when there is no tax row: VAT is then 0 and net equals grand_total.
    h.gross = field(invoice, "grand_total");
    if (!rows.isEmpty()) {
        const TaxDetail &first = rows.first();
        h.showTaxStrip = efris.hasEfrisData;
        h.stripGross = first.grossAmount;
        h.stripTax = first.taxAmount;
        h.stripNet = first.netAmount;
        const double percent = std::round(first.taxRate * 100.0);
        // The rate is a fraction, so 0.18 reads "VAT (18%)". Rounding a tiny negative rate gives
        // -0.0, which would print as "-0"; the comparison swaps it for a plain 0.
        h.vatLabel = QStringLiteral("VAT (%1%)").arg(QString::number(percent == 0.0 ? 0.0 : percent, 'f', 0));
        h.gross = first.grossAmount;
        h.vat = first.taxAmount;
    }
    // Worked out by subtraction, 118 less 18 giving 100, whereas stripNet is the row's own net;
    // the two can differ when the row's amounts do not add up.
    h.net = h.gross - h.vat;
    return h;
}

} // namespace InvoiceFigures
