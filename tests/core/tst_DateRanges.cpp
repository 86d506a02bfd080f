/*
 * Checks the calendar logic behind two date pickers, one for a period and one for a single posting
 * day. Pure date helpers are tested first with tables of months and moments. After that, selection
 * objects are built from a fixed "now" and driven by the calls a user's clicks would cause, and
 * their dates, shown months and mode are read back. The current time or day is passed in as an
 * argument, so results do not depend on the day the tests run.
 */
#include "ManualClock.h"
#include "core/format/DateRanges.h"

#include <QtTest>

namespace {

// Local time; leaving out the time gives midnight, so at(2026, 1, 14) is the first moment of that
// day.
QDateTime at(int y, int m, int d, int h = 0, int min = 0, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s));
}

} // namespace

// Qt Test runs the private slots in the order declared. A slot ending in _data fills the table for
// the slot of the same name, which then runs once per row.
class TestDateRanges : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void rangeGrid_data();
    void rangeGrid();
    void postingGrid_data();
    void postingGrid();
    void monthTitleAndStepping();
    void quickRanges_data();
    void quickRanges();

    void rangeOpensOnTodayOrTheOpenersValues();
    void rangeSelectionRules_data();
    void rangeSelectionRules();
    void rangeTintOnlyWhileChoosingTheEnd();
    void quickRangeLeavesMonthsAlone();

    void postingOpensOnTodayOrTheOpenersValue();
    void postingRefusesFutureDays();
    void postingForwardOnlyToThisMonth();
};

void TestDateRanges::rangeGrid_data()
{
    QTest::addColumn<QDate>("month");
    QTest::addColumn<int>("cells");
    QTest::addColumn<QDate>("firstCell");
    // No leading days are needed and the month has 28, so the grid is exactly four weeks.
    QTest::newRow("February 2021 starts on a Monday: 28 cells") << QDate(2021, 2, 1) << 28 << QDate(2021, 2, 1);
    // Weeks start on Monday here, so a Sunday the 1st needs six leading days: 26 to 31 July, and 6
    // + 31 = 37.
    QTest::newRow("August 2021 starts on a Sunday: 37 cells") << QDate(2021, 8, 1) << 37 << QDate(2021, 7, 26);
    // Three leading days, 29 to 31 December, and 3 + 31 = 34.
    QTest::newRow("January 2026 starts on a Thursday") << QDate(2026, 1, 1) << 34 << QDate(2025, 12, 29);
}

void TestDateRanges::rangeGrid()
{
    QFETCH(QDate, month);
    QFETCH(int, cells);
    QFETCH(QDate, firstCell);
    // Passing the tenth proves that the grid works back to the first of the month itself.
    const QList<QDate> days = DateRules::rangeGridDays(month.addDays(9)); // any day of the month
    QCOMPARE(days.size(), cells);
    QCOMPARE(days.first(), firstCell);
    QCOMPARE(days.first().dayOfWeek(), 1);
    // This grid is not padded at the end: its last cell is the last day of the month.
    QCOMPARE(days.last(), QDate(month.year(), month.month(), month.daysInMonth()));
}

void TestDateRanges::postingGrid_data()
{
    QTest::addColumn<QDate>("month");
    QTest::addColumn<int>("leading");
    QTest::addColumn<int>("trailing");
    // This grid has a fixed 42 cells and Sunday-first weeks, so trailing = 42 - leading - days in
    // the month: 42 - 0 - 28 = 14 here, and 42 - 6 - 30 = 6 in the next row.
    QTest::newRow("February 2026 starts on a Sunday") << QDate(2026, 2, 1) << 0 << 14;
    QTest::newRow("November 2025 starts on a Saturday") << QDate(2025, 11, 1) << 6 << 6;
    QTest::newRow("August 2021 needs all six rows") << QDate(2021, 8, 1) << 0 << 11;
}

void TestDateRanges::postingGrid()
{
    QFETCH(QDate, month);
    QFETCH(int, leading);
    QFETCH(int, trailing);
    const QList<QDate> days = DateRules::postingGridDays(month);
    QCOMPARE(days.size(), 42);
    QCOMPARE(days.first().dayOfWeek(), 7); // Sunday
    // The index equals the number of leading days only if the first of the month comes right after
    // them.
    QCOMPARE(days.at(leading), month);
    int before = 0;
    int after = 0;
    for (const QDate &d : days) {
        // A comparison adds 0 or 1, so the two sums count the cells outside the month on either
        // side.
        before += d < month;
        after += d > QDate(month.year(), month.month(), month.daysInMonth());
    }
    QCOMPARE(before, leading);
    QCOMPARE(after, trailing);
    // Together with the size and the first day, this rules out gaps and repeated days, for example
    // at a month's end.
    for (int i = 1; i < days.size(); ++i)
        QCOMPARE(days.at(i - 1).addDays(1), days.at(i));
}

void TestDateRanges::monthTitleAndStepping()
{
    QCOMPARE(DateRules::monthTitle(QDate(2026, 3, 17)), QStringLiteral("March 2026"));
    // Stepping lands on the first of the month, which avoids days the target month lacks: 31
    // January 2024 goes to 1 February.
    QCOMPARE(DateRules::nextMonth(QDate(2025, 12, 31)), QDate(2026, 1, 1));
    QCOMPARE(DateRules::previousMonth(QDate(2026, 1, 15)), QDate(2025, 12, 1));
    QCOMPARE(DateRules::nextMonth(QDate(2024, 1, 31)), QDate(2024, 2, 1));
    QVERIFY(DateRules::isSameDay(at(2026, 1, 15, 0, 0, 0), at(2026, 1, 15, 23, 59, 59)));
    QVERIFY(!DateRules::isSameDay(at(2026, 1, 15, 23, 59, 59), at(2026, 1, 16)));
}

void TestDateRanges::quickRanges_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<int>("range");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    const QDateTime wed = at(2026, 1, 14, 16, 45);
    // The enum travels through the table as an int, and quickRanges() casts it back.
    const auto row = [](const char *name, const QDateTime &now, QuickRange r, QDate first, QDate last) {
        QTest::newRow(name) << now << static_cast<int>(r) << first << last;
    };
    row("Today", wed, QuickRange::Today, QDate(2026, 1, 14), QDate(2026, 1, 14));
    row("Yesterday", wed, QuickRange::Yesterday, QDate(2026, 1, 13), QDate(2026, 1, 13));
    // In 2026 February has 28 days, and five minutes past midnight already counts as the new day.
    row("Yesterday across a month end", at(2026, 3, 1, 0, 5), QuickRange::Yesterday, QDate(2026, 2, 28), QDate(2026, 2, 28));
    // The week begins on Monday the 12th but ends today, not on the coming Sunday.
    row("This Week on a Wednesday", wed, QuickRange::ThisWeek, QDate(2026, 1, 12), QDate(2026, 1, 14));
    row("This Week on a Monday is one day", at(2026, 1, 12, 9), QuickRange::ThisWeek, QDate(2026, 1, 12), QDate(2026, 1, 12));
    // Sunday is the last day of its week, so the start is 18 - 6 = 12, not the 18th itself.
    row("This Week on a Sunday starts six days earlier", at(2026, 1, 18, 23, 59), QuickRange::ThisWeek,
        QDate(2026, 1, 12), QDate(2026, 1, 18));
    row("This Week across a month end", at(2023, 3, 1, 12), QuickRange::ThisWeek, QDate(2023, 2, 27), QDate(2023, 3, 1));
    // Today is one of the seven, so the start is six days back: 14 - 6 = 8.
    row("Last 7 Days includes today", wed, QuickRange::Last7Days, QDate(2026, 1, 8), QDate(2026, 1, 14));
    row("This Month", wed, QuickRange::ThisMonth, QDate(2026, 1, 1), QDate(2026, 1, 14));
    // Unlike the current month, which stops at today, the previous month is covered whole, here
    // across the year's end.
    row("Last Month in January", wed, QuickRange::LastMonth, QDate(2025, 12, 1), QDate(2025, 12, 31));
    row("Last Month in a leap March", at(2024, 3, 10), QuickRange::LastMonth, QDate(2024, 2, 1), QDate(2024, 2, 29));
}

void TestDateRanges::quickRanges()
{
    QFETCH(QDateTime, now);
    QFETCH(int, range);
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    ManualClock clock(now);
    const DateRange r = quickRange(static_cast<QuickRange>(range), clock.now());
    // A range runs from the first to the last whole second of its days, with zero milliseconds in
    // the end, so a comparison must use 23:59:59 exactly.
    QCOMPARE(r.start, QDateTime(first, QTime(0, 0, 0, 0)));
    QCOMPARE(r.end, QDateTime(last, QTime(23, 59, 59, 0)));

    DateRangeSelection sel(clock.now());
    // Puts the picker in start-choosing mode, so the last check below shows that applying a quick
    // range itself moves it on to the end.
    sel.resetSelection();
    sel.applyQuickRange(static_cast<QuickRange>(range), clock.now());
    QCOMPARE(sel.startDate(), r.start);
    QCOMPARE(sel.endDate(), r.end);
    QVERIFY(!sel.isSelectingStart());
}

void TestDateRanges::rangeOpensOnTodayOrTheOpenersValues()
{
    ManualClock clock(at(2026, 1, 14, 16, 45, 12));
    // With no opener's values the period is the whole of today; the clock's 16:45:12 is dropped.
    const DateRangeSelection fresh(clock.now());
    QCOMPARE(fresh.startDate(), at(2026, 1, 14, 0, 0, 0));
    QCOMPARE(fresh.endDate(), at(2026, 1, 14, 23, 59, 59));
    // A shown month is stored as its first day.
    QCOMPARE(fresh.focusedStartMonth(), QDate(2026, 1, 1));
    QCOMPARE(fresh.focusedEndMonth(), QDate(2026, 1, 1));
    QVERIFY(fresh.isSelectingStart());

    // The opener's values come back unchanged, times of day included, until replaced.
    const QDateTime start = at(2025, 11, 3, 8, 30);
    const QDateTime end = at(2025, 12, 20, 17, 5);
    const DateRangeSelection given(clock.now(), start, end);
    QCOMPARE(given.startDate(), start);
    QCOMPARE(given.endDate(), end);
    // Each calendar opens on the month of its own end of the period, so the two can differ.
    QCOMPARE(given.focusedStartMonth(), QDate(2025, 11, 1));
    QCOMPARE(given.focusedEndMonth(), QDate(2025, 12, 1));
}

void TestDateRanges::rangeSelectionRules_data()
{
    // Clicks: "L<day>" in the left (start) calendar, "R<day>" in the right one,
    // days of January 2026. The opener passes 10 Jan 14:00 .. 20 Jan 09:00.
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<bool>("selectingStart");
    // The picker opens choosing the start, so the first click sets it even in the right calendar.
    // The untouched end keeps its 09:00, while the new start is at midnight.
    QTest::newRow("first click on the right sets the start")
        << QStringList{"R12"} << at(2026, 1, 12) << at(2026, 1, 20, 9) << false;
    // The 25th lies past the end on the 20th; the end moves to the last second of the 25th so that
    // it stays after the start.
    QTest::newRow("first click after the end pulls the end along")
        << QStringList{"R25"} << at(2026, 1, 25) << at(2026, 1, 25, 23, 59, 59) << false;
    QTest::newRow("start then end") << QStringList{"L5", "R18"} << at(2026, 1, 5) << at(2026, 1, 18, 23, 59, 59) << false;
    // After L15 the 3rd is clicked as the end. The days trade places and the times are set anew: 3
    // January 00:00 to 15 January 23:59:59.
    QTest::newRow("end before the start swaps the ends")
        << QStringList{"L15", "R3"} << at(2026, 1, 3) << at(2026, 1, 15, 23, 59, 59) << false;
    // A left click sets the start even while the end is being chosen; 22 is past 8, so the end
    // follows.
    QTest::newRow("left click after the end gives a one-day period")
        << QStringList{"L5", "R8", "L22"} << at(2026, 1, 22) << at(2026, 1, 22, 23, 59, 59) << false;
    QTest::newRow("left click moves only the start")
        << QStringList{"L5", "R18", "L2"} << at(2026, 1, 2) << at(2026, 1, 18, 23, 59, 59) << false;
    QTest::newRow("later right clicks move the end")
        << QStringList{"L5", "R18", "R9"} << at(2026, 1, 5) << at(2026, 1, 9, 23, 59, 59) << false;
    // "start" stands for resetSelection(), which keeps both dates but makes the next right click
    // count as a start. The end stays on the 18th.
    QTest::newRow("start box, then a right click sets the start again")
        << QStringList{"L5", "R18", "start", "R7"} << at(2026, 1, 7) << at(2026, 1, 18, 23, 59, 59) << false;
    QTest::newRow("start box alone changes no date")
        << QStringList{"start"} << at(2026, 1, 10, 14) << at(2026, 1, 20, 9) << true;
    // The end becomes 23:59:59 on the 10th, and the start loses the opener's 14:00 and falls to
    // midnight.
    QTest::newRow("end box, then the start's own day on the right: one day")
        << QStringList{"end", "R10"} << at(2026, 1, 10) << at(2026, 1, 10, 23, 59, 59) << false;
}

void TestDateRanges::rangeSelectionRules()
{
    QFETCH(QStringList, clicks);
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(bool, selectingStart);
    DateRangeSelection sel(at(2026, 1, 14, 16), at(2026, 1, 10, 14), at(2026, 1, 20, 9));
    for (const QString &c : clicks) {
        // The two words are tested first, since any other entry is read as one letter and a day:
        // "R12" gives day 12 and false for the left calendar.
        if (c == QLatin1String("start"))
            sel.resetSelection();
        else if (c == QLatin1String("end"))
            sel.chooseEnd();
        else
            sel.selectDate(QDate(2026, 1, c.mid(1).toInt()), c.startsWith(u'L'));
        // Checked after each step, so an order broken for a moment and repaired by a later click
        // still fails.
        QVERIFY(sel.endDate() >= sel.startDate());
    }
    QCOMPARE(sel.startDate(), start);
    QCOMPARE(sel.endDate(), end);
    QCOMPARE(sel.isSelectingStart(), selectingStart);
    // No click moves the months shown.
    QCOMPARE(sel.focusedStartMonth(), QDate(2026, 1, 1));
    QCOMPARE(sel.focusedEndMonth(), QDate(2026, 1, 1));
}

void TestDateRanges::rangeTintOnlyWhileChoosingTheEnd()
{
    DateRangeSelection sel(at(2026, 1, 14), at(2026, 1, 5), at(2026, 1, 9, 23, 59, 59));
    QVERIFY(!sel.isInRange(QDate(2026, 1, 7))); // choosing the start: no tint
    sel.chooseEnd();
    // Once the end is being chosen, both border days count as in range.
    QVERIFY(sel.isInRange(QDate(2026, 1, 5)));
    QVERIFY(sel.isInRange(QDate(2026, 1, 7)));
    QVERIFY(sel.isInRange(QDate(2026, 1, 9)));
    QVERIFY(!sel.isInRange(QDate(2026, 1, 10)));
    QVERIFY(!sel.isInRange(QDate(2026, 1, 4)));
    // The flag picks the end to compare with: true for the start, false for the end. So the 9th is
    // selected with false but not with true.
    QVERIFY(sel.isSelected(QDate(2026, 1, 5), true));
    QVERIFY(sel.isSelected(QDate(2026, 1, 9), false));
    QVERIFY(!sel.isSelected(QDate(2026, 1, 9), true));
}

void TestDateRanges::quickRangeLeavesMonthsAlone()
{
    // Both calendars open on June 2025; the two steps below move the end to July and the start to
    // May.
    DateRangeSelection sel(at(2026, 1, 14), at(2025, 6, 1), at(2025, 6, 30));
    sel.showNextEndMonth();
    sel.showPreviousStartMonth();
    sel.applyQuickRange(QuickRange::LastMonth, at(2026, 1, 14));
    QCOMPARE(sel.focusedStartMonth(), QDate(2025, 5, 1));
    QCOMPARE(sel.focusedEndMonth(), QDate(2025, 7, 1));
    // The calendars move independently and without limit.
    for (int i = 0; i < 14; ++i)
        sel.showPreviousEndMonth();
    // Fourteen months back from July 2025 is May 2024, earlier than the start calendar's month,
    // which stays put.
    QCOMPARE(sel.focusedEndMonth(), QDate(2024, 5, 1));
    QCOMPARE(sel.focusedStartMonth(), QDate(2025, 5, 1));
}

void TestDateRanges::postingOpensOnTodayOrTheOpenersValue()
{
    ManualClock clock(at(2026, 1, 14, 16, 45, 12));
    const PostingDateSelection fresh(clock.now());
    QCOMPARE(fresh.selectedDate(), at(2026, 1, 14));
    QCOMPARE(fresh.focusedMonth(), QDate(2026, 1, 1));

    const PostingDateSelection moment(clock.now(), clock.now());
    QCOMPARE(moment.selectedDate(), clock.now()); // time of day kept

    // A future value passed in is shown as given; the picker does not correct it.
    const PostingDateSelection future(clock.now(), at(2026, 3, 2, 10));
    QCOMPARE(future.selectedDate(), at(2026, 3, 2, 10));
    QCOMPARE(future.focusedMonth(), QDate(2026, 3, 1));
}

void TestDateRanges::postingRefusesFutureDays()
{
    // One second before midnight: tomorrow must still be refused, because whole days are compared.
    ManualClock clock(at(2026, 1, 14, 23, 59, 59));
    PostingDateSelection sel(clock.now(), at(2026, 1, 10, 9, 30));
    QVERIFY(!sel.selectDate(QDate(2026, 1, 15), clock.today()));
    // A refused day leaves the earlier value intact, with its 9:30.
    QCOMPARE(sel.selectedDate(), at(2026, 1, 10, 9, 30));
    QVERIFY(!sel.selectDate(QDate(2027, 1, 1), clock.today()));
    QVERIFY(sel.selectDate(QDate(2026, 1, 14), clock.today()));
    // Picking a day replaces the time of day too, so 9:30 becomes midnight.
    QCOMPARE(sel.selectedDate(), at(2026, 1, 14));
    QVERIFY(sel.selectDate(QDate(2019, 2, 28), clock.today()));
    QCOMPARE(sel.selectedDate(), at(2019, 2, 28));
    QVERIFY(PostingDateSelection::isFutureDate(QDate(2026, 1, 15), clock.today()));
    QVERIFY(!PostingDateSelection::isFutureDate(QDate(2026, 1, 14), clock.today()));
}

void TestDateRanges::postingForwardOnlyToThisMonth()
{
    const QDate today(2026, 1, 14);
    PostingDateSelection sel(QDateTime(today, QTime(12, 0)));
    // January is already the current month, so the step is refused and the shown month does not
    // change.
    QVERIFY(!sel.showNextMonth(today));
    QCOMPARE(sel.focusedMonth(), QDate(2026, 1, 1));
    sel.showPreviousMonth();
    QCOMPARE(sel.focusedMonth(), QDate(2025, 12, 1));
    QVERIFY(sel.showNextMonth(today)); // December of last year to January
    QCOMPARE(sel.focusedMonth(), QDate(2026, 1, 1));
    for (int i = 0; i < 30; ++i)
        sel.showPreviousMonth();
    // Going back is not limited: 30 months before January 2026 is July 2023.
    QCOMPARE(sel.focusedMonth(), QDate(2023, 7, 1));
    QVERIFY(sel.showNextMonth(today));
    QCOMPARE(sel.focusedMonth(), QDate(2023, 8, 1));
}

// Runs without a GUI application, as only date logic is tested. The moc file is included below
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestDateRanges)
#include "tst_DateRanges.moc"
