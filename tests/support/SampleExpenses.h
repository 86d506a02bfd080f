#pragma once

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

class SampleBackend;

// The sample server's expense claims, kept as backend state so that a posted
// claim shows in the next list. Seeded on first use with three claims of one
// day (SampleBackend::Options::extra "expenses_date", a QDate; today when not
// given): two of the demo employee and one of another employee. New claims are
// filed under the employee name of extra "expenses_employee_name" (the demo
// full name when not given) for the demo user, under their own name for the
// shop's other accounts; each also joins its user's records in the sales
// workspace.
struct SampleExpenses
{
    QStringList claimTypes;
    QJsonArray claims; // in posting order
    QJsonArray posted; // the bodies received by create_self_expense
    QString employeeName;
    bool seeded = false;

    static SampleExpenses &of(SampleBackend &backend);

    // Replaces the claims with the three sample claims of `day`.
    void seed(const QDate &day);

    // Files a claim; returns its document name ("HR-EXP-2026-00004").
    QString add(const QDate &date, const QString &employeeName, const QJsonArray &items, double grandTotal,
                const QString &modeOfPayment = QStringLiteral("Cash"), const QString &owner = {});
};
