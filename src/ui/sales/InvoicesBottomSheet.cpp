/*
 * Runs the side sheet over the sales records and turns what the user does there into payments,
 * returns, voids, reprints and reports. One workspace holds the loaded records; its changed signal
 * leads, through a zero-delay timer, to a redraw of whichever of two stacked layouts is current,
 * and both layouts feed the same handlers. The actions are coroutines that can outlive the dialog
 * or sheet they began in, so their callbacks carry guarded pointers and shared flags and test
 * m_closed before using the workspace. Loading starts in firstShown(), which leaves time to give
 * the workspace a lookup between construction and opening.
 */
#include "ui/sales/InvoicesBottomSheet.h"

#include "core/AppContext.h"
#include "core/company/CompanyHolder.h"
#include "core/documents/PrintInvoice.h"
#include "ui/expenses/ExcessCashJournalDialog.h"
#include "ui/expenses/ExcessCashPostDialog.h"
#include "ui/widgets/LastLoadNote.h"
#include "ui/widgets/Labels.h"
#include "core/format/Json.h"
#include "ui/invoices/InvoiceDetailPopup.h"
#include "ui/invoices/PayNowDialog.h"
#include "ui/invoices/PaymentDetailsPopup.h"
#include "ui/invoices/SalesReturnDialog.h"
#include "core/platform/Clock.h"
#include "core/platform/Notifier.h"
#include "core/platform/SignalWait.h"
#include "core/pos/PosLayoutRules.h"
#include "ui/print/RollPrinters.h"
#include "ui/reports/BackdatedInvoicesDialog.h"
#include "ui/reports/ItemwiseSalesPopup.h"
#include "core/reports/SalesSummary.h"
#include "ui/reports/SalesSummarySheet.h"
#include "core/sales/SalesRecordActions.h"
#include "core/sales/SalesWorkspace.h"
#include "ui/sales/WorkspaceCompactLayout.h"
#include "ui/style/Icons.h"
#include "ui/sales/WorkspaceWideLayout.h"
#include "core/session/AuthProvider.h"
#include "ui/widgets/BarrierDialog.h"
#include "ui/widgets/BusySpinner.h"
#include "ui/widgets/DateRangePicker.h"
#include "ui/widgets/DialogAwait.h"
#include "ui/style/ShellStyle.h"
#include "core/platform/Logging.h"
#include "ui/style/Palette.h"

#include <QFuture>
#include <QHBoxLayout>
#include <QPromise>
#include <QLabel>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <qcorofuture.h>

using Icons::Glyph;
using namespace WorkspaceUi;

namespace {

constexpr int kTopBar = 60;

// A fixed 40 pixel square with a 20 pixel radius makes the hover background a circle. The refresh
// stack in the top bar has the same size, so the button fills its page exactly.
QToolButton *barButton(const QString &name, Glyph glyph, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setIcon(Icons::icon(glyph, 22, Qt::white));
    b->setIconSize(QSize(22, 22));
    b->setFixedSize(40, 40);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(Palette::sheet(QStringLiteral("QToolButton { background: transparent; border: none; border-radius: 20px; }"
                                    "QToolButton:hover { background: @white/0.15; }")));
    return b;
}

// A task started without waiting for it: it runs on by itself.
void detach(QCoro::Task<> task)
{
    // Dropping a QCoro task does not cancel the coroutine: its frame lives until it finishes. The
    // caller learns neither the result nor the moment of completion, so whatever the user must
    // hear has to be reported inside the task.
    Q_UNUSED(task);
}

// Wraps an answer that is already known in a task, so that both branches of a conditional in the
// callbacks below have the same type.
QCoro::Task<ActionError> settled(ActionError error)
{
    co_return error;
}

// Translates an action's result for the detail popup. An ActionError that tests false means
// success; otherwise its content becomes the failure shown there.
QCoro::Task<InvoiceActionOutcome> outcomeOf(QCoro::Task<ActionError> task)
{
    const ActionError error = co_await std::move(task);
    if (error)
        co_return InvoiceActionOutcome::failure(*error);
    co_return InvoiceActionOutcome::success();
}

// A task that ends at once, giving succeeded() something to await when the sheet that would have
// printed is gone.
QCoro::Task<> nothing()
{
    co_return;
}

// A task without a result cannot tell of a failure, so the outcome is success whatever happened
// inside. Use it just for work that reports its own errors, as printInvoice() does.
QCoro::Task<InvoiceActionOutcome> succeeded(QCoro::Task<> task)
{
    co_await std::move(task);
    co_return InvoiceActionOutcome::success();
}

// Answer to a void, return or payment that is asked for after the actions object has been
// destroyed.
const QString kClosed = QStringLiteral("Exception: the sales workspace was closed");

// Stands in for showReturnDialog() when the sheet is closed; it gives the same default outcome as
// a refused return.
QCoro::Task<InvoiceReturnOutcome> noReturn()
{
    co_return InvoiceReturnOutcome{};
}

// The returns posted from one return dialog: whether one was made, and the
// one still on its way (the dialog may be closed before its answer comes).
struct ReturnAttempts
{
    // Once true it stays true: a later attempt that fails does not undo an earlier one that went
    // through.
    bool made = false;
    // Holds the latest attempt; a new one replaces it. It is finished when the answer is in,
    // whether good or bad.
    QFuture<void> pending;
};

// Passes the result of the return through unchanged and records it on the way. The shared pointer
// is held by value, so the record outlives the dialog that started the attempt.
QCoro::Task<ActionError> noting(QCoro::Task<ActionError> task, std::shared_ptr<ReturnAttempts> attempts)
{
    QPromise<void> answered;
    // showReturnDialog() waits just for a future that is started and not finished, so the promise
    // has to be started before its future is stored. This happens ahead of the first suspension,
    // so the attempt is visible as pending while the request is under way.
    answered.start();
    attempts->pending = answered.future();
    const ActionError failure = co_await std::move(task);
    // A failure flagged mayBeRecorded counts like a success, because the server may hold the
    // return although its answer was lost. A plain failure leaves the flag as earlier attempts set
    // it.
    if (!failure || failure.mayBeRecorded)
        attempts->made = true; // perhaps made: the records reloaded tell
    // Finished after the flag is set, so that whoever waits on the future reads the final value
    // when it resumes.
    answered.finish();
    co_return failure;
}

// The invoice of that name among the loaded records.
std::optional<QJsonObject> invoiceNamed(const SalesWorkspace &ws, const QString &name)
{
    // Walks the users' lists one after another and stops at the first match. Returns are skipped,
    // so the name of a return finds nothing here.
    const SalesRecordsByUser &byUser = ws.invoicesByUser();
    for (const QString &user : byUser.keys())
        for (const SalesRecord &r : *byUser.find(user))
            if (!SalesRecords::isReturn(r.toJson()) && Json::anyText(r.value(QLatin1String("name"))) == name)
                return r.toJson();
    // No match: recordCopy() then leaves both the invoice and its returns empty.
    return std::nullopt;
}

// The invoice of that name and its returns as the loaded records hold them.
InvoiceRecordCopy recordCopy(const SalesWorkspace &ws, const QString &name)
{
    InvoiceRecordCopy copy;
    copy.invoice = invoiceNamed(ws, name);
    // Returns are attached just to an invoice that was found, so a copy does not carry returns
    // without the invoice they belong to.
    if (copy.invoice)
        copy.returns = recordMaps(ws.returnsByInvoice().value(name));
    return copy;
}

// The pay-now dialog's payment. The dialog tells a failure while it is open;
// once it has been closed, the payment tells its own outcome, naming it.
QCoro::Task<ActionError> payFromPayNow(QPointer<SalesRecordActions> actions, std::shared_ptr<bool> dialogOpen,
                                       QString invoiceName, QString mode, double amount, QString remarks)
{
    if (!actions)
        co_return kClosed;
    // The flag is read each time the function is called, not now: a dialog closed while the
    // payment is on its way changes who tells the outcome. The description is built here, while
    // the name and amount are at hand.
    SalesRecordActions::StartedFrom from{[dialogOpen] { return *dialogOpen; },
                                         SalesRecordActions::paymentWhat(invoiceName, amount)};
    const ActionError failure = co_await actions->payFromDialog(invoiceName, std::move(mode), amount,
                                                                std::move(remarks), std::move(from));
    co_return failure;
}

} // namespace

// Builds the whole sheet without loading anything. The actions object is given a reference to the
// workspace, so the workspace has to exist before it.
InvoicesBottomSheet::InvoicesBottomSheet(AppContext &app, QWidget *anchor, int sheetWidth)
    : SideSheet(anchor)
    , m_app(app)
    , m_ws(std::make_unique<SalesWorkspace>(app.api, app.clock, app.notifier))
    , m_actions(new SalesRecordActions(app.api, app.clock, app.notifier, *m_ws, &app.items, &app.customers, &app.sales,
                                       this))
    , m_sheetWidth(sheetWidth)
{
    setObjectName(QStringLiteral("InvoicesBottomSheet"));
    // Without a host to size against, the sheet takes the requested width and a fixed height of
    // 800.
    if (!host())
        resize(m_sheetWidth, 800);
    setSlideStart(m_sheetWidth);

    QFrame *sheetPanel = panel();
    sheetPanel->setObjectName(QStringLiteral("InvoicesSheetPanel"));
    sheetPanel->setStyleSheet(QStringLiteral("QFrame#InvoicesSheetPanel { background: %1; border-top-left-radius: 20px;"
                                             " border-bottom-left-radius: 20px; }")
                                  .arg(ShellStyle::rgb(kPanel)));
    auto *col = new QVBoxLayout(sheetPanel);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(buildTopBar());
    m_body = new QStackedWidget(sheetPanel);
    // Both layouts are built once and kept, so a change of width just switches pages and rebuilds
    // nothing.
    m_wide = new WorkspaceWideLayout(*m_ws, app.clock, m_body);
    m_compact = new WorkspaceCompactLayout(*m_ws, app.clock, m_body);
    // A stacked widget makes its first page current, so the sheet counts as wide until
    // panelPlaced() decides otherwise.
    m_body->addWidget(m_wide);
    m_body->addWidget(m_compact);
    col->addWidget(m_body, 1);
    // Under both layouts: the records and sums shown after a reload that
    // failed are the last load's.
    m_lastLoad = new LastLoadNote(QStringLiteral("the transactions"), sheetPanel);
    // Retrying takes the same path as the refresh button, success notice included, but is ignored
    // during any load and not just during a refresh.
    connect(m_lastLoad, &LastLoadNote::retryRequested, this, [this] {
        if (!m_ws->isLoading())
            startRefresh();
    });
    auto *noteRow = new QHBoxLayout;
    noteRow->setContentsMargins(12, 6, 12, 8);
    noteRow->addWidget(m_lastLoad);
    col->addLayout(noteRow);
    connectLayout(m_wide);
    connectLayout(m_compact);

    m_redrawTimer = new QTimer(this);
    m_redrawTimer->setSingleShot(true);
    // A zero interval fires on the next turn of the event loop, so a burst of changed signals
    // within one turn costs a single redraw.
    m_redrawTimer->setInterval(0);
    // The sheet can be closed between the start of the timer and its firing, hence the second test
    // of m_closed.
    connect(m_redrawTimer, &QTimer::timeout, this, [this] {
        if (!m_closed)
            redraw();
    });
    // A sale the queue sends while the sheet is open shows up in it.
    m_ws->follow(app.sales);
    connect(m_ws.get(), &SalesWorkspace::changed, this, &InvoicesBottomSheet::scheduleRedraw);
    // Each layout has a search field of its own. Clearing just the visible one would bring the old
    // text back after a switch of layout.
    connect(m_ws.get(), &SalesWorkspace::searchCleared, this, [this] {
        m_wide->searchBar()->clearField();
        m_compact->searchBar()->clearField();
    });
    connect(m_ws.get(), &SalesWorkspace::backdatedReportRequested, this, &InvoicesBottomSheet::showBackdatedReport);

    // Placing comes first so that the right layout is current when it is filled. The explicit
    // redraw is still needed, because panelPlaced() redraws just when the layout changes.
    placePanel();
    redraw();
}

InvoicesBottomSheet::~InvoicesBottomSheet()
{
    // The sheet can be destroyed without done() having run, so the flag is raised here as well,
    // before the views are torn down.
    m_closed = true;
    // The views read the workspace: they go first.
    deletePanel();
}

// Creates the title, the refresh stack and the view switch, which redraw() uses without testing
// them; it must therefore run before the first redraw. Title text, visibility and the icon that
// fits the view are left to redraw().
QWidget *InvoicesBottomSheet::buildTopBar()
{
    auto *bar = new QFrame(panel());
    bar->setObjectName(QStringLiteral("InvoicesTopBar"));
    bar->setFixedHeight(kTopBar);
    bar->setStyleSheet(QStringLiteral("QFrame#InvoicesTopBar { background: %1; border-top-left-radius: 20px; }")
                           .arg(ShellStyle::rgb(kNavy)));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(6);
    auto *back = barButton(QStringLiteral("InvoicesBack"), Glyph::ArrowBack, bar);
    connect(back, &QToolButton::clicked, this, &QDialog::reject);
    row->addWidget(back);
    m_title = Kit::label(QString(), 18, QFont::Bold, Qt::white, bar);
    m_title->setObjectName(QStringLiteral("InvoicesTitle"));
    row->addWidget(m_title, 1);

    // Page 0 holds the button and page 1 the spinner; redraw() picks one by index, so the order in
    // which they are added matters. The fixed size keeps the neighbours still when the pages
    // change.
    m_refreshStack = new QStackedWidget(bar);
    m_refreshStack->setFixedSize(40, 40);
    m_refresh = barButton(QStringLiteral("InvoicesRefresh"), Glyph::Refresh, m_refreshStack);
    connect(m_refresh, &QToolButton::clicked, this, &InvoicesBottomSheet::startRefresh);
    m_refreshStack->addWidget(m_refresh);
    auto *ringBox = new QWidget(m_refreshStack);
    auto *ringLayout = new QVBoxLayout(ringBox);
    ringLayout->setContentsMargins(0, 0, 0, 0);
    ringLayout->addWidget(new BusySpinner(24, Qt::white, ringBox), 0, Qt::AlignCenter);
    m_refreshStack->addWidget(ringBox);
    row->addWidget(m_refreshStack);

    m_viewSwitch = barButton(QStringLiteral("InvoicesViewSwitch"), Glyph::People, bar);
    // The click changes the workspace alone; title and icon follow in redraw().
    connect(m_viewSwitch, &QToolButton::clicked, m_ws.get(), &SalesWorkspace::toggleAdminSalesView);
    row->addWidget(m_viewSwitch);
    auto *close = barButton(QStringLiteral("InvoicesClose"), Glyph::Close, bar);
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    row->addWidget(close);
    return bar;
}

// Called once for each layout, so the hidden one is already wired when it becomes current. The
// handlers are coroutines whose tasks are dropped by the lambdas, which lets them run on after the
// signal has returned.
void InvoicesBottomSheet::connectLayout(WorkspaceLayout *layout)
{
    connect(layout, &WorkspaceLayout::closeRequested, this, &QDialog::reject);
    connect(layout, &WorkspaceLayout::itemWiseReportRequested, this, [this] { showItemWiseReport(); });
    connect(layout, &WorkspaceLayout::exportRequested, this, [this] { exportData(); });
    connect(layout, &WorkspaceLayout::postExcessCashRequested, this, [this] { postExcessCash(); });
    connect(layout, &WorkspaceLayout::dateRangeRequested, this, [this] { selectDateRange(); });
    // The entry arrives by reference but openRecord() takes it by value, so the coroutine owns its
    // copy after the signal's argument is gone.
    connect(layout, &WorkspaceLayout::recordActivated, this, [this](const SalesEntry &e) { openRecord(e); });
}

void InvoicesBottomSheet::showBackdatedReport(const QDateTime &from, const QDateTime &to, const QString &email)
{
    // The filters re-apply "Backdated" at every reload and search edit: one
    // report at a time is enough.
    if (m_backdatedReport || m_closed)
        return;
    // An empty e-mail means no particular user and is passed on as an unset value. The times of
    // day are dropped, since the report gets dates.
    const std::optional<QString> user = email.isEmpty() ? std::nullopt : std::optional<QString>(email);
    m_backdatedReport = showCreatedOnReportDialog(this, m_app, from.date(), to.date(), user);
}

QCoro::Task<> InvoicesBottomSheet::showItemWiseReport()
{
    const SalesWorkspace &ws = *m_ws;
    if (refuseReportOfFailedRead())
        co_return;
    const bool team = ws.isTeamView();
    // Unset in the personal view. In the team view it is set even when there are no summaries, so
    // an empty team differs from no team.
    std::optional<QList<QJsonObject>> users;
    if (team) {
        QList<QJsonObject> list;
        for (const UserSummary &s : ws.userSummaries())
            list.append(s.toJson());
        users = list;
    }
    // Returns are left out: of three filtered records with one return among them, two reach the
    // report. The list is a copy, so a reload while the popup is open does not alter it.
    QList<QJsonObject> sales;
    for (const SalesRecord &invoice : ws.filteredInvoices())
        if (!SalesRecords::isReturn(invoice))
            sales.append(invoice.toJson());
    const QDateTime from = ws.fromDate();
    const QDateTime to = ws.toDate();
    co_await showItemwiseReportPopup(this, m_app, std::move(users), to, std::move(sales), team, from);
}

// Returns true when the caller must stop; by then the user has been told why.
bool InvoicesBottomSheet::refuseReportOfFailedRead()
{
    // A report of records that could not be read would show a period
    // without sales: it is not opened until a read succeeds.
    const QString error = m_ws->loadError();
    // While a load runs, the error of an earlier one is not held against the report, which opens
    // on the records held at that moment.
    if (error.isEmpty() || m_ws->isLoading())
        return false;
    // The wording depends on whether figures from an earlier load are still there or nothing has
    // been loaded at all.
    m_app.notifier.error((m_ws->holdsFigures() ? QStringLiteral("Could not refresh the transactions, so the report waits for them. ")
                                               : QStringLiteral("Could not load the transactions. "))
                             + error,
                         4000);
    return true;
}

QCoro::Task<> InvoicesBottomSheet::exportData()
{
    const SalesWorkspace &ws = *m_ws;
    if (refuseReportOfFailedRead())
        co_return;
    const bool team = ws.isTeamView();
    SalesRecordsByUser invoices;
    QList<QJsonObject> users;
    // The team export takes the records of all users as loaded, not the filtered list; the
    // personal export below takes the filtered one.
    if (team) {
        invoices = ws.invoicesByUser();
        users = SalesSummary::userMaps(ws.userSummaries());
    } else {
        const QJsonObject me = SalesSummary::ownViewUser(ws.userEmail(), ws.userFullName());
        // The key is read back from the same user map that goes into the user list, so records and
        // user carry the same e-mail.
        invoices[me.value(QStringLiteral("email")).toString()] = ws.filteredInvoices();
        users.append(me);
    }
    const QDateTime from = ws.fromDate();
    const QDateTime to = ws.toDate();
    co_await showSalesSummaryBottomSheet(this, m_app, to, team, from, std::move(invoices), std::move(users));
}

bool InvoicesBottomSheet::isWideLayout() const
{
    return m_body->currentWidget() == m_wide;
}

// With an opener's width of 900, an area of 700 gives 700 and an area of 1600 gives 900.
int InvoicesBottomSheet::panelWidthFor(int areaWidth) const
{
    // The opener's width, narrowed to a smaller window.
    return std::min(m_sheetWidth, areaWidth);
}

void InvoicesBottomSheet::panelPlaced(int areaWidth)
{
    const bool wide = usesWideLayout(panelWidthFor(areaWidth));
    // Acting just on a change avoids a redraw at each resize step. The redraw is needed because
    // the page that was hidden has missed the updates since it was last current.
    if (wide != isWideLayout()) {
        // The cast gives the conditional a common type; the two layout pointers have none of their
        // own.
        m_body->setCurrentWidget(wide ? static_cast<QWidget *>(m_wide) : m_compact);
        redraw();
    }
}

void InvoicesBottomSheet::scheduleRedraw()
{
    // A timer already running will read the newest state when it fires, so this change is covered
    // by it.
    if (m_closed || m_redrawTimer->isActive())
        return;
    m_redrawTimer->start();
}

// Reads its state afresh from the workspace, so it can be called at any time and as often as
// needed. It must not run before the bar, the layouts and the note exist.
void InvoicesBottomSheet::redraw()
{
    const SalesWorkspace &ws = *m_ws;
    m_title->setText(ws.showAdminSales() ? QStringLiteral("Team Performance") : QStringLiteral("Sales Dashboard"));
    m_refreshStack->setCurrentIndex(ws.isRefreshing() ? 1 : 0);
    m_refresh->setEnabled(!ws.isRefreshing());
    m_viewSwitch->setVisible(ws.isAdmin() || ws.isManager());
    // The icon shows the view a click leads to, not the one on screen: a single person while the
    // team is shown, people otherwise.
    m_viewSwitch->setIcon(Icons::icon(ws.showAdminSales() ? Glyph::Person : Glyph::People, 22, Qt::white));
    if (isWideLayout())
        m_wide->redraw();
    else
        m_compact->redraw();
    redrawLastLoadNote();

    // Turns the end of a refresh the user asked for into one notice. The flag is dropped on
    // failure too; otherwise a later reload in the background would announce a success nobody
    // asked about.
    if (m_awaitingRefresh && !ws.isRefreshing()) {
        m_awaitingRefresh = false;
        // Only after a load that succeeded: a failed load reports itself.
        if (ws.lastLoadSucceeded())
            m_app.notifier.success(QStringLiteral("Data refreshed successfully!"), 2000);
    }
}

// The note has room for one message, so the cases are tried in order: a running load clears it,
// records from an earlier load come next, and counts that could not be read come last.
void InvoicesBottomSheet::redrawLastLoadNote()
{
    const SalesWorkspace &ws = *m_ws;
    if (ws.isLoading()) {
        m_lastLoad->setReason(QString());
        return;
    }
    if (ws.figuresFromLastLoad()) {
        m_lastLoad->setWhat(QStringLiteral("the transactions"));
        m_lastLoad->setReason(ws.loadError());
        return;
    }
    // The records are current but a count beside them could not be read
    // again: it stands from the last load and says so.
    const QString backdated = ws.holdsFigures() ? ws.backdatedCountError() : QString();
    // Both count errors are passed over when no figures are held, as there would be no earlier
    // count to speak of.
    const QString excess = ws.holdsFigures() ? ws.excessCashError() : QString();
    if (!backdated.isEmpty() && !excess.isEmpty())
        m_lastLoad->setWhat(QStringLiteral("the backdated count and the excess cash"));
    else if (!backdated.isEmpty())
        m_lastLoad->setWhat(QStringLiteral("the backdated count"));
    else
        m_lastLoad->setWhat(QStringLiteral("the excess cash"));
    // If both counts failed, the note names both but gives the reason of the backdated one. If
    // neither failed, the reason is empty and the subject chosen above has no bearing.
    m_lastLoad->setReason(!backdated.isEmpty() ? backdated : excess);
}

void InvoicesBottomSheet::startRefresh()
{
    if (m_ws->isRefreshing())
        return;
    // Marks the load as asked for by the user, which redraw() needs for its notice. Reloads after
    // a void, return or excess cash posting leave the flag alone and so end without one.
    m_awaitingRefresh = true;
    m_ws->refresh();
}

QCoro::Task<> InvoicesBottomSheet::selectDateRange()
{
    QPointer<InvoicesBottomSheet> self(this);
    // The picker may call this after the sheet has gone, so the pointer is tested before the flag.
    CustomDateRangePicker::ApplyAction onApply = [self](const QDateTime &start, const QDateTime &end) {
        if (self && !self->m_closed)
            self->m_ws->applyDateRange(start, end);
    };
    const std::optional<QDateTime> from = m_ws->fromDate();
    const std::optional<QDateTime> to = m_ws->toDate();
    co_await showCustomDateRangePicker(this, m_app.clock, from, to, std::move(onApply));
}

QCoro::Task<> InvoicesBottomSheet::postExcessCash()
{
    QPointer<InvoicesBottomSheet> self(this);
    // Starts both reads without waiting for either; the records and the excess cash are fetched
    // side by side, and each goes on after its task object is dropped.
    std::function<void()> onPosted = [self] {
        if (!self || self->m_closed)
            return;
        QCoro::Task<> reload = self->m_ws->fetchCombinedData();
        QCoro::Task<bool> excess = self->m_ws->fetchExcessCash();
        Q_UNUSED(reload);
        Q_UNUSED(excess);
    };
    // Without a valid start date in the workspace the dialog begins at the current time.
    const QDateTime initial = m_ws->fromDate().isValid() ? m_ws->fromDate() : m_app.clock.now();
    co_await showPostExcessCashDialog(this, m_app, initial, std::move(onPosted));
}

QCoro::Task<> InvoicesBottomSheet::openRecord(SalesEntry entry)
{
    // Every amount of the workspace reads the same way in the dialogs it opens.
    std::function<QString(const QJsonValue &)> format = [](const QJsonValue &v) { return SalesRecords::formatCurrency(v); };
    // The formatter is moved in at most one case, as each ends in a break. The invoice case does
    // not use it; its popup gets a fresh one for each payment opened from it.
    switch (entry.kind) {
    case SalesEntry::Kind::Payment:
        co_await showPaymentDetailsPopup(this, m_app, std::move(format), entry.record.toJson());
        break;
    case SalesEntry::Kind::ExcessCash:
        co_await showExcessCashDetailsPopup(this, m_app, entry.record.toJson(), std::move(format));
        break;
    case SalesEntry::Kind::Invoice:
        co_await showDetailView(entry.record.toJson());
        break;
    }
}

// Collects what the popup may do into callbacks and then waits for it to close. None of them keeps
// the sheet or the actions alive; after the sheet is gone they answer with a harmless default or
// do nothing.
QCoro::Task<> InvoicesBottomSheet::showDetailView(QJsonObject invoice)
{
    QPointer<InvoicesBottomSheet> self(this);
    QPointer<SalesRecordActions> actions(m_actions);
    InvoiceDetailCallbacks callbacks;
    // While the popup is open a void is told in the workspace's usual words;
    // once the popup has closed, naming the invoice and its amount.
    auto popupOpen = std::make_shared<bool>(true);
    // A refused void names the items as the cashier knows them, as a refused return does.
    callbacks.onCancel = [actions, popupOpen, itemNames = SalesRecordActions::itemNamesOf(invoice),
                          invoice](QString name) {
        // Built in a statement of its own, because the description needs the name before the call
        // below moves it away.
        SalesRecordActions::StartedFrom from{[popupOpen] { return *popupOpen; },
                                             SalesRecordActions::voidWhat(name, invoice)};
        return actions ? outcomeOf(actions->cancelInvoice(std::move(name), itemNames, std::move(from)))
                       : outcomeOf(settled(kClosed));
    };
    callbacks.onRefresh = [self] {
        if (self && !self->m_closed)
            detach(self->m_ws->fetchCombinedData());
    };
    callbacks.onPayNow = [self](QString name, double amount) -> std::optional<QCoro::Task<InvoiceActionOutcome>> {
        // The sheet takes the payment over and reports it itself.
        if (self && !self->m_closed)
            self->payNow(std::move(name), amount);
        return std::nullopt;
    };
    callbacks.onPrint = [self](QJsonObject record) {
        // A reprint reports its own failures: to the popup it always completes.
        return succeeded(self ? self->printInvoice(std::move(record)) : nothing());
    };
    callbacks.onReturn = [self](QJsonObject record) {
        // The popup gets a task either way, so it can await the answer without knowing whether the
        // sheet is still there.
        return self && !self->m_closed ? self->showReturnDialog(std::move(record)) : noReturn();
    };
    callbacks.onViewPayment = [self](QJsonObject payment) {
        if (!self || self->m_closed)
            return;
        PaymentAmountFormatter format = [](const QJsonValue &v) { return SalesRecords::formatCurrency(v); };
        detach(showPaymentDetailsPopup(self, self->m_app, std::move(format), std::move(payment)));
    };
    // Read here because the invoice itself is moved into the popup further down.
    const QString name = Json::anyText(invoice.value(QLatin1String("name")));
    // The open invoice follows every load of the records that completes: a
    // void, return or payment whose answer was lost leaves it as the server
    // holds it, not as it was before.
    callbacks.onFollow = [ws = QPointer<SalesWorkspace>(m_ws.get()), name](QObject *popup,
                                                                           std::function<void(InvoiceRecordCopy)> show) {
        if (!ws)
            return;
        // The state is shared because it must last from one signal to the next. It starts with the
        // present state, so a popup opened in the middle of a load still notices that load's end.
        auto wasLoading = std::make_shared<bool>(ws->isLoading());
        // The popup is the context object, so the connection ends with it and the callback is not
        // called for a popup that has been destroyed.
        QObject::connect(ws, &SalesWorkspace::changed, popup, [ws, name, show, wasLoading] {
            const bool finished = *wasLoading && !ws->isLoading();
            *wasLoading = ws->isLoading();
            // Signals that find the workspace loading, loading and then idle give one call, at the
            // third. Those that find it idle twice in a row give none, and a failed load leaves
            // the popup as it was.
            if (finished && ws->lastLoadSucceeded())
                show(recordCopy(*ws, name));
        });
    };
    QList<QJsonObject> returns = recordMaps(m_ws->returnsByInvoice().value(name));
    QString email = m_ws->userEmail();
    co_await showInvoiceDetailPopup(this, m_app, std::move(email), std::move(invoice), std::move(callbacks),
                                    std::move(returns));
    *popupOpen = false;
}

// Runs in three stages: the dialog, the wait for a return still unanswered, and the wait for the
// reload. The caller learns whether a return was made and, if the reload succeeded, gets the fresh
// records.
QCoro::Task<InvoiceReturnOutcome> InvoicesBottomSheet::showReturnDialog(QJsonObject invoice)
{
    // Checked before the dialog opens, so an invoice that cannot be returned costs the user no
    // typing.
    if (const std::optional<QString> refusal = SalesRecordActions::returnRefusal(invoice)) {
        m_app.notifier.error(*refusal, 4000);
        co_return InvoiceReturnOutcome{};
    }
    QPointer<InvoicesBottomSheet> self(this);
    QPointer<SalesRecordActions> actions(m_actions);
    QPointer<SalesWorkspace> ws(m_ws.get());
    const QString name = Json::anyText(invoice.value(QLatin1String("name")));
    // A refusal names the items as the cashier knows them, not by their codes.
    const QHash<QString, QString> itemNames = SalesRecordActions::itemNamesOf(invoice);
    auto attempts = std::make_shared<ReturnAttempts>();
    // Once the dialog has closed, a return still on its way tells its own outcome, naming it.
    auto dialogOpen = std::make_shared<bool>(true);
    SalesReturnDialog::OnReturn onReturn = [actions, name, itemNames, attempts, dialogOpen](QJsonArray lines) {
        SalesRecordActions::StartedFrom from{[dialogOpen] { return *dialogOpen; },
                                             SalesRecordActions::returnWhat(name, lines)};
        // The wrapper notes the attempt and hands the dialog the same answer. Without it, nothing
        // would be known of a return whose dialog was closed early.
        return actions ? noting(actions->returnFromDialog(name, std::move(lines), itemNames, std::move(from)), attempts)
                       : settled(kClosed);
    };
    SalesReturnDialog::OnSuccess onSuccess = [self] {
        if (self && !self->m_closed)
            detach(self->m_ws->fetchCombinedData());
    };
    co_await showSalesReturnDialog(this, m_app, std::move(invoice), std::move(onReturn), std::move(onSuccess));
    *dialogOpen = false;
    // A return still on its way when the dialog was closed counts once answered.
    if (attempts->pending.isStarted() && !attempts->pending.isFinished())
        co_await attempts->pending;

    InvoiceReturnOutcome outcome;
    // Set before the early exits that follow, so the caller hears of a return even when no fresh
    // records can be given with it.
    outcome.returned = attempts->made;
    if (!outcome.returned || !self || self->m_closed || !ws)
        co_return outcome;
    // The reload the return started after it was booked: once the workspace
    // has finished loading, its records hold what came back.
    while (ws && ws->isLoading())
        co_await nextEmission(ws.data(), &SalesWorkspace::changed);
    // The sheet and workspace can disappear during any wait, so all is tested again. After a
    // failed reload the outcome still says a return was made but carries no records, which would
    // predate it.
    if (!self || self->m_closed || !ws || !ws->lastLoadSucceeded())
        co_return outcome;
    // Nothing suspends between the tests above and this copy, so the workspace cannot vanish in
    // between.
    InvoiceRecordCopy copy = recordCopy(*ws, name);
    outcome.invoice = std::move(copy.invoice);
    outcome.returns = std::move(copy.returns);
    co_return outcome;
}

void InvoicesBottomSheet::payNow(QString invoiceName, double outstanding)
{
    if (const std::optional<QString> refusal = SalesRecordActions::payNowRefusal(outstanding)) {
        m_app.notifier.error(*refusal, 4000);
        return;
    }
    // Taken now and carried along, so the dialog offers the modes known when the user asked.
    const QStringList modes = SalesRecordActions::payNowModes(m_ws->paymentModes());
    // After the current frame, and only while the sheet is open.
    QTimer::singleShot(0, this, [this, invoiceName, outstanding, modes] {
        // The timer is dropped when the sheet is destroyed; this test covers a sheet that is
        // closed but still exists.
        if (!m_closed)
            detach(openPayNowDialog(invoiceName, outstanding, modes));
    });
}

QCoro::Task<> InvoicesBottomSheet::openPayNowDialog(QString invoiceName, double outstanding, QStringList modes)
{
    QPointer<SalesRecordActions> actions(m_actions);
    auto dialogOpen = std::make_shared<bool>(true);
    // Captures the guarded actions and not the sheet, so a payment can be answered after the sheet
    // has closed.
    PayNowDialog::OnPay onPay = [actions, dialogOpen, invoiceName](QString mode, double amount, QString remarks,
                                                                   QDate) {
        // The invoice name is copied, not moved: the user may try again after a failure, and the
        // same function then needs it once more.
        return payFromPayNow(actions, dialogOpen, invoiceName, std::move(mode), amount, std::move(remarks));
    };
    // Lowered by the dialog's closing call, so a payment still on its way knows from that moment
    // that it must tell its own outcome.
    std::function<void()> onClosed = [dialogOpen] { *dialogOpen = false; };
    co_await showPayNowDialog(this, m_app, outstanding, std::move(modes), std::move(onPay), std::move(invoiceName),
                              std::move(onClosed));
}

QCoro::Task<> InvoicesBottomSheet::printInvoice(QJsonObject invoice)
{
    QPointer<InvoicesBottomSheet> self(this);
    Notifier *notifier = &m_app.notifier;
    auto *progress = new BarrierDialog(this, false);
    progress->setObjectName(QStringLiteral("PreparingPrint"));
    progress->setCardWidth(240);
    progress->body()->addWidget(new BusySpinner(36, kNavy, progress->card()), 0,
                                Qt::AlignHCenter);
    QLabel *text = Kit::label(QStringLiteral("Preparing Print..."), 14, QFont::Medium, QColor(Palette::charcoal),
                                    progress->card());
    progress->body()->addWidget(text, 0, Qt::AlignHCenter);
    progress->open();

    // One moment serves both the receipt and the print call, so the two cannot show different
    // times.
    const QDateTime now = m_app.clock.now();
    QString error;
    std::optional<PharmacyReceipt> receipt = SalesRecordActions::reprintReceipt(invoice, now, &error);
    // The receipt is ready or has failed by now. The barrier goes before printing starts, so it
    // does not stand in front of the system print dialog.
    progress->done(QDialog::Accepted);
    progress->deleteLater();
    if (!receipt) {
        qCWarning(lcInvoices).noquote() << LogSym::Error << "Error printing invoice:" << error;
        notifier->error(QStringLiteral("Error printing invoice: ") + error, 4000);
        co_return;
    }

    // The printer (and the print dialog behind it) lives until the print has
    // ended, even if the sheet is closed meanwhile.
    std::shared_ptr<DocumentPrinter> printer = m_printer;
    std::shared_ptr<SystemPrintDialog> systemDialog;
    // A printer already set on the sheet is used as it is. Otherwise one is built around a system
    // dialog it refers to, which is why both are held across the wait below.
    if (!printer) {
        systemDialog = std::make_shared<SystemPrintDialog>();
        printer = std::make_shared<DialogDocumentPrinter>(*systemDialog, this);
    }
    CompanyInfo company = m_app.company.currentCompany();
    PharmacyReceipt data = std::move(*receipt);
    const PrintOutcome outcome = co_await PrintInvoice::printPharmacyReceipt(*printer, std::move(data),
                                                                             std::move(company), now);
    // The print has ended but the sheet is gone, so its outcome is not announced.
    if (!self)
        co_return;
    // There are three endings: printed, failed, and neither of the two, which stays silent.
    if (outcome.printed()) {
        notifier->success(QStringLiteral("Invoice printed successfully!"), 4000);
    } else if (outcome.failed()) {
        qCWarning(lcInvoices).noquote() << LogSym::Error << "Error printing invoice:" << outcome.error;
        notifier->error(QStringLiteral("Error printing invoice: ") + outcome.error, 4000);
    }
    // A print dialog the user cancelled is not announced as a printed invoice.
}

void InvoicesBottomSheet::firstShown()
{
    // Once the first frame is drawn: role, payment modes, load, backdated count, excess cash.
    QTimer::singleShot(0, this, [this] {
        if (m_closed)
            return;
        // The identity is read when loading starts, not when the sheet is constructed, so it
        // reflects who is signed in at that moment.
        const SalesIdentity identity = SalesIdentity::fromAuth(m_app.auth);
        QCoro::Task<> opening = m_ws->open(identity);
        Q_UNUSED(opening);
    });
}

void InvoicesBottomSheet::done(int result)
{
    // Answers that arrive from now on change nothing on screen.
    m_closed = true;
    // Called after the flag is raised, so anything set off by the closing already finds the sheet
    // marked as closed.
    SideSheet::done(result);
}

QCoro::Task<> showInvoicesBottomSheet(QWidget *context, AppContext &app)
{
    // Measures the whole window and not the widget that opened the sheet; without a context it
    // assumes 1280.
    const int width = PosLayout::invoicesPanelWidth(context ? context->window()->width() : 1280);
    auto *sheet = new InvoicesBottomSheet(app, context, width);
    const int result = co_await openSideSheet(sheet);
    Q_UNUSED(result);
}

QCoro::Task<> showInvoicesBottomSheet(QWidget *context, AppContext &app, SalesLookup lookup)
{
    const int width = PosLayout::invoicesPanelWidth(context ? context->window()->width() : 1280);
    auto *sheet = new InvoicesBottomSheet(app, context, width);
    // The lookup is given before the sheet opens, because the first load is started by showing it
    // and should already find the lookup in place.
    sheet->workspace().lookFor(lookup);
    const int result = co_await openSideSheet(sheet);
    Q_UNUSED(result);
}
