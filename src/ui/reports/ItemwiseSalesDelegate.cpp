/*
 * Draws the rows of the item-wise table: a line of fixed height with badge, name, code and figures
 * and, when the row is open, a panel below it with one line per user and a total. sizeHint()
 * reserves the height and paint() fills it, both from the same height constants and the same
 * breakdownAt() list, so a change to one needs the matching change in the other. rects() splits a
 * line into columns, while tag() and badge() draw the tinted shapes. Those two leave their own pen
 * and font on the painter, so the code after them sets both again.
 */
#include "ui/reports/ItemwiseSalesDelegate.h"

#include "core/reports/ItemwiseSalesModel.h"
#include "ui/style/Icons.h"
#include "ui/style/ShellStyle.h"
#include "ui/style/Palette.h"

#include <QPainter>
#include <QPainterPath>

namespace {

using Icons::Glyph;

const QColor kGreen(Palette::green800);
const QColor kRowGrey(Palette::slate50);

// Gives null when the index belongs to another kind of model, such as a proxy; sizeHint() then
// counts no entries and paint() draws nothing.
const ItemwiseSalesModel *modelOf(const QModelIndex &index)
{
    return qobject_cast<const ItemwiseSalesModel *>(index.model());
}

// Draws text in a rounded box tinted with the text's own colour. The box is as wide as the text
// plus 20 px of padding and 18 px for an icon, but stays at least 4 px narrower than the cell: a
// 60 px text with an icon gives 98 px. It is centred across the cell unless align contains
// Qt::AlignRight, which leaves about 8 px free on the right; other flags have no effect.
void tag(QPainter &p, const QRect &cell, const QString &text, const QColor &colour, Qt::Alignment align,
         std::optional<Glyph> glyph = std::nullopt)
{
    p.setFont(ShellStyle::font(13, QFont::DemiBold));
    const int textWidth = p.fontMetrics().horizontalAdvance(text);
    const int iconWidth = glyph ? 18 : 0;
    const int w = std::min(cell.width() - 4, textWidth + iconWidth + 20);
    const int h = 26;
    int x = cell.left() + (cell.width() - w) / 2;
    if (align & Qt::AlignRight)
        x = cell.right() - w - 8;
    const QRect box(x, cell.center().y() - h / 2, w, h);
    QPainterPath path;
    path.addRoundedRect(box, 8, 8);
    p.fillPath(path, QColor(colour.red(), colour.green(), colour.blue(), 30));
    if (glyph)
        Icons::paint(p, *glyph, QRectF(box.left() + 8, box.center().y() - 7, 14, 14), colour);
    p.setPen(colour);
    p.drawText(box.adjusted(10 + iconWidth, 0, -10, 0), Qt::AlignCenter, text);
}

// The letter sits on a faint fill of its own colour, a circle when round is set (users) and a
// rounded square otherwise (items).
void badge(QPainter &p, const QRect &box, const QString &letter, const QColor &colour, bool round)
{
    QPainterPath path;
    if (round)
        path.addEllipse(box);
    else
        path.addRoundedRect(box, 8, 8);
    p.fillPath(path, QColor(colour.red(), colour.green(), colour.blue(), 36));
    p.setPen(colour);
    p.setFont(ShellStyle::font(15, QFont::Bold));
    p.drawText(box, Qt::AlignCenter, letter);
}

} // namespace

QList<QRect> ItemwiseColumns::rects(const QRect &line)
{
    // A line narrower than the two outer columns gives the columns between them zero width, not a
    // negative one.
    const int flexible = std::max(0, line.width() - 2 * kNarrow);
    const double unit = flexible / 13.0; // 5 + 2 + 2 + 2 + 2
    QList<QRect> out;
    int x = line.left();
    out << QRect(x, line.top(), kNarrow, line.height());
    x += kNarrow;
    const double parts[] = {5, 2, 2, 2, 2};
    double acc = x;
    for (double part : parts) {
        const int left = int(acc);
        acc += part * unit;
        out << QRect(left, line.top(), int(acc) - left, line.height());
    }
    out << QRect(int(acc), line.top(), kNarrow, line.height());
    return out;
}

// An open row adds the heights that paint() steps through plus 16 px, half of it inside the panel
// under the total and half below the panel. With two entries that makes 88 + 40 + 28 + 104 + 40 +
// 16 = 316 px.
QSize ItemwiseSalesDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    int h = kRowHeight;
    if (index.data(ItemwiseSalesModel::ExpandedRole).toBool()) {
        const ItemwiseSalesModel *model = modelOf(index);
        const int entries = model ? int(model->breakdownAt(index.row()).size()) : 0;
        h += kStripHeight + kHeaderHeight + entries * kEntryHeight + kTotalHeight + 16;
    }
    return QSize(option.rect.width(), h);
}

void ItemwiseSalesDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const ItemwiseSalesModel *model = modelOf(index);
    const ItemwiseRow *row = model ? model->rowAt(index.row()) : nullptr;
    // Leaves before save(), so there is no painter state to restore.
    if (!row)
        return;
    QPainter &p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);

    const bool expanded = index.data(ItemwiseSalesModel::ExpandedRole).toBool();
    const bool expandable = index.data(ItemwiseSalesModel::ExpandableRole).toBool();
    const QColor accent = ShellStyle::kAccent;
    QColor background = index.row() % 2 == 0 ? QColor(Qt::white) : kRowGrey;
    // The tint of an open row replaces its stripe colour.
    if (expanded)
        background = QColor(accent.red(), accent.green(), accent.blue(), 14);
    p.fillRect(option.rect, background);

    // option.rect also covers the breakdown when the row is open, so the columns are laid out in
    // its top 88 px only.
    const QRect line(option.rect.left(), option.rect.top(), option.rect.width(), kRowHeight);
    const QList<QRect> cols = ItemwiseColumns::rects(line);

    // "#"
    p.setPen(ShellStyle::kTextMid);
    p.setFont(ShellStyle::font(13, QFont::DemiBold));
    // The number is the row's place in the model, not a property of the item, so it runs from 1 in
    // whatever order the rows stand.
    p.drawText(cols[0], Qt::AlignCenter, QString::number(index.row() + 1));

    // Item: badge, name, code tag and the users chip.
    const QRect item = cols[1].adjusted(4, 8, -8, -8);
    badge(p, QRect(item.left(), item.top() + 4, 40, 40), index.data(ItemwiseSalesModel::BadgeLetterRole).toString(),
          accent, false);
    // 52 px is the 40 px badge plus a gap of 12 px.
    const int textLeft = item.left() + 52;
    const int textWidth = item.right() - textLeft;
    p.setPen(ShellStyle::kTextDark);
    p.setFont(ShellStyle::font(14, QFont::DemiBold));
    const QFontMetrics nameMetrics = p.fontMetrics();
    // At most three lines, cut with an ellipsis; the code tag follows the name.
    constexpr int kMaxNameLines = 3;
    QString name = row->itemName;
    // Word wrap can leave line ends empty, so a name that is too long is cut to 24 px less than
    // three full lines. With 300 px for the text, a name wider than 900 px is cut to 876 px.
    if (nameMetrics.horizontalAdvance(name) > textWidth * kMaxNameLines)
        name = nameMetrics.elidedText(name, Qt::ElideRight, textWidth * kMaxNameLines - 24);
    // The wrapped height is capped at three lines because wrapping at words may still need a
    // fourth.
    const int nameHeight =
        std::min(nameMetrics.boundingRect(QRect(0, 0, textWidth, 1000), Qt::TextWordWrap, name).height(),
                 nameMetrics.lineSpacing() * kMaxNameLines);
    // An empty name still holds the height of one line, which keeps the code tag in its place
    // below.
    const QRect nameBox(textLeft, item.top(), textWidth, std::max(nameHeight, nameMetrics.height()));
    p.drawText(nameBox, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, name);
    int y = nameBox.bottom() + 4;
    p.setFont(ShellStyle::font(11, QFont::Medium));
    // The 12 px taken off here come back as padding in the box width, so the tag never gets wider
    // than the text column.
    const QString code = p.fontMetrics().elidedText(row->itemCode, Qt::ElideRight, textWidth - 12);
    const QRect codeBox(textLeft, y, std::min(textWidth, p.fontMetrics().horizontalAdvance(code) + 12), 18);
    QPainterPath codePath;
    codePath.addRoundedRect(codeBox, 4, 4);
    p.fillPath(codePath, ShellStyle::kBorder);
    p.setPen(ShellStyle::kTextMid);
    p.drawText(codeBox, Qt::AlignCenter, code);
    if (expandable) {
        const int users = index.data(ItemwiseSalesModel::UserCountRole).toInt();
        const QString chip = QString::number(users) + (users == 1 ? QStringLiteral(" user") : QStringLiteral(" users"));
        // 44 px is 20 px for the people icon on the left, 18 px for the arrow on the right and 6
        // px to spare around the text.
        const int cw = p.fontMetrics().horizontalAdvance(chip) + 44;
        const QRect chipBox(codeBox.right() + 8, y, cw, 18);
        QPainterPath chipPath;
        chipPath.addRoundedRect(chipBox, 9, 9);
        p.fillPath(chipPath, QColor(accent.red(), accent.green(), accent.blue(), 26));
        Icons::paint(p, Glyph::People, QRectF(chipBox.left() + 5, chipBox.top() + 2, 14, 14), accent);
        p.setPen(accent);
        p.drawText(chipBox.adjusted(20, 0, -18, 0), Qt::AlignCenter, chip);
        Icons::paint(p, expanded ? Glyph::ExpandLess : Glyph::ExpandMore,
                              QRectF(chipBox.right() - 17, chipBox.top() + 2, 14, 14), accent);
    }

    // Figures.
    tag(p, cols[2], Itemwise::quantityText(row->quantity, row->uom), kGreen, Qt::AlignCenter, Glyph::Chart);
    p.setPen(ShellStyle::kTextDark);
    p.setFont(ShellStyle::font(13, QFont::DemiBold));
    // Rate and unit are stacked around the middle of the cell: the rate ends at it and the unit
    // starts 2 px below.
    const int mid = cols[3].center().y();
    p.drawText(QRect(cols[3].left(), mid - 20, cols[3].width(), 20), Qt::AlignHCenter | Qt::AlignBottom,
               QStringLiteral("UGX ") + Itemwise::formatCurrency(QJsonValue(row->rate)));
    p.setPen(ShellStyle::kTextMid);
    p.setFont(ShellStyle::font(11));
    p.drawText(QRect(cols[3].left(), mid + 2, cols[3].width(), 16), Qt::AlignHCenter | Qt::AlignTop,
               QStringLiteral("per ") + row->uom);
    tag(p, cols[4], QStringLiteral("UGX ") + Itemwise::formatCompactNumber(row->amount), accent, Qt::AlignCenter);
    // The icon ends 10 px left of the centre and the count is centred 10 px right of it, so a
    // count up to 40 px wide stays clear of the icon.
    Icons::paint(p, Glyph::Chart, QRectF(cols[5].center().x() - 26, cols[5].center().y() - 8, 16, 16),
                          ShellStyle::kTextMid);
    p.setPen(ShellStyle::kTextDark);
    p.setFont(ShellStyle::font(14, QFont::DemiBold));
    p.drawText(cols[5].adjusted(20, 0, 0, 0), Qt::AlignCenter, QString::number(row->transactions));

    // The user breakdown.
    if (expanded) {
        // Starts right under the main line and stops 8 px above the row's end. For the 316 px row
        // with two entries the panel is 220 px high: 212 px of content and 8 px under the total.
        const QRect area =
            QRect(option.rect.left() + ItemwiseColumns::kNarrow, line.bottom() + 1,
                  option.rect.width() - 2 * ItemwiseColumns::kNarrow, option.rect.bottom() - line.bottom() - 8);
        QPainterPath panel;
        panel.addRoundedRect(area, 10, 10);
        p.fillPath(panel, Qt::white);
        p.setPen(ShellStyle::kBorder);
        p.drawPath(panel);

        // model cannot be null here, because row was read from it.
        const QList<ItemwiseUserEntry> entries = model->breakdownAt(index.row());
        QRect strip(area.left(), area.top(), area.width(), kStripHeight);
        // The inset of 1 px keeps the tint off the panel's border.
        p.fillRect(strip.adjusted(1, 1, -1, 0), QColor(accent.red(), accent.green(), accent.blue(), 18));
        Icons::paint(p, Glyph::People, QRectF(strip.left() + 12, strip.center().y() - 8, 16, 16), accent);
        p.setPen(accent);
        p.setFont(ShellStyle::font(13, QFont::DemiBold));
        p.drawText(strip.adjusted(36, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("User Breakdown"));
        p.drawText(strip.adjusted(0, 0, -12, 0), Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("Total: ") + QString::number(entries.size()) + QStringLiteral(" contributors"));

        // User | Quantity | Rate | Amount: the user takes half, the figures share the rest.
        const auto breakdownCols = [&](const QRect &r) {
            const int userW = r.width() / 2;
            const int figW = (r.width() - userW) / 3;
            // The last column takes what the division by three leaves over: a width of 1000 px
            // gives 500, 166, 166 and 168 px.
            return QList<QRect>{QRect(r.left(), r.top(), userW, r.height()),
                                QRect(r.left() + userW, r.top(), figW, r.height()),
                                QRect(r.left() + userW + figW, r.top(), figW, r.height()),
                                QRect(r.left() + userW + 2 * figW, r.top(), r.width() - userW - 2 * figW, r.height())};
        };
        // Entries and total reuse this left edge and width, which is what keeps their columns in
        // line with these titles.
        QRect head(area.left() + 12, strip.bottom() + 1, area.width() - 24, kHeaderHeight);
        QList<QRect> hc = breakdownCols(head);
        p.setPen(ShellStyle::kTextMid);
        p.setFont(ShellStyle::font(11, QFont::DemiBold));
        p.drawText(hc[0], Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("User"));
        p.drawText(hc[1].adjusted(0, 0, -8, 0), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Quantity"));
        p.drawText(hc[2].adjusted(0, 0, -8, 0), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Rate (UGX)"));
        p.drawText(hc[3].adjusted(0, 0, -8, 0), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Amount (UGX)"));

        int top = head.bottom() + 1;
        for (int i = 0; i < entries.size(); ++i) {
            const ItemwiseUserEntry &e = entries.at(i);
            const QRect r(head.left(), top, head.width(), kEntryHeight);
            const QList<QRect> c = breakdownCols(r);
            p.setPen(ShellStyle::kTextMid);
            p.setFont(ShellStyle::font(12));
            p.drawText(QRect(c[0].left(), r.top(), 24, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                       QString::number(i + 1));
            const QString letter = e.fullName.isEmpty() ? QStringLiteral("U") : e.fullName.left(1).toUpper();
            badge(p, QRect(c[0].left() + 26, r.center().y() - 16, 32, 32), letter, accent, true);
            // 66 px is the number and its gap (26 px), the badge (32 px) and 8 px of space.
            const int tx = c[0].left() + 66;
            const int tw = c[0].right() - tx - 8;
            p.setPen(ShellStyle::kTextDark);
            p.setFont(ShellStyle::font(13, QFont::DemiBold));
            // Without a full name the email takes its place, so it then appears on both lines,
            // beside the letter "U".
            const QString shown = e.fullName.isEmpty() ? e.email : e.fullName;
            p.drawText(QRect(tx, r.top() + 6, tw, 20), Qt::AlignLeft | Qt::AlignVCenter,
                       p.fontMetrics().elidedText(shown, Qt::ElideRight, tw));
            p.setPen(ShellStyle::kTextMid);
            p.setFont(ShellStyle::font(11));
            p.drawText(QRect(tx, r.top() + 26, tw, 18), Qt::AlignLeft | Qt::AlignVCenter,
                       p.fontMetrics().elidedText(e.email, Qt::ElideRight, tw));
            // An entry's quantity is shown in the row's unit.
            tag(p, c[1], Itemwise::quantityText(e.quantity, row->uom), kGreen, Qt::AlignRight);
            p.setPen(ShellStyle::kTextDark);
            p.setFont(ShellStyle::font(13));
            p.drawText(c[2].adjusted(0, 0, -8, 0), Qt::AlignRight | Qt::AlignVCenter,
                       QStringLiteral("UGX ") + Itemwise::formatCurrency(QJsonValue(e.rate)));
            tag(p, c[3], QStringLiteral("UGX ") + Itemwise::formatCompactNumber(e.amount), accent, Qt::AlignRight);
            // The last entry gets no line, as the shaded total follows directly.
            if (i + 1 < entries.size()) {
                p.setPen(ShellStyle::kBorder);
                p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
            }
            top += kEntryHeight;
        }
        // The total's figures are those of the row itself and are not added up from the entries.
        const QRect total(head.left(), top, head.width(), kTotalHeight);
        p.fillRect(total, kRowGrey);
        const QList<QRect> tc = breakdownCols(total);
        p.setPen(ShellStyle::kTextDark);
        p.setFont(ShellStyle::font(13, QFont::Bold));
        p.drawText(tc[0].adjusted(8, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Total"));
        p.drawText(tc[1].adjusted(0, 0, -8, 0), Qt::AlignRight | Qt::AlignVCenter,
                   Itemwise::quantityText(row->quantity, row->uom));
        p.drawText(tc[2].adjusted(0, 0, -8, 0), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("-"));
        p.drawText(tc[3].adjusted(0, 0, -8, 0), Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("UGX ") + Itemwise::formatCompactNumber(row->amount));
    }

    // Drawn at the end of the whole rectangle, so in an open row it lies below the breakdown.
    p.setPen(ShellStyle::kBorder);
    p.drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    p.restore();
}
