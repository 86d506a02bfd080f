/*
 * Reads a fiscal text member through ServerText, passing the invoice category for logging.
 */
#include "core/documents/FiscalCode.h"

#include "core/documents/ServerText.h"
#include "core/platform/Logging.h"

namespace FiscalCode {

std::optional<QString> read(const QJsonObject &o, const char *key)
{
    return ServerText::read(o, key, lcInvoice());
}

} // namespace FiscalCode
