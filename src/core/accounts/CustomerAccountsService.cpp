/*
 * Exchanges customer account data with the server: statements, payment modes, balances and
 * received payments. Each network method is a coroutine that builds a request, awaits the client
 * and turns the reply into a result, so the failures it finds come back as values for the caller
 * to check. A payment ends in one of three ways: accepted, refused, or perhaps recorded. The
 * remaining methods check typed input or work on lists passed to them, and storeBalance writes a
 * balance into the customer service.
 */
#include "core/accounts/CustomerAccountsService.h"

#include "core/api/ReadFailure.h"

#include "core/format/TypedFigure.h"
#include "core/accounts/CustomerStatement.h"
#include "core/customers/CustomerDataService.h"
#include "core/format/Decimal.h"
#include "core/format/Json.h"
#include "core/sales/PostFailure.h"
#include "core/platform/Clock.h"
#include "core/platform/Logging.h"

#include <QJsonArray>
#include <cmath>

namespace {

const QString kStatementFunction = QStringLiteral("statement.customer_balance.get_sales_invoice_details_and_payments");
const QString kModesFunction = QStringLiteral("payment_entry.mode_of_payment");
const QString kReceiveFunction = QStringLiteral("payment_entry.recieve_payment");

QString exception(const QString &text)
{
    return QStringLiteral("Exception: ") + text;
}

// A total of the history statement: missing is 0, a number is read, anything
// else fails the update.
std::optional<double> historyFigure(const QJsonObject &message, const char *key)
{
    const QJsonValue v = message.value(QLatin1String(key));
    // Undefined is an absent key and null a key without a value; both count as 0.
    if (v.isUndefined() || v.isNull())
        return 0.0;
    if (!v.isDouble())
        return std::nullopt;
    return v.toDouble();
}

} // namespace

CustomerAccountsService::CustomerAccountsService(ApiClient &api, const Clock &clock)
    : m_api(api)
    , m_clock(clock)
{
}

// Serves both the statement page's load and the balance update, each with its own timeout. Both
// dates go out as whole days, such as 2025-03-07.
ApiRequest CustomerAccountsService::statementRequest(const QString &customer, const QDate &from, const QDate &to,
                                                     std::chrono::milliseconds timeout)
{
    ApiRequest request = ApiRequest::get(kStatementFunction);
    request.withQuery(QStringLiteral("customer"), customer);
    request.withQuery(QStringLiteral("from_date"), from.toString(QStringLiteral("yyyy-MM-dd")));
    request.withQuery(QStringLiteral("to_date"), to.toString(QStringLiteral("yyyy-MM-dd")));
    request.contentTypeJson = false;
    request.timeout = timeout;
    return request;
}

// The arguments are taken by value because the coroutine goes on after the await, when a caller's
// own strings may be gone.
QCoro::Task<CustomerAccountsService::StatementLoad> CustomerAccountsService::fetchStatement(QString customer,
                                                                                           QDateTime start,
                                                                                           QDateTime end)
{
    qCInfo(lcCustomers).noquote() << "=== FETCHING CUSTOMER STATEMENT (ON-DEMAND) ===";
    qCInfo(lcCustomers).noquote() << "Customer:" << customer;
    qCInfo(lcCustomers).noquote() << "Date Range:" << CustomerStatement::requestDate(start) << "to"
                                  << CustomerStatement::requestDate(end);
    // The server is asked by day only; the times of `start` and `end` come into play when the rows
    // are separated below. A start of 3 March 14:00 is asked for as 3 March.
    ApiRequest request = statementRequest(customer, start.date(), end.date(), kStatementTimeout);
    ApiReply reply = co_await m_api.send(std::move(request));

    StatementLoad out;
    if (!reply.ok()) {
        // With an HTTP status the text names its number, as in "Exception: Failed to load
        // statement: 500"; otherwise it is the client's own message.
        out.error = reply.answeredWithStatus()
            ? exception(QStringLiteral("Failed to load statement: %1").arg(reply.httpStatus))
            : exception(reply.errorMessage);
    } else if (!reply.message().isObject()) {
        out.error = exception(QStringLiteral("The statement answer holds no statement"));
    } else {
        // Set before the rows are separated, so a result can hold both a message and an error.
        // `error` decides whether the load worked.
        out.message = reply.messageObject();
        QString error;
        if (std::optional<CustomerStatement::Split> split =
                CustomerStatement::separateInvoicesAndPayments(*out.message, start, end, &error)) {
            out.invoices = std::move(split->invoices);
            out.payments = std::move(split->payments);
            qCInfo(lcCustomers).noquote() << LogSym::Ok << "Statement fetched:" << out.invoices.size() << "invoices,"
                                          << out.payments.size() << "payments";
        } else {
            out.error = exception(error);
        }
    }
    if (out.error) {
        // An error after a good reply means that the content could not be used; otherwise the
        // reason comes from the reply itself.
        out.reason = reply.ok() ? ReadFailure::unreadable() : ReadFailure::text(reply);
        qCWarning(lcCustomers).noquote() << LogSym::Error << "Error loading statement:" << *out.error;
    }
    co_return out;
}

// Looks for "Cash" in exactly this spelling, then takes the first mode. That one may be an empty
// text, since fetchPaymentOptions keeps rows without a name, and validateMode then refuses it.
std::optional<QString> CustomerAccountsService::preselectMode(const QStringList &modes)
{
    if (modes.contains(QStringLiteral("Cash")))
        return QStringLiteral("Cash");
    if (!modes.isEmpty())
        return modes.first();
    return std::nullopt;
}

// Fills `out.modes` only after the whole list has been read, so a caller does not get half a list.
// `loaded` is what tells a list that was read from one that was not.
QCoro::Task<CustomerAccountsService::PaymentOptions> CustomerAccountsService::fetchPaymentOptions()
{
    ApiRequest request = ApiRequest::get(kModesFunction);
    request.contentTypeJson = false;
    request.timeout = kModesTimeout;
    ApiReply reply = co_await m_api.send(std::move(request));

    PaymentOptions out;
    if (reply.answeredWithStatus())
        co_return out; // another status: nothing changes, nothing is reported
    // Only failures without an HTTP status get this far; the test above has already returned for
    // the others, so the order of the two matters.
    if (!reply.ok()) {
        out.error = reply.errorMessage;
        co_return out;
    }
    const QJsonValue message = reply.message();
    // An answer that is not a list ends without an error and without `loaded`.
    if (!message.isArray())
        co_return out;
    const QJsonArray rows = message.toArray();
    QStringList modes;
    for (const QJsonValue &row : rows) {
        // A row that is not an object reads as an empty one, so it is handled like a row whose
        // name is missing.
        const QJsonValue name = row.toObject().value(QLatin1String("name"));
        if (name.isUndefined() || name.isNull()) {
            modes.append(QString());
        } else if (!name.isString()) {
            // One name of the wrong kind gives up the whole list, including the modes read before
            // it.
            out.error = QStringLiteral("a payment mode name is not text");
            co_return out;
        } else {
            modes.append(name.toString());
        }
    }
    out.loaded = true;
    out.modes = modes;
    out.selected = preselectMode(modes);
    co_return out;
}

// No value means that the mode is accepted; a text is the message to show. An unset mode and an
// empty one are refused alike.
std::optional<QString> CustomerAccountsService::validateMode(const std::optional<QString> &mode)
{
    if (!mode || mode->isEmpty())
        return QStringLiteral("Please select a payment mode");
    return std::nullopt;
}

// Returns like validateMode. The empty field is tested first, so that it gets its own message and
// not the one for a wrong figure.
std::optional<QString> CustomerAccountsService::validateAmount(const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral("Please enter an amount");
    // No sign, exponent or digits beyond what the amount posted keeps.
    if (!TypedFigure::amount(text))
        return QStringLiteral("Please enter a valid amount");
    return std::nullopt;
}

QJsonObject CustomerAccountsService::paymentBody(const QString &mode, double amount, const QString &party,
                                                 const QString &remarks)
{
    QJsonObject body;
    body.insert(QStringLiteral("mode_of_payment"), mode);
    body.insert(QStringLiteral("paid_amount"), amount);
    body.insert(QStringLiteral("party"), party);
    body.insert(QStringLiteral("remarks"), remarks);
    return body;
}

// The tests run in a fixed order: an unsure reply, a failure, a 2xx that is not JSON, and last
// what the JSON says. `mayBeRecorded` marks the endings where the server may hold the payment
// although no yes was read, so that sending it again could book it twice.
QCoro::Task<CustomerAccountsService::PaymentPost> CustomerAccountsService::postPayment(QString mode, double amount,
                                                                                      QString party, QString remarks)
{
    QJsonObject body = paymentBody(mode, amount, party, remarks);
    ApiRequest request = ApiRequest::post(kReceiveFunction, std::move(body));
    request.timeout = m_paymentTimeout;
    ApiReply reply = co_await m_api.send(std::move(request));

    PaymentPost out;
    // Neither the server's yes nor its no (no answer, a gateway's page, an
    // answer that cannot be read whole): it may have booked the payment.
    if (reply.unsure()) {
        out.mayBeRecorded = true;
        out.error = PostFailure::text(reply, QStringLiteral("payment"), QStringLiteral("the customer's statement"));
        qCWarning(lcCustomers).noquote() << LogSym::Warn << "Payment may have been recorded:" << *out.error;
        co_return out;
    }
    // The client may report a 2xx as an HttpStatus error; such a reply still goes on to be read. A
    // 201 passes, a 302 or a 417 does not.
    const bool success2xx = reply.ok() || (reply.error == ApiError::HttpStatus && reply.httpStatus >= 200
                                           && reply.httpStatus <= 299);
    if (!success2xx) {
        if (reply.error == ApiError::HttpStatus) {
            // The server's own reason, as plain text; its page only goes to the log.
            const QString reason = PostFailure::serverReason(reply);
            out.error = exception(QStringLiteral("Failed to process payment: ") + (reason.isEmpty() ? reply.errorMessage : reason));
        } else {
            // Without an HTTP status there is no answer to take a reason from, so the client's
            // message is used as it is.
            out.error = reply.errorMessage;
        }
        qCWarning(lcCustomers).noquote() << LogSym::Error << "Error processing payment:" << *out.error;
        co_return out;
    }
    if (!reply.isJson) {
        // A 2xx the server sent but that cannot be read: it may have booked it.
        out.mayBeRecorded = true;
        out.error = PostFailure::text(ApiError::NotJson, QStringLiteral("payment"), QStringLiteral("the customer's statement"));
        co_return out;
    }
    const QJsonValue message = reply.message();
    // Yes, Unsure and the remaining case, a refusal, are handled in turn below.
    const WriteAnswer::Said said = WriteAnswer::saidIn(reply.json, WriteAnswer::byStatus("Success"));
    out.accepted = said == WriteAnswer::Said::Yes;
    if (out.accepted) {
        const QJsonValue entry = message.toObject().value(QLatin1String("payment_entry"));
        // A missing or non-text entry leaves the document empty, but the payment still counts as
        // accepted.
        out.document = entry.isString() ? entry.toString().trimmed() : QString();
        qCInfo(lcCustomers).noquote() << LogSym::Ok << "Payment received from" << party << out.document;
        co_return out;
    }
    if (said == WriteAnswer::Said::Unsure) {
        // The server's own answer that says neither yes nor no (its status
        // garbled on the way, or missing, an empty `message`, a list, a
        // number, a text): it may have booked the payment.
        out.mayBeRecorded = true;
        out.error = PostFailure::neitherText(QStringLiteral("payment"), QStringLiteral("the customer's statement"));
        qCWarning(lcCustomers).noquote() << LogSym::Warn << "Payment may have been recorded:" << *out.error;
        co_return out;
    }
    // The server's own words, so that the cashier knows why.
    const QString text = PostFailure::serverReason(reply);
    // Only a refusal comes this far, so `mayBeRecorded` is not set.
    out.error = text.isEmpty() ? QStringLiteral("The server did not confirm the payment") : text;
    qCWarning(lcCustomers).noquote() << LogSym::Warn << "The server did not accept the payment of" << party << ":"
                                     << *out.error;
    co_return out;
}

// Works out the balance from a statement that runs from the fixed history start to today. No value
// means that it could not be worked out, which is not the same as a balance of 0.
QCoro::Task<std::optional<double>> CustomerAccountsService::fetchHistoryBalance(QString party)
{
    const QDate today = m_clock.now().date();
    ApiRequest request = statementRequest(party, QDate::fromString(QLatin1String(CustomerDataService::kHistoryStart),
                                                                   Qt::ISODate),
                                          today, kBalanceTimeout);
    ApiReply reply = co_await m_api.send(std::move(request));
    // Ends without a log line, unlike the failures below.
    if (reply.answeredWithStatus())
        co_return std::nullopt;
    if (!reply.ok()) {
        qCWarning(lcCustomers).noquote() << LogSym::Error << "Error updating customer balance:" << reply.errorMessage;
        co_return std::nullopt;
    }
    const QJsonObject message = reply.messageObject();
    const auto bf = historyFigure(message, "balance_brought_forward");
    const auto gt = historyFigure(message, "grand_total_amount");
    const auto tp = historyFigure(message, "total_paid_amount");
    // All three totals are needed: leaving one out would give a believable but wrong balance.
    if (!bf || !gt || !tp) {
        qCWarning(lcCustomers).noquote() << LogSym::Error
                                         << "Error updating customer balance: a statement total is not a number";
        co_return std::nullopt;
    }
    // With 20,000 brought forward, 100,000 invoiced and 70,000 paid the balance is 50,000. More
    // paid than owed makes it negative.
    const double balance = *bf + *gt - *tp;
    co_return balance;
}

// Sets the balance in the service and also saves it to the cache, so that the two agree.
void CustomerAccountsService::storeBalance(CustomerDataService &service, const QString &party, double balance)
{
    service.setBalance(party, balance);
    service.saveSingleBalanceToCache(party, balance);
    qCInfo(lcCustomers).noquote() << LogSym::Ok << "Updated balance for" << party << ":" << balance;
}

// Finds the text anywhere in the name, whatever the capitals: "pal" finds "Kampala". An empty text
// matches every entry, and the order of `all` is kept. Spaces typed around the text count as part
// of it.
QList<CustomerBalanceEntry> CustomerAccountsService::searchCustomers(const QList<CustomerBalanceEntry> &all,
                                                                     const QString &text)
{
    const QString q = text.toLower();
    QList<CustomerBalanceEntry> out;
    for (const CustomerBalanceEntry &e : all)
        if (e.partyName.toLower().contains(q))
            out.append(e);
    return out;
}

// Changes the first entry whose name matches exactly, capitals included, and leaves later ones
// with the same name alone. When none matches it returns false and adds nothing.
bool CustomerAccountsService::applyBalance(QList<CustomerBalanceEntry> &list, const QString &party, double balance)
{
    for (CustomerBalanceEntry &e : list) {
        if (e.partyName == party) {
            e.balance = balance;
            return true;
        }
    }
    return false;
}
