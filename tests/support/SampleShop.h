#pragma once

#include "SampleBackend.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <optional>

// The one shop behind the sample server's routes. Each area keeps its own
// documents (sales records, customers, expense claims, purchases, transfers,
// stock ledger); what a document posted through one route changes in the
// others is booked here, so that every list, balance and stock figure the
// program reads agrees with the rest: a sale shows in the sales records and
// reports, on the customer's account and in the stock; a payment settles the
// invoices it pays; a return gives credit or a refund and puts stock back.
namespace SampleShop {

// An amount at the currency's precision, as the server books every figure of
// a document: to the cent, a tie away from zero, taken as the decimal it reads
// as (10180.595 is 10180.60, though its double lies just below).
double cents(double amount);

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
// the server holds it: the lines as sent with `amount`, `grand_total` after
// the invoice discount, `paid_amount`, `outstanding_amount`, `status`, the
// payments, the VAT it computes (`taxes`, `total_taxes_and_charges`) and,
// with fiscal data, the fiscal document with the same VAT rows
// (`main_content`); filed in the sales records under `owner` (the user who
// posted it) with the body's `sales_person` as `custom_user` (the user it is
// credited to, whom the workspace lists it under), on the customer's account
// and out of the till's stock. Answers the stored invoice.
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

// The VAT rows of a stored sale as the fiscal system computes them: 18% on
// standard-rated lines (0% on codes starting with "EXEMPT"), included in the
// prices, after the invoice's discount.
QJsonArray taxDetailsOf(const QJsonObject &sale);

// Voids a sale as the server cancels it: the sale keeps its place in the
// records with docstatus 2 and status "Cancelled" (left out of the reports
// and the customer's account), its goods go back into stock, and payment
// entries made against it are unlinked (they stay on the account as an
// advance). Refused, with the reason, when it was cancelled before, is a
// return, or has a return made against it. Answers the refusal, empty when done.
QString cancelSale(SampleBackend &backend, const QString &name);

// Lowers the outstanding amount of a sale in the sales records and sets its
// status. Its `paid_amount` stays what was paid with the sale, as on the
// server: later payments are the payment entries that reference it. False
// when there is no sale of that name.
bool settleSale(SampleBackend &backend, const QString &name, double settled);

// One movement of stock, in the item's stock unit (negative: out of the warehouse).
struct StockMove
{
    QString itemCode;
    QString warehouse;
    double qty = 0.0;
    // What one stock unit is worth to the books: a purchase's own rate; none
    // for every other move (a sale, a return, a void, a transfer, a count),
    // which the server values at the item's cost, its valuation rate.
    std::optional<double> rate;
};

// Whether the shop keeps stock of an item: a stock item of its catalogue.
// Other codes (services, codes the catalogue does not know) move no stock.
bool keepsStock(SampleBackend &backend, const QString &itemCode);
// How many stock units one `uom` of the item is: the catalogue's factor, else
// `given` (the factor the client sent), else 1.
double unitFactor(SampleBackend &backend, const QString &itemCode, const QString &uom, double given = 0.0);
// What one stock unit of an item costs the shop: the catalogue's valuation rate.
double valuationRate(SampleBackend &backend, const QString &itemCode);
// The catalogue's name of an item, else `fallback`, else its code.
QString itemName(SampleBackend &backend, const QString &itemCode, const QString &fallback = {});

// The one stock table: what an item holds in a warehouse now. It starts from
// the catalogue's figures (the till's stock and the other warehouses') and
// follows every move booked below; the catalogue, the stock ledger, the
// forms' stock and the checks of sales, transfers and requests all read it.
double stockOf(SampleBackend &backend, const QString &itemCode,
              const QString &warehouse = QLatin1String(kTillWarehouse));
// The warehouses other than the till that hold or held the item, as the
// catalogue lists them: `name`, `warehouse_name` and `stock`.
QJsonArray otherWarehouseStock(SampleBackend &backend, const QString &itemCode);

// The server's refusal when the moves would take an item below zero in a
// warehouse (moves of one item and warehouse are added first); empty when
// they can all be made. Plain text, or with the item and the warehouse in
// bold as the invoice post words it.
QString shortfall(SampleBackend &backend, const QList<StockMove> &moves, bool html = false);

// Books moves, each with a stock ledger row for the voucher at `time`
// ("HH:mm:ss"; now when empty). A row is never dated after the server's now.
// Its value difference is the quantity at the move's rate (the item's cost
// unless a purchase names its own), its stock value the balance at the
// item's cost. Items the shop keeps no stock of are left out.
void moveStock(SampleBackend &backend, const QList<StockMove> &moves, const QString &voucherType,
               const QString &voucherNo, const QDate &date, const QString &time = {});
void moveStock(SampleBackend &backend, const QString &itemCode, const QString &warehouse, double qty,
               const QString &voucherType, const QString &voucherNo, const QDate &date, std::optional<double> rate = {},
               const QString &time = {});

// `time` ("HH:mm:ss") of a record dated `date`, moved back to the server's now
// when it would lie after it.
QString timeNotAfterNow(const QDate &date, const QString &time);

// The stock a sale posted from the till would take from the till (lines in
// their own units, converted); a sale the server would refuse gives its
// refusal, worded as the invoice post words it.
QString saleShortfall(SampleBackend &backend, const QJsonArray &lines);

// The pictures the catalogue names, served at their paths as a server serves
// its files (part of the demo shop).
void servePictures(SampleBackend &backend);

// The demo shop as the sample server opens it: today's sales records of the
// team, each on its customer's account (the trading customers they name join
// the customer list), with the payments that settled them.
void openDemoShop(SampleBackend &backend);

} // namespace SampleShop
