#include "expenses/ExpenseService.h"

#include "format/Json.h"
#include "platform/Logging.h"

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
    const QJsonObject body = ExpenseClaims::postBody(items, postingDate, referenceNo);
    ApiRequest request = ApiRequest::post(QString::fromLatin1(kCreateFunction), body, CredentialStyle::Basic);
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
    if (transportFailed(reply)) {
        out.error = reply.errorMessage;
        return out;
    }
    if (!reply.isJson || !reply.json.isObject()) {
        out.error = QStringLiteral("The server's answer could not be read (HTTP %1).").arg(reply.httpStatus);
        return out;
    }
    const QJsonObject answer = reply.object();
    if (reply.httpStatus != 200) {
        out.kind = PostResult::Kind::Refused;
        out.error = ExpenseClaims::postErrorText(answer);
        return out;
    }
    out.kind = PostResult::Kind::Posted;
    const QJsonValue name = reply.messageObject().value(QLatin1String("name"));
    out.expenseNumber = name.isUndefined() || name.isNull() ? QStringLiteral("N/A") : Json::anyText(name);
    return out;
}

QCoro::Task<ExpenseService::PostedResult> ExpenseService::fetchPostedExpenses(QString fromDate, QString toDate,
                                                                              QString fullName)
{
    ApiRequest request = ApiRequest::get(QString::fromLatin1(kBranchExpensesFunction), CredentialStyle::Basic);
    request.withQuery(QStringLiteral("from_date"), fromDate).withQuery(QStringLiteral("to_date"), toDate);
    const ApiReply reply = co_await m_api.send(std::move(request));
    PostedResult result = readPostedExpenses(reply, fullName);
    co_return result;
}

ExpenseService::PostedResult ExpenseService::readPostedExpenses(const ApiReply &reply, const QString &fullName)
{
    PostedResult out;
    out.httpStatus = reply.httpStatus;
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
        if (e->belongsTo(fullName))
            out.expenses.append(*e);
    }
    out.kind = PostedResult::Kind::Loaded;
    return out;
}
