#include "core/purchasing/NewPurchase.h"

#include "core/api/ApiClient.h"
#include "core/catalogue/ItemFetchService.h"
#include "core/format/Decimal.h"
#include "core/format/Json.h"
#include "core/format/Cents.h"
#include "core/purchasing/PurchaseEvents.h"
#include "core/sales/PostFailure.h"

#include <QJsonArray>
#include <QPointer>

namespace NewPurchase {

bool canProceedToStep2(const QList<EditablePurchaseItem> &lines)
{
    if (lines.isEmpty())
        return false;
    for (const EditablePurchaseItem &line : lines)
        if (!line.isComplete())
            return false;
    return true;
}

double subtotal(const QList<EditablePurchaseItem> &lines)
{
    // Added as written, so that paying exactly the total is never "more than the total".
    double sum = 0;
    for (const EditablePurchaseItem &line : lines)
        sum = Decimal::sum(sum, line.amount);
    return sum;
}

bool canSubmit(const PurchasePayment &payment, double subtotal)
{
    if (!payment.isPaid())
        return true;
    return payment.mode.has_value() && payment.amount > 0 && payment.amount <= subtotal;
}

bool requiresReference(const QString &mode)
{
    const QString m = mode.toLower();
    for (const char *word : {"bank", "mobile", "cheque", "transfer"})
        if (m.contains(QLatin1String(word)))
            return true;
    return false;
}

double readAmount(const QString &text)
{
    return Decimal::read(text).value_or(0);
}

std::optional<double> readPositive(const QString &text)
{
    const std::optional<double> v = Decimal::read(text);
    if (!v || *v <= 0)
        return std::nullopt;
    return v;
}

QList<Supplier> supplierOptions(const QList<Supplier> &suppliers, const QString &search)
{
    if (search.isEmpty())
        return suppliers.mid(0, 5);
    const QString q = search.toLower();
    QList<Supplier> out;
    for (const Supplier &s : suppliers)
        if (s.supplierName.toLower().contains(q))
            out.append(s);
    return out;
}

QJsonObject buildBody(const Supplier &supplier, const QDate &postingDate, const QList<EditablePurchaseItem> &lines,
                      const PurchasePayment &payment)
{
    QJsonObject body;
    body.insert(QStringLiteral("supplier"), supplier.name);
    body.insert(QStringLiteral("posting_date"), postingDate.toString(QStringLiteral("yyyy-MM-dd")));
    QJsonArray items;
    for (const EditablePurchaseItem &line : lines) {
        QJsonObject o;
        o.insert(QStringLiteral("item_code"), line.itemCode);
        o.insert(QStringLiteral("qty"), line.qty);
        o.insert(QStringLiteral("rate"), line.rate);
        o.insert(QStringLiteral("uom"), line.uom);
        items.append(o);
    }
    body.insert(QStringLiteral("items_json"), items);
    if (payment.isPaid()) {
        QJsonObject p;
        p.insert(QStringLiteral("amount"), payment.amount);
        p.insert(QStringLiteral("mode_of_payment"), payment.mode.value_or(QString()));
        if (payment.requiresReference && !payment.reference.isEmpty())
            p.insert(QStringLiteral("reference_no"), payment.reference);
        if (!payment.remarks.isEmpty())
            p.insert(QStringLiteral("remarks"), payment.remarks);
        body.insert(QStringLiteral("payments"), QJsonArray{p});
    }
    return body;
}

ApiRequest buildRequest(const QString &baseUrl, const ApiCredentials &credentials, const QJsonObject &body)
{
    ApiRequest req = ApiRequest::post(QString::fromLatin1(kFunction), body, CredentialStyle::Token);
    req.baseUrl = baseUrl;
    req.credentials = credentials;
    req.timeout = kPostTimeout;
    return req;
}

namespace {

// The server's own words for a refusal carried in an object.
std::optional<QString> refusalIn(const QJsonObject &o)
{
    for (const char *key : {"error", "exc"})
        if (Json::present(o, key))
            return Json::anyText(o.value(QLatin1String(key)));
    const QJsonValue success = o.value(QLatin1String("success"));
    if (success.isBool() && !success.toBool())
        return Json::present(o, "message") ? Json::anyText(o.value(QLatin1String("message"))) : Json::anyText(QJsonValue(o));
    return std::nullopt;
}

} // namespace

QCoro::Task<PostResult> submit(ApiClient &api, ApiRequest request, ItemFetchService *catalogue,
                               PurchaseEvents *purchases)
{
    const QPointer<ItemFetchService> stock(catalogue);
    const QPointer<PurchaseEvents> books(purchases);
    const ApiReply reply = co_await api.send(std::move(request));
    PostResult result = readReply(reply);
    if (result.ok || result.mayBeRecorded) {
        if (stock)
            stock->markStockChanged(); // the goods came into stock
        if (books)
            books->notifyChanged();
    }
    co_return result;
}

PostResult readReply(const ApiReply &reply)
{
    PostResult out;
    // Neither the server's yes nor its no (none, a gateway's page, an answer
    // that cannot be read whole): it may have made the invoice.
    if (reply.unsure()) {
        out.mayBeRecorded = true;
        out.message = PostFailure::text(reply, QStringLiteral("purchase"), QStringLiteral("the purchase invoices"));
        return out;
    }
    switch (reply.error) {
    case ApiError::None:
        break;
    case ApiError::HttpStatus:
        out.message = QString::fromLatin1(kStatusFailed);
        return out;
    default:
        out.message = QStringLiteral("Error: ") + (reply.errorMessage.isEmpty() ? apiErrorText(reply.error) : reply.errorMessage);
        return out;
    }
    if (!reply.json.isObject()) {
        // Not the server's own answer: it may have made the invoice.
        out.mayBeRecorded = true;
        out.message = PostFailure::text(ApiError::NotJson, QStringLiteral("purchase"), QStringLiteral("the purchase invoices"));
        return out;
    }
    const QJsonObject top = reply.json.object();
    const QJsonValue message = top.value(QLatin1String("message"));
    const bool hasMessage = !message.isUndefined() && !message.isNull();
    const QString text = hasMessage ? Json::anyText(message) : QString();

    // A refusal wins over any success word the answer also holds ("Unsuccessful").
    std::optional<QString> refusal = refusalIn(top);
    if (!refusal && message.isObject())
        refusal = refusalIn(message.toObject());
    // A no in any other of the server's words (a status "Error" or "failed"): its reason.
    if (!refusal && WriteAnswer::saidIn(reply.json) == WriteAnswer::Said::No)
        refusal = WriteAnswer::reason(reply);
    if (!refusal) {
        const QString lower = text.toLower();
        for (const char *word : {"unsuccess", "fail", "error", "invalid"})
            if (lower.contains(QLatin1String(word))) {
                refusal = text;
                break;
            }
    }
    if (refusal) {
        const QString said = PostFailure::plainText(*refusal);
        out.message = said.isEmpty() ? QString::fromLatin1(kUnknownError) : said;
        return out;
    }
    const QJsonValue status = top.value(QLatin1String("status"));
    if ((status.isDouble() && status.toDouble() == 200) || (hasMessage && text.contains(QLatin1String("success")))) {
        out.ok = true;
        out.message = QString::fromLatin1(kCreated);
        const QJsonObject made = message.toObject();
        for (const char *key : {"purchase_invoice", "name"}) {
            const QJsonValue name = made.value(QLatin1String(key));
            if (name.isString() && !name.toString().trimmed().isEmpty()) {
                out.document = name.toString().trimmed();
                break;
            }
        }
        return out;
    }
    // The server's own answer that says neither yes nor no (its status
    // garbled on the way, or missing): it may have made the invoice.
    out.mayBeRecorded = true;
    out.message = PostFailure::neitherText(QStringLiteral("purchase"), QStringLiteral("the purchase invoices"));
    return out;
}

QString purchaseWhat(const QString &supplier, double total)
{
    return QStringLiteral("Purchase from ") + supplier + QStringLiteral(" for ") + Cents::ugx(total);
}

} // namespace NewPurchase
