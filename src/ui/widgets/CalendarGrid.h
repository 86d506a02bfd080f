#pragma once

#include <QDate>
#include <QList>
#include <QSize>
#include <QWidget>
#include <functional>

// How one day cell is drawn and whether it responds to a click.
struct DayLook
{
    bool inMonth = true;   // a day of the month shown
    bool selected = false;
    bool inRange = false;  // tinted (range picker, end calendar)
    bool today = false;
    bool future = false;   // after today (posting-date picker)
    bool clickable = true;
};

// The painted day grid of the pickers: seven columns filled row by row, always
// six rows high (the most a month spans) so that its size never changes.
// Range style: cells 1.5 times as wide as high, days outside the month left
// empty. Posting style: square cells with a round mark of 85% of the side,
// neighbouring months' days greyed.
class CalendarGrid : public QWidget
{
    Q_OBJECT
public:
    enum class Style { Range, Posting };
    using LookFn = std::function<DayLook(const QDate &)>;
    static constexpr int kRows = 6;

    explicit CalendarGrid(Style style, QWidget *parent = nullptr);

    void setDays(QList<QDate> days, LookFn look);
    // Width of one cell; the height follows from the style.
    void setCellWidth(int width);
    QList<QDate> days() const { return m_days; }
    // Where a day is drawn; empty when it is not in the grid.
    QRect cellRect(const QDate &day) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void dayClicked(const QDate &day);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QSize cellSize() const;
    int indexAt(const QPoint &pos) const;
    QRect cellRectAt(int index) const;

    Style m_style;
    QList<QDate> m_days;
    LookFn m_look;
    int m_cellWidth = 40;
    int m_pressed = -1;
};
