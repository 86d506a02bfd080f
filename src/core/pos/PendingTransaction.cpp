/*
 * Reads, marks and words the JSON record of one queued sale, holding no state of its own beyond
 * constant key names. Stored text passes through decode to become an object, the other functions
 * work on that object, and encode turns it back into text. Functions that alter a record take it
 * by value and return the altered copy, so a change counts only once the caller stores the result.
 * Whether a sale is in doubt, failed or waiting is derived on each call from its stored fields,
 * and the shown texts are built from the record or from plain numbers.
 */
#include "core/pos/PendingTransaction.h"

#include "core/format/Counted.h"
#include "core/format/Json.h"
#include "core/pos/ErrorText.h"
#include "core/pos/InvoiceService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>

namespace PendingTransaction {

namespace {
// These spellings are the stored format: if one changes, entries already saved read as if that
// field were missing.
const QString kPendingId = QStringLiteral("pendingId");
const QString kState = QStringLiteral("state");
const QString kError = QStringLiteral("error");
const QString kRetryCount = QStringLiteral("retry_count");
const QString kLastSyncAttempt = QStringLiteral("last_sync_attempt");
const QString kPrintCount = QStringLiteral("print_count");
const QString kTimestamp = QStringLiteral("timestamp");

bool absentOrNull(const QJsonObject &o, const QString &key)
{
    const QJsonValue v = o.value(key);
    return v.isUndefined() || v.isNull();
}

QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

QString clockTime(const QDateTime &t)
{
    return twoDigits(t.time().hour()) + QLatin1Char(':') + twoDigits(t.time().minute());
}
} // namespace

// Valid JSON that is not an object, such as [1], yields nothing, just like text that does not
// parse.
std::optional<QJsonObject> decode(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

QString encode(const QJsonObject &record)
{
    return QString::fromUtf8(Json::compact(record));
}

QString pendingIdOf(const QJsonObject &record)
{
    return Json::text(record.value(kPendingId));
}

// A state that is missing or not a string counts as not failed.
bool isFailed(const QJsonObject &record)
{
    const QJsonValue state = record.value(kState);
    return state.isString() && state.toString() == QLatin1String(kFailed);
}

bool isFailed(const QString &text)
{
    const std::optional<QJsonObject> record = decode(text);
    return record && isFailed(*record);
}

qint64 retryCount(const QJsonObject &record)
{
    return Json::integer(record.value(kRetryCount));
}

bool mayBeRecorded(const QJsonObject &record)
{
    if (Json::boolean(record.value(QLatin1String(kMayBeRecorded))))
        return true;
    // Without the flag, the stored error text can still put the sale in doubt, so overwriting that
    // text can also change its standing.
    return InvoiceAnswer::saysMayBeRecorded(Json::text(record.value(kError)));
}

// Zero means either that the sale is not in doubt or that no usable attempt time is stored;
// negative times become zero too.
qint64 mayBeRecordedSince(const QJsonObject &record)
{
    return mayBeRecorded(record) ? std::max<qint64>(0, Json::integer(record.value(kLastSyncAttempt))) : 0;
}

qint64 printCount(const QJsonObject &record)
{
    return Json::integer(record.value(kPrintCount));
}

QJsonObject markedMayBeRecorded(QJsonObject record, const QString &reason, qint64 sinceMs)
{
    record.insert(QLatin1String(kMayBeRecorded), true);
    record.insert(kError, reason);
    // Without a positive time, the attempt time already in the record stays.
    if (sinceMs > 0)
        record.insert(kLastSyncAttempt, sinceMs);
    return record;
}

Standing standing(const QJsonObject &record)
{
    // Doubt is tested before failure: a record with state failed that also carries the mark is
    // ToCheck, not Failed.
    if (mayBeRecorded(record))
        return Standing::ToCheck;
    return isFailed(record) ? Standing::Failed : Standing::Pending;
}

Standing standing(const QJsonObject &record, bool sending)
{
    return sending ? Standing::Sending : standing(record);
}

QString toCheckText(int count)
{
    return QStringLiteral("%1 may already be on the server and %2 for a check")
        .arg(Counted::of(count, QStringLiteral("sale"), QStringLiteral("sales")),
             Counted::noun(count, QStringLiteral("waits"), QStringLiteral("wait")));
}

// For error and last_sync_attempt null is a proper value, so only a missing key is filled; for the
// other three null is replaced as well, so a retry_count of null becomes 0.
QJsonObject normalised(QJsonObject record)
{
    if (absentOrNull(record, kState))
        record.insert(kState, QString::fromLatin1(kPending));
    if (!record.contains(kError))
        record.insert(kError, QJsonValue::Null);
    if (absentOrNull(record, kRetryCount))
        record.insert(kRetryCount, 0);
    if (!record.contains(kLastSyncAttempt))
        record.insert(kLastSyncAttempt, QJsonValue::Null);
    if (absentOrNull(record, kPrintCount))
        record.insert(kPrintCount, 0);
    return record;
}

QString title(const QJsonObject &record)
{
    const QString id = pendingIdOf(record);
    // The whole id, as the receipt prints it: its first digits alone are the
    // same for every sale of the same minute or two.
    return QStringLiteral("TXN-") + (id.isEmpty() ? QStringLiteral("N/A") : id);
}

QString customerName(const QJsonObject &record)
{
    const QString name = Json::text(record.value(QLatin1String("customer_name")));
    return name.isEmpty() ? QStringLiteral("Unknown Customer") : name;
}

// Elements that are not objects are skipped, so a position in the result may differ from that in
// the stored array.
QList<QJsonObject> lines(const QJsonObject &record)
{
    QList<QJsonObject> out;
    const QJsonValue items = record.value(QLatin1String("items"));
    if (!items.isArray())
        return out;
    const QJsonArray list = items.toArray();
    out.reserve(list.size());
    for (const QJsonValue &v : list)
        if (v.isObject())
            out.append(v.toObject());
    return out;
}

// The product is not rounded: a rate of 12.5 with qty 3 gives 37.5.
double lineAmount(const QJsonObject &line)
{
    return Json::number(line.value(QLatin1String("discountedRate"))) *
           static_cast<double>(Json::integer(line.value(QLatin1String("qty"))));
}

double saleTotal(const QJsonObject &record)
{
    double total = 0.0;
    for (const QJsonObject &line : lines(record))
        total += lineAmount(line);
    return total;
}

QString reason(const QJsonObject &record)
{
    return saleFailureReason(Json::text(record.value(kError)));
}

QString itemCountText(int count)
{
    return QString::number(count) + (count == 1 ? QStringLiteral(" item") : QStringLiteral(" items"));
}

bool hasTimestamp(const QJsonObject &record)
{
    return !absentOrNull(record, kTimestamp);
}

QString ageText(qint64 timestampMs, const QDateTime &now)
{
    const QDateTime then = QDateTime::fromMSecsSinceEpoch(timestampMs);
    // A time stamp ahead of the clock (the clock was set back) reads as just now.
    const qint64 elapsedMs = std::max<qint64>(0, then.msecsTo(now));
    // Divisions drop the remainder, and days are spans of 24 hours, not calendar days: 5,400,000
    // ms is 0 days and 1 hour, so it reads "1 hour ago".
    const qint64 days = elapsedMs / 86'400'000;
    if (days == 0) {
        const qint64 hours = elapsedMs / 3'600'000;
        if (hours != 0)
            return QStringLiteral("%1 hour%2 ago").arg(hours).arg(hours > 1 ? QStringLiteral("s") : QString());
        const qint64 minutes = elapsedMs / 60'000;
        if (minutes == 0)
            return QStringLiteral("Just now");
        return QStringLiteral("%1 minute%2 ago").arg(minutes).arg(minutes > 1 ? QStringLiteral("s") : QString());
    }
    if (days == 1)
        return QStringLiteral("Yesterday at ") + clockTime(then);
    // From seven days on the local date is shown, day first and unpadded, as in 5/3/2024 at 09:07;
    // two to six days fall through to the last line.
    if (days >= 7)
        return QStringLiteral("%1/%2/%3 at %4")
            .arg(then.date().day())
            .arg(then.date().month())
            .arg(then.date().year(), 4, 10, QLatin1Char('0'))
            .arg(clockTime(then));
    return QStringLiteral("%1 day%2 ago").arg(days).arg(days > 1 ? QStringLiteral("s") : QString());
}

} // namespace PendingTransaction
