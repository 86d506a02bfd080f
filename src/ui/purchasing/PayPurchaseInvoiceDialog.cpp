/*
 * Runs a modal dialog that pays either one purchase invoice or a supplier directly, and shows a
 * small closing card instead when the invoice is already paid. User input lands in a few members
 * (amount, method, dates, error text), and the handlers then call refresh(), which redraws the
 * widgets from them. SupplierPayment reads amounts, builds the requests and judges the replies.
 * show() creates the dialog and disposes of it, while coroutines started by the form use a
 * QPointer and m_closed to tell whether there is still a form to update. processPayment() copies
 * what the outcome needs before it sends, so the result is reported even after the dialog has
 * closed.
 */
#include "ui/purchasing/PayPurchaseInvoiceDialog.h"

#include "core/format/TypedFigure.h"
#include "ui/widgets/LayoutTools.h"

#include "core/platform/LateOutcome.h"
#include "core/AppContext.h"
#include "core/format/Json.h"
#include "core/format/Cents.h"
#include "ui/widgets/ReadFailedView.h"
#include "ui/widgets/LayerArea.h"
#include "ui/widgets/FlowLayout.h"
#include "core/platform/Clock.h"
#include "core/platform/Logging.h"
#include "core/platform/Notifier.h"
#include "ui/style/Icons.h"
#include "core/purchasing/SupplierPayment.h"
#include "core/session/AuthProvider.h"
#include "ui/widgets/BusySpinner.h"
#include "ui/widgets/DialogAwait.h"
#include "ui/widgets/GivingScrollArea.h"
#include "ui/widgets/PostingDatePicker.h"
#include "ui/style/ShellStyle.h"
#include "ui/style/Palette.h"
#include "ui/style/Tones.h"

#include <QHBoxLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Red marks errors and money due, green a paid or fully covered invoice, amber a partial payment.
const QColor kRed(Palette::red700);
const QColor kGreen(Palette::green800);
const QColor kAmberText(Palette::ochre);

// The locale is fixed, so month names stay English whatever the system language, and the day has
// two digits, as in "Mar 05".
QString screenDate(const QDate &d)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(d, QStringLiteral("MMM dd, yyyy"));
}

// Labels wrap by default, and callers that need a single line switch it off. A caller that sets
// its own style sheet replaces this one whole, so it must state the text colour again.
QLabel *label(const QString &text, int px, QFont::Weight weight, const QColor &colour, QWidget *parent = nullptr)
{
    auto *l = new QLabel(text, parent);
    l->setFont(ShellStyle::font(px, weight));
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(ShellStyle::rgb(colour)));
    l->setWordWrap(true);
    return l;
}

// Returns the framed box and hands its layout back through `column`, which must not be null; the
// caller fills that layout. An empty title adds no heading, leaving the first row to the caller.
QWidget *section(const QString &title, QVBoxLayout **column)
{
    auto *box = new QFrame;
    box->setObjectName(QStringLiteral("PaySection"));
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(16, 14, 16, 14);
    v->setSpacing(10);
    if (!title.isEmpty())
        v->addWidget(label(title, 14, QFont::DemiBold, ShellStyle::kTextDark));
    *column = v;
    return box;
}

// The dialog's one style sheet for its fixed parts; labels, chips and the
// status lines carry colours that follow the payment.
QString dialogSheet()
{
    // Palette::sheet gets the text first, with its @white marks, and arg() then fills %1 to %5:
    // panel, border, accent, dark text, muted text. The single arg() call with five strings
    // replaces them in one pass, so the order of the arguments must follow the numbers. The
    // selectors are object names, so renaming a widget in a builder drops its style.
    return Palette::sheet(QStringLiteral(
               "#PaySection { background: %1; border: 1px solid %2; border-radius: 12px; }"
               "#PayHeader { background: %3; border-top-left-radius: 16px; border-top-right-radius: 16px; }"
               "QPushButton#PayCloseButton { background: @white/0.15; border: none; border-radius: 18px; }"
               "QFrame#PayDivider { color: %2; }"
               "#PayContent QLineEdit, #PayContent QPlainTextEdit { background: white; border: 1px solid %2; border-radius: 10px;"
               " padding: 8px 10px; color: %4; }"
               "#PayContent QLineEdit:disabled, #PayContent QPlainTextEdit:disabled { color: %5; }"
               "QPushButton#PostingDateRow, QPushButton#ReferenceDateRow { text-align: left; padding: 8px 12px; background: white;"
               " border: 1px solid %2; border-radius: 10px; color: %4; }"
               "QPushButton#PostingDateRow:disabled, QPushButton#ReferenceDateRow:disabled { color: %5; }"
               "#PayActionBar { border-top: 1px solid %2; }"
               "#PayContent { background: white; }"))
        .arg(ShellStyle::rgb(ShellStyle::kPanel), ShellStyle::rgb(ShellStyle::kBorder), ShellStyle::rgb(ShellStyle::kAccent),
             ShellStyle::rgb(ShellStyle::kTextDark), ShellStyle::rgb(ShellStyle::kMuted));
}

} // namespace

// Ends in one of two forms: the paid card, or the payment form with its starting amount. The
// amount and the methods must be set before buildForm(), because the amount field and the chips
// are filled from them while they are built.
PayPurchaseInvoiceDialog::PayPurchaseInvoiceDialog(QWidget *context, AppContext &ctx, Args args)
    : BarrierDialog(context, false), m_ctx(ctx), m_args(std::move(args))
{
    setObjectName(QStringLiteral("PayPurchaseInvoiceDialog"));
    setStyleSheet(dialogSheet());
    // Today comes from the application's clock, the same one the date setters compare with, so the
    // starting dates always pass their rule that no day may lie ahead.
    const QDate today = m_ctx.clock.today();
    m_postingDate = today;
    m_referenceDate = today;

    // On this path none of the form's widgets are built. That is why refresh() and
    // processPayment() turn back as soon as m_paidView is set.
    if (m_args.invoice && isInvoicePaid()) {
        setCardWidth(420);
        m_paidView = buildPaidView();
        body()->addWidget(m_paidView);
        return;
    }

    // The amount starts at the figure due, to the cent, and the field shows it so, fraction and all.
    if (isDirectPayment()) {
        // A missing, zero or negative default starts the amount at 0, which leaves the field empty
        // with its placeholder. A positive one is rounded to the cent, for example 1500.456 to
        // 1500.46, and refresh() rounds the same figure again to see whether the amount is still
        // the one due.
        if (m_args.defaultAmount && *m_args.defaultAmount > 0)
            m_amount = Cents::rounded(*m_args.defaultAmount);
        else
            m_amount = 0.0;
    } else {
        m_amount = outstandingAmount();
    }
    m_paymentMethods = m_args.paymentMethods;

    const int width = 760;
    setCardWidth(width);
    body()->setContentsMargins(0, 0, 0, 0);
    body()->setSpacing(0);
    body()->addWidget(buildForm());
    // The card's width follows the scale, cut to whole pixels: at 0.9 it is 684 wide and at 1.0 it
    // is 760.
    animateOpening(0.9, 500, QEasingCurve::OutCubic, [this, width](double scale) { setCardWidth(int(width * scale)); });

    // Asked for only when the opener gave no methods. The zero timer starts the request from the
    // event loop, after construction, and having `this` as its context drops the call if the
    // dialog is destroyed first.
    if (m_paymentMethods.isEmpty())
        QTimer::singleShot(0, this, [this] { fetchPaymentMethods(); });
    // Must come after buildForm(), since refresh() uses the form's widgets without testing them.
    refresh();
}

// The strings, lists and callback are taken by value because a coroutine's reference parameters
// would not be kept alive across its suspension. `ctx` is still a reference, so it must outlive
// the dialog and this task.
QCoro::Task<> PayPurchaseInvoiceDialog::show(QString baseUrl, QWidget *context, AppContext &ctx,
                                             std::optional<QJsonObject> invoice, OnSuccess onSuccess,
                                             QList<QJsonObject> paymentMethods, std::optional<QString> supplierName,
                                             std::optional<double> defaultAmount)
{
    Args args{std::move(baseUrl), std::move(invoice), std::move(onSuccess), std::move(paymentMethods),
              std::move(supplierName), defaultAmount};
    // The dialog can be destroyed along with its parent while it is awaited; the QPointer then
    // turns null and the cleanup below is skipped.
    QPointer<PayPurchaseInvoiceDialog> dialog = new PayPurchaseInvoiceDialog(context, ctx, std::move(args));
    dialog->open();
    // The result code is dropped: the opener learns of a payment through onSuccess, not from how
    // the dialog was closed.
    const int result = co_await awaitDialog(dialog.data());
    Q_UNUSED(result);
    // deleteLater() waits for the event loop, so the dialog is not destroyed beneath one of its
    // own handlers that is still running.
    if (dialog)
        dialog->deleteLater();
}

// Without an invoice the answer is false, so a direct payment never ends in the paid card.
bool PayPurchaseInvoiceDialog::isInvoicePaid() const
{
    return m_args.invoice && SupplierPayment::isInvoicePaid(*m_args.invoice);
}

// Gives 0.0 without an invoice. updateAmount() passes that on for direct payments together with
// the flag that says there is no invoice balance.
double PayPurchaseInvoiceDialog::outstandingAmount() const
{
    return m_args.invoice ? SupplierPayment::outstandingAmount(*m_args.invoice) : 0.0;
}

QString PayPurchaseInvoiceDialog::invoiceName() const
{
    return m_args.invoice ? SupplierPayment::invoiceName(*m_args.invoice) : QString();
}

QString PayPurchaseInvoiceDialog::partyName() const
{
    return SupplierPayment::partyName(m_args.supplierName);
}

// Closing does not destroy the object at once, so a QPointer alone would still look valid to a
// waiting coroutine. m_closed fills that gap, and it is set before the base class runs so that
// whatever closing sets off already sees the dialog as closed.
void PayPurchaseInvoiceDialog::done(int result)
{
    m_closed = true;
    BarrierDialog::done(result);
}

QWidget *PayPurchaseInvoiceDialog::buildPaidView()
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("AlreadyPaidView"));
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(8, 8, 8, 4);
    v->setSpacing(12);
    auto *mark = new QLabel;
    mark->setPixmap(Icons::pixmap(Icons::Glyph::CheckBadge, 72, kGreen));
    mark->setAlignment(Qt::AlignCenter);
    v->addWidget(mark);
    QLabel *title = label(QStringLiteral("Invoice Already Paid"), 20, QFont::Bold, ShellStyle::kTextDark);
    title->setAlignment(Qt::AlignCenter);
    v->addWidget(title);
    QLabel *name = label(invoiceName(), 14, QFont::Medium, ShellStyle::kTextMid);
    name->setObjectName(QStringLiteral("PaidInvoiceName"));
    name->setAlignment(Qt::AlignCenter);
    v->addWidget(name);
    auto *close = new QPushButton(QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("PaidCloseButton"));
    close->setMinimumHeight(44);
    close->setProperty("variant", QStringLiteral("success"));
    // Accepted here means only that the card was dismissed: no payment was made and onSuccess is
    // not called.
    connect(close, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    v->addWidget(close);
    return w;
}

// The title and the chip follow the kind of payment: a direct one names the supplier, the other
// names the invoice.
QWidget *PayPurchaseInvoiceDialog::buildHeader()
{
    auto *header = new QFrame;
    header->setObjectName(QStringLiteral("PayHeader"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(24, 18, 16, 18);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(6);
    QLabel *title = label(isDirectPayment() ? QStringLiteral("Pay Supplier") : QStringLiteral("Pay Purchase Invoice"), 20,
                          QFont::Bold, Qt::white);
    title->setWordWrap(false);
    texts->addWidget(title);
    QLabel *chip = label(isDirectPayment() ? partyName() : invoiceName(), 12, QFont::DemiBold, Qt::white);
    chip->setObjectName(QStringLiteral("PayHeaderChip"));
    chip->setWordWrap(false);
    // Replaces the sheet that label() set, so the text colour is given again.
    chip->setStyleSheet(Palette::sheet(QStringLiteral("color: white; background: @white/0.18; border-radius: 10px; padding: 3px 10px;")));
    // Maximum keeps the chip no wider than its text needs, instead of letting it stretch across
    // the header.
    chip->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    texts->addWidget(chip, 0, Qt::AlignLeft);
    row->addLayout(texts);
    row->addStretch(1);
    m_close = new QPushButton;
    m_close->setObjectName(QStringLiteral("PayCloseButton"));
    m_close->setIcon(Icons::icon(Icons::Glyph::Close, 20, Qt::white));
    m_close->setFixedSize(36, 36);
    m_close->setToolTip(QStringLiteral("Close"));
    connect(m_close, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    row->addWidget(m_close, 0, Qt::AlignTop);
    return header;
}

// Builds the figure due, the amount field, its badge and the line below it. The badge and the line
// start empty; refresh() gives them text, colour and visibility.
QWidget *PayPurchaseInvoiceDialog::buildAmountSection()
{
    QVBoxLayout *v = nullptr;
    // No title is passed because the heading differs between the two kinds of payment and is added
    // in the branches below.
    QWidget *box = section(QString(), &v);
    if (isDirectPayment()) {
        v->addWidget(label(QStringLiteral("Payment to Supplier"), 14, QFont::DemiBold, ShellStyle::kTextDark));
        // The line appears only for a positive default, the same test the constructor uses for the
        // starting amount, so line and field agree at the start.
        if (m_args.defaultAmount && *m_args.defaultAmount > 0) {
            QLabel *due = label(QStringLiteral("Outstanding Amount: ") + Cents::ugx(*m_args.defaultAmount), 13, QFont::Medium, kRed);
            due->setObjectName(QStringLiteral("DirectOutstandingLine"));
            v->addWidget(due);
        }
    } else {
        v->addWidget(label(QStringLiteral("Outstanding Balance"), 13, QFont::Medium, ShellStyle::kTextMid));
        QLabel *amount = label(Cents::ugx(outstandingAmount()), 28, QFont::Bold, ShellStyle::kTextDark);
        amount->setObjectName(QStringLiteral("OutstandingBalance"));
        v->addWidget(amount);
        auto *line = new QFrame;
        line->setFrameShape(QFrame::HLine);
        line->setObjectName(QStringLiteral("PayDivider"));
        v->addWidget(line);
    }
    v->addWidget(label(QStringLiteral("Payment Amount"), 13, QFont::Medium, ShellStyle::kTextMid));
    auto *fieldRow = new QHBoxLayout;
    fieldRow->setSpacing(8);
    m_amountField = new QLineEdit;
    m_amountField->setObjectName(QStringLiteral("PaymentAmountField"));
    m_amountField->setFont(ShellStyle::font(16, QFont::DemiBold));
    m_amountField->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    auto *prefix = new QLabel(QStringLiteral("UGX "));
    prefix->setFont(ShellStyle::font(16, QFont::DemiBold));
    fieldRow->addWidget(prefix);
    fieldRow->addWidget(m_amountField, 1);
    if (isDirectPayment())
        m_amountField->setPlaceholderText(QStringLiteral("0"));
    // This text does not pass through updateAmount(), so m_isFullPayment and m_remainingAmount
    // keep their initial values until the first edit.
    if (m_amount && *m_amount > 0)
        m_amountField->setText(SupplierPayment::fieldText(*m_amount));
    m_badge = label(QString(), 11, QFont::DemiBold, Qt::white);
    m_badge->setObjectName(QStringLiteral("AmountBadge"));
    m_badge->setWordWrap(false);
    // The field keeps its width as the badge comes and goes.
    Kit::keepRoom(m_badge);
    fieldRow->addWidget(m_badge);
    v->addLayout(fieldRow);
    m_paymentLine = label(QString(), 12, QFont::Medium, kGreen);
    m_paymentLine->setObjectName(QStringLiteral("PaymentLine"));
    // One line whose room is kept: nothing below moves as an amount is typed.
    m_paymentLine->setWordWrap(false);
    // The height comes from the label's own font, which label() has already set, so the row is as
    // high when empty as when filled.
    m_paymentLine->setFixedHeight(m_paymentLine->fontMetrics().height() + 2);
    Kit::keepRoom(m_paymentLine);
    v->addWidget(m_paymentLine);
    // textEdited reports the user's edits only, not setText(). That lets updateAmount() correct
    // the field without calling itself again.
    connect(m_amountField, &QLineEdit::textEdited, this, &PayPurchaseInvoiceDialog::updateAmount);
    return box;
}

// `text` is not shown; it only picks the object name that the style sheet matches. Anything but
// the exact words "Select Posting Date" yields the reference row. The visible date is written by
// refresh(), and the caller connects the button it gets back.
QWidget *PayPurchaseInvoiceDialog::buildDateRow(const QString &text, QPushButton **button)
{
    auto *b = new QPushButton;
    b->setObjectName(text == QLatin1String("Select Posting Date") ? QStringLiteral("PostingDateRow") : QStringLiteral("ReferenceDateRow"));
    b->setIcon(QIcon(Icons::pixmap(Icons::Glyph::Calendar, 18, ShellStyle::kAccent)));
    b->setMinimumHeight(44);
    *button = b;
    return b;
}

QWidget *PayPurchaseInvoiceDialog::buildActionBar()
{
    auto *bar = new QFrame;
    bar->setObjectName(QStringLiteral("PayActionBar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(24, 14, 24, 16);
    row->setSpacing(12);
    m_cancel = new QPushButton(QStringLiteral("Cancel"));
    m_cancel->setObjectName(QStringLiteral("PayCancelButton"));
    m_cancel->setMinimumHeight(46);
    m_cancel->setProperty("variant", QStringLiteral("outlined"));
    // Like the header's close control, also while the payment posts: the
    // payment goes on without the dialog and its outcome is still told.
    connect(m_cancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    m_pay = new QPushButton;
    m_pay->setObjectName(QStringLiteral("PayButton"));
    m_pay->setMinimumHeight(46);
    m_pay->setProperty("variant", QStringLiteral("success"));
    // A layout inside the button centres the spinner on its face. refresh() empties the button's
    // text while the spinner shows, so the two do not overlap.
    auto *payLayout = new QHBoxLayout(m_pay);
    payLayout->setContentsMargins(0, 0, 0, 0);
    m_paySpinner = new BusySpinner(22, Qt::white, m_pay);
    payLayout->addWidget(m_paySpinner, 0, Qt::AlignCenter);
    m_paySpinner->hide();
    // The coroutine starts at the call and goes on although the returned task is dropped, so
    // nothing here waits for the payment.
    connect(m_pay, &QPushButton::clicked, this, [this] { processPayment(); });
    // Stretches of 1 and 2 give Pay about twice the width of Cancel.
    row->addWidget(m_cancel, 1);
    row->addWidget(m_pay, 2);
    return bar;
}

// Stacks the header, the scrolling fields and the action bar; only the middle part scrolls, so Pay
// and Cancel stay in view.
QWidget *PayPurchaseInvoiceDialog::buildForm()
{
    auto *form = new QWidget;
    auto *outer = new QVBoxLayout(form);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(buildHeader());

    // The form asks for most of the window's height, but gives way when the
    // card is given less: the footer then stays below it.
    QWidget *host = parentWidget() ? parentWidget()->window() : nullptr;
    // Takes the window's height less 260, held between 260 and 560. A height of 900 gives 640 and
    // is cut to 560, 700 gives 440, and 500 gives 240 and is raised to 260. Without a parent the
    // height counts as 800, which gives 540.
    auto *scroll = new GivingScrollArea(std::min(560, std::max(260, (host ? LayerArea::of(host).height() : 800) - 260)));
    m_scroll = scroll;
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("PayContent"));
    auto *v = new QVBoxLayout(content);
    v->setContentsMargins(24, 18, 24, 18);
    v->setSpacing(14);
    v->addWidget(buildAmountSection());

    QVBoxLayout *dateColumn = nullptr;
    QWidget *dateBox = section(QStringLiteral("Posting Date"), &dateColumn);
    dateColumn->addWidget(buildDateRow(QStringLiteral("Select Posting Date"), &m_postingDateButton));
    connect(m_postingDateButton, &QPushButton::clicked, this, [this] { selectPostingDate(); });
    v->addWidget(dateBox);

    QVBoxLayout *methodColumn = nullptr;
    // Spinner, message, failure view and chips all live in this one box; refresh() picks which of
    // them is seen.
    m_methodsBox = section(QStringLiteral("Select Payment Method"), &methodColumn);
    m_methodsSpinner = new BusySpinner(24, ShellStyle::kAccent);
    methodColumn->addWidget(m_methodsSpinner, 0, Qt::AlignHCenter);
    m_methodsMessage = label(QStringLiteral("No payment methods available"), 13, QFont::Medium, ShellStyle::kTextMid);
    m_methodsMessage->setObjectName(QStringLiteral("NoMethodsMessage"));
    methodColumn->addWidget(m_methodsMessage);
    m_methodsFailed = new ReadFailedView(QStringLiteral("payment methods"), nullptr, ReadFailedView::Size::Inline);
    connect(m_methodsFailed, &ReadFailedView::retryRequested, this, [this] {
        // Stops a second request while one is under way, and keeps the list of methods from being
        // replaced while a payment is being sent.
        if (!m_isLoadingMethods && !m_isProcessing)
            fetchPaymentMethods();
    });
    methodColumn->addWidget(m_methodsFailed);
    m_chipsArea = new QWidget;
    m_chipsArea->setAttribute(Qt::WA_TranslucentBackground);
    // Constructed with the widget as its parent, the layout installs itself there; rebuildChips()
    // reaches it through layout().
    new FlowLayout(m_chipsArea, 10, 10);
    methodColumn->addWidget(m_chipsArea);
    v->addWidget(m_methodsBox);

    QVBoxLayout *refColumn = nullptr;
    m_referenceBox = section(QStringLiteral("Payment Details (Optional)"), &refColumn);
    refColumn->addWidget(label(QStringLiteral("Reference Number"), 12, QFont::Medium, ShellStyle::kTextMid));
    m_referenceField = new QLineEdit;
    m_referenceField->setObjectName(QStringLiteral("ReferenceNumberField"));
    m_referenceField->setPlaceholderText(QStringLiteral("Cheque number, transaction ID, etc."));
    refColumn->addWidget(m_referenceField);
    refColumn->addWidget(label(QStringLiteral("Reference Date"), 12, QFont::Medium, ShellStyle::kTextMid));
    refColumn->addWidget(buildDateRow(QStringLiteral("Reference Date"), &m_referenceDateButton));
    connect(m_referenceDateButton, &QPushButton::clicked, this, [this] { selectReferenceDate(); });
    refColumn->addWidget(label(QStringLiteral("Remarks"), 12, QFont::Medium, ShellStyle::kTextMid));
    m_remarksField = new QPlainTextEdit;
    m_remarksField->setObjectName(QStringLiteral("RemarksField"));
    m_remarksField->setPlaceholderText(QStringLiteral("Add payment notes..."));
    // Room for two lines of text plus 26 pixels: with a line spacing of 17 the field is 60 high.
    m_remarksField->setFixedHeight(2 * m_remarksField->fontMetrics().lineSpacing() + 26);
    refColumn->addWidget(m_remarksField);
    // Kept in place before a method is chosen: choosing one moves nothing below.
    Kit::keepRoom(m_referenceBox);
    v->addWidget(m_referenceBox);

    m_errorLabel = label(QString(), 13, QFont::Medium, kRed);
    m_errorLabel->setObjectName(QStringLiteral("PayErrorBox"));
    m_errorLabel->setStyleSheet(QStringLiteral("color: %1; background: %2; border: 1px solid %3; border-radius: 10px; padding: 10px 12px;")
                                    .arg(ShellStyle::rgb(kRed), ShellStyle::rgba(kRed, 0.06), ShellStyle::rgba(kRed, 0.3)));
    v->addWidget(m_errorLabel);
    v->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);
    outer->addWidget(buildActionBar());
    // Needs m_chipsArea, so it comes after the fields. With no methods from the opener it makes no
    // chips, and fetchPaymentMethods() calls it again once a list has arrived.
    rebuildChips();
    return form;
}

// Makes one chip for each method, in list order. Chip i stands for entry i of m_paymentMethods,
// and selectMethod() and refresh() rely on that, so whoever replaces the list must call this
// before the next refresh.
void PayPurchaseInvoiceDialog::rebuildChips()
{
    if (!m_chipsArea)
        return;
    // Deletes the old buttons at once, which also takes them out of the layout. The list is
    // cleared next so that no dangling pointers remain, and this must not be called from a chip's
    // own click handler.
    qDeleteAll(m_chips);
    m_chips.clear();
    for (int i = 0; i < m_paymentMethods.size(); ++i) {
        const QString name = Json::anyText(m_paymentMethods.at(i).value(QLatin1String("name")));
        auto *chip = new QPushButton(SupplierPayment::methodLabel(name), m_chipsArea);
        chip->setObjectName(QStringLiteral("MethodChip"));
        chip->setProperty("methodName", name);
        chip->setMinimumHeight(40);
        chip->setCursor(Qt::PointingHandCursor);
        // As wide chosen (in its heavier face) as not: the width its text
        // takes in that face, with its icon, padding and border; choosing a
        // method moves no other chip.
        chip->ensurePolished();
        // Read after the chip is polished, so that a font set by a style sheet is the one
        // measured.
        QFont heavier = chip->font();
        heavier.setWeight(QFont::DemiBold);
        // Adds 66 pixels to the bold text width, so a text 70 wide gets a chip of 136. The 18 is
        // the icon size, the 16 the side padding and the 2 both borders as refresh() styles them;
        // a change there has to be matched here.
        chip->setFixedWidth(QFontMetrics(heavier).horizontalAdvance(chip->text()) + 18 + 6 + 2 * 16 + 2 + 8);
        // The index is captured by value, since the loop variable is gone by the time of a click.
        connect(chip, &QPushButton::clicked, this, [this, i] { selectMethod(i); });
        m_chipsArea->layout()->addWidget(chip);
        m_chips.append(chip);
    }
}

// Shows the spinner, waits for the reply, then either takes over the new list or keeps the reason
// for the failure. It runs at the start when the list is empty, or from the retry button, which is
// shown only while the list is empty, so no chosen index can point into a list that gets replaced.
QCoro::Task<> PayPurchaseInvoiceDialog::fetchPaymentMethods()
{
    QPointer<PayPurchaseInvoiceDialog> self(this);
    m_isLoadingMethods = true;
    refresh();
    ApiRequest req = SupplierPayment::modesRequest(m_args.baseUrl, m_ctx.auth.apiCredentials());
    const ApiReply reply = co_await m_ctx.api.send(std::move(req));
    // The dialog may have been destroyed or closed during the wait. `self` is tested first because
    // m_closed is itself a member.
    if (!self || m_closed)
        co_return;
    // Success depends on whether a list could be read, not on its length: an empty list counts as
    // an answer and leads to "No payment methods available" instead of the failure view.
    if (const auto methods = SupplierPayment::readPaymentMethods(reply)) {
        m_paymentMethods = *methods;
        m_methodsReadError.clear();
        rebuildChips();
    } else {
        // A reply can succeed and still hold no list; it carries no error text then, so one is
        // supplied.
        m_methodsReadError = reply.ok() ? QStringLiteral("The answer holds no list of methods") : reply.errorMessage;
        qCWarning(lcPurchasing).noquote() << LogSym::Warn << "Error fetching payment methods:" << m_methodsReadError;
    }
    // Cleared after both branches; otherwise the spinner would stay and the retry button would do
    // nothing.
    m_isLoadingMethods = false;
    refresh();
}

// Runs on each edit. SupplierPayment::updateAmount() works out the amount, the remainder and
// whether the payment is full, and may ask for another text in the field; the results are stored
// together so that refresh() sees a matching set.
void PayPurchaseInvoiceDialog::updateAmount(const QString &text)
{
    const SupplierPayment::AmountUpdate u = SupplierPayment::updateAmount(text, isDirectPayment(), outstandingAmount());
    m_amount = u.amount;
    m_remainingAmount = u.remaining;
    m_isFullPayment = u.fullPayment;
    // Written only when it differs, because setText() moves the cursor to the end and drops the
    // undo history. It comes before refresh(), which reads the field's text again to look for a
    // problem.
    if (u.replaceText && m_amountField->text() != *u.replaceText)
        m_amountField->setText(*u.replaceText);
    refresh();
}

// Ignored while a payment is being sent and for an index outside the list. processPayment()
// depends on this check when it looks the method up by index.
void PayPurchaseInvoiceDialog::selectMethod(int index)
{
    if (m_isProcessing || index < 0 || index >= m_paymentMethods.size())
        return;
    m_selectedMethod = index;
    clearError();
    refresh();
}

// An invalid day or one after today is ignored and the earlier date stays. Today itself is
// accepted.
void PayPurchaseInvoiceDialog::setPostingDate(const QDate &day)
{
    if (day.isValid() && day <= m_ctx.clock.today())
        m_postingDate = day;
    refresh();
}

// Holds the reference date to the same limit as the posting date: a valid day, no later than
// today.
void PayPurchaseInvoiceDialog::setReferenceDate(const QDate &day)
{
    if (day.isValid() && day <= m_ctx.clock.today())
        m_referenceDate = day;
    refresh();
}

QCoro::Task<> PayPurchaseInvoiceDialog::selectPostingDate()
{
    if (m_isProcessing)
        co_return;
    QPointer<PayPurchaseInvoiceDialog> self(this);
    // The picker keeps this callback, so it holds a QPointer rather than `this` and does nothing
    // if the dialog has gone.
    PostingDatePicker::DateAction onDate = [self](const QDateTime &d) {
        if (self)
            self->setPostingDate(d.date());
    };
    // The picker wants a date with a time, but only the date is read back. Noon stays clear of
    // midnight, which some time zones skip when their clocks change.
    const QDateTime initial(m_postingDate, QTime(12, 0));
    co_await showPostingDatePicker(this, m_ctx.clock, initial, std::move(onDate));
}

QCoro::Task<> PayPurchaseInvoiceDialog::selectReferenceDate()
{
    if (m_isProcessing)
        co_return;
    QPointer<PayPurchaseInvoiceDialog> self(this);
    PostingDatePicker::DateAction onDate = [self](const QDateTime &d) {
        if (self)
            self->setReferenceDate(d.date());
    };
    const QDateTime initial(m_referenceDate, QTime(12, 0));
    co_await showPostingDatePicker(this, m_ctx.clock, initial, std::move(onDate));
}

// Stores the message, starts its five-second life and redraws. The scrolling waits for the next
// turn of the event loop, when the error box has been laid out.
void PayPurchaseInvoiceDialog::showError(const QString &message)
{
    m_errorMessage = message;
    ++m_errorSerial;
    expireError(m_errorSerial);
    refresh();
    // The box ends the form: once laid out, the form scrolls to it, so that
    // it is read even when the fields above fill the dialog.
    QTimer::singleShot(0, this, [this] {
        // The error may have been cleared before this runs, and then there is nothing to scroll
        // to.
        if (m_scroll && m_errorLabel->isVisible())
            m_scroll->ensureWidgetVisible(m_errorLabel);
    });
}

// Each message has its own serial, and a timer clears only the message it was started for. If
// error 1 appears at 0 s and error 2 at 3 s, the first timer wakes at 5 s, finds serial 2 and
// leaves it alone; the second clears it at 8 s.
QCoro::Task<> PayPurchaseInvoiceDialog::expireError(quint64 serial)
{
    QPointer<PayPurchaseInvoiceDialog> self(this);
    co_await m_ctx.clock.delay(std::chrono::seconds(5));
    if (!self || m_errorSerial != serial)
        co_return;
    m_errorMessage.clear();
    refresh();
}

// Raises the serial as well, so a timer still running for the old message no longer matches. It
// does not redraw: callers call refresh() afterwards.
void PayPurchaseInvoiceDialog::clearError()
{
    ++m_errorSerial;
    m_errorMessage.clear();
}

// Checks the input, copies what it needs, sends the payment and then reports by two questions: was
// it booked, and is the dialog still open. Up to the wait it may use members freely; after it,
// only locals until `open` has been worked out.
QCoro::Task<> PayPurchaseInvoiceDialog::processPayment()
{
    // Nothing is awaited between this test and the setting of m_isProcessing, so a second click
    // cannot start a second payment.
    if (m_isProcessing || m_paidView)
        co_return;
    // refresh() already keeps Pay disabled without a method or an amount; these tests hold the
    // same rule for calls that do not come from the button.
    if (!m_selectedMethod) {
        showError(QStringLiteral("Please select a payment method"));
        co_return;
    }
    if (!m_amount || *m_amount <= 0) {
        showError(QStringLiteral("Please enter a valid payment amount"));
        co_return;
    }
    QPointer<PayPurchaseInvoiceDialog> self(this);
    m_isProcessing = true;
    // Removes an error from an earlier try before the form is locked by the refresh below.
    clearError();
    refresh();

    const bool direct = isDirectPayment();
    // A copy, because the notices and the callback after the wait must name the amount that was
    // sent, and the member may be gone by then.
    const double amount = *m_amount;
    // What the outcome needs once the dialog may have closed: a payment that
    // settles later still calls the opener back, and its failure is still told.
    Notifier &notifier = m_ctx.notifier;
    const OnSuccess onSuccess = m_args.onSuccess;
    const QString payee = SupplierPayment::payee(m_args.invoice, m_args.supplierName);
    SupplierPayment::Details d;
    d.postingDate = m_postingDate;
    // The index is valid here: selectMethod() checked it, and the retry button cannot replace the
    // list while m_isProcessing is set.
    d.modeOfPayment = Json::anyText(m_paymentMethods.at(*m_selectedMethod).value(QLatin1String("name")));
    d.referenceNo = m_referenceField->text();
    d.referenceDate = m_referenceDate;
    d.remarks = m_remarksField->toPlainText();
    d.amount = amount;
    // A direct payment is made out to the party, the other kind to the invoice by name; the
    // details are the same for both.
    const QJsonObject body = direct ? SupplierPayment::directBody(partyName(), d) : SupplierPayment::invoiceBody(invoiceName(), d);
    const char *what = direct ? "DIRECT SUPPLIER PAYMENT" : "INVOICE PAYMENT";
    qCInfo(lcPurchasing).noquote() << what << "PAYLOAD:" << QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact));

    ApiRequest req = SupplierPayment::paymentRequest(m_args.baseUrl, m_ctx.auth.apiCredentials(), direct, body);
    // A booked payment reaches the dashboard, also when this dialog has closed.
    LateOutcome::Write write(notifier, SupplierPayment::paymentWhat(amount, payee));
    // The dialog can be closed or destroyed during this wait. The request, the callback, the payee
    // and the notifier reference are all held in locals, so the code after it does not need the
    // dialog in order to report.
    const SupplierPayment::Submitted submitted = co_await SupplierPayment::submit(m_ctx.api, std::move(req), direct,
                                                                                  &m_ctx.purchases);
    const ApiReply &reply = submitted.reply;
    qCInfo(lcPurchasing).noquote() << what << "RESPONSE:" << (reply.isJson ? QString::fromUtf8(reply.json.toJson(QJsonDocument::Compact)) : reply.errorMessage);
    qCInfo(lcPurchasing).noquote() << "Status:" << reply.httpStatus;
    // A refusal is the verdict's; any other failure (no answer, a gateway's
    // page) is logged in words here.
    if (!reply.ok() && reply.error != ApiError::HttpStatus)
        qCWarning(lcPurchasing).noquote() << LogSym::Error << "PAYMENT ERROR:" << (reply.errorMessage.isEmpty() ? apiErrorText(reply.error) : reply.errorMessage);

    const SupplierPayment::Verdict &verdict = submitted.verdict;
    // Records whether the form was open when the answer came. Members are touched below only where
    // this is true.
    const bool open = self && !self->m_closed;
    if (!verdict.success) {
        // A definite refusal with the form still open stays in the form: the controls come back
        // and the user can correct the entry and pay again.
        if (open && !verdict.mayBeRecorded) {
            // Reset before showError(), whose refresh() would otherwise draw the form as still
            // locked.
            m_isProcessing = false;
            showError(verdict.error);
            co_return;
        }
        // Gone, or perhaps booked (no answer was read): told once, naming the
        // payment, standing until it is closed. The form does not stay to
        // take the same payment twice; the supplier's books reload.
        if (open) {
            m_isProcessing = false;
            done(QDialog::Rejected);
        }
        // The two failures are told apart: the payment may be in the books although no answer was
        // read, or it was turned down.
        if (verdict.mayBeRecorded)
            write.mayBeRecorded(verdict.error);
        else
            write.refused(verdict.error);
        co_return;
    }
    // Close first; the opener's callback and the notice follow.
    if (open) {
        m_isProcessing = false;
        done(QDialog::Accepted);
    }
    // The opener may have passed no callback, and calling an empty std::function throws.
    if (onSuccess)
        onSuccess(amount);
    // `open` still has its value from before done() was called above, so a dialog closed just now
    // by this success goes on to the ordinary notice below.
    if (!open) {
        // The dialog has gone: the notice names the payee and the entry made.
        write.recorded(verdict.document);
        co_return;
    }
    notifier.success(QStringLiteral("Payment of ") + Cents::ugx(amount) +
                         (direct ? QStringLiteral(" to supplier processed successfully!") : QStringLiteral(" processed successfully!")),
                     3000);
}

// Redraws the whole form from the members and changes none of them, so it can be called after any
// change and as often as needed. It expects the form to be built, and only the paid card is let
// off.
void PayPurchaseInvoiceDialog::refresh()
{
    if (m_paidView)
        return;
    const double amount = m_amount.value_or(0.0);
    // Amount badge and the line under the field.
    const QString problem = SupplierPayment::amountProblem(m_amountField->text());
    // Three cases in order: a text that is no usable amount wins over both kinds of payment, then
    // the direct payment, then the payment of an invoice.
    if (!problem.isEmpty()) {
        // Never a silent "Pay UGX 0": the line says why nothing will be paid.
        m_badge->setVisible(false);
        m_paymentLine->setVisible(true);
        m_paymentLine->setText(problem);
        m_paymentLine->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(ShellStyle::rgb(kRed)));
    } else if (isDirectPayment()) {
        // The exact comparison holds for the starting amount because the constructor rounded the
        // same default in the same way. Another amount hides the badge.
        const bool due = m_args.defaultAmount && *m_args.defaultAmount > 0 && m_amount && *m_amount == Cents::rounded(*m_args.defaultAmount);
        m_badge->setText(QStringLiteral("Outstanding Due"));
        m_badge->setVisible(due);
        // A direct payment has no invoice balance to compare with, so the line serves only to show
        // a problem with the text.
        m_paymentLine->setVisible(false);
    } else {
        m_badge->setText(QStringLiteral("Full Payment"));
        // An amount of zero shows neither badge nor line, whatever m_isFullPayment says.
        m_badge->setVisible(m_isFullPayment && amount > 0);
        m_paymentLine->setVisible(amount > 0);
        if (m_isFullPayment) {
            m_paymentLine->setText(QStringLiteral("Full payment - Outstanding will be cleared"));
            m_paymentLine->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(ShellStyle::rgb(kGreen)));
        } else {
            m_paymentLine->setText(QStringLiteral("Partial payment - ") + Cents::ugx(m_remainingAmount) + QStringLiteral(" remaining"));
            m_paymentLine->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(ShellStyle::rgb(kAmberText)));
        }
    }
    // Red goes with "Outstanding Due", green with "Full Payment".
    m_badge->setStyleSheet(QStringLiteral("color: white; background: %1; border-radius: 10px; padding: 4px 10px;")
                               .arg(ShellStyle::rgb(isDirectPayment() ? kRed : kGreen)));

    m_postingDateButton->setText(QStringLiteral("Select Posting Date:  ") + screenDate(m_postingDate));
    m_postingDateButton->setEnabled(!m_isProcessing);

    // Exactly one of four things shows in the methods box: the spinner while loading, the chips
    // when there are methods, the failure view when there are none and a reason is known, and the
    // plain message otherwise.
    m_methodsSpinner->setVisible(m_isLoadingMethods);
    // A failed read is told as such, never as a shop without methods.
    const bool methodsFailed = !m_isLoadingMethods && m_paymentMethods.isEmpty() && !m_methodsReadError.isEmpty();
    m_methodsFailed->setReason(m_methodsReadError);
    m_methodsFailed->setVisible(methodsFailed);
    m_methodsFailed->retryButton()->setEnabled(!m_isProcessing);
    m_methodsMessage->setVisible(!m_isLoadingMethods && m_paymentMethods.isEmpty() && !methodsFailed);
    m_chipsArea->setVisible(!m_isLoadingMethods && !m_paymentMethods.isEmpty());
    for (int i = 0; i < m_chips.size(); ++i) {
        QPushButton *chip = m_chips.at(i);
        const QString name = chip->property("methodName").toString();
        const SupplierPayment::MethodKind kind = SupplierPayment::methodKind(name);
        const QColor colour = Palette::paymentMethodColour(kind);
        // An empty optional equals no index, so before a choice is made every chip is drawn as not
        // selected.
        const bool selected = m_selectedMethod == i;
        chip->setEnabled(!m_isProcessing);
        chip->setText(SupplierPayment::methodLabel(name));
        // The chosen chip swaps its tinted method icon for a white check mark of the same size,
        // which keeps it within the width that rebuildChips() fixed.
        chip->setIcon(selected ? Icons::icon(Icons::Glyph::Check, 18, Qt::white) : Icons::icon(Icons::forMethod(kind), 18, colour));
        chip->setStyleSheet(selected ? QStringLiteral("QPushButton { background: %1; color: white; border: 1px solid %1; "
                                                      "border-radius: 20px; padding: 6px 16px; font-weight: 600; }")
                                           .arg(ShellStyle::rgb(colour))
                                     : QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; "
                                                      "border-radius: 20px; padding: 6px 16px; }")
                                           .arg(ShellStyle::rgba(colour, 0.08), ShellStyle::rgb(ShellStyle::kTextDark),
                                                ShellStyle::rgba(colour, 0.35)));
    }

    // The details appear once a method is chosen; until then the box is hidden but its room is
    // kept.
    m_referenceBox->setVisible(m_selectedMethod.has_value());
    m_referenceField->setEnabled(!m_isProcessing);
    m_remarksField->setEnabled(!m_isProcessing);
    m_referenceDateButton->setEnabled(!m_isProcessing);
    m_referenceDateButton->setText(screenDate(m_referenceDate));

    m_errorLabel->setText(m_errorMessage);
    m_errorLabel->setVisible(!m_errorMessage.isEmpty());

    // The amount that would be paid, or none while the field holds no amount:
    // never "Pay UGX 0" for a text that is no figure.
    const bool figure = problem.isEmpty() && amount > 0;
    // The text has three forms: empty under the spinner, the amount that would be paid, or the
    // mark for no figure.
    m_pay->setText(m_isProcessing ? QString()
                   : figure       ? QStringLiteral("Pay ") + Cents::ugx(amount)
                                  : QStringLiteral("Pay ") + TypedFigure::noFigure());
    m_paySpinner->setVisible(m_isProcessing);
    // Pay needs all three: no payment under way, a chosen method, and a readable amount above
    // zero.
    m_pay->setEnabled(!m_isProcessing && m_selectedMethod.has_value() && figure);
}
