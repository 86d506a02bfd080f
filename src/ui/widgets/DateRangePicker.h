#pragma once

#include "core/format/DateRanges.h"
#include "ui/widgets/PickerDialog.h"

#include <QDateTime>
#include <functional>
#include <optional>
#include <qcorotask.h>

class CalendarGrid;
class Clock;
class QLabel;
class QPushButton;
class QToolButton;

// The date-range picker: a start and an end day chosen in two month calendars
// or by a quick range. The period reaches the opener only through the apply
// action, which runs when "Apply" is pressed and before the dialog closes.
class CustomDateRangePicker : public PickerDialog
{
    Q_OBJECT
public:
    using ApplyAction = std::function<void(const QDateTime &start, const QDateTime &end)>;

    CustomDateRangePicker(const Clock &clock, std::optional<QDateTime> initialStart,
                          std::optional<QDateTime> initialEnd, ApplyAction onApply, QWidget *parent = nullptr);

    const DateRangeSelection &selection() const { return m_selection; }
    CalendarGrid *startGrid() const { return m_startGrid; }
    CalendarGrid *endGrid() const { return m_endGrid; }

protected:
    void hostResized() override;

private:
    struct Column
    {
        QLabel *title = nullptr;
        QLabel *badge = nullptr;
        QLabel *month = nullptr;
        QToolButton *prev = nullptr;
        QToolButton *next = nullptr;
        QList<QLabel *> weekdays;
        CalendarGrid *grid = nullptr;
    };
    QWidget *buildCalendarColumn(bool isStart, Column &column);
    QPushButton *buildQuickSelectChip(QuickRange range);
    QPushButton *buildSummaryBox(bool isStart, QLabel **value);
    void apply();
    void refresh();

    const Clock &m_clock;
    DateRangeSelection m_selection;
    ApplyAction m_onApply;

    QLabel *m_subtitle = nullptr;
    Column m_start;
    Column m_end;
    CalendarGrid *m_startGrid = nullptr;
    CalendarGrid *m_endGrid = nullptr;
    QPushButton *m_startBox = nullptr;
    QPushButton *m_endBox = nullptr;
    QLabel *m_startValue = nullptr;
    QLabel *m_endValue = nullptr;
};

// Opens the picker over `context`'s window and completes when it has closed;
// the period comes back only through `onApply`.
QCoro::Task<> showCustomDateRangePicker(QWidget *context, const Clock &clock, std::optional<QDateTime> initialStart,
                                        std::optional<QDateTime> initialEnd,
                                        CustomDateRangePicker::ApplyAction onApply);
