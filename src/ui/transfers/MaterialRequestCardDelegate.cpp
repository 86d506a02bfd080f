/*
 * Measures and paints the rows of the material request list, which are group headers and request
 * cards. sizeHint and paint both ask m_model what a row is, so they agree on its kind, and a row
 * that is neither gets no height and no drawing. The first line of a card is laid out by head from
 * the room available, once for the row's height and once for the drawing. Fonts, paddings and
 * offsets are therefore shared between measuring and painting, and a change on one side has to be
 * made on the other.
 */
#include "ui/transfers/MaterialRequestCardDelegate.h"

#include "ui/style/TextFit.h"
#include "core/format/Decimal.h"
#include "core/format/Counted.h"
#include "ui/style/Icons.h"

#include "core/transfers/MaterialRequestListModel.h"
#include "ui/style/Tones.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kHeaderHeight = 64;
constexpr int kCardBase = 84;
constexpr int kChipBox = 42;
constexpr int kMoreLine = 20;
// Empty strip below a row: sizeHint adds it and paint takes it off again, so a header of 64
// occupies 70.
constexpr int kGap = 6;
constexpr int kIndent = 14;
constexpr int kSmallestNamePx = 12;
constexpr int kBadgeLine = 26; // the status badge's own line, under the number

} // namespace

MaterialRequestCardDelegate::MaterialRequestCardDelegate(const MaterialRequestListModel &model, QObject *parent)
    : MaterialCardDelegate(parent)
    , m_model(model)
{
}

QString MaterialRequestCardDelegate::lineChipText(const MaterialRequestLine &line)
{
    // The multi-argument arg() fills all three places in one pass, so a percent sign inside an
    // item code is not taken for a placeholder.
    return QStringLiteral("%1 (%2 %3)").arg(line.itemCode, Decimal::quantity(line.shownQty()), line.uom);
}

QString MaterialRequestCardDelegate::moreItemsText(const MaterialRequest &request)
{
    return MaterialCardDelegate::moreItemsText(request.items.size());
}

QString MaterialRequestCardDelegate::itemCountText(const MaterialRequest &request)
{
    return Counted::of(request.items.size(), QStringLiteral("item"), QStringLiteral("items"));
}

QString MaterialRequestCardDelegate::sectionCountText(int count)
{
    return Counted::of(count, QStringLiteral("request"), QStringLiteral("requests"));
}

QSize MaterialRequestCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // 600 stands in when the option carries no width yet.
    const int width = option.rect.width() > 0 ? option.rect.width() : 600;
    if (m_model.isHeader(index.row()))
        return {width, kHeaderHeight + kGap};
    const MaterialRequest *r = m_model.requestAt(index.row());
    if (!r)
        return {width, 0};
    // A card whose status badge needs a line of its own is a line taller, at the list's width.
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    // Without a view in the option, the width chosen above is used instead.
    const int rowWidth = view ? view->viewport()->width() : width;
    const QFont base = baseFont(option.font);
    // paint moves a card right by kIndent, so the card is that much narrower than its row: a row
    // of 600 gives a card of 586.
    const bool badgeBelow = head(*r, base, headRoom(*r, base, rowWidth - kIndent)).badgeBelow;
    return {width, cardHeight(kCardBase, kChipBox, kMoreLine, r->items.size()) + (badgeBelow ? kBadgeLine : 0) + kGap};
}

QFont MaterialRequestCardDelegate::baseFont(const QFont &font)
{
    // Only the family is taken from the view's font; its size, weight and slant are dropped. That
    // way sizeHint and paintCard measure with the same font as long as the family is the same.
    return sized(QFont(font.family().isEmpty() ? QStringLiteral("Inter") : font.family()), 13);
}

QFont MaterialRequestCardDelegate::countFont(const QFont &base)
{
    return sized(base, 12, QFont::DemiBold);
}

QFont MaterialRequestCardDelegate::badgeFont(const QFont &base)
{
    return sized(base, 11, QFont::Bold);
}

int MaterialRequestCardDelegate::headRoom(const MaterialRequest &r, const QFont &base, int cardWidth)
{
    // The card's insets, the arrow, the item count's pill and the gap before it.
    const int count = QFontMetrics(countFont(base)).horizontalAdvance(itemCountText(r)) + 16;
    // Mirrors the arithmetic of paintCard, where the 1 comes from QRect::right() being left +
    // width - 1. For a card of 586 and a count pill of 60 the room is 586 - 1 - 12 - 28 - 60 - 10
    // - 18 = 457. If an inset changes in paintCard and not here, the row height no longer matches
    // what is drawn.
    return cardWidth - 1 - 12 - 28 - count - 10 - 18;
}

int MaterialRequestCardDelegate::badgeWidth(const MaterialRequest &r, const QFont &base)
{
    // 16 is the padding around the text, as for the count pill, and 18 makes place for the
    // 14-pixel status icon. paintCard positions the badge by its right edge using this width.
    return QFontMetrics(badgeFont(base)).horizontalAdvance(r.statusDisplay()) + 16 + 18;
}

// Tries the name beside the badge first and gives it the whole room only if that fails. With a
// room of 300 and a badge of 90 the name may take 200; if it still measures 210 at the chosen
// size, 210 + 10 + 90 = 310 exceeds 300 and the badge goes below.
MaterialRequestCardDelegate::Head MaterialRequestCardDelegate::head(const MaterialRequest &r, const QFont &base, int room)
{
    const auto fontAt = [&base](int px) { return sized(base, px, QFont::Bold); };
    const auto widthAt = [&](int px) { return TextFit::wholeWidth(fontAt(px), r.name); };
    const int badge = badgeWidth(r, base);
    Head h;
    h.namePx = TextFit::pixelSize(r.name, room - 10 - badge, kNamePx, kSmallestNamePx, fontAt);
    h.badgeBelow = widthAt(h.namePx) + 10 + badge > room;
    // The size found beside the badge may be smaller than needed now that the name has the line to
    // itself, so it is fitted again to the full room.
    if (h.badgeBelow)
        h.namePx = TextFit::pixelSize(r.name, room, kNamePx, kSmallestNamePx, fontAt);
    // Capped at the room, because even the smallest size can be too wide on a very narrow card.
    h.nameWidth = std::min(room, widthAt(h.namePx));
    return h;
}

void MaterialRequestCardDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // The gap is left unpainted, which is what separates one row from the next.
    const QRect rect = option.rect.adjusted(0, 0, 0, -kGap);
    if (m_model.isHeader(index.row())) {
        paintHeader(p, rect, index.row());
    } else if (const MaterialRequest *r = m_model.requestAt(index.row())) {
        paintCard(p, rect.adjusted(kIndent, 0, 0, 0), *r, option.font);
    }
    p->restore();
}

void MaterialRequestCardDelegate::paintHeader(QPainter *p, const QRect &rect, int row) const
{
    const MaterialRequestGroup group = m_model.groupAt(row);
    const QColor color = Palette::tone(MaterialRequestGroups::tone(group));
    const bool expanded = m_model.isExpanded(group);
    const int count = m_model.groupCount(group);
    // The half-pixel inset centres the outline on pixels instead of between them, which keeps it
    // crisp with antialiasing on.
    const QRectF box = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
    roundedFill(p, box, 12, expanded ? tinted(color, 24) : m_colors.card, QPen(tinted(color, 140), 1.5));

    const QRect tile(rect.left() + 12, rect.top() + 12, 40, 40);
    roundedFill(p, tile, 10, tinted(color, 40));
    Icons::paint(*p, Icons::forStatus(MaterialRequestGlyphs::groupKind(group)), QRectF(tile).adjusted(9, 9, -9, -9), color);

    const QFont base = sized(QFont(QStringLiteral("Inter")), 14);
    const int textLeft = tile.right() + 12;
    // Indicator and badge on the right.
    const QRect indicator(rect.right() - 36, rect.top() + 20, 24, 24);
    Icons::paint(*p, expanded ? Icons::Glyph::ExpandMore : Icons::Glyph::ExpandLess,
                                 indicator, m_colors.hint);
    // pill is given the right edge and returns where the pill begins, so the title's width follows
    // from how wide the count turned out.
    const int badgeLeft = pill(p, indicator.left() - 8, rect.top() + 20, 24, QString::number(count),
                               sized(base, 12, QFont::Bold), Qt::white, color);
    const int textWidth = badgeLeft - textLeft - 8;
    p->setPen(m_colors.text);
    p->setFont(sized(base, 15, QFont::Bold));
    p->drawText(QRect(textLeft, rect.top() + 12, textWidth, 22), Qt::AlignLeft | Qt::AlignVCenter,
                MaterialRequestGroups::title(group));
    p->setPen(m_colors.hint);
    p->setFont(sized(base, 12));
    p->drawText(QRect(textLeft, rect.top() + 34, textWidth, 18), Qt::AlignLeft | Qt::AlignVCenter,
                sectionCountText(count));
}

void MaterialRequestCardDelegate::paintCard(QPainter *p, const QRect &rect, const MaterialRequest &r,
                                            const QFont &font) const
{
    const QColor status = Palette::tone(r.statusTone());
    const QRectF box = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
    roundedFill(p, box, 10, m_colors.card, QPen(tinted(status, 80), 1));
    // The status bar on the left.
    QPainterPath clip;
    // The bar is a plain rectangle; clipping it to the card's rounded outline keeps its corners
    // from sticking out. The inner save and restore confine the clip to the bar.
    clip.addRoundedRect(box, 10, 10);
    p->save();
    p->setClipPath(clip);
    p->fillRect(QRect(rect.left(), rect.top(), 5, rect.height()), status);
    p->restore();

    const QFont base = baseFont(font);
    const QFont small = sized(base, 12);
    const int left = rect.left() + 18;
    int right = rect.right() - 12;

    // Right: arrow and item count.
    Icons::paint(*p, Icons::Glyph::ChevronRight, QRectF(right - 20, rect.top() + 24, 20, 20),
                                 m_colors.hint);
    right -= 28;
    // From here on, right is the limit for the first line: the count pill's left edge less a gap
    // of 10. headRoom has to arrive at the same place.
    right = pill(p, right, rect.top() + 22, 24, itemCountText(r), countFont(base), m_colors.text, m_colors.inputBg) - 10;

    // First line: name and status badge. The request's number is what the
    // card is read by, and it is read whole: beside the badge it is set
    // smaller first; where it is not whole there even so, the badge takes a
    // line of its own under it and the rest of the card moves down a line.
    const int room = right - left;
    // The same calculation sizeHint made for the height. Here the room comes from the rectangle
    // being painted, so the two agree when the view's width is the row's width.
    const Head h = head(r, base, room);
    const QFont bold = sized(base, h.namePx, QFont::Bold);
    // Cut only on a card narrower than any window gives.
    const QString name = QFontMetrics(bold).elidedText(r.name, Qt::ElideRight, room + 1);
    p->setFont(bold);
    p->setPen(m_colors.text);
    p->drawText(QRect(left, rect.top() + 12, h.nameWidth + 2, 24), Qt::AlignLeft | Qt::AlignVCenter, name);
    const int badge = badgeWidth(r, base);
    const QPixmap statusIcon = Icons::pixmap(Icons::forStatus(r.statusKind()), 14, status);
    if (h.badgeBelow)
        pill(p, left + badge, rect.top() + 42, 22, r.statusDisplay(), badgeFont(base), status, tinted(status, 36), statusIcon);
    else
        pill(p, left + h.nameWidth + 10 + badge, rect.top() + 13, 22, r.statusDisplay(), badgeFont(base), status,
             tinted(status, 36), statusIcon);
    const int shift = h.badgeBelow ? kBadgeLine : 0; // how far the rest of the card moves down

    // Second line: owner and date.
    p->setFont(small);
    const QFontMetrics smallFm(small);
    int x = left;
    // A badge on its own line ends at 42 + 22 = 64, and with the shift of 26 this line starts at
    // 70, clear of it.
    const int y = rect.top() + 44 + shift;
    Icons::paint(*p, Icons::Glyph::Person, QRectF(x, y + 2, 14, 14), m_colors.hint);
    x += 18;
    const QString date = r.transactionDate.toString(QStringLiteral("dd MMM yyyy"));
    const int dateWidth = smallFm.horizontalAdvance(date);
    // Under a badge on its own line the item count no longer stands beside it.
    const int lineRight = h.badgeBelow ? rect.right() - 12 : right;
    // The owner gives way so that the date stays whole. Of the 40 held back, 14 + 18 + 2 go to the
    // gap, the calendar icon and the date's slack, which leaves 6 spare; the owner keeps at least
    // 20.
    const QString owner = smallFm.elidedText(r.owner, Qt::ElideRight, std::max(20, lineRight - x - dateWidth - 40));
    p->setPen(m_colors.hint);
    p->drawText(QRect(x, y, smallFm.horizontalAdvance(owner) + 2, 18), Qt::AlignLeft | Qt::AlignVCenter, owner);
    x += smallFm.horizontalAdvance(owner) + 14;
    Icons::paint(*p, Icons::Glyph::Calendar, QRectF(x, y + 2, 14, 14), m_colors.hint);
    x += 18;
    p->drawText(QRect(x, y, dateWidth + 2, 18), Qt::AlignLeft | Qt::AlignVCenter, date);

    // Without lines there is no box to draw. Returning here is fine for the painter, since paint
    // restores it.
    if (r.items.isEmpty())
        return;
    // The first two lines as chips in a box.
    const QRect chips(left, rect.top() + kCardBase - 14 + shift, rect.right() - 12 - left, kChipBox - 6);
    roundedFill(p, chips, 8, m_colors.inputBg);
    int cx = chips.left() + 8;
    const QFont chipFont = sized(base, 12, QFont::Medium);
    const QFontMetrics chipFm(chipFont);
    for (int i = 0; i < std::min<int>(kShownLines, static_cast<int>(r.items.size())); ++i) {
        // Measured afresh for each chip, as the one before has moved cx on by its own width plus
        // 8.
        const int room = chips.right() - 8 - cx;
        // Under 40 there would be less than 24 for text after the padding of 16, so the chip is
        // left out rather than cut to almost nothing.
        if (room < 40)
            break;
        const QString text = chipFm.elidedText(lineChipText(r.items.at(i)), Qt::ElideRight, room - 16);
        const int w = chipFm.horizontalAdvance(text) + 16;
        roundedFill(p, QRect(cx, chips.top() + 6, w, chips.height() - 12), 6, m_colors.card,
                    QPen(m_colors.border, 1));
        p->setFont(chipFont);
        p->setPen(m_colors.text);
        p->drawText(QRect(cx, chips.top() + 6, w, chips.height() - 12), Qt::AlignCenter, text);
        cx += w + 8;
    }
    const QString more = moreItemsText(r);
    if (!more.isEmpty()) {
        QFont italic = small;
        italic.setItalic(true);
        p->setFont(italic);
        p->setPen(m_colors.hint);
        p->drawText(QRect(left, chips.bottom() + 2, chips.width(), kMoreLine - 2), Qt::AlignLeft | Qt::AlignVCenter, more);
    }
}
