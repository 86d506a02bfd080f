/*
 * Picks text out of JSON values without converting other kinds: a string passes, missing or null
 * quietly gives nothing, and anything else gives nothing plus a warning. The read overloads end in
 * the one taking a category, which warns on each call; the shown overloads end in the one giving
 * an optional, which first asks a program-wide set of member names.
 */
#include "core/documents/ServerText.h"

#include "core/platform/Logging.h"

#include <QByteArray>
#include <QMutex>
#include <QSet>

namespace ServerText {

namespace {

bool isMissing(const QJsonValue &v)
{
    return v.isUndefined() || v.isNull();
}

void warn(const char *key, const QLoggingCategory &category)
{
    qCWarning(category).noquote() << LogSym::Warn << "Member" << key << "is not text; left out";
}

// Whether `key` is told of for the first time since the program started.
bool firstTime(const char *key)
{
    // The lock makes lookup and insert one step, so two threads cannot both be first.
    static QMutex mutex;
    static QSet<QByteArray> told;
    const QMutexLocker lock(&mutex);
    const QByteArray k(key);
    if (told.contains(k))
        return false;
    told.insert(k);
    return true;
}

} // namespace

std::optional<QString> read(const QJsonObject &o, const char *key, const QLoggingCategory &category)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isString())
        return v.toString();
    if (!isMissing(v))
        warn(key, category);
    return std::nullopt;
}

std::optional<QString> read(const QJsonObject &o, const char *key)
{
    return read(o, key, lcPrint());
}

QString read(const QJsonObject &o, const char *key, const QString &fallback)
{
    return read(o, key).value_or(fallback);
}

std::optional<QString> shown(const QJsonValue &v, const char *key)
{
    if (v.isString())
        return v.toString();
    // The missing test comes first, so an absent value does not use up the name's one warning.
    if (!isMissing(v) && firstTime(key))
        warn(key, lcMain());
    return std::nullopt;
}

QString shown(const QJsonValue &v, const char *key, const QString &fallback)
{
    return shown(v, key).value_or(fallback);
}

QString shown(const QJsonObject &o, const char *key, const QString &fallback)
{
    return shown(o.value(QLatin1String(key)), key, fallback);
}

} // namespace ServerText
