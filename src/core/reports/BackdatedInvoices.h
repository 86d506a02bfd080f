#pragma once

#include "core/api/ApiClient.h"
#include "core/sales/SalesWorkspaceApi.h"

#include <QDate>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// One cost centre of the backdated-invoices report.
struct CostCenterGroup
{
    double totalSales = 0.0; // grand_total of its rows that are not returns
    int totalInvoices = 0;   // its rows that are not returns
    QStringList users;       // actual owners, in order of first appearance (returns included)

    // {total_sales, total_invoices, users}
    QJsonObject toJson() const;
    bool operator==(const CostCenterGroup &) const = default;
};

// The rows of one actual owner (the assigned user, else the user who created them).
struct BackdatedUserGroup
{
    QString owner;
    QList<QJsonObject> rows;
};

// What one answer of the report turns into. Rows are the server's invoice
// maps annotated with owner_email, original_owner, actual_owner, owner_name,
// actual_owner_name, custom_user, cost_center and display_cost_center.
struct BackdatedGrouping
{
    QList<QJsonObject> invoices;             // every row kept, in the answer's order
    QList<BackdatedUserGroup> invoicesByUser; // by actual owner, in order of first appearance
    QHash<QString, QString> userDisplayNames; // only owners that come from an assignment
    QStringList costCenterOrder;              // order of first appearance
    QHash<QString, CostCenterGroup> costCenterData;
    int totalCount = 0;       // rows, returns included
    double totalAmount = 0.0; // grand_total of the rows that are not returns

    const BackdatedUserGroup *group(const QString &owner) const;
    // The cost centres by total sales, highest first.
    QStringList costCentersBySales() const;
};

// A user tile's figures.
struct BackdatedUserTile
{
    QString name;      // display name, else the part of the key before "@"
    bool assigned = false; // a row carries a custom_user other than its creator
    int count = 0;     // rows that are not returns
    double sum = 0.0;  // their display_amount, else grand_total
    QList<QPair<QString, int>> assignedCounts; // custom_user -> rows (not returns), in order met
};

// What an invoice card of the report shows beyond the row's plain texts.
struct BackdatedCard
{
    struct ItemLine
    {
        QString name;     // item_name, else item_code
        QString quantity; // "x" + qty as the server sent it
        QString amount;   // "UGX " + rate × qty (rate 0, qty 1 when absent), by magnitude
    };

    QString name;      // invoice name, "" when absent
    QString customer;  // "Unknown" when absent
    QString createdBy; // owner_name, "Unknown" when absent
    QString assignedTo; // with a custom_user: actual_owner_name, else custom_user; "" otherwise
    // The compact card's "Created by" note: assigned, and the creator's name
    // is not empty and differs from the assignee's.
    bool showCreator = false;
    QString remarks; // empty when absent or "No Remarks"
    double amount = 0.0; // grand_total
    double paid = 0.0;   // paid_amount
    // The paid bar: when the amount is above 0 and the status is not exactly
    // "Returned"; the bar is full at 100%, the percentage may pass it.
    bool showPaidBar = false;
    double paidFraction = 0.0; // 0..1
    qint64 paidPercent = 0;
    QDate postedOn;  // invalid when unreadable
    QDate createdOn; // creation, else posting_date
    int itemCount = 0;
    QList<ItemLine> firstItems; // at most three
    int moreItems = 0;          // items beyond the first three
};

struct BackdatedAnswer
{
    QString errorMessage; // empty on success
    BackdatedGrouping grouping;
    bool ok() const { return errorMessage.isEmpty(); }
};

namespace Backdated {

inline constexpr const char *kFunction = SalesWorkspaceApi::kBackdated;

// GET with from_date and to_date ("yyyy-MM-dd"), Basic credentials, a JSON
// content type, no time-out and no cache-busting.
ApiRequest request(const QDate &fromDate, const QDate &toDate);

// `is_return` is the number 1, or grand_total (read leniently) is below 0.
bool isReturn(const QJsonObject &row);
// Lenient amount: an integer, a real or a numeric text; anything else 0.
double toDouble(const QJsonValue &value);
// Whole number by magnitude, commas between thousands: -1234.6 gives "1,235".
QString formatCurrency(const QJsonValue &amount);

// Reads an answer: the error texts the report shows, or the rows grouped by
// actual owner and cost centre. With a non-empty `userEmail` (own view) only
// the rows that user created or was assigned are kept.
BackdatedAnswer readAnswer(const ApiReply &reply, const std::optional<QString> &userEmail);
// The grouping of `message.data`, its members taken in `memberOrder` (the
// answer's written order; members it misses follow by name). A malformed
// member gives an empty grouping and its description in `error`.
BackdatedGrouping group(const QJsonObject &data, const std::optional<QString> &userEmail, QString *error = nullptr,
                        const QStringList &memberOrder = {});

BackdatedUserTile userTile(const BackdatedGrouping &g, const QString &owner);
BackdatedCard card(const QJsonObject &row);

} // namespace Backdated
