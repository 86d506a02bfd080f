/*
 * Turns a finished checkout into the JSON of one sale. fromCheckout() gathers the inputs, and
 * build() derives from them the credit flag, the amount to send, the payments and two versions of
 * the cart lines. The payment amounts come from bookedAmounts(), which fits what was entered to
 * the amount sent, so that change handed back is not booked as money received. Shares are whole
 * shillings, with a fraction of the target put on a single line.
 */
#include "core/pos/CheckoutData.h"

#include "core/pos/CheckoutRequest.h"
#include "core/pos/CheckoutRules.h"

#include <QtGlobal>
#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

CheckoutInput CheckoutInput::fromCheckout(const QString &pendingId, const CheckoutResult &result,
                                          const QList<CartItem> &cart, double cartTotal, double invoiceDiscount,
                                          const QString &currentUser)
{
    CheckoutInput in;
    in.pendingId = pendingId;
    in.customer = result.selectedCustomer.toJson();
    in.cartItems = cart;
    in.cartTotal = cartTotal;
    in.invoiceDiscount = invoiceDiscount;
    in.paymentEntries = result.paymentEntries;
    // Zero is the only mark of a credit sale kept in the input: isCreditSale() tests for exactly
    // this value, so a sale with nothing paid is treated as credit as well.
    in.amountPaid = result.isCreditSale ? 0.0 : result.paidAmount;
    in.date = result.date;
    in.remarks = result.remarks;
    in.salesPerson = result.assignedSalesPerson;
    in.currentUser = currentUser;
    return in;
}

namespace CheckoutData {

bool isCreditSale(const CheckoutInput &in)
{
    return in.amountPaid == 0.0;
}

double paidAmountToSend(const CheckoutInput &in)
{
    if (isCreditSale(in))
        return 0.0;
    // Capped at the cart total; the excess is what changeDue() returns. With 12000 paid on 10000,
    // 10000 is sent and 2000 is change. A smaller payment is sent as it is.
    return std::min(in.amountPaid, in.cartTotal);
}

double changeDue(const CheckoutInput &in)
{
    if (isCreditSale(in) || in.amountPaid <= in.cartTotal)
        return 0.0;
    return in.amountPaid - in.cartTotal;
}

namespace {

// Whole shillings shared out in proportion to `weights`, largest remainders
// first (earlier lines win ties), so the shares add up to `whole` exactly.
std::vector<double> shareOut(const std::vector<double> &weights, double whole)
{
    const double sum = std::accumulate(weights.begin(), weights.end(), 0.0);
    std::vector<double> shares(weights.size(), 0.0);
    // Without a positive sum there is no proportion and the division below would fail; all shares
    // stay 0.
    if (weights.empty() || sum <= 0.0)
        return shares;
    std::vector<double> remainder(weights.size(), 0.0);
    double given = 0.0;
    for (size_t i = 0; i < weights.size(); ++i) {
        // Example: weights 1, 1, 1 and a whole of 100 give an ideal of 33.33 each, floored to 33.
        // That makes 99 given, and the one left over goes to the first line: 34, 33, 33.
        const double ideal = weights[i] * whole / sum;
        shares[i] = std::floor(ideal);
        remainder[i] = ideal - shares[i];
        given += shares[i];
    }
    std::vector<size_t> order(weights.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // Sorts positions, not shares, so the result keeps the order of the weights; stability is what
    // lets earlier lines win ties.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return remainder[a] > remainder[b]; });
    // At most one unit per line is left over; a sum too large for a double to
    // count in units could otherwise claim billions of them.
    auto left = static_cast<qint64>(std::llround(std::clamp(whole - given, 0.0, double(weights.size()))));
    // Since `left` is at most the number of lines, no line gets more than one extra unit.
    for (size_t k = 0; left > 0 && !order.empty(); k = (k + 1) % order.size(), --left)
        shares[order[k]] += 1.0;
    return shares;
}

} // namespace

namespace {

// The lines at `at` scaled to add up to `target`: whole shillings shared in
// proportion, a fraction of the target going to the largest line.
void scaleTo(std::vector<double> &amounts, const std::vector<size_t> &at, double target)
{
    std::vector<double> weights;
    weights.reserve(at.size());
    for (size_t i : at)
        weights.push_back(amounts[i]);
    // shareOut() deals in whole units, so the fraction is split off first and added back
    // afterwards. For equal weights and a target of 100.5 the shares are 34, 33, 33 and then 34.5,
    // 33, 33.
    const double whole = std::floor(target);
    std::vector<double> shares = shareOut(weights, whole);
    const double fraction = target - whole;
    if (fraction > 0.0 && !shares.empty())
        *std::max_element(shares.begin(), shares.end()) += fraction;
    // `at` holds positions in `amounts`, and shares[k] belongs to at[k]; lines not listed stay
    // untouched.
    for (size_t k = 0; k < at.size(); ++k)
        amounts[at[k]] = shares[k];
}

} // namespace

// Returns one amount per entry, in the same order, which buildPayments() relies on when it pairs
// them by index. When the entries already add up to the target they are returned as entered, apart
// from negative amounts, which become 0.
QList<double> bookedAmounts(const QList<PaymentEntry> &entries, double paidTarget)
{
    std::vector<double> amounts;
    amounts.reserve(static_cast<size_t>(entries.size()));
    for (const PaymentEntry &e : entries)
        amounts.push_back(std::max(0.0, e.amount));
    const double lineSum = std::accumulate(amounts.begin(), amounts.end(), 0.0);

    if (!amounts.empty() && lineSum != paidTarget) {
        std::vector<size_t> all(amounts.size());
        std::iota(all.begin(), all.end(), size_t{0});
        if (lineSum <= 0.0) {
            // Nothing to scale by: the first line carries the whole payment.
            std::fill(amounts.begin(), amounts.end(), 0.0);
            amounts.front() = paidTarget;
        } else if (lineSum < paidTarget) {
            // Too little was entered for the target: all lines grow in proportion. Lines of 3000
            // and 1000 with a target of 6000 become 4500 and 1500.
            scaleTo(amounts, all, paidTarget);
        } else {
            // The change is handed back from the drawer: it comes off the cash
            // lines first, so that every other mode is booked with the money
            // that came in by it and matches its provider's statement.
            double change = lineSum - paidTarget;
            std::vector<size_t> others;
            for (size_t i = 0; i < amounts.size(); ++i) {
                if (!CheckoutRules::isCashMode(entries.at(static_cast<qsizetype>(i)).mode)) {
                    others.push_back(i);
                    continue;
                }
                // A cash line gives at most what it holds, so it never drops below 0, and the rest
                // of the change passes to the next cash line. Cash 5000 and another mode 8000 with
                // a target of 10000 leave 3000 of change: cash becomes 2000 and the other line
                // stays at 8000.
                const double taken = std::min(amounts[i], change);
                amounts[i] -= taken;
                change -= taken;
            }
            // More change than the cash lines held (they are all at 0 now):
            // the other lines share the rest.
            if (change > 0.0)
                scaleTo(amounts, others.empty() ? all : others, paidTarget);
        }
    }
    return QList<double>(amounts.begin(), amounts.end());
}

QJsonArray buildPayments(const QList<PaymentEntry> &entries, double paidTarget)
{
    const QList<double> amounts = bookedAmounts(entries, paidTarget);
    QJsonArray out;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const PaymentEntry &e = entries.at(i);
        QJsonObject p;
        p.insert(QStringLiteral("mode_of_payment"), e.mode);
        p.insert(QStringLiteral("amount"), amounts.at(i));
        if (e.mode != QLatin1String("Cash") && !e.referenceNo.isEmpty())
            p.insert(QStringLiteral("reference_no"), e.referenceNo);
        out.append(p);
    }
    return out;
}

QJsonObject invoiceLine(const CartItem &line)
{
    QJsonObject o;
    o.insert(QStringLiteral("item_code"), line.item.itemCode);
    o.insert(QStringLiteral("name"), line.item.itemName);
    o.insert(QStringLiteral("item_name"), line.item.itemName);
    o.insert(QStringLiteral("qty"), line.quantity);
    o.insert(QStringLiteral("rate"), line.discountedRate);
    o.insert(QStringLiteral("uom"), line.uom.uom);
    o.insert(QStringLiteral("discountedRate"), line.discountedRate);
    o.insert(QStringLiteral("discount_amount"), line.discountAmount);
    return o;
}

// Unlike invoiceLine(), this carries the line's stored total, and takes the name that CheckoutLine
// gives the line instead of the raw item name.
QJsonObject receiptLine(const CartItem &line)
{
    QJsonObject o;
    o.insert(QStringLiteral("name"), CheckoutLine::fromCart(line).name);
    o.insert(QStringLiteral("item_code"), line.item.itemCode);
    o.insert(QStringLiteral("quantity"), line.quantity);
    o.insert(QStringLiteral("price"), line.discountedRate);
    o.insert(QStringLiteral("uom"), line.uom.uom);
    o.insert(QStringLiteral("totalPrice"), line.totalPrice);
    o.insert(QStringLiteral("discountedRate"), line.discountedRate);
    return o;
}

QString dateText(const QDateTime &date)
{
    // Local wall-clock time with milliseconds; the text holds no zone offset, so a reader cannot
    // tell which zone it was written in.
    return date.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

QJsonObject build(const CheckoutInput &in)
{
    const bool credit = isCreditSale(in);
    // The same figure goes out as paid_amount and serves as the target of the payments, so the two
    // agree. invoiceAmount below remains the full cart total, even when less was paid.
    const double paid = paidAmountToSend(in);

    QJsonArray items;
    QJsonArray cartItems;
    for (const CartItem &line : in.cartItems) {
        items.append(invoiceLine(line));
        cartItems.append(receiptLine(line));
    }

    QJsonObject o;
    o.insert(QStringLiteral("pendingId"), in.pendingId);
    o.insert(QStringLiteral("customer_name"), in.customer.value(QLatin1String("customer_name")).toString());
    o.insert(QStringLiteral("paid_amount"), paid);
    o.insert(QStringLiteral("date"), dateText(in.date));
    // Empty remarks are replaced by the pending id, so the sale can still be matched to it by its
    // remarks.
    o.insert(QStringLiteral("remarks"), in.remarks.isEmpty() ? in.pendingId : in.remarks);
    o.insert(QStringLiteral("items"), items);
    o.insert(QStringLiteral("is_pos"), credit ? 0 : 1);
    o.insert(QStringLiteral("update_stock"), 1);
    o.insert(QStringLiteral("discount_amount"), in.invoiceDiscount);
    // A credit sale sends an empty list even if entries were filled in, in keeping with its
    // paid_amount of 0 and is_pos of 0.
    o.insert(QStringLiteral("payments"), credit ? QJsonArray() : buildPayments(in.paymentEntries, paid));
    o.insert(QStringLiteral("is_credit_sale"), credit);
    o.insert(QStringLiteral("invoiceAmount"), in.cartTotal);
    o.insert(QStringLiteral("state"), QStringLiteral("pending"));
    o.insert(QStringLiteral("cartItems"), cartItems);
    // No assigned person and an empty name are treated alike: the current user is then named as
    // the sales person.
    const QString person = in.salesPerson.value_or(QString());
    o.insert(QStringLiteral("sales_person"), person.isEmpty() ? in.currentUser : person);
    return o;
}

} // namespace CheckoutData
