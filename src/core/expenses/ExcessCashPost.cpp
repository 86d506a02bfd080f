#include "core/documents/ServerText.h"
#include "core/expenses/ExcessCashPost.h"

#include "core/format/TypedFigure.h"
#include "core/format/Json.h"
#include "core/format/Cents.h"
#include "core/platform/Logging.h"
#include "core/sales/PostFailure.h"

namespace ExcessCashPost {

AmountCheck checkAmount(const QString &typed)
{
    AmountCheck out;
    const QString text = typed.trimmed();
    if (text.isEmpty()) {
        out.error = QString::fromUtf8(kAmountMissing);
        return out;
    }
    // A thousands separator, an exponent or a figure finer than a cent makes
    // the text unreadable, as it should: nothing is booked but what it shows.
    const std::optional<double> amount = TypedFigure::amount(text);
    if (!amount) {
        out.error = QString::fromUtf8(kAmountInvalid);
        return out;
    }
    out.amount = *amount;
    return out;
}

QDateTime startingDate(const QDateTime &initial, const QDateTime &now)
{
    if (!initial.isValid() || isFuture(initial.date(), now.date()))
        return now;
    return initial;
}

QJsonObject body(double amount, const QDate &postingDate)
{
    QJsonObject b;
    b.insert(QStringLiteral("excess_cash"), amount);
    b.insert(QStringLiteral("posting_date"), postingDate.toString(QStringLiteral("yyyy-MM-dd")));
    return b;
}

QString formatCurrency(const QJsonValue &value)
{
    return Cents::format(Json::number(value));
}

QString Outcome::notificationText() const
{
    switch (kind) {
    case Kind::Posted:
        return QStringLiteral("Excess cash posted successfully!\nJV: %1\nAmount: UGX %2")
            .arg(journalEntry, formatCurrency(amount));
    case Kind::Refused:
        return error;
    case Kind::ServerError:
        return QStringLiteral("Server error: ") + QString::number(httpStatus);
    case Kind::Failed:
        if (mayBeRecorded())
            return error;
        break;
    }
    return QStringLiteral("Error: ") + error;
}

Outcome readReply(const ApiReply &reply)
{
    Outcome out;
    out.httpStatus = reply.httpStatus;
    if (reply.unsure()) {
        // The post went out, and no answer of the server's own was read: it
        // may have booked the entry.
        out.timedOut = reply.error == ApiError::Timeout;
        out.answerLost = !out.timedOut;
        out.error = PostFailure::text(reply, QStringLiteral("excess cash"), QStringLiteral("the excess-cash entries"));
        return out;
    }
    if (reply.error == ApiError::NoBaseUrl) {
        // The session's own failure: shown in its exception form.
        out.error = QStringLiteral("Exception: ") + reply.errorMessage;
        return out;
    }
    if (reply.error != ApiError::None && reply.error != ApiError::HttpStatus && reply.error != ApiError::NotJson) {
        out.error = reply.errorMessage;
        return out;
    }
    if (reply.httpStatus != 200) {
        out.kind = Outcome::Kind::ServerError;
        return out;
    }
    if (!reply.isJson) {
        out.error = reply.errorMessage.isEmpty() ? apiErrorText(ApiError::NotJson) : reply.errorMessage;
        return out;
    }
    const QJsonObject m = reply.messageObject();
    // Its yes is `success` true.
    switch (WriteAnswer::saidIn(reply.json, WriteAnswer::byStatus(nullptr))) {
    case WriteAnswer::Said::Yes:
        out.kind = Outcome::Kind::Posted;
        out.journalEntry = ServerText::read(m, "journal_entry", QStringLiteral("N/A"));
        out.amount = m.value(QLatin1String("amount"));
        return out;
    case WriteAnswer::Said::No: {
        // The server's no, in any of its words, told in its own.
        out.kind = Outcome::Kind::Refused;
        const QString said = PostFailure::serverReason(reply);
        out.error = said.isEmpty() ? QStringLiteral("Failed to post excess cash") : said;
        return out;
    }
    default:
        break;
    }
    // The server's own answer that says neither yes nor no (its success
    // member garbled on the way, or missing, an empty `message`, a list, a
    // number, a text): it may have booked the entry.
    out.answerLost = true;
    out.error = PostFailure::neitherText(QStringLiteral("excess cash"), QStringLiteral("the excess-cash entries"));
    return out;
}

QCoro::Task<Outcome> post(ApiClient &api, double amount, QDate postingDate, std::chrono::milliseconds timeout)
{
    const QJsonObject payload = body(amount, postingDate);
    ApiRequest request = ApiRequest::post(QString::fromLatin1(kFunction), payload, CredentialStyle::Basic);
    request.withTimeout(timeout);
    qCInfo(lcExpenses).noquote() << LogSym::Start << "Posting excess cash for"
                                 << postingDate.toString(QStringLiteral("yyyy-MM-dd"));
    const ApiReply reply = co_await api.send(std::move(request));
    Outcome outcome = readReply(reply);
    if (outcome.posted())
        qCInfo(lcExpenses).noquote() << LogSym::Ok << "Excess cash posted:" << outcome.journalEntry;
    else
        qCWarning(lcExpenses).noquote() << LogSym::Error << "Excess cash post failed:"
                                        << (outcome.error.isEmpty() ? QStringLiteral("HTTP %1").arg(outcome.httpStatus)
                                                                    : outcome.error);
    co_return outcome;
}

} // namespace ExcessCashPost
