/*
 * Lets the cashier pick one posting date from a month calendar and hands it to a callback. The
 * shown month and chosen day live in m_selection: the arrows and day clicks change it, then
 * refresh() redraws the title, grid and date text from it. Sizes and the notice's wording depend
 * on the host's width instead, and are set by hostResized(). The date leaves through apply(),
 * which runs the callback before accepting, while showPostingDatePicker() opens the dialog, waits
 * for it to close and disposes of it.
 */
#include "ui/widgets/PostingDatePicker.h"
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

// The clock is kept by reference, so it must outlive the dialog; today is read from it anew at
// each click and redraw.
PostingDatePicker::PostingDatePicker(const Clock &clock, std::optional<QDateTime> initialDate, DateAction onDate,
                                     QWidget *parent)
    : PickerDialog(parent)
    , m_clock(clock)
    , m_selection(clock.now(), std::move(initialDate))
    , m_onDate(std::move(onDate))
{
    using namespace ShellStyle;
    setObjectName(QStringLiteral("PostingDatePicker"));
    setWindowTitle(QStringLiteral("Select Posting Date"));
    QVBoxLayout *root = contentLayout();
    root->setSpacing(16);

    // Header
    addHeader(Icons::pixmap(Icons::Glyph::Calendar, 26, kAccent), QStringLiteral("Select Posting Date"),
              QStringLiteral("Choose a date for this transaction"));

    // Month bar, weekday header and grid form one block.
    m_block = new QWidget(content());
    m_block->setObjectName(QStringLiteral("PickerColumn"));
    auto *block = new QVBoxLayout(m_block);
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(8);
    auto *nav = new QHBoxLayout;
    auto *prev = roundButton(QStringLiteral("prevMonth"), QStringLiteral("‹"), m_block);
    auto *next = roundButton(QStringLiteral("nextMonth"), QStringLiteral("›"), m_block);
    m_month = label(QString(), 15, QFont::Bold, kTextDark, m_block);
    m_month->setObjectName(QStringLiteral("monthTitle"));
    m_month->setAlignment(Qt::AlignCenter);
    nav->addWidget(prev);
    nav->addWidget(m_month, 1);
    nav->addWidget(next);
    block->addLayout(nav);
    auto *weekdays = new QHBoxLayout;
    weekdays->setSpacing(0);
    // The letters start at Sunday, so the grid's columns have to start there too.
    for (const QString &w : {QStringLiteral("S"), QStringLiteral("M"), QStringLiteral("T"), QStringLiteral("W"),
                             QStringLiteral("T"), QStringLiteral("F"), QStringLiteral("S")}) {
        QLabel *l = label(w, 14, QFont::DemiBold, kMuted, m_block);
        l->setAlignment(Qt::AlignCenter);
        m_weekdays.append(l);
        weekdays->addWidget(l);
    }
    // Takes the pixels left over by the seven fixed-width labels, so that they stay at the left
    // above the grid, which is left-aligned as well.
    weekdays->addStretch(1);
    block->addLayout(weekdays);
    m_grid = new CalendarGrid(CalendarGrid::Style::Posting, m_block);
    m_grid->setObjectName(QStringLiteral("postingGrid"));
    block->addWidget(m_grid, 0, Qt::AlignLeft);
    root->addWidget(m_block);

    connect(prev, &QToolButton::clicked, this, [this] {
        m_selection.showPreviousMonth();
        refresh();
    });
    // Redraws only when showNextMonth(), which is given today, returns true; going back has no
    // such condition.
    connect(next, &QToolButton::clicked, this, [this] {
        if (m_selection.showNextMonth(m_clock.today()))
            refresh();
    });
    connect(m_grid, &CalendarGrid::dayClicked, this, &PostingDatePicker::selectDate);

    // Selected date
    auto *selected = new QFrame(content());
    selected->setObjectName(QStringLiteral("selectedBox"));
    selected->setStyleSheet(QStringLiteral("#selectedBox { background: %1; border: 1px solid %2; border-radius: 12px; }")
                                .arg(rgba(kAccent, 0.05), rgba(kAccent, 0.2)));
    auto *sel = new QHBoxLayout(selected);
    sel->setContentsMargins(14, 10, 14, 10);
    auto *selTexts = new QVBoxLayout;
    selTexts->setSpacing(2);
    selTexts->addWidget(label(QStringLiteral("Selected Date"), 12, QFont::Normal, kTextMid, selected));
    m_selectedText = label(QString(), 15, QFont::Bold, kAccent, selected);
    m_selectedText->setObjectName(QStringLiteral("selectedDate"));
    selTexts->addWidget(m_selectedText);
    sel->addLayout(selTexts, 1);
    auto *tick = new QLabel(selected);
    tick->setPixmap(Icons::pixmap(Icons::Glyph::CheckBadge, 22, kGreen));
    sel->addWidget(tick);
    root->addWidget(selected);

    // Notice
    m_notice = label(QString(), 12, QFont::Normal, kAmber.darker(140), content());
    m_notice->setObjectName(QStringLiteral("futureNotice"));
    m_notice->setWordWrap(true);
    m_notice->setStyleSheet(QStringLiteral("color: %1; background: %2; border: 1px solid %3; border-radius: 10px;"
                                           " padding: 8px 12px;")
                                .arg(rgb(kAmber.darker(160)), rgba(kAmber, 0.1), rgba(kAmber, 0.35)));
    root->addWidget(m_notice);

    // Footer
    connect(addFooter(), &QPushButton::clicked, this, &PostingDatePicker::apply);

    // Both calls come last because they write to the labels and the grid made above. Until they
    // run, the month title, selected date and notice are empty and the cells have no width set.
    hostResized();
    refresh();
}

PostingDatePicker::LayoutClass PostingDatePicker::layoutClass() const
{
    // The lower bound of each class belongs to it: 599 is Compact, 600 and 1199 are Medium, 1200
    // is Wide.
    const int w = hostWidth();
    if (w < 600)
        return LayoutClass::Compact;
    return w < 1200 ? LayoutClass::Medium : LayoutClass::Wide;
}

void PostingDatePicker::hostResized()
{
    const LayoutClass cls = layoutClass();
    const bool compact = cls == LayoutClass::Compact;
    const int width = cls == LayoutClass::Wide ? 450 : cls == LayoutClass::Medium ? 500 : hostWidth() - 32;
    const int pad = compact ? 16 : 24;
    contentLayout()->setContentsMargins(pad, pad, pad, pad);
    // Seven equal columns share what the padding leaves, rounded down. A host 1300 wide gives a
    // card of 450 and cells of (450 - 48) / 7 = 57; one 400 wide gives a card of 368 and cells of
    // (368 - 32) / 7 = 48. The floor of 16 keeps a very narrow host from yielding a tiny or
    // negative width.
    const int cell = std::max(16, (width - 2 * pad) / 7);
    m_grid->setCellWidth(cell);
    const int weekdayPx = hostWidth() >= 600 ? 14 : 12;
    // The labels get the same width as the grid's cells; a different one would shift the letters
    // off their columns.
    for (QLabel *l : std::as_const(m_weekdays)) {
        l->setFixedWidth(cell);
        l->setFont(ShellStyle::font(weekdayPx, QFont::DemiBold));
    }
    m_notice->setText(compact ? QStringLiteral("Future dates not allowed")
                              : QStringLiteral("Future dates are not allowed. You can only select today or past dates."));
    setCardGeometry(width, compact ? QMargins(8, 16, 8, 16) : QMargins(24, 24, 24, 24));
}

void PostingDatePicker::selectDate(const QDate &day)
{
    // The day is checked here and not only in the grid's look, because this method is public and
    // can be called without a click.
    if (m_selection.selectDate(day, m_clock.today()))
        refresh();
}

void PostingDatePicker::refresh()
{
    const QDate month = m_selection.focusedMonth();
    const QDate today = m_clock.today();
    m_month->setText(DateRules::monthTitle(month));
    const PostingDateSelection *sel = &m_selection;
    // Today is read once and copied into the function, so all cells of one redraw are judged
    // against the same day. With March shown and the 10th as today, the 10th can be clicked, the
    // 11th is future and cannot, and a day of February or April filling up the grid cannot either,
    // as it is outside the month.
    m_grid->setDays(DateRules::postingGridDays(month), [sel, today](const QDate &day) {
        DayLook look;
        look.inMonth = sel->isInFocusedMonth(day);
        look.selected = sel->isSelected(day);
        look.today = day == today;
        look.future = PostingDateSelection::isFutureDate(day, today);
        look.clickable = look.inMonth && !look.future;
        return look;
    });
    // The locale is fixed so that the day and month names stay English whatever the system's
    // language is.
    m_selectedText->setText(QLocale(QLocale::English, QLocale::UnitedStates)
                                .toString(m_selection.selectedDate().date(), QStringLiteral("dddd, MMMM d, yyyy")));
}

void PostingDatePicker::apply()
{
    // The callback is the opener's code and may destroy this dialog. The pointer then turns null
    // and accept() is skipped, as calling it would touch a deleted object. An empty callback is
    // allowed: the dialog just closes.
    QPointer<PostingDatePicker> self(this);
    if (m_onDate)
        m_onDate(m_selection.selectedDate());
    if (self)
        accept();
}

QCoro::Task<> showPostingDatePicker(QWidget *context, const Clock &clock, std::optional<QDateTime> initialDate,
                                    PostingDatePicker::DateAction onDate)
{
    auto *dialog = new PostingDatePicker(clock, std::move(initialDate), std::move(onDate), context);
    // The dialog can be destroyed along with its parent while the coroutine is suspended, so it is
    // deleted afterwards only if it still exists. open() returns at once; the waiting is done by
    // co_await, and the clock must stay alive throughout.
    QPointer<PostingDatePicker> guard(dialog);
    dialog->open();
    co_await awaitDialog(dialog);
    if (guard)
        guard->deleteLater();
}
