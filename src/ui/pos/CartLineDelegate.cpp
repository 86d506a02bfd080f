/*
 * Paints a cart line and decides what a click on it means, with both jobs taking the button
 * positions from controlRect() so that the drawn buttons and their hit areas stay the same. The
 * list hands in the line's rectangle and model index; paint() reads the values through the model's
 * roles, and editorEvent() answers with signals and leaves the cart alone. The one state kept
 * between events is the line on which a tap began.
 */
#include "ui/pos/CartLineDelegate.h"

#include "core/format/Cents.h"
#include "core/pos/CartListModel.h"
#include "ui/style/Palette.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

// Sizes in pixels, shared by controlRect() and paint(). The quantity has no rectangle of its own
// in controlRect(): paint() places it in the space left between the two buttons.
constexpr int kButton = 24;
constexpr int kGap = 4;
constexpr int kQuantityWidth = 30;

const QColor kText(Palette::slate900);
const QColor kMuted(Palette::slate500);
const QColor kBorder(Palette::slate200);
const QColor kGreen(Palette::green);
const QColor kRed(Palette::red);
const QColor kNavy(Palette::navy);
const QColor kGrey(Palette::blueGrey200);

// The card drawn for a line is smaller than the line, which leaves a gap between neighbouring
// cards. A line of 300 by 64 at (0, 0) gives a card from x 4 to 295 and y 2 to 61.
QRect inner(const QRect &itemRect)
{
    return itemRect.adjusted(4, 2, -4, -2);
}

// Width a chip needs for its text.
QRect chip(const QFontMetrics &fm, int x, int y, const QString &text)
{
    // The 14 extra pixels leave 7 on each side of the text.
    return QRect(x, y, fm.horizontalAdvance(text) + 14, fm.height() + 4);
}

void drawChip(QPainter *p, const QRect &r, const QString &text, const QColor &fill, const QColor &ink)
{
    p->setPen(Qt::NoPen);
    p->setBrush(fill);
    p->drawRoundedRect(r, 4, 4);
    p->setPen(ink);
    p->drawText(r, Qt::AlignCenter, text);
}

} // namespace

// Works from the right edge leftwards, so the buttons keep their place whatever the length of the
// name. QRect::right() and bottom() are the last pixel inside, hence the + 1. For a line of 300 by
// 64 at (0, 0), top is 61 - 6 - 24 + 1 = 32, Remove starts at x 264, Increase at 232 and Decrease
// at 170; the quantity fills 198 to 227 between the last two.
QRect CartLineDelegate::controlRect(const QRect &itemRect, Control control)
{
    const QRect r = inner(itemRect);
    const int top = r.bottom() - 6 - kButton + 1;
    const int removeLeft = r.right() - 8 - kButton + 1;
    const int plusLeft = removeLeft - 2 * kGap - kButton;
    const int minusLeft = plusLeft - kGap - kQuantityWidth - kGap - kButton;
    switch (control) {
    case Decrease:
        return QRect(minusLeft, top, kButton, kButton);
    case Increase:
        return QRect(plusLeft, top, kButton, kButton);
    case Remove:
        return QRect(removeLeft, top, kButton, kButton);
    case None:
        break;
    }
    return {};
}

CartLineDelegate::Control CartLineDelegate::controlAt(const QRect &itemRect, const QPoint &pos)
{
    // The rectangles do not overlap, so the order of the test does not matter. The quantity and
    // the gaps between buttons give None and count as part of the line.
    for (Control c : {Decrease, Increase, Remove})
        if (controlRect(itemRect, c).contains(pos))
            return c;
    return None;
}

QSize CartLineDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // No width of its own: a line takes the list's width, whatever it is now.
    return QSize(0, kRowHeight);
}

void CartLineDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing, true);
    const QRect r = inner(option.rect);
    const bool selected = option.state & QStyle::State_Selected;
    p->setPen(selected ? kNavy : kBorder);
    p->setBrush(selected ? QColor(Palette::paleSlate) : QColor(Qt::white));
    // The half pixel puts the one pixel outline on pixel centres, so antialiasing does not blur
    // its straight sides.
    p->drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);

    QFont bold = option.font;
    bold.setWeight(QFont::DemiBold);
    QFont small = option.font;
    // A font sized in pixels reports a point size of -1, so it is scaled by its pixel size, with 8
    // as the floor: 12 becomes 10, and 9 would become 7 but stays at 8.
    if (option.font.pointSizeF() > 0)
        small.setPointSizeF(option.font.pointSizeF() * 0.85);
    else
        small.setPixelSize(std::max(8, option.font.pixelSize() * 85 / 100));
    const QFontMetrics boldFm(bold);
    const QFontMetrics smallFm(small);

    // The line's position, counted from 1.
    const QRect badge(r.left() + 8, r.center().y() - 11, 22, 22);
    p->setPen(Qt::NoPen);
    p->setBrush(QColor(Palette::paleSlate));
    p->drawEllipse(badge);
    p->setPen(kNavy);
    p->setFont(small);
    p->drawText(badge, Qt::AlignCenter, QString::number(index.row() + 1));

    // Right end: the line total above the controls.
    const QRect minus = controlRect(option.rect, Decrease);
    const QRect plus = controlRect(option.rect, Increase);
    const QRect remove = controlRect(option.rect, Remove);
    const int rightLeft = minus.left();
    const QString total = Cents::format(index.data(CartListModel::TotalPriceRole).toDouble());
    p->setFont(bold);
    p->setPen(kGreen);
    // Spans the width of the three buttons and ends just above them: in a line of 300 by 64 it is
    // 118 wide and 24 high.
    const QRect totalRect(rightLeft, r.top() + 4, remove.right() - rightLeft + 1, minus.top() - r.top() - 6);
    p->drawText(totalRect, Qt::AlignRight | Qt::AlignVCenter, boldFm.elidedText(total, Qt::ElideLeft, totalRect.width()));

    const qint64 quantity = index.data(CartListModel::QuantityRole).toLongLong();
    // A cart that cannot change (its sale is being posted) shows its controls
    // inert, in the grey of a control that does nothing.
    const bool enabled = option.state.testFlag(QStyle::State_Enabled);
    // Leaves a thick, round-capped pen of the button's colour set, which the drawLine() calls
    // after it use for the sign. Each sign must therefore be drawn before the next button.
    const auto drawButton = [p](const QRect &b, const QColor &colour) {
        p->setPen(QPen(colour, 1.2));
        p->setBrush(Qt::white);
        p->drawRoundedRect(QRectF(b).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
        p->setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap));
    };
    const QPointF mc = QRectF(minus).center();
    drawButton(minus, enabled && quantity > 1 ? kRed : kGrey); // grey: one less does nothing at 1
    p->drawLine(QPointF(mc.x() - 5, mc.y()), QPointF(mc.x() + 5, mc.y()));
    const QPointF pc = QRectF(plus).center();
    drawButton(plus, enabled ? kGreen : kGrey);
    p->drawLine(QPointF(pc.x() - 5, pc.y()), QPointF(pc.x() + 5, pc.y()));
    p->drawLine(QPointF(pc.x(), pc.y() - 5), QPointF(pc.x(), pc.y() + 5));
    const QPointF rc = QRectF(remove).center();
    drawButton(remove, enabled ? kRed : kGrey);
    p->drawLine(QPointF(rc.x() - 4, rc.y() - 4), QPointF(rc.x() + 4, rc.y() + 4));
    p->drawLine(QPointF(rc.x() - 4, rc.y() + 4), QPointF(rc.x() + 4, rc.y() - 4));
    p->setPen(kText);
    p->setFont(bold);
    p->drawText(QRect(minus.right() + 1 + kGap, minus.top(), kQuantityWidth, kButton), Qt::AlignCenter,
                boldFm.elidedText(QString::number(quantity), Qt::ElideRight, kQuantityWidth));

    // Middle: the item's name, then its unit and rate as chips.
    const int textLeft = badge.right() + 10;
    // Can fall to 0 in a very narrow list, never below, so the elided texts and rectangles get no
    // negative width.
    const int textWidth = std::max(0, rightLeft - 10 - textLeft);
    p->setPen(kText);
    p->setFont(bold);
    p->drawText(QRect(textLeft, r.top() + 6, textWidth, boldFm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                boldFm.elidedText(index.data().toString(), Qt::ElideRight, textWidth));
    p->setFont(small);
    const int chipTop = r.bottom() - 6 - (smallFm.height() + 4) + 1;
    // The unit may use about half the column, which leaves room for the rate. With a column of 117
    // its text gets 58 - 12 = 46 pixels and its chip at most 60.
    const QString unit = smallFm.elidedText(index.data(CartListModel::UomRole).toString(), Qt::ElideRight,
                                            std::max(0, textWidth / 2 - 12));
    const QRect unitChip = chip(smallFm, textLeft, chipTop, unit);
    const QString rate = QStringLiteral("@ ") + Cents::format(index.data(CartListModel::RateRole).toDouble());
    // An empty unit still has a chip rectangle 14 wide that is not drawn, so the rate chip is
    // moved back to the column's start in that case.
    QRect rateChip = chip(smallFm, unitChip.right() + 6, chipTop, rate);
    if (!unit.isEmpty())
        drawChip(p, unitChip, unit, QColor(Palette::blue100), QColor(Palette::blue800));
    else
        rateChip.moveLeft(textLeft);
    // Cut the rate only when the column is too narrow for it.
    const bool narrow = rateChip.right() > textLeft + textWidth;
    rateChip.setRight(std::min(rateChip.right(), textLeft + textWidth));
    // At 12 pixels or less there is no room for text beside the padding, and the rate is left out.
    if (rateChip.width() > 12)
        drawChip(p, rateChip, narrow ? smallFm.elidedText(rate, Qt::ElideRight, rateChip.width() - 12) : rate,
                 QColor(Palette::slate100), kMuted);
    p->restore();
}

bool CartLineDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const Control control = controlAt(option.rect, mouse->position().toPoint());
        if (control == None) {
            // A tap (press and release on the same line) opens the line; the
            // second click of a double click does not open it again.
            if (mouse->button() != Qt::LeftButton)
                break;
            if (event->type() == QEvent::MouseButtonPress) {
                m_pressedLine = index.row();
            } else if (event->type() == QEvent::MouseButtonDblClick) {
                m_pressedLine = -1;
            } else {
                const bool tapped = m_pressedLine == index.row();
                // Cleared before the signal goes out, so the slots it runs do not find a press
                // still pending.
                m_pressedLine = -1;
                if (tapped)
                    Q_EMIT lineTapped(index.row());
            }
            break;
        }
        // A press on a control also ends a pending tap: letting go elsewhere on the line then does
        // not open it.
        m_pressedLine = -1;
        // A control takes the whole click: no selection change, and a double
        // click on it does not open the line's unit dialog.
        if (event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton)
            Q_EMIT controlClicked(index.row(), control);
        return true;
    }
    default:
        break;
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
