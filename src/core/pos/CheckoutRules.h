#pragma once

#include "core/pos/SalesPerson.h"
#include "core/pos/CheckoutResult.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The checkout panel's rules as plain functions, so that each can be checked
// on its own and the panel only reads them.
namespace CheckoutRules {

// ---- layout

// Width of the panel on a window `screenWidth` logical pixels wide: half above
// 1,400, three quarters above 1,200, 80 % above 900, else 85 %.
double popupWidth(double screenWidth);

// ---- payment lines

// A mode whose name, lower-cased, contains "cash" (Cash, Petty Cash, CASH).
bool isCashMode(const QString &mode);
// A line that is not cash, carries an amount above 0 and has no reference.
bool isReferenceMissing(const PaymentEntry &line);
// The sum of the lines' amounts, to the cent.
double totalPaid(const QList<PaymentEntry> &lines);
// What an amount field holds for an amount: to the cent, no separators
// ("25000", "1500.50"), so that the field shows what the line pays.
QString amountFieldText(double amount);
// The longest amount an amount field takes, in digits before the point.
inline constexpr int kMaxAmountDigits = 12;
// An amount field's text as a number: digits with at most two decimals
// (blanks around them allowed), at most kMaxAmountDigits before the point.
// Nothing for any other text ("1e5", "1,000", "12.505", "-3") nor for an
// empty field: it is not read as some other amount.
std::optional<double> readAmount(const QString &text);
// What is wrong with an amount field's text, said for the line under it;
// empty when it reads.
QString amountProblem(const QString &text);
// The modes' names, as text, in list order.
QStringList modeNames(const QList<QJsonObject> &modesOfPayment);
// The mode of a new line: the first mode no line uses yet, else the first
// line's mode ("Cash" when there is neither).
QString nextUnusedMode(const QStringList &modes, const QList<PaymentEntry> &lines);
// "Cash: UGX 10,000, Mobile Money: UGX 5,000"
QString paymentMethodSummary(const QList<PaymentEntry> &lines);
// The non-empty references, joined with ", ".
QString referenceNumbers(const QList<PaymentEntry> &lines);

// ---- the sale

// The customer tested against the default customer, exactly (case counts).
bool isDefaultCustomerSale(const QString &customerName, const QString &defaultCustomer);

struct SettlementRow
{
    QString label;     // "Outstanding", "Fully Paid" or "Change Due"
    double amount = 0; // never negative
    bool isPositive = false;
    bool isHighlight = false;

    bool operator==(const SettlementRow &) const = default;
};
SettlementRow settlementRow(double totalAmount, double totalPaid);

struct ConfirmState
{
    bool isCreditSale = false;
    double totalAmount = 0.0;
    QList<PaymentEntry> lines;
    QStringList amountTexts; // the lines' amount fields as typed; none: every amount reads
    bool isDefaultCustomerSale = false;
    bool isBackdating = false;
    QString remarks;
};
// Whether the confirm button is enabled: a credit sale always, a cash sale when
// every amount reads, something is paid, no line lacks its reference and the
// default customer pays in full; a backdated sale also needs remarks.
bool canConfirm(const ConfirmState &state);
// What keeps the sale from being confirmed, in words, the first of: an amount
// that is not a number ("The amount for Cash is not a number"), a line
// without its reference ("Reference number is required for Mobile Money"),
// the default customer not paying in full ("Full amount required for
// Walk-in Customer"), nothing paid, a backdated sale without its reason.
// Empty when it can be confirmed.
QString confirmBlocker(const ConfirmState &state, const QString &defaultCustomer);

// ---- sales persons

// The entries whose cost centre equals `costCenter` exactly; none when the
// user has no cost centre (empty).
QList<SalesPerson> usersOfCostCenter(const QList<SalesPerson> &all, const QString &costCenter);
// The user's own entry among `users`, else the first entry, else one made from
// the session (full name, else the e-mail's part before "@").
SalesPerson defaultSalesPerson(const QList<SalesPerson> &users, const QString &userEmail,
                               const QString &sessionFullName, const QString &sessionCostCenter);

// ---- posting date and remarks

// The calendar day differs (the time of day does not count).
bool isDateChanged(const QDateTime &selected, const QDateTime &initial);
bool isBackdating(const QDateTime &selected, const QDateTime &initial);
bool isCommentsValid(bool backdating, const QString &remarks);
// "<invoiceId>: <remarks trimmed>", or the id alone for blank remarks.
QString combinedRemarks(const QString &invoiceId, const QString &remarks);
// The reason sent with the one-time-code request.
QString reasonPrefix(const QString &invoiceId, const QString &remarks);
// The text after the last "-", or the whole text.
QString extractLastPart(const QString &text);
// The header badge: "Invoice: " and the id's last eight characters.
QString invoiceBadge(const QString &invoiceId);

// ---- preview texts

// Item names for the preview: tags removed, then the common entities decoded,
// trimmed; "Unknown Item" for what ends up empty.
QString cleanTextForPrint(const QString &text);

} // namespace CheckoutRules
