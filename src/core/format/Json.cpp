/*
 * Reads JSON values as plain numbers, texts and flags, giving a fallback where a value does not
 * fit, and parses and writes whole objects and lists. wholeRangeNumber and integer build on
 * number, and memberText and anyText on text, so a change to either base reaches its callers too.
 * Both forms of compact send their output through escapingByteOrderMarks. Nothing is kept between
 * calls.
 */
#include "core/format/Json.h"

#include "core/format/Decimal.h"
#include "core/format/Whole.h"

#include <QJsonDocument>
#include <algorithm>
#include <cmath>

namespace Json {

double number(const QJsonValue &v, double fallback)
{
    if (v.isDouble()) {
        const double d = v.toDouble();
        return std::isfinite(d) ? d : fallback;
    }
    if (v.isString()) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        return ok && std::isfinite(d) ? d : fallback;
    }
    return fallback;
}

double wholeRangeNumber(const QJsonValue &v, double fallback)
{
    const double d = number(v, fallback);
    return Whole::fromReal(d) ? d : fallback;
}

qint64 integer(const QJsonValue &v, qint64 fallback)
{
    if (!v.isDouble() && !v.isString())
        return fallback;
    // NaN marks an unreadable value, as number returns no NaN of its own. The real fallback stays
    // out of the double, which could not hold a large qint64 exactly.
    const double d = number(v, std::nan(""));
    if (std::isnan(d))
        return fallback;
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
    return Whole::fromReal(std::round(d)).value_or(fallback);
}

bool present(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return !v.isUndefined() && !v.isNull();
}

QString memberText(const QJsonObject &o, const char *key)
{
    return text(o.value(QLatin1String(key)));
}

QString text(const QJsonValue &v, const QString &fallback)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble()) {
        const double d = v.toDouble();
        // The bound keeps the cast within qint64 and within the whole numbers a double holds
        // exactly; 5.0 gives "5" and -0.0 gives "0".
        if (std::floor(d) == d && std::abs(d) < 1e15)
            return QString::number(static_cast<qint64>(d));
        // Fifteen significant digits, written out in full (never "1e+16").
        const QString t = QString::number(d, 'g', 15);
        // The exponent form is rewritten from the rounded text, not from d, so that the digits
        // beyond the fifteenth stay away.
        return t.contains(u'e') ? Decimal::text(t.toDouble()) : t;
    }
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return fallback;
}

QString anyText(const QJsonValue &v, const QString &fallback)
{
    switch (v.type()) {
    case QJsonValue::String:
    case QJsonValue::Double:
    case QJsonValue::Bool:
        return text(v);
    case QJsonValue::Array:
        return QString::fromUtf8(compact(v.toArray()));
    case QJsonValue::Object:
        return QString::fromUtf8(compact(v.toObject()));
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return fallback;
}

std::optional<QJsonObject> messageRecord(const QJsonObject &answer)
{
    const QJsonValue message = answer.value(QStringLiteral("message"));
    // A `message` of null is present, so it gives nothing instead of the answer itself.
    if (message.isUndefined())
        return answer;
    if (!message.isObject())
        return std::nullopt;
    return message.toObject();
}

// Each list or object uses up one level before its elements are looked at, so the recursion goes
// no deeper than `levels` allows, and even an empty list fails at 0.
bool nestsWithin(const QJsonValue &v, int levels)
{
    if (v.isArray()) {
        if (levels < 1)
            return false;
        const QJsonArray a = v.toArray();
        return std::all_of(a.begin(), a.end(), [levels](const QJsonValue &e) { return nestsWithin(e, levels - 1); });
    }
    if (v.isObject()) {
        if (levels < 1)
            return false;
        const QJsonObject o = v.toObject();
        return std::all_of(o.begin(), o.end(), [levels](const QJsonValue &e) { return nestsWithin(e, levels - 1); });
    }
    return true;
}

bool boolean(const QJsonValue &v, bool fallback)
{
    if (v.isBool())
        return v.toBool();
    if (v.isDouble())
        return v.toDouble() != 0.0;
    // A text counts just when it is one of these words in any letter case: the text "2" gives the
    // fallback, while the number 2 is true.
    if (v.isString()) {
        const QString s = v.toString().trimmed().toLower();
        if (s == QLatin1String("true") || s == QLatin1String("1") || s == QLatin1String("yes"))
            return true;
        if (s == QLatin1String("false") || s == QLatin1String("0") || s == QLatin1String("no"))
            return false;
    }
    return fallback;
}

QJsonObject parseObject(const QByteArray &text, bool *ok)
{
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &err);
    // Well-formed text of the other kind also fails, so "[1]" gives an empty object; `ok` tells
    // that apart from a real "{}".
    const bool good = err.error == QJsonParseError::NoError && doc.isObject();
    if (ok)
        *ok = good;
    return good ? doc.object() : QJsonObject();
}

QJsonArray parseArray(const QByteArray &text, bool *ok)
{
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &err);
    const bool good = err.error == QJsonParseError::NoError && doc.isArray();
    if (ok)
        *ok = good;
    return good ? doc.array() : QJsonArray();
}

QByteArray escapingByteOrderMarks(QByteArray json)
{
    static const QByteArray mark("\xEF\xBB\xBF");
    if (json.contains(mark))
        json.replace(mark, QByteArrayLiteral("\\ufeff"));
    return json;
}

QByteArray compact(const QJsonObject &o)
{
    return escapingByteOrderMarks(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

QByteArray compact(const QJsonArray &a)
{
    return escapingByteOrderMarks(QJsonDocument(a).toJson(QJsonDocument::Compact));
}

QString utf8Text(QByteArrayView utf8)
{
    QString text = QString::fromUtf8(utf8);
    // fromUtf8 drops one opening mark, so one is put back; marks further on are still in the text.
    if (utf8.startsWith("\xEF\xBB\xBF"))
        text.prepend(QChar(0xFEFF));
    return text;
}

} // namespace Json
