/*
 * Draws the rows of the sales breakdown list: a card for each user and, below an open card, one
 * row per invoice. sizeHint() and paint() both read the row's kind from the model and must agree
 * on the measures, which is why both use the constants below. The gap between groups belongs to
 * the last row of a group, which is the card itself when no invoices follow. paint() saves the
 * painter and hands over to paintCard() or paintInvoice(), which lay out their content from the
 * right edge inwards and give the names what remains.
 */
#include "ui/reports/SalesSummarySheetDelegate.h"

#include "core/reports/SalesSummary.h"

#include "ui/style/Palette.h"
#include "core/documents/ServerText.h"
#include "core/format/Json.h"
#include "core/reports/SalesSummaryBreakdownModel.h"
#include "ui/style/Icons.h"
#include "ui/style/ShellStyle.h"
#include "ui/widgets/SalesRecordCard.h"

#include <QPainter>
#include <QPainterPath>

namespace {

using Kind = SalesSummaryBreakdownModel::Kind;

const QColor kNavy = QColor::fromRgba(Palette::navy);
const QColor kGreen = QColor::fromRgba(Palette::green);
const QColor kAmber = QColor::fromRgba(Palette::amber);
const QColor kSky = QColor::fromRgba(Palette::skyBlue);

// These measures decide both the row heights and the positions in the paint functions. A change to
// one moves the drawing and the height together, but the literal offsets inside the paint
// functions have to be checked by hand.
constexpr int kCardGap = 10;  // below each card group
constexpr int kPad = 14;
constexpr int kTopRow = 40;
constexpr int kFigures = 38;
constexpr int kRateBlock = 34;
constexpr int kInvoiceRow = 54;

// Low leaves the switch and shares the final return, so amber is also the result for any value
// that the cases do not name.
QColor bandColour(double rate)
{
    switch (SalesSummary::rateBand(rate)) {
    case SalesSummary::RateBand::High:
        return kGreen;
    case SalesSummary::RateBand::Middle:
        return kSky;
    case SalesSummary::RateBand::Low:
        break;
    }
    return kAmber;
}

// Shortens the text with an ellipsis to the width of its box, so long names do not run into the
// chip or the amount. It leaves its font and pen set on the painter, so callers set Qt::NoPen
// again before they fill a shape.
void text(QPainter &p, const QRectF &r, const QFont &f, const QColor &c, const QString &s, int flags)
{
    p.setFont(f);
    p.setPen(c);
    p.drawText(r, flags, QFontMetricsF(f).elidedText(s, Qt::ElideRight, r.width()));
}

void paintCard(QPainter &p, const QRectF &area, const SalesSummaryBreakdownModel &model, int userIndex, bool hasOpenRows)
{
    const QJsonObject &user = model.user(userIndex);
    const QString name = SalesSummary::displayName(user);
    const QString email = SalesSummary::userKey(user);
    const SalesSummaryUserTotals t = model.totals(userIndex);
    // `open` is the user's stored state and picks the arrow, while `hasOpenRows` says whether an
    // invoice row really follows. An expanded user without invoices shows the \"less\" arrow but
    // still keeps the gap below the card.
    const bool open = model.isExpanded(email);

    QRectF card = area.adjusted(0, 0, 0, hasOpenRows ? 0 : -kCardGap);
    QPainterPath path;
    // The half-pixel inset puts the one-pixel border on pixel centres, so it stays sharp under
    // antialiasing and inside the row.
    path.addRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    p.fillPath(path, Qt::white);
    p.setPen(QPen(ShellStyle::kBorder, 1));
    p.drawPath(path);

    const QRectF inner = card.adjusted(kPad, kPad, -kPad, -kPad);
    // Top row: avatar, name over e-mail, chip, indicator.
    const QRectF avatar(inner.left(), inner.top(), kTopRow, kTopRow);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(kNavy.red(), kNavy.green(), kNavy.blue(), 30));
    p.drawEllipse(avatar);
    text(p, avatar, ShellStyle::font(16, QFont::Bold), kNavy, SalesSummary::avatarInitial(name), Qt::AlignCenter);

    const QRectF indicator(inner.right() - 24, inner.top() + 8, 24, 24);
    Icons::paint(p, open ? Icons::Glyph::ExpandLess : Icons::Glyph::ExpandMore, indicator,
                          ShellStyle::kTextMid);
    const QString chip = QString::number(t.invoiceCount) + QStringLiteral(" inv");
    const QFont chipFont = ShellStyle::font(12, QFont::DemiBold);
    // The chip grows with its text, with 9 on each side, and its right end stays 8 left of the
    // indicator.
    const double chipW = QFontMetricsF(chipFont).horizontalAdvance(chip) + 18;
    const QRectF chipBox(indicator.left() - 8 - chipW, inner.top() + 8, chipW, 24);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(kSky.red(), kSky.green(), kSky.blue(), 28));
    p.drawRoundedRect(chipBox, 12, 12);
    text(p, chipBox, chipFont, kSky, chip, Qt::AlignCenter);

    const double nameX = avatar.right() + 12;
    // The name gets what the chip leaves. In a row 400 wide with a chip of 50, the indicator
    // starts at 362, the chip at 304 and the name at 66, so the name has 304 - 8 - 66 = 230.
    const QRectF nameBox(nameX, inner.top() + 1, chipBox.left() - 8 - nameX, 20);
    text(p, nameBox, ShellStyle::font(15, QFont::Bold), ShellStyle::kTextDark, name, Qt::AlignLeft | Qt::AlignVCenter);
    text(p, nameBox.translated(0, 20), ShellStyle::font(12), ShellStyle::kTextMid, email,
         Qt::AlignLeft | Qt::AlignVCenter);

    // Three figures.
    const double figTop = inner.top() + kTopRow + 12;
    const double colW = inner.width() / 3.0;
    const struct { const char *label; double value; QColor colour; } figures[] = {
        {"Sales", t.total, kNavy}, {"Paid", t.paid, kGreen}, {"Credit", t.credit, kAmber}};
    for (int i = 0; i < 3; ++i) {
        const QRectF col(inner.left() + i * colW, figTop, colW - 6, kFigures);
        text(p, QRectF(col.left(), col.top(), col.width(), 16), ShellStyle::font(11), ShellStyle::kTextMid,
             QString::fromLatin1(figures[i].label), Qt::AlignLeft | Qt::AlignVCenter);
        text(p, QRectF(col.left(), col.top() + 17, col.width(), 20), ShellStyle::font(14, QFont::Bold),
             figures[i].colour, SalesSummary::formatCurrency(figures[i].value), Qt::AlignLeft | Qt::AlignVCenter);
    }

    // The collection rate, only when the user sold anything.
    if (t.total > 0) {
        const double rate = SalesSummary::collectionRate(t.paid, t.total);
        const QColor band = bandColour(rate);
        const double top = figTop + kFigures + 8;
        const QRectF line(inner.left(), top, inner.width(), 16);
        text(p, line, ShellStyle::font(12), ShellStyle::kTextMid, QStringLiteral("Collection Rate"),
             Qt::AlignLeft | Qt::AlignVCenter);
        text(p, line, ShellStyle::font(12, QFont::Bold), band, SalesSummary::formatPercent(rate),
             Qt::AlignRight | Qt::AlignVCenter);
        const QRectF bar(inner.left(), top + 22, inner.width(), 6);
        p.setPen(Qt::NoPen);
        p.setBrush(ShellStyle::kBorder);
        p.drawRoundedRect(bar, 3, 3);
        // Only the bar is limited to its track. If more was paid than sold, a rate of 130 fills
        // the whole bar while the text above still gets the unclamped rate.
        const double share = std::clamp(rate / 100.0, 0.0, 1.0);
        if (share > 0) {
            p.setBrush(band);
            p.drawRoundedRect(QRectF(bar.left(), bar.top(), bar.width() * share, bar.height()), 3, 3);
        }
    }
}

void paintInvoice(QPainter &p, const QRectF &area, const QJsonObject &invoice, bool last)
{
    // The rows are inset by 10 on both sides, so they look tucked under the wider card. The last
    // row is higher by kCardGap, which is left unpainted here as the space before the next card.
    const QRectF panel = area.adjusted(10, 0, -10, last ? -kCardGap : 0);
    p.fillRect(panel.adjusted(0, 0, 0, last ? -6 : 0), ShellStyle::kPanel);
    if (last) {
        QPainterPath foot;
        // Rounds only the lower corners of the group. In the last row the panel is 54 high: the
        // plain fill ends at 48 and the rounded foot runs from 42 to 54, so its upper corners are
        // hidden in the fill.
        foot.addRoundedRect(QRectF(panel.left(), panel.bottom() - 12, panel.width(), 12), 6, 6);
        p.fillPath(foot, ShellStyle::kPanel);
    }
    using Tone = SalesSummary::InvoiceTone;
    const Tone tone = SalesSummary::invoiceTone(invoice);
    // A voided invoice takes the own list's cancelled grey and mark, and its
    // amount is struck through: it is in none of the figures above.
    const bool cancelled = tone == Tone::Cancelled;
    const QString cancelledStatus = ServerText::shown(invoice, "status", QStringLiteral("Cancelled"));
    const QColor colour = cancelled              ? SalesRecordCard::statusColor(cancelledStatus)
                          : tone == Tone::Return ? kNavy
                          : tone == Tone::Paid   ? kGreen
                                                 : kAmber;
    // The amount does not follow the icon for open invoices: an invoice that is neither cancelled,
    // a return nor paid has an amber icon but a green amount.
    const QColor amountColour = cancelled ? colour : tone == Tone::Return ? kNavy : kGreen;
    const Icons::Glyph glyph = cancelled              ? SalesRecordCard::statusIcon(cancelledStatus)
                               : tone == Tone::Return ? Icons::Glyph::Return
                                                      : Icons::Glyph::Chart;
    // Centres the 36 high icon in kInvoiceRow, giving 9 above it. The row's real height is not
    // used, or the content of the last row would sit lower by half of the gap.
    const double rowTop = panel.top() + (kInvoiceRow - 36) / 2.0;
    const QRectF icon(panel.left() + 12, rowTop, 36, 36);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(colour.red(), colour.green(), colour.blue(), 30));
    p.drawRoundedRect(icon, 8, 8);
    Icons::paint(p, glyph, icon.adjusted(8, 8, -8, -8), colour);

    const QString amount = SalesSummary::formatCurrency(Json::number(invoice.value(QStringLiteral("grand_total"))));
    QFont amountFont = ShellStyle::font(14, QFont::Bold);
    amountFont.setStrikeOut(cancelled);
    const QFont wordFont = ShellStyle::font(12, QFont::DemiBold);
    // The box fits the wider of the amount and, for a cancelled invoice, the status below it, so
    // neither is cut. The number and customer then share the width to its left.
    const double amountW = std::max(QFontMetricsF(amountFont).horizontalAdvance(amount),
                                    cancelled ? QFontMetricsF(wordFont).horizontalAdvance(cancelledStatus) : 0.0)
                           + 4;
    const QRectF amountBox(panel.right() - 12 - amountW, panel.top(), amountW, kInvoiceRow);
    if (cancelled) {
        // The amount on the number's line, the status under it on the customer's.
        text(p, QRectF(amountBox.left(), rowTop, amountW, 18), amountFont, amountColour, amount,
             Qt::AlignRight | Qt::AlignVCenter);
        text(p, QRectF(amountBox.left(), rowTop + 19, amountW, 17), wordFont, colour, cancelledStatus,
             Qt::AlignRight | Qt::AlignVCenter);
    } else {
        text(p, amountBox, amountFont, amountColour, amount, Qt::AlignRight | Qt::AlignVCenter);
    }

    const double x = icon.right() + 12;
    const double w = amountBox.left() - 10 - x;
    text(p, QRectF(x, rowTop, w, 18), ShellStyle::font(13, QFont::Bold), ShellStyle::kTextDark,
         QStringLiteral("INV-") + ServerText::shown(invoice, "name", QString()), Qt::AlignLeft | Qt::AlignVCenter);
    text(p, QRectF(x, rowTop + 19, w, 17), ShellStyle::font(12), ShellStyle::kTextMid,
         ServerText::shown(invoice, "customer", QStringLiteral("Unknown")),
         Qt::AlignLeft | Qt::AlignVCenter);
}

} // namespace

// Gives 28 + 40 + 12 + 38 = 118 without the rate and 152 with it. The gap below a closed card is
// not included; sizeHint() adds it.
int SalesSummarySheetDelegate::cardHeight(bool withRate)
{
    return 2 * kPad + kTopRow + 12 + kFigures + (withRate ? kRateBlock : 0);
}

int SalesSummarySheetDelegate::invoiceRowHeight(bool last)
{
    return kInvoiceRow + (last ? kCardGap : 0);
}

// Heights come from the model's rows alone, and the width is passed through from the option. An
// index from another model, such as a proxy placed in between, gets the default size, and paint()
// then draws nothing.
QSize SalesSummarySheetDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const SalesSummaryBreakdownModel *>(index.model());
    if (!model)
        return QStyledItemDelegate::sizeHint(option, index);
    const SalesSummaryBreakdownModel::Row &r = model->row(index.row());
    if (r.kind == Kind::Invoice)
        return QSize(option.rect.width(), invoiceRowHeight(r.lastInGroup));
    // A card is followed by its own invoices, so an invoice in the next row means that this group
    // goes on and the gap belongs to its last row. The row count is checked first because the last
    // card has no next row.
    const bool open = index.row() + 1 < model->rowCount() && model->row(index.row() + 1).kind == Kind::Invoice;
    return QSize(option.rect.width(), cardHeight(model->totals(r.userIndex).total > 0) + (open ? 0 : kCardGap));
}

void SalesSummarySheetDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                      const QModelIndex &index) const
{
    const auto *model = qobject_cast<const SalesSummaryBreakdownModel *>(index.model());
    if (!model)
        return;
    // The view uses the same painter for its other rows, while the helpers change pen, brush, font
    // and render hint. The base class is not called, so no selection or hover background is drawn.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const SalesSummaryBreakdownModel::Row &r = model->row(index.row());
    if (r.kind == Kind::UserCard) {
        // The same test as in sizeHint(); if they differed, the card would be drawn 10 too high or
        // too low for its row.
        const bool open = index.row() + 1 < model->rowCount() && model->row(index.row() + 1).kind == Kind::Invoice;
        paintCard(*painter, option.rect, *model, r.userIndex, open);
    } else {
        paintInvoice(*painter, option.rect, model->invoice(r.userIndex, r.invoiceIndex), r.lastInGroup);
    }
    painter->restore();
}
