#include "core/pos/CheckoutFlow.h"

#include "core/format/Json.h"
#include "core/format/Money.h"
#include "core/format/Sentences.h"
#include "core/platform/Clock.h"
#include "core/platform/InternetProbe.h"
#include "core/platform/Logging.h"
#include "core/platform/Notifier.h"
#include "core/pos/CheckoutData.h"
#include "core/pos/ErrorText.h"
#include "core/pos/HeldSales.h"
#include "core/pos/InvoiceService.h"
#include "core/pos/SaleStanding.h"
#include "core/pos/PendingQueue.h"
#include "core/pos/PendingTransaction.h"
#include "core/pos/PosState.h"
#include "core/pos/SalesBeingPosted.h"

#include <QPointer>

namespace {

// The text of a failed post as it is kept with the parked sale: plain, and
// otherwise as the post gave it (saleFailureReason() says it in the
// cashier's words wherever it is shown).
QString keptPostError(const QString &text)
{
    return extractPlainErrorMessage(text);
}

// The sale as it is kept (with the time its card in Held sales shows), else as given.
HeldTransaction asKept(const QList<HeldTransaction> &kept, const HeldTransaction &sale)
{
    for (auto it = kept.crbegin(); it != kept.crend(); ++it)
        if (it->pendingId == sale.pendingId)
            return *it;
    return sale;
}

// The answer of a post whose screen closed, or whose cashier signed out, while
// it was under way: the sale's stored copy is settled all the same (removed
// once posted, kept with the reason when refused), and a refusal is told.
void settleWithoutScreen(PendingQueue *queue, SalesBeingPosted *posting, Notifier *notifier,
                         const HeldTransaction &held, const QString &customer, const InvoicePostResult &posted)
{
    const QString &pendingId = held.pendingId;
    const bool mayBeRecorded = held.mayBeRecorded;
    if (!posting)
        return; // the program is closing: the stored copy stays, marked as interrupted
    const QString sale = QStringLiteral("The sale %1 (%2)").arg(pendingId, customer);
    if (posted.ok) {
        if (queue)
            queue->acceptPosted(pendingId);
        const bool stored = posting->settleWithoutItsScreen(pendingId, std::nullopt, false);
        qCInfo(lcPos).noquote() << LogSym::Ok << "Sale" << pendingId << "posted after its screen closed";
        if (!stored) {
            qCWarning(lcPos).noquote() << LogSym::Error << "Sale" << pendingId << "posted, but its held copy could not be removed";
            if (notifier)
                notifier->error(sale + QStringLiteral(" was posted, but its copy in Held sales could not be removed: "
                                                      "do not post it again."),
                                8000);
        }
        return;
    }
    const QString error = keptPostError(posted.error);
    const HeldTransaction kept = asKept(posting->sales(), held);
    const bool saved = posting->settleWithoutItsScreen(pendingId, error, mayBeRecorded || posted.mayHaveBeenRecorded);
    if (!saved)
        qCWarning(lcPos).noquote() << LogSym::Error << "Sale" << pendingId << "refused; the held sales could not be saved";
    qCWarning(lcPos).noquote() << LogSym::Error << "Sale" << pendingId << "refused after its screen closed:" << error;
    // Its screen has gone: told here, as it passes; the sale itself stands
    // among the held sales wherever they are shown next.
    if (notifier)
        notifier->error(SaleStanding::parkedText(kept, saleFailureReason(error), saved), 8000);
}

} // namespace

CheckoutFlow::CheckoutFlow(PosState &state, PendingQueue &queue, HeldSales &held, InternetProbe &probe,
                           Clock &clock, Notifier *notifier, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_queue(queue)
    , m_held(held)
    , m_probe(probe)
    , m_clock(clock)
    , m_notifier(notifier)
{
}

void CheckoutFlow::notifySuccess(const QString &message, int durationMs)
{
    if (m_notifier && shown())
        m_notifier->success(message, durationMs);
}

void CheckoutFlow::notifyError(const QString &message, int durationMs)
{
    if (m_notifier && shown())
        m_notifier->error(message, durationMs);
}

void CheckoutFlow::setProcessing(bool on)
{
    if (m_isProcessingCheckout == on)
        return;
    m_isProcessingCheckout = on;
    // The cart is the sale being processed: nothing changes it meanwhile.
    m_state.setCartLocked(on);
    Q_EMIT processingChanged(on);
}

CheckoutPrintRequest CheckoutFlow::printRequest(const QJsonObject &record, const QString &pendingId,
                                                const QJsonArray &payments, double total, double tendered,
                                                const QList<CartItem> &lines) const
{
    CheckoutPrintRequest print;
    print.record = record;
    print.pendingId = pendingId;
    print.payments = payments;
    print.total = total;
    print.tendered = tendered;
    print.cart = lines;
    return print;
}

void CheckoutFlow::clearCartAfterCheckout()
{
    // Only the sale's own lines were in the cart: it was locked meanwhile.
    m_state.takeCartAfterSale();
    m_isCreditSale = false;
    m_paymentEntries.clear();
    if (m_screen.cartCleared)
        m_screen.cartCleared();
}

QCoro::Task<CheckoutOutcome> CheckoutFlow::checkout()
{
    CheckoutOutcome outcome;
    // One checkout at a time, also when the button is pressed twice quickly.
    if (isBusy())
        co_return outcome;
    if (m_state.isCartEmpty()) {
        notifyError(QStringLiteral("Your cart is empty!"), 2000);
        outcome.message = QStringLiteral("Your cart is empty!");
        co_return outcome;
    }
    const std::optional<CustomerRecord> customer =
        m_screen.selectedCustomer ? m_screen.selectedCustomer() : std::optional<CustomerRecord>();
    if (!customer || customer->raw.isEmpty()) {
        notifyError(QStringLiteral("Please select a customer!"), 2000);
        outcome.message = QStringLiteral("Please select a customer!");
        co_return outcome;
    }

    // A sale back from the held sales keeps the identity it was posted under.
    const QString kept = m_state.cartPendingId();
    const QString pendingId = kept.isEmpty() ? m_queue.newPendingId() : kept;
    CheckoutRequest request;
    request.cartItems = CheckoutLine::fromCart(m_state.cartItems());
    request.totalAmount = m_state.calculateTotal();
    request.modesOfPayment = m_screen.paymentModes ? m_screen.paymentModes() : QStringList();
    request.invoiceId = pendingId;
    request.customer = customer;
    const QString name = customer->customerName;
    request.customerName = name.isEmpty() ? QStringLiteral("Unknown Customer") : name;
    request.defaultCustomer = m_screen.defaultCustomer ? m_screen.defaultCustomer() : QString();
    request.userEmail = m_screen.userEmail ? m_screen.userEmail() : QString();
    const QString employee = m_screen.employeeName ? m_screen.employeeName() : QString();
    request.employeeName = employee.isEmpty() ? QStringLiteral("Unknown") : employee;

    outcome.pendingId = pendingId;
    outcome.kind = CheckoutOutcome::Kind::Cancelled;
    if (!m_openPanel)
        co_return outcome;

    QPointer<CheckoutFlow> self(this);
    OpenPanel open = m_openPanel;
    m_panelOpen = true;
    std::optional<CheckoutResult> result = co_await open(std::move(request));
    if (!self)
        co_return outcome;
    m_panelOpen = false;
    if (!result)
        co_return outcome;

    // The panel's lines as they are; paying nothing makes a credit sale.
    m_paymentEntries = result->paymentEntries;
    result->isCreditSale = result->paidAmount == 0.0;
    CheckoutOutcome processed = co_await processCheckout(pendingId, std::move(*result));
    co_return processed;
}

QCoro::Task<CheckoutOutcome> CheckoutFlow::processCheckout(QString pendingId, CheckoutResult result)
{
    CheckoutOutcome outcome;
    outcome.pendingId = pendingId;
    outcome.kind = CheckoutOutcome::Kind::Failed;
    if (m_isProcessingCheckout)
        co_return outcome;
    QPointer<CheckoutFlow> self(this);
    setProcessing(true);
    m_isCreditSale = result.isCreditSale;
    m_paymentEntries = result.paymentEntries;

    // The sale is these lines, as posted: the cart is locked until the end.
    const QList<CartItem> lines = m_state.cartItems();
    const double total = m_state.calculateTotal();
    const QString currentUser = m_screen.currentUser ? m_screen.currentUser() : QString();
    const CheckoutInput input = CheckoutInput::fromCheckout(pendingId, result, lines, total,
                                                            m_state.invoiceDiscount(), currentUser);
    QJsonObject record = CheckoutData::build(input);
    const double change = CheckoutData::changeDue(input);
    const bool isCredit = CheckoutData::isCreditSale(input);
    const QJsonArray payments = record.value(QLatin1String("payments")).toArray();
    const QJsonObject customer = input.customer;
    outcome.change = change;

    HeldTransaction sale;
    sale.items = lines;
    sale.total = total;
    sale.customer = customer;
    sale.isCreditSale = m_isCreditSale;
    sale.invoiceDiscount = m_state.invoiceDiscount();
    sale.pendingId = pendingId;
    sale.checkoutData = record;
    // An earlier post of this sale may have reached the server: a refusal of
    // this one does not say it did not.
    sale.mayBeRecorded = m_state.cartMayBeRecorded();
    sale.unansweredPostAt = m_state.cartUnansweredPostAt();

    // With the server found unreachable moments ago, the sale is queued at
    // once instead of waiting for another check to time out.
    const bool online = co_await m_probe.checkUnlessKnownUnreachable();
    if (!self)
        co_return outcome;

    if (online) {
        // Stored before it is sent: a close or crash during the post leaves it
        // among the held sales, never lost.
        if (!m_held.recordPostStarting(sale)) {
            outcome.message = QStringLiteral("An error occurred: ") + QString::fromLatin1(PendingQueue::kSaveFailed);
            notifyError(outcome.message, 3000);
            qCWarning(lcPos).noquote() << LogSym::Error << "Sale" << pendingId << "not posted: it could not be stored first";
            setProcessing(false);
            co_return outcome;
        }
        // Held for the answer, which may come after this screen has gone.
        QPointer<PendingQueue> queue(&m_queue);
        QPointer<SalesBeingPosted> posting(m_held.salesBeingPosted());
        Notifier *notifier = m_notifier;
        const QString customerName = Json::text(record.value(QLatin1String("customer_name")));
        InvoicePostResult posted = co_await m_queue.invoices().postInvoiceToAPI(record);
        if (!self || !m_held.isOpen()) {
            settleWithoutScreen(queue, posting, notifier, sale, customerName, posted);
            if (self)
                setProcessing(false);
            co_return outcome;
        }
        if (posted.ok) {
            // Recorded as sent before its held record goes, so that it never comes back.
            if (!m_held.recordPostSettled(pendingId, true)) {
                qCWarning(lcPos).noquote() << LogSym::Error << "Sale" << pendingId
                                           << "posted, but this computer could not record it";
                notifyError(QStringLiteral("The sale %1 (%2) was posted, but this computer could not record that: if "
                                           "it shows in Held sales again, it is on the server already; do not post "
                                           "it again.")
                                .arg(pendingId, customerName),
                            8000);
            }
            record = posted.record;
            outcome.record = record;
            // The same sale may wait in the queue (never in practice): it is posted now.
            m_queue.acceptPosted(pendingId);
            if (change > 0.0 && m_showChange && shown())
                m_showChange(change);
            if (m_print) {
                CheckoutPrintRequest print = printRequest(record, pendingId, payments, total, result.paidAmount, lines);
                PrintReceipt printer = m_print;
                const bool printed = co_await printer(std::move(print));
                outcome.printed = printed;
                if (!self)
                    co_return outcome;
            }
            outcome.message = isCredit ? QStringLiteral("Credit sale completed successfully!")
                                       : QStringLiteral("Transaction completed successfully!");
            notifySuccess(outcome.message, 2000);
            clearCartAfterCheckout();
            outcome.kind = CheckoutOutcome::Kind::Posted;
        } else {
            const QString error = keptPostError(posted.error);
            sale.error = error;
            if (posted.mayHaveBeenRecorded) {
                // Figures asked of the server from now on hold it, if it was recorded.
                sale.mayBeRecorded = true;
                sale.unansweredPostAt = m_clock.nowMs();
            }
            const bool stored = m_held.parkSale(sale);
            m_state.takeCartAfterSale();
            m_isCreditSale = false;
            m_paymentEntries.clear();
            if (m_screen.cartCleared)
                m_screen.cartCleared();
            // Told where what stands is shown, as long as the sale is held
            // (SaleStanding reads it from the held sales).
            outcome.message = SaleStanding::parkedText(asKept(m_state.heldTransactions(), sale), sale.reason(), stored);
            outcome.record = record;
            outcome.kind = CheckoutOutcome::Kind::Parked;
            qCWarning(lcPos).noquote() << LogSym::Error << "Sale" << pendingId << "parked:" << error;
        }
    } else {
        // A sale that may already be on the server stays marked in the queue,
        // so that no automatic sync posts it before the cashier has checked.
        QJsonObject toQueue = sale.mayBeRecorded
            ? PendingTransaction::markedMayBeRecorded(record, sale.reason(), sale.unansweredPostAt)
            : record;
        std::optional<QJsonObject> queued = co_await m_queue.saveToPendingTransactions(std::move(toQueue));
        if (!self)
            co_return outcome;
        if (!queued) {
            outcome.message = QStringLiteral("An error occurred: ") + QString::fromLatin1(PendingQueue::kSaveFailed);
            notifyError(outcome.message, 3000);
            qCWarning(lcPos).noquote() << LogSym::Error << "Sale" << pendingId << "not queued";
            setProcessing(false);
            co_return outcome;
        }
        record = *queued;
        outcome.record = record;
        if (m_print) {
            CheckoutPrintRequest print = printRequest(record, pendingId, payments, total, result.paidAmount, lines);
            PrintReceipt printer = m_print;
            const bool printed = co_await printer(std::move(print));
            outcome.printed = printed;
            if (!self)
                co_return outcome;
        }
        if (sale.mayBeRecorded) {
            // No sync will post it on its own: say so rather than promise one.
            outcome.message = QStringLiteral("Transaction saved locally. It may already be on the server: check the "
                                             "sales records before retrying it from Pending Transactions.");
            if (change > 0.0)
                outcome.message += QStringLiteral(" Change: UGX ") + Money::formatCurrency(change);
            notifyError(outcome.message, 8000);
        } else if (change > 0.0) {
            outcome.message = QStringLiteral("Transaction saved locally. Change: UGX ") + Money::formatCurrency(change);
            notifySuccess(outcome.message, 5000);
        } else {
            outcome.message = QStringLiteral("Transaction saved locally. Will be synced when online.");
            notifySuccess(outcome.message, 3000);
        }
        clearCartAfterCheckout();
        outcome.kind = CheckoutOutcome::Kind::Queued;
    }
    setProcessing(false);
    co_return outcome;
}
