/*
 * Lets the user pick a period in two month calendars or from a row of quick ranges, with a summary
 * of both ends below. The choice lives in one DateRangeSelection: the handlers of arrows, days,
 * chips and summary boxes change it and then call refresh(), which brings the widgets into line
 * with it. Sizes take a path of their own, from the host's width through hostResized() to the
 * cells of the grids. Pressing the footer button passes the period to the opener's action and then
 * accepts the dialog, which a coroutine opens, awaits and deletes.
 */
#include "ui/widgets/DateRangePicker.h"
#include "ui/style/Icons.h"

#include "core/platform/Clock.h"
#include "ui/widgets/CalendarGrid.h"
#include "ui/widgets/DialogAwait.h"
#include "ui/style/ShellStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Both are used in the layout and subtracted again in hostResized(); a margin changed in one place
// only would leave the cells too wide or too narrow.
constexpr int kPadding = 24;
constexpr int kColumnGap = 24;

// Day and month names stay English whatever language the system is set to.
QLocale usLocale()
{
    return QLocale(QLocale::English, QLocale::UnitedStates);
}

} // namespace

// The clock is kept by reference and asked again on later refreshes and chip presses, so it must
// outlive the dialog.
CustomDateRangePicker::CustomDateRangePicker(const Clock &clock, std::optional<QDateTime> initialStart,
                                             std::optional<QDateTime> initialEnd, ApplyAction onApply, QWidget *parent)
    : PickerDialog(parent)
    , m_clock(clock)
    , m_selection(clock.now(), std::move(initialStart), std::move(initialEnd))
    , m_onApply(std::move(onApply))
{
    using namespace ShellStyle;
    setObjectName(QStringLiteral("CustomDateRangePicker"));
    setWindowTitle(QStringLiteral("Select Date Range"));
    QVBoxLayout *root = contentLayout();
    root->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    root->setSpacing(18);

    // Header
    m_subtitle = addHeader(Icons::pixmap(Icons::Glyph::Calendar, 28, kAccent), QStringLiteral("Select Date Range"), QString());
    m_subtitle->setObjectName(QStringLiteral("subtitle"));

    // The two calendars
    auto *calendars = new QHBoxLayout;
    calendars->setSpacing(kColumnGap);
    calendars->addWidget(buildCalendarColumn(true, m_start), 1, Qt::AlignTop);
    calendars->addWidget(buildCalendarColumn(false, m_end), 1, Qt::AlignTop);
    root->addLayout(calendars);
    // The grids exist only after buildCalendarColumn() has filled the two columns, so the pointers
    // for the accessors are taken here.
    m_startGrid = m_start.grid;
    m_endGrid = m_end.grid;

    // Quick ranges
    root->addWidget(label(QStringLiteral("Quick Select"), 14, QFont::DemiBold, kTextDark, content()));
    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    for (QuickRange r : kQuickRanges)
        chips->addWidget(buildQuickSelectChip(r));
    chips->addStretch(1);
    root->addLayout(chips);

    // Summary bar
    auto *summary = new QHBoxLayout;
    summary->setSpacing(12);
    m_startBox = buildSummaryBox(true, &m_startValue);
    m_endBox = buildSummaryBox(false, &m_endValue);
    summary->addWidget(m_startBox, 1);
    summary->addWidget(label(QStringLiteral("→"), 18, QFont::Bold, kMuted, content()));
    summary->addWidget(m_endBox, 1);
    root->addLayout(summary);

    // Footer
    connect(addFooter(), &QPushButton::clicked, this, &CustomDateRangePicker::apply);

    // These two come last: hostResized() needs both grids and their weekday labels, and refresh()
    // also writes to the subtitle and the summary boxes. Called from the constructor,
    // hostResized() is this class's own version.
    hostResized();
    refresh();
}

// Builds one calendar with its title, arrows and weekday row, and fills `column` with the parts
// that refresh() and hostResized() change later. `isStart` decides the texts, the object names and
// which end of the selection the handlers act on.
QWidget *CustomDateRangePicker::buildCalendarColumn(bool isStart, Column &column)
{
    using namespace ShellStyle;
    const QString prefix = isStart ? QStringLiteral("start") : QStringLiteral("end");
    auto *box = new QWidget(content());
    box->setObjectName(QStringLiteral("PickerColumn"));
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);

    auto *titleRow = new QHBoxLayout;
    column.title = label(isStart ? QStringLiteral("Start Date") : QStringLiteral("End Date"), 14, QFont::Bold, kMuted, box);
    column.badge = label(QStringLiteral("Selecting"), 11, QFont::DemiBold, Qt::white, box);
    column.badge->setStyleSheet(QStringLiteral("color: white; background: %1; border-radius: 8px; padding: 1px 8px;")
                                    .arg(rgb(kAccent)));
    // The badge moves between the columns; its room stays so nothing shifts.
    QSizePolicy keep = column.badge->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    column.badge->setSizePolicy(keep);
    titleRow->addWidget(column.title);
    titleRow->addWidget(column.badge);
    titleRow->addStretch(1);
    v->addLayout(titleRow);

    auto *nav = new QHBoxLayout;
    column.prev = roundButton(prefix + QStringLiteral("Prev"), QStringLiteral("‹"), box);
    column.next = roundButton(prefix + QStringLiteral("Next"), QStringLiteral("›"), box);
    column.month = label(QString(), 15, QFont::Bold, kTextDark, box);
    column.month->setObjectName(prefix + QStringLiteral("MonthTitle"));
    column.month->setAlignment(Qt::AlignCenter);
    nav->addWidget(column.prev);
    nav->addWidget(column.month, 1);
    nav->addWidget(column.next);
    v->addLayout(nav);

    auto *weekdays = new QHBoxLayout;
    weekdays->setSpacing(0);
    const QLocale us = usLocale();
    // Qt counts the days from 1 for Monday to 7 for Sunday, so the headings read M T W T F S S and
    // the first column of the grid has to be a Monday.
    for (int d = 1; d <= 7; ++d) {
        QLabel *w = label(us.dayName(d, QLocale::ShortFormat).left(1), 12, QFont::DemiBold, kMuted, box);
        w->setAlignment(Qt::AlignCenter);
        column.weekdays.append(w);
        weekdays->addWidget(w);
    }
    // Takes up the pixels left over when the column is not a multiple of seven cells wide. The
    // headings then stay packed to the left, above the grid, which is left-aligned too.
    weekdays->addStretch(1);
    v->addLayout(weekdays);

    column.grid = new CalendarGrid(CalendarGrid::Style::Range, box);
    column.grid->setObjectName(prefix + QStringLiteral("Grid"));
    v->addWidget(column.grid, 0, Qt::AlignLeft);

    if (isStart) {
        connect(column.prev, &QToolButton::clicked, this, [this] {
            m_selection.showPreviousStartMonth();
            refresh();
        });
        connect(column.next, &QToolButton::clicked, this, [this] {
            m_selection.showNextStartMonth();
            refresh();
        });
    } else {
        connect(column.prev, &QToolButton::clicked, this, [this] {
            m_selection.showPreviousEndMonth();
            refresh();
        });
        connect(column.next, &QToolButton::clicked, this, [this] {
            m_selection.showNextEndMonth();
            refresh();
        });
    }
    // `isStart` is captured by value because the handler outlives this call. A click may change
    // both ends and the side being chosen, so everything is refreshed and not just this grid.
    connect(column.grid, &CalendarGrid::dayClicked, this, [this, isStart](const QDate &day) {
        m_selection.selectDate(day, isStart);
        refresh();
    });
    return box;
}

// Makes the button for one quick range. Its object name is the label without spaces, so a label
// "Last 7 Days" would give "chip_Last7Days"; the spaces are removed from a copy, as the button
// shows the label itself.
QPushButton *CustomDateRangePicker::buildQuickSelectChip(QuickRange range)
{
    using namespace ShellStyle;
    const QString text = quickRangeLabel(range);
    auto *chip = new QPushButton(text, content());
    chip->setObjectName(QStringLiteral("chip_") + QString(text).remove(u' '));
    chip->setAutoDefault(false);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setFixedHeight(32);
    chip->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3;"
                                       " border-radius: 16px; padding: 0 14px; font-size: 13px; }"
                                       "QPushButton:hover { background: %4; }")
                            .arg(rgb(kPanel), rgb(kAccent), rgb(kBorder), rgba(kAccent, 0.1)));
    // The time is read at the press and not when the chip is built, so a picker left open past
    // midnight counts from the new day.
    connect(chip, &QPushButton::clicked, this, [this, range] {
        m_selection.applyQuickRange(range, m_clock.now());
        refresh();
    });
    return chip;
}

// Makes a button with an icon and two lines of text laid out on top of it. The label for the date
// is handed back through `value`, and its text stays empty until refresh() fills it in.
QPushButton *CustomDateRangePicker::buildSummaryBox(bool isStart, QLabel **value)
{
    using namespace ShellStyle;
    auto *box = new QPushButton(content());
    box->setObjectName(isStart ? QStringLiteral("startBox") : QStringLiteral("endBox"));
    box->setAutoDefault(false);
    box->setCursor(Qt::PointingHandCursor);
    box->setMinimumHeight(56);
    auto *h = new QHBoxLayout(box);
    h->setContentsMargins(14, 8, 14, 8);
    auto *icon = new QLabel(box);
    icon->setPixmap(Icons::pixmap(Icons::Glyph::Calendar, 20, isStart ? kAccent : kGreen));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    QLabel *caption = label(isStart ? QStringLiteral("Start") : QStringLiteral("End"), 11, QFont::Normal, kTextMid, box);
    *value = label(QString(), 14, QFont::Normal, kTextDark, box);
    (*value)->setObjectName(isStart ? QStringLiteral("startValue") : QStringLiteral("endValue"));
    texts->addWidget(caption);
    texts->addWidget(*value);
    h->addWidget(icon);
    h->addLayout(texts, 1);
    // The labels cover much of the button; letting the mouse through makes a press on them a press
    // on the box.
    for (QWidget *w : std::initializer_list<QWidget *>{icon, caption, *value})
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (isStart) {
        connect(box, &QPushButton::clicked, this, [this] {
            m_selection.resetSelection();
            refresh();
        });
    } else {
        connect(box, &QPushButton::clicked, this, [this] {
            m_selection.chooseEnd();
            refresh();
        });
    }
    return box;
}

// Derives all widths from the host. A host 1000 wide gives a card of 800, columns of (800 - 48 -
// 24) / 2 = 364 and cells of 52. A host 700 wide gives 668, 298 and 42, with 4 pixels of each
// column left over.
void CustomDateRangePicker::hostResized()
{
    const int cardWidth = std::min(800, hostWidth() - 32);
    setCardGeometry(cardWidth, QMargins(16, 24, 16, 24));
    const int columnWidth = (cardWidth - 2 * kPadding - kColumnGap) / 2;
    // Columns narrower than 112 keep cells of 16, so the grid never shrinks to nothing or gets a
    // negative width.
    const int cell = std::max(16, columnWidth / 7);
    // Headings and grid cells get the same width, or the letters would drift away from their days.
    for (Column *c : {&m_start, &m_end}) {
        c->grid->setCellWidth(cell);
        for (QLabel *w : std::as_const(c->weekdays))
            w->setFixedWidth(cell);
    }
    // Comes after the new cell widths, since the height of the grids follows from them.
    refit();
}

// Rewrites everything that depends on the selection. It has to follow each change to m_selection,
// because nothing here signals such a change.
void CustomDateRangePicker::refresh()
{
    using namespace ShellStyle;
    const bool selectingStart = m_selection.isSelectingStart();
    m_subtitle->setText(selectingStart ? QStringLiteral("Choose start date") : QStringLiteral("Choose end date"));

    // Read once for both calendars, so that they mark the same day even around midnight.
    const QDate today = m_clock.today();
    for (bool isStart : {true, false}) {
        Column &c = isStart ? m_start : m_end;
        const bool active = isStart == selectingStart;
        c.title->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(rgb(active ? kAccent : kMuted)));
        c.badge->setVisible(active);
        // Each calendar shows a month of its own, which its arrows move.
        const QDate month = isStart ? m_selection.focusedStartMonth() : m_selection.focusedEndMonth();
        c.month->setText(DateRules::monthTitle(month));
        // The look function is handed to the grid and can be called after this method returns. It
        // therefore copies the month and today's date, and reaches the selection through a pointer
        // to the member, which must not be replaced by a pointer to a local copy.
        const DateRangeSelection *sel = &m_selection;
        c.grid->setDays(DateRules::rangeGridDays(month), [sel, month, today, isStart](const QDate &day) {
            DayLook look;
            // The year is compared too, so that the same month of another year does not count as
            // the one shown.
            look.inMonth = day.month() == month.month() && day.year() == month.year();
            // Days outside the month are left empty in this style, so they must not react to a
            // click either.
            look.clickable = look.inMonth;
            look.selected = sel->isSelected(day, isStart);
            look.inRange = !isStart && sel->isInRange(day);
            look.today = day == today;
            return look;
        });
    }

    const QLocale us = usLocale();
    m_startValue->setText(us.toString(m_selection.startDate().date(), QStringLiteral("dd MMM yyyy")));
    m_endValue->setText(us.toString(m_selection.endDate().date(), QStringLiteral("dd MMM yyyy")));
    // The box of the end being chosen gets a stronger tint and a border of 2 pixels in its own
    // colour; the other gets a faint tint and a grey line.
    const auto boxStyle = [](const QColor &color, bool emphasised) {
        return QStringLiteral("QPushButton { background: %1; border: %2; border-radius: 12px; text-align: left; }")
            .arg(rgba(color, emphasised ? 0.12 : 0.04),
                 emphasised ? QStringLiteral("2px solid %1").arg(rgb(color)) : QStringLiteral("1px solid %1").arg(rgb(kBorder)));
    };
    m_startBox->setStyleSheet(boxStyle(kAccent, selectingStart));
    m_endBox->setStyleSheet(boxStyle(kGreen, !selectingStart));
    m_startValue->setFont(ShellStyle::font(14, selectingStart ? QFont::Bold : QFont::Normal));
    m_endValue->setFont(ShellStyle::font(14, selectingStart ? QFont::Normal : QFont::Bold));
    refit();
}

// The action is the opener's code and may destroy the dialog, for instance by closing the window
// that owns it. The guarded pointer then reads null and accept() is skipped. An empty action is
// allowed: the dialog just closes.
void CustomDateRangePicker::apply()
{
    QPointer<CustomDateRangePicker> self(this);
    if (m_onApply)
        m_onApply(m_selection.startDate(), m_selection.endDate());
    if (self)
        accept();
}

// `clock` is a reference held across the wait, so the caller must keep it alive until the dialog
// is deleted.
QCoro::Task<> showCustomDateRangePicker(QWidget *context, const Clock &clock, std::optional<QDateTime> initialStart,
                                        std::optional<QDateTime> initialEnd, CustomDateRangePicker::ApplyAction onApply)
{
    auto *dialog = new CustomDateRangePicker(clock, std::move(initialStart), std::move(initialEnd), std::move(onApply),
                                             context);
    // The dialog is a child of `context` and may be destroyed with it during the wait; the guard
    // keeps it from being deleted twice.
    QPointer<CustomDateRangePicker> guard(dialog);
    dialog->open();
    co_await awaitDialog(dialog);
    if (guard)
        guard->deleteLater();
}
