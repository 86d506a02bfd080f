#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// What a field that takes a figure (a quantity, a rate) makes of its text.
// The field keeps whatever was typed or pasted: a keystroke is never dropped,
// so "2.5" is never read as 25 nor "-4" as 4. Either the text is the figure,
// exactly as shown, or it is no figure and the reason is said beside the
// field, and nothing is added or posted while it stands.
namespace TypedFigure {

enum class Kind {
    Whole,   // digits only, at most twelve
    Decimal, // digits with at most one point, at most fifteen significant digits
    Money,   // a decimal with at most two digits after the point: no more than money has
};

struct Reading
{
    std::optional<double> value; // above 0 and exactly the text shown
    QString problem;             // why there is none; empty when there is a value

    bool ok() const { return value.has_value(); }
};

inline constexpr int kMaxWholeDigits = 12;
inline constexpr int kMaxSignificantDigits = 15;
inline constexpr int kMoneyDecimals = 2;

// Blanks around the figure and one leading "+" are allowed; nothing else
// that is not a digit (or, for a decimal, one point) is.
Reading read(const QString &text, Kind kind);

// The reasons, as shown beside a field.
QString emptyText();     // "Enter a number"
QString notAboveZero();  // "Must be above 0"
QString notWhole();      // "Whole numbers only"
QString notPlain();      // "Not a plain number": a letter, an exponent, a comma, a second point
QString tooLong();       // "Too many digits"
QString tooManyDecimals(); // "At most 2 decimals": an amount of money finer than a cent
// Why an amount field's text is no amount to pay or book (read as Money),
// with the reasons above; empty when it is one, and for a field left blank,
// which waits for one (its form confirms nothing without an amount anyway).
QString amountProblem(const QString &text);
// An amount field's text as the amount it books: above 0, at most two
// decimals, exactly as shown; nothing for any other text, a blank one too.
std::optional<double> amount(const QString &text);
// What a figure worked out from a field (a line's total, a grand total)
// shows while that field holds a text that is no figure: no number at all,
// rather than one counted from a value the field no longer shows.
QString noFigure(); // "—"
// Every reason, for a field to keep room for the longest.
QStringList reasons();

} // namespace TypedFigure
