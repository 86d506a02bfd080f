/*
 * Draws a seven-column grid of days and reports clicks on them. The caller hands over the days in
 * reading order with a function that tells how each one looks; painting and clicking both ask that
 * function, so what is drawn and what can be clicked follow the same answer. A day's index in the
 * list fixes its cell, and cellSize() is the one measure behind layout, hit testing and painting.
 */
#include "ui/widgets/CalendarGrid.h"

#include "ui/style/ShellStyle.h"

#include <QMouseEvent>
#include <QPainter>

CalendarGrid::CalendarGrid(Style style, QWidget *parent)
    : QWidget(parent)
    , m_style(style)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
}

void CalendarGrid::setDays(QList<QDate> days, LookFn look)
{
    // The grid keeps its size whatever the month: nothing under the pointer
    // moves between two clicks.
    m_days = std::move(days);
    m_look = std::move(look);
    update();
}

void CalendarGrid::setCellWidth(int width)
{
    // Cells never get narrower than 16, which also keeps the divisions in indexAt() away from
    // zero.
    m_cellWidth = std::max(16, width);
    setFixedSize(sizeHint());
    updateGeometry();
    update();
}

QSize CalendarGrid::cellSize() const
{
    // Range cells are flatter: a width of 36 gives a height of 24.
    if (m_style == Style::Range)
        return {m_cellWidth, static_cast<int>(m_cellWidth / 1.5)};
    return {m_cellWidth, m_cellWidth};
}

QSize CalendarGrid::sizeHint() const
{
    const QSize c = cellSize();
    return {c.width() * 7, c.height() * kRows};
}

QRect CalendarGrid::cellRectAt(int index) const
{
    const QSize c = cellSize();
    // Index 9 lands in column 2 of row 1, both counted from 0.
    return QRect(QPoint((index % 7) * c.width(), (index / 7) * c.height()), c);
}

QRect CalendarGrid::cellRect(const QDate &day) const
{
    const qsizetype i = m_days.indexOf(day);
    return i < 0 ? QRect() : cellRectAt(static_cast<int>(i));
}

int CalendarGrid::indexAt(const QPoint &pos) const
{
    const QSize c = cellSize();
    // Negative positions need their own test, because integer division would round -5 / 40 to
    // column 0.
    if (pos.x() < 0 || pos.y() < 0 || c.isEmpty())
        return -1;
    const int col = pos.x() / c.width();
    const int row = pos.y() / c.height();
    // Without this, a point right of the grid would count as a day of the next row.
    if (col >= 7)
        return -1;
    const int i = row * 7 + col;
    return i < m_days.size() ? i : -1;
}

void CalendarGrid::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton ? indexAt(event->position().toPoint()) : -1;
    event->accept();
}

void CalendarGrid::mouseReleaseEvent(QMouseEvent *event)
{
    const int i = indexAt(event->position().toPoint());
    // A click counts only when the left button goes down and up on the same cell. After a press
    // outside the days m_pressed is -1, which `i >= 0` keeps from matching.
    const bool same = event->button() == Qt::LeftButton && i >= 0 && i == m_pressed;
    m_pressed = -1;
    event->accept();
    if (!same || !m_look)
        return;
    // The day is copied, so a slot that calls setDays() may replace the list during the signal.
    const QDate day = m_days.at(i);
    if (m_look(day).clickable)
        Q_EMIT dayClicked(day);
}

void CalendarGrid::paintEvent(QPaintEvent *)
{
    using namespace ShellStyle;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A third of the cell height, held between 11 and 15: 24 gives 11, 40 gives 13, 60 gives 15.
    const int fontPx = std::clamp(cellSize().height() / 3, 11, 15);

    for (int i = 0; i < m_days.size(); ++i) {
        const QDate day = m_days.at(i);
        const DayLook look = m_look ? m_look(day) : DayLook{};
        const QRectF cell = cellRectAt(i);
        if (m_style == Style::Range && !look.inMonth)
            continue; // drawn empty

        QColor number = kTextDark;
        bool bold = false;
        const qreal side = std::min(cell.width(), cell.height()) * (m_style == Style::Posting ? 0.85 : 0.9);
        // Posting marks are circles, 34 wide in a 40 cell with radius 17. Range marks are rounded
        // bars that leave 2 free on each side of the cell.
        QRectF mark(0, 0, m_style == Style::Posting ? side : cell.width() - 4, side);
        mark.moveCenter(cell.center());
        const qreal radius = m_style == Style::Posting ? side / 2 : 8;

        // Selected wins over the range tint, and also suppresses the outline of today below.
        if (look.selected) {
            p.setPen(Qt::NoPen);
            p.setBrush(kAccent);
            p.drawRoundedRect(mark, radius, radius);
            number = look.inMonth ? QColor(Qt::white) : kMuted;
            bold = true;
        } else if (look.inRange) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(kAccent.red(), kAccent.green(), kAccent.blue(), 26));
            p.drawRoundedRect(mark, radius, radius);
        }
        // Today's outline may lie over the range tint. This branch comes before the muted one, so
        // today keeps the accent colour even if it is also marked as future.
        if (!look.selected && look.today && look.inMonth) {
            if (m_style == Style::Posting)
                p.setBrush(QColor(kAccent.red(), kAccent.green(), kAccent.blue(), 26));
            else
                p.setBrush(Qt::NoBrush);
            p.setPen(QPen(kAccent, m_style == Style::Posting ? 1.5 : 1.0));
            p.drawRoundedRect(mark.adjusted(0.75, 0.75, -0.75, -0.75), radius, radius);
            number = kAccent;
            bold = true;
        } else if (!look.selected && (!look.inMonth || look.future)) {
            number = kMuted;
        }

        p.setPen(number);
        p.setFont(ShellStyle::font(fontPx, bold ? QFont::Bold : QFont::Normal));
        p.drawText(cell, Qt::AlignCenter, QString::number(day.day()));
    }
}
