#pragma once

#include "core/transfers/MaterialRequest.h"
#include "core/transfers/MaterialRequestService.h"

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The rules of approving a request: one whole quantity per line, in the line's
// own unit, never above what the line asked for, at least 1. The same item
// may stand on several lines in different units (5 Box and 10 Nos): each line
// keeps its own field, limit and unit.
//
// What reaches the server is one number per item code, which it applies to
// each line of that item in the line's own unit. An item whose lines hold
// different numbers cannot travel that way: the approver is told before
// anything is sent and offered what can (the smallest of its numbers on each
// of its lines), so that what moves is always what was approved.
namespace MaterialRequestApproval {

// A field's text as a whole number; anything that is not one as shown
// (empty, "2.5", "-1", "1e3", "abc") counts as 0.
qint64 readWhole(const QString &text);
// Why a field's text is no quantity ("Whole numbers only"), said beside the
// field; empty when it is one. The field keeps what was typed.
QString fieldProblem(const QString &text);
// What a field must read after an edit: the requested whole quantity when the
// typed number is above it; nothing when the text may stay as typed.
std::optional<QString> clampedText(const QString &text, qint64 requestedWhole);
// The starting text of each line's field, in line order.
QStringList initialFields(const MaterialRequest &request);
// The message that stops an approval, or nothing when it may go ahead.
std::optional<QString> check(const MaterialRequest &request, const QStringList &fields, const QString &sourceWarehouse);

// An item whose lines hold different quantities.
struct SplitItem
{
    QString itemCode;
    QList<int> lines;   // its lines, in request order
    qint64 carried = 0; // what one number can carry to each of them: the smallest approved
};
// The items one number per item cannot carry, in the order they first appear.
QList<SplitItem> splitItems(const MaterialRequest &request, const QStringList &fields);
// The fields with every split item's lines at its carried number.
QStringList carriedFields(const MaterialRequest &request, const QStringList &fields);
// Tells the approver which items cannot travel as approved and what would
// be sent for them instead.
QString splitMessage(const MaterialRequest &request, const QStringList &fields, const QList<SplitItem> &split);

// One member per item code with a quantity above 0: the number its lines
// hold (the smallest of them, never more than any line approved).
QJsonObject itemQuantities(const MaterialRequest &request, const QStringList &fields);
QJsonObject body(const MaterialRequest &request, const QString &sourceWarehouse, const QDate &postingDate,
                 const QStringList &fields);

// The warehouses the stock may leave from: every one but those the request's
// lines ask the stock to go to (a warehouse cannot send stock to itself).
QList<MaterialRequestWarehouse> sourceOptions(const MaterialRequest &request,
                                              const QList<MaterialRequestWarehouse> &warehouses);

} // namespace MaterialRequestApproval
