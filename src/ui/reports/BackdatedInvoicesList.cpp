/*
 * Turns the grouped report into one flat run of entries and draws them by hand. When the report
 * signals a change, the model drops its entries and builds them again from the report's grouping
 * and its open or closed state, with a kind and a depth for each. The delegate then picks a height
 * and a paint function by that kind. Tiles read their totals from the report while painting; cards
 * are worked out again from the JSON row in the entry. The height and paint functions repeat the
 * same pixel steps, so a line added to one must be added to the other.
 */
#include "ui/reports/BackdatedInvoicesList.h"
#include "core/format/Counted.h"

#include "core/sales/InvoiceFigures.h"
#include "core/reports/BackdatedInvoicesReport.h"
#include "ui/widgets/SalesRecordCard.h"
#include "ui/style/Icons.h"
#include "ui/style/ShellStyle.h"
#include "ui/style/Palette.h"
#include "ui/style/Tones.h"

#include <QLocale>
#include <QPainter>
#include <QPainterPath>

namespace {

using Kind = BackdatedEntriesModel::Kind;
using Icons::Glyph;

// Taken off all four sides of a row, so cards in neighbouring rows stand at least 12 pixels apart
// and a tile of 92 sits in a row of 104.
constexpr int kMargin = 6; // around every card
constexpr int kPad = 14; // inside a card
// Depths 0, 1 and 2 start a card 6, 30 and 54 pixels in from the left of its row.
constexpr int kIndent = 24; // per depth level
constexpr int kTileHeight = 92;
// Width kept free at the right of tiles and full cards for the amount; names and detail lines are
// laid out to end before it.
constexpr int kRightColumn = 170;
const QColor kOrange(Palette::orange600);
const QColor kStrongOrange(Palette::orange900);

// A status that is missing or not a string becomes an empty string, which still goes through the
// tone and icon lookups.
QString statusOf(const QJsonObject &row)
{
    const QJsonValue v = row.value(QLatin1String("status"));
    return v.isString() ? v.toString() : QString();
}

QColor tint(const QColor &c, int alpha)
{
    return QColor(c.red(), c.green(), c.blue(), alpha);
}

// Only the left edge moves with the depth, so nested cards get narrower while their right edges
// stay in line.
QRect cardRect(const QStyleOptionViewItem &option, int depth)
{
    return option.rect.adjusted(kMargin + depth * kIndent, kMargin, -kMargin, -kMargin);
}

void cardFrame(QPainter &p, const QRect &r, const QColor &fill, const QColor &border)
{
    QPainterPath path;
    // The half-pixel inset puts the one-pixel border on pixel centres; on whole coordinates
    // antialiasing would smear it across two pixels.
    path.addRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    p.fillPath(path, fill);
    p.setPen(border);
    p.drawPath(path);
}

// A rounded chip; returns its width.
int chip(QPainter &p, int x, int centreY, const QString &text, const QColor &colour, int pixelSize = 11)
{
    // The font must be set before measuring, as the width comes from the painter's current
    // metrics: a text of 60 pixels makes a chip 76 wide, with 8 of padding on either side. Font
    // and pen stay changed afterwards, so callers set their own before drawing on.
    p.setFont(ShellStyle::font(pixelSize, QFont::DemiBold));
    const int w = p.fontMetrics().horizontalAdvance(text) + 16;
    const QRect box(x, centreY - 10, w, 20);
    QPainterPath path;
    path.addRoundedRect(box, 10, 10);
    p.fillPath(path, tint(colour, 30));
    p.setPen(colour);
    p.drawText(box, Qt::AlignCenter, text);
    return w;
}

// Draws one line and cuts it with an ellipsis at the rectangle's width, so a long name cannot run
// into the next column. The font is set first because the elision measures with it.
void text(QPainter &p, const QRect &r, const QString &s, const QFont &font, const QColor &colour,
          Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    p.setFont(font);
    p.setPen(colour);
    p.drawText(r, align, p.fontMetrics().elidedText(s, Qt::ElideRight, r.width()));
}

// Disc and symbol share the tone of the status. The symbol is inset 8 pixels on each side, which
// leaves 24 in the 40-pixel box of a full card and 16 in the 32-pixel box of a compact one.
void statusIcon(QPainter &p, const QRect &box, const QString &status)
{
    const QColor colour = Palette::tone(InvoiceFigures::statusTone(status));
    QPainterPath path;
    path.addEllipse(box);
    p.fillPath(path, tint(colour, 36));
    Icons::paint(p, SalesRecordCard::statusIcon(status), QRectF(box).adjusted(8, 8, -8, -8), colour);
}

// The icon is 20 pixels wide and starts 30 in from the right edge; both tile painters keep 40
// pixels free there for it.
void expandIndicator(QPainter &p, const QRect &r, bool open)
{
    Icons::paint(p, open ? Glyph::ExpandLess : Glyph::ExpandMore,
                          QRectF(r.right() - 30, r.center().y() - 10, 20, 20), ShellStyle::kTextMid);
}

// Height of a full card's row, adding up the steps by which paintFullCard() moves down. Without
// remarks and items the sum is 116, lifted to 130, and the row is 142 high with its margins. With
// remarks, three listed items and a "more" line it is 116 + 50 + 120 = 286, so the row is 298.
int fullCardHeight(const BackdatedCard &c)
{
    int h = kPad + 24 + 20 + 20 + 24 + kPad;
    if (!c.remarks.isEmpty())
        h += 50;
    if (c.itemCount > 0)
        h += 8 + 24 + int(c.firstItems.size()) * 20 + (c.moreItems > 0 ? 20 : 0) + 8;
    // The right-hand column is not part of the sum: amount, paid bar and "Details" chip end 90
    // pixels below the top of the card, well within the floor of 130.
    return std::max(h, 130) + 2 * kMargin;
}

// Height of a compact card's row, from the lines paintCompactCard() draws. Fixed lines and padding
// make 80; cost centre, assignee and creator add 16, 18 and 16, so a row is between 92 and 142
// high with its margins.
int compactCardHeight(const QJsonObject &row, const BackdatedCard &c)
{
    const QString costCenter = row.value(QLatin1String("cost_center")).toString();
    int h = 10 + 22 + 20 + 18 + 10;
    // The same test as in paintCompactCard(). Changing just one of the two leaves a gap or pushes
    // the last line out of the card.
    if (!costCenter.isEmpty() && costCenter != QLatin1String("Unknown"))
        h += 16;
    if (!c.assignedTo.isEmpty())
        h += 18;
    if (c.showCreator)
        h += 16;
    return h + 2 * kMargin;
}

void paintCostCenter(QPainter &p, const QRect &r, const QString &name, const CostCenterGroup &g, bool open)
{
    cardFrame(p, r, open ? tint(ShellStyle::kAccent, 10) : QColor(Qt::white), ShellStyle::kBorder);
    const QRect icon(r.left() + kPad, r.center().y() - 20, 40, 40);
    QPainterPath path;
    path.addRoundedRect(icon, 10, 10);
    p.fillPath(path, tint(ShellStyle::kAccent, 30));
    Icons::paint(p, Glyph::Store, QRectF(icon).adjusted(10, 10, -10, -10), ShellStyle::kAccent);
    const int left = icon.right() + 12;
    // Right edge of the texts: the tile gives up 40 pixels for the expand icon and then 170 for
    // the total.
    const int right = r.right() - 40 - kRightColumn;
    const QString total = BackdatedStyle::money(g.totalSales);
    text(p, QRect(left, r.top() + 12, right - left, 22), name, ShellStyle::font(15, QFont::Bold),
         ShellStyle::kTextDark);
    text(p, QRect(left, r.top() + 34, right - left, 18),
         QString::number(g.users.size()) + QStringLiteral(" users • ") + QString::number(g.totalInvoices)
             + QStringLiteral(" invoices"),
         ShellStyle::font(12), ShellStyle::kTextMid);
    // chip() returns the width it drew, so x moves on to the next free position. Chips are centred
    // 66 pixels down and cover 56 to 76 of the tile's 92.
    int x = left;
    x += chip(p, x, r.top() + 66, total, ShellStyle::kGreen) + 8;
    chip(p, x, r.top() + 66, Counted::of(g.totalInvoices, QStringLiteral("invoice"), QStringLiteral("invoices")), ShellStyle::kAccent);
    text(p, QRect(right, r.top(), kRightColumn, r.height()), total, ShellStyle::font(17, QFont::Bold),
         ShellStyle::kAccent, Qt::AlignRight | Qt::AlignVCenter);
    expandIndicator(p, r, open);
}

// The assigned flag gives the tile a solid avatar with a white letter and the "Custom User" chip;
// without it the avatar is pale. The key is the owner the entry was built for and appears under
// the name.
void paintUser(QPainter &p, const QRect &r, const QString &key, const BackdatedUserTile &t, bool open)
{
    cardFrame(p, r, open ? tint(kOrange, 14) : QColor(Qt::white), ShellStyle::kBorder);
    const QRect avatar(r.left() + kPad, r.center().y() - 20, 40, 40);
    QPainterPath circle;
    circle.addEllipse(avatar);
    p.fillPath(circle, t.assigned ? kStrongOrange : tint(kOrange, 60));
    p.setPen(t.assigned ? QColor(Qt::white) : kStrongOrange);
    p.setFont(ShellStyle::font(16, QFont::Bold));
    // An empty name has no first letter, so a question mark takes its place.
    p.drawText(avatar, Qt::AlignCenter, t.name.isEmpty() ? QStringLiteral("?") : t.name.left(1).toUpper());

    const int left = avatar.right() + 12;
    const int right = r.right() - 40 - kRightColumn;
    p.setFont(ShellStyle::font(15, QFont::Bold));
    // The name takes its natural width plus 6 pixels, but gives up 110 when the chip has to fit
    // behind it. With 400 pixels between left and right, an assigned user's name is held to 290.
    const int nameWidth =
        std::min(p.fontMetrics().horizontalAdvance(t.name) + 6, right - left - (t.assigned ? 110 : 0));
    text(p, QRect(left, r.top() + 10, nameWidth, 22), t.name, ShellStyle::font(15, QFont::Bold), ShellStyle::kTextDark);
    if (t.assigned)
        chip(p, left + nameWidth + 8, r.top() + 21, QStringLiteral("Custom User"), kStrongOrange, 10);
    text(p, QRect(left, r.top() + 32, right - left, 18), key, ShellStyle::font(12), ShellStyle::kTextMid);
    const QString sum = BackdatedStyle::money(t.sum);
    int x = left;
    x += chip(p, x, r.top() + 66, Counted::of(t.count, QStringLiteral("invoice"), QStringLiteral("invoices")), ShellStyle::kAccent) + 6;
    x += chip(p, x, r.top() + 66, sum, ShellStyle::kGreen) + 6;
    // One chip per assigned user with the count, labelled with the part before the "@"; a value
    // without an "@" is shown whole.
    for (const auto &[user, count] : t.assignedCounts) {
        // Chips are not elided, so the row ends once the next one would start less than 40 pixels
        // before the sum column. The users left over are not shown.
        if (x > right - 40)
            break;
        x += chip(p, x, r.top() + 66,
                  user.section(QLatin1Char('@'), 0, 0) + QStringLiteral(": ")
                      + QString::number(count),
                  kStrongOrange)
             + 6;
    }
    text(p, QRect(right, r.top(), kRightColumn, r.height()), sum, ShellStyle::font(17, QFont::Bold),
         ShellStyle::kTextDark, Qt::AlignRight | Qt::AlignVCenter);
    expandIndicator(p, r, open);
}

// Moves y down the card by the same steps that fullCardHeight() adds up; the amount column on the
// right runs separately on cy.
void paintFullCard(QPainter &p, const QRect &r, const QJsonObject &row, const BackdatedCard &c)
{
    const QString status = statusOf(row);
    const QColor colour = Palette::tone(InvoiceFigures::statusTone(status));
    cardFrame(p, r, Qt::white, ShellStyle::kBorder);
    statusIcon(p, QRect(r.left() + kPad, r.top() + kPad, 40, 40), status);

    const int left = r.left() + kPad + 52;
    const int right = r.right() - kPad - kRightColumn - 8;
    int y = r.top() + kPad;
    // Name, "BACKDATED" and the status.
    p.setFont(ShellStyle::font(15, QFont::Bold));
    // 220 pixels are held back for the two chips, but the name may take at least 60 even on a
    // narrow card. With 500 pixels between left and right, a long name is cut at 280.
    const int nameW = std::min(p.fontMetrics().horizontalAdvance(c.name) + 6, std::max(60, right - left - 220));
    text(p, QRect(left, y, nameW, 24), c.name, ShellStyle::font(15, QFont::Bold), ShellStyle::kTextDark);
    int x = left + nameW + 8;
    x += chip(p, x, y + 12, QStringLiteral("BACKDATED"), kOrange, 10) + 6;
    chip(p, x, y + 12, status, colour, 10);
    y += 24;
    const QString costCenter = row.value(QLatin1String("cost_center")).toString();
    text(p, QRect(left, y, right - left, 20), c.customer + QStringLiteral("  •  ") + costCenter, ShellStyle::font(13),
         ShellStyle::kTextMid);
    y += 20;
    text(p, QRect(left, y, right - left, 20),
         QStringLiteral("Posted: ") + BackdatedStyle::longDate(c.postedOn) + QStringLiteral("    Created: ")
             + BackdatedStyle::longDate(c.createdOn),
         ShellStyle::font(12), ShellStyle::kTextMid);
    y += 20;
    p.setFont(ShellStyle::font(12));
    const QString creator = QStringLiteral("Created by: ") + c.createdBy;
    // Measured so that the assignee chip can follow straight after the text, and capped at the
    // width of the line.
    const int creatorW = std::min(p.fontMetrics().horizontalAdvance(creator) + 6, right - left);
    text(p, QRect(left, y, creatorW, 24), creator, ShellStyle::font(12), ShellStyle::kTextDark);
    if (!c.assignedTo.isEmpty())
        chip(p, left + creatorW + 8, y + 12, QStringLiteral("Assigned to: ") + c.assignedTo, kStrongOrange, 10);
    y += 24;
    if (!c.remarks.isEmpty()) {
        // A box of 42 with 4 pixels above and below makes up the 50 that fullCardHeight() adds for
        // remarks.
        const QRect box(left, y + 4, right - left, 42);
        QPainterPath path;
        path.addRoundedRect(box, 8, 8);
        p.fillPath(path, ShellStyle::kPanel);
        p.setFont(ShellStyle::font(12));
        p.setPen(ShellStyle::kTextMid);
        const QFontMetrics m = p.fontMetrics();
        QString remarks = c.remarks;
        // The box holds two wrapped lines, so the text is cut to twice the inner width, less 20
        // pixels because word wrap seldom fills the first line to its end. A box 400 wide has 384
        // inside and allows 748 pixels of text.
        if (m.horizontalAdvance(remarks) > 2 * (box.width() - 16) - 20)
            remarks = m.elidedText(remarks, Qt::ElideRight, 2 * (box.width() - 16) - 20);
        p.drawText(box.adjusted(8, 4, -8, -4), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter, remarks);
        y += 50;
    }
    if (c.itemCount > 0) {
        // The "more" line takes a row of its own: three items and a remainder make four lines and
        // a box of 104. With 8 pixels above and below, that is the 120 counted in
        // fullCardHeight().
        const int lines = int(c.firstItems.size()) + (c.moreItems > 0 ? 1 : 0);
        const QRect box(left, y + 8, right - left, 24 + lines * 20);
        QPainterPath path;
        path.addRoundedRect(box, 8, 8);
        p.fillPath(path, ShellStyle::kPanel);
        text(p, QRect(box.left() + 10, box.top() + 4, box.width() - 20, 20),
             QStringLiteral("Items (") + QString::number(c.itemCount) + QStringLiteral(")"),
             ShellStyle::font(12, QFont::DemiBold), ShellStyle::kTitleGrey);
        int iy = box.top() + 24;
        for (const BackdatedCard::ItemLine &line : c.firstItems) {
            const QRect lr(box.left() + 10, iy, box.width() - 20, 20);
            // The name gives up the last 200 pixels of the line: 60 for the quantity, 10 of gap
            // and 130 for the amount.
            text(p, lr.adjusted(0, 0, -200, 0), QStringLiteral("• ") + line.name, ShellStyle::font(12),
                 ShellStyle::kTextDark);
            text(p, QRect(lr.right() - 200, iy, 60, 20), line.quantity, ShellStyle::font(12), ShellStyle::kTextMid,
                 Qt::AlignRight | Qt::AlignVCenter);
            text(p, QRect(lr.right() - 130, iy, 130, 20), line.amount, ShellStyle::font(12, QFont::DemiBold),
                 ShellStyle::kTextDark, Qt::AlignRight | Qt::AlignVCenter);
            iy += 20;
        }
        if (c.moreItems > 0)
            text(p, QRect(box.left() + 10, iy, box.width() - 20, 20),
                 QStringLiteral("+ ") + Counted::of(c.moreItems, QStringLiteral("more item"), QStringLiteral("more items")),
                 ShellStyle::font(11, QFont::Medium), ShellStyle::kTextMid);
    }

    // Amount, paid share and "Details".
    const QRect col(r.right() - kPad - kRightColumn, r.top() + kPad, kRightColumn, r.height() - 2 * kPad);
    text(p, QRect(col.left(), col.top(), col.width(), 26), BackdatedStyle::money(c.amount),
         ShellStyle::font(17, QFont::Bold), colour, Qt::AlignRight | Qt::AlignVCenter);
    int cy = col.top() + 32;
    if (c.showPaidBar) {
        // In the 170-pixel column the bar is 80 wide, with the percentage to its right; a quarter
        // paid fills 20 pixels. The fraction has to lie between 0 and 1, as the fill is not
        // clipped to the track.
        const QRect bar(col.left() + 40, cy + 4, col.width() - 90, 6);
        QPainterPath track;
        track.addRoundedRect(bar, 3, 3);
        p.fillPath(track, ShellStyle::kBorder);
        QPainterPath fill;
        fill.addRoundedRect(QRectF(bar.left(), bar.top(), bar.width() * c.paidFraction, bar.height()), 3, 3);
        p.fillPath(fill, colour);
        text(p, QRect(bar.right() + 6, cy - 2, 44, 18), QString::number(c.paidPercent) + QStringLiteral("%"),
             ShellStyle::font(11, QFont::DemiBold), ShellStyle::kTextMid, Qt::AlignRight | Qt::AlignVCenter);
        cy += 22;
    }
    // Measured with the font chip() uses at its default size, plus the same 16 pixels of padding,
    // so that the chip ends at the column's right edge.
    p.setFont(ShellStyle::font(11, QFont::DemiBold));
    const int dw = p.fontMetrics().horizontalAdvance(QStringLiteral("Details")) + 16;
    chip(p, col.right() - dw, cy + 12, QStringLiteral("Details"), ShellStyle::kAccent);
}

// Optional lines move y only when they are drawn, so the lines below close up. compactCardHeight()
// applies the same conditions to size the row.
void paintCompactCard(QPainter &p, const QRect &r, const QJsonObject &row, const BackdatedCard &c)
{
    const QString status = statusOf(row);
    const QColor colour = Palette::tone(InvoiceFigures::statusTone(status));
    cardFrame(p, r, ShellStyle::kPanel, ShellStyle::kBorder);
    statusIcon(p, QRect(r.left() + 10, r.top() + 10, 32, 32), status);
    const int left = r.left() + 52;
    const int right = r.right() - 12;
    int y = r.top() + 10;
    p.setFont(ShellStyle::font(10, QFont::DemiBold));
    // Has to match the width chip() will draw at size 10, since the chip is placed from the right
    // and the name is cut 8 pixels before it.
    const int statusW = p.fontMetrics().horizontalAdvance(status) + 16;
    text(p, QRect(left, y, right - left - statusW - 8, 22), c.name, ShellStyle::font(14, QFont::Bold),
         ShellStyle::kTextDark);
    chip(p, right - statusW, y + 11, status, colour, 10);
    y += 22;
    const QString costCenter = row.value(QLatin1String("cost_center")).toString();
    if (!costCenter.isEmpty() && costCenter != QLatin1String("Unknown")) {
        text(p, QRect(left, y, right - left, 16), costCenter, ShellStyle::font(11), ShellStyle::kTextMid);
        y += 16;
    }
    text(p, QRect(left, y, right - left - 150, 20),
         QStringLiteral("Posted: ") + BackdatedStyle::shortDate(c.postedOn) + QStringLiteral("   Created: ")
             + BackdatedStyle::shortDate(c.createdOn),
         ShellStyle::font(12), ShellStyle::kTextMid);
    // The amount shares this line with the dates, which therefore end 150 pixels early.
    text(p, QRect(right - 150, y, 150, 20), BackdatedStyle::money(c.amount), ShellStyle::font(13, QFont::Bold), colour,
         Qt::AlignRight | Qt::AlignVCenter);
    y += 20;
    if (!c.assignedTo.isEmpty()) {
        text(p, QRect(left, y, right - left, 18), QStringLiteral("Assigned to: ") + c.assignedTo,
             ShellStyle::font(12, QFont::Medium), kStrongOrange);
        y += 18;
    }
    if (c.showCreator) {
        QFont italic = ShellStyle::font(11);
        italic.setItalic(true);
        text(p, QRect(left, y, right - left, 16), QStringLiteral("Created by: ") + c.createdBy, italic,
             ShellStyle::kTextMid);
        y += 16;
    }
    text(p, QRect(left, y, right - left, 18), QStringLiteral("Tap to view details"), ShellStyle::font(11),
         ShellStyle::kAccent, Qt::AlignRight | Qt::AlignVCenter);
}

} // namespace

QString BackdatedStyle::money(double amount)
{
    return QStringLiteral("UGX ") + Backdated::formatCurrency(QJsonValue(amount));
}

// The locale is fixed so that month names stay English whatever the system language: 5 March 2024
// gives "05 Mar 2024".
QString BackdatedStyle::longDate(const QDate &date)
{
    return date.isValid()
               ? QLocale(QLocale::English, QLocale::UnitedStates).toString(date, QStringLiteral("dd MMM yyyy"))
               : QStringLiteral("-");
}

// Day first and a two-digit year, to fit the narrower compact card: 5 March 2024 gives "05/03/24".
QString BackdatedStyle::shortDate(const QDate &date)
{
    return date.isValid() ? QLocale(QLocale::English, QLocale::UnitedStates).toString(date, QStringLiteral("dd/MM/yy"))
                          : QStringLiteral("-");
}

BackdatedEntriesModel::BackdatedEntriesModel(BackdatedInvoicesReport &report, QObject *parent)
    : QAbstractListModel(parent)
    , m_report(&report)
{
    // The changed signal covers later updates; the direct call after it picks up whatever the
    // report already holds.
    connect(&report, &BackdatedInvoicesReport::changed, this, &BackdatedEntriesModel::rebuild);
    rebuild();
}

// Replaces the whole list inside a model reset, so views drop their old indexes and pointers from
// entryAt() stop being valid. Say there are two cost centres, the first open with two users, and
// the first user open with two rows: the list is tile, user, card, card, user, tile at depths 0,
// 1, 2, 2, 1, 0.
void BackdatedEntriesModel::rebuild()
{
    beginResetModel();
    m_entries.clear();
    // The pointer turns null when the report is destroyed; a rebuild after that leaves an empty
    // list.
    if (m_report) {
        const BackdatedGrouping &g = m_report->grouping();
        // Adds a user's tile and, if it is open, that user's cards one level deeper. Open state
        // and rows are both looked up by owner alone, so a user listed under two open cost centres
        // opens in both with the same rows.
        const auto addUser = [&](const QString &owner, int depth) {
            m_entries.append({Kind::UserTile, owner, {}, depth});
            if (!m_report->isUserExpanded(owner))
                return;
            if (const BackdatedUserGroup *group = g.group(owner))
                for (const QJsonObject &row : group->rows)
                    m_entries.append({Kind::CompactCard, owner, row, depth + 1});
        };
        if (g.costCenterOrder.size() >= 2) {
            // costCenterOrder only decides the layout; the tiles come in the order
            // costCentersBySales() returns.
            for (const QString &name : g.costCentersBySales()) {
                m_entries.append({Kind::CostCenterTile, name, {}, 0});
                if (m_report->isCostCenterExpanded(name))
                    for (const QString &owner : g.costCenterData.value(name).users)
                        addUser(owner, 1);
            }
        } else if (g.invoicesByUser.size() > 1) {
            for (const BackdatedUserGroup &group : g.invoicesByUser)
                addUser(group.owner, 0);
        } else {
            for (const QJsonObject &row : g.invoices)
                m_entries.append({Kind::FullCard, QString(), row, 0});
        }
    }
    endResetModel();
}

// The list is flat: a valid parent is one of its rows, and rows have no children.
int BackdatedEntriesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

// Null for a row out of range. The pointer leads into m_entries, so use it at once and don't keep
// it across a rebuild().
const BackdatedEntriesModel::Entry *BackdatedEntriesModel::entryAt(int row) const
{
    return row >= 0 && row < m_entries.size() ? &m_entries.at(row) : nullptr;
}

QVariant BackdatedEntriesModel::data(const QModelIndex &index, int role) const
{
    const Entry *e = index.isValid() ? entryAt(index.row()) : nullptr;
    if (!e)
        return {};
    switch (role) {
    case KindRole: return int(e->kind);
    case KeyRole: return e->key;
    // The delegate does not paint this text; it names a card by its invoice and a tile by its key.
    case Qt::DisplayRole:
        if (e->kind == Kind::FullCard || e->kind == Kind::CompactCard)
            return e->row.value(QLatin1String("name")).toString();
        return e->key;
    default: return {};
    }
}

// The cast needs the entries model set directly on the view; behind a proxy it fails and the size
// comes back invalid. The height follows from the kind and the row's content alone, since texts
// are cut to the width rather than made taller.
QSize BackdatedEntryDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const BackdatedEntriesModel *>(index.model());
    const BackdatedEntriesModel::Entry *e = model ? model->entryAt(index.row()) : nullptr;
    if (!e)
        return {};
    int h = kTileHeight + 2 * kMargin;
    if (e->kind == Kind::FullCard)
        h = fullCardHeight(Backdated::card(e->row));
    else if (e->kind == Kind::CompactCard)
        h = compactCardHeight(e->row, Backdated::card(e->row));
    return QSize(option.rect.width(), h);
}

void BackdatedEntryDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const
{
    const auto *model = qobject_cast<const BackdatedEntriesModel *>(index.model());
    const BackdatedEntriesModel::Entry *e = model ? model->entryAt(index.row()) : nullptr;
    if (!e)
        return;
    // The report must still be alive here, because tiles take their totals and open state from it
    // and not from the entry.
    const BackdatedInvoicesReport &report = model->report();
    QPainter &p = *painter;
    // The paint helpers change font and pen without putting them back, and the view goes on using
    // the same painter for other rows.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRect r = cardRect(option, e->depth);
    switch (e->kind) {
    case Kind::CostCenterTile:
        paintCostCenter(p, r, e->key, report.grouping().costCenterData.value(e->key),
                        report.isCostCenterExpanded(e->key));
        break;
    case Kind::UserTile:
        paintUser(p, r, e->key, Backdated::userTile(report.grouping(), e->key), report.isUserExpanded(e->key));
        break;
    case Kind::FullCard: paintFullCard(p, r, e->row, Backdated::card(e->row)); break;
    case Kind::CompactCard: paintCompactCard(p, r, e->row, Backdated::card(e->row)); break;
    }
    p.restore();
}
