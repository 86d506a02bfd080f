/*
 * Runs the modal detail view of one sales invoice: it lays out the sections, offers the actions,
 * and keeps the shown record in step with the opener's. The constructor builds the header, body
 * and footer from m_invoice, m_returns and m_efrisData, and showRecord replaces all three parts
 * when a fresh record arrives. Button clicks start coroutines that hand the work to the callbacks
 * and then close, refresh or rebuild the popup. m_isProcessing is the shared busy flag, set and
 * cleared through setProcessing. Because a popup can be destroyed while a coroutine waits, the
 * handlers hold a QPointer to it and test it after a co_await before touching members.
 */
#include "ui/invoices/InvoiceDetailPopup.h"

#include "core/AppContext.h"
#include "ui/style/Palette.h"
#include "core/format/Json.h"
#include "ui/invoices/InvoiceDetailSections.h"
#include "core/platform/Notifier.h"
#include "ui/widgets/LayerArea.h"
#include "ui/widgets/DestructiveConfirmation.h"
#include "core/sales/SalesRecords.h"
#include "ui/widgets/DialogAwait.h"
#include "ui/style/Icons.h"
#include "ui/style/ShellStyle.h"
#include "ui/style/Palette.h"

#include <QEasingCurve>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

const QColor kRed = QColor::fromRgba(Palette::red);
const QColor kAmber(Palette::amber600);
const QColor kGreen = QColor::fromRgba(Palette::green);
const QColor kNavy = QColor::fromRgba(Palette::navy);

// Wraps a column in a vertically scrolling area. QScrollArea::setWidget takes ownership of the
// content, which is why buildBody can create its columns without a parent. The white background is
// bound to the object name so that it does not cascade into the cards inside the column.
QScrollArea *scrolling(QWidget *content, QWidget *parent)
{
    auto *area = new QScrollArea(parent);
    area->setWidget(content);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setStyleSheet(QStringLiteral("QScrollArea { background: white; }"));
    content->setObjectName(QStringLiteral("InvoiceColumn"));
    content->setStyleSheet(QStringLiteral("#InvoiceColumn { background: white; }"));
    return area;
}

QPushButton *button(const QString &text, const QString &objectName, const QString &style, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(objectName);
    b->setStyleSheet(style);
    b->setMinimumHeight(42);
    b->setCursor(Qt::PointingHandCursor);
    // Push buttons in a QDialog are auto-default unless told otherwise, so Enter could press one
    // of them, such as the void button, without a click.
    b->setAutoDefault(false);
    return b;
}

QString nameOf(const QJsonObject &invoice)
{
    return Json::anyText(invoice.value(QLatin1String("name")), QString());
}

} // namespace

// m_efrisData is parsed from m_invoice, not from the moved-from parameter, so m_invoice has to
// stay declared before it in the class. The content is built before the opener is given its follow
// function.
InvoiceDetailPopup::InvoiceDetailPopup(QWidget *context, AppContext &app, QString currentUserEmail,
                                       QJsonObject invoice, InvoiceDetailCallbacks callbacks,
                                       QList<QJsonObject> returns)
    : BarrierDialog(context, true)
    , m_app(app)
    , m_currentUserEmail(std::move(currentUserEmail))
    , m_invoice(std::move(invoice))
    , m_callbacks(std::move(callbacks))
    , m_returns(std::move(returns))
    , m_efrisData(InvoiceFigures::parseEfrisData(m_invoice))
{
    setObjectName(QStringLiteral("InvoiceDetailPopup"));
    body()->setContentsMargins(0, 0, 0, 0);
    body()->setSpacing(0);
    buildContent();

    if (const auto follow = m_callbacks.onFollow) {
        QPointer<InvoiceDetailPopup> self(this);
        // The opener may keep this function longer than the popup exists, so it holds a QPointer
        // instead of a bare this. A call made while the constructor is still running has no
        // effect, because followRecord ignores a popup that is not visible yet.
        follow(this, [self](InvoiceRecordCopy copy) {
            if (self)
                self->followRecord(std::move(copy));
        });
    }

    // The card grows from 95 % to full size as it opens.
    fitCard();
    // Every step stores the scale before fitCard reads it. m_scale starts at 0.95 too, so the
    // first fitCard call already gives the size at which the animation begins.
    animateOpening(0.95, 300, QEasingCurve::OutCubic, [this](double scale) {
        m_scale = scale;
        fitCard();
    });
}

// The three parts are kept in m_content in the order they are laid out, so that showRecord can
// take them out again. The body alone gets a stretch factor and takes the height the header and
// footer leave. buildFooter appends to m_footerButtons, which therefore has to be empty before
// this runs.
void InvoiceDetailPopup::buildContent()
{
    m_content = {InvoiceDetail::buildHeader(m_invoice, m_efrisData, card()), buildBody(), buildFooter()};
    body()->addWidget(m_content.at(0));
    body()->addWidget(m_content.at(1), 1);
    body()->addWidget(m_content.at(2));
}

// Swaps the whole content instead of updating single labels. The old parts are detached at once
// but destroyed later by the event loop, so a widget that is still handling an event is not
// deleted underneath it.
void InvoiceDetailPopup::showRecord(QJsonObject invoice, QList<QJsonObject> returns)
{
    for (QWidget *part : std::as_const(m_content)) {
        body()->removeWidget(part);
        part->hide();
        part->setParent(nullptr);
        part->deleteLater();
    }
    // These are plain pointers to children of the old footer. Left in the list, they would dangle
    // and setProcessing would later call into deleted buttons.
    m_footerButtons.clear();
    m_invoice = std::move(invoice);
    m_returns = std::move(returns);
    m_efrisData = InvoiceFigures::parseEfrisData(m_invoice);
    buildContent();
    // The new footer's buttons start out enabled, so the current busy state has to be applied to
    // them again.
    setProcessing(m_isProcessing);
}

// Entry point for reloads made by the opener. Calls before opening or after closing are dropped,
// which also stops a refresh from rebuilding a popup that has just closed.
void InvoiceDetailPopup::followRecord(InvoiceRecordCopy copy)
{
    if (!isVisible())
        return;
    // Gone from the records: nothing it offered can be trusted any more.
    if (!copy.invoice) {
        closePopup();
        return;
    }
    // Rebuilding creates new scroll areas and so loses the reader's scroll position; an unchanged
    // record is left alone.
    if (*copy.invoice == m_invoice && copy.returns == m_returns)
        return;
    showRecord(std::move(*copy.invoice), std::move(copy.returns));
}

void InvoiceDetailPopup::resizeEvent(QResizeEvent *event)
{
    BarrierDialog::resizeEvent(event);
    fitCard();
}

// Derives the card size from the host window and the opening scale. A window 900 wide leaves 900 -
// 48 = 852, below the 960 limit, and at scale 0.95 the card is 809 wide. A height of 800 gives 720
// - 8 = 712, or 676 at that scale; the unscaled height does not go below 360. Without a parent the
// full width and a height of 800 are assumed.
void InvoiceDetailPopup::fitCard()
{
    QWidget *host = parentWidget() ? parentWidget()->window() : nullptr;
    const int hostHeight = host ? LayerArea::of(host).height() : 800;
    // Never wider than the window leaves beside the dialog's margins.
    const int fullWidth = std::min(kCardWidth, host ? host->width() - 2 * kWindowMargin : kCardWidth);
    const int width = qRound(fullWidth * m_scale);
    const int height = qRound(std::max(360, hostHeight * 9 / 10 - 8) * m_scale);
    card()->setFixedSize(width, height);
}

// Builds two separately scrolling columns that share the width 7 to 5. Section builders return
// null when they have nothing to show, and those sections are left out. The stretch at the end of
// each column keeps short content at the top.
QWidget *InvoiceDetailPopup::buildBody()
{
    auto *bodyWidget = new QWidget(card());
    auto *columns = new QHBoxLayout(bodyWidget);
    columns->setContentsMargins(16, 14, 16, 10);
    columns->setSpacing(14);

    auto *left = new QWidget;
    auto *leftCol = new QVBoxLayout(left);
    leftCol->setContentsMargins(0, 0, 6, 0);
    leftCol->setSpacing(12);
    leftCol->addWidget(InvoiceDetail::buildSummary(m_invoice, m_returns, m_efrisData, left));
    if (QWidget *items = InvoiceDetail::buildItems(m_invoice, left))
        leftCol->addWidget(items);
    if (QWidget *returns = InvoiceDetail::buildReturns(m_returns, left))
        leftCol->addWidget(returns);
    QPointer<InvoiceDetailPopup> self(this);
    const auto openPayment = [self](const QJsonObject &payment) {
        if (self)
            self->handleViewPaymentDetail(payment);
    };
    if (QWidget *payments = InvoiceDetail::buildPayments(m_invoice, openPayment, left))
        leftCol->addWidget(payments);
    leftCol->addStretch(1);
    columns->addWidget(scrolling(left, bodyWidget), 7);

    auto *right = new QWidget;
    auto *rightCol = new QVBoxLayout(right);
    rightCol->setContentsMargins(0, 0, 6, 0);
    rightCol->setSpacing(12);
    rightCol->addWidget(InvoiceDetail::buildQuickInfo(m_invoice, m_returns, right));
    if (QWidget *efris = InvoiceDetail::buildEfrisInfo(m_invoice, m_efrisData, right))
        rightCol->addWidget(efris);
    if (QWidget *actions = buildActions(right))
        rightCol->addWidget(actions);
    rightCol->addStretch(1);
    columns->addWidget(scrolling(right, bodyWidget), 5);
    return bodyWidget;
}

// Narrows the invoice's flags by the callbacks present, and returns null when no button would
// remain. An owned invoice with status "Overdue", for instance, gets the void button but no return
// button, since flags allows returns only for "Paid" and "Partly Paid".
QWidget *InvoiceDetailPopup::buildActions(QWidget *parent)
{
    InvoiceDetail::Flags f = InvoiceDetail::flags(m_invoice, m_returns, m_currentUserEmail);
    // An action the opener does not offer gets no button.
    f.canVoid = f.canVoid && m_callbacks.onCancel;
    f.canReturn = f.canReturn && m_callbacks.onReturn;
    if (f.isReturn || !(f.canVoid || f.canReturn))
        return nullptr;
    QWidget *box = InvoiceDetail::card(QStringLiteral("Actions"), parent);
    box->setObjectName(QStringLiteral("ActionsCard"));
    // The cast relies on InvoiceDetail::card giving its box a QVBoxLayout.
    auto *col = static_cast<QVBoxLayout *>(box->layout());
    // These stay enabled while an action runs; the actions check the busy flag.
    if (f.canVoid) {
        QPushButton *v = button(QStringLiteral("Void Invoice"), QStringLiteral("VoidButton"),
                                InvoiceDetail::filledStyle(kRed), box);
        // The task returned by the handler is dropped here. A QCoro task starts running at once
        // and carries on without its task object, so the handler itself must cope with the popup
        // going away.
        connect(v, &QPushButton::clicked, this, [this] { handleCancel(); });
        col->addWidget(v);
    }
    if (f.canReturn) {
        QPushButton *r = button(QStringLiteral("Process Return"), QStringLiteral("ReturnButton"),
                                InvoiceDetail::filledStyle(kAmber), box);
        connect(r, &QPushButton::clicked, this, [this] { handleReturn(); });
        col->addWidget(r);
    }
    return box;
}

// The close button is present in every footer, while paying and printing depend on their callbacks
// and paying also on the flags. Each button created is added to m_footerButtons so that
// setProcessing can disable it.
QWidget *InvoiceDetailPopup::buildFooter()
{
    auto *footer = new QFrame(card());
    footer->setObjectName(QStringLiteral("InvoiceFooter"));
    footer->setStyleSheet(QStringLiteral("#InvoiceFooter { border-top: 1px solid %1; }").arg(ShellStyle::kBorder.name()));
    auto *h = new QHBoxLayout(footer);
    h->setContentsMargins(16, 12, 16, 14);
    h->setSpacing(10);
    const InvoiceDetail::Flags f = InvoiceDetail::flags(m_invoice, m_returns, m_currentUserEmail);
    if (f.canPay && m_callbacks.onPayNow) {
        QPushButton *pay = button(QStringLiteral("Pay Now"), QStringLiteral("PayNowButton"),
                                  InvoiceDetail::filledStyle(kGreen), footer);
        connect(pay, &QPushButton::clicked, this, [this] { handlePayNow(); });
        h->addWidget(pay, 2);
        m_footerButtons << pay;
    }
    QPushButton *close = button(QStringLiteral("Close"), QStringLiteral("CloseButton"),
                                ShellStyle::outlinedButtonStyle()
                                    + Palette::sheet(QStringLiteral("QPushButton:disabled { color: @slate300; }")),
                                footer);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    h->addWidget(close, 1);
    m_footerButtons << close;
    if (m_callbacks.onPrint) {
        QPushButton *print = button(QStringLiteral("Print"), QStringLiteral("PrintButton"),
                                    InvoiceDetail::filledStyle(kNavy), footer);
        connect(print, &QPushButton::clicked, this, [this] { handlePrint(); });
        h->addWidget(print, 1);
        m_footerButtons << print;
    }
    return footer;
}

void InvoiceDetailPopup::setProcessing(bool busy)
{
    m_isProcessing = busy;
    for (QPushButton *b : std::as_const(m_footerButtons))
        b->setEnabled(!busy);
}

void InvoiceDetailPopup::closePopup()
{
    // Finishing twice would resume the awaiting opener twice.
    if (isVisible())
        reject();
}

// Shared ending of printing and voiding. The callback is copied to a local first, so the function
// object stays alive during the call whatever happens to the popup's own callbacks.
void InvoiceDetailPopup::finishGuardedAction()
{
    // A fresh copy with the same content: the popup keeps the values it was
    // opened with, whatever the opener reloads.
    m_invoice = QJsonObject(m_invoice);
    const std::function<void()> refresh = m_callbacks.onRefresh;
    if (refresh)
        refresh();
}

// Asks for confirmation in a tone of red for voiding and amber for returning, and yields true when
// the user agreed. After the co_await no member is read, so the coroutine can finish even if the
// popup is gone; the callers test their own QPointer.
QCoro::Task<bool> InvoiceDetailPopup::confirm(bool isVoid)
{
    const QColor tone = isVoid ? kRed : kAmber;
    DestructiveConfirmation ask = buildDestructiveConfirmation(
        this, isVoid ? QStringLiteral("VoidConfirmation") : QStringLiteral("ReturnConfirmation"),
        isVoid ? QStringLiteral("Void Invoice?") : QStringLiteral("Process Return?"),
        isVoid ? QStringLiteral("Are you sure you want to void this invoice? This action cannot be undone.")
               : QStringLiteral("Are you sure you want to process a return for this invoice?"),
        QString(), isVoid ? QStringLiteral("Yes, Void") : QStringLiteral("Yes, Return"));
    auto *icon = new QLabel(ask.dialog->card());
    icon->setPixmap(Icons::pixmap(Icons::Glyph::WarningFilled, 40, tone));
    ask.dialog->body()->insertWidget(0, icon, 0, Qt::AlignHCenter);
    // The confirm button is looked up by its object name in the ready-made dialog, and recoloured
    // only if it is found.
    if (auto *yes = ask.dialog->findChild<QPushButton *>(QStringLiteral("ConfirmButton")))
        yes->setStyleSheet(InvoiceDetail::filledStyle(tone) + QStringLiteral("QPushButton { padding: 8px 16px; }"));
    const bool yes = co_await runDestructiveConfirmation(ask.dialog);
    co_return yes;
}

QCoro::Task<> InvoiceDetailPopup::handlePrint()
{
    if (m_isProcessing)
        co_return;
    QPointer<InvoiceDetailPopup> self(this);
    setProcessing(true);
    InvoiceActionOutcome outcome;
    // The copy lives in the coroutine frame. If the callback is itself a coroutine lambda, its
    // captures belong to the function object, which must outlive the wait even when the popup and
    // m_callbacks do not.
    const auto print = m_callbacks.onPrint;
    if (print) {
        QJsonObject copy = m_invoice;
        InvoiceActionOutcome printed = co_await print(std::move(copy));
        outcome = std::move(printed);
    }
    if (!self)
        co_return;
    if (outcome.ok)
        finishGuardedAction();
    setProcessing(false);
}

QCoro::Task<> InvoiceDetailPopup::handleCancel()
{
    QPointer<InvoiceDetailPopup> self(this);
    const bool confirmed = co_await confirm(true);
    // The busy flag is tested after the question, not before it, because another action may have
    // started while the confirmation was open.
    if (!self || !confirmed || m_isProcessing)
        co_return;
    setProcessing(true);
    InvoiceActionOutcome outcome;
    const auto cancel = m_callbacks.onCancel;
    if (cancel) {
        QString name = nameOf(m_invoice);
        InvoiceActionOutcome cancelled = co_await cancel(std::move(name));
        outcome = std::move(cancelled);
    }
    if (!self)
        co_return;
    // The opener's void announces its own outcome: one toast per void.
    if (outcome.ok) {
        // Closing comes before the refresh, so a record reloaded by the refresh finds the popup
        // hidden and followRecord ignores it. The members remain usable here because
        // showInvoiceDetailPopup deletes the popup with deleteLater and not on the spot.
        closePopup();
        finishGuardedAction();
    }
    setProcessing(false);
}

// Unlike the other awaited actions, this one does not set the busy flag, so the footer stays
// usable while the return is being made. A dialog left without a return changes nothing.
QCoro::Task<> InvoiceDetailPopup::handleReturn()
{
    QPointer<InvoiceDetailPopup> self(this);
    const bool confirmed = co_await confirm(false);
    if (!self || !confirmed || m_isProcessing)
        co_return;
    const auto onReturn = m_callbacks.onReturn;
    if (!onReturn)
        co_return;
    const InvoiceReturnOutcome outcome = co_await onReturn(m_invoice);
    if (!self || !outcome.returned)
        co_return;
    // What came back is no longer offered: the popup shows the invoice as the
    // server now holds it (its returns, figures, status and actions), or
    // closes when there is no fresh copy to show.
    if (outcome.invoice)
        showRecord(*outcome.invoice, outcome.returns);
    else
        closePopup();
}

QCoro::Task<> InvoiceDetailPopup::handlePayNow()
{
    if (m_isProcessing)
        co_return;
    QPointer<InvoiceDetailPopup> self(this);
    setProcessing(true);
    // The popup is closed before the payment starts. The invoice and callbacks can still be read
    // below, since deletion is left to the event loop.
    closePopup();
    Notifier *notifier = &m_app.notifier;
    const auto payNow = m_callbacks.onPayNow;
    const auto refresh = m_callbacks.onRefresh;
    if (!payNow)
        co_return;
    // The record's own outstanding amount, as the server holds it.
    const double amount = SalesRecords::toDouble(m_invoice.value(QLatin1String("outstanding_amount")));
    // The name and amount are taken before any wait, so the payment refers to the record that was
    // on screen when the button was pressed.
    std::optional<QCoro::Task<InvoiceActionOutcome>> pending = payNow(nameOf(m_invoice), amount);
    if (!pending)
        co_return;
    const InvoiceActionOutcome outcome = co_await std::move(*pending);
    if (!self)
        co_return;
    if (outcome.ok) {
        if (notifier)
            notifier->success(QStringLiteral("Payment processed successfully"), 4000);
        if (refresh)
            refresh();
    } else if (notifier) {
        notifier->error(QStringLiteral("Payment failed: ") + outcome.error, 4000);
    }
    setProcessing(false);
}

void InvoiceDetailPopup::handleViewPaymentDetail(const QJsonObject &payment)
{
    // The callback is copied before the popup closes, so the call below does not depend on
    // m_callbacks.
    const auto view = m_callbacks.onViewPayment;
    closePopup();
    if (view)
        view(payment);
}

// Owns the popup from creation to deletion. open() returns at once and the wait happens in
// awaitDialog; the QPointer covers a popup already destroyed during that wait, for example along
// with its parent.
QCoro::Task<> showInvoiceDetailPopup(QWidget *context, AppContext &app, QString currentUserEmail,
                                     QJsonObject invoice, InvoiceDetailCallbacks callbacks,
                                     QList<QJsonObject> returns)
{
    auto *popup = new InvoiceDetailPopup(context, app, std::move(currentUserEmail), std::move(invoice),
                                         std::move(callbacks), std::move(returns));
    QPointer<InvoiceDetailPopup> guard(popup);
    popup->open();
    co_await awaitDialog(popup);
    if (guard)
        guard->deleteLater();
}
