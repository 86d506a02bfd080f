#pragma once

#include "core/transfers/MaterialRequest.h"

#include <QDate>
#include <QHash>
#include <QJsonObject>
#include <QString>
#include <optional>

// The rules of approving a request: one whole quantity per item code, never
// above what a line asked for, at least 1.
namespace MaterialRequestApproval {

// A field's text as a whole number; anything that is not one counts as 0.
qint64 readWhole(const QString &text);
// What a field must read after an edit: the requested whole quantity when the
// typed number is above it; nothing when the text may stay as typed.
std::optional<QString> clampedText(const QString &text, qint64 requestedWhole);
// The starting text of each item code's field; a later line of the same code
// replaces an earlier one.
QHash<QString, QString> initialFields(const MaterialRequest &request);
// The message that stops an approval, or nothing when it may go ahead.
std::optional<QString> check(const MaterialRequest &request, const QHash<QString, QString> &fields,
                             const QString &sourceWarehouse);
// One member per item code whose quantity is above 0.
QJsonObject itemQuantities(const MaterialRequest &request, const QHash<QString, QString> &fields);
QJsonObject body(const MaterialRequest &request, const QString &sourceWarehouse, const QDate &postingDate,
                 const QHash<QString, QString> &fields);

} // namespace MaterialRequestApproval
