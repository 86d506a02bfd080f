#include "core/pos/InvoiceService.h"

#include "core/api/ApiClient.h"
#include "core/api/WriteAnswer.h"
#include "core/documents/FiscalCode.h"
#include "core/documents/ServerText.h"
#include "core/format/Json.h"
#include "core/platform/Logging.h"
#include "core/pos/ErrorText.h"
#include "core/sales/PostFailure.h"

#include <QJsonDocument>
#include <QPointer>

namespace {

QJsonValue jsonOrNull(const std::optional<QString> &s)
{
    return s ? QJsonValue(*s) : QJsonValue(QJsonValue::Null);
}

// `_server_messages`: a JSON text of a list whose first element is a JSON text
// (or, from some servers, an object) with `message`.
std::optional<QString> serverMessagesText(const QJsonValue &v)
{
    QJsonArray list;
    if (v.isString()) {
        bool ok = false;
        list = Json::parseArray(v.toString().toUtf8(), &ok);
        if (!ok)
            return std::nullopt;
    } else if (v.isArray()) {
        list = v.toArray();
    } else {
        return std::nullopt;
    }
    if (list.isEmpty())
        return std::nullopt;
    QJsonObject first;
    if (list.first().isString()) {
        bool ok = false;
        first = Json::parseObject(list.first().toString().toUtf8(), &ok);
        if (!ok)
            return std::nullopt;
    } else if (list.first().isObject()) {
        first = list.first().toObject();
    } else {
        return std::nullopt;
    }
    if (!first.contains(QLatin1String("message")))
        return std::nullopt;
    return Json::anyText(first.value(QLatin1String("message")));
}

// The members a sale is posted with, at the top and in its lists. The server
// has always been sent these, and may rely on them.
constexpr const char *kSaleMembers[] = {
    "pendingId", "customer_name", "paid_amount", "date", "remarks", "items", "is_pos", "update_stock",
    "discount_amount", "payments", "is_credit_sale", "invoiceAmount", "state", "cartItems", "sales_person",
    // the offline queue's own
    "timestamp", "error", "retry_count", "last_sync_attempt", "print_count"};
constexpr const char *kInvoiceLineMembers[] = {"item_code", "name", "item_name", "qty",
                                               "rate", "uom", "discountedRate", "discount_amount"};
constexpr const char *kPaymentMembers[] = {"mode_of_payment", "amount", "reference_no"};
constexpr const char *kReceiptLineMembers[] = {"name", "item_code", "quantity", "price",
                                               "uom", "totalPrice", "discountedRate"};

template <size_t N>
QJsonObject membersOf(const QJsonObject &from, const char *const (&keys)[N])
{
    QJsonObject out;
    for (const char *key : keys) {
        const QLatin1String name(key);
        const auto it = from.constFind(name);
        if (it != from.constEnd())
            out.insert(name, *it);
    }
    return out;
}

// The lines of the list `key` keep their own members; anything in it that is
// not a line stays as it is.
template <size_t N>
void keepLineMembers(QJsonObject &body, QLatin1String key, const char *const (&keys)[N])
{
    const QJsonValue list = body.value(key);
    if (!list.isArray())
        return;
    QJsonArray lines;
    for (const QJsonValue &line : list.toArray())
        lines.append(line.isObject() ? QJsonValue(membersOf(line.toObject(), keys)) : line);
    body.insert(key, lines);
}

} // namespace

void FiscalData::applyTo(QJsonObject &record) const
{
    if (hasCodes()) {
        record.insert(QStringLiteral("antifake_code"), jsonOrNull(antifakeCode));
        record.insert(QStringLiteral("fiscal_document_number"), jsonOrNull(fiscalDocumentNumber));
        record.insert(QStringLiteral("qr_code"), jsonOrNull(qrCode));
    }
    if (!taxDetails.isEmpty())
        record.insert(QStringLiteral("tax_details"), taxDetails);
}

FiscalData FiscalData::fromRecord(const QJsonObject &record)
{
    FiscalData f;
    f.antifakeCode = FiscalCode::read(record, "antifake_code");
    f.fiscalDocumentNumber = FiscalCode::read(record, "fiscal_document_number");
    f.qrCode = FiscalCode::read(record, "qr_code");
    const QJsonValue tax = record.value(QLatin1String("tax_details"));
    if (tax.isArray())
        f.taxDetails = tax.toArray();
    return f;
}

namespace InvoiceAnswer {

FiscalData fiscalFrom(const QJsonObject &message)
{
    FiscalData f;
    const QJsonValue invoice = message.value(QLatin1String("invoice"));
    if (invoice.isObject()) {
        const QJsonObject inv = invoice.toObject();
        f.antifakeCode = FiscalCode::read(inv, "antifake_code");
        f.fiscalDocumentNumber = FiscalCode::read(inv, "fiscal_document_number");
        f.qrCode = FiscalCode::read(inv, "qr_code");
    } else if (!invoice.isUndefined() && !invoice.isNull()) {
        qCWarning(lcInvoice).noquote() << LogSym::Warn << "Fiscal data left out: `invoice` is not an object";
    }

    const QJsonValue ura = message.value(QLatin1String("ura_response"));
    if (ura.isObject()) {
        const QJsonValue rows = ura.toObject().value(QLatin1String("taxDetails"));
        if (rows.isArray())
            f.taxDetails = rows.toArray();
        else if (!rows.isUndefined() && !rows.isNull())
            qCWarning(lcInvoice).noquote() << LogSym::Warn << "Tax rows left out: `taxDetails` is not a list";
    }
    return f;
}

QString errorFromFailedAnswer(const ApiReply &reply)
{
    const QString fallback = QStringLiteral("Server error: %1").arg(reply.httpStatus);
    if (!reply.isJson || !reply.json.isObject())
        return fallback;
    const QJsonObject body = reply.json.object();
    if (!body.contains(QLatin1String("message")))
        return fallback;

    const QJsonValue message = body.value(QLatin1String("message"));
    if (message.isObject()) {
        const QJsonValue error = message.toObject().value(QLatin1String("error"));
        if (!error.isUndefined() && !error.isNull())
            return extractPlainErrorMessage(Json::anyText(error));
    }
    if (message.isString())
        return extractPlainErrorMessage(message.toString());
    if (body.contains(QLatin1String("_server_messages"))) {
        if (const auto text = serverMessagesText(body.value(QLatin1String("_server_messages"))))
            return extractPlainErrorMessage(*text);
    }
    if (body.contains(QLatin1String("exception"))) {
        return extractPlainErrorMessage(Json::anyText(body.value(QLatin1String("exception"))));
    }
    return fallback;
}

InvoicePostResult parse(const ApiReply &reply)
{
    InvoicePostResult out;
    switch (reply.error) {
    case ApiError::None:
        break;
    case ApiError::HttpStatus:
        // The server's own answer: its refusal.
        out.error = errorFromFailedAnswer(reply);
        out.refused = true;
        return out;
    case ApiError::Timeout:
        out.error = QString::fromLatin1(kTimedOut);
        out.mayHaveBeenRecorded = true;
        return out;
    case ApiError::Connection:
        // Sent, perhaps read and stored, but no answer came back.
        out.error = QString::fromLatin1(kLostAnswer);
        out.mayHaveBeenRecorded = true;
        return out;
    default:
        if (reply.unsure()) {
            // A gateway's page in the server's place, or an answer that could
            // not be read whole: neither a yes nor a no, so the server may
            // well have booked the sale. Told by its status, never its page.
            out.error = PostFailure::text(reply, QStringLiteral("sale"), QStringLiteral("the sales records"));
            out.mayHaveBeenRecorded = true;
            return out;
        }
        // Never sent, or given up before it went.
        out.error = reply.errorMessage.isEmpty() ? apiErrorText(reply.error) : reply.errorMessage;
        return out;
    }

    // From here on the server has answered with its JSON, read whole: it
    // refuses in any of its words, and says yes by its success or by naming
    // the invoice it made. Anything else (an empty `message`, a list, a
    // number, a text without a refusal) says neither: it may have booked it.
    switch (WriteAnswer::said(reply, WriteAnswer::naming("invoice"))) {
    case WriteAnswer::Said::Yes:
        break;
    case WriteAnswer::Said::No: {
        out.refused = true;
        // Its `error` first, as ever; else its words wherever it put them. A
        // value that is no text (true, the number -1) is no reason to show.
        const QString said = ServerText::shown(reply.messageObject(), "error", QString()).trimmed();
        out.error = extractPlainErrorMessage(said.isEmpty() ? WriteAnswer::reason(reply) : said);
        return out;
    }
    default:
        out.error = PostFailure::neitherText(QStringLiteral("sale"), QStringLiteral("the sales records"));
        out.mayHaveBeenRecorded = true;
        return out;
    }
    out.ok = true;
    const QJsonObject message = reply.messageObject();
    out.fiscal = fiscalFrom(message);
    const QJsonValue invoice = message.value(QLatin1String("invoice"));
    // A name that is not text (the number -1) names no invoice: the sale keeps its pending id.
    if (invoice.isObject())
        out.invoiceName = ServerText::read(invoice.toObject(), "name").value_or(QString());
    return out;
}

bool saysMayBeRecorded(const QString &error)
{
    return error == QLatin1String(kLostAnswer) || error == QLatin1String(kTimedOut);
}

} // namespace InvoiceAnswer

InvoiceService::InvoiceService(ApiClient &api, QObject *parent)
    : QObject(parent)
    , m_api(api)
{
}

QCoro::Task<InvoicePostResult> InvoiceService::postInvoiceToAPI(QJsonObject record)
{
    const QString pendingId = Json::text(record.value(QLatin1String("pendingId")));
    qCInfo(lcInvoice).noquote() << LogSym::Start << "Posting invoice" << pendingId;

    ApiRequest request = ApiRequest::post(QString::fromLatin1(kFunction), postBody(record), CredentialStyle::Basic);
    request.timeout = m_timeout;
    const QPair<QString, QString> entry{pendingId, Json::text(record.value(QLatin1String("customer_name")))};
    m_inFlight.append(entry);
    Q_EMIT postsInFlightChanged();
    QPointer<InvoiceService> self(this);
    ApiReply reply = co_await m_api.send(std::move(request));
    if (self) {
        self->m_inFlight.removeOne(entry);
        // Before anything is done with the answer: a question that waits for it goes first.
        Q_EMIT self->postsInFlightChanged();
    }

    InvoicePostResult result = InvoiceAnswer::parse(reply);
    result.record = record;
    const QString customer = Json::text(record.value(QLatin1String("customer_name")));
    const auto booked = [&self, &record, &customer] {
        if (!self)
            return;
        Q_EMIT self->saleBooked();
        if (leavesAmountOwing(record))
            Q_EMIT self->customerAccountChanged(customer);
    };
    if (!result.ok) {
        qCWarning(lcInvoice).noquote() << LogSym::Error << "Invoice" << pendingId << "not posted:" << result.error;
        if (result.mayHaveBeenRecorded)
            booked();
        co_return result;
    }
    booked();
    result.fiscal.applyTo(result.record);
    if (!result.invoiceName.isEmpty())
        result.record.insert(QStringLiteral("invoice_name"), result.invoiceName);
    qCInfo(lcInvoice).noquote() << LogSym::Ok << "Invoice" << pendingId << "posted"
                                << (result.fiscal.hasCodes() ? "with fiscal data" : "without fiscal data");
    co_return result;
}

QJsonObject InvoiceService::postBody(const QJsonObject &record)
{
    QJsonObject body = membersOf(record, kSaleMembers);
    keepLineMembers(body, QLatin1String("items"), kInvoiceLineMembers);
    keepLineMembers(body, QLatin1String("payments"), kPaymentMembers);
    keepLineMembers(body, QLatin1String("cartItems"), kReceiptLineMembers);
    return body;
}

bool InvoiceService::leavesAmountOwing(const QJsonObject &record)
{
    const QJsonValue credit = record.value(QLatin1String("is_credit_sale"));
    if (credit.isBool() && credit.toBool())
        return true;
    const QJsonValue total = record.value(QLatin1String("invoiceAmount"));
    const QJsonValue paid = record.value(QLatin1String("paid_amount"));
    if (!total.isDouble() || !paid.isDouble())
        return true;
    return paid.toDouble() < total.toDouble() - 0.005;
}

QStringList InvoiceService::postsInFlight() const
{
    QStringList out;
    for (const auto &[id, customer] : m_inFlight)
        out.append(customer.isEmpty() ? id : id + QStringLiteral(" (") + customer + u')');
    return out;
}
