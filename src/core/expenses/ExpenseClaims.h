#pragma once

#include "core/format/Tone.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// One entered expense line. Never changed in place: an edit replaces it.
struct ExpenseItem
{
    QString claimType;
    double amount = 0.0; // UGX
    QString description;

    bool operator==(const ExpenseItem &) const = default;
};

// The picture a claim type is shown with; one distinct glyph per role.
enum class ExpenseIcon {
    Airtime,
    Meal,
    Electricity,
    Water,
    Vehicle,
    Internet,
    Licence,
    Fuel,
    Loading,
    GoodsTransport,
    Staff,
    Donation,
    Parking,
    StaffWelfare,
    Office,
    LoadingExpense,
    Director,
    Receipt,
    Telephone,
    Security,
    Rent,
    Salary,
    Bank,
    RubberBand,
    Accommodation,
    Printer,
    Computer,
    LoanInterest,
    Vat,
    GeneralExpense,
    Document,
};
inline constexpr int kExpenseIconCount = static_cast<int>(ExpenseIcon::Document) + 1;

// The rules of the expense claim sheet's Add tab, kept free of widgets.
namespace ExpenseClaims {

struct DefaultClaimType
{
    QString name;
    ExpenseIcon icon;
};

// The 33 built-in claim types, in their order: the fallback list when the
// server cannot be asked, and the first step of the icon lookup.
const QList<DefaultClaimType> &defaultClaimTypes();
QStringList defaultClaimTypeNames();

// Exact built-in name first, then keywords of the lower-cased name, else the
// general expense icon.
ExpenseIcon iconForClaimType(const QString &name);
// Keywords of the lower-cased name; navy when none matches.
Tone claimTypeTone(const QString &name);

// Claim types whose lower-cased name contains the lower-cased search text, in
// list order; an empty search offers all.
QStringList matchingClaimTypes(const QStringList &claimTypes, const QString &search);

// A decimal number with optional blanks around it; no thousands separator.
// Nothing for any other text, and for values that are not finite.
std::optional<double> parseAmount(const QString &text);

// The checks of "Add Expense Item", in order; the first failure's message.
struct NewLineCheck
{
    std::optional<ExpenseItem> item;
    QString error; // set when item is empty
};
NewLineCheck checkNewLine(const QString &claimType, const QString &amountText, const QString &description);

// The amount field of a line opened for editing: the amount as a plain decimal
// with the fraction it has, so that saving an untouched line keeps its amount.
QString editAmountText(double amount);
// "Save" of an opened line: the typed amount under the rule of a new line (a
// decimal number above 0); nothing when it breaks that rule, and the line
// then stays open.
std::optional<double> editedAmount(const QString &text);
// The position of the first line whose amount is not above 0, if any: such a
// line is never posted (it would lower the claim's total).
std::optional<int> firstInvalidLine(const QList<ExpenseItem> &items);
inline constexpr const char *kInvalidAmount = "Please enter a valid amount";

// Sum of the amounts to the cent, in list order, from 0.
double totalOf(const QList<ExpenseItem> &items);

// "EXP-" and the moment as "yyyyMMddHHmmss".
QString referenceNumber(const QDateTime &at);
// The body of create_self_expense: items, posting_date, reference_no, grand_total.
QJsonObject postBody(const QList<ExpenseItem> &items, const QString &postingDate, const QString &referenceNo);
// The error text of a refused post: message.exc, message.error, the top-level
// exc, else "Unknown error occurred"; values that are not text are written as text.
QString postErrorText(const QJsonObject &reply);

} // namespace ExpenseClaims
