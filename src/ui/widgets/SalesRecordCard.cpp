#include "ui/widgets/SalesRecordCard.h"
#include "core/format/Percent.h"
#include "ui/style/TextFit.h"
#include "ui/style/Icons.h"

#include "core/documents/ServerText.h"
#include "core/format/Json.h"
#include "core/sales/SalesRecords.h"
#include "ui/style/Palette.h"

#include <QJsonArray>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <algorithm>
#include <cmath>

namespace SalesRecordCard {

namespace {

using Icons::Glyph;

constexpr int kInset = 16;  // card edge to content
constexpr int kGapY = 5;    // between cards
constexpr int kIcon = 44;
constexpr int kRight = 170; // the amount column
constexpr int kLine1 = 14;
constexpr int kLine2 = 40;
constexpr int kLine3 = 66;

QFont font(int px, QFont::Weight weight = QFont::Normal)
{
    QFont f(QStringLiteral("Inter"));
    f.setPixelSize(px);
    f.setWeight(weight);
    return f;
}

bool isMissing(const QJsonValue &v)
{
    return v.isUndefined() || v.isNull();
}

QString textOr(const SalesRecord &r, const char *key, const QString &fallback)
{
    return ServerText::shown(r.value(QLatin1String(key)), key, fallback);
}

bool isTrue(const SalesRecord &r, const char *key)
{
    return r.value(QLatin1String(key)).toBool();
}

QRect cardRect(const QRect &row)
{
    return row.adjusted(kInset, kGapY, -kInset, -kGapY);
}

void frame(QPainter &p, const QRect &card, const QColor &border, bool hovered)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    p.fillPath(path, hovered ? QColor(Palette::nearWhite) : QColor(Qt::white));
    p.setPen(QPen(border, 1));
    p.drawPath(path);
}

void iconTile(QPainter &p, const QRect &tile, Glyph glyph, const QColor &color)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(tile), 10, 10);
    p.fillPath(path, tint(color, 0.1));
    Icons::paint(p, glyph, QRectF(tile).adjusted(11, 11, -11, -11), color);
}

// Elided text from `x` on the line whose top is `top`; answers where it ends.
int text(QPainter &p, int x, int top, int height, int maxWidth, const QString &s, const QFont &f, const QColor &c,
         Qt::TextElideMode elide = Qt::ElideRight)
{
    if (maxWidth <= 0)
        return x;
    const QFontMetrics fm(f);
    const QString shown = fm.elidedText(s, elide, maxWidth);
    p.setFont(f);
    p.setPen(c);
    const int w = std::min(fm.horizontalAdvance(shown), maxWidth);
    p.drawText(QRect(x, top, w + 1, height), Qt::AlignVCenter | Qt::AlignLeft, shown);
    return x + w;
}

// A rounded chip with an optional mark; answers its right edge.
int chip(QPainter &p, int x, int top, int limit, const QString &s, const QColor &fg, const QColor &bg,
         std::optional<Glyph> mark = std::nullopt, int px = 11)
{
    const QFont f = font(px, QFont::DemiBold);
    const QFontMetrics fm(f);
    const int h = px + 10;
    const int markW = mark ? px + 4 : 0;
    int w = fm.horizontalAdvance(s) + 16 + markW;
    w = std::min(w, limit - x);
    if (w < 24)
        return x;
    QPainterPath path;
    path.addRoundedRect(QRectF(x, top, w, h), h / 2.0, h / 2.0);
    p.fillPath(path, bg);
    int tx = x + 8;
    if (mark) {
        Icons::paint(p, *mark, QRectF(tx, top + 5, px, px), fg);
        tx += markW;
    }
    p.setFont(f);
    p.setPen(fg);
    p.drawText(QRect(tx, top, w - (tx - x) - 6, h), Qt::AlignVCenter | Qt::AlignLeft,
               fm.elidedText(s, Qt::ElideRight, w - (tx - x) - 6));
    return x + w;
}

// One mark of the third line: an icon and a text; answers where it ends.
int mark(QPainter &p, int x, int top, int limit, Glyph glyph, const QString &s, const QColor &c, bool dot)
{
    const QFont f = font(12, QFont::Medium);
    if (dot) {
        if (x + 14 > limit)
            return x;
        p.setPen(Qt::NoPen);
        p.setBrush(kGrey);
        p.drawEllipse(QPointF(x + 7, top + 10), 1.6, 1.6);
        x += 14;
    }
    if (x + 18 > limit)
        return x;
    Icons::paint(p, glyph, QRectF(x, top + 3, 14, 14), c);
    return text(p, x + 18, top, 20, limit - x - 18, s, f, c);
}

void chevron(QPainter &p, const QRect &card, int centreY)
{
    Icons::paint(p, Glyph::ChevronRight, QRectF(card.right() - 30, centreY - 9, 18, 18), kGrey);
}

// The amount and its caption at the right of a card.
void amountColumn(QPainter &p, const QRect &card, const QString &amount, const QColor &c, const QString &caption)
{
    const QRect col(card.right() - 36 - kRight, card.top() + kLine1, kRight, 24);
    p.setFont(font(16, QFont::Bold));
    p.setPen(c);
    p.drawText(col, Qt::AlignRight | Qt::AlignVCenter, QFontMetrics(p.font()).elidedText(amount, Qt::ElideLeft, kRight));
    if (!caption.isEmpty()) {
        p.setFont(font(11));
        p.setPen(kGrey);
        p.drawText(col.translated(0, 26), Qt::AlignRight | Qt::AlignVCenter, caption);
    }
}

// The amount column's width: its figure, its caption or the paid bar,
// whichever is widest, and at most kRight; the texts get the rest.
int amountRoom(const QString &amount, const QString &caption = {})
{
    const int figure = QFontMetrics(font(16, QFont::Bold)).horizontalAdvance(amount);
    const int under = caption.isEmpty() ? 0 : QFontMetrics(font(11)).horizontalAdvance(caption);
    return std::min(kRight, std::max({90, figure, under}));
}

int textRight(const QRect &card, int amountRoom)
{
    return card.right() - 36 - amountRoom - 12;
}

// The width a chip of `s` takes whole.
int chipWidth(const QString &s, int px = 11)
{
    return QFontMetrics(font(px, QFont::DemiBold)).horizontalAdvance(s) + 16;
}

QFont nameFont(int px)
{
    return font(px, QFont::Bold);
}

constexpr int kNamePx = 15;
constexpr int kSmallestNamePx = 12;
constexpr int kNameLine = kLine2 - kLine1; // a name's line of its own

// The width a name takes whole at `px`.
int nameWidth(const QString &name, int px)
{
    return TextFit::wholeWidth(nameFont(px), name);
}

// A record's name on its first line, the chip after it and a hint at the
// line's end. The name is the one thing a cashier looks for on the card, and
// it is read whole. Beside the amount it is set smaller first, to keep the
// chip beside it too; the chip then gets what is left, at least enough to
// read as a chip, else nothing, and the hint is left out before the name
// moves. Where the name is not whole beside the amount even set smaller, it
// takes a line of its own above the rest of the card, reaching over the
// amount column, in the largest size it is whole in; the rest of the card
// moves down a line, and the chip stands after the name where it is whole
// there, else at the start of the line below, beside the amount.
struct FirstLine
{
    TextFit::Fitted name;
    QRect nameRect;
    QRect chipRect; // empty: no chip
    QRect hintRect; // empty: no hint
    int shift = 0;  // how far the rest of the card moves down: kNameLine under a name on a line of its own
};

// The largest size, from kNamePx down, at which `name` is whole in `room`; the smallest when none.
int nameSizeIn(const QString &name, int room)
{
    return TextFit::pixelSize(name, room, kNamePx, kSmallestNamePx, nameFont);
}

// The name and the chip on a line from `x0` to `right`, with the name whole.
FirstLine nameAndChip(int x0, int top, int right, const QString &name, const QString &chipText)
{
    FirstLine l;
    const int line = right - x0;
    const int chip = chipText.isEmpty() ? 0 : chipWidth(chipText) + 8;
    int px = nameSizeIn(name, line - chip);
    if (nameWidth(name, px) > line - chip)
        px = nameSizeIn(name, line);
    l.name = {name, px};
    const int width = std::min(line, nameWidth(name, px));
    l.nameRect = QRect(x0, top + kLine1, width, 22);
    const int chipLeft = x0 + width + 8;
    if (chip > 0 && right - chipLeft >= 24)
        l.chipRect = QRect(chipLeft, top + kLine1 + 1, std::min(chip - 8, right - chipLeft), 21);
    return l;
}

// The first line of `card`, whose texts beside the amount column end at
// `limit`; `hint` is the width of the hint at the line's end (0: none).
FirstLine firstLine(const QRect &card, int limit, const QString &name, const QString &chipText, int hint = 0)
{
    const int x0 = card.left() + 72;
    const int top = card.top();
    const int smallest = nameWidth(name, kSmallestNamePx);
    for (const int reserve : {hint > 0 ? hint + 8 : 0, 0}) {
        if (x0 + smallest > limit - reserve)
            continue;
        FirstLine l = nameAndChip(x0, top, limit - reserve, name, chipText);
        if (reserve > 0)
            l.hintRect = QRect(limit - hint, top + kLine1 + 1, hint, 21);
        return l;
    }
    FirstLine l;
    l.shift = kNameLine;
    const int own = card.right() - 36 - 4; // clear of the chevron's column, as the marks are
    const int room = own - x0;
    if (smallest > room) {
        // Only on a card narrower than any window gives: the name keeps the
        // part that tells it apart.
        l.name = TextFit::number(name, room, kNamePx, kSmallestNamePx, nameFont);
        l.nameRect = QRect(x0, top + kLine1, std::max(0, room), 22);
        return l;
    }
    l.name = {name, nameSizeIn(name, room)};
    const int width = nameWidth(name, l.name.px);
    l.nameRect = QRect(x0, top + kLine1, width, 22);
    const int chip = chipText.isEmpty() ? 0 : chipWidth(chipText);
    int x = x0 + width + 8;
    if (chip > 0 && x + chip <= own) {
        l.chipRect = QRect(x, top + kLine1 + 1, chip, 21);
        x += chip + 8;
    } else if (chip > 0 && limit - x0 >= 24) {
        l.chipRect = QRect(x0, top + kLine1 + kNameLine + 1, std::min(chip, limit - x0), 21);
    }
    if (hint > 0 && x + hint <= own)
        l.hintRect = QRect(own - hint, top + kLine1 + 1, hint, 21);
    return l;
}

void drawName(QPainter &p, const QString &name, int px, const QRect &rect)
{
    p.setFont(nameFont(px));
    p.setPen(kText);
    p.drawText(rect.adjusted(0, 0, 1, 0), Qt::AlignVCenter | Qt::AlignLeft, name);
}

} // namespace

QColor statusColor(const QString &status)
{
    const QString s = status.toLower();
    if (s == QLatin1String("paid"))
        return kGreen;
    if (s == QLatin1String("unpaid"))
        return QColor(Palette::darkRed);
    if (s == QLatin1String("overdue"))
        return QColor(Palette::orange900);
    if (s == QLatin1String("partly paid"))
        return QColor(Palette::orange);
    if (SalesRecords::isCancelledStatus(status))
        return QColor(Palette::grey600);
    if (s == QLatin1String("returned"))
        return kNavy;
    if (s == QLatin1String("partially returned") || s == QLatin1String("overpaid"))
        return kAmber;
    return kSlate;
}

Glyph statusIcon(const QString &status)
{
    const QString s = status.toLower();
    if (s == QLatin1String("paid"))
        return Glyph::CheckCircle;
    if (s == QLatin1String("unpaid"))
        return Glyph::CrossCircle;
    if (s == QLatin1String("overdue"))
        return Glyph::Clock;
    if (s == QLatin1String("partly paid"))
        return Glyph::HalfCircle;
    if (SalesRecords::isCancelledStatus(status))
        return Glyph::Ban;
    if (s == QLatin1String("returned") || s == QLatin1String("partially returned"))
        return Glyph::Return;
    if (s == QLatin1String("overpaid"))
        return Glyph::Cash;
    return Glyph::Ledger;
}

QColor tint(const QColor &color, double alpha)
{
    QColor c = color;
    c.setAlphaF(static_cast<float>(alpha));
    return c;
}

QString money(double amount)
{
    return QStringLiteral("UGX ") + SalesRecords::formatCurrency(amount);
}

QString money(const QJsonValue &amount)
{
    return QStringLiteral("UGX ") + SalesRecords::formatCurrency(amount);
}

QString dateText(const QJsonValue &date, const std::optional<QDateTime> &fallback)
{
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    const QString pattern = QStringLiteral("dd MMM yyyy");
    if (isMissing(date))
        return fallback ? en.toString(*fallback, pattern) : QString();
    if (const std::optional<QDateTime> d = SalesRecords::parseLocalDateTime(date))
        return en.toString(*d, pattern);
    return Json::anyText(date);
}

InvoiceFigures InvoiceFigures::of(const SalesRecord &invoice)
{
    InvoiceFigures f;
    f.status = textOr(invoice, "status", QString());
    const QJsonValue display = invoice.value(QLatin1String("display_amount"));
    f.amount = !isMissing(display) ? SalesRecords::toDouble(display) : SalesRecords::amount(invoice, QStringLiteral("grand_total"));
    f.paid = SalesRecords::amount(invoice, QStringLiteral("paid_amount"));
    f.percentage = f.amount > 0 ? f.paid / f.amount * 100.0 : 0.0;
    f.percentText = Percent::text(f.percentage);
    // A voided invoice shows no payment progress and no amount in the paid green.
    const bool cancelled = SalesRecords::isCancelledStatus(f.status);
    f.showsBar = f.amount > 0 && f.status != QLatin1String("Returned") && f.status != QLatin1String("Partially Returned")
        && f.status != QLatin1String("Overpaid") && !cancelled;
    const bool hasRefund = isTrue(invoice, "has_refund");
    const bool overpaid = isTrue(invoice, "overpaid");
    const bool hasReturn = isTrue(invoice, "has_return");
    f.amountColor = cancelled ? statusColor(f.status)
                    : hasRefund ? kRefundAmountBlue : overpaid ? kAmber : hasReturn ? kNavy : kGreen;

    const QJsonValue user = invoice.value(QLatin1String("custom_user"));
    const QString customUser = user.isString() ? user.toString() : QString();
    f.userChip = customUser;
    const QJsonValue ownerValue = invoice.value(QLatin1String("owner"));
    const QString owner = ownerValue.isString() ? ownerValue.toString() : QString();
    if (!owner.isEmpty() && owner != customUser)
        f.createdBy = QStringLiteral("Created by: ") + owner;
    const double refundDue = SalesRecords::amount(invoice, QStringLiteral("refund_due"));
    const double overpayment = SalesRecords::amount(invoice, QStringLiteral("overpayment"));
    const double returned = SalesRecords::amount(invoice, QStringLiteral("returned_amount"));
    if (hasRefund && refundDue > 0)
        f.refundLine = QStringLiteral("Refund Due: ") + money(refundDue);
    if (overpaid && overpayment > 0 && !hasRefund)
        f.overpaidLine = QStringLiteral("Overpaid: ") + money(overpayment);
    if (hasReturn && returned > 0)
        f.returnedLine = QStringLiteral("Returned: ") + money(returned);
    return f;
}

QString referencesText(const SalesRecord &payment)
{
    const QJsonValue refs = payment.value(QLatin1String("references"));
    if (!refs.isArray() || refs.toArray().isEmpty())
        return QString();
    return QString::number(refs.toArray().size()) + QStringLiteral(" reference(s)");
}

QString referenceTitle(const QJsonObject &reference)
{
    for (const char *key : {"reference_name", "reference_doctype"})
        if (const std::optional<QString> title = ServerText::shown(reference.value(QLatin1String(key)), key))
            return *title;
    return QStringLiteral("Reference");
}

namespace {

// A payment card's first line: its name, the kind of payment, and the "View"
// hint at the far right while the name has the room.
FirstLine paymentFirstLine(const QRect &card, const SalesRecord &payment)
{
    const QString amount = money(SalesRecords::amount(payment, QStringLiteral("paid_amount")));
    const int limit = textRight(card, amountRoom(amount, QStringLiteral("Received")));
    const int view = QFontMetrics(font(10, QFont::DemiBold)).horizontalAdvance(QStringLiteral("View")) + 16 + 14;
    const QString kind = isTrue(payment, "is_refund") ? QStringLiteral("Refund") : QStringLiteral("Payment Received");
    return firstLine(card, limit, textOr(payment, "name", QStringLiteral("Payment")), kind, view);
}

FirstLine excessCashFirstLine(const QRect &card, const SalesRecord &entry)
{
    const QString amount = money(SalesRecords::amount(entry, QStringLiteral("amount")));
    const int limit = textRight(card, amountRoom(amount, QStringLiteral("Posted")));
    const QString kind = QStringLiteral("Excess Cash");
    return firstLine(card, limit, textOr(entry, "name", kind), kind);
}

} // namespace

int paymentHeight(const SalesRecord &payment, bool open, int rowWidth)
{
    const int shift = paymentFirstLine(cardRect(QRect(0, 0, rowWidth, kCardHeight)), payment).shift;
    if (referencesText(payment).isEmpty())
        return kCardHeight + shift;
    int h = kCardHeight + shift + kReferencesLine;
    if (open)
        h += static_cast<int>(payment.value(QLatin1String("references")).toArray().size()) * kReferenceRow + 8;
    return h;
}

QRect referencesLineRect(const QRect &row, const SalesRecord &payment)
{
    if (referencesText(payment).isEmpty())
        return {};
    const QRect card = cardRect(row);
    const int shift = paymentFirstLine(card, payment).shift;
    return QRect(card.left(), card.top() + kCardHeight - 2 * kGapY + shift, card.width(), kReferencesLine);
}

InvoiceHead invoiceHead(const QRect &row, const SalesRecord &invoice)
{
    const InvoiceFigures f = InvoiceFigures::of(invoice);
    const QRect card = cardRect(row);
    const int limit = textRight(card, amountRoom(money(f.amount)));
    const FirstLine l = firstLine(card, limit, textOr(invoice, "name", QString()), f.status);
    InvoiceHead h;
    h.name = l.name.text;
    h.namePx = l.name.px;
    h.nameRect = l.nameRect;
    h.shift = l.shift;
    h.status = f.status;
    h.statusWanted = f.status.isEmpty() ? 0 : chipWidth(f.status);
    // A status is read whole: where it would be cut it goes under the customer.
    h.statusInMarks = !f.status.isEmpty() && l.chipRect.width() < h.statusWanted;
    if (!h.statusInMarks)
        h.chipRect = l.chipRect;
    return h;
}

QList<InvoiceMark> invoiceMarks(const QRect &row, const SalesRecord &invoice)
{
    using K = InvoiceMark::Kind;
    const InvoiceFigures f = InvoiceFigures::of(invoice);
    QList<InvoiceMark> marks;
    const auto add = [&marks](K kind, const QString &text, bool dot) {
        if (!text.isEmpty())
            marks.append(InvoiceMark{kind, text, QRect(), dot, 0});
    };
    const InvoiceHead head = invoiceHead(row, invoice);
    if (head.statusInMarks)
        add(K::Status, f.status, false);
    add(K::Date, dateText(invoice.value(QLatin1String("posting_date")), std::nullopt), false);
    add(K::User, f.userChip, false);
    add(K::CreatedBy, f.createdBy, false);
    add(K::Refund, f.refundLine, true);
    add(K::Overpaid, f.overpaidLine, true);
    add(K::Returned, f.returnedLine, true);

    const QRect card = cardRect(row);
    const int x0 = card.left() + 72;
    // Below the amount and its paid bar only the bar's share stands at the
    // right of the third line; further lines reach the chevron.
    const int open = card.right() - 36 - 4;
    const int third = f.showsBar
                          ? card.right() - 36 - QFontMetrics(font(11, QFont::DemiBold)).horizontalAdvance(f.percentText) - 12
                          : open;
    // The text's font, and the room beside it in the mark: a chip's padding
    // and icon, a mark's icon. Widths are rounded up, as a text given its
    // rounded-down width is cut.
    const auto fontOf = [](K kind) {
        return kind == K::User || kind == K::Status ? font(11, QFont::DemiBold)
               : kind == K::CreatedBy               ? font(11)
                                                    : font(12, QFont::Medium);
    };
    const auto beside = [](K kind) {
        return kind == K::User ? 16 + 15 : kind == K::Status ? 16 : kind == K::CreatedBy ? 0 : 18;
    };
    const auto textWidth = [&fontOf](const InvoiceMark &m) {
        return TextFit::wholeWidth(fontOf(m.kind), m.text) + 1;
    };
    const auto bodyWidth = [&](const InvoiceMark &m) { return beside(m.kind) + textWidth(m); };
    int line = 0;
    int x = x0;
    for (InvoiceMark &m : marks) {
        const int limit = line == 0 ? third : open;
        const int gap = m.dot ? 4 + 14 : 8;
        if (x > x0 && x + gap + bodyWidth(m) > limit) {
            ++line;
            x = x0;
        }
        // A mark that starts a line needs no dot or gap before it.
        if (x == x0)
            m.dot = false;
        const int lead = x == x0 ? 0 : (m.dot ? 4 : 8);
        m.wanted = (m.dot ? 14 : 0) + bodyWidth(m);
        const int right = line == 0 ? third : open;
        m.rect = QRect(x + lead, card.top() + head.shift + kLine3 + line * kMarksLine, std::max(0, std::min(m.wanted, right - x - lead)), 20);
        // A chip keeps 6 of its padding after the text; the others end with it.
        const bool isChip = m.kind == K::User || m.kind == K::Status;
        const int room = m.rect.width() - (m.dot ? 14 : 0) - beside(m.kind) + (isChip ? 16 - 8 - 6 : 0);
        m.shown = QFontMetrics(fontOf(m.kind)).elidedText(m.text, Qt::ElideRight, std::max(0, room));
        x = m.rect.right() + 1;
    }
    return marks;
}

int invoiceHeight(const SalesRecord &invoice, int rowWidth)
{
    const QRect row(0, 0, rowWidth, kCardHeight);
    const int shift = invoiceHead(row, invoice).shift;
    const QList<InvoiceMark> marks = invoiceMarks(row, invoice);
    const int lines = marks.isEmpty() ? 1 : (marks.constLast().rect.top() - kGapY - shift - kLine3) / kMarksLine + 1;
    return kCardHeight + shift + (lines - 1) * kMarksLine;
}

void paintInvoice(QPainter &p, const QRect &row, const SalesRecord &invoice, bool hovered)
{
    const InvoiceFigures f = InvoiceFigures::of(invoice);
    const QColor color = statusColor(f.status);
    const QRect card = cardRect(row);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    frame(p, card, kBorder, hovered);
    iconTile(p, QRect(card.left() + 14, card.center().y() - kIcon / 2, kIcon, kIcon), statusIcon(f.status), color);

    const int x0 = card.left() + 72;
    const QString amount = money(f.amount);
    const int limit = textRight(card, amountRoom(amount));
    // The status chip's colour is also the icon's, so the number goes first.
    const InvoiceHead head = invoiceHead(row, invoice);
    drawName(p, head.name, head.namePx, head.nameRect);
    // Under a name on a line of its own the rest of the card stands a line lower.
    const int top = card.top() + head.shift;
    if (!head.chipRect.isEmpty())
        chip(p, head.chipRect.left(), head.chipRect.top(), head.chipRect.right() + 1, f.status, color, tint(color, 0.1));
    text(p, x0, top + kLine2, 20, limit - x0, textOr(invoice, "customer", QStringLiteral("Unknown Customer")), font(13),
         kSlate);

    for (const InvoiceMark &m : invoiceMarks(row, invoice)) {
        const QRect r = m.rect;
        const int end = r.left() + r.width();
        switch (m.kind) {
        case InvoiceMark::Kind::Status: chip(p, r.left(), r.top(), end, m.shown, color, tint(color, 0.1)); break;
        case InvoiceMark::Kind::Date: mark(p, r.left(), r.top(), end, Glyph::Calendar, m.shown, kGrey, false); break;
        case InvoiceMark::Kind::User:
            chip(p, r.left(), r.top(), end, m.shown, QColor(Palette::amber700), tint(kAmber, 0.15), Glyph::Person);
            break;
        case InvoiceMark::Kind::CreatedBy: text(p, r.left(), r.top(), 20, r.width(), m.shown, font(11), kGrey); break;
        case InvoiceMark::Kind::Refund: mark(p, r.left(), r.top(), end, Glyph::Cash, m.shown, kRefundBlue, m.dot); break;
        case InvoiceMark::Kind::Overpaid: mark(p, r.left(), r.top(), end, Glyph::Cash, m.shown, kAmber, m.dot); break;
        case InvoiceMark::Kind::Returned: mark(p, r.left(), r.top(), end, Glyph::Return, m.shown, kNavy, m.dot); break;
        }
    }

    amountColumn(p, card.adjusted(0, head.shift, 0, 0), amount, f.amountColor, QString());
    if (f.showsBar) {
        const QRectF track(card.right() - 36 - 90, top + kLine2 + 4, 90, 6);
        QPainterPath t;
        t.addRoundedRect(track, 3, 3);
        p.fillPath(t, kTrack);
        const double share = std::clamp(f.percentage / 100.0, 0.0, 1.0);
        if (share > 0) {
            QPainterPath filled;
            filled.addRoundedRect(QRectF(track.left(), track.top(), track.width() * share, track.height()), 3, 3);
            p.fillPath(filled, color);
        }
        p.setFont(font(11, QFont::DemiBold));
        p.setPen(color);
        p.drawText(QRect(int(track.left()), top + kLine3, 90, 20), Qt::AlignRight | Qt::AlignVCenter,
                   f.percentText);
    }
    chevron(p, card, card.center().y());
    p.restore();
}

void paintPayment(QPainter &p, const QRect &row, const SalesRecord &payment, bool open, const QDateTime &now,
                  bool hovered)
{
    const bool refund = isTrue(payment, "is_refund");
    const QColor color = refund ? kNavy : kGreen;
    const QRect card = cardRect(row);
    const int top = card.top();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The "View" hint stands at the far right of the first line. On a narrow
    // card the number needs the room more: the chevron says as well that the
    // card opens.
    const FirstLine first = paymentFirstLine(card, payment);
    frame(p, card, tint(color, 0.3), hovered);
    const int mid = top + (kCardHeight - 2 * kGapY + first.shift) / 2;
    iconTile(p, QRect(card.left() + 14, mid - kIcon / 2, kIcon, kIcon), refund ? Glyph::Cash : Glyph::CheckCircle,
             color);

    const int x0 = card.left() + 72;
    const QString amount = money(SalesRecords::amount(payment, QStringLiteral("paid_amount")));
    const QString received = QStringLiteral("Received");
    const int limit = textRight(card, amountRoom(amount, received));
    const QString kind = refund ? QStringLiteral("Refund") : QStringLiteral("Payment Received");
    drawName(p, first.name.text, first.name.px, first.nameRect);
    if (!first.chipRect.isEmpty())
        chip(p, first.chipRect.left(), first.chipRect.top(), first.chipRect.right() + 1, kind, color, tint(color, 0.1));
    if (!first.hintRect.isEmpty())
        chip(p, first.hintRect.left(), first.hintRect.top(), first.hintRect.right() + 1, QStringLiteral("View"), Qt::white,
             kNavy, Glyph::Eye, 10);
    const int lower = top + first.shift; // the lines under the name's
    text(p, x0, lower + kLine2, 20, limit - x0, textOr(payment, "party", QStringLiteral("Unknown")), font(13), kSlate);
    // The third line has nothing at its right but the chevron: the date and
    // the mode reach under the amount column.
    const int third = card.right() - 36 - 4;
    const int x = mark(p, x0, lower + kLine3, third, Glyph::Calendar,
                       dateText(payment.value(QLatin1String("posting_date")), now), kGrey, false);
    mark(p, x + 4, lower + kLine3, third, Glyph::Card, textOr(payment, "mode_of_payment", QStringLiteral("Cash")), kGrey,
         true);
    amountColumn(p, card.adjusted(0, first.shift, 0, 0), amount, color, received);
    chevron(p, card, mid);

    const QRect line = referencesLineRect(row, payment);
    if (!line.isEmpty()) {
        p.setPen(QPen(kBorder, 1));
        p.drawLine(line.left() + 14, line.top(), line.right() - 14, line.top());
        Icons::paint(p, open ? Glyph::ExpandLess : Glyph::ExpandMore,
                              QRectF(line.left() + 14, line.top() + 10, 18, 18), kNavy);
        text(p, line.left() + 38, line.top(), line.height(), line.width() - 52, referencesText(payment),
             font(12, QFont::DemiBold), kNavy);
        if (open) {
            int y = line.bottom() + 1;
            for (const QJsonValue &v : payment.value(QLatin1String("references")).toArray()) {
                const QJsonObject ref = v.toObject();
                const QRect r(line.left() + 14, y, line.width() - 28, kReferenceRow - 6);
                QPainterPath path;
                path.addRoundedRect(QRectF(r), 8, 8);
                p.fillPath(path, kTrack);
                const QString amount = money(ref.value(QLatin1String("allocated_amount")));
                const QFont amountFont = font(12, QFont::DemiBold);
                const int amountWidth = QFontMetrics(amountFont).horizontalAdvance(amount);
                // The invoice's number sets smaller before anything of it is cut.
                const QString title = referenceTitle(ref);
                const int room = r.width() - amountWidth - 36;
                const int px = TextFit::pixelSize(title, room, 12, 10, [](int size) { return font(size); });
                text(p, r.left() + 12, r.top(), r.height(), room, title, font(px), kSlate);
                p.setFont(amountFont);
                p.setPen(kNavy);
                p.drawText(r.adjusted(0, 0, -12, 0), Qt::AlignRight | Qt::AlignVCenter, amount);
                y += kReferenceRow;
            }
        }
    }
    p.restore();
}

ExcessCashLines excessCashLines(const QRect &row, const SalesRecord &entry, const QDateTime &now)
{
    ExcessCashLines l;
    const QRect card = cardRect(row);
    const int x0 = card.left() + 72;
    l.shift = excessCashFirstLine(card, entry).shift;
    const int top = card.top() + l.shift;
    // The second line stands beside the caption under the amount; the third
    // has nothing at its right but the chevron.
    const int second = card.right() - 36 - QFontMetrics(font(11)).horizontalAdvance(QStringLiteral("Posted")) - 12;
    const int third = card.right() - 36 - 4;
    const QString postedBy = QStringLiteral("Posted by: ") + textOr(entry, "owner", QStringLiteral("Unknown"));
    l.postedByPx = TextFit::pixelSize(postedBy, second - x0, l.postedByPx, 11, [](int px) { return font(px); });
    l.postedBy = QFontMetrics(font(l.postedByPx)).elidedText(postedBy, Qt::ElideRight, std::max(0, second - x0));
    l.postedByRect = QRect(x0, top + kLine2, std::max(0, second - x0), 20);
    const int date = 18 + QFontMetrics(font(12, QFont::Medium)).horizontalAdvance(
                              dateText(entry.value(QLatin1String("posting_date")), now));
    const QString centre = textOr(entry, "cost_center", QStringLiteral("Unknown"));
    l.centreWanted = QFontMetrics(font(11, QFont::DemiBold)).horizontalAdvance(centre) + 16 + 15;
    const int left = x0 + date + 8;
    l.centreRect = QRect(left, top + kLine3, std::max(0, std::min(l.centreWanted, third - left)), 21);
    return l;
}

int excessCashHeight(const SalesRecord &entry, int rowWidth)
{
    return kCardHeight + excessCashFirstLine(cardRect(QRect(0, 0, rowWidth, kCardHeight)), entry).shift;
}

void paintExcessCash(QPainter &p, const QRect &row, const SalesRecord &entry, const QDateTime &now, bool hovered)
{
    const QRect card = cardRect(row);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    frame(p, card, tint(kCyan, 0.3), hovered);
    iconTile(p, QRect(card.left() + 14, card.center().y() - kIcon / 2, kIcon, kIcon), Glyph::Cash, kCyan);
    const int x0 = card.left() + 72;
    const QString amount = money(SalesRecords::amount(entry, QStringLiteral("amount")));
    const QString posted = QStringLiteral("Posted");
    const QString kind = QStringLiteral("Excess Cash");
    const FirstLine first = excessCashFirstLine(card, entry);
    drawName(p, first.name.text, first.name.px, first.nameRect);
    if (!first.chipRect.isEmpty())
        chip(p, first.chipRect.left(), first.chipRect.top(), first.chipRect.right() + 1, kind, QColor(Palette::cyan800),
             tint(kCyan, 0.12));
    const ExcessCashLines lines = excessCashLines(row, entry, now);
    const int top = card.top() + lines.shift;
    text(p, x0, top + kLine2, 20, lines.postedByRect.width(), lines.postedBy, font(lines.postedByPx), kSlate);
    mark(p, x0, top + kLine3, lines.centreRect.left(), Glyph::Calendar,
         dateText(entry.value(QLatin1String("posting_date")), now), kGrey, false);
    chip(p, lines.centreRect.left(), top + kLine3, lines.centreRect.right() + 1,
         textOr(entry, "cost_center", QStringLiteral("Unknown")), QColor(Palette::cyan800), tint(kCyan, 0.12), Glyph::Store);
    amountColumn(p, card.adjusted(0, lines.shift, 0, 0), amount, kCyan, posted);
    chevron(p, card, card.center().y());
    p.restore();
}

} // namespace SalesRecordCard
