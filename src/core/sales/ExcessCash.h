#pragma once

#include "core/sales/SalesRecords.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

// The posted excess cash of a range as the workspace keeps it.
struct ExcessCashResult
{
    // ExcessCashEntry maps: name, owner, posting_date, amount, accounts, cost_center, user.
    QList<QJsonObject> entries;
    SalesOrderedMap<double> byUser;       // the server's total per user
    SalesOrderedMap<double> byCostCenter; // summed entry amounts, each entry name once per cost centre
    qint64 recordCount = 0;               // the server's total_records
};

namespace ExcessCash {

// One journal entry of the server as the workspace keeps it, for `user`.
QJsonObject entryFromServer(const QJsonObject &serverEntry, const QString &user);

// Reads the `message` of a 200 answer of `journal_entry.fetch_excess_cash`.
// `ownUser` set: only that user's group is kept (the own view). Nothing when
// the answer is not a success or when `total_records` is not a whole number.
std::optional<ExcessCashResult> parse(const QJsonValue &message, const std::optional<QString> &ownUser);

} // namespace ExcessCash
