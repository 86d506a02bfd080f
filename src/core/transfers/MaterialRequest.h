#pragma once

#include "core/format/Tone.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <array>
#include <optional>

// A date of a listed record: ISO-8601 date or date and time (a blank may stand
// for the T, fractions allowed), local time when no zone is given. Nothing
// when missing, null or unreadable. Shared with the listed transfers.
std::optional<QDateTime> materialRecordDate(const QJsonValue &v);

// Reads every element of a JSON list with `read(object, error)`, keeping the
// order. Nothing when an element is not an object (`error` becomes
// `notObject`) or cannot be read (`read` sets `error`).
template <typename T, typename Read>
std::optional<QList<T>> readJsonObjects(const QJsonArray &rows, const QString &notObject, QString *error, Read read)
{
    QList<T> out;
    out.reserve(rows.size());
    for (const QJsonValue &row : rows) {
        if (!row.isObject()) {
            if (error)
                *error = notObject;
            return std::nullopt;
        }
        std::optional<T> item = read(row.toObject(), error);
        if (!item)
            return std::nullopt;
        out.append(std::move(*item));
    }
    return out;
}

// One line of a listed material request. Text fields take the text form of
// whatever JSON value the server sent; `qty` must be a JSON number.
struct MaterialRequestLine
{
    QString itemCode;
    QString itemName;
    double qty = 0;
    QString uom;
    QString warehouse;
    QString costCenter;

    // Nothing when the line cannot be read (a `qty` that is not a number);
    // `error` then says why.
    static std::optional<MaterialRequestLine> fromJson(const QJsonObject &map, QString *error = nullptr);

    // The requested quantity cut toward zero to a whole number; 0 when it is
    // beyond what a whole number can hold exactly (Whole::fromReal).
    qint64 wholeQty() const;
    // The quantity with its fraction, as people read it; 0 when it is beyond
    // what a whole number holds exactly, like wholeQty().
    double shownQty() const;
};

// The sections of the requests viewer, in their order.
enum class MaterialRequestGroup { Draft, Submitted, Pending, Ordered, Received, Stopped, Cancelled, Other };
inline constexpr int kMaterialRequestGroupCount = 8;
inline constexpr std::array<MaterialRequestGroup, kMaterialRequestGroupCount> kMaterialRequestGroups{
    MaterialRequestGroup::Draft,   MaterialRequestGroup::Submitted, MaterialRequestGroup::Pending,
    MaterialRequestGroup::Ordered, MaterialRequestGroup::Received,  MaterialRequestGroup::Stopped,
    MaterialRequestGroup::Cancelled, MaterialRequestGroup::Other};

namespace MaterialRequestGroups {
// "draft", "submitted", … "other".
QString key(MaterialRequestGroup group);
// "Draft", "Submitted", … "Other".
QString title(MaterialRequestGroup group);
std::optional<MaterialRequestGroup> fromKey(const QString &key);
// The tone of the group's status (muted for Other).
Tone tone(MaterialRequestGroup group);
} // namespace MaterialRequestGroups

// Which of the twelve status presentations a request has: the eleven named
// statuses and one for every other text. The screens pick a glyph per kind.
enum class MaterialRequestStatusKind {
    Draft,
    Submitted,
    Pending,
    Ordered,
    Received,
    Stopped,
    Cancelled,
    PartiallyOrdered,
    PartiallyReceived,
    Issued,
    Transferred,
    Other,
};

// One material request as listed. Built only by fromJson, never changed.
struct MaterialRequest
{
    QString name;
    QDateTime transactionDate;
    QDateTime scheduleDate;
    QString status;
    QString company;
    QString owner;
    QString costCenter;
    QList<MaterialRequestLine> items;

    // `now` stands in for a missing or unreadable date. Nothing when the
    // record cannot be read; `error` then says why.
    static std::optional<MaterialRequest> fromJson(const QJsonObject &map, const QDateTime &now,
                                                   QString *error = nullptr);

    bool isDraft() const;
    bool isSubmitted() const;
    bool isPending() const;
    bool isOrdered() const;
    bool isReceived() const;
    bool isStopped() const;
    bool isCancelled() const;

    MaterialRequestStatusKind statusKind() const;
    QString statusDisplay() const;
    Tone statusTone() const;
    MaterialRequestGroup group() const;
    bool canApprove() const;
    bool canStop() const;
    // The sum of the lines' quantities, each cut toward zero first.
    qint64 totalQuantity() const;
    // The lines' whole quantities totalled per unit (QuantityTotal): "15", or
    // "10 Pcs + 5 Dozen" when the lines are in different units.
    QString totalQuantityText() const;
};

// The rows of an answer of get_material_requests: `message.data`, where a
// missing or null `message` counts as an empty object and a missing or null
// `data` as an empty list. Shared by the list and the title bar's counter.
struct MaterialRequestRows
{
    bool ok = false;
    QJsonArray rows;
    QString error;

    static MaterialRequestRows of(const QJsonDocument &answer);
};

// The whole answer read into requests, in the server's order; one record that
// cannot be read fails the whole answer.
struct MaterialRequestParse
{
    bool ok = false;
    QList<MaterialRequest> requests;
    QString error;

    static MaterialRequestParse of(const QJsonDocument &answer, const QDateTime &now);
};
