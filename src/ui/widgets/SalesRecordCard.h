#pragma once

#include "core/sales/SalesRecord.h"
#include "ui/style/Icons.h"
#include "ui/style/Palette.h"

#include <QColor>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QRect>
#include <QString>
#include <optional>

class QPainter;

// The record cards of the sales workspace (invoice, customer payment, excess
// cash), painted by the list delegates, and the status colours and icons the
// chips and breakdown share with them.
namespace SalesRecordCard {

inline const QColor kNavy{Palette::navy};
inline const QColor kGreen{Palette::green};
inline const QColor kAmber{Palette::amber};
inline const QColor kCyan{Palette::brightCyan};
inline const QColor kRefundBlue{Palette::mediumBlue};
inline const QColor kRefundAmountBlue{Palette::blue700};
inline const QColor kGrey{Palette::slate400};
inline const QColor kSlate{Palette::slate};
inline const QColor kText{Palette::slate900};
inline const QColor kBorder{Palette::slate200};
inline const QColor kTrack{Palette::slate100};

// By the status in any letter case; anything else (or none) is slate and the default icon.
QColor statusColor(const QString &status);
Icons::Glyph statusIcon(const QString &status);
// `color` with `alpha` (0..1) opacity.
QColor tint(const QColor &color, double alpha);

// "UGX " and the workspace's money text of the amount.
QString money(double amount);
QString money(const QJsonValue &amount);
// "dd MMM yyyy" of a server date; `fallback` (e.g. now) stands in for a missing
// one, an unreadable text is shown as it came.
QString dateText(const QJsonValue &date, const std::optional<QDateTime> &fallback);

// What the invoice card derives from its record.
struct InvoiceFigures
{
    QString status;
    double amount = 0.0;
    double paid = 0.0;
    double percentage = 0.0; // paid / amount * 100, 0 without an amount
    QString percentText;     // the paid share as the bar's label reads it: "99%" while anything is left
    bool showsBar = false;   // amount > 0 and not a returned or overpaid status
    QColor amountColor;
    QString userChip;  // `custom_user` when set
    QString createdBy; // "Created by: owner" when the owner is someone else
    QString refundLine;
    QString overpaidLine;
    QString returnedLine;
    static InvoiceFigures of(const SalesRecord &invoice);
};

// The references line of a payment: "2 reference(s)"; empty without references.
QString referencesText(const SalesRecord &payment);
QString referenceTitle(const QJsonObject &reference);

constexpr int kCardHeight = 104;
constexpr int kMarksLine = 22; // each line of marks below the third

// Where an invoice's card sets its number and its status on its first line:
// the number whole, set smaller first, beside the whole status chip; where
// both do not fit, the status goes first among the marks under the customer.
// A number that is not whole beside the amount even set smaller takes a line
// of its own above the rest of the card, which moves down a line; the status
// then stands after the number, or at the start of the line below, beside
// the amount, where it is whole there. (Only on a card narrower than any
// window gives is the number cut, before its last part.)
struct InvoiceHead
{
    QString name; // as shown
    int namePx = 15;
    QRect nameRect;
    int shift = 0; // how far the lines under the number move down
    QString status;
    QRect chipRect; // empty when the status stands among the marks
    int statusWanted = 0; // the width its chip takes whole
    bool statusInMarks = false;
};
InvoiceHead invoiceHead(const QRect &row, const SalesRecord &invoice);

// One mark under an invoice's customer: its status when the first line has
// no room for it, its date, the user it is credited to, who created it, and
// its refund, overpayment and return.
struct InvoiceMark
{
    enum class Kind { Status, Date, User, CreatedBy, Refund, Overpaid, Returned };
    Kind kind = Kind::Date;
    QString text;
    QRect rect;      // from its dot, when it has one, to its end
    bool dot = false; // a dot parts it from the mark before it on its line
    int wanted = 0;  // the width it takes whole
    QString shown;   // its text as drawn in its place
};
// Where the marks of an invoice's card in `row` stand: on the third line,
// under the amount column too, and on lines below it for those that do not
// fit there whole.
QList<InvoiceMark> invoiceMarks(const QRect &row, const SalesRecord &invoice);
// The height of an invoice's card in a row `rowWidth` wide: a line more for
// each line of marks below the third.
int invoiceHeight(const SalesRecord &invoice, int rowWidth);
constexpr int kReferencesLine = 38;
constexpr int kReferenceRow = 40;

// A payment's card in a row `rowWidth` wide: a line more under a number on a
// line of its own, and its references line and open references.
int paymentHeight(const SalesRecord &payment, bool open, int rowWidth);
// Where a tap toggles the payment's references (empty without references).
QRect referencesLineRect(const QRect &row, const SalesRecord &payment);

// Where an excess-cash entry's card in `row` sets who posted it (under the
// name, beside the caption under its amount, set smaller before it is cut)
// and its cost centre (after its date, reaching under the amount column).
// Its name, like an invoice's number, takes a line of its own where it is
// not whole beside the amount.
struct ExcessCashLines
{
    int shift = 0; // how far the lines under the name move down
    QString postedBy; // as shown
    int postedByPx = 13;
    QRect postedByRect;
    QRect centreRect; // the cost centre's chip
    int centreWanted = 0; // the width the chip takes whole
};
ExcessCashLines excessCashLines(const QRect &row, const SalesRecord &entry, const QDateTime &now);
int excessCashHeight(const SalesRecord &entry, int rowWidth);

void paintInvoice(QPainter &p, const QRect &row, const SalesRecord &invoice, bool hovered);
void paintPayment(QPainter &p, const QRect &row, const SalesRecord &payment, bool open, const QDateTime &now,
                  bool hovered);
void paintExcessCash(QPainter &p, const QRect &row, const SalesRecord &entry, const QDateTime &now, bool hovered);

} // namespace SalesRecordCard
