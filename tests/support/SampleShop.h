#pragma once

#include "SampleBackend.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// The one shop behind the sample server's routes. Each area keeps its own
// documents (sales records, customers, expense claims, purchases, transfers,
// stock ledger); what a document posted through one route changes in the
// others is booked here, so that every list, balance and stock figure the
// program reads agrees with the rest: a sale shows in the sales records and
// reports, on the customer's account and in the stock; a payment settles the
// invoices it pays; a return gives credit or a refund and puts stock back.
namespace SampleShop {

// The warehouse the till sells from, and purchases and returns go into.
inline constexpr const char *kTillWarehouse = "Stores - NS";
inline constexpr const char *kCostCenter = "Main - NS";
// The shop's warehouses, the till's first; the last is the branch on Kampala
// Road, whose cost centre has the same name.
inline constexpr const char *kWarehouses[] = {kTillWarehouse, "Main Store - NS", "Shop Floor - NS", "Kampala Road - NS"};

struct Fiscal
{
    QString documentNumber;
    QString antifakeCode;
    QString qrCode;
};

// Books a sale posted from the till (the body as the program sends it) as
// the server holds it: lines with `amount`, `grand_total` after the invoice
// discount, `paid_amount`, `outstanding_amount`, `status`, the payments and
// the fiscal data; filed in the sales records under `owner`, on the
// customer's account and out of the till's stock. Answers the stored invoice.
QJsonObject bookSale(SampleBackend &backend, const QString &name, const QString &owner, const QJsonObject &body,
                     const Fiscal &fiscal, const QDateTime &created);

// A customer payment on the customer's account, settling `invoice` first when
// given and then the oldest outstanding invoices, listed among `owner`'s
// payments in the sales records. Answers the payment entry's name; empty when
// no customer has that name.
QString bookCustomerPayment(SampleBackend &backend, const QString &customer, double amount, const QDate &date,
                            const QString &mode, const QString &remarks, const QString &owner,
                            const QString &invoice = {});

// A return of `total` against the invoice `original` of `customer`: the
// credit note settles what that invoice still owes and the rest is refunded;
// the returned lines go back into the till's stock. Answers the refund.
double bookReturn(SampleBackend &backend, const QString &customer, const QString &original, const QString &returnName,
                  double total, const QDate &date, const QJsonArray &returnedLines);

// Lowers the outstanding amount of a sale in the sales records and sets its
// status. Its `paid_amount` stays what was paid with the sale, as on the
// server: later payments are the payment entries that reference it. False
// when there is no sale of that name.
bool settleSale(SampleBackend &backend, const QString &name, double settled);

// Moves `qty` (negative: out) of an item in a warehouse, with a stock ledger
// row for the voucher (at `time`, "HH:mm:ss", now when empty); the catalogue's
// stock of the till's warehouse follows.
void moveStock(SampleBackend &backend, const QString &itemCode, const QString &warehouse, double qty,
               const QString &voucherType, const QString &voucherNo, const QDate &date, double rate = 0.0,
               const QString &time = {});

// What the moves above changed in an item's stock of a warehouse.
double stockChange(SampleBackend &backend, const QString &itemCode, const QString &warehouse = QLatin1String(kTillWarehouse));

// The demo shop as the sample server opens it: today's sales records of the
// team, each on its customer's account (the trading customers they name join
// the customer list), with the payments that settled them.
void openDemoShop(SampleBackend &backend);

} // namespace SampleShop
