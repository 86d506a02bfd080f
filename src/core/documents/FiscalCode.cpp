#include "core/documents/FiscalCode.h"

#include "core/platform/Logging.h"

#include <QJsonValue>

namespace FiscalCode {

std::optional<QString> read(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isString())
        return v.toString();
    if (!v.isUndefined() && !v.isNull())
        qCWarning(lcInvoice).noquote() << LogSym::Warn << "Fiscal member" << key << "is not text; left out";
    return std::nullopt;
}

} // namespace FiscalCode
