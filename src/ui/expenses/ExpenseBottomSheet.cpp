/*
 * Runs the expense side sheet: it loads the claim types, posts the claim entered in the Add tab,
 * lists posted expenses for a date range and prints receipts. The tabs only send signals; this
 * class answers them with coroutines, which write their results back into the tabs and then
 * refresh header and body. Since the sheet can be closed or deleted during a wait, a coroutine
 * keeps a QPointer to it and checks that and m_closed before touching members again. Late reads
 * are dropped, whereas the outcome of a late post is still reported.
 */
#include "ui/widgets/PrintConfirmationDialog.h"
#include "ui/expenses/ExpenseBottomSheet.h"
#include "ui/style/Icons.h"

#include "core/platform/Logging.h"
#include "core/AppContext.h"
#include "ui/expenses/ExpenseAddTab.h"
#include "ui/expenses/ExpenseDetails.h"
#include "ui/expenses/ExpenseViewTab.h"
#include "ui/expenses/ExpenseKit.h"
#include "core/platform/Clock.h"
#include "core/platform/Notifier.h"
#include "core/pos/PosLayoutRules.h"
#include "ui/print/PrintDialogSeam.h"
#include "ui/print/RollPrinters.h"
#include "core/session/AuthProvider.h"
#include "ui/widgets/BusySpinner.h"
#include "ui/widgets/DateRangePicker.h"
#include "ui/widgets/PostingDatePicker.h"
#include "ui/style/ShellStyle.h"
#include "core/format/Cents.h"
#include "core/format/Counted.h"
#include "core/platform/LateOutcome.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace ExpenseUi;
using namespace Kit;
using Control = Icons::Glyph;

namespace {

// Used for the labels and for the dates handed to the service, so both must change together. Month
// and day are padded: the fifth of March ends in 03-05.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
// The limit itself still counts as narrow: panelPlaced goes wide from 1001.
constexpr int kWideWindow = 1000;

// Only the unselected look has a hover rule, so the current tab does not react to the pointer.
QString tabStyle(bool selected)
{
    if (selected)
        return QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 10px;"
                              " padding: 6px 16px; font-family: Inter; font-size: 13px; font-weight: 700; }")
            .arg(ShellStyle::rgb(kNavy));
    return QStringLiteral("QPushButton { background: white; color: %1; border: 1px solid %2; border-radius: 10px;"
                          " padding: 6px 16px; font-family: Inter; font-size: 13px; font-weight: 600; }"
                          "QPushButton:hover { background: %3; }")
        .arg(ShellStyle::rgb(kNavy), ShellStyle::rgb(kBorder), ShellStyle::rgb(kPanel));
}

} // namespace

// Builds the widgets, connects them, sets today's dates and then starts the first load. The
// application context is kept by reference and must outlive the sheet.
ExpenseBottomSheet::ExpenseBottomSheet(AppContext &app, QWidget *anchor, CallTimeouts::Limits timeouts)
    : SideSheet(anchor)
    , m_app(app)
    , m_service(app.api)
    , m_printDialog(std::make_shared<SystemPrintDialog>())
{
    // Has to come before fetchClaimTypes at the end of this constructor, which already makes a
    // call through the service.
    m_service.setTimeouts(timeouts);
    setObjectName(QStringLiteral("ExpenseBottomSheet"));
    // Without a host window a width of 1280 stands in, so the sheet still gets a usable size.
    const int windowWidth = host() ? host()->width() : 1280;
    m_sheetWidth = PosLayout::expensePanelWidth(windowWidth);
    // The sheet slides in from a whole window's width beyond the right edge.
    setSlideStart(windowWidth);

    QFrame *sheetPanel = panel();
    sheetPanel->setObjectName(QStringLiteral("ExpenseSheetPanel"));
    sheetPanel->setStyleSheet(QStringLiteral("QFrame#ExpenseSheetPanel { background: %1; border-top-left-radius: 20px;"
                                             " border-bottom-left-radius: 20px; }")
                                  .arg(ShellStyle::rgb(kPanel)));
    auto *col = new QVBoxLayout(sheetPanel);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(buildHeader());

    // The page order is fixed: 0 is the spinner, 1 the Add tab, 2 the View tab. refreshBody
    // selects by these numbers.
    m_body = new QStackedWidget(sheetPanel);
    auto *spinnerPage = new QWidget(m_body);
    spinnerPage->setObjectName(QStringLiteral("ClaimTypesLoading"));
    auto *sp = new QVBoxLayout(spinnerPage);
    sp->addWidget(new BusySpinner(36, kNavy, spinnerPage), 0, Qt::AlignCenter);
    m_body->addWidget(spinnerPage);

    // Only the Add tab is wrapped in a scroll area here, as its form and lines can grow past the
    // window; the View tab goes into the stack directly.
    m_addScroll = new QScrollArea(m_body);
    m_addScroll->setWidgetResizable(true);
    m_addScroll->setFrameShape(QFrame::NoFrame);
    m_addScroll->setProperty("variant", QStringLiteral("plain"));
    m_addTab = new ExpenseAddTab(m_addScroll);
    m_addScroll->setWidget(m_addTab);
    m_body->addWidget(m_addScroll);
    m_viewTab = new ExpenseViewTab(m_body);
    m_body->addWidget(m_viewTab);
    col->addWidget(m_body, 1);

    // A child of the panel but not part of its column layout, so that it can slide over header and
    // body instead of taking space from them.
    m_detailOverlay = new ExpenseDetailOverlay(sheetPanel);

    connect(m_addTab, &ExpenseAddTab::notice, this, [this](const QString &message, bool isError) {
        Notifier::Options o;
        o.durationMs = 2000;
        o.isError = isError;
        m_app.notifier.show(message, o);
    });
    connect(m_addTab, &ExpenseAddTab::postingDateRequested, this, [this] { selectPostingDate(); });
    connect(m_addTab, &ExpenseAddTab::submitRequested, this, [this] { submitAllExpenses(); });
    // The tab has already sent this signal once while it was being built; the header gets its
    // first content from refreshBody below.
    connect(m_addTab, &ExpenseAddTab::linesChanged, this, &ExpenseBottomSheet::refreshHeader);
    connect(m_viewTab, &ExpenseViewTab::reloadRequested, this, [this] { fetchPostedExpenses(); });
    connect(m_viewTab, &ExpenseViewTab::rangeRequested, this, [this] { selectDateRange(); });
    // The choice is kept here as well as in the tab, because fetchPostedExpenses sets it again
    // after a reload.
    connect(m_viewTab, &ExpenseViewTab::expenseSelected, this, [this](const PostedExpense &e) {
        m_selectedExpense = e;
        m_viewTab->setSelectedExpense(m_selectedExpense);
    });
    connect(m_viewTab, &ExpenseViewTab::detailRequested, this, &ExpenseBottomSheet::showDetailView);
    connect(m_viewTab, &ExpenseViewTab::printRequested, this,
            [this](const PostedExpense &e) { generateAndPrintPostedExpensePosReceipt(e); });
    connect(m_detailOverlay->details(), &ExpenseDetailsView::closeRequested, this, &ExpenseBottomSheet::hideDetailView);
    connect(m_detailOverlay->details(), &ExpenseDetailsView::printRequested, this, [this](const PostedExpense &e) {
        hideDetailView();
        generateAndPrintPostedExpensePosReceipt(e);
    });
    // The detail state is dropped only when the overlay reports that it is hidden, not when hiding
    // is asked for, so it stays valid while the overlay slides out.
    connect(m_detailOverlay, &ExpenseDetailOverlay::hidden, this, [this] {
        if (m_closed)
            return;
        m_isDetailViewVisible = false;
        m_detailExpense.reset();
    });

    // Both ends of the range start on today, so the first list covers the current day alone.
    const QString today = m_app.clock.today().toString(kDateFormat);
    m_addTab->setPostingDate(today);
    m_fromDateController = today;
    m_toDateController = today;
    m_viewTab->setRange(m_fromDateController, m_toDateController);
    placePanel();
    refreshBody();
    // A QCoro task starts at once and runs on when the returned object is dropped, so nobody needs
    // to wait here. Up to its first wait it runs inside this constructor, which is why it comes
    // last.
    fetchClaimTypes();
}

// Covers a sheet that is deleted without passing through done(): handlers that check the flag
// while the children are torn down then leave the sheet alone.
ExpenseBottomSheet::~ExpenseBottomSheet()
{
    m_closed = true;
}

// A dialog passed in stays the caller's property: the empty deleter keeps the shared pointer from
// freeing it, so it must outlive any print that uses it. Null goes back to the system dialog.
void ExpenseBottomSheet::setPrintDialog(PrintDialogSeam *dialog)
{
    if (dialog)
        m_printDialog = std::shared_ptr<PrintDialogSeam>(dialog, [](PrintDialogSeam *) {});
    else
        m_printDialog = std::make_shared<SystemPrintDialog>();
}

// Creates the header without titles, icons or tab styles; refreshHeader fills those in. It must
// not be called from here, since it reads the Add tab, which is built later.
QWidget *ExpenseBottomSheet::buildHeader()
{
    auto *header = new QFrame(panel());
    header->setObjectName(QStringLiteral("ExpenseSheetHeader"));
    header->setStyleSheet(QStringLiteral("QFrame#ExpenseSheetHeader { background: white; border-top-left-radius: 20px;"
                                         " border-bottom: 1px solid %1; }")
                              .arg(ShellStyle::rgb(kBorder)));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(20, 14, 16, 14);
    row->setSpacing(12);
    m_headerIcon = new QLabel(header);
    m_headerIcon->setFixedSize(42, 42);
    m_headerIcon->setAlignment(Qt::AlignCenter);
    m_headerIcon->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;").arg(ShellStyle::rgb(kNavy)));
    row->addWidget(m_headerIcon);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    m_title = label(QString(), 18, QFont::Bold, kText, header);
    m_title->setObjectName(QStringLiteral("ExpenseSheetTitle"));
    m_subtitle = label(QString(), 12, QFont::Normal, kMuted, header);
    m_subtitle->setObjectName(QStringLiteral("ExpenseSheetSubtitle"));
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    row->addLayout(titles, 1);
    const auto tab = [this, header, row](int index, const QString &text) {
        auto *b = new QPushButton(text, header);
        b->setObjectName(index == 0 ? QStringLiteral("AddTabButton") : QStringLiteral("ViewTabButton"));
        b->setCursor(Qt::PointingHandCursor);
        connect(b, &QPushButton::clicked, this, [this, index] {
            // A click on View reloads the list even when that tab is already showing. The fetch
            // sits here because selectTab only switches the page.
            selectTab(index);
            if (index == 1)
                fetchPostedExpenses();
        });
        row->addWidget(b);
        m_tabButtons[index] = b;
    };
    tab(0, QStringLiteral("Add"));
    tab(1, QStringLiteral("View"));
    auto *close = new QPushButton(header);
    close->setObjectName(QStringLiteral("CloseExpenseSheet"));
    close->setIcon(Icons::icon(Control::Close, 18, ShellStyle::kTitleGrey));
    close->setFixedSize(36, 36);
    close->setCursor(Qt::PointingHandCursor);
    close->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: 18px; }"
                                        "QPushButton:hover { background: %2; }")
                             .arg(ShellStyle::rgb(kPanel), ShellStyle::rgb(kBorder)));
    // reject() ends in done(), so this button sets m_closed like the other ways of closing.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(close);
    return header;
}

// An index other than 0 or 1 gives null instead of reading past the array.
QPushButton *ExpenseBottomSheet::tabButton(int index) const
{
    return index == 0 || index == 1 ? m_tabButtons[index] : nullptr;
}

QString ExpenseBottomSheet::subtitle() const
{
    return m_subtitle->text();
}

void ExpenseBottomSheet::selectTab(int index)
{
    m_selectedTab = index;
    refreshBody();
}

// Derives the whole header from the current tab and the lists, so it can be called after any
// change. It needs both tab buttons and the Add tab to exist.
void ExpenseBottomSheet::refreshHeader()
{
    const bool add = m_selectedTab == 0;
    m_headerIcon->setPixmap(add ? Icons::pixmap(Control::Add, 22, Qt::white)
                                : Icons::pixmap(Icons::Glyph::Receipt, 22, Qt::white));
    m_title->setText(add ? QStringLiteral("Expense Claims") : QStringLiteral("My Expenses"));
    // The blank needs an empty list as well as a running or failed read. A reload over expenses
    // already shown therefore keeps their count, and a good read that found nothing shows a count
    // of zero.
    m_subtitle->setText(add ? Counted::of(m_addTab->expenseItems().size(), QStringLiteral("item"), QStringLiteral("items")) + QStringLiteral(" added")
                        // Expenses not read yet, or that could not be read, have no count to give.
                        : (m_postedReadFailed || m_isLoadingPosted) && m_postedExpenses.isEmpty()
                            ? QString()
                            : Counted::of(m_postedExpenses.size(), QStringLiteral("transaction"), QStringLiteral("transactions")));
    for (int i = 0; i < 2; ++i) {
        m_tabButtons[i]->setStyleSheet(tabStyle(i == m_selectedTab));
        // The icons are drawn in a fixed colour which the style sheet cannot change, so they are
        // made again whenever the selection moves.
        const QColor iconColour = i == m_selectedTab ? QColor(Qt::white) : kNavy;
        m_tabButtons[i]->setIcon(i == 0 ? Icons::icon(Control::Add, 16, iconColour)
                                        : QIcon(Icons::pixmap(Icons::Glyph::Receipt, 16, iconColour)));
    }
}

// Maps the state to a page: while claim types load, the spinner shows for both tabs; after that,
// tab 0 gives page 1 and tab 1 gives page 2. The header follows because its subtitle depends on
// the loading flag too.
void ExpenseBottomSheet::refreshBody()
{
    m_body->setCurrentIndex(m_isLoadingClaimTypes ? 0 : m_selectedTab == 0 ? 1 : 2);
    m_viewTab->setLoading(m_isLoadingPosted);
    refreshHeader();
}

int ExpenseBottomSheet::panelWidthFor(int) const
{
    // Fixed when the sheet opened, whatever the window does afterwards.
    return m_sheetWidth;
}

// Applies one width to everything inside the panel. At 1200 the tabs get 24 px insets and the wide
// layout; at 1000 they get 16 px and the narrow one.
void ExpenseBottomSheet::panelPlaced(int w)
{
    const bool wide = w > kWideWindow;
    const int inset = wide ? 24 : 16;
    m_addTab->setContentsMargins(inset, inset, inset, inset);
    m_viewTab->setContentsMargins(inset, inset, inset, inset);
    m_addTab->setWide(wide);
    m_viewTab->setWide(wide);
    m_detailOverlay->setWindowWidth(w);
}

// The sheet is the timer's context, so the call is dropped if the sheet is deleted first. If it
// was merely closed, the fetch returns at its own check of m_closed.
void ExpenseBottomSheet::firstShown()
{
    // Once the first frame is drawn.
    QTimer::singleShot(0, this, [this] { fetchPostedExpenses(); });
}

// Accepting and rejecting both come through here. The flag is raised before the base class acts,
// so whatever closing sets off already finds the sheet closed.
void ExpenseBottomSheet::done(int result)
{
    // Answers that arrive from now on change nothing and show nothing.
    m_closed = true;
    SideSheet::done(result);
}

// Shows the spinner page, asks the service and hands the types to the Add tab. Loading ends
// whether or not types came, so a failed call does not leave the user in front of the spinner.
QCoro::Task<> ExpenseBottomSheet::fetchClaimTypes()
{
    QPointer<ExpenseBottomSheet> self(this);
    if (m_closed)
        co_return;
    m_isLoadingClaimTypes = true;
    refreshBody();
    const std::optional<QStringList> types = co_await m_service.fetchClaimTypes();
    // The order matters here and in the other coroutines: the pointer is tested first, because
    // m_closed can only be read while the sheet exists.
    if (!self || self->m_closed)
        co_return;
    // Without an answer the tab keeps the types it had, and no message is shown from here.
    if (types)
        m_addTab->setClaimTypes(*types);
    m_isLoadingClaimTypes = false;
    refreshBody();
}

// The picker reports the day through the callback, which writes it to the Add tab. It opens on the
// current time, whatever date the tab holds.
QCoro::Task<> ExpenseBottomSheet::selectPostingDate()
{
    QPointer<ExpenseBottomSheet> self(this);
    // The callback holds a QPointer instead of a bare this, so a day chosen after the sheet has
    // gone is ignored.
    PostingDatePicker::DateAction onDate = [self](const QDateTime &date) {
        if (self && !self->m_closed)
            self->m_addTab->setPostingDate(date.date().toString(kDateFormat));
    };
    const std::optional<QDateTime> initial = m_app.clock.now();
    co_await showPostingDatePicker(this, m_app.clock, initial, std::move(onDate));
}

// Posts all entered lines as one claim. The checks run first and leave the form untouched; then
// the button is locked, the post is awaited, and the result ends in one of three ways: posted,
// perhaps recorded, or refused. The form is emptied in the first two and kept in the last.
QCoro::Task<> ExpenseBottomSheet::submitAllExpenses()
{
    QPointer<ExpenseBottomSheet> self(this);
    // A copy, not a reference: the tab's list may change during the wait, while the total and the
    // receipt must match the lines that were sent.
    const QList<ExpenseItem> items = m_addTab->expenseItems();
    if (items.isEmpty()) {
        Notifier::Options o;
        o.durationMs = 2000;
        m_app.notifier.show(QStringLiteral("Please add at least one expense"), o);
        co_return;
    }
    // Turns away a second request while one is under way. The flag is raised before the first
    // wait, so no event can slip in between the check and the lock.
    if (m_isSubmitting)
        co_return;
    if (ExpenseClaims::firstInvalidLine(items)) {
        // A line of 0 or less would lower the claim's total: it is never posted.
        Notifier::Options o;
        o.durationMs = 2000;
        m_app.notifier.show(QString::fromLatin1(ExpenseClaims::kInvalidAmount), o);
        co_return;
    }
    m_isSubmitting = true;
    m_addTab->setSubmitting(true);

    // These values are settled before the wait, so the late message and the receipt carry the same
    // total and reference as the post itself.
    const double total = ExpenseClaims::totalOf(items);
    const QString referenceNo = ExpenseClaims::referenceNumber(m_app.clock.now());
    const QString postingDate = m_addTab->postingDate();
    const QString fullName = m_app.auth.fullName();
    // The post belongs to the program, not to the sheet: it runs on a copy of
    // the service kept with it and tells the application's notifier, so a
    // claim whose answer comes after the sheet closed is still told.
    Notifier &notifier = m_app.notifier;
    ExpenseService service = m_service;
    LateOutcome::Write write(notifier, QStringLiteral("Expense claim %1 of %2").arg(referenceNo, Cents::ugx(total)));
    const ExpenseService::PostResult result = co_await service.postExpenses(items, postingDate, referenceNo);
    // An outcome that may be recorded is tested before the kind, and its text is passed on without
    // a failure prefix, since it is not known to have failed.
    const QString failure = result.posted() ? QString()
        : result.mayBeRecorded()             ? result.error
        : result.kind == ExpenseService::PostResult::Kind::Refused
        ? QStringLiteral("Failed to submit expenses: ") + result.error
        : QStringLiteral("Error posting expenses: ") + result.error;
    // From here the sheet may no longer exist, so this branch uses locals only: the result, the
    // failure text and the write tracker. Reading a member here would be an error.
    if (!self || self->m_closed) {
        // The service's N/A stands for no expense number and is passed on as an empty text, so
        // that it is not announced as if it were one.
        if (result.posted())
            write.recorded(result.expenseNumber == QLatin1String("N/A") ? QString() : result.expenseNumber);
        else if (result.mayBeRecorded())
            write.mayBeRecorded(failure);
        else
            write.refused(failure);
        co_return;
    }
    if (result.mayBeRecorded()) {
        // Perhaps booked: told once, naming the claim, standing until it is
        // closed. The lines go, so that the same claim cannot be sent twice,
        // and the posted claims reload to show whether it is there.
        write.mayBeRecorded(failure);
        m_isSubmitting = false;
        resetForm();
        m_addTab->setSubmitting(false);
        fetchPostedExpenses();
        co_return;
    }

    if (result.posted()) {
        Notifier::Options o;
        o.durationMs = 3000;
        o.isError = false;
        m_app.notifier.show(QStringLiteral("Expenses posted successfully!"), o);
        // Made from the copied lines and the totals fixed earlier, so emptying the form just below
        // does not affect the receipt.
        ExpenseReceiptData data =
            ExpenseReceiptData::afterPost(result.expenseNumber, fullName, m_app.clock.now(), items, total, referenceNo);
        // The prompt opens without blocking; the form is reset and the list reloaded behind it,
        // whether or not the user prints.
        showPrintOptionDialog(std::move(data));
        resetForm();
        fetchPostedExpenses();
    } else {
        // Refused: the claim stays in the form to be put right; the reason
        // passes, long enough to read.
        m_app.notifier.error(failure, 8000);
    }
    // Reached after a success and after a refusal. In the second case the lines are still there,
    // and the button becomes usable for another try.
    m_isSubmitting = false;
    m_addTab->setSubmitting(false);
}

// Asks the clock again instead of reusing the date from when the sheet opened, so a sheet left
// open past midnight moves on to the new day.
void ExpenseBottomSheet::resetForm()
{
    m_addTab->resetForm(m_app.clock.today().toString(kDateFormat));
}

// Reads the posted expenses of the current range and shows them. Several calls may overlap; the
// sequence number lets only the latest one write its answer.
QCoro::Task<> ExpenseBottomSheet::fetchPostedExpenses()
{
    QPointer<ExpenseBottomSheet> self(this);
    if (m_closed)
        co_return;
    // If fetch 1 is still waiting when a new range starts fetch 2, answer 1 compares 1 with 2 and
    // is dropped, even if it arrives last.
    const quint64 seq = ++m_postedFetchSeq;
    m_isLoadingPosted = true;
    refreshBody();
    const QString fullName = m_app.auth.fullName();
    const QString userEmail = m_app.auth.user();
    const ExpenseService::PostedResult result =
        co_await m_service.fetchPostedExpenses(m_fromDateController, m_toDateController, fullName, userEmail);
    if (!self || self->m_closed)
        co_return;
    // A later fetch has started (another range, a reload): its answer stands,
    // and it ends the loading indicator.
    if (seq != m_postedFetchSeq)
        co_return;

    using Kind = ExpenseService::PostedResult::Kind;
    Notifier::Options o;
    o.durationMs = 3000;
    switch (result.kind) {
    case Kind::Loaded:
        m_postedExpenses = result.expenses;
        m_postedReadFailed = false;
        // Records which range was loaded, for failPostedRead to compare. Reading the current range
        // after the wait is sound because selectDateRange starts a new fetch whenever it changes
        // it, and that makes this answer out of date.
        m_heldFrom = m_fromDateController;
        m_heldTo = m_toDateController;
        m_viewTab->setKeptReason({});
        // Preselects the first expense only when none is chosen yet, so a reload does not take
        // away the user's choice.
        if (!m_postedExpenses.isEmpty() && !m_selectedExpense)
            m_selectedExpense = m_postedExpenses.first();
        m_viewTab->setReadError({});
        m_viewTab->setExpenses(m_postedExpenses);
        m_viewTab->setSelectedExpense(m_selectedExpense);
        break;
    // The list, the selection and the remembered range all stay; only the loading indicator ends
    // below.
    case Kind::Unchanged:
        break;
    // Both kinds are told to the user in the same way; only Failed is written to the log here.
    case Kind::HttpError:
    case Kind::Failed:
        if (result.kind == Kind::Failed)
            qCWarning(lcExpenses).noquote() << LogSym::Error << "Error fetching expenses:" << result.error;
        m_postedReadFailed = true;
        failPostedRead(result.reason);
        m_app.notifier.show(QStringLiteral("Could not load the expenses. ") + result.reason, o);
        break;
    }
    m_isLoadingPosted = false;
    refreshBody();
}

// Decides what a failed read leaves on screen. When the range asked for equals the last one
// loaded, the list is left alone and the reason is added to it; otherwise list and selection are
// emptied and the reason shown as a read error. An empty m_heldFrom means nothing has loaded yet,
// which also takes the second way.
void ExpenseBottomSheet::failPostedRead(const QString &reason)
{
    // The expenses read for this range stay, from the last load; those of
    // another range are not this range's, and none stand in their place.
    if (m_heldFrom == m_fromDateController && m_heldTo == m_toDateController && !m_heldFrom.isEmpty()) {
        m_viewTab->setKeptReason(reason);
        return;
    }
    m_postedExpenses.clear();
    // The selection goes with the list, as it belonged to another range and could otherwise still
    // be acted on.
    m_selectedExpense.reset();
    m_viewTab->setKeptReason({});
    m_viewTab->setExpenses(m_postedExpenses);
    m_viewTab->setSelectedExpense(m_selectedExpense);
    m_viewTab->setReadError(reason);
}

// Offers the current month so far, not the range now shown: on the 17th it proposes the 1st to the
// 17th. Nothing changes unless the user applies a range.
QCoro::Task<> ExpenseBottomSheet::selectDateRange()
{
    QPointer<ExpenseBottomSheet> self(this);
    const QDateTime now = m_app.clock.now();
    // startOfDay gives the first moment that exists on that day, which matters in time zones where
    // a clock change skips midnight.
    const std::optional<QDateTime> start = QDate(now.date().year(), now.date().month(), 1).startOfDay();
    const std::optional<QDateTime> end = now;
    CustomDateRangePicker::ApplyAction onApply = [self](const QDateTime &from, const QDateTime &to) {
        if (!self || self->m_closed)
            return;
        // Both dates must be stored before the fetch at the end, which reads them from these
        // members.
        self->m_fromDateController = from.date().toString(kDateFormat);
        self->m_toDateController = to.date().toString(kDateFormat);
        self->m_viewTab->setRange(self->m_fromDateController, self->m_toDateController);
        self->fetchPostedExpenses();
    };
    co_await showCustomDateRangePicker(this, m_app.clock, start, end, std::move(onApply));
}

// Keeps its own copy of the expense, so the details do not depend on the list, which a reload may
// replace while they are open.
void ExpenseBottomSheet::showDetailView(const PostedExpense &expense)
{
    m_detailExpense = expense;
    m_isDetailViewVisible = true;
    m_detailOverlay->slideIn(expense);
}

// Only starts the slide; the overlay's hidden signal then clears the detail state.
void ExpenseBottomSheet::hideDetailView()
{
    m_detailOverlay->slideOut();
}

// Opens the prompt and returns it without waiting for the answer. The receipt data is copied into
// the finished handler, so it lives as long as the prompt's connection does.
QDialog *ExpenseBottomSheet::showPrintOptionDialog(ExpenseReceiptData data)
{
    auto *prompt = new PrintConfirmationDialog(this, QStringLiteral("Would you like to print the expense receipt?"));
    prompt->setObjectName(QStringLiteral("ExpensePrintPrompt"));
    prompt->noButton()->setObjectName(QStringLiteral("PrintPromptNo"));
    prompt->printButton()->setObjectName(QStringLiteral("PrintPromptPrint"));

    QPointer<ExpenseBottomSheet> self(this);
    connect(prompt, &QDialog::finished, prompt, [self, prompt, data](int result) {
        // Deleted later and not at once, because the prompt is still in the middle of sending its
        // own finished signal.
        prompt->deleteLater();
        // The prompt is closed first, then the print starts without being waited for.
        if (result == QDialog::Accepted && self && !self->m_closed)
            self->printExpenseReceipt(data);
    });
    // open() returns at once, unlike exec(), which would hold the caller in a nested event loop.
    prompt->open();
    return prompt;
}

// Prints the receipt of a claim just posted. printFinished follows success and failure alike, but
// is not sent once the sheet has closed.
QCoro::Task<> ExpenseBottomSheet::printExpenseReceipt(ExpenseReceiptData data)
{
    QPointer<ExpenseBottomSheet> self(this);
    // A shared copy of its own, because the printer refers to the dialog throughout the wait while
    // setPrintDialog could replace the member or the sheet could go.
    const std::shared_ptr<PrintDialogSeam> seam = m_printDialog;
    DialogDocumentPrinter printer(*seam, this);
    const QDateTime now = m_app.clock.now();
    const PrintOutcome outcome = co_await ExpenseReceipt::print(printer, std::move(data), now);
    if (!self || self->m_closed)
        co_return;
    if (outcome.failed()) {
        Notifier::Options o;
        o.durationMs = 3000;
        m_app.notifier.show(QStringLiteral("Error printing receipt: ") + outcome.error, o);
    }
    Q_EMIT printFinished();
}

// Prints an expense from the View tab or the details. It takes the expense by value, since a
// reference from the signal could be gone once the coroutine has been suspended.
QCoro::Task<> ExpenseBottomSheet::generateAndPrintPostedExpensePosReceipt(PostedExpense expense)
{
    QPointer<ExpenseBottomSheet> self(this);
    Notifier::Options o;
    o.durationMs = 3000;
    QString error;
    // Building the receipt can fail before any printer is involved; the reason then comes back
    // through error.
    std::optional<ExpenseReceiptData> data = ExpenseReceiptData::fromPosted(expense, &error);
    if (!data) {
        m_app.notifier.show(QStringLiteral("Error printing expense: ") + error, o);
        // Sent on this early exit as well, so a listener waiting for the end of the print is not
        // left hanging.
        Q_EMIT printFinished();
        co_return;
    }
    const std::shared_ptr<PrintDialogSeam> seam = m_printDialog;
    DialogDocumentPrinter printer(*seam, this);
    const QDateTime now = m_app.clock.now();
    ExpenseReceiptData receipt = std::move(*data);
    const PrintOutcome outcome = co_await ExpenseReceipt::print(printer, std::move(receipt), now);
    if (!self || self->m_closed)
        co_return;
    if (outcome.failed())
        m_app.notifier.show(QStringLiteral("Error printing expense: ") + outcome.error, o);
    Q_EMIT printFinished();
}

// Opens the sheet over the given widget and completes when openSideSheet does. A null context
// opens nothing and completes at once. Claim types are already being fetched when the sheet opens,
// because its constructor starts that.
QCoro::Task<> showExpenseBottomSheet(QWidget *context, AppContext &app)
{
    if (!context)
        co_return;
    auto *sheet = new ExpenseBottomSheet(app, context);
    const int result = co_await openSideSheet(sheet);
    Q_UNUSED(result);
}
