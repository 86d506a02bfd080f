#include "core/documents/ServerText.h"
#include "core/expenses/ExpenseService.h"

#include "core/api/ReadFailure.h"

#include "core/format/Json.h"
#include "core/platform/Logging.h"
#include "core/sales/PostFailure.h"

#include <QJsonArray>

ExpenseService::ExpenseService(ApiClient &api)
    : m_api(api)
{
}

namespace {

// A transport failure or an unreadable body; answers of other statuses are
// read by the callers.
bool transportFailed(const ApiReply &reply)
{
    return reply.error != ApiError::None && reply.error != ApiError::HttpStatus && reply.error != ApiError::NotJson;
}

} // namespace

QCoro::Task<std::optional<QStringList>> ExpenseService::fetchClaimTypes()
{
    ApiRequest request = ApiRequest::get(QString::fromLatin1(kClaimTypesFunction), CredentialStyle::Basic);
    request.withTimeout(m_timeouts.read);
    const ApiReply reply = co_await m_api.send(std::move(request));
    std::optional<QStringList> types = readClaimTypes(reply);
    co_return types;
}

std::optional<QStringList> ExpenseService::readClaimTypes(const ApiReply &reply)
{
    if (transportFailed(reply)) {
        qCWarning(lcExpenses).noquote() << LogSym::Warn << "Claim types not loaded, using the built-in list:"
                                        << reply.errorMessage;
        return ExpenseClaims::defaultClaimTypeNames();
    }
    if (reply.httpStatus != 200)
        return std::nullopt;
    if (!reply.isJson || !reply.json.isObject())
        return ExpenseClaims::defaultClaimTypeNames();
    const QJsonValue message = reply.message();
    if (!message.isArray())
        return std::nullopt;
    QStringList names;
    for (const QJsonValue &v : message.toArray()) {
        if (!v.isObject())
            return ExpenseClaims::defaultClaimTypeNames();
        const QJsonValue name = v.toObject().value(QLatin1String("name"));
        if (name.isUndefined() || name.isNull())
            names << QString();
        else if (name.isString())
            names << name.toString();
        else
            return ExpenseClaims::defaultClaimTypeNames();
    }
    return names;
}

QCoro::Task<ExpenseService::PostResult> ExpenseService::postExpenses(QList<ExpenseItem> items, QString postingDate,
                                                                     QString referenceNo)
{
    if (ExpenseClaims::firstInvalidLine(items)) {
        // A line of 0 or less would lower grand_total: such a claim is never sent.
        PostResult refused;
        refused.error = QString::fromLatin1(ExpenseClaims::kInvalidAmount);
        co_return refused;
    }
    const QJsonObject body = ExpenseClaims::postBody(items, postingDate, referenceNo);
    ApiRequest request = ApiRequest::post(QString::fromLatin1(kCreateFunction), body, CredentialStyle::Basic);
    request.withTimeout(m_timeouts.post);
    qCInfo(lcExpenses).noquote() << LogSym::Start << "Posting" << items.size() << "expense lines," << referenceNo;
    const ApiReply reply = co_await m_api.send(std::move(request));
    PostResult result = readPostReply(reply);
    if (result.posted())
        qCInfo(lcExpenses).noquote() << LogSym::Ok << "Expense claim posted:" << result.expenseNumber;
    else
        qCWarning(lcExpenses).noquote() << LogSym::Error << "Expense post failed:" << result.error;
    co_return result;
}

ExpenseService::PostResult ExpenseService::readPostReply(const ApiReply &reply)
{
    PostResult out;
    // Status 200 says the claim was created only with the server's own JSON
    // object: a page in its place (a gateway's, a hotspot's sign-in page), a
    // body cut short or one that cannot be read may come from anywhere.
    if (PostFailure::unsureAfter200(reply)) {
        // The post went out, and no answer of the server's own came (none, a
        // gateway's page, one that cannot be read): it may have recorded the claim.
        out.timedOut = reply.error == ApiError::Timeout;
        out.answerLost = !out.timedOut;
        const QString what = QStringLiteral("claim");
        const QString where = QStringLiteral("the posted expenses");
        out.error = PostFailure::unsureText(reply, what, where);
        return out;
    }
    if (transportFailed(reply)) {
        out.error = reply.errorMessage;
        return out;
    }
    // The server's own answer with HTTP 200 means the claim was created,
    // unless it refuses in any of the server's words: reading a yes as a
    // failure would invite posting the same claim twice.
    if (PostFailure::bookedBy200(reply)) {
        out.kind = PostResult::Kind::Posted;
        out.expenseNumber = ServerText::read(reply.messageObject(), "name", QStringLiteral("N/A"));
        return out;
    }
    if (!reply.isJson || !reply.json.isObject()) {
        // Refused without the server's own words (a 503 page): its status says it.
        out.error = reply.errorMessage.isEmpty() ? QStringLiteral("Server error (HTTP %1)").arg(reply.httpStatus)
                                                 : reply.errorMessage;
        return out;
    }
    out.kind = PostResult::Kind::Refused;
    // Its `exc` or `error` first, as ever; else its words wherever it put them
    // (a refusal in the status style says why in its `message`).
    const QString reason = PostFailure::serverReason(reply);
    const bool named = Json::present(reply.messageObject(), "exc") || Json::present(reply.messageObject(), "error")
        || Json::present(reply.object(), "exc");
    out.error = PostFailure::plainText(named || reason.isEmpty() ? ExpenseClaims::postErrorText(reply.object()) : reason);
    return out;
}

QCoro::Task<ExpenseService::PostedResult> ExpenseService::fetchPostedExpenses(QString fromDate, QString toDate,
                                                                              QString fullName, QString userEmail)
{
    ApiRequest request = ApiRequest::get(QString::fromLatin1(kBranchExpensesFunction), CredentialStyle::Basic);
    request.withQuery(QStringLiteral("from_date"), fromDate).withQuery(QStringLiteral("to_date"), toDate);
    request.withTimeout(m_timeouts.read);
    const ApiReply reply = co_await m_api.send(std::move(request));
    PostedResult result = readPostedExpenses(reply, fullName, userEmail);
    co_return result;
}

ExpenseService::PostedResult ExpenseService::readPostedExpenses(const ApiReply &reply, const QString &fullName,
                                                                  const QString &userEmail)
{
    PostedResult out;
    out.httpStatus = reply.httpStatus;
    out.reason = reply.ok() ? ReadFailure::unreadable() : ReadFailure::text(reply);
    if (transportFailed(reply)) {
        out.error = reply.errorMessage;
        return out;
    }
    if (reply.httpStatus != 200) {
        out.kind = PostedResult::Kind::HttpError;
        return out;
    }
    if (!reply.isJson || !reply.json.isObject()) {
        out.error = reply.errorMessage.isEmpty() ? apiErrorText(ApiError::NotJson) : reply.errorMessage;
        return out;
    }
    const QJsonValue message = reply.message();
    if (!message.isArray()) {
        out.kind = PostedResult::Kind::Unchanged;
        return out;
    }
    for (const QJsonValue &v : message.toArray()) {
        if (!v.isObject()) {
            out.expenses.clear();
            out.error = QStringLiteral("an expense claim is not an object");
            return out;
        }
        QString error;
        std::optional<PostedExpense> e = PostedExpense::fromJson(v.toObject(), &error);
        if (!e) {
            out.expenses.clear();
            out.error = error;
            return out;
        }
        if (e->belongsTo(fullName, userEmail))
            out.expenses.append(*e);
    }
    out.kind = PostedResult::Kind::Loaded;
    out.reason.clear();
    return out;
}
