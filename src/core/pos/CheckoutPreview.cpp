/*
 * Turns the state of a checkout form into a top-to-bottom list of styled blocks, and turns such a
 * list into plain text lines. build picks one of two layouts; each reads the form, the cart
 * request and the company details, and appends blocks to a local list that it returns. The layouts
 * share helpers for dates, names, item tables and the footer, and the block factories fill in the
 * fields of each kind. Nothing is kept between calls, so a list shows the form as it was when
 * built and must be built again after the form changes. The describe functions walk a finished
 * list and go down into boxes.
 */
#include "core/pos/CheckoutPreview.h"

#include "core/pos/CheckoutForm.h"
#include "core/pos/CheckoutRules.h"
#include "core/company/CompanyInfo.h"
#include "core/documents/PrintInvoice.h"
#include "core/format/Cents.h"
#include "core/format/TypedFigure.h"
#include "core/format/Whole.h"

#include <QDateTime>
#include <QLocale>
#include <cmath>

namespace CheckoutPreview {

namespace {

// A fixed locale keeps the dates independent of the machine's own regional settings.
const QLocale kLocale(QLocale::English, QLocale::UnitedStates);

// Money as the sale books it: to the cent, "UGX 2.50" never "UGX 3".
QString ugx(double amount)
{
    return Cents::ugx(amount);
}

// Upper-case MM is the month in these patterns; lower-case mm would print the minutes.
QString dateText(const QDateTime &d)
{
    return kLocale.toString(d, QStringLiteral("dd/MM/yyyy"));
}

// HH without an AM/PM mark is the 24-hour clock: five past three in the afternoon reads 15:05.
QString timeText(const QDateTime &d)
{
    return kLocale.toString(d, QStringLiteral("dd/MM/yyyy HH:mm"));
}

QString printedText(const QDateTime &d)
{
    return QStringLiteral("Printed: ") + kLocale.toString(d, QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

// A cart line's name as the preview prints it: plain text.
QString lineName(const CheckoutLine &line)
{
    return CheckoutRules::cleanTextForPrint(line.name);
}

// A quantity that Whole::fromReal gives no whole number for prints as 0. Only the quantity text
// goes through here; the amount in the receipt table is worked out from the quantity itself.
QString wholePart(double quantity)
{
    return QString::number(Whole::fromReal(quantity).value_or(0));
}

// The name held by the form wins; the one that came with the request is used only while the form's
// is empty. If both are empty the row still appears, with an empty value.
QString customerText(const CheckoutForm &form)
{
    const QString state = form.customerName();
    return !state.isEmpty() ? state : form.request().customerName;
}

QString salesPersonText(const CheckoutForm &form)
{
    const auto p = form.selectedSalesPerson();
    return p ? p->fullName : QStringLiteral("N/A");
}

// The company name is printed unconditionally, the other lines only when filled in. Phone and
// email also count as absent when they hold exactly "N/A"; the address has no such test. Each
// optional line brings its own gap in front, so a skipped line leaves no double gap.
void companyHeader(Blocks &out, const CompanyInfo &company)
{
    const Style lines = Style::of(10, Weight::Normal, Ink::Label);
    out.push_back(Block::textBlock(company.companyName, Style::of(14, Weight::Bold), Align::Center));
    if (!company.address.isEmpty()) {
        out.push_back(Block::space(2));
        out.push_back(Block::textBlock(company.address, lines, Align::Center));
    }
    if (!company.mobileNos.isEmpty() && company.mobileNos != QLatin1String("N/A")) {
        out.push_back(Block::space(2));
        out.push_back(Block::textBlock(company.mobileNos, lines, Align::Center));
    }
    if (!company.email.isEmpty() && company.email != QLatin1String("N/A")) {
        out.push_back(Block::space(2));
        out.push_back(Block::textBlock(company.email, lines, Align::Center));
    }
}

Block fullItemsTable(const QList<CheckoutLine> &items)
{
    Block b;
    b.kind = Block::Kind::Table;
    // Both columns share the width by ratio: at 300 pixels the details get 4/6, that is 200, and
    // the amount 2/6, that is 100.
    b.table.columns = {Column{4, 0, Align::Left}, Column{2, 0, Align::Right}};
    const Style head = Style::of(10, Weight::Bold);
    b.table.header = {Cell{{CellLine{QStringLiteral("ITEM DETAILS"), head}}, Align::Left},
                      Cell{{CellLine{QStringLiteral("AMOUNT"), head}}, Align::Right}};
    const Style small = Style::of(9, Weight::Normal, Ink::Label);
    for (const CheckoutLine &l : items) {
        Cell left;
        left.lines.append(CellLine{lineName(l), Style::of(10, Weight::Bold), 2});
        // Unit and rate are one cell line with two texts, the rate following 8 pixels after the
        // unit, so they stay side by side rather than stacking like the name and the quantity.
        CellLine unit{QStringLiteral("UOM: ") + l.uom, small};
        unit.spaceBefore = 2;
        unit.second = QStringLiteral("Rate: ") + Cents::format(l.price);
        unit.secondStyle = small;
        unit.gap = 8;
        left.lines.append(unit);
        left.lines.append(CellLine{QStringLiteral("Qty: ") + wholePart(l.quantity), Style::of(9, Weight::Bold, Ink::Label)});
        Cell right{{CellLine{ugx(l.quantity * l.price), Style::of(10, Weight::Bold)}}, Align::Right};
        b.table.rows.append({left, right});
    }
    return b;
}

Block orderItemsTable(const QList<CheckoutLine> &items)
{
    Block b;
    b.kind = Block::Kind::Table;
    // The three fixed columns take 35 + 40 + 50 = 125 pixels and the item name gets all the rest:
    // 175 of a 300 pixel table.
    b.table.columns = {Column{0, 35, Align::Center}, Column{1, 0, Align::Left}, Column{0, 40, Align::Center},
                       Column{0, 50, Align::Center}};
    const Style head = Style::of(10, Weight::Bold);
    b.table.header = {Cell{{CellLine{QStringLiteral("S.No"), head}}, Align::Center},
                      Cell{{CellLine{QStringLiteral("ITEM"), head}}, Align::Left},
                      Cell{{CellLine{QStringLiteral("QTY"), head}}, Align::Center},
                      Cell{{CellLine{QStringLiteral("UOM"), head}}, Align::Center}};
    const Style cell = Style::of(10, Weight::Medium);
    // The serial number is the position in the cart, counted from 1; it does not come from the
    // cart line.
    int n = 0;
    for (const CheckoutLine &l : items) {
        ++n;
        b.table.rows.append({Cell{{CellLine{QString::number(n), cell}}, Align::Center},
                             Cell{{CellLine{lineName(l), cell, 2}}, Align::Left},
                             Cell{{CellLine{wholePart(l.quantity), cell}}, Align::Center},
                             Cell{{CellLine{l.uom, cell}}, Align::Center}});
    }
    return b;
}

void footer(Blocks &out, const QString &message, const QDateTime &now)
{
    out.push_back(Block::textBlock(message, Style::of(12, Weight::Bold, Ink::Label), Align::Center));
    out.push_back(Block::space(6));
    out.push_back(Block::textBlock(printedText(now), Style::of(9, Weight::Normal, Ink::Label), Align::Center));
}

} // namespace

// The factories set only the fields their kind uses and leave the others at the struct defaults,
// so a reader of a block must look at its kind before its fields.
Block Block::textBlock(const QString &text, Style style, Align align, int maxLines)
{
    Block b;
    b.kind = Kind::Text;
    b.text = text;
    b.style = style;
    b.align = align;
    b.maxLines = maxLines;
    return b;
}

Block Block::space(double h)
{
    Block b;
    b.kind = Kind::Space;
    b.height = h;
    return b;
}

Block Block::rule()
{
    Block b;
    b.kind = Kind::Rule;
    return b;
}

// The styles and the two-line limit are set here and not by the caller, so the detail rows of both
// layouts look alike. A long value, such as a remark, is cut after its second line.
Block Block::detail(const QString &label, const QString &value)
{
    Block b;
    b.kind = Kind::Detail;
    b.label = label;
    b.value = value;
    b.style = Style::of(10, Weight::Bold, Ink::Label);
    b.valueStyle = Style::of(10);
    b.maxLines = 2;
    return b;
}

// Unlike a detail row, the caller chooses both styles. wrapValue is meant for values of open
// length, such as the list of payment methods.
Block Block::pair(const QString &label, const QString &value, Style labelStyle, Style valueStyle, bool wrapValue)
{
    Block b;
    b.kind = Kind::Pair;
    b.label = label;
    b.value = value;
    b.style = labelStyle;
    b.valueStyle = valueStyle;
    b.wrapValue = wrapValue;
    return b;
}

// The choice depends on the company alone; nothing in the form changes the layout.
Blocks build(const CheckoutForm &form, const CompanyInfo &company, const QDateTime &now)
{
    return PrintInvoice::isOrderMode(company) ? buildOrderPreview(form, company, now)
                                              : buildFullReceiptPreview(form, company, now);
}

Blocks buildFullReceiptPreview(const CheckoutForm &form, const CompanyInfo &company, const QDateTime &now)
{
    const CheckoutRequest &in = form.request();
    const bool credit = form.isCreditSale();
    const double total = in.totalAmount;
    const double paid = form.totalPaid();
    // While a payment line's amount is no figure, nothing is counted from it:
    // what is paid shows none, and no verdict (paid, unpaid, change, what is
    // outstanding) is drawn from it.
    const bool read = form.amountsRead();
    Blocks out;

    // The rule and its gaps belong to the header and go with it, so without a header the receipt
    // starts directly at the "Served By:" row.
    if (company.showCompanyHeader()) {
        companyHeader(out, company);
        out.push_back(Block::space(6));
        out.push_back(Block::rule());
        out.push_back(Block::space(6));
    }

    // Filled in field by field because this kind has no factory.
    Block served;
    served.kind = Block::Kind::ServedBy;
    served.label = QStringLiteral("Served By:");
    served.value = in.employeeName;
    served.style = Style::of(11, Weight::Bold, Ink::Label);
    served.valueStyle = Style::of(11);
    // What the payment lines cover, in the words the printed receipt uses.
    if (credit) {
        // Tested first, so a credit sale keeps this badge whatever its payment lines add up to.
        served.badge = QStringLiteral("CREDIT SALE");
        served.badgeInk = Ink::Warning;
    } else if (!read) {
        served.badge.clear();
    } else if (Cents::of(paid) >= Cents::of(total)) {
        // Compared as whole cents, so 99.99 paid on 100.00 is 9999 against 10000 and falls through
        // to PARTIAL. Overpaying counts as paid, and so does a total of zero with nothing paid,
        // since 0 >= 0.
        served.badge = QStringLiteral("PAID");
        served.badgeInk = Ink::Accent;
    } else if (Cents::of(paid) > 0) {
        served.badge = QStringLiteral("PARTIAL");
        served.badgeInk = Ink::Warning;
    } else {
        served.badge = QStringLiteral("UNPAID");
        served.badgeInk = Ink::Negative;
    }
    out.push_back(served);
    out.push_back(Block::space(10));

    out.push_back(Block::textBlock(company.receiptTitle(), Style::of(14, Weight::Bold), Align::Center));
    out.push_back(Block::space(16));

    out.push_back(Block::detail(QStringLiteral("Receipt No.:"), CheckoutRules::extractLastPart(in.invoiceId)));
    out.push_back(Block::detail(QStringLiteral("Date:"), dateText(form.selectedDate())));
    // This is the moment of drawing, while the row above shows the posting date; for a backdated
    // sale the two show different days.
    out.push_back(Block::detail(QStringLiteral("Transaction Time:"), timeText(now)));
    // userRemarks is trimmed, so remarks made only of blanks give no row.
    if (!form.userRemarks().isEmpty())
        out.push_back(Block::detail(QStringLiteral("Remarks:"), form.userRemarks()));
    out.push_back(Block::detail(QStringLiteral("Customer:"), customerText(form)));
    out.push_back(Block::detail(QStringLiteral("Sales Person:"), salesPersonText(form)));
    out.push_back(Block::space(16));

    // An empty cart drops the whole table, its header row included; the gaps before and after it
    // stay.
    if (!in.cartItems.isEmpty())
        out.push_back(fullItemsTable(in.cartItems));
    out.push_back(Block::space(16));

    const Style label = Style::of(10, Weight::Normal, Ink::Label);
    const Style strong = Style::of(10, Weight::Bold);
    out.push_back(Block::pair(QStringLiteral("GRAND TOTAL:"), ugx(total), Style::of(12, Weight::Bold),
                              Style::of(12, Weight::Bold)));
    out.push_back(Block::space(8));
    // This row is shown for credit sales too.
    out.push_back(Block::pair(QStringLiteral("Paid:"), read ? ugx(paid) : TypedFigure::noFigure(), label,
                              Style::of(10, Weight::Bold, Ink::Positive)));
    // Paying 12,000 on 10,000 shows 2,000 change. This row and the outstanding box below never
    // appear together: one needs more paid than the total, the other less, and a credit sale gets
    // only the box.
    if (read && Cents::of(paid) > Cents::of(total) && !credit) {
        out.push_back(Block::space(3));
        out.push_back(Block::pair(QStringLiteral("Change:"), ugx(paid - total), label,
                                  Style::of(10, Weight::Bold, Ink::Negative)));
    }
    out.push_back(Block::space(6));
    if (!credit) {
        // The summary lists the lines as they book, with change already taken off, so its amounts
        // can add up to less than the "Paid:" row above.
        out.push_back(Block::pair(QStringLiteral("Payment Method:"), form.paymentMethodSummary(), label, strong, true));
        const QString refs = form.referenceNumbers();
        if (!refs.isEmpty()) {
            out.push_back(Block::space(4));
            out.push_back(Block::pair(QStringLiteral("Reference:"), refs, label, strong, true));
        }
    }
    // With 4,000 paid on 10,000 the box reads OUTSTANDING 6,000. A credit sale gets the box even
    // when an amount does not read, and shows the full total as BALANCE DUE without taking off
    // what the payment lines hold.
    if ((read && Cents::of(total) > Cents::of(paid)) || credit) {
        out.push_back(Block::space(8));
        Block box;
        box.kind = Block::Kind::Box;
        box.fill = Ink::WarningTint;
        const Style amber = Style::of(12, Weight::Bold, Ink::Warning);
        // The subtraction is done in whole cents and only the result turned back into an amount,
        // so no floating point remainder enters the figure.
        box.children.push_back(Block::pair(credit ? QStringLiteral("BALANCE DUE:") : QStringLiteral("OUTSTANDING:"),
                                           ugx(credit ? total : Cents::amount(Cents::of(total) - Cents::of(paid))), amber, amber));
        out.push_back(box);
    }
    out.push_back(Block::space(16));

    footer(out, company.receiptFooterMessage(), now);
    return out;
}

// The order layout has no company header, no served-by row and no prices per item; money appears
// only in the payment summary and the closing rows.
Blocks buildOrderPreview(const CheckoutForm &form, const CompanyInfo &company, const QDateTime &now)
{
    const CheckoutRequest &in = form.request();
    const bool credit = form.isCreditSale();
    const double total = in.totalAmount;
    const double paid = form.totalPaid();
    Blocks out;

    out.push_back(Block::textBlock(company.receiptTitle(), Style::of(16, Weight::Bold), Align::Center));
    out.push_back(Block::space(16));
    out.push_back(Block::rule());
    out.push_back(Block::space(12));

    out.push_back(Block::detail(QStringLiteral("Order No:"), CheckoutRules::extractLastPart(in.invoiceId)));
    out.push_back(Block::detail(QStringLiteral("Date:"), dateText(form.selectedDate())));
    if (!form.userRemarks().isEmpty())
        out.push_back(Block::detail(QStringLiteral("Remarks:"), form.userRemarks()));
    out.push_back(Block::detail(QStringLiteral("Customer:"), customerText(form)));
    out.push_back(Block::detail(QStringLiteral("Sales Person:"), salesPersonText(form)));
    // For a credit sale the payment rows are left out here, and the status row near the end takes
    // the place of the paid and balance rows.
    if (!credit) {
        out.push_back(Block::space(4));
        out.push_back(Block::detail(QStringLiteral("Payment Method:"), form.paymentMethodSummary()));
        const QString refs = form.referenceNumbers();
        if (!refs.isEmpty())
            out.push_back(Block::detail(QStringLiteral("Reference:"), refs));
    }
    out.push_back(Block::space(16));

    if (!in.cartItems.isEmpty())
        out.push_back(orderItemsTable(in.cartItems));
    out.push_back(Block::space(16));

    const Style label = Style::of(10, Weight::Normal, Ink::Label);
    out.push_back(Block::space(8));
    out.push_back(Block::pair(QStringLiteral("Total Amount:"), ugx(total), Style::of(11, Weight::Bold),
                              Style::of(11, Weight::Bold)));
    if (!credit) {
        const bool read = form.amountsRead();
        out.push_back(Block::pair(QStringLiteral("Amount Paid:"), read ? ugx(paid) : TypedFigure::noFigure(), label,
                                  Style::of(10, Weight::Bold, Ink::Positive)));
        // The sign picks the row: 100.00 less 120.00 paid is -2000 cents, shown as a change of
        // 20.00. Zero shows neither row, and an amount that does not read is forced to zero for
        // that reason.
        const qint64 diff = read ? Cents::of(total) - Cents::of(paid) : 0;
        if (diff > 0)
            out.push_back(Block::pair(QStringLiteral("Balance Due:"), ugx(Cents::amount(diff)), label,
                                      Style::of(10, Weight::Bold, Ink::Warning)));
        else if (diff < 0)
            out.push_back(Block::pair(QStringLiteral("Change Due:"), ugx(Cents::amount(-diff)), label,
                                      Style::of(10, Weight::Bold, Ink::Positive)));
    } else {
        const Style amber = Style::of(10, Weight::Bold, Ink::Warning);
        out.push_back(Block::pair(QStringLiteral("Status:"), QStringLiteral("Credit Sale - No payment required"), amber,
                                  amber, true));
    }
    out.push_back(Block::space(8));

    out.push_back(Block::space(12));
    // The closing words are fixed here, whereas the receipt takes its message from the company.
    footer(out, QStringLiteral("*** THANK YOU ***"), now);
    return out;
}

namespace {

// The switch has no default, so compilers that check enum switches can warn when a new alignment
// is added; the empty return covers a value outside the enum.
QString alignName(Align a)
{
    switch (a) {
    case Align::Left:
        return QStringLiteral("left");
    case Align::Center:
        return QStringLiteral("center");
    case Align::Right:
        return QStringLiteral("right");
    }
    return {};
}

// Two spaces join the two texts of one line and a slash joins the lines, so a row shows which
// texts share a line.
QString cellText(const Cell &c)
{
    QStringList parts;
    for (const CellLine &l : c.lines)
        parts.append(l.second.isEmpty() ? l.text : l.text + QStringLiteral("  ") + l.second);
    return parts.join(QStringLiteral(" / "));
}

QString rowText(const QList<Cell> &cells)
{
    QStringList parts;
    for (const Cell &c : cells)
        parts.append(cellText(c));
    return parts.join(QStringLiteral(" | "));
}

// Appends to the caller's list so that a box can add its children between its braces by calling
// this again with the same flag. Inks, line limits and wrapping are not written out, so changing
// only those leaves the lines the same.
void describeInto(QStringList &out, const Blocks &blocks, bool withSpaces)
{
    for (const Block &b : blocks) {
        switch (b.kind) {
        case Block::Kind::Text:
            // Only bold is marked, so medium and normal weight read alike. The text goes in with
            // the last arg call; put in earlier, a "%3" typed inside it would be replaced by a
            // later one.
            out.append(QStringLiteral("text %1%2 %3: %4")
                           .arg(b.style.size)
                           .arg(b.style.bold() ? QStringLiteral("b") : QString())
                           .arg(alignName(b.align), b.text));
            break;
        case Block::Kind::Space:
            if (withSpaces)
                out.append(QStringLiteral("space ") + QString::number(b.height));
            break;
        case Block::Kind::Rule:
            if (withSpaces)
                out.append(QStringLiteral("rule"));
            break;
        case Block::Kind::ServedBy:
            out.append(QStringLiteral("servedby %1 | %2 | %3").arg(b.label, b.value, b.badge));
            break;
        case Block::Kind::Detail:
            out.append(QStringLiteral("detail %1 | %2").arg(b.label, b.value));
            break;
        case Block::Kind::Pair:
            out.append(QStringLiteral("pair %1 | %2").arg(b.label, b.value));
            break;
        case Block::Kind::Box:
            out.append(QStringLiteral("box {"));
            describeInto(out, b.children, withSpaces);
            out.append(QStringLiteral("}"));
            break;
        case Block::Kind::Table:
            out.append(QStringLiteral("table ") + rowText(b.table.header));
            for (const QList<Cell> &row : b.table.rows)
                out.append(QStringLiteral("row ") + rowText(row));
            break;
        }
    }
}

} // namespace

QStringList describe(const Blocks &blocks)
{
    QStringList out;
    describeInto(out, blocks, true);
    return out;
}

// Gaps inside boxes are dropped as well, so changes to spacing alone do not alter this list.
QStringList describeContent(const Blocks &blocks)
{
    QStringList out;
    describeInto(out, blocks, false);
    return out;
}

} // namespace CheckoutPreview
