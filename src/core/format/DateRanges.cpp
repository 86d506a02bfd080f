/*
 * Turns calendar days into local-time periods and month grids, and keeps the state of two date
 * pickers. The functions in DateRules work on plain dates; quickRange and both selection classes
 * build on them, so a clicked day becomes 00:00:00 or 23:59:59 in one place. The current moment is
 * passed in by the caller, never read from the clock here. In the range picker m_isSelectingStart
 * decides which end the next click on the right changes.
 */
#include "core/format/DateRanges.h"

#include <QLocale>

namespace DateRules {

bool isSameDay(const QDateTime &a, const QDateTime &b)
{
    return a.date() == b.date();
}

QDateTime startOfDay(const QDate &day)
{
    return QDateTime(day, QTime(0, 0, 0, 0));
}

QDateTime endOfDay(const QDate &day)
{
    return QDateTime(day, QTime(23, 59, 59, 0));
}

QDate firstOfMonth(const QDate &day)
{
    return QDate(day.year(), day.month(), 1);
}

// Going to the 1st before the step keeps the result on a first day: addMonths keeps the day number
// where it can, so 15 March would give 15 February.
QDate previousMonth(const QDate &month)
{
    return firstOfMonth(month).addMonths(-1);
}

QDate nextMonth(const QDate &month)
{
    return firstOfMonth(month).addMonths(1);
}

QString monthTitle(const QDate &month)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(month, QStringLiteral("MMMM yyyy"));
}

QList<QDate> rangeGridDays(const QDate &month)
{
    const QDate first = firstOfMonth(month);
    // A month that starts on a Wednesday (3) gets 2 leading cells, for Monday and Tuesday.
    const int leading = first.dayOfWeek() - 1; // Monday 1 .. Sunday 7
    QList<QDate> days;
    days.reserve(leading + first.daysInMonth());
    for (int i = leading; i > 0; --i)
        days.append(first.addDays(-i));
    for (int d = 0; d < first.daysInMonth(); ++d)
        days.append(first.addDays(d));
    return days;
}

QList<QDate> postingGridDays(const QDate &month)
{
    const QDate first = firstOfMonth(month);
    // The remainder turns Qt's 7 for Sunday into 0, so a month that starts on a Sunday has no
    // leading cells and one that starts on a Wednesday has 3.
    const int leading = first.dayOfWeek() % 7; // Sunday 0 .. Saturday 6
    QList<QDate> days;
    days.reserve(42);
    for (int i = 0; i < 42; ++i)
        days.append(first.addDays(i - leading));
    return days;
}

} // namespace DateRules

QString quickRangeLabel(QuickRange range)
{
    switch (range) {
    case QuickRange::Today: return QStringLiteral("Today");
    case QuickRange::Yesterday: return QStringLiteral("Yesterday");
    case QuickRange::ThisWeek: return QStringLiteral("This Week");
    case QuickRange::Last7Days: return QStringLiteral("Last 7 Days");
    case QuickRange::ThisMonth: return QStringLiteral("This Month");
    case QuickRange::LastMonth: return QStringLiteral("Last Month");
    }
    return {};
}

DateRange quickRange(QuickRange range, const QDateTime &now)
{
    using namespace DateRules;
    const QDate today = now.date();
    QDate first = today;
    QDate last = today;
    switch (range) {
    case QuickRange::Today:
        break;
    case QuickRange::Yesterday:
        first = last = today.addDays(-1);
        break;
    case QuickRange::ThisWeek:
        // Back to Monday: a Thursday (4) goes back 3 days. The end stays today, so the rest of the
        // week is left out.
        first = today.addDays(-(today.dayOfWeek() - 1));
        break;
    case QuickRange::Last7Days:
        // Six days back and today itself make seven.
        first = today.addDays(-6);
        break;
    case QuickRange::ThisMonth:
        first = firstOfMonth(today);
        break;
    case QuickRange::LastMonth:
        first = previousMonth(today);
        // The day before this month's 1st, so month lengths and leap years need no table: 15 March
        // 2024 gives 1 to 29 February.
        last = firstOfMonth(today).addDays(-1);
        break;
    }
    return {startOfDay(first), endOfDay(last)};
}

// The months are read from the two dates set before them, so the dates must stay declared first in
// the class.
DateRangeSelection::DateRangeSelection(const QDateTime &now, std::optional<QDateTime> initialStart,
                                       std::optional<QDateTime> initialEnd)
    : m_startDate(initialStart.value_or(DateRules::startOfDay(now.date())))
    , m_endDate(initialEnd.value_or(DateRules::endOfDay(now.date())))
    , m_focusedStartMonth(DateRules::firstOfMonth(m_startDate.date()))
    , m_focusedEndMonth(DateRules::firstOfMonth(m_endDate.date()))
{
}

void DateRangeSelection::selectDate(const QDate &day, bool inStartCalendar)
{
    using namespace DateRules;
    if (inStartCalendar || m_isSelectingStart) {
        m_startDate = startOfDay(day);
        // With 3 to 5 May held, a start of 10 May would lie after the end; the end moves to 10 May
        // 23:59:59 and one whole day remains.
        if (m_endDate < m_startDate)
            m_endDate = endOfDay(day);
        m_isSelectingStart = false;
        return;
    }
    const QDateTime clicked = startOfDay(day);
    // With a start of 10 May, a click on 4 May gives 4 to 10 May and drops the former end. A start
    // with a time of day, clicked on its own day, also comes here and widens to that whole day.
    if (clicked < m_startDate) {
        m_endDate = endOfDay(m_startDate.date());
        m_startDate = clicked;
    } else {
        m_endDate = endOfDay(day);
    }
}

void DateRangeSelection::applyQuickRange(QuickRange range, const QDateTime &now)
{
    const DateRange r = quickRange(range, now);
    m_startDate = r.start;
    m_endDate = r.end;
    m_isSelectingStart = false;
}

bool DateRangeSelection::isSelected(const QDate &day, bool inStartCalendar) const
{
    return (inStartCalendar ? m_startDate : m_endDate).date() == day;
}

bool DateRangeSelection::isInRange(const QDate &day) const
{
    return !m_isSelectingStart && day >= m_startDate.date() && day <= m_endDate.date();
}

PostingDateSelection::PostingDateSelection(const QDateTime &now, std::optional<QDateTime> initialDate)
    : m_selectedDate(initialDate.value_or(DateRules::startOfDay(now.date())))
    , m_focusedMonth(DateRules::firstOfMonth(m_selectedDate.date()))
{
}

bool PostingDateSelection::selectDate(const QDate &day, const QDate &today)
{
    if (isFutureDate(day, today))
        return false;
    m_selectedDate = DateRules::startOfDay(day);
    return true;
}

bool PostingDateSelection::showNextMonth(const QDate &today)
{
    const QDate next = DateRules::nextMonth(m_focusedMonth);
    // The year is compared first: with today in January 2026, December 2025 may step to January
    // 2026, but February 2026 is refused.
    if (next.year() > today.year() || (next.year() == today.year() && next.month() > today.month()))
        return false;
    m_focusedMonth = next;
    return true;
}
