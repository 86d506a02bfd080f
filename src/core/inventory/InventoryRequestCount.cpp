/*
 * Counts the material requests pending on one day and words the badge for that number. The request
 * names neither day nor status, so getMaterialRequestCountForDate passes the whole answer to
 * countPendingOn, which picks the rows here.
 */
#include "core/inventory/InventoryRequestCount.h"

#include "core/format/Json.h"
#include "core/platform/Logging.h"

#include <QJsonArray>
#include <QJsonObject>

InventoryRequestCount::Parsed InventoryRequestCount::countPendingOn(const QJsonDocument &answer, const QString &day)
{
    Parsed out;
    if (!answer.isObject()) {
        out.error = QStringLiteral("the answer is not a JSON object");
        return out;
    }
    const QJsonValue message = answer.object().value(QLatin1String("message"));
    // An undefined or null message passes, because toObject() then gives an empty object and the
    // count ends at 0. The test on data works the same way.
    if (!message.isUndefined() && !message.isNull() && !message.isObject()) {
        out.error = QStringLiteral("message is not an object");
        return out;
    }
    const QJsonValue data = message.toObject().value(QLatin1String("data"));
    if (!data.isUndefined() && !data.isNull() && !data.isArray()) {
        out.error = QStringLiteral("data is not a list");
        return out;
    }
    const QJsonArray rows = data.toArray();
    for (const QJsonValue &row : rows) {
        // One row of the wrong shape refuses the whole answer. out.count may already be above 0 by
        // then, so a caller must look at ok first.
        if (!row.isObject()) {
            out.error = QStringLiteral("a request is not an object");
            return out;
        }
        const QJsonObject o = row.toObject();
        const bool pending = Json::anyText(o.value(QLatin1String("status"))).toLower() == QLatin1String("pending");
        // A prefix is compared, so a date followed by a time of day still matches; day must
        // therefore be a full date, as a shorter text would match more days.
        if (pending && Json::anyText(o.value(QLatin1String("transaction_date"))).startsWith(day))
            ++out.count;
    }
    out.ok = true;
    return out;
}

QString InventoryRequestCount::badgeText(int count)
{
    if (count <= 0)
        return {};
    return count > 99 ? QStringLiteral("99+") : QString::number(count);
}

// Texts and credentials come by value and so live through the wait; api is a reference and must
// outlive the call.
QCoro::Task<int> InventoryRequestCount::getMaterialRequestCountForDate(ApiClient &api, QString baseUrl,
                                                                       ApiCredentials credentials, QDate date,
                                                                       std::chrono::milliseconds timeout)
{
    const QString day = date.toString(QStringLiteral("yyyy-MM-dd"));
    ApiRequest req = ApiRequest::get(QString::fromLatin1(kFunction), CredentialStyle::Token);
    req.baseUrl = baseUrl;
    req.credentials = credentials;
    req.contentTypeJson = true;
    req.timeout = timeout;

    ApiReply reply = co_await api.send(std::move(req));
    // Tested before ok(), so a reply of this sort gives 0 without the warning that other failures
    // write.
    if (reply.answeredWithStatus())
        co_return 0;
    if (!reply.ok()) {
        qCWarning(lcInventory).noquote() << LogSym::Error << "Error fetching request count:" << reply.errorMessage;
        co_return 0;
    }
    const Parsed parsed = countPendingOn(reply.json, day);
    if (!parsed.ok) {
        qCWarning(lcInventory).noquote() << LogSym::Error << "Error fetching request count:" << parsed.error;
        co_return 0;
    }
    const int count = parsed.count;
    co_return count;
}
