/*
 * Builds the checkout side sheet around a CheckoutForm and keeps the two in step. Input runs one
 * way: a section's signal calls a setter on the form, the form's changed() runs refresh(), and
 * refresh() writes the form's state back into the sections, the buttons and the preview.
 * Confirming stores a CheckoutResult in m_result and closes the sheet; showCheckoutPopup() waits
 * for that and hands the values on. The code page and the date picker are awaited in coroutines
 * that may outlive the sheet, so these watch it through a QPointer.
 */
#include "ui/pos/CheckoutPopup.h"

#include "core/AppContext.h"
#include "core/pos/CheckoutPreview.h"
#include "core/pos/CheckoutRules.h"
#include "ui/pos/CheckoutSections.h"
#include "ui/pos/ReceiptPreviewView.h"
#include "core/company/CompanyHolder.h"
#include "core/documents/PrintInvoice.h"
#include "core/format/Cents.h"
#include "ui/widgets/LayoutTools.h"
#include "ui/otp/OTPVerificationPage.h"
#include "core/platform/Clock.h"
#include "core/platform/Logging.h"
#include "core/platform/Notifier.h"
#include "core/session/AuthProvider.h"
#include "ui/shell/CustomNotification.h"
#include "ui/widgets/MoreBelowHint.h"
#include "ui/widgets/PostingDatePicker.h"
#include "ui/style/ShellStyle.h"
#include "ui/style/Icons.h"
#include "ui/style/Palette.h"
#include "ui/style/AppStyle.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Plain text format keeps a name, an invoice number or a message containing "<" or "&" from being
// read as markup. The colour sits in the label's style sheet, so a caller that sets another sheet
// must name the colour again.
QLabel *plainLabel(const QString &text, int px, QFont::Weight weight, const QColor &color, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(ShellStyle::font(px, weight));
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(ShellStyle::rgb(color)));
    return l;
}

// Re-styling repolishes a widget and all its children: only when it changes.
void restyle(QWidget *w, const QString &sheet)
{
    if (w->styleSheet() != sheet)
        w->setStyleSheet(sheet);
}

CheckoutSession sessionOf(const AppContext &ctx)
{
    CheckoutSession s;
    s.fullName = ctx.auth.fullName();
    s.costCenter = ctx.auth.costCenter();
    s.cachedUsers = SalesPerson::fromCachedUsers(ctx.auth.cachedUsers());
    return s;
}

// The default way to authorise a date. The returned function keeps a reference to ctx, so the
// AppContext has to outlive every popup that holds it. It is no coroutine itself: it passes the
// arguments on and returns the page's task.
OtpAuthorisation otpPage(AppContext &ctx)
{
    return [&ctx](QWidget *parent, QString reason, QString userEmail, std::function<void()> onVerified) {
        return showOTPVerificationPage(parent, ctx, std::move(reason), std::move(userEmail), std::move(onVerified));
    };
}

QString switchButtonStyle(const QColor &on)
{
    return QStringLiteral("QPushButton { background: transparent; color: %1; border: none; border-radius: 8px;"
                          " padding: 6px 14px; font-weight: 600; }"
                          "QPushButton:checked { background: %2; color: white; }")
        .arg(ShellStyle::rgb(ShellStyle::kTextMid), ShellStyle::rgb(on));
}

} // namespace

// An empty `otp` falls back to the program's own code page. Without a host window to take its size
// from, the sheet sets 1280 by 800 itself.
CheckoutPopup::CheckoutPopup(AppContext &ctx, CheckoutRequest request, QWidget *anchor, OtpAuthorisation otp)
    : SideSheet(anchor)
    , m_ctx(ctx)
    , m_form(new CheckoutForm(std::move(request), ctx.clock, this))
    , m_otp(otp ? std::move(otp) : otpPage(ctx))
{
    setObjectName(QStringLiteral("CheckoutPopup"));
    if (!host())
        resize(1280, 800);

    buildLayout();
    // start() runs before changed() is connected, so nothing it emits is drawn; the explicit
    // refresh() below draws the started state once. That call uses the widget pointers without a
    // check, so buildLayout() has to come first.
    m_form->start(sessionOf(ctx));
    connect(m_form, &CheckoutForm::changed, this, &CheckoutPopup::refresh);
    refresh();
    placePanel();
}

CheckoutPopup::~CheckoutPopup() = default;

// Works from the sheet's own width and, unlike panelWidthFor(), does not cap the answer. The cast
// drops any fraction.
int CheckoutPopup::popupWidth() const
{
    return static_cast<int>(CheckoutRules::popupWidth(width()));
}

// Asks for the current company at each call, so the order or invoice wording follows a change of
// company at the next refresh().
bool CheckoutPopup::isOrderMode() const
{
    return PrintInvoice::isOrderMode(m_ctx.company.currentCompany());
}

// Builds the panel and wires it to the form. The header, the amount card and the bottom bar stay
// outside the scroll area, so the total and the confirm button remain in view however far the
// sections are scrolled. Connections are made here once; later state reaches the widgets through
// refresh().
void CheckoutPopup::buildLayout()
{
    QFrame *sheetPanel = panel();
    sheetPanel->setObjectName(QStringLiteral("checkoutPanel"));
    sheetPanel->setStyleSheet(QStringLiteral("#checkoutPanel { background: white; }"));
    auto *columns = new QHBoxLayout(sheetPanel);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);

    auto *formSide = new QWidget(sheetPanel);
    auto *form = new QVBoxLayout(formSide);
    form->setContentsMargins(24, 20, 24, 16);
    form->setSpacing(14);
    form->addWidget(buildHeader());
    form->addWidget(buildAmountCard());

    auto *scroll = new QScrollArea(formSide);
    scroll->setObjectName(QStringLiteral("checkoutScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar's room is kept: a line or a reason that makes the form taller
    // than the panel does not narrow every field under the pointer.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("checkoutContent"));
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: white; } #checkoutContent { background: white; }"));
    auto *sections = new QVBoxLayout(content);
    sections->setContentsMargins(0, 0, 6, 0);
    sections->setSpacing(14);
    m_otpCard = new OtpAuthorizationCard(content);
    m_dateSection = new PostingDateSection(content);
    m_remarks = new RemarksSection(content);
    m_salesPerson = new SalesPersonSection(content);
    m_payments = new PaymentPart(content);
    m_notice = plainLabel(QString(), 12, QFont::DemiBold, ShellStyle::kAmber, content);
    m_notice->setObjectName(QStringLiteral("confirmNotice"));
    m_notice->setWordWrap(true);
    sections->addWidget(m_otpCard);
    sections->addWidget(m_dateSection);
    sections->addWidget(m_remarks);
    sections->addWidget(m_salesPerson);
    sections->addWidget(m_payments);
    sections->addWidget(m_notice);
    sections->addStretch(1);
    // Switching to a credit sale and back, or removing a line, never pulls a
    // form scrolled to its end back under the pointer.
    Kit::holdHeight(content);
    scroll->setWidget(content);
    // On a short screen the payment lines start below the fold.
    MoreBelowHint::attach(scroll);
    form->addWidget(scroll, 1);
    form->addWidget(buildBottomBar());

    // Stretch 3 to 2: on a panel 1000 pixels wide the form gets about 600 and the preview about
    // 400, unless a side's minimum width asks for more.
    columns->addWidget(formSide, 3);
    columns->addWidget(buildPreviewPane(), 2);

    // A QCoro task starts at once and keeps running when the returned Task is dropped, so these
    // two lambdas can start a dialog and return. Each coroutine turns a second press away by its
    // own flag.
    connect(m_otpCard, &OtpAuthorizationCard::requestOtp, this, [this] { showOTPVerificationDialog(); });
    connect(m_dateSection, &PostingDateSection::dateFieldPressed, this, [this] { selectDate(); });
    connect(m_remarks, &RemarksSection::remarksEdited, m_form, &CheckoutForm::setRemarks);
    connect(m_salesPerson, &SalesPersonSection::salesPersonChosen, m_form, &CheckoutForm::selectSalesPerson);
    connect(m_payments, &PaymentPart::modeChosen, m_form, &CheckoutForm::setMode);
    connect(m_payments, &PaymentPart::amountEdited, m_form, &CheckoutForm::setAmountText);
    connect(m_payments, &PaymentPart::referenceEdited, m_form, &CheckoutForm::setReferenceText);
    connect(m_payments, &PaymentPart::removeRequested, m_form, &CheckoutForm::removePaymentEntry);
    connect(m_payments, &PaymentPart::addRequested, m_form, &CheckoutForm::addPaymentEntry);

    // Enter in a field must never press a button of the panel by itself.
    for (QPushButton *b : findChildren<QPushButton *>()) {
        // A QPushButton inside a QDialog is auto-default unless told otherwise. This loop has to
        // follow the building of all panes, because findChildren() sees just the buttons that
        // exist by now.
        b->setAutoDefault(false);
        b->setDefault(false);
    }
}

// The title and the badge start empty and are filled by refresh(). Close rejects the dialog, as
// Cancel does, so m_result stays unset and showCheckoutPopup() yields nothing.
QWidget *CheckoutPopup::buildHeader()
{
    auto *header = new QWidget(panel());
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(6);
    m_title = plainLabel(QString(), 22, QFont::Bold, ShellStyle::kTextDark, header);
    m_title->setObjectName(QStringLiteral("checkoutTitle"));
    m_badge = plainLabel(QString(), 12, QFont::DemiBold, ShellStyle::kAccent, header);
    m_badge->setObjectName(QStringLiteral("invoiceBadge"));
    m_badge->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 6px; padding: 3px 8px;")
                               .arg(ShellStyle::rgb(ShellStyle::kAccent), ShellStyle::rgba(ShellStyle::kAccent, 0.1)));
    titles->addWidget(m_title);
    titles->addWidget(m_badge, 0, Qt::AlignLeft);
    row->addLayout(titles, 1);
    m_close = new QToolButton(header);
    m_close->setObjectName(QStringLiteral("closeButton"));
    m_close->setIcon(Icons::icon(Icons::Glyph::Close, 16, ShellStyle::kAccent));
    m_close->setToolTip(QStringLiteral("Close"));
    m_close->setProperty("variant", QStringLiteral("round"));
    m_close->setFixedSize(34, 34);
    row->addWidget(m_close, 0, Qt::AlignTop);
    connect(m_close, &QToolButton::clicked, this, &QDialog::reject);
    return header;
}

// The two sale type buttons are checkable but share no button group; refresh() is what keeps
// exactly one of them checked, from isCreditSale().
QWidget *CheckoutPopup::buildAmountCard()
{
    auto *card = new QFrame(panel());
    card->setObjectName(QStringLiteral("amountCard"));
    card->setStyleSheet(QStringLiteral("#amountCard { background: %1; border-radius: 14px; }")
                            .arg(ShellStyle::rgb(ShellStyle::kAccent)));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(18, 14, 18, 14);
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    m_amountLabel = plainLabel(QString(), 13, QFont::Normal, QColor(Palette::slate300), card);
    m_amountLabel->setObjectName(QStringLiteral("amountLabel"));
    m_amountText = plainLabel(QString(), 26, QFont::Bold, Qt::white, card);
    m_amountText->setObjectName(QStringLiteral("totalAmountText"));
    column->addWidget(m_amountLabel);
    column->addWidget(m_amountText);
    row->addLayout(column, 1);

    auto *sw = new QFrame(card);
    m_switch = sw;
    sw->setObjectName(QStringLiteral("saleTypeSwitch"));
    auto *swRow = new QHBoxLayout(sw);
    swRow->setContentsMargins(4, 4, 4, 4);
    swRow->setSpacing(4);
    m_cashButton = new QPushButton(QStringLiteral("Cash Sale"), sw);
    m_cashButton->setObjectName(QStringLiteral("cashSaleButton"));
    m_creditButton = new QPushButton(QStringLiteral("Credit Sale"), sw);
    m_creditButton->setObjectName(QStringLiteral("creditSaleButton"));
    for (QPushButton *b : {m_cashButton, m_creditButton}) {
        b->setCheckable(true);
        b->setCursor(Qt::PointingHandCursor);
        swRow->addWidget(b);
    }
    m_cashButton->setStyleSheet(switchButtonStyle(ShellStyle::kGreen));
    m_creditButton->setStyleSheet(switchButtonStyle(ShellStyle::kAmber));
    row->addWidget(sw, 0, Qt::AlignVCenter);
    // The buttons show the form's state; a press only asks the form.
    connect(m_cashButton, &QPushButton::clicked, this,
            [this] { m_form->onSaleTypePressed(CheckoutForm::SaleType::Cash); refresh(); });
    // Qt toggles a checkable button before clicked() arrives. A press on the type already chosen,
    // or one the form turns down, would leave the button showing the wrong state, and changed()
    // might not come to correct it. The refresh() after the form's answer sets both buttons back
    // to what the form says.
    connect(m_creditButton, &QPushButton::clicked, this,
            [this] { m_form->onSaleTypePressed(CheckoutForm::SaleType::Credit); refresh(); });
    return card;
}

QWidget *CheckoutPopup::buildBottomBar()
{
    auto *bar = new QWidget(panel());
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 6, 0, 0);
    row->setSpacing(12);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), bar);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_cancel->setMinimumHeight(44);
    m_cancel->setProperty("variant", QStringLiteral("outlined"));
    m_confirm = new QPushButton(bar);
    m_confirm->setObjectName(QStringLiteral("confirmButton"));
    m_confirm->setMinimumHeight(44);
    row->addWidget(m_cancel, 1);
    row->addWidget(m_confirm, 2);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_confirm, &QPushButton::clicked, this, &CheckoutPopup::confirmCheckout);
    return bar;
}

QWidget *CheckoutPopup::buildPreviewPane()
{
    auto *pane = new QFrame(panel());
    pane->setObjectName(QStringLiteral("previewPane"));
    pane->setStyleSheet(QStringLiteral("#previewPane { background: %1; border-left: 1px solid %2; }")
                            .arg(ShellStyle::rgb(ShellStyle::kPanel), ShellStyle::rgb(ShellStyle::kBorder)));
    auto *column = new QVBoxLayout(pane);
    column->setContentsMargins(18, 20, 18, 16);
    column->setSpacing(12);
    m_previewHeader = plainLabel(QString(), 16, QFont::Bold, ShellStyle::kTitleGrey, pane);
    m_previewHeader->setObjectName(QStringLiteral("previewHeader"));
    column->addWidget(m_previewHeader);
    auto *scroll = new QScrollArea(pane);
    scroll->setObjectName(QStringLiteral("previewScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Clears the scroll area and the widget inside its viewport, so the pane's own colour shows
    // behind the receipt.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    m_preview = new ReceiptPreviewView(scroll);
    m_preview->setObjectName(QStringLiteral("receiptPreview"));
    scroll->setWidget(m_preview);
    MoreBelowHint::attach(scroll); // a long sale's preview runs below the pane
    column->addWidget(scroll, 1);
    return pane;
}

// Caps the rule's width at the area: if the rule gave 900 for an area of 800, the panel would get
// 800.
int CheckoutPopup::panelWidthFor(int areaWidth) const
{
    return std::min(static_cast<int>(CheckoutRules::popupWidth(areaWidth)), areaWidth);
}

// Redraws the panel from the form, so it may run at any time after buildLayout() and as often as
// needed. The order and credit flags are read once at the top, so the labels of one pass agree
// with each other.
void CheckoutPopup::refresh()
{
    const CheckoutForm &f = *m_form;
    const CheckoutRequest &in = f.request();
    const bool order = isOrderMode();
    const bool credit = f.isCreditSale();

    m_title->setText(credit ? QStringLiteral("Process Credit Sale") : QStringLiteral("Process Checkout"));
    m_badge->setText(CheckoutRules::invoiceBadge(in.invoiceId));
    m_amountLabel->setText(order ? QStringLiteral("Total Order Amount") : QStringLiteral("Total Invoice Amount"));
    m_amountText->setText(Cents::ugx(in.totalAmount));

    m_switch->setVisible(f.showsSaleTypeSwitch());
    m_cashButton->setChecked(!credit);
    m_creditButton->setChecked(credit);
    restyle(m_switch, QStringLiteral("#saleTypeSwitch { background: white; border-radius: 10px; border: 2px solid %1; }")
                                .arg(credit ? ShellStyle::rgb(ShellStyle::kGreen) : ShellStyle::rgb(ShellStyle::kBorder)));

    m_otpCard->refresh(f.isDateAuthorized(), f.reasonPrefix());
    m_dateSection->refresh(f.isDateAuthorized(), f.isBackdating(), f.selectedDate(), order);
    m_remarks->refresh(f.isBackdating(), f.isCommentsValid(), f.remarks(), CheckoutRules::extractLastPart(in.invoiceId));
    m_salesPerson->refresh(m_ctx.auth.isAdminOrManager(), f.users(), f.selectedSalesPerson(),
                           f.isLoadingUsers());
    m_payments->refresh(f, order);
    // Names what stops the sale, and only while something does.
    const QString blocker = f.confirmBlocker();
    m_notice->setVisible(!blocker.isEmpty());
    m_notice->setText(blocker);

    const bool enabled = f.canConfirm();
    // Credit is tested before order: a credit sale in order mode reads "Process Credit Sale", not
    // "Place Order".
    m_confirm->setText(credit  ? QStringLiteral("Process Credit Sale")
                       : order ? QStringLiteral("Place Order")
                               : QStringLiteral("Submit Payment"));
    m_confirm->setEnabled(enabled);
    // Disabled wins over the sale type. A credit sale that cannot be confirmed yet gets "disabled"
    // and turns to "warning" once it can; a cash sale turns to "success".
    AppStyle::setVariant(m_confirm, "variant", !enabled ? "disabled" : credit ? "warning" : "success");

    m_previewHeader->setText(order ? QStringLiteral("Order Preview") : QStringLiteral("Receipt Preview"));
    refreshPreview();
}

// Rebuilds the blocks from the whole form, with the clock read at that moment; the time handed to
// the preview is that of the last refresh().
void CheckoutPopup::refreshPreview()
{
    const CompanyInfo company = m_ctx.company.currentCompany();
    m_preview->setBlocks(CheckoutPreview::build(*m_form, company, m_ctx.clock.now()));
}

void CheckoutPopup::confirmCheckout()
{
    // The button is disabled while the form is not ready; a queued click that
    // arrives after it changed must not slip through.
    if (!m_form->canConfirm() || m_result)
        return;
    // Stored before accept(), because closing the sheet lets showCheckoutPopup() go on and read
    // it. From here on the m_result test above turns further clicks away, so one sheet gives one
    // result.
    m_result = m_form->result();
    accept();
}

// Runs the code page and unlocks the date in the form. A session without an e-mail ends it with an
// error before m_otpOpen is set, so a later press can try again.
QCoro::Task<> CheckoutPopup::showOTPVerificationDialog()
{
    if (m_otpOpen)
        co_return;
    // The sheet can be deleted while the code page is awaited. This pointer is null then, and both
    // the callback and the code after the await test it before they touch a member.
    QPointer<CheckoutPopup> self(this);
    const QString email = m_ctx.auth.user();
    if (email.isEmpty()) {
        const QString message = QStringLiteral("User email not found. Please login again.");
        m_ctx.notifier.error(message, 3000);
        co_return;
    }
    const QString reason = m_form->reasonPrefix();
    qCInfo(lcCheckoutPopup).noquote() << LogSym::Start << "Requesting date authorisation";
    m_otpOpen = true;
    std::function<void()> onVerified = [self] {
        if (self)
            self->m_form->authorizeDate();
    };
    // A copy in the coroutine's own frame keeps the function alive while it is awaited, even if
    // the sheet that owns m_otp is deleted.
    OtpAuthorisation otp = m_otp;
    const bool verified = co_await otp(this, reason, email, std::move(onVerified));
    if (!self)
        co_return;
    m_otpOpen = false;
    // authorizeDate() can run twice for one code, first through onVerified and again here, so it
    // has to stay harmless when repeated. This second call covers a page that answers true without
    // having called back.
    if (verified) {
        qCInfo(lcCheckoutPopup).noquote() << LogSym::Ok << "Date selection authorised";
        m_form->authorizeDate();
    }
}

// Does nothing while the date is locked or a picker is already open. The chosen date reaches the
// form through onDate; the end of the await tells just that the picker is done, and a picker
// closed without a choice leaves the form's date alone.
QCoro::Task<> CheckoutPopup::selectDate()
{
    if (!m_form->isDateAuthorized() || m_pickerOpen)
        co_return;
    QPointer<CheckoutPopup> self(this);
    m_pickerOpen = true;
    PostingDatePicker::DateAction onDate = [self](const QDateTime &date) {
        if (self)
            self->m_form->selectDate(date);
    };
    std::optional<QDateTime> initial = m_form->selectedDate();
    co_await showPostingDatePicker(this, m_ctx.clock, std::move(initial), std::move(onDate));
    if (self)
        m_pickerOpen = false;
}

void CheckoutPopup::showEvent(QShowEvent *event)
{
    SideSheet::showEvent(event);
    // The focus goes to the sheet itself, not to one of its fields or buttons.
    setFocus(Qt::PopupFocusReason);
}

QCoro::Task<std::optional<CheckoutResult>> showCheckoutPopup(AppContext &ctx, QWidget *context, CheckoutRequest request,
                                                             OnCheckout onCheckout, OtpAuthorisation otp)
{
    const QList<CachedUser> cached = ctx.auth.cachedUsers();
    // Replaces any sales persons the caller put into the request.
    request.salesPersons = SalesPerson::fromCachedUsers(cached);
    qCInfo(lcCheckoutPopup).noquote() << LogSym::Info << "User:" << ctx.auth.user()
                                      << "; cost centre:" << ctx.auth.costCenter()
                                      << "; admin or manager:" << ctx.auth.isAdminOrManager()
                                      << "; cached users:" << cached.size();
    for (const SalesPerson &p : request.salesPersons)
        qCDebug(lcCheckoutPopup).noquote() << "  " << p.fullName << "|" << p.costCenter.value_or(QStringLiteral("-"));

    // Copied before the request is moved into the popup, because onCheckout needs it after the
    // sheet has closed.
    const QString invoiceId = request.invoiceId;
    auto *popup = new CheckoutPopup(ctx, std::move(request), context, std::move(otp));
    QPointer<CheckoutPopup> guard(popup);
    const int closed = co_await openSideSheet(popup);
    // The close code is not consulted: a stored result is what tells a confirmed sheet from a
    // cancelled one. A sheet that is already deleted counts as cancelled, since `result` then
    // stays empty.
    Q_UNUSED(closed);
    std::optional<CheckoutResult> result;
    if (guard)
        result = guard->checkoutResult();
    if (!result)
        co_return std::nullopt;

    if (onCheckout) {
        // Copies, because `result` itself is still returned to the caller once onCheckout has
        // finished.
        const double paid = result->paidAmount;
        QString id = invoiceId;
        QList<PaymentEntry> entries = result->paymentEntries;
        QDateTime date = result->date;
        QString remarks = result->remarks;
        std::optional<QString> person = result->assignedSalesPerson;
        co_await onCheckout(paid, std::move(id), std::move(entries), std::move(date), std::move(remarks),
                            std::move(person));
    }
    co_return result;
}
