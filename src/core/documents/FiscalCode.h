#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

// The fiscal identifiers of a posted sale as the tax authority issues them:
// the verification code (`antifake_code`), the fiscal document number
// (`fiscal_document_number`) and the QR payload (`qr_code`). Each is text; a
// value of another kind (a number, a list) is no valid code and is never
// printed or shown as one.
namespace FiscalCode {

// The member's text (an empty text counts as given); nothing when it is
// missing, null or not text (the last is logged).
std::optional<QString> read(const QJsonObject &o, const char *key);

} // namespace FiscalCode
