#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

// The read-only view of one excess-cash journal entry (name, amount, cost
// centre, poster, posting date and its account rows), built from the entry
// map the sales workspace keeps.
namespace ExcessCashJournal {

// A money formatter from an amount to its whole-number text without a
// currency word (the workspace hands its own).
using CurrencyFormatter = std::function<QString(const QJsonValue &)>;

// The member of an entry that holds the keys of an `accounts` map in the order
// the server sent them (a list of texts), set by keepAccountsOrder.
inline constexpr const char *kAccountsOrder = "accounts_order";

// Notes, in each entry whose `accounts` is a map, the order in which the
// server's answer `body` wrote that map's keys (entries are matched by name).
void keepAccountsOrder(QList<QJsonObject> &entries, const QByteArray &body);

// The cost centre named by the account rows (a list of row maps, or a map
// whose values are row maps, scanned in `mapOrder` — the server's order —
// then any other keys): the first non-empty `cost_center`, unless an earlier
// row's account holding "Cash" stops the scan; that account then gives the
// name, its " Cash - KV" and " - KV" parts removed. "N/A" when nothing qualifies.
QString extractCostCenter(const QJsonValue &accounts, const QJsonArray &mapOrder = {});

// An ISO-8601 date or date-time as "dd MMM yyyy"; unreadable text unchanged;
// missing or null "N/A".
QString formatDate(const QJsonValue &value);

struct AccountRow
{
    QString account;              // "Unknown Account" when missing
    QString againstAccount;       // "N/A" when missing
    QJsonValue amount;            // the debit when above 0, else the credit, else the debit or 0
    bool isDebit = false;         // the debit is greater than 0 (shown green)
    std::optional<QString> currency;
};

struct Details
{
    QString title;        // name, "Excess Cash" when missing
    QString journalEntry; // name, "N/A" when missing
    double amount = 0;
    QString costCenter;
    QString postedBy;     // owner, "Unknown" when missing
    QString postingDate;  // formatDate(posting_date)
    QList<AccountRow> accounts; // only when `accounts` is a list
};

Details read(const QJsonObject &entry);

} // namespace ExcessCashJournal
