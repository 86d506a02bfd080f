#include "ui/pos/SaleCompletion.h"

#include "core/AppContext.h"
#include "core/format/Sentences.h"
#include "ui/pos/CheckoutPopup.h"
#include "core/company/CompanyHolder.h"
#include "core/platform/Clock.h"
#include "core/platform/Logging.h"
#include "core/platform/Notifier.h"
#include "ui/pos/HeldTransactionsDialog.h"
#include "ui/pos/LoadOverCartDialog.h"
#include "ui/pos/PendingTransactionsDialog.h"
#include "ui/pos/ReceiptPrinting.h"
#include "ui/pos/RecordedSaleDialog.h"
#include "ui/pos/SaleDialogs.h"
#include "ui/widgets/DialogAwait.h"
#include "ui/print/PrintDialogSeam.h"
#include "ui/print/RollPrinters.h"
#include "core/pos/ErrorText.h"
#include "core/pos/HeldSales.h"
#include "core/pos/SaleStanding.h"
#include "core/pos/SaleName.h"
#include "core/pos/PendingTransaction.h"
#include "core/pos/PosState.h"
#include "core/pos/SalesBeingPosted.h"
#include "core/format/Money.h"
#include "core/session/AuthProvider.h"
#include "ui/sales/InvoicesBottomSheet.h"

#include <QWidget>

namespace {

qint64 queuedAt(const QJsonObject &record)
{
    return record.value(QLatin1String("timestamp")).toInteger();
}

// The day of a moment kept in milliseconds, or `otherwise` when none was kept.
QDate dayOf(qint64 atMs, const QDate &otherwise)
{
    return atMs > 0 ? QDateTime::fromMSecsSinceEpoch(atMs).date() : otherwise;
}

// Where a sale would stand in the sales records: from its posting date, when
// that was earlier, to the day it was rung up, found by its customer.
SalesLookup lookupOf(const QDate &rungUp, const QJsonObject &checkoutData, const QString &customer)
{
    const QDate postedOn =
        QDateTime::fromString(checkoutData.value(QLatin1String("date")).toString(), Qt::ISODateWithMs).date();
    SalesLookup lookup;
    lookup.from = postedOn.isValid() && postedOn < rungUp ? postedOn : rungUp;
    lookup.to = rungUp;
    lookup.search = customer;
    return lookup;
}

} // namespace

SaleCompletion::SaleCompletion(AppContext &ctx, PosState &state, QWidget *screen)
    : QObject(screen)
    , m_ctx(ctx)
    , m_state(state)
    , m_screenWidget(screen)
{
    m_held = std::make_unique<HeldSales>(state, ctx.prefs, ctx.clock, &ctx.notifier, [this] { return defaultCustomer(); },
                                         &ctx.pendingQueue.salesBeingPosted());
    // The program's one queue: no page keeps a second writer of it.
    m_queue = &ctx.pendingQueue;
    connect(m_queue, &PendingQueue::pendingTransactionsChanged, this,
            [this] { Q_EMIT pendingCountChanged(m_queue->count(), m_queue->failedCount()); });
    // What stands about the sales (offline, to check, refused, parked), read
    // from the line, the queue and the held sales while this page is up.
    m_standing = new SaleStanding(ctx.probe, *m_queue, this);
    m_standing->setHeld(&state, m_held.get());
    QPointer<SaleCompletion> self(this);
    m_standing->setActions({
        .retryQueued =
            [self](const QString &pendingId) {
                if (!self || !self->m_queue)
                    return;
                if (const std::optional<QJsonObject> record = self->m_queue->record(pendingId))
                    self->retryPendingTransaction(*record);
            },
        .openPending =
            [self] {
                if (self)
                    self->showPendingTransactions();
            },
        .openHeld =
            [self](const QString &pendingId, qint64 timestamp) {
                if (self)
                    self->showHeldTransactions(pendingId, timestamp);
            },
    });
    ctx.notifier.standing().add(m_standing);
    // However the cashier signs out (page, title bar, menu), what stands about
    // these sales goes with the session.
    connect(&ctx.auth, &AuthProvider::signedOut, this, [this] { m_ctx.notifier.standing().remove(m_standing); });

    m_flow = std::make_unique<CheckoutFlow>(state, *m_queue, *m_held, ctx.probe, ctx.clock, &ctx.notifier);
    connect(m_flow.get(), &CheckoutFlow::processingChanged, this, &SaleCompletion::processingChanged);
    setScreen({});

    m_flow->setOpenPanel([this](CheckoutRequest request) -> QCoro::Task<std::optional<CheckoutResult>> {
        AppContext &ctx = m_ctx;
        QWidget *context = m_screenWidget.data();
        std::optional<CheckoutResult> result = co_await showCheckoutPopup(ctx, context, std::move(request));
        co_return result;
    });
    m_flow->setShowChange([this](double change) {
        // The sale goes on meanwhile, but the receipt's print dialog waits
        // for it (see printReceipt()).
        if (m_screenWidget)
            m_changeDialog = showChangeDialog(m_screenWidget, change);
    });
    m_flow->setPrintReceipt([this](CheckoutPrintRequest request) -> QCoro::Task<bool> {
        const bool printed = co_await printReceipt(std::move(request));
        co_return printed;
    });

    m_systemPrintDialog = std::make_unique<SystemPrintDialog>();
    setPrintDialog(m_systemPrintDialog.get());
}

SaleCompletion::~SaleCompletion() = default;

QString SaleCompletion::defaultCustomer() const
{
    return m_ctx.company.currentCompany().defaultCustomer;
}

QJsonObject SaleCompletion::selectedCustomer() const
{
    if (m_screen.selectedCustomer)
        return m_screen.selectedCustomer();
    if (!m_selectedCustomer.isEmpty())
        return m_selectedCustomer;
    // The first customer of the list with the company's default name, else a
    // record holding only that name (read now: the company record may arrive late).
    const QString name = defaultCustomer();
    if (name.isEmpty())
        return {};
    const QList<QJsonObject> customers = m_screen.customers ? m_screen.customers() : QList<QJsonObject>();
    for (const QJsonObject &c : customers)
        if (c.value(QLatin1String("customer_name")).toString() == name)
            return c;
    QJsonObject record;
    record.insert(QStringLiteral("customer_name"), name);
    return record;
}

void SaleCompletion::setSelectedCustomer(const QJsonObject &customer)
{
    if (m_screen.setSelectedCustomer)
        m_screen.setSelectedCustomer(customer);
    else
        m_selectedCustomer = customer;
}

void SaleCompletion::selectDefaultCustomer()
{
    if (m_screen.selectDefaultCustomer)
        m_screen.selectDefaultCustomer();
    else
        m_selectedCustomer = QJsonObject();
}

void SaleCompletion::setScreen(Screen screen)
{
    m_screen = std::move(screen);
    if (!m_flow)
        return;
    CheckoutFlow::Screen s;
    s.selectedCustomer = [this]() -> std::optional<CustomerRecord> {
        const QJsonObject customer = selectedCustomer();
        if (customer.isEmpty())
            return std::nullopt;
        return CustomerRecord::fromJson(customer);
    };
    s.paymentModes = [this] { return m_screen.paymentModes ? m_screen.paymentModes() : QStringList(); };
    s.defaultCustomer = [this] { return defaultCustomer(); };
    s.currentUser = [this] {
        if (m_screen.currentUser)
            return m_screen.currentUser();
        return m_ctx.auth.userKey();
    };
    s.userEmail = [this] { return m_ctx.auth.user(); };
    s.employeeName = [this] { return m_ctx.auth.fullName(); };
    s.cartCleared = [this] {
        m_isHeldCreditSale = false;
        selectDefaultCustomer();
    };
    s.shown = [this] { return screenShown(); };
    m_flow->setScreen(std::move(s));
}

void SaleCompletion::setOpenPanel(CheckoutFlow::OpenPanel open)
{
    if (m_flow)
        m_flow->setOpenPanel(std::move(open));
}

void SaleCompletion::setPrintDialog(PrintDialogSeam *dialog)
{
    m_printDialog = dialog;
    delete m_printing;
    m_printing = nullptr;
    m_printer.reset();
    if (!dialog || !m_queue)
        return;
    m_printer = std::make_unique<DialogDocumentPrinter>(*dialog, m_screenWidget.data());
    m_printing = new ReceiptPrinting(*m_printer, m_ctx.notifier, m_ctx.company, m_ctx.auth, m_ctx.clock,
                                     m_screenWidget.data());
    // The receipt names the sales person as the preview does: by full name.
    QPointer<AuthProvider> auth = &m_ctx.auth;
    m_printing->setPersonName([auth](const QString &user) -> QString {
        if (!auth)
            return user;
        if (user == auth->user() && !auth->fullName().isEmpty())
            return auth->fullName();
        for (const CachedUser &u : auth->cachedUsers())
            if (u.name == user && !u.fullName.isEmpty())
                return u.fullName;
        return user;
    });
    QPointer<PendingQueue> queue = m_queue;
    m_printing->setUpdateTransactionInPrefs([queue](QJsonObject record) -> QCoro::Task<bool> {
        // Only the count is written, over the entry as it is now.
        if (!queue)
            co_return false;
        const bool ok = co_await queue->incrementPrintCount(PendingTransaction::pendingIdOf(record));
        co_return ok;
    });
}

PendingPresenter SaleCompletion::presenter()
{
    PendingPresenter p;
    p.notifier = &m_ctx.notifier;
    QPointer<QWidget> screenWidget = m_screenWidget;
    p.shown = [screenWidget] { return !screenWidget.isNull(); };
    // The sales that wait for a check stand told while this page shows them.
    QPointer<SaleCompletion> self(this);
    p.checkTold = [self] { return self && self->m_ctx.notifier.standing().holds(self->m_standing); };
    return p;
}

void SaleCompletion::notifySuccess(const QString &message, int durationMs)
{
    if (screenShown())
        m_ctx.notifier.success(message, durationMs);
}

void SaleCompletion::notifyError(const QString &message, int durationMs)
{
    if (screenShown())
        m_ctx.notifier.error(message, durationMs);
}

QCoro::Task<bool> SaleCompletion::printReceipt(CheckoutPrintRequest request)
{
    if (!m_printing)
        co_return false;
    QPointer<ReceiptPrinting> printing = m_printing;
    // The print dialog would open over the change to give and hide it: the
    // cashier reads the change and closes it first.
    if (QPointer<ChangeDialog> change = m_changeDialog) {
        co_await awaitDialog(change);
        if (!printing)
            co_return false;
    }
    const bool printed = co_await printing->printInvoiceWithDetails(request.record, request.pendingId, request.payments,
                                                                   request.total, request.tendered, request.cart);
    co_return printed;
}

// ---------------------------------------------------------------- start-up

void SaleCompletion::startUp()
{
    if (m_started)
        return;
    m_started = true;
    if (m_queue)
        m_queue->loadPendingTransactions();
    if (m_held)
        m_held->loadHeldTransactionsFromPrefs(m_screen.customers ? m_screen.customers() : QList<QJsonObject>());
}

// ---------------------------------------------------------------- checkout and held sales

QCoro::Task<CheckoutOutcome> SaleCompletion::checkout()
{
    if (!m_flow) {
        CheckoutOutcome none;
        co_return none;
    }
    CheckoutOutcome outcome = co_await m_flow->checkout();
    co_return outcome;
}

bool SaleCompletion::holdTransaction()
{
    if (!m_held)
        return false;
    if (!m_held->holdTransaction(selectedCustomer(), m_isHeldCreditSale))
        return false;
    m_isHeldCreditSale = false;
    selectDefaultCustomer();
    return true;
}

HeldTransactionsDialog *SaleCompletion::showHeldTransactions(const QString &pendingId, qint64 timestamp)
{
    if (!m_held || !m_screenWidget)
        return nullptr;
    HeldTransactionsDialog::Actions actions;
    QPointer<SaleCompletion> self(this);
    actions.load = [self](int position) {
        if (self)
            self->loadHeldTransaction(position);
    };
    actions.clearAll = [self] { return self && self->clearAllHeldTransactions(); };
    HeldTransactionsDialog *dialog = HeldTransactionsDialog::show(m_screenWidget, m_state, std::move(actions));
    if (!pendingId.isEmpty() || timestamp > 0)
        dialog->showSale(pendingId, timestamp);
    return dialog;
}

QCoro::Task<bool> SaleCompletion::loadHeldTransaction(int position)
{
    if (!m_held || position < 0 || position >= m_state.heldTransactions().size())
        co_return false;
    const HeldTransaction chosen = m_state.heldTransactions().at(position);
    QPointer<SaleCompletion> self(this);
    // The list may change while a question is open: the chosen sale is found again.
    const auto findChosen = [this, &chosen] {
        const QList<HeldTransaction> &held = m_state.heldTransactions();
        for (qsizetype i = 0; i < held.size(); ++i)
            if (held.at(i).pendingId == chosen.pendingId && held.at(i).timestamp == chosen.timestamp
                && held.at(i).total == chosen.total && held.at(i).items.size() == chosen.items.size())
                return static_cast<int>(i);
        return -1;
    };
    if (chosen.mayBeRecorded) {
        // Its post got no answer: loading it to post again could record it twice.
        if (!m_screenWidget)
            co_return false;
        const RecordedSaleDialog::Answer answer = co_await RecordedSaleDialog::askAboutHeld(
            m_screenWidget, QStringLiteral("Transaction %1").arg(position + 1),
            QStringLiteral("The sale: ") + SaleName::ofHeld(chosen) + u'.');
        if (!self)
            co_return false;
        switch (answer) {
        case RecordedSaleDialog::Answer::GoOn:
            break;
        case RecordedSaleDialog::Answer::CheckRecords:
            showRecordsOf(chosen);
            co_return false;
        case RecordedSaleDialog::Answer::OnServer:
            if ((position = findChosen()) >= 0)
                m_held->removeRecordedSale(position);
            co_return false;
        case RecordedSaleDialog::Answer::Keep:
            co_return false;
        }
        if ((position = findChosen()) < 0)
            co_return false;
    }
    if (!m_state.isCartEmpty()) {
        // A cart in progress is never thrown away without asking.
        if (m_state.isCartLocked() || !m_screenWidget)
            co_return false;
        const LoadOverCartDialog::Choice choice = co_await LoadOverCartDialog::ask(
            m_screenWidget, static_cast<int>(m_state.cartItems().size()), m_state.calculateTotal(),
            QStringLiteral("Transaction %1").arg(position + 1));
        if (!self || choice == LoadOverCartDialog::Keep)
            co_return false;
        if (choice == LoadOverCartDialog::Hold && !holdTransaction())
            co_return false;
        if ((position = findChosen()) < 0)
            co_return false;
    }
    const std::optional<HeldTransaction> held = m_held->loadHeldTransaction(position);
    if (!held)
        co_return false;
    m_isHeldCreditSale = held->isCreditSale;
    if (held->customer.isEmpty())
        selectDefaultCustomer();
    else
        setSelectedCustomer(held->customer);
    co_return true;
}

void SaleCompletion::showRecordsOf(const HeldTransaction &held)
{
    if (!m_screenWidget)
        return;
    // The day it was held, and back to its posting date when that was earlier.
    showInvoicesBottomSheet(m_screenWidget, m_ctx,
                            lookupOf(dayOf(held.timestamp, m_ctx.clock.now().date()), held.checkoutData,
                                     held.customerName()));
}

void SaleCompletion::showRecordsOf(const QJsonObject &queued)
{
    if (!m_screenWidget)
        return;
    showInvoicesBottomSheet(m_screenWidget, m_ctx,
                            lookupOf(dayOf(queuedAt(queued), m_ctx.clock.now().date()), queued,
                                     PendingTransaction::customerName(queued)));
}

void SaleCompletion::signOut()
{
    m_ctx.notifier.standing().remove(m_standing);
    if (m_held)
        m_held->close();
}

bool SaleCompletion::clearAllHeldTransactions()
{
    if (!m_held || !m_held->clearAllHeldTransactions())
        return false;
    notifySuccess(QStringLiteral("All held transactions cleared successfully"), 2000);
    return true;
}

// ---------------------------------------------------------------- the offline queue

PendingTransactionsDialog *SaleCompletion::showPendingTransactions()
{
    if (!m_queue || !m_screenWidget)
        return nullptr;
    QPointer<SaleCompletion> self(this);
    PendingTransactionsDialog::Actions actions;
    actions.sync = [self] {
        if (self)
            self->syncFromDialog();
    };
    actions.retry = [self](QJsonObject record) {
        if (self)
            self->retryPendingTransaction(std::move(record));
    };
    actions.remove = [self](QString pendingId) -> QCoro::Task<bool> {
        if (!self)
            co_return false;
        const bool removed = co_await self->removePendingTransaction(std::move(pendingId));
        co_return removed;
    };
    Clock *clock = &m_ctx.clock;
    return PendingTransactionsDialog::show(m_screenWidget, *m_queue, [clock] { return clock->now(); }, std::move(actions));
}

QCoro::Task<PendingSyncSummary> SaleCompletion::syncPendingTransactions(std::function<bool()> offlineTold)
{
    if (!m_queue) {
        PendingSyncSummary none;
        none.outcome = PendingSyncSummary::Outcome::NotShown;
        co_return none;
    }
    QPointer<PendingQueue> queue = m_queue;
    PendingPresenter p = presenter();
    p.offlineTold = std::move(offlineTold);
    PendingSyncSummary summary = co_await queue->syncPendingTransactions(std::move(p));
    co_return summary;
}

QCoro::Task<> SaleCompletion::syncFromDialog()
{
    QPointer<SaleCompletion> self(this);
    const PendingSyncSummary summary = co_await syncPendingTransactions();
    if (!self)
        co_return;
    // The run tells its own outcome; a run already going on is not a success.
    if (summary.outcome == PendingSyncSummary::Outcome::AlreadyRunning && screenShown())
        m_ctx.notifier.progress(QStringLiteral("Sync already in progress"),
                                QString::fromLatin1(PendingPresenter::kSyncWork), 2000);
}

QCoro::Task<bool> SaleCompletion::removePendingTransaction(QString pendingId)
{
    if (!m_queue)
        co_return false;
    QPointer<SaleCompletion> self(this);
    QPointer<PendingQueue> queue = m_queue;
    const bool removed = co_await queue->removePendingTransaction(std::move(pendingId));
    if (!self)
        co_return removed;
    if (removed)
        notifySuccess(QStringLiteral("Transaction removed from pending list"), 2000);
    else
        notifyError(QStringLiteral("Error removing transaction: it could not be saved"), 3000);
    co_return removed;
}

QCoro::Task<> SaleCompletion::retryPendingTransaction(QJsonObject record)
{
    if (!m_queue)
        co_return;
    QPointer<SaleCompletion> self(this);
    QPointer<PendingQueue> queue = m_queue;
    QPointer<QWidget> screenWidget = m_screenWidget;
    Notifier &notifier = m_ctx.notifier; // outlives this screen
    // The attempt's progress, opened by the queue just before it posts. Held
    // by the callback itself, not by a reference into this coroutine.
    const auto progress = std::make_shared<QPointer<RetryProgressDialog>>();
    const std::function<void(qint64)> onAttempt = [progress, screenWidget](qint64 attempt) {
        if (!screenWidget)
            return;
        *progress = new RetryProgressDialog(screenWidget, attempt);
        (*progress)->open();
    };
    // Each answer is awaited into a variable of its own: GCC 12 at -O2 leaves
    // an object assigned from a `co_await` (`result = co_await …`) partly
    // unwritten, so a retry's outcome is never assigned that way.
    const PendingRetryResult first = co_await queue->retryPendingTransaction(record, onAttempt, false);
    if (first.outcome != PendingRetryResult::Outcome::MayBeRecorded) {
        tellRetryOutcome(self, notifier, *progress, first);
        co_return;
    }
    // It may be on the server already: posted again only once the cashier says so.
    if (!self || !screenWidget)
        co_return;
    const QJsonObject asked = first.record;
    const QString title = PendingTransaction::title(asked);
    const QString sale = QStringLiteral("The sale: ") + SaleName::ofQueued(asked) + u'.';
    const RecordedSaleDialog::Answer answer = co_await RecordedSaleDialog::askAboutQueued(screenWidget, title, sale);
    if (!self || !queue)
        co_return;
    if (answer == RecordedSaleDialog::Answer::CheckRecords)
        showRecordsOf(asked);
    if (answer != RecordedSaleDialog::Answer::GoOn)
        co_return;
    const PendingRetryResult confirmed = co_await queue->retryPendingTransaction(record, onAttempt, true);
    tellRetryOutcome(self, notifier, *progress, confirmed);
}

QString SaleCompletion::failedRetryText(const PendingRetryResult &result)
{
    // The sale named as its card names it, first: a short window shows the
    // notice's first two lines. Then why, in the cashier's words, as the card
    // says it.
    const QString reason = PendingTransaction::reason(result.record);
    const QString why = reason.isEmpty() ? saleFailureReason(result.error) : reason;
    // Sent, but no answer came: it may well be on the server, so never "not posted".
    const QString after = result.unanswered ? QStringLiteral("It stays in the pending transactions.")
                                            : QStringLiteral("It was not posted and stays in the pending transactions.");
    return Sentences::join(QStringLiteral("Sale for ") + SaleName::ofQueued(result.record) + QStringLiteral(": ") + why,
                           after);
}

void SaleCompletion::tellRetryOutcome(const QPointer<SaleCompletion> &self, Notifier &notifier,
                                      const QPointer<RetryProgressDialog> &progress, const PendingRetryResult &result)
{
    if (progress) {
        progress->accept();
        progress->deleteLater();
    }
    if (!self) {
        // The screen went away during the post: the queue holds the outcome,
        // and a failure is still told, as is a sending that was not recorded.
        if (result.outcome == PendingRetryResult::Outcome::Failed)
            notifier.error(failedRetryText(result), 8000);
        else if (result.outcome == PendingRetryResult::Outcome::Accepted && !result.recorded)
            notifier.error(PendingQueue::unrecordedText(result.record, false), 8000);
        return;
    }
    self->showRetryOutcome(result);
}

void SaleCompletion::showRetryOutcome(const PendingRetryResult &result)
{
    switch (result.outcome) {
    case PendingRetryResult::Outcome::Offline:
        notifyError(QStringLiteral("No internet connection. Please connect and try again."), 5000);
        break;
    case PendingRetryResult::Outcome::NotQueued:
        notifySuccess(QStringLiteral("This transaction is no longer pending"), 3000);
        break;
    case PendingRetryResult::Outcome::Busy:
        notifySuccess(QStringLiteral("This transaction is being synced right now"), 3000);
        break;
    case PendingRetryResult::Outcome::NotRecorded:
        notifyError(result.error, 8000);
        break;
    case PendingRetryResult::Outcome::MayBeRecorded:
        break;
    case PendingRetryResult::Outcome::Accepted:
        // One whose sending could not be recorded waits in the queue for the
        // cashier, and stands as such (SaleStanding) as long.
        notifySuccess(QStringLiteral("Transaction completed successfully!"), 3000);
        if (m_queue)
            m_queue->updatePendingTransactions();
        if (m_printing && screenShown())
            m_printing->showPrintConfirmationDialog(result.record);
        break;
    case PendingRetryResult::Outcome::Failed:
        // What came of the cashier's retry passes; the sale, refused or
        // waiting for a check, stands as such while it is queued.
        notifyError(failedRetryText(result), 8000);
        break;
    }
}
