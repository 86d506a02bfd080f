#pragma once

#include "SampleBackend.h"

#include <QDate>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

// The sample backend's customers with their invoices and payments, kept as
// backend state so that later routes (receiving a payment) change balances.
struct SampleCustomer
{
    struct Invoice
    {
        QString name; // ACC-SINV-2025-00001
        QDate postingDate;
        double grandTotal = 0.0;
        QString status = QStringLiteral("Unpaid");
        QString remarks;
        QString postingTime = QStringLiteral("10:15:00");
        QString costCenter = QStringLiteral("Main - NS");
        // Paid with the sale itself (negative: refunded with a return), and
        // what payments and credit notes have settled since.
        double paidAtSale = 0.0;
        QString modeAtSale;
        double settled = 0.0;
        double outstanding() const { return grandTotal - paidAtSale - settled; }
    };
    struct Payment
    {
        QString name; // ACC-PAY-2025-00001
        QDate postingDate;
        double paidAmount = 0.0;
        QString modeOfPayment = QStringLiteral("Cash");
        QString remarks;
        QString postingTime = QStringLiteral("11:30:00");
        QString referenceNo;
    };

    QString name;         // document name, CUST-00001
    QString customerName; // what the lists show and the statement is asked for
    QString mobileNo;
    QString emailId;
    QString customerGroup = QStringLiteral("Individual");
    double openingBalance = 0.0; // owed before the first listed document
    QList<Invoice> invoices;
    QList<Payment> payments;

    QJsonObject row() const;
    // Opening balance + invoices - payments (with the sale or after) dated up to `until` (inclusive).
    double balanceUntil(const QDate &until) const;
};

struct SampleCustomersState
{
    bool seeded = false;
    QList<SampleCustomer> customers;
    // Rows listed after the customers exactly as given (duplicates, rows
    // without a name); they have no statement of their own.
    QList<QJsonObject> extraRows;
    // Statement requests for these customer names answer HTTP 500.
    QSet<QString> failingStatements;
    // Statement requests for these customer names answer after a delay (ms).
    QHash<QString, int> statementDelayMs;
    int nextInvoice = 1;
    int nextPayment = 1;

    // By customer name, else by document name; nullptr when unknown.
    SampleCustomer *find(const QString &nameOrCustomerName);
    // Adds a customer with a given balance (as one opening amount).
    SampleCustomer &add(const QString &customerName, double openingBalance = 0.0);
    // Records a payment; answers its document name, or empty when the customer is unknown.
    QString addPayment(const QString &customer, double amount, const QDate &date,
                       const QString &mode = QStringLiteral("Cash"), const QString &remarks = {});
};

// The customers of a backend, seeded on first use from its options:
// extra["customers"] is the number of sample customers (240 when not given).
SampleCustomersState &sampleCustomers(SampleBackend &backend);
