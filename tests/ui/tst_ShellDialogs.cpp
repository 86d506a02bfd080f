/*
 * Opens the confirmation layer, the two date pickers and the side sheet over a real window, works
 * them with simulated clicks and keys, and checks what comes back. An opener returns a QCoro task,
 * and the test finds the new layer among the window's children, acts on it and waits for the task
 * to finish. The pickers hand over their dates through a callback, the confirmation and the sheet
 * through the task's result. Each run gets a fresh window and a manual clock from init(), and
 * cleanup() destroys the window and whatever is queued for deletion before the next run.
 */
#include "ManualClock.h"
#include "ui/widgets/CalendarGrid.h"
#include "ui/widgets/ConfirmationDialog.h"
#include "ui/widgets/DateRangePicker.h"
#include "ui/widgets/PostingDatePicker.h"
#include "ui/widgets/SideSheet.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>
#include <qcorotask.h>

namespace {

// Builds a local time. The time parts default to zero, so at(2026, 1, 6) is midnight at the start
// of that day, the form the pickers give a clicked start, while ends are compared with 23:59:59.
QDateTime at(int y, int m, int d, int h = 0, int min = 0, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s));
}

// Clicks the middle of the day's cell. A failed check returns from this helper alone: the test is
// marked as failed, but the caller runs on. A valid cell may still be one that ignores clicks,
// which some tests rely on.
void clickDay(CalendarGrid *grid, const QDate &day)
{
    const QRect r = grid->cellRect(day);
    QVERIFY2(r.isValid(), qPrintable(day.toString(Qt::ISODate)));
    QTest::mouseClick(grid, Qt::LeftButton, {}, r.center());
}

// Searches the whole tree below the parent by object name and type, so a widget of another class
// with the same name is not found. The warning names the missing child, since callers use the
// pointer straight away.
template <typename T>
T *child(QWidget *parent, const char *name)
{
    T *w = parent->findChild<T *>(QString::fromLatin1(name));
    if (!w)
        qWarning("no child %s", name);
    return w;
}

// A side sheet whose panel is 400 wide, or the whole window when narrower.
class NarrowSheet : public SideSheet
{
public:
    explicit NarrowSheet(QWidget *anchor)
        : SideSheet(anchor)
    {
        // Virtual calls made while the base constructor runs cannot reach the override below, so
        // the panel is placed once more here, when the object is already a NarrowSheet.
        placePanel();
    }

protected:
    int panelWidthFor(int areaWidth) const override { return std::min(400, areaWidth); }
};

} // namespace

// QtTest runs the private slots as tests and calls init() and cleanup() around each one, and
// around each row where a slot with the suffix _data supplies rows.
class TestShellDialogs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void confirmationAnswers_data();
    void confirmationAnswers();
    void confirmationIgnoresBarrierAndKeys();
    void confirmationBoxWidth_data();
    void confirmationBoxWidth();

    void rangePickerAppliesBeforeClosing();
    void rangePickerQuickRangeAndEmptyCells();
    void rangePickerApplyWithoutChoiceReturnsOpenersValues();
    void rangePickerStaysStillBetweenClicks_data();
    void rangePickerStaysStillBetweenClicks();
    void pickersCloseWithoutCalling_data();
    void pickersCloseWithoutCalling();

    void postingPickerRefusesFutureDays();
    void postingPickerReturnsInitialMomentUnchanged();

    void sideSheetSlidesInFollowsResizesAndClosesOnBackdrop();

private:
    std::unique_ptr<QWidget> m_window;
    // Passed by reference to the pickers, which are expected to follow it even after opening, so
    // it has to outlive them. cleanup() destroys the window first, and init() replaces the clock
    // after that.
    std::unique_ptr<ManualClock> m_clock;
};

void TestShellDialogs::init()
{
    // Half an hour before midnight on a Wednesday, so that a picker which rounds up or lets
    // tomorrow in early would be caught.
    m_clock = std::make_unique<ManualClock>(at(2026, 1, 14, 23, 30));
    m_window = std::make_unique<QWidget>();
    m_window->resize(1280, 800);
    m_window->show();
    // Clicks and visibility checks need a window that is really on screen. If this fails in
    // init(), QtTest skips the test itself.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestShellDialogs::cleanup()
{
    m_window.reset();
    // Objects released with deleteLater() are not reliably removed by processEvents() alone, so
    // their deletion is sent explicitly. Otherwise a layer of one run could linger into the next.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void TestShellDialogs::confirmationAnswers_data()
{
    // The first column holds the object name of the button to press, the second the result the
    // task must then give.
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("answer");
    QTest::newRow("Clear Cache answers true") << "confirmButton" << true;
    QTest::newRow("Cancel answers false") << "cancelButton" << false;
}

void TestShellDialogs::confirmationAnswers()
{
    QFETCH(QString, button);
    QFETCH(bool, answer);
    // A QCoro task starts running at once and returns at its first suspension, so the overlay
    // already exists on the next line and can be looked up without waiting.
    QCoro::Task<bool> task = ConfirmationDialog::show(m_window.get(), QStringLiteral("12,345 cached items will be cleared."));
    QPointer<ConfirmationOverlay> overlay = m_window->findChild<ConfirmationOverlay *>();
    QVERIFY(overlay);
    QVERIFY(overlay->isVisible());
    QCOMPARE(overlay->geometry(), m_window->rect());
    QCOMPARE(child<QLabel>(overlay, "confirmationTitle")->text(), QStringLiteral("Clear Items Cache"));
    QCOMPARE(child<QLabel>(overlay, "confirmationMessage")->text(), QStringLiteral("12,345 cached items will be cleared."));
    QCOMPARE(overlay->confirmButton()->text(), QStringLiteral("Clear Cache"));
    QCOMPARE(overlay->cancelButton()->text(), QStringLiteral("Cancel"));

    QTest::mouseClick(child<QPushButton>(overlay, qPrintable(button)), Qt::LeftButton);
    // Waiting here has a time limit, so a layer that never answers fails the test. Calling
    // waitFor() first would block for good; after this check it just fetches the finished value.
    QTRY_VERIFY(task.isReady());
    QCOMPARE(QCoro::waitFor(task), answer);
    QTRY_VERIFY(overlay.isNull()); // the layer takes itself away
}

// A confirmation must be answered by one of its buttons. Escape and Return are tried because a
// plain QDialog would close on the first and may press its default button on the second.
void TestShellDialogs::confirmationIgnoresBarrierAndKeys()
{
    QCoro::Task<bool> task = ConfirmationDialog::show(m_window.get(), QStringLiteral("Clear?"));
    ConfirmationOverlay *overlay = m_window->findChild<ConfirmationOverlay *>();
    QVERIFY(overlay);
    QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::keyClick(overlay, Qt::Key_Escape);
    QTest::keyClick(overlay, Qt::Key_Return);
    // Something that must not happen cannot be polled for, so the event loop runs briefly to let a
    // wrong answer come through before the checks.
    QTest::qWait(20);
    QVERIFY(!task.isReady());
    QVERIFY(overlay->isVisible());

    // Two layers may be up at once, each with its own answer.
    QCoro::Task<bool> second = ConfirmationDialog::show(m_window.get(), QStringLiteral("Again?"));
    const QList<ConfirmationOverlay *> layers = m_window->findChildren<ConfirmationOverlay *>();
    QCOMPARE(layers.size(), 2);
    // Children are listed with the newest last, so this is the second layer. It is confirmed and
    // the first one cancelled: the differing answers, given in reverse order of opening, show that
    // each task gets its own.
    QTest::mouseClick(layers.last()->confirmButton(), Qt::LeftButton);
    QTest::mouseClick(overlay->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY(task.isReady() && second.isReady());
    QCOMPARE(QCoro::waitFor(task), false);
    QCOMPARE(QCoro::waitFor(second), true);
}

void TestShellDialogs::confirmationBoxWidth_data()
{
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<int>("boxWidth");
    QTest::newRow("wide window") << 1000 << 450;
    // The smallest width beyond the limit, which still gets the fixed 450. The next row is below
    // it: 480 - 40 = 440.
    QTest::newRow("just over 500") << 501 << 450;
    QTest::newRow("500 or less: window width less 40") << 480 << 440;
}

void TestShellDialogs::confirmationBoxWidth()
{
    QFETCH(int, windowWidth);
    QFETCH(int, boxWidth);
    // Resized before opening, so the first layout of the box is the one measured. The later resize
    // to 1200 then checks that an open box is laid out again.
    m_window->resize(windowWidth, 700);
    QCoro::Task<bool> task = ConfirmationDialog::show(m_window.get(), QStringLiteral("Clear?"));
    ConfirmationOverlay *overlay = m_window->findChild<ConfirmationOverlay *>();
    QVERIFY(overlay);
    QCOMPARE(overlay->box()->width(), boxWidth);
    QVERIFY(overlay->rect().contains(overlay->box()->geometry()));
    // Follows the window.
    m_window->resize(1200, 700);
    QTRY_COMPARE(overlay->box()->width(), 450);
    // Answers the layer so that its task ends before cleanup() destroys the window.
    QTest::mouseClick(overlay->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY(task.isReady());
}

void TestShellDialogs::rangePickerAppliesBeforeClosing()
{
    std::optional<std::pair<QDateTime, QDateTime>> got;
    bool visibleDuringCallback = false;
    // Declared before the opener is called because the callback captures it by reference. It is
    // null until the lookup below, which the callback allows for, and it turns null again when the
    // picker is deleted.
    QPointer<CustomDateRangePicker> picker;
    QCoro::Task<> task = showCustomDateRangePicker(m_window.get(), *m_clock, std::nullopt, std::nullopt,
                                                   [&](const QDateTime &start, const QDateTime &end) {
                                                       got = std::make_pair(start, end);
                                                       visibleDuringCallback = picker && picker->isVisible();
                                                   });
    picker = m_window->findChild<CustomDateRangePicker *>();
    QVERIFY(picker);
    QTRY_VERIFY(picker->isVisible());
    QCOMPARE(child<QLabel>(picker, "subtitle")->text(), QStringLiteral("Choose start date"));
    QCOMPARE(child<QLabel>(picker, "startMonthTitle")->text(), QStringLiteral("January 2026"));
    // 1 January 2026 is a Thursday, so with Monday first there are 3 empty cells before the 31
    // days: 3 + 31 = 34, with no filling up after the last day.
    QCOMPARE(picker->endGrid()->days().size(), 34);

    // The first click sets the start even in the right calendar.
    clickDay(picker->endGrid(), QDate(2026, 1, 20));
    QCOMPARE(child<QLabel>(picker, "subtitle")->text(), QStringLiteral("Choose end date"));
    clickDay(picker->endGrid(), QDate(2026, 1, 6)); // before the start: the ends swap
    // The times are set after the swap: the earlier day gets midnight and the later one 23:59:59,
    // whichever was clicked first.
    QCOMPARE(picker->selection().startDate(), at(2026, 1, 6));
    QCOMPARE(picker->selection().endDate(), at(2026, 1, 20, 23, 59, 59));
    QCOMPARE(child<QLabel>(picker, "startValue")->text(), QStringLiteral("06 Jan 2026"));
    QCOMPARE(child<QLabel>(picker, "endValue")->text(), QStringLiteral("20 Jan 2026"));

    // Months step independently, December to January across the year.
    QTest::mouseClick(child<QToolButton>(picker, "startPrev"), Qt::LeftButton);
    QCOMPARE(child<QLabel>(picker, "startMonthTitle")->text(), QStringLiteral("December 2025"));
    QCOMPARE(child<QLabel>(picker, "endMonthTitle")->text(), QStringLiteral("January 2026"));
    // A click after a complete range sets the start again. The standing end, 20 January, is later
    // than 29 December and so is kept; had this click set the end, the range would have run from
    // 29 December to 6 January.
    clickDay(picker->startGrid(), QDate(2025, 12, 29));

    QTest::mouseClick(child<QPushButton>(picker, "applyButton"), Qt::LeftButton);
    // Checked without waiting: the callback must run within the click on Apply, while the picker
    // is still visible. Closing and deletion may follow later, so those are waited for.
    QVERIFY(got.has_value());
    QVERIFY(visibleDuringCallback);
    QCOMPARE(got->first, at(2025, 12, 29));
    QCOMPARE(got->second, at(2026, 1, 20, 23, 59, 59));
    QTRY_VERIFY(task.isReady());
    QTRY_VERIFY(picker.isNull());
}

void TestShellDialogs::rangePickerQuickRangeAndEmptyCells()
{
    std::optional<std::pair<QDateTime, QDateTime>> got;
    QCoro::Task<> task = showCustomDateRangePicker(m_window.get(), *m_clock, std::nullopt, std::nullopt,
                                                   [&](const QDateTime &s, const QDateTime &e) { got = std::make_pair(s, e); });
    CustomDateRangePicker *picker = m_window->findChild<CustomDateRangePicker *>();
    QVERIFY(picker);

    // A cell of the previous month is drawn empty and does nothing.
    clickDay(picker->startGrid(), QDate(2025, 12, 29));
    QVERIFY(picker->selection().isSelectingStart());
    QCOMPARE(picker->selection().startDate(), at(2026, 1, 14));

    // The clock moves after the picker has opened, so the chips must read it when pressed. On a
    // Sunday the week from Monday and the last seven days are the same span, 12 to 18 January.
    m_clock->setNow(at(2026, 1, 18, 9)); // a Sunday
    QTest::mouseClick(child<QPushButton>(picker, "chip_ThisWeek"), Qt::LeftButton);
    // A chip fills in the range but neither applies it nor closes the picker; the callback has to
    // wait for Apply.
    QVERIFY(picker->isVisible());
    QCOMPARE(child<QLabel>(picker, "subtitle")->text(), QStringLiteral("Choose end date"));
    QTest::mouseClick(child<QPushButton>(picker, "chip_Last7Days"), Qt::LeftButton);
    QVERIFY(!got.has_value());

    // The start box asks for the start again without changing a date.
    QTest::mouseClick(child<QPushButton>(picker, "startBox"), Qt::LeftButton);
    QCOMPARE(child<QLabel>(picker, "subtitle")->text(), QStringLiteral("Choose start date"));
    QTest::mouseClick(child<QPushButton>(picker, "endBox"), Qt::LeftButton);
    QCOMPARE(child<QLabel>(picker, "subtitle")->text(), QStringLiteral("Choose end date"));

    QTest::mouseClick(child<QPushButton>(picker, "applyButton"), Qt::LeftButton);
    QVERIFY(got.has_value());
    QCOMPARE(got->first, at(2026, 1, 12));
    QCOMPARE(got->second, at(2026, 1, 18, 23, 59, 59));
    QTRY_VERIFY(task.isReady());
}

// Nothing under the pointer moves between the two clicks of a range, and a
// month spanning six weeks keeps "Apply" and "Cancel" in view.
void TestShellDialogs::rangePickerStaysStillBetweenClicks_data()
{
    QTest::addColumn<QSize>("window");
    QTest::newRow("large window") << QSize(1280, 800);
    QTest::newRow("laptop window") << QSize(1280, 680);
}

void TestShellDialogs::rangePickerStaysStillBetweenClicks()
{
    QFETCH(QSize, window);
    m_window->resize(window);
    // February 2026 spans five weeks, March 2026 six (Monday first).
    std::optional<std::pair<QDateTime, QDateTime>> got;
    QCoro::Task<> task = showCustomDateRangePicker(m_window.get(), *m_clock, at(2026, 2, 10), at(2026, 2, 20),
                                                   [&](const QDateTime &s, const QDateTime &e) { got = std::make_pair(s, e); });
    CustomDateRangePicker *picker = m_window->findChild<CustomDateRangePicker *>();
    QVERIFY(picker);
    QTRY_VERIFY(picker->isVisible());
    QCOMPARE(child<QLabel>(picker, "endMonthTitle")->text(), QStringLiteral("February 2026"));
    // Lets the opening layout settle, since the positions recorded below are the reference for
    // every later comparison.
    QTest::qWait(50);
    const auto onWindow = [this](QWidget *w) { return QRect(w->mapTo(m_window.get(), QPoint(0, 0)), w->size()); };
    // Being visible is not enough: a button clipped by a parent has a visible region smaller than
    // its rectangle, and one pushed out of the window fails the last test.
    const auto inView = [&](QWidget *w) {
        return w->isVisible() && w->visibleRegion().boundingRect() == w->rect() && m_window->rect().contains(onWindow(w));
    };
    const QRect startGrid = onWindow(picker->startGrid());
    const QRect endGrid = onWindow(picker->endGrid());
    QPushButton *apply = child<QPushButton>(picker, "applyButton");
    QPushButton *cancel = child<QPushButton>(picker, "cancelButton");
    QVERIFY(inView(apply) && inView(cancel));

    // First click in the start calendar, the end calendar on to March.
    clickDay(picker->startGrid(), QDate(2026, 2, 9));
    QTest::qWait(50);
    QCOMPARE(onWindow(picker->startGrid()), startGrid);
    QCOMPARE(onWindow(picker->endGrid()), endGrid);
    // 1 March 2026 is a Sunday, so 6 leading cells and 31 days make 37, which needs a sixth row.
    // February, also starting on a Sunday, has 6 + 28 = 34 and needs five. The grid must hold its
    // rectangle despite the extra row.
    QTest::mouseClick(child<QToolButton>(picker, "endNext"), Qt::LeftButton);
    QCOMPARE(child<QLabel>(picker, "endMonthTitle")->text(), QStringLiteral("March 2026"));
    QTest::qWait(50);
    QCOMPARE(onWindow(picker->endGrid()), endGrid);
    QVERIFY(inView(apply) && inView(cancel));

    // The second click, on the sixth week's row, lands on its day.
    const QRect lastDay = picker->endGrid()->cellRect(QDate(2026, 3, 31));
    // The 31st is in that sixth row. If the grid kept its size by cutting the row off, the click
    // below would miss the day.
    QVERIFY(picker->endGrid()->rect().contains(lastDay));
    QTest::mouseClick(picker->endGrid(), Qt::LeftButton, {}, lastDay.center());
    QCOMPARE(picker->selection().endDate(), at(2026, 3, 31, 23, 59, 59));
    QTest::qWait(50);
    QCOMPARE(onWindow(picker->endGrid()), endGrid);
    QVERIFY(inView(apply));
    QTest::mouseClick(apply, Qt::LeftButton);
    QVERIFY(got.has_value());
    QCOMPARE(got->first, at(2026, 2, 9));
    QTRY_VERIFY(task.isReady());
}

// Dates that nobody clicked keep their time of day: 08:30:15 and 17:05 come back as given, not
// widened to midnight and 23:59:59. Each calendar also opens at the month of its own date.
void TestShellDialogs::rangePickerApplyWithoutChoiceReturnsOpenersValues()
{
    const QDateTime start = at(2025, 11, 3, 8, 30, 15);
    const QDateTime end = at(2025, 12, 20, 17, 5);
    std::optional<std::pair<QDateTime, QDateTime>> got;
    QCoro::Task<> task = showCustomDateRangePicker(m_window.get(), *m_clock, start, end,
                                                   [&](const QDateTime &s, const QDateTime &e) { got = std::make_pair(s, e); });
    CustomDateRangePicker *picker = m_window->findChild<CustomDateRangePicker *>();
    QVERIFY(picker);
    QCOMPARE(child<QLabel>(picker, "startMonthTitle")->text(), QStringLiteral("November 2025"));
    QCOMPARE(child<QLabel>(picker, "endMonthTitle")->text(), QStringLiteral("December 2025"));
    QTest::mouseClick(child<QPushButton>(picker, "applyButton"), Qt::LeftButton);
    QTRY_VERIFY(task.isReady());
    QVERIFY(got.has_value());
    QCOMPARE(got->first, start);
    QCOMPARE(got->second, end);
}

// Two pickers times three ways of closing give six rows. The text is the object name of the button
// to press, except for "barrier", which stands for a click beside the card.
void TestShellDialogs::pickersCloseWithoutCalling_data()
{
    QTest::addColumn<bool>("posting");
    QTest::addColumn<QString>("how");
    for (bool posting : {false, true}) {
        const char *kind = posting ? "posting" : "range";
        QTest::addRow("%s: Cancel", kind) << posting << "cancelButton";
        QTest::addRow("%s: close button", kind) << posting << "closeButton";
        QTest::addRow("%s: click on the barrier", kind) << posting << "barrier";
    }
}

void TestShellDialogs::pickersCloseWithoutCalling()
{
    QFETCH(bool, posting);
    QFETCH(QString, how);
    int calls = 0;
    QCoro::Task<> task = posting
        ? showPostingDatePicker(m_window.get(), *m_clock, std::nullopt, [&](const QDateTime &) { ++calls; })
        : showCustomDateRangePicker(m_window.get(), *m_clock, std::nullopt, std::nullopt,
                                    [&](const QDateTime &, const QDateTime &) { ++calls; });
    // Both branches are cast to QDialog because the conditional operator needs a common type, and
    // two unrelated subclasses do not convert to each other.
    QDialog *dialog = posting ? static_cast<QDialog *>(m_window->findChild<PostingDatePicker *>())
                              : static_cast<QDialog *>(m_window->findChild<CustomDateRangePicker *>());
    QVERIFY(dialog);
    QTRY_VERIFY(dialog->isVisible());
    if (how == QLatin1String("barrier"))
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 3));
    else if (how == QLatin1String("closeButton"))
        QTest::mouseClick(child<QToolButton>(dialog, "closeButton"), Qt::LeftButton);
    else
        QTest::mouseClick(child<QPushButton>(dialog, qPrintable(how)), Qt::LeftButton);
    QTRY_VERIFY(task.isReady());
    // Counted after the task has ended, so a callback made on the way out would be noticed too.
    QCOMPARE(calls, 0);
}

void TestShellDialogs::postingPickerRefusesFutureDays()
{
    std::optional<QDateTime> got;
    bool visibleDuringCallback = false;
    QPointer<PostingDatePicker> picker;
    QCoro::Task<> task = showPostingDatePicker(m_window.get(), *m_clock, std::nullopt, [&](const QDateTime &d) {
        got = d;
        visibleDuringCallback = picker && picker->isVisible();
    });
    picker = m_window->findChild<PostingDatePicker *>();
    QVERIFY(picker);
    QTRY_VERIFY(picker->isVisible());
    // Six full weeks, 6 * 7 = 42, with days of the neighbouring months filling the cells around
    // January. The range picker's calendar has 34 for the same month.
    QCOMPARE(picker->grid()->days().size(), 42);
    QCOMPARE(child<QLabel>(picker, "selectedDate")->text(), QStringLiteral("Wednesday, January 14, 2026"));

    // Tomorrow is refused, late in the evening too, by click and when asked directly.
    clickDay(picker->grid(), QDate(2026, 1, 15));
    // Goes past the grid, so the refusal must be in the picker itself and not just in a cell that
    // ignores clicks.
    picker->selectDate(QDate(2026, 1, 16));
    QCOMPARE(picker->selection().selectedDate(), at(2026, 1, 14));
    // A greyed day of a neighbouring month ignores clicks, even a past one.
    clickDay(picker->grid(), QDate(2025, 12, 30));
    QCOMPARE(picker->selection().selectedDate(), at(2026, 1, 14));
    // Forward only up to the current month.
    QTest::mouseClick(child<QToolButton>(picker, "nextMonth"), Qt::LeftButton);
    QCOMPARE(child<QLabel>(picker, "monthTitle")->text(), QStringLiteral("January 2026"));
    QTest::mouseClick(child<QToolButton>(picker, "prevMonth"), Qt::LeftButton);
    QCOMPARE(child<QLabel>(picker, "monthTitle")->text(), QStringLiteral("December 2025"));
    // The same day that was ignored in January's view is accepted once December is the month
    // shown.
    clickDay(picker->grid(), QDate(2025, 12, 30));
    QCOMPARE(picker->selection().selectedDate(), at(2025, 12, 30));
    QTest::mouseClick(child<QToolButton>(picker, "nextMonth"), Qt::LeftButton);
    QCOMPARE(child<QLabel>(picker, "monthTitle")->text(), QStringLiteral("January 2026"));
    clickDay(picker->grid(), QDate(2026, 1, 14)); // today may be chosen
    QCOMPARE(child<QLabel>(picker, "selectedDate")->text(), QStringLiteral("Wednesday, January 14, 2026"));
    QCOMPARE(child<QLabel>(picker, "futureNotice")->text(),
             QStringLiteral("Future dates are not allowed. You can only select today or past dates."));

    QTest::mouseClick(child<QPushButton>(picker, "applyButton"), Qt::LeftButton);
    QVERIFY(got.has_value());
    QVERIFY(visibleDuringCallback);
    // A clicked day comes back as its midnight, not with the clock's 23:30.
    QCOMPARE(*got, at(2026, 1, 14));
    QTRY_VERIFY(task.isReady());
    QTRY_VERIFY(picker.isNull());
}

// The counterpart to a clicked day: the opener's moment, 23:30 on 14 January, must survive Apply
// with its time intact.
void TestShellDialogs::postingPickerReturnsInitialMomentUnchanged()
{
    const QDateTime opened = m_clock->now();
    std::optional<QDateTime> got;
    QCoro::Task<> task = showPostingDatePicker(m_window.get(), *m_clock, opened, [&](const QDateTime &d) { got = d; });
    PostingDatePicker *picker = m_window->findChild<PostingDatePicker *>();
    QVERIFY(picker);
    QTest::mouseClick(child<QPushButton>(picker, "applyButton"), Qt::LeftButton);
    QTRY_VERIFY(task.isReady());
    QVERIFY(got.has_value());
    QCOMPARE(*got, opened);
}

void TestShellDialogs::sideSheetSlidesInFollowsResizesAndClosesOnBackdrop()
{
    auto *sheet = new NarrowSheet(m_window.get());
    // Nothing here deletes the sheet. The guard turns null when the sheet has removed itself,
    // which the last line waits for.
    QPointer<SideSheet> guard(sheet);
    QCoro::Task<int> task = openSideSheet(sheet);
    // It starts beyond the right edge and slides to it.
    QVERIFY(sheet->panel()->x() > 1280 - 400);
    // A resize in mid-slide moves the destination with the window.
    m_window->resize(1000, 700);
    // Waits for the slide to end at the new edge: 1000 - 400 = 600. A slide still heading for the
    // old window would stop at 1280 - 400 = 880.
    QTRY_COMPARE(sheet->panel()->geometry(), QRect(600, 0, 400, 700));
    QCOMPARE(sheet->geometry(), QRect(0, 0, 1000, 700));
    m_window->resize(300, 700);
    // With the slide over, a resize must place the panel at once, so this is not polled. At 300
    // the panel takes the whole width, min(400, 300), and leaves no backdrop.
    QCOMPARE(sheet->panel()->geometry(), QRect(0, 0, 300, 700));
    // Widened again so that there is a backdrop to press: the panel covers x from 600 to 999, so
    // 700 falls on it and 20 beside it.
    m_window->resize(1000, 700);

    // A press on the panel keeps it; one on the backdrop closes it, and the sheet goes.
    QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(700, 20));
    QVERIFY(sheet->isVisible());
    QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(20, 20));
    QCOMPARE(QCoro::waitFor(std::move(task)), int(QDialog::Rejected));
    QTRY_VERIFY(!guard);
}

QTEST_MAIN(TestShellDialogs)
#include "tst_ShellDialogs.moc"
