/*
 * Paints the rows of the customer list and the cards of a statement tab straight from model roles,
 * with no widget per item. Both delegates derive their rectangles from the item's rect, so the
 * drawing follows the width the view gives, while the fixed vertical offsets in paint() rely on
 * the heights from sizeHint(). The print button of a payment card exists only as a picture:
 * paint() and editorEvent() both ask printButtonRect() for its place, so what is seen and what
 * reacts to a click agree.
 */
#include "ui/customers/AccountsDelegates.h"

#include "core/accounts/AccountsListModels.h"
#include "core/accounts/CustomerStatement.h"
#include "ui/style/Palette.h"
#include "ui/style/ShellStyle.h"
#include "ui/style/Icons.h"
#include "ui/style/Palette.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

const QColor kNavy = QColor::fromRgba(Palette::navy);
const QColor kGreen = QColor::fromRgba(Palette::green);
const QColor kRed = QColor::fromRgba(Palette::red);
const QColor kOrange = QColor::fromRgba(Palette::orange);
const QColor kText(Palette::slate800);
const QColor kGrey(Palette::slate500);

// Takes the colour by value, so the shared constants keep their own alpha. Alpha runs from 0 to
// 255: 36 lets about 14 percent of the colour through.
QColor tint(QColor c, int alpha)
{
    c.setAlpha(alpha);
    return c;
}

// The default border is an invalid colour, which skips the stroke and leaves the painter's pen
// alone. With a border the pen stays changed afterwards, and drawPath() also fills with the
// painter's current brush, so such a call has to come before any brush is set.
void roundRect(QPainter *p, const QRectF &r, qreal radius, const QColor &fill, const QColor &border = {})
{
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    p->fillPath(path, fill);
    if (border.isValid()) {
        p->setPen(QPen(border, 1));
        p->drawPath(path);
    }
}

// The text on one line, the occurrences of `query` bold in navy on a tint,
// cut with an ellipsis where the width runs out.
void drawHighlighted(QPainter *p, const QRect &r, const QString &text, const QString &query)
{
    const QFont plain = ShellStyle::font(14, QFont::DemiBold);
    const QFont bold = ShellStyle::font(14, QFont::Bold);
    // Only the text is lowered here, so `query` must arrive in lower case. Without a match the
    // whole text becomes one plain piece and takes the same path through the loop.
    const bool any = !query.isEmpty() && text.toLower().contains(query);
    const QList<CustomerStatement::TextPiece> pieces =
        any ? CustomerStatement::highlightPieces(text, query) : QList<CustomerStatement::TextPiece>{{text, false}};
    int x = r.left();
    for (const CustomerStatement::TextPiece &piece : pieces) {
        const QFont &f = piece.match ? bold : plain;
        const QFontMetrics fm(f);
        // QRect::right() is left + width - 1, so a rect at 10 that is 100 wide gives 99 pixels of
        // room, not 100.
        const int room = r.right() - x;
        if (room <= 0)
            break;
        QString shown = piece.text;
        if (fm.horizontalAdvance(shown) > room)
            shown = fm.elidedText(shown, Qt::ElideRight, room);
        const int w = fm.horizontalAdvance(shown);
        const QRect pr(x, r.top(), w, r.height());
        // The tint reaches one pixel past the letters on each side, but x moves on by the text
        // width alone, so a match does not push the text after it.
        if (piece.match)
            roundRect(p, QRectF(pr).adjusted(-1, 2, 1, -2), 3, tint(kNavy, 30));
        p->setFont(f);
        p->setPen(piece.match ? kNavy : kText);
        p->drawText(pr, Qt::AlignLeft | Qt::AlignVCenter, shown);
        x += w;
        // A piece that had to be cut ends the line; going on would put more text behind the
        // ellipsis.
        if (shown != piece.text)
            break;
    }
}

} // namespace

QSize CustomerRowDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // No width of its own: the list lays each row out as wide as it is, so a
    // scroll bar coming or going never makes it scroll sideways.
    return {0, kRowHeight};
}

// The offsets fit a row of 64 pixels: the name takes 10 to 32, the badge 34 to 54, and the divider
// lies on the last pixel line. Changing kRowHeight means changing them too.
void CustomerRowDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The view uses one painter for its items, so pen, brush, font and render hint must be put
    // back before the next row is drawn.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect;
    if (option.state & QStyle::State_MouseOver)
        p->fillRect(r, ShellStyle::kPanel);
    const bool credit = index.data(CustomerBalanceListModel::CreditRole).toBool();
    const QColor colour = credit ? kRed : kGreen;

    const QRect avatar(r.left() + 16, r.center().y() - 20, 40, 40);
    p->setPen(Qt::NoPen);
    p->setBrush(tint(colour, 36));
    p->drawEllipse(avatar);
    p->setPen(colour);
    p->setFont(ShellStyle::font(16, QFont::Bold));
    p->drawText(avatar, Qt::AlignCenter, index.data(CustomerBalanceListModel::AvatarRole).toString());

    const int textLeft = avatar.right() + 14;
    // The name ends about 40 pixels before the right edge, which keeps it clear of the chevron
    // drawn between right - 26 and right - 22.
    const QRect nameRect(textLeft, r.top() + 10, r.right() - textLeft - 40, 22);
    p->setFont(ShellStyle::font(14, QFont::DemiBold));
    p->setPen(kText);
    p->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(p->font()).elidedText(index.data(CustomerBalanceListModel::NameRole).toString(),
                                                   Qt::ElideRight, nameRect.width()));

    const QString badge = index.data(CustomerBalanceListModel::BadgeRole).toString();
    const QFont badgeFont = ShellStyle::font(12, QFont::DemiBold);
    const int bw = QFontMetrics(badgeFont).horizontalAdvance(badge) + 16;
    const QRect badgeRect(textLeft, r.top() + 34, bw, 20);
    roundRect(p, badgeRect, 6, tint(colour, 28));
    p->setFont(badgeFont);
    p->setPen(colour);
    p->drawText(badgeRect, Qt::AlignCenter, badge);

    p->setPen(QPen(ShellStyle::kMuted, 2));
    const QPoint c(r.right() - 22, r.center().y());
    p->drawLine(c + QPoint(-4, -6), c);
    p->drawLine(c, c + QPoint(-4, 6));
    p->setPen(ShellStyle::kBorder);
    p->drawLine(r.left() + 16, r.bottom(), r.right() - 16, r.bottom());
    p->restore();
}

// Starts from the same 4 pixel inset that paint() gives the card. An item at 0,0 of 400 by 96 has
// a card whose right is 395 and top is 4, so the button sits at 351,12.
QRect StatementCardDelegate::printButtonRect(const QRect &itemRect)
{
    const QRect card = itemRect.adjusted(4, 4, -4, -4);
    return {card.right() - 44, card.top() + 8, 34, 30};
}

QSize StatementCardDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    // The remarks box moves the bottom line down by 38 pixels in paint() and the card grows by 36,
    // so date and amount keep nearly the same height: 35 pixels with a note, 37 without.
    const bool note = !index.data(StatementCardModel::NoteRole).toString().isEmpty();
    return {0, note ? 132 : 96}; // as wide as the list, like the rows above
}

void StatementCardDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The index must come from a StatementCardModel itself; through a proxy model the cast gives
    // null and nothing is drawn. Leaving before save() keeps the painter's save and restore calls
    // paired.
    const auto *model = qobject_cast<const StatementCardModel *>(index.model());
    if (!model)
        return;
    const bool invoice = model->kind() == StatementCardModel::Kind::Invoices;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect card = option.rect.adjusted(4, 4, -4, -4);
    roundRect(p, card, 12, Qt::white, ShellStyle::kBorder);

    const QString family = index.data(StatementCardModel::StatusFamilyRole).toString();
    // The family is compared in lower case, and a value other than these two, an empty one
    // included, is drawn in red.
    const QColor statusColour = family == QLatin1String("paid")          ? kGreen
                                : family == QLatin1String("partly paid") ? kOrange
                                                                         : kRed;
    // Top line: marker, number, and the badge or the print button.
    const QRect marker(card.left() + 12, card.top() + 14, 18, 18);
    roundRect(p, marker, 5, tint(invoice ? kNavy : kGreen, 40));
    int rightEdge = card.right() - 12;
    if (invoice) {
        const QString status = index.data(StatementCardModel::StatusRole).toString();
        const QFont f = ShellStyle::font(11, QFont::Bold);
        const int w = QFontMetrics(f).horizontalAdvance(status) + 16;
        const QRect badge(card.right() - 12 - w, card.top() + 12, w, 22);
        roundRect(p, badge, 6, tint(statusColour, 30));
        p->setFont(f);
        p->setPen(statusColour);
        p->drawText(badge, Qt::AlignCenter, status);
        rightEdge = badge.left() - 8;
    } else {
        const QRect button = printButtonRect(option.rect);
        roundRect(p, button, 8, tint(kNavy, 22));
        Icons::paint(*p, Icons::Glyph::Printer, QRectF(button).adjusted(7, 7, -7, -7), kNavy);
        rightEdge = button.left() - 8;
    }
    const QRect title(marker.right() + 10, card.top() + 10, rightEdge - marker.right() - 10, 26);
    drawHighlighted(p, title, index.data(StatementCardModel::TitleRole).toString(), model->query());

    int y = card.top() + 44;
    const QString note = index.data(StatementCardModel::NoteRole).toString();
    if (!note.isEmpty()) {
        const QRect box(card.left() + 12, y, card.width() - 24, 30);
        roundRect(p, box, 8, ShellStyle::kPanel);
        drawHighlighted(p, box.adjusted(10, 0, -10, 0), note, model->query());
        y += 38;
    }

    const QRect bottom(card.left() + 12, y, card.width() - 24, card.bottom() - y - 6);
    p->setFont(ShellStyle::font(12));
    p->setPen(kGrey);
    p->drawText(bottom, Qt::AlignLeft | Qt::AlignVCenter, index.data(StatementCardModel::DateRole).toString());
    const QColor amountColour = !invoice ? kGreen
                                : index.data(StatementCardModel::AmountPaidStyleRole).toBool() ? kNavy
                                                                                              : kRed;
    p->setFont(ShellStyle::font(15, QFont::Bold));
    p->setPen(amountColour);
    p->drawText(bottom, Qt::AlignRight | Qt::AlignVCenter, index.data(StatementCardModel::AmountRole).toString());
    p->restore();
}

// The event type is tested before the cast, because only then is the event known to be a
// QMouseEvent. Its position and option.rect are both in viewport coordinates and need no mapping.
// Returning true marks the release as handled; other events go on to the base class.
bool StatementCardDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                        const QModelIndex &index)
{
    const auto *cards = qobject_cast<const StatementCardModel *>(model);
    if (cards && cards->kind() == StatementCardModel::Kind::Payments && event->type() == QEvent::MouseButtonRelease) {
        const auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() == Qt::LeftButton && printButtonRect(option.rect).contains(me->position().toPoint())) {
            Q_EMIT printClicked(index.row());
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
