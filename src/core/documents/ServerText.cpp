#include "core/documents/ServerText.h"

#include "core/platform/Logging.h"

#include <QJsonValue>

namespace ServerText {

std::optional<QString> read(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isString())
        return v.toString();
    if (!v.isUndefined() && !v.isNull())
        qCWarning(lcPrint).noquote() << LogSym::Warn << "Member" << key << "is not text; left out";
    return std::nullopt;
}

QString read(const QJsonObject &o, const char *key, const QString &fallback)
{
    return read(o, key).value_or(fallback);
}

} // namespace ServerText
