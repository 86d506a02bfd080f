#pragma once

#include "SampleBackend.h"

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

// The records the sales workspace reads from the sample backend: sales,
// returns, customer payments and expense claims filed by the user who created
// them, and posted excess cash. The owner summary report, the backdated report
// (sales created on another day than their posting date) and the excess-cash
// answer are all worked out from this state for the requested range. Sales
// posted at the till, payments, returns, expense claims and excess cash posted
// through the other routes are filed here too (SampleShop.h).
struct SampleSalesRecordsState
{
    struct UserEntry
    {
        QString fullName;
        QList<QJsonObject> sales;    // with posting_date and creation
        QList<QJsonObject> payments; // with posting_date
        QList<QJsonObject> expenses; // with date
    };
    QMap<QString, UserEntry> users;
    QList<QJsonObject> excessCash; // journal entries with user, name, amount, posting_date, accounts
    bool seeded = false;

    // Replaces everything with the demo shop's records around `today`.
    void seedDemo(const QDate &today);
    void clear()
    {
        users.clear();
        excessCash.clear();
        seeded = true;
    }
};

// The state, seeded with the demo records (dated today) on first use.
SampleSalesRecordsState &sampleSalesRecords(SampleBackend &backend);
