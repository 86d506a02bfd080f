#pragma once

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// One line of a listed stock transfer. Text fields take the text form of
// whatever JSON value the server sent; `qty` must be a JSON number.
struct MaterialTransferLine
{
    QString itemCode;
    QString itemName;
    double qty = 0;
    QString uom;
    QString sWarehouse;
    QString tWarehouse;
    QString costCenter;

    // Nothing when the line cannot be read (a `qty` that is not a number);
    // `error` then says why.
    static std::optional<MaterialTransferLine> fromJson(const QJsonObject &map, QString *error = nullptr);

    // The quantity cut toward zero to a whole number; 0 when it is beyond
    // what a whole number can hold exactly (Whole::fromReal).
    qint64 wholeQty() const;
    // The quantity with its fraction, as people read it; 0 when it is beyond
    // what a whole number holds exactly, like wholeQty().
    double shownQty() const;
};

// One stock transfer as listed. Built only by fromJson, never changed.
struct MaterialTransfer
{
    QString name;
    QDateTime postingDate;
    QString postingTime;
    QString customCostCenter;
    QString stockEntryType;
    QString owner;
    QDateTime creation;
    QList<MaterialTransferLine> items;

    // `now` stands in for a missing or unreadable date. Nothing when the
    // record cannot be read; `error` then says why.
    static std::optional<MaterialTransfer> fromJson(const QJsonObject &map, const QDateTime &now,
                                                    QString *error = nullptr);

    // A transfer is shown as a move between its first line's warehouses;
    // "N/A" when it has no lines.
    QString sourceWarehouse() const;
    QString targetWarehouse() const;
    // The sum of the lines' quantities, each cut toward zero first.
    qint64 totalQuantity() const;
    // The total as shown: one number when every line is in one unit, else one
    // total per unit ("8 Nos + 1 Box"), never units added together.
    QString totalQuantityText() const;
    // "05 Mar 2025" and "05 Mar 2025 14:07".
    QString formattedPostingDate() const;
    QString formattedCreation() const;
};

// A whole answer of get_material_transfers read into transfers, in the
// server's order. On failure `errorText` is what follows the screen's prefix.
struct MaterialTransferParse
{
    bool ok = false;
    QList<MaterialTransfer> transfers;
    QString errorText;
    QString status; // message.status as text ("unknown" when missing)

    static MaterialTransferParse of(const QJsonDocument &answer, const QDateTime &now);
};
