#pragma once

#include "core/transfers/MaterialRequest.h"

#include <QDate>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

// The rules of approving a request: one whole quantity per line, in the line's
// own unit, never above what the line asked for, at least 1. The same item
// may stand on several lines in different units (5 Box and 10 Nos): each line
// keeps its own field, limit and unit.
namespace MaterialRequestApproval {

// A field's text as a whole number; anything that is not one counts as 0.
qint64 readWhole(const QString &text);
// What a field must read after an edit: the requested whole quantity when the
// typed number is above it; nothing when the text may stay as typed.
std::optional<QString> clampedText(const QString &text, qint64 requestedWhole);
// The starting text of each line's field, in line order.
QStringList initialFields(const MaterialRequest &request);
// The message that stops an approval, or nothing when it may go ahead.
std::optional<QString> check(const MaterialRequest &request, const QStringList &fields, const QString &sourceWarehouse);
// One member per item code that stands on one line only, with that line's
// quantity when above 0. An item on several lines is left out: its lines'
// quantities are in different units and are never added into one number.
QJsonObject itemQuantities(const MaterialRequest &request, const QStringList &fields);
// Every line whose quantity is above 0, in line order: `item_code`, `qty`
// (a whole number in the line's unit) and `uom`.
QJsonArray lineQuantities(const MaterialRequest &request, const QStringList &fields);
QJsonObject body(const MaterialRequest &request, const QString &sourceWarehouse, const QDate &postingDate,
                 const QStringList &fields);

} // namespace MaterialRequestApproval
