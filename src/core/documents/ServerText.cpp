#include "core/documents/ServerText.h"

#include "core/platform/Logging.h"

#include <QJsonValue>

namespace ServerText {

std::optional<QString> read(const QJsonObject &o, const char *key, const QLoggingCategory &category)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isString())
        return v.toString();
    if (!v.isUndefined() && !v.isNull())
        qCWarning(category).noquote() << LogSym::Warn << "Member" << key << "is not text; left out";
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

} // namespace ServerText
