/*
 * Checks and shapes expense lines for posting, and picks an icon and a tone for a claim type from
 * fixed tables. Typed amounts run through parseAmount in both checkNewLine and editedAmount, so
 * new and edited lines obey one rule. Accepted items then go to postBody, which takes its grand
 * total from totalOf. postBody checks nothing itself, so a caller has to run firstInvalidLine
 * beforehand to keep out amounts that are not above 0.
 */
#include "core/expenses/ExpenseClaims.h"

#include "core/format/TypedFigure.h"
#include "core/format/Cents.h"
#include "core/format/Decimal.h"
#include "core/format/Json.h"

#include <QJsonArray>
#include <cmath>

namespace ExpenseClaims {

namespace {

// One rule of the icon table: any single keyword found in the name is enough to select the icon.
struct KeywordIcon
{
    QStringList keywords;
    ExpenseIcon icon;
};

struct KeywordColour
{
    QStringList keywords;
    Tone tone;
};

// Only the name is lower-cased by the callers, so keywords must be written in lower case. They
// match anywhere in the text, inside longer words too: "tax" is also found in "taxi".
bool containsAny(const QString &lower, const QStringList &keywords)
{
    for (const QString &k : keywords)
        if (lower.contains(k))
            return true;
    return false;
}

} // namespace

const QList<DefaultClaimType> &defaultClaimTypes()
{
    using I = ExpenseIcon;
    // Built once on first use and kept until the program ends, so the returned reference stays
    // valid for callers.
    static const QList<DefaultClaimType> types = {
        {QStringLiteral("Airtime"), I::Airtime},
        {QStringLiteral("Lunch"), I::Meal},
        {QStringLiteral("Electricity Expenses"), I::Electricity},
        {QStringLiteral("Water Bills"), I::Water},
        {QStringLiteral("Operation Transport"), I::Vehicle},
        {QStringLiteral("Internet Bills"), I::Internet},
        {QStringLiteral("OFFLOADING LICENCE FEE"), I::Licence},
        {QStringLiteral("Motor Vehicle Repairs and Maintenance"), I::Vehicle},
        {QStringLiteral("Motor vehicle Fuel Expenses"), I::Fuel},
        {QStringLiteral("Loading and Offloading Fee"), I::Loading},
        {QStringLiteral("Transport for Goods"), I::GoodsTransport},
        {QStringLiteral("Staff Allowance"), I::Staff},
        {QStringLiteral("Donation"), I::Donation},
        {QStringLiteral("Street parking fee"), I::Parking},
        {QStringLiteral("Staff welfare Allowance"), I::StaffWelfare},
        {QStringLiteral("Office Maintenance expense"), I::Office},
        {QStringLiteral("Loading and Offloading expense"), I::LoadingExpense},
        {QStringLiteral("Director's Expense"), I::Director},
        {QStringLiteral("PAYE Charges"), I::Receipt},
        {QStringLiteral("Telephone/airtime"), I::Telephone},
        {QStringLiteral("Security Expense"), I::Security},
        {QStringLiteral("Office rent"), I::Rent},
        {QStringLiteral("Salary"), I::Salary},
        {QStringLiteral("Bank Charges"), I::Bank},
        {QStringLiteral("Rubber Band"), I::RubberBand},
        {QStringLiteral("Accommodation"), I::Accommodation},
        {QStringLiteral("Printing and Stationary"), I::Printer},
        {QStringLiteral("Computer Repair and Maintenance"), I::Computer},
        {QStringLiteral("LOAN INTEREST"), I::LoanInterest},
        {QStringLiteral("VAT EXPENSE"), I::Vat},
        {QStringLiteral("Other Expenses"), I::GeneralExpense},
        {QStringLiteral("Vehicle Expenses"), I::Vehicle},
        {QStringLiteral("Tax filing"), I::Document},
    };
    return types;
}

QStringList defaultClaimTypeNames()
{
    QStringList names;
    for (const DefaultClaimType &t : defaultClaimTypes())
        names << t.name;
    return names;
}

ExpenseIcon iconForClaimType(const QString &name)
{
    // This comparison is case-sensitive: "Salary" gets the Salary icon here, while "salary" goes
    // on to the keywords and gets Staff.
    for (const DefaultClaimType &t : defaultClaimTypes())
        if (t.name == name)
            return t.icon;
    using I = ExpenseIcon;
    // The first matching row wins, so row order is part of the rule. "Fuel for transport" meets
    // "transport" before "fuel" and gets Vehicle; moving a row can change the icon of names
    // holding several keywords.
    static const QList<KeywordIcon> rows = {
        {{QStringLiteral("airtime"), QStringLiteral("telephone")}, I::Airtime},
        {{QStringLiteral("lunch"), QStringLiteral("food")}, I::Meal},
        {{QStringLiteral("electricity")}, I::Electricity},
        {{QStringLiteral("water")}, I::Water},
        {{QStringLiteral("transport"), QStringLiteral("vehicle")}, I::Vehicle},
        {{QStringLiteral("internet")}, I::Internet},
        {{QStringLiteral("fuel")}, I::Fuel},
        {{QStringLiteral("staff"), QStringLiteral("salary")}, I::Staff},
        {{QStringLiteral("office"), QStringLiteral("rent")}, I::Office},
        {{QStringLiteral("bank")}, I::Bank},
        {{QStringLiteral("accommodation")}, I::Accommodation},
        {{QStringLiteral("loading"), QStringLiteral("offloading")}, I::Loading},
        {{QStringLiteral("security")}, I::Security},
        {{QStringLiteral("donation")}, I::Donation},
        {{QStringLiteral("parking")}, I::Parking},
        {{QStringLiteral("printing"), QStringLiteral("stationary")}, I::Printer},
        {{QStringLiteral("computer")}, I::Computer},
        {{QStringLiteral("loan")}, I::Receipt},
        {{QStringLiteral("vat"), QStringLiteral("tax")}, I::Receipt},
    };
    const QString lower = name.toLower();
    for (const KeywordIcon &row : rows)
        if (containsAny(lower, row.keywords))
            return row.icon;
    return I::GeneralExpense;
}

Tone claimTypeTone(const QString &name)
{
    // Built-in names have no exact step here and go through the keywords like others: "LOAN
    // INTEREST" matches "loan" and gives Warning, while "Donation" matches nothing and gets the
    // final Accent. Here too the first matching row decides.
    static const QList<KeywordColour> rows = {
        {{QStringLiteral("airtime"), QStringLiteral("telephone")}, Tone::Accent},
        {{QStringLiteral("lunch"), QStringLiteral("food")}, Tone::Negative},
        {{QStringLiteral("electricity")}, Tone::Warning},
        {{QStringLiteral("water")}, Tone::Info},
        {{QStringLiteral("transport"), QStringLiteral("vehicle")}, Tone::Warning},
        {{QStringLiteral("internet")}, Tone::Negative},
        {{QStringLiteral("fuel")}, Tone::Warning},
        {{QStringLiteral("staff"), QStringLiteral("salary")}, Tone::Positive},
        {{QStringLiteral("office"), QStringLiteral("rent")}, Tone::Accent},
        {{QStringLiteral("bank")}, Tone::Positive},
        {{QStringLiteral("accommodation")}, Tone::Negative},
        {{QStringLiteral("loan"), QStringLiteral("vat")}, Tone::Warning},
    };
    const QString lower = name.toLower();
    for (const KeywordColour &row : rows)
        if (containsAny(lower, row.keywords))
            return row.tone;
    return Tone::Accent;
}

QStringList matchingClaimTypes(const QStringList &claimTypes, const QString &search)
{
    // Case is folded only for the comparison; the result keeps the original spelling, which the
    // exact step of iconForClaimType depends on.
    const QString needle = search.toLower();
    QStringList out;
    for (const QString &t : claimTypes)
        if (t.toLower().contains(needle))
            out << t;
    return out;
}

std::optional<double> parseAmount(const QString &text)
{
    // Never a figure other than the one typed: no sign, exponent or digits
    // beyond what the amount posted keeps.
    return TypedFigure::amount(text);
}

NewLineCheck checkNewLine(const QString &claimType, const QString &amountText, const QString &description)
{
    NewLineCheck out;
    // The chain stops at the first empty field, so a form with several gaps reports one message at
    // a time. The amount is parsed only once all three fields are filled.
    if (claimType.isEmpty())
        out.error = QStringLiteral("Please select a claim type");
    else if (amountText.isEmpty())
        out.error = QStringLiteral("Please enter an amount");
    else if (description.isEmpty())
        out.error = QStringLiteral("Please enter a description");
    if (!out.error.isEmpty())
        return out;
    const std::optional<double> amount = parseAmount(amountText);
    // Parsing alone is not enough, since 0 could be read as a number yet must not become a line.
    if (!amount || !(*amount > 0.0)) {
        out.error = QString::fromLatin1(kInvalidAmount);
        return out;
    }
    // The item is set only on this path, where the error is still empty, so callers can tell the
    // outcome from either member.
    out.item = ExpenseItem{claimType, *amount, description};
    return out;
}

QString editAmountText(double amount)
{
    return Cents::fieldText(amount);
}

std::optional<double> editedAmount(const QString &text)
{
    const std::optional<double> amount = parseAmount(text);
    // The same condition as in checkNewLine; keep the two in step, or an edit could store an
    // amount that a new line would be refused.
    if (!amount || !(*amount > 0.0))
        return std::nullopt;
    return amount;
}

std::optional<int> firstInvalidLine(const QList<ExpenseItem> &items)
{
    for (int i = 0; i < items.size(); ++i) {
        // Written as "not above 0" rather than "0 or less" so that NaN, for which every ordering
        // comparison is false, is reported as well.
        if (!(items.at(i).amount > 0.0))
            return i;
    }
    return std::nullopt;
}

double totalOf(const QList<ExpenseItem> &items)
{
    // In cents, as each line is shown: the total is the sum of the lines' figures.
    qint64 total = 0;
    // Each amount becomes whole cents before it is added, so binary fractions do not build up: 0.1
    // and 0.2 give 10 + 20 = 30 cents, thus 0.3, where adding the doubles gives
    // 0.30000000000000004.
    for (const ExpenseItem &i : items)
        total = Cents::plus(total, Cents::of(i.amount));
    return Cents::amount(total);
}

QString referenceNumber(const QDateTime &at)
{
    // The moment is written in its own time zone and to the second, so two calls with moments
    // inside the same second give the same reference.
    return QStringLiteral("EXP-") + at.toString(QStringLiteral("yyyyMMddHHmmss"));
}

QJsonObject postBody(const QList<ExpenseItem> &items, const QString &postingDate, const QString &referenceNo)
{
    QJsonArray lines;
    for (const ExpenseItem &i : items) {
        QJsonObject line;
        line.insert(QStringLiteral("amount"), i.amount);
        line.insert(QStringLiteral("description"), i.description);
        line.insert(QStringLiteral("claim_type"), i.claimType);
        lines.append(line);
    }
    QJsonObject body;
    body.insert(QStringLiteral("items"), lines);
    body.insert(QStringLiteral("posting_date"), postingDate);
    body.insert(QStringLiteral("reference_no"), referenceNo);
    // Computed from the very items listed above instead of being passed in, so the total cannot
    // come from another list; no items give an empty array and a total of 0.
    body.insert(QStringLiteral("grand_total"), totalOf(items));
    return body;
}

QString postErrorText(const QJsonObject &reply)
{
    // A `message` that is not an object turns into an empty one here, so its two lookups find
    // nothing and the top-level `exc` is tried next.
    const QJsonObject message = reply.value(QStringLiteral("message")).toObject();
    for (const QJsonValue &v : {message.value(QStringLiteral("exc")), message.value(QStringLiteral("error")),
                                reply.value(QStringLiteral("exc"))}) {
        // Presence decides, not content: with `exc` null and `error` "No budget" the result is "No
        // budget", but an empty `exc` text would already end the search.
        if (!v.isNull() && !v.isUndefined())
            return Json::anyText(v);
    }
    return QStringLiteral("Unknown error occurred");
}

} // namespace ExpenseClaims
