#include "ui/invoices/PayNowDialog.h"

#include "core/AppContext.h"
#include "ui/style/Palette.h"
#include "core/format/Money.h"
#include "ui/invoices/SalesReturnDialogParts.h"
#include "ui/widgets/LoginWidgets.h"
#include "core/platform/Clock.h"
#include "core/platform/Notifier.h"
#include "ui/sales/ReceivePaymentDialogs.h"
#include "ui/widgets/BusySpinner.h"
#include "ui/widgets/DialogAwait.h"
#include "ui/style/ShellStyle.h"

#include <QCalendarWidget>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using PayNowRules::ModeGroup;

const QColor kGreen = QColor::fromRgba(Palette::green);
const QColor kRed = QColor::fromRgba(Palette::red);
const QColor kAmber = QColor::fromRgba(Palette::amber);
const QColor kNavy = QColor::fromRgba(Palette::navy);
const QColor kSky = QColor::fromRgba(Palette::skyBlue);
const QColor kSteel{0x46, 0x82, 0xB4};

constexpr int kCardWidth = 460;

QColor groupColor(ModeGroup group)
{
    switch (group) {
    case ModeGroup::Cash:
        return kGreen;
    case ModeGroup::MobileMoney:
        return kSky;
    case ModeGroup::Bank:
        return kNavy;
    case ModeGroup::Card:
        return kAmber;
    case ModeGroup::Cheque:
    case ModeGroup::Other:
        break;
    }
    return kSteel;
}

// Small line glyphs of the payment mode groups.
QIcon groupIcon(ModeGroup group, const QColor &color)
{
    QPixmap pm = ShellStyle::iconCanvas(18);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    switch (group) {
    case ModeGroup::Cash: // a note with its centre mark
        p.drawRoundedRect(QRectF(1.5, 4.5, 15, 9), 1.5, 1.5);
        p.drawEllipse(QPointF(9, 9), 2.2, 2.2);
        break;
    case ModeGroup::MobileMoney: // a phone
        p.drawRoundedRect(QRectF(5, 1.5, 8, 15), 2, 2);
        p.drawLine(QPointF(8, 14), QPointF(10, 14));
        break;
    case ModeGroup::Bank: { // roof and columns
        QPainterPath roof;
        roof.moveTo(1.5, 6.5);
        roof.lineTo(9, 2);
        roof.lineTo(16.5, 6.5);
        roof.closeSubpath();
        p.drawPath(roof);
        for (qreal x : {4.0, 9.0, 14.0})
            p.drawLine(QPointF(x, 8), QPointF(x, 13.5));
        p.drawLine(QPointF(1.5, 15.5), QPointF(16.5, 15.5));
        break;
    }
    case ModeGroup::Card: // a card with its stripe
        p.drawRoundedRect(QRectF(1.5, 3.5, 15, 11), 1.5, 1.5);
        p.drawLine(QPointF(1.5, 7), QPointF(16.5, 7));
        break;
    case ModeGroup::Cheque: // a slip with writing lines
        p.drawRect(QRectF(1.5, 4.5, 15, 9));
        p.drawLine(QPointF(4, 8), QPointF(11, 8));
        p.drawLine(QPointF(4, 11), QPointF(14, 11));
        break;
    case ModeGroup::Other: // a wallet
        p.drawRoundedRect(QRectF(1.5, 4, 15, 11), 2, 2);
        p.drawRect(QRectF(11, 8, 5.5, 3.5));
        break;
    }
    p.end();
    return QIcon(pm);
}

const QString kFieldStyle = QStringLiteral(
    "QLineEdit, QPlainTextEdit { border: 1px solid #CBD5E1; border-radius: 10px; padding: 8px 10px; background: white;"
    " font-family: Inter; font-size: 14px; color: #0F172A; }");

} // namespace

PayNowDialog::PayNowDialog(QWidget *context, const Clock &clock, Notifier &notifier, double outstandingAmount,
                           QStringList paymentModes, OnPay onPay, QString invoiceName)
    : BarrierDialog(context, true)
    , m_clock(clock)
    , m_notifier(notifier)
    , m_form(outstandingAmount)
    , m_paymentModes(std::move(paymentModes))
    , m_onPay(std::move(onPay))
    , m_invoiceName(std::move(invoiceName))
    , m_referenceDate(clock.today())
{
    setObjectName(QStringLiteral("PayNowDialog"));
    setWindowTitle(QStringLiteral("Make Payment"));
    setCardWidth(kCardWidth);
    body()->setSpacing(10);

    // Header.
    auto *header = new QHBoxLayout;
    auto *icon = new QLabel(card());
    icon->setPixmap(groupIcon(ModeGroup::Other, kNavy).pixmap(28, 28));
    header->addWidget(icon, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(InvoiceDialogStyle::label(QStringLiteral("Make Payment"),
                                QStringLiteral("font-size: 20px; font-weight: 700; color: %1;").arg(kNavy.name()), card()));
    auto *outstanding = InvoiceDialogStyle::label(QStringLiteral("Outstanding: ") + Money::ugx(outstandingAmount), QString(), card());
    outstanding->setObjectName(QStringLiteral("PayNowOutstanding"));
    outstanding->setStyleSheet(InvoiceDialogStyle::chip(kGreen));
    titles->addWidget(outstanding, 0, Qt::AlignLeft);
    header->addLayout(titles, 1);
    body()->addLayout(header);

    // Invoice band.
    auto *band = new QFrame(card());
    band->setObjectName(QStringLiteral("PayNowInvoiceBand"));
    band->setStyleSheet(QStringLiteral("#PayNowInvoiceBand { background: #F1F5F9; border-radius: 10px; }"));
    auto *bandColumn = new QVBoxLayout(band);
    bandColumn->setContentsMargins(12, 8, 12, 8);
    bandColumn->setSpacing(2);
    bandColumn->addWidget(InvoiceDialogStyle::label(QStringLiteral("Invoice"), QStringLiteral("font-size: 11px; color: #64748B;"), band));
    auto *invoiceLabel = InvoiceDialogStyle::label(QString(), QStringLiteral("font-size: 14px; font-weight: 600; color: #0F172A;"), band);
    invoiceLabel->setObjectName(QStringLiteral("PayNowInvoiceName"));
    const QString invoiceText = QStringLiteral("#") + m_invoiceName;
    invoiceLabel->setToolTip(invoiceText);
    invoiceLabel->setText(invoiceLabel->fontMetrics().elidedText(invoiceText, Qt::ElideRight, kCardWidth - 90));
    bandColumn->addWidget(invoiceLabel);
    body()->addWidget(band);

    // Amount.
    m_amountLabel = InvoiceDialogStyle::label(QStringLiteral("Payment Amount"), QString(), card());
    body()->addWidget(m_amountLabel);
    auto *amountBox = new QFrame(card());
    amountBox->setObjectName(QStringLiteral("PayNowAmountBox"));
    auto *amountRow = new QHBoxLayout(amountBox);
    amountRow->setContentsMargins(12, 4, 8, 4);
    amountRow->addWidget(InvoiceDialogStyle::label(QStringLiteral("UGX "), QStringLiteral("font-size: 14px; color: #475569;"), amountBox));
    m_amount = new QLineEdit(PayNowRules::initialAmountText(outstandingAmount), amountBox);
    m_amount->setObjectName(QStringLiteral("PayNowAmount"));
    m_amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_amount->setStyleSheet(QStringLiteral("QLineEdit { border: none; background: transparent; font-family: Inter;"
                                           " font-size: 16px; font-weight: 600; color: #0F172A; }"));
    amountRow->addWidget(m_amount, 1);
    m_fullChip = InvoiceDialogStyle::label(QStringLiteral("\u2713 Full"), QString(), amountBox);
    m_fullChip->setStyleSheet(InvoiceDialogStyle::chip(kGreen));
    amountRow->addWidget(m_fullChip);
    body()->addWidget(amountBox);
    m_status = InvoiceDialogStyle::label(QString(), QString(), card());
    m_status->setObjectName(QStringLiteral("PayNowStatus"));
    m_status->setWordWrap(true);
    body()->addWidget(m_status);
    connect(m_amount, &QLineEdit::textChanged, this, &PayNowDialog::updateRemainingAmount);

    // Payment modes.
    auto *modes = new QFrame(card());
    modes->setObjectName(QStringLiteral("PayNowModes"));
    modes->setStyleSheet(QStringLiteral("#PayNowModes { background: #F8FAFC; border: 1px solid #E2E8F0; border-radius: 12px; }"));
    auto *modesColumn = new QVBoxLayout(modes);
    modesColumn->setContentsMargins(12, 10, 12, 12);
    modesColumn->addWidget(InvoiceDialogStyle::label(QStringLiteral("Select Payment Method"),
                                     QStringLiteral("font-size: 13px; font-weight: 600; color: #334155;"), modes));
    auto *chipHolder = new QWidget(modes);
    auto *flow = new FlowLayout(chipHolder, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const QString &mode : std::as_const(m_paymentModes)) {
        auto *chip = new QPushButton(mode, chipHolder);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setProperty("mode", mode);
        connect(chip, &QPushButton::clicked, this, [this, mode] { selectPaymentMode(mode); });
        flow->addWidget(chip);
        m_chips.append(chip);
    }
    modesColumn->addWidget(chipHolder);
    body()->addWidget(modes);

    // Reference number and date.
    m_referenceBox = new QWidget(card());
    auto *referenceColumn = new QVBoxLayout(m_referenceBox);
    referenceColumn->setContentsMargins(0, 0, 0, 0);
    referenceColumn->setSpacing(6);
    referenceColumn->addWidget(InvoiceDialogStyle::label(QStringLiteral("Reference Number"),
                                         QStringLiteral("font-size: 13px; color: #334155;"), m_referenceBox));
    m_reference = new QLineEdit(m_referenceBox);
    m_reference->setObjectName(QStringLiteral("PayNowReference"));
    m_reference->setPlaceholderText(QStringLiteral("Enter transaction reference..."));
    m_reference->setStyleSheet(kFieldStyle);
    referenceColumn->addWidget(m_reference);
    m_referenceDateButton = new QPushButton(m_referenceBox);
    m_referenceDateButton->setObjectName(QStringLiteral("PayNowReferenceDate"));
    m_referenceDateButton->setCursor(Qt::PointingHandCursor);
    m_referenceDateButton->setIcon(QIcon(ShellStyle::calendarIcon(16, kNavy)));
    m_referenceDateButton->setStyleSheet(
        QStringLiteral("QPushButton { text-align: left; border: 1px solid #CBD5E1; border-radius: 10px; padding: 8px 10px;"
                       " background: white; font-family: Inter; font-size: 14px; color: #0F172A; }"));
    connect(m_referenceDateButton, &QPushButton::clicked, this, [this] { selectReferenceDate(); });
    referenceColumn->addWidget(m_referenceDateButton);
    body()->addWidget(m_referenceBox);

    // Remarks.
    body()->addWidget(InvoiceDialogStyle::label(QStringLiteral("Remarks (Optional)"), QStringLiteral("font-size: 13px; color: #334155;"), card()));
    m_remarks = new QPlainTextEdit(card());
    m_remarks->setObjectName(QStringLiteral("PayNowRemarks"));
    m_remarks->setPlaceholderText(QStringLiteral("Add a note about this payment..."));
    m_remarks->setStyleSheet(kFieldStyle);
    m_remarks->setTabChangesFocus(true);
    m_remarks->setFixedHeight(m_remarks->fontMetrics().lineSpacing() * 3 + 26);
    body()->addWidget(m_remarks);

    // Summary.
    m_summary = new QFrame(card());
    m_summary->setObjectName(QStringLiteral("PayNowSummary"));
    m_summary->setStyleSheet(QStringLiteral("#PayNowSummary { background: #F0FDF4; border: 1px solid #BBF7D0; border-radius: 12px; }"));
    auto *summaryColumn = new QVBoxLayout(m_summary);
    summaryColumn->setContentsMargins(12, 10, 12, 10);
    summaryColumn->addWidget(InvoiceDialogStyle::label(QStringLiteral("Payment Summary"),
                                       QStringLiteral("font-size: 13px; font-weight: 700; color: #0F172A;"), m_summary));
    auto *payRow = new QHBoxLayout;
    payRow->addWidget(InvoiceDialogStyle::label(QStringLiteral("Amount to Pay:"), QStringLiteral("font-size: 13px; color: #475569;"), m_summary));
    payRow->addStretch(1);
    m_summaryAmount = InvoiceDialogStyle::label(QString(), QStringLiteral("font-size: 14px; font-weight: 700; color: %1;").arg(kGreen.name()), m_summary);
    payRow->addWidget(m_summaryAmount);
    summaryColumn->addLayout(payRow);
    m_summaryRemainingRow = new QWidget(m_summary);
    auto *remainingRow = new QHBoxLayout(m_summaryRemainingRow);
    remainingRow->setContentsMargins(0, 0, 0, 0);
    remainingRow->addWidget(InvoiceDialogStyle::label(QStringLiteral("Remaining Balance:"),
                                      QStringLiteral("font-size: 13px; color: %1;").arg(kAmber.darker(130).name()),
                                      m_summaryRemainingRow));
    remainingRow->addStretch(1);
    m_summaryRemaining = InvoiceDialogStyle::label(QString(), QStringLiteral("font-size: 14px; font-weight: 700; color: %1;").arg(kAmber.darker(130).name()),
                                   m_summaryRemainingRow);
    remainingRow->addWidget(m_summaryRemaining);
    summaryColumn->addWidget(m_summaryRemainingRow);
    body()->addWidget(m_summary);

    // Footer.
    auto *footer = new QHBoxLayout;
    m_cancel = new QPushButton(QStringLiteral("Cancel"), card());
    m_cancel->setCursor(Qt::PointingHandCursor);
    m_cancel->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid #FECACA;"
                                           " border-radius: 10px; padding: 10px 16px; font-family: Inter; font-size: 14px;"
                                           " font-weight: 600; } QPushButton:hover { background: #FEF2F2; }")
                                .arg(kRed.name()));
    m_confirm = new QPushButton(QStringLiteral("Confirm Payment"), card());
    m_confirm->setObjectName(QStringLiteral("PayNowConfirm"));
    m_confirm->setCursor(Qt::PointingHandCursor);
    m_confirm->setStyleSheet(InvoiceDialogStyle::filledButton(kGreen));
    m_spinner = InvoiceDialogStyle::buttonSpinner(m_confirm, Qt::AlignCenter);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_confirm, &QPushButton::clicked, this, [this] { processPayment(); });
    footer->addWidget(m_cancel, 1);
    footer->addWidget(m_confirm, 2);
    body()->addLayout(footer);

    // Enter in a field must not press a button by chance: neither close the
    // dialog nor confirm a payment.
    for (QPushButton *button : findChildren<QPushButton *>())
        button->setAutoDefault(false);

    if (!m_paymentModes.isEmpty())
        m_selectedPaymentMode = m_paymentModes.first();
    m_requiresReference = m_selectedPaymentMode && PayNowRules::requiresReferenceNumber(*m_selectedPaymentMode);
    refresh();
}

QString PayNowDialog::remarks() const
{
    return PayNowRules::remarksText(m_remarks->toPlainText(), m_reference->text());
}

QPushButton *PayNowDialog::modeChip(const QString &mode) const
{
    for (QPushButton *chip : m_chips)
        if (chip->property("mode").toString() == mode)
            return chip;
    return nullptr;
}

void PayNowDialog::selectPaymentMode(const QString &mode)
{
    m_selectedPaymentMode = mode;
    m_requiresReference = PayNowRules::requiresReferenceNumber(mode);
    refresh();
}

void PayNowDialog::setReferenceDate(const QDate &day)
{
    if (!day.isValid() || day < QDate(2000, 1, 1) || day > m_clock.today() || day == m_referenceDate)
        return;
    m_referenceDate = day;
    refresh();
}

QCoro::Task<> PayNowDialog::selectReferenceDate()
{
    QPointer<PayNowDialog> self(this);
    QPointer<ReferenceDateDialog> picker = new ReferenceDateDialog(this, m_referenceDate);
    picker->setObjectName(QStringLiteral("PayNowReferenceDatePicker"));
    picker->calendar()->setMaximumDate(m_clock.today());
    picker->open();
    const int result = co_await awaitDialog(picker.data());
    const QDate chosen = picker ? picker->selectedDate() : QDate();
    if (picker)
        picker->deleteLater();
    if (!self || result != QDialog::Accepted)
        co_return;
    setReferenceDate(chosen);
}

void PayNowDialog::updateRemainingAmount()
{
    m_form.setAmountText(m_amount->text());
    refresh();
}

void PayNowDialog::refresh()
{
    const bool over = m_form.isOverPayment();
    const bool full = m_form.isFullPayment();
    const bool partial = m_form.isPartialPayment();
    const double entered = m_form.enteredAmount();

    m_amountLabel->setStyleSheet(QStringLiteral("font-family: Inter; font-size: 13px; font-weight: 600; color: %1;")
                                     .arg(over ? kRed.name() : QStringLiteral("#334155")));
    m_amount->parentWidget()->setStyleSheet(
        QStringLiteral("#PayNowAmountBox { background: white; border: %1px solid %2; border-radius: 10px; }")
            .arg(over ? 2 : 1)
            .arg(over ? kRed.name() : QStringLiteral("#CBD5E1")));
    m_fullChip->setVisible(full);

    m_status->setVisible(entered > 0.0);
    if (full) {
        m_status->setText(QStringLiteral("Full payment - Outstanding will be cleared"));
        m_status->setStyleSheet(QStringLiteral("font-family: Inter; font-size: 12px; color: %1;").arg(kGreen.name()));
    } else if (partial) {
        m_status->setText(QStringLiteral("Partial payment - ") + Money::ugx(m_form.remainingAmount()) + QStringLiteral(" remaining"));
        m_status->setStyleSheet(QStringLiteral("font-family: Inter; font-size: 12px; color: %1;").arg(kAmber.darker(130).name()));
    } else {
        m_status->setText(QStringLiteral("Amount exceeds outstanding balance"));
        m_status->setStyleSheet(QStringLiteral("font-family: Inter; font-size: 12px; color: %1;").arg(kRed.name()));
    }

    for (QPushButton *chip : std::as_const(m_chips)) {
        const QString mode = chip->property("mode").toString();
        const QColor color = groupColor(PayNowRules::modeGroup(mode));
        const bool selected = m_selectedPaymentMode && *m_selectedPaymentMode == mode;
        chip->setIcon(groupIcon(PayNowRules::modeGroup(mode), selected ? QColor(Qt::white) : color));
        chip->setText(selected ? mode + QStringLiteral("  \u2713") : mode);
        chip->setStyleSheet(selected
                                ? QStringLiteral("QPushButton { background: %1; color: white; border: 1px solid %1;"
                                                 " border-radius: 16px; padding: 6px 12px; font-family: Inter;"
                                                 " font-size: 13px; font-weight: 700; }")
                                      .arg(color.name())
                                : QStringLiteral("QPushButton { background: white; color: #334155; border: 1px solid #E2E8F0;"
                                                 " border-radius: 16px; padding: 6px 12px; font-family: Inter;"
                                                 " font-size: 13px; font-weight: 500; }"));
    }

    m_referenceBox->setVisible(m_requiresReference);
    m_referenceDateButton->setText(
        QLocale(QLocale::English, QLocale::UnitedStates).toString(m_referenceDate, QStringLiteral("MMM dd, yyyy"))
        + QStringLiteral("   \u203A"));

    m_summary->setVisible(entered > 0.0 && !over);
    m_summaryAmount->setText(Money::ugx(entered));
    m_summaryRemainingRow->setVisible(partial);
    m_summaryRemaining->setText(Money::ugx(m_form.remainingAmount()));

    m_confirm->setEnabled(!m_isProcessing && m_form.canConfirm());
    m_confirm->setText(m_isProcessing ? QString() : QStringLiteral("Confirm Payment"));
    m_spinner->setVisible(m_isProcessing);
}

QCoro::Task<> PayNowDialog::processPayment()
{
    if (m_isProcessing)
        co_return;
    if (const std::optional<QString> problem = m_form.validate(m_selectedPaymentMode)) {
        m_notifier.error(*problem);
        co_return;
    }
    m_isProcessing = true;
    refresh();

    QPointer<PayNowDialog> self(this);
    Notifier &notifier = m_notifier;
    // Kept in this frame: the callback (and what it captured) must outlive its
    // own run even when the dialog is closed meanwhile.
    OnPay onPay = m_onPay;
    const QString mode = *m_selectedPaymentMode;
    const double amount = m_form.enteredAmount();
    const QString remarksText = remarks();
    const QDate referenceDate = m_reference->text().isEmpty() ? QDate() : m_referenceDate;
    ActionError failure;
    if (onPay) {
        ActionError answer = co_await onPay(mode, amount, remarksText, referenceDate);
        failure = answer;
    }
    if (!self || !isVisible())
        co_return; // closed meanwhile (perhaps by the opener): it reports the outcome
    m_isProcessing = false;
    if (!failure) {
        refresh();
        accept();
        co_return;
    }
    notifier.error(QStringLiteral("Payment failed: ") + *failure);
    refresh();
}

QCoro::Task<> showPayNowDialog(QWidget *context, AppContext &app, double outstandingAmount, QStringList paymentModes,
                               PayNowDialog::OnPay onPay, QString invoiceName)
{
    QPointer<PayNowDialog> dialog = new PayNowDialog(context, *app.clock, *app.notifier, outstandingAmount,
                                                     std::move(paymentModes), std::move(onPay), std::move(invoiceName));
    dialog->open();
    const int result = co_await awaitDialog(dialog.data());
    Q_UNUSED(result);
    if (dialog)
        dialog->deleteLater();
}
