/*
 * Holds the rules for paying a supplier, from the typed amount to the verdict on the server's
 * answer. The amount is read and clamped first, then put into one of two bodies, direct or against
 * an invoice, and posted by submit. The reply is sorted by how it failed or arrived before its
 * message is judged. The outcome is one of three: booked, refused, or possibly booked, and the
 * last is kept apart so that nobody pays twice unawares. The direct flag has to be the same for
 * the body, the request and the reading of the reply.
 */
#include "core/documents/ServerText.h"
#include "core/format/TypedFigure.h"
#include "core/purchasing/SupplierPayment.h"

#include "core/format/Decimal.h"
#include "core/format/Json.h"
#include "core/format/Cents.h"
#include "core/format/Sentences.h"
#include "core/purchasing/PurchaseEvents.h"
#include "core/sales/PostFailure.h"

#include <QJsonArray>
#include <QPointer>
#include <QUrlQuery>
#include <algorithm>
#include <cmath>

namespace SupplierPayment {

namespace {

const QLatin1String kOutstandingAmount("outstanding_amount");
const QLatin1String kOutstanding("outstanding");

// An invalid date gives an empty string.
QString isoDay(const QDate &d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

// Sets what both requests share; the timeout is left to the caller because reading and posting
// wait for different times.
ApiRequest baseRequest(ApiRequest req, const QString &baseUrl, const ApiCredentials &credentials)
{
    req.baseUrl = baseUrl;
    req.credentials = credentials;
    req.contentTypeJson = true;
    return req;
}

// An object's `message` as the table shows it (without markup), or the
// fallback: a value that is not text (the number -1, a list) says nothing.
QString objectMessage(const QJsonObject &o, const char *key, const QString &fallback)
{
    // Text that is empty once its markup is removed also gives way to the fallback.
    const QString text = PostFailure::plainText(ServerText::read(o, key, QString()));
    return text.isEmpty() ? fallback : text;
}
QString objectMessage(const QJsonObject &o, const QString &fallback)
{
    return objectMessage(o, "message", fallback);
}

// The reference date travels only with a reference number; without one neither key is sent, even
// if a date is set.
void addReference(QJsonObject &o, const Details &d)
{
    if (d.referenceNo.isEmpty())
        return;
    o.insert(QStringLiteral("reference_no"), d.referenceNo);
    o.insert(QStringLiteral("reference_date"), isoDay(d.referenceDate));
}

} // namespace

double outstandingAmount(const QJsonObject &invoice)
{
    // Money is paid in cents: a fraction of one the record may carry is not owed.
    if (invoice.contains(kOutstandingAmount) && !invoice.value(kOutstandingAmount).isNull())
        return Cents::rounded(Json::number(invoice.value(kOutstandingAmount)));
    // Reached only when the first field is missing or null: an `outstanding_amount` of 0 is an
    // answer and is not overridden by this one.
    return Cents::rounded(Json::number(invoice.value(kOutstanding)));
}

QString invoiceName(const QJsonObject &invoice)
{
    // The first key that is present and not null decides, even when its text is empty.
    for (const char *key : {"invoice_name", "name"}) {
        const QJsonValue v = invoice.value(QLatin1String(key));
        if (!v.isUndefined() && !v.isNull())
            return Json::anyText(v);
    }
    return QStringLiteral("Unknown Invoice");
}

// A record with neither outstanding field reads as 0 and so counts as paid, as does a negative
// amount.
bool isInvoicePaid(const QJsonObject &invoice)
{
    const QString status = Json::anyText(invoice.value(QLatin1String("status"))).toLower();
    return status == QLatin1String("paid") || outstandingAmount(invoice) <= 0.0;
}

QString partyName(const std::optional<QString> &supplierName)
{
    return supplierName && !supplierName->isEmpty() ? *supplierName : QStringLiteral("Unknown Supplier");
}

// The supplier named in the invoice record goes before the one passed in, which only fills a gap.
QString payee(const std::optional<QJsonObject> &invoice, const std::optional<QString> &supplierName)
{
    if (!invoice)
        return partyName(supplierName);
    QString supplier = ServerText::read(*invoice, "supplier_name", QString());
    if (supplier.isEmpty() && supplierName)
        supplier = *supplierName;
    const QString name = invoiceName(*invoice);
    return supplier.isEmpty() ? name : supplier + QStringLiteral(" (") + name + u')';
}

QString paymentWhat(double amount, const QString &payee)
{
    return QStringLiteral("Payment of ") + Cents::ugx(amount) + QStringLiteral(" to ") + payee;
}

std::optional<double> readAmount(const QString &text)
{
    // Above 0 and exactly the text shown: no sign, and no more digits than
    // the amount posted keeps.
    return TypedFigure::amount(text);
}

// Swaps the general "not plain" text for the fuller one with examples, and passes other reasons
// through unchanged.
QString amountProblem(const QString &text)
{
    const QString problem = TypedFigure::amountProblem(text);
    return problem == TypedFigure::notPlain() ? QString::fromLatin1(kNotAnAmount) : problem;
}

QString fieldText(double amount)
{
    return Cents::fieldText(amount);
}

AmountUpdate updateAmount(const QString &text, bool isDirect, double outstanding)
{
    // Text that is no amount counts as 0 here; amountProblem is what tells the user why.
    const double a = readAmount(text).value_or(0.0);
    AmountUpdate u;
    // A direct payment has nothing to compare with, so remaining stays 0 and fullPayment stays
    // true.
    if (isDirect) {
        u.amount = a > 0 ? a : 0.0;
        return u;
    }
    // With 500 outstanding, "700" gives amount 500 and puts "500.00" back in the field, leaving
    // the defaults of nothing remaining and a full payment. "200" gives remaining 300 and no full
    // payment. Exactly "500" passes below, so the user's own text is left alone.
    if (a > outstanding) {
        u.amount = outstanding;
        u.replaceText = fieldText(outstanding);
        return u;
    }
    u.amount = a;
    u.remaining = outstanding - a;
    u.fullPayment = a >= outstanding;
    return u;
}

QString defaultRemarks(bool isDirect, const QString &invoiceName)
{
    return isDirect ? QStringLiteral("Direct payment to supplier")
                    : QStringLiteral("Payment for purchase invoice ") + invoiceName;
}

// The direct form is flat: party, amount and mode sit at the top level, unlike the invoice form,
// which nests them in a list.
QJsonObject directBody(const QString &party, const Details &d)
{
    QJsonObject o;
    o.insert(QStringLiteral("party"), party);
    o.insert(QStringLiteral("party_type"), QStringLiteral("Supplier"));
    o.insert(QStringLiteral("posting_date"), isoDay(d.postingDate));
    o.insert(QStringLiteral("paid_amount"), d.amount);
    o.insert(QStringLiteral("mode_of_payment"), d.modeOfPayment);
    addReference(o, d);
    o.insert(QStringLiteral("remarks"), d.remarks.isEmpty() ? defaultRemarks(true, {}) : d.remarks);
    return o;
}

// The payment goes in as the single entry of `payments`, while the posting date belongs to the
// outer object.
QJsonObject invoiceBody(const QString &invoiceName, const Details &d)
{
    QJsonObject payment;
    payment.insert(QStringLiteral("amount"), d.amount);
    payment.insert(QStringLiteral("mode_of_payment"), d.modeOfPayment);
    addReference(payment, d);
    payment.insert(QStringLiteral("remarks"), d.remarks.isEmpty() ? defaultRemarks(false, invoiceName) : d.remarks);
    QJsonObject o;
    o.insert(QStringLiteral("purchase_invoice_name"), invoiceName);
    o.insert(QStringLiteral("posting_date"), isoDay(d.postingDate));
    o.insert(QStringLiteral("payments"), QJsonArray{payment});
    return o;
}

bool textSaysFailure(const QString &text)
{
    return WriteAnswer::textRefuses(text);
}

// Checks run from no to yes: a status other than 200, then refusals, then signs of success, and
// what is left is undecided. A refusal leaves mayBeRecorded false, so submit does not announce a
// change for it.
Verdict judge(int httpStatus, const QJsonValue &message, bool isDirect)
{
    if (httpStatus != 200) {
        if (message.isObject())
            return {false, objectMessage(message.toObject(), QStringLiteral("Server error"))};
        const QString said = message.isString() ? PostFailure::plainText(message.toString()) : QString();
        return {false, said.isEmpty() ? QStringLiteral("Server error") : said};
    }
    // The server's own answer that says neither yes nor no (its status
    // garbled on the way, or missing): it may have booked the payment.
    const Verdict undecided{false, QString::fromLatin1(kAnswerUndecided), {}, true};
    if (message.isObject()) {
        const QJsonObject o = message.toObject();
        // A no in any of the server's words wins over any yes beside it.
        const QJsonValue said = o.value(QLatin1String("message"));
        // The reason shown is `message`, then `error`, then the fixed text, whichever first has
        // something to say.
        if (WriteAnswer::refusalIn(o) || (said.isString() && textSaysFailure(said.toString())))
            return {false, objectMessage(o, objectMessage(o, "error", QStringLiteral("Payment failed")))};
        const QJsonValue status = o.value(QLatin1String("status"));
        const QString document = ServerText::read(o, "name", QString()).trimmed();
        if (status.isString() && status.toString() == QLatin1String("success"))
            return {true, {}, document};
        // The capitalised spelling counts for direct payments alone; for an invoice payment it
        // falls through to the test for a name.
        if (isDirect && status.isString() && status.toString() == QLatin1String("Success"))
            return {true, {}, document};
        // The key's presence is enough, whatever its value, so document may be empty in a success.
        if (o.contains(QLatin1String("name")))
            return {true, {}, document};
        return undecided;
    }
    if (message.isString()) {
        const QString text = message.toString();
        // Has to come before the one-word test, or a bare "Error" would be taken for the name of
        // an entry.
        if (textSaysFailure(text))
            return {false, PostFailure::plainText(text)};
        // A text of one word is the name of the entry made; a sentence says
        // yes only by its word of success.
        const QString trimmed = text.trimmed();
        // "PAY-0001" is a success with that document; "Payment recorded successfully" is a success
        // with no document; "Payment queued" stays undecided, and so does blank text.
        const bool oneWord = !trimmed.isEmpty() && std::none_of(trimmed.cbegin(), trimmed.cend(), [](QChar c) { return c.isSpace(); });
        if (oneWord)
            return {true, {}, trimmed};
        return trimmed.contains(QLatin1String("success"), Qt::CaseInsensitive) ? Verdict{true, {}, QString()} : undecided;
    }
    // Null, a number, a boolean or a list ends here.
    return undecided;
}

// Failures of the connection and unreadable answers are dealt with before any content is judged,
// since no message from the server can be relied on there. Those leave mayBeRecorded true.
Verdict readPaymentReply(const ApiReply &reply, bool isDirect)
{
    if (reply.error == ApiError::Timeout)
        return {false, QString::fromLatin1(kTimedOut), {}, true};
    if (reply.error == ApiError::Connection)
        return {false, QString::fromLatin1(kAnswerLost), {}, true};
    if (reply.error == ApiError::NotJson || reply.error == ApiError::TooLarge)
        return {false, QString::fromLatin1(kAnswerUnreadable), {}, true};
    // Any other answer that is not the server's own (a gateway's page): said
    // by its status, never by its page.
    if (reply.unsure())
        return {false, Sentences::join(PostFailure::cause(reply), QString::fromLatin1(kMayBeRecorded)), {}, true};
    if (reply.error == ApiError::HttpStatus) {
        // A body that is not an object is passed on as undefined, which judge reports as "Server
        // error" for a status other than 200.
        const QJsonValue message = reply.json.isObject() ? reply.message() : QJsonValue(QJsonValue::Undefined);
        return judge(reply.httpStatus, message, isDirect);
    }
    // The errors left over here are told as a plain network failure, without the warning that the
    // payment may be recorded.
    if (!reply.ok())
        return {false, QString::fromLatin1(kNetworkError)};
    // The server answered, but not with anything that says what it did.
    if (!reply.json.isObject())
        return {false, QString::fromLatin1(kAnswerUnreadable), {}, true};
    // A no beside its `message` (an `exception`, an `exc`): its own words.
    if (WriteAnswer::refusalIn(reply.json.object())) {
        // Taken before `message` is judged, so a refusal elsewhere in the body wins over a message
        // that sounds like success.
        const QString reason = PostFailure::serverReason(reply);
        return {false, reason.isEmpty() ? QStringLiteral("Payment failed") : reason};
    }
    return judge(reply.httpStatus, reply.message(), isDirect);
}

QCoro::Task<Submitted> submit(ApiClient &api, ApiRequest request, bool isDirect, PurchaseEvents *purchases)
{
    // The object may be destroyed while the reply is awaited; the guarded pointer then turns null
    // and the notice is skipped.
    const QPointer<PurchaseEvents> books(purchases);
    Submitted out;
    ApiReply reply = co_await api.send(std::move(request));
    out.reply = std::move(reply);
    out.verdict = readPaymentReply(out.reply, isDirect);
    // A payment that may have been booked is announced too, so that listeners do not go on
    // treating their figures as current.
    if (books && (out.verdict.success || out.verdict.mayBeRecorded))
        books->notifyChanged();
    co_return out;
}

ApiRequest modesRequest(const QString &baseUrl, const ApiCredentials &credentials)
{
    ApiRequest req = baseRequest(ApiRequest::get(QString::fromLatin1(kModesFunction), CredentialStyle::Token), baseUrl, credentials);
    req.timeout = kReadTimeout;
    return req;
}

// The body has to match the flag: directBody for true, invoiceBody for false, as each goes to its
// own server function.
ApiRequest paymentRequest(const QString &baseUrl, const ApiCredentials &credentials, bool isDirect, const QJsonObject &body)
{
    ApiRequest req = baseRequest(
        ApiRequest::post(QString::fromLatin1(isDirect ? kDirectFunction : kInvoiceFunction), body, CredentialStyle::Token),
        baseUrl, credentials);
    req.timeout = kPostTimeout;
    return req;
}

// No value means the answer was unusable; an empty list means it was read but held no named
// method. Callers can tell the two apart.
std::optional<QList<QJsonObject>> readPaymentMethods(const ApiReply &reply)
{
    if (!reply.ok() || reply.httpStatus != 200 || !reply.message().isArray())
        return std::nullopt;
    QList<QJsonObject> out;
    for (const QJsonValue &v : reply.message().toArray()) {
        const QString name = Json::anyText(v.toObject().value(QLatin1String("name")));
        // Each entry is rebuilt with its name alone; other fields are dropped.
        if (!name.isEmpty())
            out.append(QJsonObject{{QStringLiteral("name"), name}});
    }
    return out;
}

// The first match wins, so the order matters: "Bank Card" is Bank, not Card, and "Cash at bank" is
// Cash.
MethodKind methodKind(const QString &name)
{
    const QString n = name.toLower();
    if (n.contains(QLatin1String("cash")))
        return MethodKind::Cash;
    if (n.contains(QLatin1String("bank")))
        return MethodKind::Bank;
    if (n.contains(QLatin1String("mobile")) || n.contains(QLatin1String("momo")))
        return MethodKind::Mobile;
    if (n.contains(QLatin1String("card")))
        return MethodKind::Card;
    if (n.contains(QLatin1String("cheque")))
        return MethodKind::Cheque;
    return MethodKind::General;
}

QString methodLabel(const QString &name)
{
    // "Cash - Main" gives "Cash"; a name without a dash is kept whole, and one that starts with a
    // dash gives an empty label.
    const qsizetype dash = name.indexOf(u'-');
    return (dash < 0 ? name : name.left(dash)).trimmed();
}

} // namespace SupplierPayment
