#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// One posted expense claim as read back from the server; never changed.
struct PostedExpense
{
    QString name; // the claim's document name, shown as its reference
    QString owner;
    QString employee;
    QString employeeName;
    QString date; // as the server sent it
    QString modeOfPayment;
    double grandTotal = 0.0; // the sum of the items when the server sent 0
    QString company;
    QString station;
    QString account;
    QJsonArray items; // item maps as sent: claim_type, description, amount

    // Text fields must be strings, grand_total and every amount added up numbers
    // (missing or null are allowed); anything else fails with `error` set.
    static std::optional<PostedExpense> fromJson(const QJsonObject &json, QString *error = nullptr);

    // The signed-in user's own claim: its employee name equals their full name
    // in any letter case, never a mere part of it ("Jane" is not "Janet"), or
    // its owner equals their e-mail in any letter case (the claims they posted,
    // whatever the employee record calls them). An empty full name or e-mail
    // matches nothing, so the whole branch's answer never passes.
    bool belongsTo(const QString &fullName, const QString &userEmail) const;
};

// An item card's fields: the claim type ("Unknown Type" when missing), the
// description (empty when missing or not text) and the amount (0 when missing).
namespace PostedExpenseItem {
QString claimType(const QJsonValue &item);
QString description(const QJsonValue &item);
double amount(const QJsonValue &item);
} // namespace PostedExpenseItem
