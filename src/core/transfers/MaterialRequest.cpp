/*
 * Turns the server's JSON answer about material requests into typed requests and derives what is
 * shown and allowed from them. An answer passes through MaterialRequestRows, which unwraps
 * message.data, then MaterialRequestParse, which has each row read by MaterialRequest::fromJson
 * and each of its lines by MaterialRequestLine::fromJson. A failure at any level travels up as an
 * empty result with an error text, so a caller gets the full list or none of it. Kind, tone, group
 * and permitted actions come from one status table, looked up by the request's status text.
 */
#include "core/transfers/MaterialRequest.h"

#include "core/format/Json.h"
#include "core/format/Whole.h"
#include "core/transfers/QuantityTotal.h"

namespace {

// Absent members and explicit nulls are treated alike throughout: both mean "not given", whereas a
// value of the wrong type is an error in the places that check for it.
bool missing(const QJsonValue &v)
{
    return v.isUndefined() || v.isNull();
}

// ISO-8601 date or date-time; a bare date is local midnight of that day. Text
// with a zone is moved to local time. Nothing when it does not parse.
std::optional<QDateTime> isoDate(const QJsonValue &v)
{
    if (missing(v))
        return std::nullopt;
    const QString text = Json::anyText(v).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // Ten characters is the length of yyyy-MM-dd, so such text is settled here as a date or
    // refused, and never reaches the date-time parsing below.
    if (text.size() == 10) {
        const QDate day = QDate::fromString(text, Qt::ISODate);
        if (day.isValid())
            return QDateTime(day, QTime(0, 0));
        return std::nullopt;
    }
    QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!dt.isValid()) {
        // The server's own form: a blank between date and time, microseconds.
        QString t = text;
        if (t.size() > 10 && t.at(10) == QLatin1Char(' '))
            t[10] = QLatin1Char('T');
        // The seconds end at index 18 in yyyy-MM-ddTHH:mm:ss, so a fraction's dot can stand at 19
        // at the earliest.
        const qsizetype dot = t.indexOf(QLatin1Char('.'), 19);
        // Cuts a longer fraction to three digits and keeps what follows it, such as a zone:
        // "2024-05-01 09:30:15.123456+03:00" becomes "2024-05-01T09:30:15.123+03:00". The digits
        // are dropped, not rounded.
        if (dot > 0 && t.size() > dot + 4) {
            qsizetype end = dot + 1;
            while (end < t.size() && t.at(end).isDigit())
                ++end;
            t = t.left(dot + 4) + t.mid(end);
        }
        dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    }
    if (!dt.isValid())
        return std::nullopt;
    // Text without a zone already parses as local time and keeps its clock reading.
    if (dt.timeSpec() != Qt::LocalTime)
        dt = dt.toLocalTime();
    return dt;
}

// One known status with all that depends on it. The approve and stop flags are what canApprove()
// and canStop() answer.
struct StatusRow
{
    const char *lower;
    MaterialRequestStatusKind kind;
    Tone tone;
    MaterialRequestGroup group;
    bool approve;
    bool stop;
};


// The names must be in lower case, since statusRow() lowers only the text it looks up. Every group
// but Other has exactly one row here, which is what lets MaterialRequestGroups::tone() take a
// group's tone from its row. The partial statuses can still be stopped but no longer approved.
const StatusRow kStatusRows[] = {
    {"draft", MaterialRequestStatusKind::Draft, Tone::Muted, MaterialRequestGroup::Draft, true, true},
    {"submitted", MaterialRequestStatusKind::Submitted, Tone::Info, MaterialRequestGroup::Submitted, true, true},
    {"pending", MaterialRequestStatusKind::Pending, Tone::Warning, MaterialRequestGroup::Pending, true, true},
    {"ordered", MaterialRequestStatusKind::Ordered, Tone::Positive, MaterialRequestGroup::Ordered, false, false},
    {"received", MaterialRequestStatusKind::Received, Tone::Positive, MaterialRequestGroup::Received, false, false},
    {"stopped", MaterialRequestStatusKind::Stopped, Tone::Negative, MaterialRequestGroup::Stopped, false, false},
    {"cancelled", MaterialRequestStatusKind::Cancelled, Tone::Negative, MaterialRequestGroup::Cancelled, false, false},
    {"partially ordered", MaterialRequestStatusKind::PartiallyOrdered, Tone::Warning, MaterialRequestGroup::Other,
     false, true},
    {"partially received", MaterialRequestStatusKind::PartiallyReceived, Tone::Warning, MaterialRequestGroup::Other,
     false, true},
    {"issued", MaterialRequestStatusKind::Issued, Tone::Positive, MaterialRequestGroup::Other, false, false},
    {"transferred", MaterialRequestStatusKind::Transferred, Tone::Positive, MaterialRequestGroup::Other, false, false},
};

// The row of a status compared in lower case, exactly (no trimming).
const StatusRow *statusRow(const QString &status)
{
    // Only case is forgiven: "Partially Ordered" finds its row, "draft " with a trailing blank
    // finds none. Callers must handle null, which stands for a status the table does not know.
    const QString lower = status.toLower();
    for (const StatusRow &row : kStatusRows) {
        if (lower == QLatin1String(row.lower))
            return &row;
    }
    return nullptr;
}

} // namespace

// Gives code outside this file the same date reading that the requests use.
std::optional<QDateTime> materialRecordDate(const QJsonValue &v)
{
    return isoDate(v);
}

// ---------------------------------------------------------------- groups

namespace MaterialRequestGroups {

// Derived from the title, so rewording a title also changes the key that fromKey() accepts.
QString key(MaterialRequestGroup group)
{
    return title(group).toLower();
}

QString title(MaterialRequestGroup group)
{
    switch (group) {
    case MaterialRequestGroup::Draft: return QStringLiteral("Draft");
    case MaterialRequestGroup::Submitted: return QStringLiteral("Submitted");
    case MaterialRequestGroup::Pending: return QStringLiteral("Pending");
    case MaterialRequestGroup::Ordered: return QStringLiteral("Ordered");
    case MaterialRequestGroup::Received: return QStringLiteral("Received");
    case MaterialRequestGroup::Stopped: return QStringLiteral("Stopped");
    case MaterialRequestGroup::Cancelled: return QStringLiteral("Cancelled");
    case MaterialRequestGroup::Other: return QStringLiteral("Other");
    }
    // Reached only by a value outside the enumeration, as the switch names each group without a
    // default.
    return {};
}

std::optional<MaterialRequestGroup> fromKey(const QString &k)
{
    // Compares exactly with the lower-case key: "draft" is found, "Draft" is not.
    for (MaterialRequestGroup g : kMaterialRequestGroups) {
        if (key(g) == k)
            return g;
    }
    return std::nullopt;
}

Tone tone(MaterialRequestGroup group)
{
    for (const StatusRow &row : kStatusRows) {
        // Other is left out because its rows carry different tones (warning and positive), so no
        // single one speaks for the group; it falls through to muted.
        if (row.group == group && group != MaterialRequestGroup::Other)
            return row.tone;
    }
    return Tone::Muted;
}

} // namespace MaterialRequestGroups

// ---------------------------------------------------------------- line

std::optional<MaterialRequestLine> MaterialRequestLine::fromJson(const QJsonObject &map, QString *error)
{
    MaterialRequestLine line;
    line.itemCode = Json::anyText(map.value(QLatin1String("item_code")));
    // The item code is the fallback for the name, so it has to be read first.
    line.itemName = Json::anyText(map.value(QLatin1String("item_name")), line.itemCode);
    const QJsonValue qty = map.value(QLatin1String("qty"));
    // Only a JSON number is taken. A missing or null quantity leaves the member's initial value,
    // while text such as "5" refuses the line, and with it the request.
    if (qty.isDouble()) {
        line.qty = qty.toDouble();
    } else if (!missing(qty)) {
        if (error)
            *error = QStringLiteral("FormatException: qty of item %1 is not a number").arg(line.itemCode);
        return std::nullopt;
    }
    line.uom = Json::anyText(map.value(QLatin1String("uom")), QStringLiteral("pcs"));
    line.warehouse = Json::anyText(map.value(QLatin1String("warehouse")));
    line.costCenter = Json::anyText(map.value(QLatin1String("cost_center")));
    return line;
}

qint64 MaterialRequestLine::wholeQty() const
{
    // A quantity that Whole::fromReal cannot convert counts as 0, so one such line does not spoil
    // the total.
    return Whole::fromReal(qty).value_or(0);
}

double MaterialRequestLine::shownQty() const
{
    // The conversion serves only as a test here: what comes back is the quantity itself, not its
    // whole-number form, and 0 when the test fails.
    return Whole::fromReal(qty) ? qty : 0.0;
}

// ---------------------------------------------------------------- request

std::optional<MaterialRequest> MaterialRequest::fromJson(const QJsonObject &map, const QDateTime &now, QString *error)
{
    MaterialRequest r;
    r.name = Json::anyText(map.value(QLatin1String("name")));
    r.transactionDate = isoDate(map.value(QLatin1String("transaction_date"))).value_or(now);
    r.scheduleDate = isoDate(map.value(QLatin1String("schedule_date"))).value_or(now);
    r.status = Json::anyText(map.value(QLatin1String("status")), QStringLiteral("Draft"));
    r.company = Json::anyText(map.value(QLatin1String("company")));
    r.owner = Json::anyText(map.value(QLatin1String("owner")));

    const QJsonValue items = map.value(QLatin1String("items"));
    // A request without items is accepted and keeps its initial list; only a value of another type
    // is refused.
    if (!missing(items)) {
        if (!items.isArray()) {
            if (error)
                *error = QStringLiteral("FormatException: items of %1 is not a list").arg(r.name);
            return std::nullopt;
        }
        const QJsonArray rows = items.toArray();
        std::optional<QList<MaterialRequestLine>> lines = readJsonObjects<MaterialRequestLine>(
            rows, QStringLiteral("FormatException: a line of %1 is not an object").arg(r.name), error,
            [](const QJsonObject &o, QString *e) { return MaterialRequestLine::fromJson(o, e); });
        // One refused line refuses the whole request, so that it is never shown with lines
        // silently left out.
        if (!lines)
            return std::nullopt;
        r.items = std::move(*lines);
        // The request's cost centre is that of its first line. The check is needed because first()
        // may not be called on an empty array.
        if (!rows.isEmpty())
            r.costCenter = Json::anyText(rows.first().toObject().value(QLatin1String("cost_center")));
    }
    return r;
}

// This test and its siblings below compare the status text directly, ignoring case but not blanks,
// without going through the table.
bool MaterialRequest::isDraft() const
{
    return status.toLower() == QLatin1String("draft");
}
bool MaterialRequest::isSubmitted() const
{
    return status.toLower() == QLatin1String("submitted");
}
bool MaterialRequest::isPending() const
{
    return status.toLower() == QLatin1String("pending");
}
bool MaterialRequest::isOrdered() const
{
    return status.toLower() == QLatin1String("ordered");
}
bool MaterialRequest::isReceived() const
{
    return status.toLower() == QLatin1String("received");
}
bool MaterialRequest::isStopped() const
{
    return status.toLower() == QLatin1String("stopped");
}
bool MaterialRequest::isCancelled() const
{
    return status.toLower() == QLatin1String("cancelled");
}

MaterialRequestStatusKind MaterialRequest::statusKind() const
{
    const StatusRow *row = statusRow(status);
    // A status missing from the table still has a kind, tone and group: Other, muted and Other.
    return row ? row->kind : MaterialRequestStatusKind::Other;
}

QString MaterialRequest::statusDisplay() const
{
    return status.toUpper();
}

Tone MaterialRequest::statusTone() const
{
    const StatusRow *row = statusRow(status);
    return row ? row->tone : Tone::Muted;
}

MaterialRequestGroup MaterialRequest::group() const
{
    const StatusRow *row = statusRow(status);
    return row ? row->group : MaterialRequestGroup::Other;
}

bool MaterialRequest::canApprove() const
{
    const StatusRow *row = statusRow(status);
    // An unknown status permits nothing: without a row the answer is no, here and in canStop().
    return row && row->approve;
}

bool MaterialRequest::canStop() const
{
    const StatusRow *row = statusRow(status);
    return row && row->stop;
}

qint64 MaterialRequest::totalQuantity() const
{
    qint64 total = 0;
    // Adds the lines' whole quantities whatever their units, through Whole::plus instead of a bare
    // +. totalQuantityText() is the one that takes units into account.
    for (const MaterialRequestLine &line : items)
        total = Whole::plus(total, line.wholeQty());
    return total;
}

QString MaterialRequest::totalQuantityText() const
{
    QList<QPair<double, QString>> quantities;
    // Each quantity travels with its unit, and in line order, so that QuantityTotal has the units
    // at hand when it words the total.
    for (const MaterialRequestLine &line : items)
        quantities.append({line.shownQty(), line.uom});
    return QuantityTotal::text(quantities);
}

// ---------------------------------------------------------------- answers

MaterialRequestRows MaterialRequestRows::of(const QJsonDocument &answer)
{
    MaterialRequestRows out;
    if (!answer.isObject()) {
        out.error = QStringLiteral("FormatException: the answer is not a JSON object");
        return out;
    }
    const QJsonValue message = answer.object().value(QLatin1String("message"));
    // An absent or null message passes: toObject() then gives an empty object, data is undefined,
    // and the result is ok with no rows. So {} and {"message":{}} both mean an empty list, while
    // {"message":[]} is an error.
    if (!missing(message) && !message.isObject()) {
        out.error = QStringLiteral("FormatException: message is not an object");
        return out;
    }
    const QJsonValue data = message.toObject().value(QLatin1String("data"));
    if (!missing(data) && !data.isArray()) {
        out.error = QStringLiteral("FormatException: data is not a list");
        return out;
    }
    out.rows = data.toArray();
    // Set last, so each early return above leaves ok unset beside its error text.
    out.ok = true;
    return out;
}

MaterialRequestParse MaterialRequestParse::of(const QJsonDocument &answer, const QDateTime &now)
{
    MaterialRequestParse out;
    const MaterialRequestRows rows = MaterialRequestRows::of(answer);
    if (!rows.ok) {
        out.error = rows.error;
        return out;
    }
    // The reader writes its reason straight into out.error, which is why the failure path below
    // can return `out` as it is.
    std::optional<QList<MaterialRequest>> requests = readJsonObjects<MaterialRequest>(
        rows.rows, QStringLiteral("FormatException: a request is not an object"), &out.error,
        [&now](const QJsonObject &o, QString *e) { return MaterialRequest::fromJson(o, now, e); });
    if (!requests)
        return out;
    out.requests = std::move(*requests);
    out.ok = true;
    return out;
}
