/*
 * Sizes and draws the rows of a team sales list: header cards with pills, summary chips, section
 * lines and record cards, indented by level. The view asks sizeHint for a height and later paint
 * for the drawing; both look the row up in the model by its number and branch on its kind. Heights
 * and drawing share the same geometry helpers for pills, chips and card rows, so a change to one
 * of these moves both. Payment, excess cash and invoice cards are left to SalesRecordCard, in a
 * row widened for it. A left click is passed on as a signal with the row, the position and the
 * row's rectangle.
 */
#include "ui/sales/TeamDelegate.h"

#include "core/documents/ServerText.h"
#include "ui/widgets/SalesRecordCard.h"
#include "core/sales/TeamRules.h"
#include "ui/style/TextFit.h"
#include "ui/style/Icons.h"
#include "ui/style/ShellStyle.h"
#include "ui/style/Palette.h"
#include "ui/style/Tones.h"

#include <QAbstractItemView>
#include <QJsonArray>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace {

using Glyph = Icons::Glyph;
using Kind = TeamRow::Kind;
using SalesRecordCard::kAmber;
using SalesRecordCard::kBorder;
using SalesRecordCard::kGreen;
using SalesRecordCard::kGrey;
using SalesRecordCard::kNavy;
using SalesRecordCard::kSlate;
using SalesRecordCard::kText;
using SalesRecordCard::kTrack;
using SalesRecordCard::tint;
using ShellStyle::font;

const QColor kRed(Palette::red);
const QColor kPanel1(Palette::slate50);
const QColor kPanel2(Palette::slate100);

constexpr int kSide = 16;   // row edge to card
constexpr int kIndent = 14; // per level
// The widest an amount may get in a record card; a longer figure is elided by drawText.
constexpr int kRightCol = 160;
constexpr int kChipH = 44;
constexpr int kChipGap = 8;
// The row of a record card: 4 pixels above and below a card of 70. The third line of recordBoxes
// ends 65 pixels down that card and a stacked amount 68, so there is little room to lower either.
constexpr int kRecordH = 78;
constexpr int kItemH = 38;
constexpr int kPillGap = 6;


// True for a key that is not there and for an explicit null. An empty string counts as present.
bool isMissing(const QJsonValue &v)
{
    return v.isUndefined() || v.isNull();
}

QString textOr(const SalesRecord &r, const char *key, const QString &fallback)
{
    return ServerText::shown(r.value(QLatin1String(key)), key, fallback);
}

QFont boldFont(int px)
{
    return font(px, QFont::Bold);
}

constexpr int kNumberPx = 13;
constexpr int kSmallestNumberPx = 11;

// A record's number in `width`: whole, set smaller from 13 pixels first; only
// in a card narrower than any window gives is it cut, before its last part.
TextFit::Fitted fitNumber(const QString &number, int width)
{
    return TextFit::number(number, width, kNumberPx, kSmallestNumberPx, boldFont);
}

// Whether a record's number is whole in a width at its smallest size.
std::function<bool(int)> numberWholeIn(const QString &number)
{
    return [number](int width) { return TextFit::wholeWidth(boldFont(kSmallestNumberPx), number) <= width; };
}

void drawNumber(QPainter &p, const QRect &box, const QString &number, const QColor &c)
{
    // The number is fitted to the box first and then drawn without eliding, in the size the
    // fitting chose. The box drawn into is one pixel wider than the one measured, so that a
    // rounded width does not clip the last digit.
    if (box.width() <= 0)
        return;
    const TextFit::Fitted fitted = fitNumber(number, box.width());
    p.setFont(boldFont(fitted.px));
    p.setPen(c);
    p.drawText(box.adjusted(0, 0, 1, 0), int(Qt::AlignLeft | Qt::AlignVCenter), fitted.text);
}

// Where a record card inside a user's card sets its number, the two lines
// under it and its amount. Beside the amount column while the number (and
// whatever else must be read whole) fits there; otherwise the card is
// stacked: the number and the line under it reach across the card, past
// where the amount stood, and the amount moves to the right of the third
// line, whose other texts give way to it. The card keeps its height.
struct RecordBoxes
{
    bool stacked = false;
    QRect title;
    QRect subtitle;
    QRect third;
    QRect amount;
};

// `amountRight` and `amountTop`: where the amount column ends and its top
// beside the lines; `chevron`: whether one stands at the card's right, midway.
RecordBoxes recordBoxes(const QRect &c, int amountWidth, int amountRight, int amountTop, bool chevron,
                        const std::function<bool(int width)> &wholeBeside)
{
    RecordBoxes b;
    // The texts start right of the icon tile, which covers the card from 12 to 48 pixels.
    const int x0 = c.left() + 60;
    b.amount = QRect(amountRight - amountWidth, amountTop, amountWidth, 22);
    // The room left of the amount, with a gap of 12. For a card from 0 to 299 with an amount 80
    // wide that ends at 259, the amount starts at 179 and 179 - 12 - 60 = 107 pixels are left for
    // the lines.
    const int beside = std::max(0, b.amount.left() - 12 - x0);
    if (wholeBeside(beside)) {
        b.title = QRect(x0, c.top() + 8, beside, 20);
        b.subtitle = QRect(x0, c.top() + 28, beside, 18);
        b.third = QRect(x0, c.top() + 47, beside, 18);
        return b;
    }
    b.stacked = true;
    // Only the chevron or the margin limits the first two lines now. In the same card with a
    // chevron they get 299 - 36 - 60 = 203 pixels instead of 107, while the third line keeps 107
    // beside the amount.
    const int across = std::max(0, c.right() - (chevron ? 36 : 16) - x0);
    b.title = QRect(x0, c.top() + 8, across, 20);
    b.subtitle = QRect(x0, c.top() + 28, across, 18);
    b.amount.moveTop(c.top() + 46); // level with the third line, below the second
    b.third = QRect(x0, c.top() + 47, std::max(0, b.amount.left() - 12 - x0), 18);
    return b;
}

// A name set smaller from `px` down to `smallest` before it is cut at its end.
void drawName(QPainter &p, const QRect &box, const QString &name, int px, int smallest, QFont::Weight weight,
              const QColor &c)
{
    if (box.width() <= 0)
        return;
    // The size is settled first and the text elided in that size, so a name is cut only when it is
    // too wide even at `smallest`.
    const int fitted = TextFit::pixelSize(name, box.width(), px, smallest, [weight](int size) { return font(size, weight); });
    const QFont f = font(fitted, weight);
    p.setFont(f);
    p.setPen(c);
    p.drawText(box, int(Qt::AlignLeft | Qt::AlignVCenter), QFontMetrics(f).elidedText(name, Qt::ElideRight, box.width()));
}

int textWidth(const QFont &f, const QString &s)
{
    return QFontMetrics(f).horizontalAdvance(s);
}

// Elided text in a box; answers where it ends.
int drawText(QPainter &p, int x, int top, int height, int maxWidth, const QString &s, const QFont &f, const QColor &c,
             Qt::Alignment align = Qt::AlignLeft, Qt::TextElideMode elide = Qt::ElideRight)
{
    // Without room nothing is drawn and the start comes back, so a caller that goes on from the
    // answer stays where it was.
    if (maxWidth <= 0)
        return x;
    const QFontMetrics fm(f);
    const QString shown = fm.elidedText(s, elide, maxWidth);
    p.setFont(f);
    p.setPen(c);
    p.drawText(QRect(x, top, maxWidth, height), int(align | Qt::AlignVCenter), shown);
    // The end is counted from `x`, as for text set at the left. For text aligned right or centred
    // the answer is not where the text ends, and the callers that use it draw at the left.
    return x + std::min(fm.horizontalAdvance(shown), maxWidth);
}

// Fills a rounded rectangle and, given a pen, outlines it. drawPath would also fill with the
// painter's current brush, so a brush set before this call would paint over the fill; the drawing
// code here sets pens and no brush.
void roundedFill(QPainter &p, const QRectF &r, double radius, const QColor &fill, const QPen &pen = Qt::NoPen)
{
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    p.fillPath(path, fill);
    if (pen.style() != Qt::NoPen) {
        p.setPen(pen);
        p.drawPath(path);
    }
}

void card(QPainter &p, const QRect &r, const QColor &border, bool hovered)
{
    // A pen is centred on its path. Half a pixel inwards, the border of one pixel covers whole
    // pixels and stays inside `r`, instead of being smeared over two by the antialiasing.
    roundedFill(p, QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 12, hovered ? QColor(Palette::snow) : QColor(Qt::white),
                QPen(border, 1));
}

void iconTile(QPainter &p, const QRect &tile, Glyph glyph, const QColor &color)
{
    // The glyph keeps a quarter of the tile's width free on each side: in a tile of 36 pixels the
    // padding is 9 and the glyph 18.
    roundedFill(p, tile, 9, tint(color, 0.1));
    const int pad = tile.width() / 4;
    Icons::paint(p, glyph, QRectF(tile).adjusted(pad, pad, -pad, -pad), color);
}

void indicator(QPainter &p, const QRect &box, bool open)
{
    Icons::paint(p, open ? Glyph::ExpandLess : Glyph::ExpandMore, box, kSlate);
}

void chevron(QPainter &p, const QRect &c)
{
    // Starts 28 pixels before the card's right edge. The amounts beside it end at 40 before that
    // edge, which leaves 12 pixels between the two.
    Icons::paint(p, Glyph::ChevronRight, QRectF(c.right() - 28, c.center().y() - 8, 16, 16), kGrey);
}

// A header's amount column is as wide as its amount and the caption under it:
// the name beside it gets the rest, and the figure is never cut.
int headerAmountWidth(const TeamRow &row)
{
    // headerTitle, pillLine, amountColumn and headerLayout all take their horizontal limits from
    // this one width, so a change of font here has to be made in amountColumn too. The 2 pixels
    // are slack for rounding.
    int w = textWidth(font(16, QFont::Bold), row.amount) + 2;
    // A user card's caption stands in a pill of its own: 20 of the 30 extra pixels lie before the
    // text and hold the up or down mark, the other 10 follow it.
    if (row.kind == Kind::UserCard)
        w = std::max(w, textWidth(font(11, QFont::DemiBold), row.caption) + 30);
    else if (!row.caption.isEmpty())
        w = std::max(w, textWidth(font(11), row.caption) + 2);
    return w;
}

// The natural width of a pill: 8 pixels of padding at each end, the value, and the label, one size
// smaller, with a gap of 5. A label 30 wide and a value 50 wide give 30 + 5 + 50 + 16 = 101. The
// pill's drawing repeats these numbers, so both must change together.
int pillWidth(const TeamBadge &b, int px)
{
    const int labelW = b.label.isEmpty() ? 0 : textWidth(font(px - 1), b.label) + 5;
    return labelW + textWidth(font(px, QFont::DemiBold), b.value) + 16;
}

// A pill in `r`: label in grey and value in the colour, or the value alone.
void pill(QPainter &p, const QRect &r, const TeamBadge &b, int px, double alpha)
{
    const QFont lf = font(px - 1);
    const QFont vf = font(px, QFont::DemiBold);
    const int labelW = b.label.isEmpty() ? 0 : textWidth(lf, b.label) + 5;
    // A radius of half the height makes the ends full half circles.
    roundedFill(p, QRectF(r), r.height() / 2.0, tint(Palette::tone(b.tone), alpha));
    if (labelW > 0)
        drawText(p, r.left() + 8, r.top(), r.height(), labelW, b.label, lf, kGrey);
    // The value's box runs to the pill's end: measured widths are rounded.
    drawText(p, r.left() + 8 + labelW, r.top(), r.height(), r.width() - 8 - labelW, b.value, vf, Palette::tone(b.tone));
}

// Where a header row's pills start and how far their lines may reach.
struct PillLine
{
    int x = 0;
    int top = 0;
    int limit = 0;     // of the first line, beside what the right column shows
    int wideLimit = 0; // of the lines below it
    int px = 11;
    double alpha = 0.08;
};

// The name of a header row: from its tile to the amount column.
QRect headerTitle(const TeamRow &row, const QRect &c)
{
    // The text starts right of the rank badge or the avatar. It stops 48 pixels plus the amount's
    // width before the card's right edge; the amount column itself starts at 40 plus that width,
    // so 8 pixels stay free between them.
    const int x0 = c.left() + (row.kind == Kind::CostCenter ? 60 : 64);
    const int limit = c.right() - 48 - headerAmountWidth(row);
    return row.kind == Kind::CostCenter ? QRect(x0, c.top() + 12, limit - x0, 22) : QRect(x0, c.top() + 10, limit - x0, 20);
}

// The card of a header row within its row.
QRect headerCard(const TeamRow &row, const QRect &rowRect)
{
    const QRect r = TeamDelegate::contentRect(rowRect, row.level);
    // paintCostCenter and paintUserHeader take the same 5 and 4 pixels off their row. The values
    // have to agree, or headerLayout would report another card than the one drawn.
    return row.kind == Kind::CostCenter ? r.adjusted(0, 5, 0, -5) : r.adjusted(0, 4, 0, -4);
}

// Gives the start, the limits and the look of a header's pills, in the field order of PillLine.
// For a cost center and a user card the first line stops 8 pixels before the amount column and the
// lines below reach to 16 pixels before the card's edge. Other kinds have the wide limit from the
// first line on.
PillLine pillLine(const TeamRow &row, const QRect &c)
{
    // Below the first line the pills may run on under the right column.
    switch (row.kind) {
    case Kind::CostCenter:
        return {c.left() + 60, c.top() + 42, c.right() - 48 - headerAmountWidth(row), c.right() - 16, 12, 0.08};
    case Kind::UserCard:
        return {c.left() + 64, c.top() + 54, c.right() - 48 - headerAmountWidth(row), c.right() - 16, 11, 0.1};
    // A tile's pills may run on under its amount column from the first line;
    // a card's net pill sits there.
    default: return {c.left() + 64, c.top() + 58, c.right() - 16, c.right() - 16, 11, 0.08};
    }
}

// The pills line after line: one that does not fit where the line has got to
// starts the next, so none is left out however narrow the card.
QList<QRect> pillPlaces(const QList<TeamBadge> &badges, const PillLine &line)
{
    // One rectangle comes out for each badge, in the same order; pills pairs the two lists by
    // index. With a start at 64, a first limit of 200 and a wide limit of 280, pills of 100 and 60
    // go like this: the first ends at 164, the second would start at 170 and end at 230, past 200,
    // so it goes to the next line at 64, where the limit is 280.
    QList<QRect> out;
    // A pill is 10 pixels taller than its font size: at 11 it is 21 high, and with the gap of 6
    // its lines are 27 apart.
    const int h = line.px + 10;
    int x = line.x;
    int y = line.top;
    int limit = line.limit;
    for (const TeamBadge &b : badges) {
        const int need = pillWidth(b, line.px);
        // A pill that does not fit moves down if something stands before it on the line, or if the
        // lines below are wider than this one. Without the second condition a pill alone on a
        // narrow first line would be cut; without the conditions altogether, one too wide for any
        // line would leave an empty line above it.
        if (x + need > limit && (x > line.x || limit < line.wideLimit)) {
            x = line.x;
            y += h + kPillGap;
            limit = line.wideLimit;
        }
        // Cut only when even a line of its own is too narrow for it.
        const int w = std::min(need, std::max(1, limit - line.x));
        out.append(QRect(x, y, w, h));
        // Goes on from the width placed, which is at least 1 even where no room is left.
        x += w + kPillGap;
    }
    return out;
}

// How much taller than its one line of pills a header row's card `c` grows.
int extraPillHeight(const TeamRow &row, const QRect &c)
{
    // Must come first: constLast needs a list that is not empty.
    if (row.badges.isEmpty())
        return 0;
    const PillLine line = pillLine(row, c);
    // The distance from the first line's top to the last one's, so a single line adds nothing.
    // Three lines of a cost center's pills, 22 high with gaps of 6, add 2 * 28 = 56.
    return pillPlaces(row.badges, line).constLast().top() - line.top;
}

int extraPillHeight(const TeamRow &row, int width)
{
    // Used before the row has a place. The height of 200 has no effect on the result, which is a
    // difference of two tops; the width decides where the pills wrap.
    return extraPillHeight(row, headerCard(row, QRect(0, 0, width, 200)));
}

void pills(QPainter &p, const TeamRow &row, const QRect &c)
{
    // Called with the card as drawn. The row height was reckoned from the same two helpers, so the
    // lines wrapped here are the ones room was made for, as long as the width is the same.
    const PillLine line = pillLine(row, c);
    const QList<QRect> places = pillPlaces(row.badges, line);
    for (int i = 0; i < places.size(); ++i)
        pill(p, places.at(i), row.badges.at(i), line.px, line.alpha);
}

// The places of the summary chips, wrapped to `width`.
QList<QRect> chipPlaces(const QList<TeamBadge> &badges, int width)
{
    // The places are relative to 0, 0 and the painter moves them into its row. In a width of 200,
    // chips of 90, 90 and 70 give two on the first line, at 0 and 98; the third would run from 196
    // to 266, so it starts the second line at a top of 44 + 8 = 52.
    QList<QRect> out;
    int x = 0;
    int y = 0;
    for (const TeamBadge &b : badges) {
        // The value is measured in bold even for a chip that is drawn lighter, so highlighting a
        // chip does not shift the others. The 30 pixels hold the coloured bar and the margins.
        const int w = std::min(width, std::max(textWidth(font(10), b.label), textWidth(font(13, QFont::Bold), b.value)) + 30);
        // A chip at the start of a line never wraps: its width is already capped at `width`, and
        // moving it would only leave an empty line.
        if (x > 0 && x + w > width) {
            x = 0;
            y += kChipH + kChipGap;
        }
        out.append(QRect(x, y, w, kChipH));
        x += w + kChipGap;
    }
    return out;
}

void summaryChip(QPainter &p, const QRect &r, const TeamBadge &b)
{
    // The inset is half the pen's width in both cases, so the thicker outline of a highlighted
    // chip stays within the same rectangle as the thin one.
    if (b.highlighted)
        roundedFill(p, QRectF(r).adjusted(0.75, 0.75, -0.75, -0.75), 10, tint(Palette::tone(b.tone), 0.12), QPen(Palette::tone(b.tone), 1.5));
    else
        roundedFill(p, QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 10, Qt::white, QPen(kBorder, 1));
    roundedFill(p, QRectF(r.left() + 8, r.top() + 9, 3, r.height() - 18), 1.5, Palette::tone(b.tone));
    drawText(p, r.left() + 18, r.top() + 5, 16, r.width() - 22, b.label, font(10), kGrey);
    drawText(p, r.left() + 18, r.top() + 21, 18, r.width() - 22, b.value,
             font(13, b.highlighted ? QFont::Bold : QFont::DemiBold), Palette::tone(b.tone));
}

void progressBar(QPainter &p, const QRect &r, const QColor &color, const QString &label, double percent)
{
    // Label and percentage get half the width each and are elided on their own, so a long label
    // cannot run into the figure.
    drawText(p, r.left(), r.top(), 16, r.width() / 2, label, font(11, QFont::Medium), color);
    drawText(p, r.left() + r.width() / 2, r.top(), 16, r.width() / 2,
             TeamRow::percentText(percent), font(11, QFont::DemiBold), color,
             Qt::AlignRight);
    const QRectF track(r.left(), r.top() + 20, r.width(), 4);
    roundedFill(p, track, 2, kTrack);
    // Only the bar is clamped; the text above it is given the percentage as it came. In a track of
    // 200 pixels, 25 percent fills 50, and 150 percent fills the track and no more.
    const double share = std::clamp(percent / 100.0, 0.0, 1.0);
    if (share > 0)
        roundedFill(p, QRectF(track.left(), track.top(), track.width() * share, 4), 2, color);
}

// The amount on the right of a header and its caption under it.
void amountColumn(QPainter &p, const QRect &c, const TeamRow &row, int top)
{
    const int width = headerAmountWidth(row);
    // Ends 40 pixels before the card's right edge whether or not the row opens, so the figures of
    // rows with and without the open mark line up.
    const QRect col(c.right() - 40 - width, top, width, 22);
    drawText(p, col.left(), col.top(), 22, width, row.amount, font(16, QFont::Bold), Palette::tone(row.amountTone), Qt::AlignRight);
    if (row.kind == Kind::UserCard) {
        const QFont f = font(11, QFont::DemiBold);
        // headerAmountWidth has already counted the caption with the same 30 pixels, so the pill
        // is as wide as its text asks and is never wider than the column. It is set against the
        // column's right side.
        const int w = std::min(width, textWidth(f, row.caption) + 30);
        const QRect pillRect(col.right() - w, top + 28, w, 22);
        roundedFill(p, pillRect, 11, tint(Palette::tone(row.captionTone), 0.1));
        // An up or down mark before the net figure.
        const QPointF m(pillRect.left() + 12, pillRect.center().y() + 0.5);
        QPainterPath tri;
        // Only a positive tone points up; every other tone gets the mark pointing down. Screen
        // coordinates grow downwards, so -3 is the tip above and +3 the one below.
        if (row.captionTone == Tone::Positive) {
            tri.moveTo(m + QPointF(-4, 3));
            tri.lineTo(m + QPointF(4, 3));
            tri.lineTo(m + QPointF(0, -3));
        } else {
            tri.moveTo(m + QPointF(-4, -3));
            tri.lineTo(m + QPointF(4, -3));
            tri.lineTo(m + QPointF(0, 3));
        }
        p.fillPath(tri, Palette::tone(row.captionTone));
        drawText(p, pillRect.left() + 20, pillRect.top(), 22, w - 24, row.caption, f, Palette::tone(row.captionTone));
    } else if (!row.caption.isEmpty()) {
        drawText(p, col.left(), top + 26, 16, width, row.caption, font(11), kGrey, Qt::AlignRight);
    }
    if (row.opens)
        indicator(p, QRect(c.right() - 34, top + 10, 22, 22), row.open);
}

// The row's height with one line of pills; further lines are added by rowHeight. The card is 10
// pixels lower than the row. With bars it has 120 pixels, and the bars take those from 80 to 104.
int costCenterHeight(const TeamRow &row)
{
    return row.showBars ? 130 : 92;
}

void paintCostCenter(QPainter &p, const QRect &r, const TeamRow &row, bool hovered)
{
    const QRect c = r.adjusted(0, 5, 0, -5);
    card(p, c, kBorder, hovered);
    const QRect badge(c.left() + 14, c.top() + 16, 32, 32);
    // The first three ranks are white on navy that fades from full to 0.8 and 0.6; any other rank
    // is grey on a pale tile.
    if (row.rank >= 1 && row.rank <= 3) {
        QColor navy = kNavy;
        navy.setAlphaF(row.rank == 1 ? 1.0 : row.rank == 2 ? 0.8 : 0.6);
        roundedFill(p, badge, 8, navy);
        drawText(p, badge.left(), badge.top(), badge.height(), badge.width(), QString::number(row.rank),
                 font(14, QFont::Bold), Qt::white, Qt::AlignHCenter);
    } else {
        roundedFill(p, badge, 8, kPanel2);
        drawText(p, badge.left(), badge.top(), badge.height(), badge.width(), QString::number(row.rank),
                 font(14, QFont::Bold), kGrey, Qt::AlignHCenter);
    }
    const QRect title = headerTitle(row, c);
    drawName(p, title, row.title, 15, 12, QFont::Bold, kText);
    const int x0 = title.left();
    pills(p, row, c);
    amountColumn(p, c, row, c.top() + 14);
    if (row.showBars) {
        // The two bars share the width from the title's start to 16 pixels before the card's edge,
        // less a gap of 24. In a card from 16 to 383 the title starts at 76, and (383 - 16 - 76 -
        // 24) / 2 = 133 pixels go to each.
        const int w = (c.right() - 16 - x0 - 24) / 2;
        // Pills that wrapped push the bars down by just the height rowHeight added for them;
        // without it the bars would be drawn over the second line of pills.
        const int top = c.top() + 80 + extraPillHeight(row, c);
        progressBar(p, QRect(x0, top, w, 26), kGreen, QStringLiteral("Paid"), row.paidPercent);
        progressBar(p, QRect(x0 + w + 24, top, w, 26), kAmber, QStringLiteral("Credit"), row.creditPercent);
    }
}

void paintUserHeader(QPainter &p, const QRect &r, const TeamRow &row, bool hovered)
{
    const QRect c = r.adjusted(0, 4, 0, -4);
    // A row that does not open is not tinted under the mouse.
    card(p, c, kBorder, hovered && row.opens);
    const QRect avatar(c.left() + 12, c.top() + 14, 40, 40);
    // A user card has a navy gradient behind the avatar text; a tile has the plain colour of its
    // own tone.
    if (row.kind == Kind::UserCard) {
        QLinearGradient g(avatar.topLeft(), avatar.bottomRight());
        g.setColorAt(0, kNavy);
        g.setColorAt(1, QColor(Palette::navyLight));
        QPainterPath path;
        path.addRoundedRect(QRectF(avatar), 10, 10);
        p.fillPath(path, g);
    } else {
        roundedFill(p, avatar, 10, Palette::tone(row.avatarTone));
    }
    drawText(p, avatar.left(), avatar.top(), avatar.height(), avatar.width(), row.avatar, font(16, QFont::Bold),
             Qt::white, Qt::AlignHCenter);
    const QRect title = headerTitle(row, c);
    drawName(p, title, row.title, 14, 12, QFont::Bold, kText);
    // The subtitle has the title's width, so it too stops before the amount column.
    drawName(p, QRect(title.left(), c.top() + 30, title.width(), 18), row.subtitle, 12, 10, QFont::Normal, kGrey);
    pills(p, row, c);
    amountColumn(p, c, row, c.top() + 14);
}

// A sale or return card of a user's open card.
void paintRecordCard(QPainter &p, const TeamDelegate::RecordLayout &l, Glyph icon, bool hovered)
{
    // Everything was measured and fitted by recordLayout; here the texts are only set into its
    // boxes, with the sizes it chose. A change to a font has to be made in both places.
    card(p, l.card, tint(l.color, 0.2), hovered);
    iconTile(p, QRect(l.card.left() + 12, l.card.center().y() - 18, 36, 36), icon, l.color);
    // Measured widths are rounded: the boxes run a pixel further.
    drawText(p, l.titleBox.left(), l.titleBox.top(), l.titleBox.height(), l.titleBox.width() + 1, l.title,
             font(l.titlePx, QFont::Bold), kText);
    drawText(p, l.subtitleBox.left(), l.subtitleBox.top(), l.subtitleBox.height(), l.subtitleBox.width() + 1, l.subtitle,
             font(l.subtitlePx), kSlate);
    Icons::paint(p, Glyph::Calendar, QRectF(l.dateBox.left(), l.dateBox.top() + 3, 12, 12), kGrey);
    // The 16 pixels are the calendar mark of 12 and a gap of 4; recordLayout takes off the same
    // amount when it elides the date.
    drawText(p, l.dateBox.left() + 16, l.dateBox.top(), l.dateBox.height(), l.dateBox.width() - 16, l.date, font(11),
             kGrey);
    drawText(p, l.amount.left(), l.amount.top(), l.amount.height(), l.amount.width(), l.amountText,
             font(14, QFont::Bold), l.amountColor, Qt::AlignRight);
    chevron(p, l.card);
}

QJsonArray claimItems(const SalesRecord &claim)
{
    // A missing key or a value that is no array gives an empty array, so such a claim is drawn
    // without an item panel.
    return claim.value(QLatin1String("items")).toArray();
}

int expenseHeight(const SalesRecord &claim)
{
    const qsizetype n = claimItems(claim).size();
    // Has to match the panel that paintExpenseCard draws. Two items give 78 + 2 * 38 + 12 = 166, a
    // card of 158. The panel starts 70 pixels down the card and is 2 * 38 + 8 = 84 high, so it
    // ends at 154, 4 pixels before the card does.
    return kRecordH + (n > 0 ? int(n) * kItemH + 12 : 0);
}

void paintExpenseCard(QPainter &p, const QRect &r, const SalesRecord &claim, const QDateTime &now)
{
    const QRect c = r.adjusted(0, 4, 0, -4);
    card(p, c, tint(kAmber, 0.3), false);
    // Placed from the top and not from the middle, as in the other record cards: this card grows
    // with its items, and the tile belongs to the lines above them. The amount is placed from the
    // top likewise.
    iconTile(p, QRect(c.left() + 12, c.top() + 17, 36, 36), Glyph::Wallet, kAmber);
    const int x0 = c.left() + 60;
    // The amount column is as wide as the amount: the texts get the rest.
    const QString amount = SalesRecordCard::money(TeamRules::expenseClaimAmount(claim));
    const int amountWidth = std::min(kRightCol, textWidth(font(14, QFont::Bold), amount) + 2);
    const QString name = textOr(claim, "name", QStringLiteral("Expense"));
    const RecordBoxes b = recordBoxes(c, amountWidth, c.right() - 20, c.top() + 24, false, numberWholeIn(name));
    drawNumber(p, b.title, name, kText);
    // The employee key stands in only when employee_name is absent or null; an empty employee_name
    // does not lead to it.
    QString employee = textOr(claim, "employee_name", QString());
    if (isMissing(claim.value(QLatin1String("employee_name"))))
        employee = textOr(claim, "employee", QStringLiteral("Unknown"));
    drawText(p, x0, b.subtitle.top(), 18, b.subtitle.width(), QStringLiteral("Employee: ") + employee, font(12), kSlate);
    Icons::paint(p, Glyph::Calendar, QRectF(x0, b.third.top() + 3, 12, 12), kGrey);
    // One past the last pixel, as QRect's right() is left + width - 1.
    const int limit = b.third.right() + 1;
    // The date gets 110 pixels at most, or what the line has if that is less. The answer is where
    // it really ends, and the station follows from there.
    int x = drawText(p, x0 + 16, b.third.top(), 18, std::min(110, limit - x0 - 16),
                     SalesRecordCard::dateText(claim.value(QLatin1String("date")), now), font(11), kGrey);
    // The station gives way to the amount.
    if (limit - x - 26 >= 30) {
        // Of the 26 pixels, 10 are the gap after the date, 12 the mark and 4 the gap after it.
        // With a limit of 300 and a date that ends at 230, 44 pixels are left and the station is
        // shown; with an end at 250 only 24 are left, and mark and text are both omitted.
        Icons::paint(p, Glyph::Store, QRectF(x + 10, b.third.top() + 3, 12, 12), kGrey);
        drawText(p, x + 26, b.third.top(), 18, limit - x - 26, textOr(claim, "station", QStringLiteral("Unknown")),
                 font(11), kGrey);
    }
    drawText(p, b.amount.left(), b.amount.top(), 22, amountWidth, amount, font(14, QFont::Bold), kAmber, Qt::AlignRight);

    const QJsonArray items = claimItems(claim);
    if (items.isEmpty())
        return;
    // One line of 38 pixels for each item, with 4 pixels above the first and below the last.
    const QRect panel(c.left() + 12, c.top() + kRecordH - 8, c.width() - 24, int(items.size()) * kItemH + 8);
    roundedFill(p, panel, 8, kPanel1);
    int y = panel.top() + 4;
    for (const QJsonValue &v : items) {
        const QJsonObject item = v.toObject();
        const QString itemAmount = SalesRecordCard::money(SalesRecords::amount(item, QStringLiteral("amount")));
        const int itemAmountWidth = std::min(kRightCol, textWidth(font(12, QFont::DemiBold), itemAmount) + 2);
        // Where an item's texts end: 12 pixels before its amount, whose width is measured for each
        // item by itself.
        const int right = panel.right() - 12 - itemAmountWidth - 12;
        const QJsonValue description = item.value(QLatin1String("description"));
        const bool hasDescription = description.isString() && !description.toString().isEmpty();
        // With a description the claim type moves up to make room for it; alone, it stands level
        // with the amount, 9 pixels down the line.
        drawText(p, panel.left() + 12, y + (hasDescription ? 2 : 9), 18, right - panel.left() - 12,
                 textOr(item, "claim_type", QStringLiteral("Unknown")), font(12, QFont::DemiBold), kText);
        if (hasDescription)
            drawText(p, panel.left() + 12, y + 19, 16, right - panel.left() - 12, description.toString(), font(11), kGrey);
        drawText(p, panel.right() - 12 - itemAmountWidth, y + 9, 18, itemAmountWidth, itemAmount, font(12, QFont::DemiBold),
                 kAmber, Qt::AlignRight);
        y += kItemH;
    }
}

void paintUserPaymentCard(QPainter &p, const QRect &r, const SalesRecord &payment, const QDateTime &now, bool hovered)
{
    const QJsonValue type = payment.value(QLatin1String("payment_type"));
    // A missing type counts as received, and the case of the letters does not matter. Any other
    // text, an empty one included, is drawn as outgoing, in red with the export mark.
    const bool incoming =
        (isMissing(type) ? QStringLiteral("Receive") : type.toVariant().toString()).toLower() == QLatin1String("receive");
    const QColor color = incoming ? kGreen : kRed;
    const QRect c = r.adjusted(0, 4, 0, -4);
    card(p, c, kBorder, hovered);
    iconTile(p, QRect(c.left() + 12, c.center().y() - 18, 36, 36), incoming ? Glyph::CheckCircle : Glyph::Export,
             color);
    const int x0 = c.left() + 60;
    const QString amount = SalesRecordCard::money(SalesRecords::amount(payment, QStringLiteral("paid_amount")));
    const int amountWidth = std::min(kRightCol, textWidth(font(14, QFont::Bold), amount) + 2);
    const QString name = textOr(payment, "name", QStringLiteral("Payment"));
    // The amount's box is 22 high, so 11 above the middle centres it on the card while it stands
    // beside the lines. In a stacked card recordBoxes moves it down to the third line.
    const RecordBoxes b = recordBoxes(c, amountWidth, c.right() - 40, c.center().y() - 11, true, numberWholeIn(name));
    drawNumber(p, b.title, name, kText);
    drawText(p, x0, b.subtitle.top(), 18, b.subtitle.width(), textOr(payment, "party", QStringLiteral("Unknown")), font(12),
             kSlate);
    Icons::paint(p, Glyph::Calendar, QRectF(x0, b.third.top() + 3, 12, 12), kGrey);
    const int limit = b.third.right() + 1;
    // Same scheme as for the station of an expense: the mode starts where the date ends and is
    // omitted when fewer than 30 pixels remain for it.
    const int x = drawText(p, x0 + 16, b.third.top(), 18, std::min(110, limit - x0 - 16),
                           SalesRecordCard::dateText(payment.value(QLatin1String("posting_date")), now), font(11), kGrey);
    // The mode gives way to the amount.
    if (limit - x - 26 >= 30) {
        Icons::paint(p, Glyph::Card, QRectF(x + 10, b.third.top() + 3, 12, 12), kGrey);
        drawText(p, x + 26, b.third.top(), 18, limit - x - 26, textOr(payment, "mode_of_payment", QStringLiteral("Cash")),
                 font(11), kGrey);
    }
    drawText(p, b.amount.left(), b.amount.top(), 22, amountWidth, amount, font(14, QFont::Bold), color, Qt::AlignRight);
    chevron(p, c);
}

} // namespace

TeamDelegate::TeamDelegate(const TeamRowModel &model, QAbstractItemView &view, Now now, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_model(model)
    , m_view(view)
    , m_now(std::move(now))
{
    // The cards use a dozen sizes and weights of the page font, each slow to
    // load the first time. They are loaded while the sheet waits for its
    // records, so that the first drawing of the loaded list stays short.
    static const std::pair<int, QFont::Weight> kCardFonts[] = {
        {10, QFont::Normal}, {11, QFont::Normal}, {11, QFont::Medium}, {11, QFont::DemiBold}, {12, QFont::Normal},
        {12, QFont::DemiBold}, {13, QFont::Bold}, {13, QFont::DemiBold}, {14, QFont::Bold}, {15, QFont::Bold},
        {16, QFont::Bold}};
    // Measuring is what makes the font load; the width itself is thrown away. Drawing does not
    // depend on this list: a font left out of it is loaded when it is first used.
    for (const auto &[px, weight] : kCardFonts)
        (void)QFontMetrics(font(px, weight)).horizontalAdvance(QStringLiteral("0123456789 UGX,."));
}

TeamDelegate::RecordLayout TeamDelegate::recordLayout(const TeamRow &row, const QRect &rowRect, const QDateTime &now)
{
    // Works in three steps whose order matters: the full texts and colours are collected, the
    // boxes are chosen by whether those full texts fit, and only then are the texts shrunk or cut
    // to their boxes. Texts cut earlier would seem to fit and the card would never be stacked.
    RecordLayout l;
    const SalesRecord &record = row.record;
    const bool sale = row.kind == Kind::SaleCard;
    l.card = contentRect(rowRect, row.level).adjusted(0, 4, 0, -4);
    if (sale) {
        const SalesRecordCard::InvoiceFigures figures = SalesRecordCard::InvoiceFigures::of(record);
        l.color = SalesRecordCard::statusColor(figures.status);
        // The colours of the same sale in the own list: a voided one is not in the paid green.
        l.amountColor = figures.amountColor;
        l.amountText = SalesRecordCard::money(figures.amount);
        l.title = textOr(record, "name", QString());
        l.subtitle = textOr(record, "customer", QString());
        l.date = SalesRecordCard::dateText(record.value(QLatin1String("posting_date")), std::nullopt);
    } else {
        l.color = kNavy;
        l.amountColor = kNavy;
        // Drops the sign: a return with a total of -5000 is shown as 5000.
        l.amountText = SalesRecordCard::money(std::abs(SalesRecords::amount(record, QStringLiteral("grand_total"))));
        l.title = textOr(record, "name", QStringLiteral("Return"));
        l.subtitle = QStringLiteral("Against: ") + textOr(record, "return_against", QStringLiteral("Unknown"));
        l.date = SalesRecordCard::dateText(record.value(QLatin1String("posting_date")), now);
    }
    const int amountWidth = std::min(kRightCol, textWidth(font(14, QFont::Bold), l.amountText) + 2);
    // The number is read whole, and so is the sale a return is against.
    constexpr int kSmallestAgainstPx = 10;
    const QString title = l.title;
    const QString against = l.subtitle;
    const RecordBoxes b = recordBoxes(l.card, amountWidth, l.card.right() - 40, l.card.center().y() - 11, true,
                                      [&](int width) {
                                          // Both conditions are tested at the smallest sizes, so a
                                          // card is stacked only when shrinking is not enough. A
                                          // sale's customer name may be elided and does not count
                                          // here.
                                          return numberWholeIn(title)(width)
                                                 && (sale || TextFit::wholeWidth(font(kSmallestAgainstPx), against) <= width);
                                      });
    l.stacked = b.stacked;
    l.titleBox = b.title;
    l.subtitleBox = b.subtitle;
    l.dateBox = b.third;
    l.amount = b.amount;
    // Text and size belong together: the painter has to use this size, or a text fitted at 11
    // pixels would be too wide at 13.
    const TextFit::Fitted fitted = fitNumber(l.title, l.titleBox.width());
    l.title = fitted.text;
    l.titlePx = fitted.px;
    const int subtitleWidth = l.subtitleBox.width();
    if (sale) {
        // Elided as measured at 12 pixels. paintRecordCard sets the line in subtitlePx, which a
        // sale leaves at its default, so the two sizes have to agree.
        l.subtitle = QFontMetrics(font(12)).elidedText(l.subtitle, Qt::ElideRight, subtitleWidth);
    } else {
        // "Against: " and the sale's number, set smaller before it is cut like a number.
        l.subtitlePx = TextFit::pixelSize(l.subtitle, subtitleWidth, l.subtitlePx, kSmallestAgainstPx,
                                          [](int px) { return font(px); });
        // Too wide even at the smallest size: the prefix stays whole and only the number after it
        // is cut, to the width the prefix leaves.
        if (TextFit::wholeWidth(font(l.subtitlePx), l.subtitle) > subtitleWidth) {
            // Has to be the same text that was put before the number above, because mid() drops as
            // many characters as it has.
            const QString prefix = QStringLiteral("Against: ");
            const QFontMetrics fm(font(l.subtitlePx));
            l.subtitle = prefix
                         + TextFit::keepEnd(l.subtitle.mid(prefix.size()), fm, subtitleWidth - fm.horizontalAdvance(prefix));
        }
    }
    l.date = QFontMetrics(font(11)).elidedText(l.date, Qt::ElideRight, l.dateBox.width() - 16);
    return l;
}

// Tells where a header's parts are drawn, from the same helpers the painting uses. The amount's
// rectangle repeats the one in amountColumn with the top of 14 that both header painters pass; a
// change there has to be made here too.
TeamDelegate::HeaderLayout TeamDelegate::headerLayout(const TeamRow &row, const QRect &rowRect)
{
    HeaderLayout l;
    l.card = headerCard(row, rowRect);
    l.title = headerTitle(row, l.card);
    const int width = headerAmountWidth(row);
    l.amount = QRect(l.card.right() - 40 - width, l.card.top() + 14, width, 22);
    const PillLine line = pillLine(row, l.card);
    l.badges = pillPlaces(row.badges, line);
    for (const TeamBadge &b : row.badges)
        l.badgeWidths.append(pillWidth(b, line.px));
    l.badgeLineWidth = std::max(line.limit, line.wideLimit) - line.x;
    return l;
}

QRect TeamDelegate::levelRect(const QRect &row, int level)
{
    // At level 2 the left edge moves in by 16 + 2 * 14 = 44 pixels, while the right edge moves by
    // 16 at every level.
    return row.adjusted(kSide + level * kIndent, 0, -kSide, 0);
}

QRect TeamDelegate::contentRect(const QRect &row, int level)
{
    // Rows inside an open card keep clear of its panel's right edge.
    return levelRect(row, level).adjusted(0, 0, level > 0 ? -8 : 0, 0);
}

QRect TeamDelegate::sharedCardRow(const QRect &row, int level)
{
    // Gives back the 16 pixels that contentRect took off at each side. In a row 400 wide at level
    // 1 the content is 400 - 30 - 24 = 346 wide and this row 378. Both the height and the drawing
    // of the shared cards start from it, so that they agree on the width.
    return contentRect(row, level).adjusted(-kSide, 0, kSide, 0);
}

// The height has to cover what paint draws for the same kind at the same width; each number here
// has its counterpart in the drawing code.
int TeamDelegate::rowHeight(const TeamRow &row, int width)
{
    switch (row.kind) {
    case Kind::CostCenter: return costCenterHeight(row) + extraPillHeight(row, width);
    case Kind::CenterSummary: {
        // The wrap width must be the same expression as in paint, or the chips would break into
        // other lines than were measured. It does not go below 120 in a narrow view.
        const QList<QRect> places = chipPlaces(row.badges, std::max(120, width - 2 * kSide - kIndent - 24));
        // bottom() is the last pixel inside, hence + 1. Two lines of chips end at 52 + 44 = 96,
        // and with 10 pixels above and below the row is 116 high.
        return (places.isEmpty() ? 0 : places.constLast().bottom() + 1) + 20;
    }
    case Kind::MembersLine: return 34;
    case Kind::UserTile:
    case Kind::UserCard: return 94 + extraPillHeight(row, width);
    case Kind::Section: return row.gapBefore ? 40 : 30;
    case Kind::ExpensesToggle: return row.gapBefore ? 44 : 34;
    case Kind::Message: return 44;
    case Kind::SaleCard:
    case Kind::ReturnCard:
    case Kind::UserPaymentCard: return kRecordH;
    case Kind::ExpenseCard: return expenseHeight(row.record);
    case Kind::PaymentCard:
        // The rectangle only serves to get the card row's width at this level; its height of 1
        // plays no part.
        return SalesRecordCard::paymentHeight(row.record, row.open, sharedCardRow(QRect(0, 0, width, 1), row.level).width());
    case Kind::ExcessCard:
        return SalesRecordCard::excessCashHeight(row.record, sharedCardRow(QRect(0, 0, width, 1), row.level).width());
    case Kind::InvoiceCard:
        return SalesRecordCard::invoiceHeight(row.record, sharedCardRow(QRect(0, 0, width, 1), row.level).width());
    }
    // Reached only by a kind that has no case above. There is no default label, so a compiler can
    // warn when a new kind is left out.
    return kRecordH;
}

QSize TeamDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    Q_UNUSED(option);
    // The width comes from the viewport and not from the option. Pills, chips and shared cards
    // wrap by it, so the heights hold only for this width and have to be asked for again when it
    // changes; paint relies on rows as wide as the viewport.
    const int width = m_view.viewport()->width();
    if (!index.isValid() || index.row() >= m_model.rowCount())
        return {width, 0};
    return {width, rowHeight(m_model.rowAt(index.row()), width)};
}

void TeamDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Leaves before the painter's state is saved, so save and restore stay paired. For the same
    // reason a case below has to end with break and not with return.
    if (!index.isValid() || index.row() >= m_model.rowCount())
        return;
    const TeamRow &row = m_model.rowAt(index.row());
    const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
    QPainter &p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The open parts sit on a tinted panel under their header.
    if (row.level > 0) {
        // The panel has the indent of the level above: for a row at level 2 it starts 30 pixels in
        // and the card 44. It fills the row's full height without a gap, so that the rows of one
        // open part join into one panel.
        const QRect panel = levelRect(option.rect, row.level - 1);
        p.fillRect(panel, row.level == 1 ? kPanel1 : kPanel2);
    }
    const QRect r = contentRect(option.rect, row.level);
    const QDateTime now = m_now();
    switch (row.kind) {
    case Kind::CostCenter: paintCostCenter(p, r, row, hovered); break;
    case Kind::CenterSummary: {
        // The 10 pixels above and below are the 20 that rowHeight adds to the chips.
        const QRect area = r.adjusted(4, 10, -4, -10);
        const QList<QRect> places = chipPlaces(row.badges, std::max(120, option.rect.width() - 2 * kSide - kIndent - 24));
        for (int i = 0; i < places.size(); ++i)
            summaryChip(p, places.at(i).translated(area.topLeft()), row.badges.at(i));
        break;
    }
    case Kind::MembersLine:
        p.setPen(QPen(kBorder, 1));
        p.drawLine(r.left() + 4, r.top(), r.right() - 4, r.top());
        // Title and amount are held to one half of the row each, so neither can run into the
        // other.
        drawText(p, r.left() + 4, r.top(), r.height(), r.width() / 2, row.title, font(13, QFont::DemiBold), kSlate);
        drawText(p, r.left() + r.width() / 2, r.top(), r.height(), r.width() / 2 - 4, row.amount, font(12), kGrey,
                 Qt::AlignRight);
        break;
    case Kind::UserTile:
    case Kind::UserCard: paintUserHeader(p, r, row, hovered); break;
    case Kind::Section: {
        // The gap is taken off the top, and rowHeight adds the same 10 pixels, so the text has a
        // line of 30 with or without it.
        const QRect line = r.adjusted(4, row.gapBefore ? 10 : 0, -4, 0);
        drawText(p, line.left(), line.top(), line.height(), line.width(), row.title, font(12, QFont::Bold), kSlate);
        break;
    }
    case Kind::ExpensesToggle: {
        // As for a section: the gap of 10 lies above, and the mark and the title are centred in
        // the 34 pixels under it.
        const QRect line = r.adjusted(4, row.gapBefore ? 10 : 0, -4, 0);
        indicator(p, QRect(line.left(), line.center().y() - 9, 18, 18), row.open);
        drawText(p, line.left() + 24, line.top(), line.height(), line.width() - 24, row.title, font(12, QFont::Bold),
                 hovered ? kAmber : kSlate);
        break;
    }
    case Kind::Message:
        drawText(p, r.left(), r.top(), r.height(), r.width(), row.title, font(12), kGrey, Qt::AlignHCenter);
        break;
    case Kind::SaleCard:
        paintRecordCard(p, recordLayout(row, option.rect, now),
                        SalesRecordCard::statusIcon(textOr(row.record, "status", QString())), hovered);
        break;
    case Kind::ReturnCard:
        // Drawn with the sale's layout and painter, but with a fixed icon and no tint under the
        // mouse.
        paintRecordCard(p, recordLayout(row, option.rect, now), SalesRecordCard::statusIcon(QStringLiteral("returned")),
                        false);
        break;
    case Kind::ExpenseCard: paintExpenseCard(p, r, row.record, now); break;
    case Kind::UserPaymentCard: paintUserPaymentCard(p, r, row.record, now, hovered); break;
    case Kind::PaymentCard:
        // Gets the widened row from option.rect and not the content rectangle `r`, just as the
        // height was measured.
        SalesRecordCard::paintPayment(p, sharedCardRow(option.rect, row.level), row.record, row.open, now, hovered);
        break;
    case Kind::ExcessCard:
        SalesRecordCard::paintExcessCash(p, sharedCardRow(option.rect, row.level), row.record, now, hovered);
        break;
    case Kind::InvoiceCard:
        SalesRecordCard::paintInvoice(p, sharedCardRow(option.rect, row.level), row.record, hovered);
        break;
    }
    p.restore();
}

bool TeamDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                    const QModelIndex &index)
{
    // Acts on the release; presses, other buttons and all other events go on to the base class.
    if (event->type() == QEvent::MouseButtonRelease && index.isValid()) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            // Sent for every kind of row, so the receiver decides what a tap means. Position and
            // rectangle are both in the viewport's coordinates and can be compared directly. The
            // index is not used after the signal, so a receiver may change the rows.
            Q_EMIT rowTapped(index.row(), mouse->position().toPoint(), option.rect);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
