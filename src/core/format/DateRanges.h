#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <array>
#include <optional>

// Calendar rules of the date pickers, kept free of widgets so that they can be
// tested on their own. All values are local time; month values are the first
// day of their month.
namespace DateRules {

// Same local year, month and day; the time of day is ignored.
bool isSameDay(const QDateTime &a, const QDateTime &b);
// 00:00:00.000 and 23:59:59.000 of a day, local time.
QDateTime startOfDay(const QDate &day);
QDateTime endOfDay(const QDate &day);

QDate firstOfMonth(const QDate &day);
QDate previousMonth(const QDate &month);
QDate nextMonth(const QDate &month);
// "MMMM yyyy" in en_US: "January 2026".
QString monthTitle(const QDate &month);

// The range picker's grid: weeks start on Monday; the days of the previous
// month that precede the 1st, then every day of the month (28 to 37 cells).
QList<QDate> rangeGridDays(const QDate &month);
// The posting-date picker's grid: weeks start on Sunday; always 42 days, the
// neighbouring months' days included.
QList<QDate> postingGridDays(const QDate &month);

} // namespace DateRules

enum class QuickRange { Today, Yesterday, ThisWeek, Last7Days, ThisMonth, LastMonth };

inline constexpr std::array<QuickRange, 6> kQuickRanges = {
    QuickRange::Today, QuickRange::Yesterday, QuickRange::ThisWeek,
    QuickRange::Last7Days, QuickRange::ThisMonth, QuickRange::LastMonth,
};

struct DateRange
{
    QDateTime start;
    QDateTime end;
};

QString quickRangeLabel(QuickRange range);
// The period of a quick range as of `now`: from 00:00:00 of its first day to
// 23:59:59 of its last.
DateRange quickRange(QuickRange range, const QDateTime &now);

// What the date-range picker holds while it is open: the two ends, the months
// shown and which end the user is choosing.
class DateRangeSelection
{
public:
    // Missing values: today 00:00:00 and today 23:59:59. Values passed in keep
    // their time of day until the user replaces them.
    DateRangeSelection(const QDateTime &now, std::optional<QDateTime> initialStart = std::nullopt,
                       std::optional<QDateTime> initialEnd = std::nullopt);

    QDateTime startDate() const { return m_startDate; }
    QDateTime endDate() const { return m_endDate; }
    QDate focusedStartMonth() const { return m_focusedStartMonth; }
    QDate focusedEndMonth() const { return m_focusedEndMonth; }
    bool isSelectingStart() const { return m_isSelectingStart; }

    // A day clicked in the left (`inStartCalendar`) or the right calendar. The
    // first click, or any click on the left, sets the start; later clicks on
    // the right set the end, swapping the ends when the day lies before the start.
    void selectDate(const QDate &day, bool inStartCalendar);
    void applyQuickRange(QuickRange range, const QDateTime &now);
    // The start box: choose the start again (no date changes).
    void resetSelection() { m_isSelectingStart = true; }
    // The end box: choose the end (no date changes).
    void chooseEnd() { m_isSelectingStart = false; }

    void showPreviousStartMonth() { m_focusedStartMonth = DateRules::previousMonth(m_focusedStartMonth); }
    void showNextStartMonth() { m_focusedStartMonth = DateRules::nextMonth(m_focusedStartMonth); }
    void showPreviousEndMonth() { m_focusedEndMonth = DateRules::previousMonth(m_focusedEndMonth); }
    void showNextEndMonth() { m_focusedEndMonth = DateRules::nextMonth(m_focusedEndMonth); }

    // Marks of a day cell.
    bool isSelected(const QDate &day, bool inStartCalendar) const;
    // Only in the right calendar and only while the end is being chosen.
    bool isInRange(const QDate &day) const;

private:
    QDateTime m_startDate;
    QDateTime m_endDate;
    QDate m_focusedStartMonth;
    QDate m_focusedEndMonth;
    bool m_isSelectingStart = true;
};

// What the posting-date picker holds while it is open: one day, today or earlier.
class PostingDateSelection
{
public:
    // Missing initial date: today at 00:00:00. A date passed in is kept as it
    // is (time of day included) until a day is clicked.
    PostingDateSelection(const QDateTime &now, std::optional<QDateTime> initialDate = std::nullopt);

    QDateTime selectedDate() const { return m_selectedDate; }
    QDate focusedMonth() const { return m_focusedMonth; }

    // After today's date; today itself may be chosen at any hour.
    static bool isFutureDate(const QDate &day, const QDate &today) { return day > today; }
    bool isSelected(const QDate &day) const { return m_selectedDate.date() == day; }
    bool isInFocusedMonth(const QDate &day) const
    {
        return day.year() == m_focusedMonth.year() && day.month() == m_focusedMonth.month();
    }

    // Refuses a future day (answers false); otherwise selects it at 00:00:00.
    bool selectDate(const QDate &day, const QDate &today);
    void showPreviousMonth() { m_focusedMonth = DateRules::previousMonth(m_focusedMonth); }
    // Goes forward only up to today's month; answers whether the month changed.
    bool showNextMonth(const QDate &today);

private:
    QDateTime m_selectedDate;
    QDate m_focusedMonth;
};
