#pragma once

#include "core/sales/SalesRecord.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// A map that remembers the order in which its keys first arrived: the
// workspace lists users, cost centres and statuses in that order.
template <typename V>
class SalesOrderedMap
{
public:
    bool contains(const QString &key) const { return m_values.contains(key); }
    const QStringList &keys() const { return m_keys; }
    qsizetype size() const { return m_keys.size(); }
    bool isEmpty() const { return m_keys.isEmpty(); }
    void clear()
    {
        m_keys.clear();
        m_values.clear();
    }
    // The value under `key`, created (at the end of the order) when missing.
    V &operator[](const QString &key)
    {
        auto it = m_values.find(key);
        if (it == m_values.end()) {
            m_keys.append(key);
            it = m_values.insert(key, V{});
        }
        return it.value();
    }
    V value(const QString &key, const V &fallback = V{}) const { return m_values.value(key, fallback); }
    const V *find(const QString &key) const
    {
        auto it = m_values.constFind(key);
        return it == m_values.constEnd() ? nullptr : &it.value();
    }
    V *find(const QString &key)
    {
        auto it = m_values.find(key);
        return it == m_values.end() ? nullptr : &it.value();
    }
    bool operator==(const SalesOrderedMap &o) const { return m_keys == o.m_keys && m_values == o.m_values; }

private:
    QStringList m_keys;
    QHash<QString, V> m_values;
};

using SalesRecordList = QList<SalesRecord>;
using SalesRecordsByUser = SalesOrderedMap<SalesRecordList>;

// One user's totals for the range.
struct UserSummary
{
    QString email; // the user key
    QString fullName;
    QString costCenter;
    double totalSales = 0.0;
    double totalPaidSales = 0.0;
    double totalCreditSales = 0.0;
    double totalPayments = 0.0;
    double totalExpenses = 0.0;
    double totalReturns = 0.0;
    double totalExcessCash = 0.0;
    double netSales = 0.0;
    double netBalance = 0.0;
    double overpayment = 0.0;
    double refundsDue = 0.0;

    // net_sales = sales - returns; net_balance = net_sales + payments - expenses + excess cash.
    void recomputeNet();
    // The map form the report dialogs read (email, full_name, cost_center, total_* ...).
    QJsonObject toJson() const;
    bool operator==(const UserSummary &) const = default;
};

// The users' totals summed by cost centre.
struct CostCenterSummary
{
    double totalSales = 0.0;
    double totalReturns = 0.0;
    double netSales = 0.0;
    double totalPaidSales = 0.0;
    double totalCreditSales = 0.0;
    double totalPayments = 0.0;
    double totalExpenses = 0.0;
    double totalExcessCash = 0.0;
    double netBalance = 0.0;
    QStringList users; // user keys, each once, in order of first appearance

    void add(const UserSummary &s);
    bool operator==(const CostCenterSummary &) const = default;
};

// What one load of the owner summary report turns into.
struct SalesAttribution
{
    SalesRecordsByUser invoicesByUser;
    SalesRecordsByUser paymentsByUser;
    SalesRecordsByUser expensesByUser;
    QList<UserSummary> userSummaries;
    SalesOrderedMap<CostCenterSummary> costCenterSummaries;
};

namespace SalesRecords {

// Lenient amount: an integer, a real or a numeric text; anything else is 0.
double toDouble(const QJsonValue &v);
double amount(const SalesRecord &record, const QString &key);
double amount(const SalesRecord &record, QLatin1StringView key);
double amount(const QJsonObject &record, const QString &key);
// What a sale kept of the money paid with it: `paid_amount` less the change
// handed back (`change_amount`, when above 0). A server books a sale with
// change at what was tendered and the change beside it; the till kept only
// the difference.
double keptPaid(const SalesRecord &invoice);
double keptPaid(const QJsonObject &invoice);

// A return document: `is_return` equals 1, or `grand_total` is a number below 0.
bool isReturn(const SalesRecord &invoice);
bool isReturn(const QJsonObject &invoice);

// A voided invoice: its status reads "Cancelled" or "Canceled" in any letter
// case (servers and older records spell it both ways).
bool isCancelledStatus(const QString &status);
bool isCancelled(const SalesRecord &invoice);
bool isCancelled(const QJsonObject &invoice);

// Money text of the workspace without the currency: the magnitude with
// thousands commas, to the cent when it has a fraction (a minus sign is never shown; figures
// that can be negative show their sign by colour). Text amounts are read as
// numbers; anything unreadable or missing gives "0".
QString formatCurrency(const QJsonValue &amount);
QString formatCurrency(double amount);

// The part of a user key before its first at sign (the whole key without one).
QString namePart(const QString &key);

// A server date or date-time text as local time ("yyyy-MM-dd" is midnight);
// nothing when the value is not a text or not a date.
std::optional<QDateTime> parseLocalDateTime(const QJsonValue &v);

// The enabled-user list as user key -> cost centre ("Unknown" when none).
QHash<QString, QString> userCostCenters(const QJsonValue &message);

// Credits every sale and customer payment of the report's `data` to its
// user, builds the user summaries (moved totals applied) and the cost-centre
// summaries. `excessCashByUser` is the range's excess cash per user key.
// Users are taken in `userOrder`, the order the server wrote them in (a
// QJsonObject keeps its keys sorted); users it leaves out follow in key order.
SalesAttribution attribute(const QJsonObject &data, const QHash<QString, QString> &userCostCenters,
                           const SalesOrderedMap<double> &excessCashByUser, const QStringList &userOrder = {});

// Rebuilds the cost-centre summaries from the user summaries.
SalesOrderedMap<CostCenterSummary> costCenterSummaries(const QList<UserSummary> &summaries);

} // namespace SalesRecords
