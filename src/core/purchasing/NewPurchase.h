#pragma once

#include "core/purchasing/PurchaseRecords.h"

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <chrono>
#include <optional>
#include <qcorotask.h>

class ApiClient;
class ItemFetchService;
class PurchaseEvents;
struct ApiReply;
struct ApiRequest;
struct ApiCredentials;

// One line of a new purchase. `amount` is always `qty` × `rate`.
struct EditablePurchaseItem
{
    QString itemCode;
    QString itemName;
    double qty = 1;
    double rate = 0;
    double amount = 0;
    QString uom = QStringLiteral("pcs");
    std::optional<PurchaseItem> originalItem;

    bool isComplete() const { return !itemCode.isEmpty() && qty > 0 && rate > 0; }
};

// What the payment step holds.
struct PurchasePayment
{
    QString status = QStringLiteral("unpaid"); // "unpaid" or "paid"
    std::optional<QString> mode;
    double amount = 0;
    bool requiresReference = false;
    QString reference;
    QString remarks;

    bool isPaid() const { return status == QLatin1String("paid"); }
};

// The rules and the post of a new purchase, free of any screen.
namespace NewPurchase {

inline constexpr std::chrono::milliseconds kPostTimeout{120000};
inline constexpr const char *kFunction = "stock.purchase_order.create_purchase_invoices_updated";
inline constexpr const char *kCreated = "Purchase order created successfully!";
inline constexpr const char *kStatusFailed = "Failed to create purchase order";
inline constexpr const char *kUnknownError = "Unknown error occurred";

bool canProceedToStep2(const QList<EditablePurchaseItem> &lines);
double subtotal(const QList<EditablePurchaseItem> &lines);
bool canSubmit(const PurchasePayment &payment, double subtotal);
// Bank, mobile, cheque and transfer modes take a reference number.
bool requiresReference(const QString &mode);
// The payment amount field: a plain decimal number with blanks around it; anything else is 0.
double readAmount(const QString &text);
// A quantity or rate field: a plain decimal number above 0, else nothing.
std::optional<double> readPositive(const QString &text);
// The supplier step's options: the first five for an empty search, else every name holding it.
QList<Supplier> supplierOptions(const QList<Supplier> &suppliers, const QString &search);

QJsonObject buildBody(const Supplier &supplier, const QDate &postingDate, const QList<EditablePurchaseItem> &lines,
                      const PurchasePayment &payment);
ApiRequest buildRequest(const QString &baseUrl, const ApiCredentials &credentials, const QJsonObject &body);

struct PostResult
{
    bool ok = false;
    QString message; // the notification's text
    QString document; // ok: the purchase invoice the server names (message.purchase_invoice or .name), if any
    bool mayBeRecorded = false; // no answer was read after the post went out: the server may have booked it
};
PostResult readReply(const ApiReply &reply);
// Posts a purchase built by buildRequest and reads the answer. A purchase the
// server booked, or may have (no answer came), brought goods into stock and
// into a supplier's account: `catalogue` is marked out of date and `purchases`
// told (either may be null), also when the screen has closed meanwhile.
QCoro::Task<PostResult> submit(ApiClient &api, ApiRequest request, ItemFetchService *catalogue,
                               PurchaseEvents *purchases);
// The purchase in the cashier's words, for an outcome told after the screen
// closed: "Purchase from Acme for UGX 250,000".
QString purchaseWhat(const QString &supplier, double total);

} // namespace NewPurchase
