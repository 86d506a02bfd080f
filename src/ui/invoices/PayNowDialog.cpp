/*
 * Takes a payment against an invoice: it collects amount, mode, reference and remarks, and hands
 * them to the caller's callback. What the user has entered or chosen lives in m_form and a few
 * members, and refresh() redraws the dialog from them, so the input handlers change that state
 * first and then call refresh(). processPayment() validates, locks the Confirm button, awaits the
 * callback, and then closes the dialog or leaves it open for another try. showPayNowDialog()
 * creates the dialog, opens it and deletes it once closed. The coroutines watch the dialog through
 * a QPointer, because it can be destroyed while they wait.
 */
#include "ui/invoices/PayNowDialog.h"
#include "ui/style/Icons.h"

#include "core/AppContext.h"
#include "ui/style/Palette.h"
#include "core/format/Cents.h"
#include "ui/widgets/LayoutTools.h"
#include "ui/invoices/SalesReturnDialogParts.h"
#include "ui/widgets/FlowLayout.h"
#include "core/platform/Clock.h"
#include "core/platform/Notifier.h"
#include "ui/widgets/ReferenceDateDialog.h"
#include "ui/widgets/BusySpinner.h"
#include "ui/widgets/FigureReason.h"
#include "ui/widgets/DialogAwait.h"
#include "ui/widgets/GivingScrollArea.h"
#include "ui/style/ShellStyle.h"
#include "ui/style/Palette.h"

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
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using PayNowRules::ModeGroup;

// fromRgba() keeps the alpha byte of the palette value, which the plain QColor(QRgb) constructor
// would drop.
const QColor kGreen = QColor::fromRgba(Palette::green);
const QColor kRed = QColor::fromRgba(Palette::red);
const QColor kAmber = QColor::fromRgba(Palette::amber);
const QColor kNavy = QColor::fromRgba(Palette::navy);
const QColor kSky = QColor::fromRgba(Palette::skyBlue);
const QColor kSteel(Palette::steel);

// In pixels; the room for the invoice name is worked out from it as well.
constexpr int kCardWidth = 460;

// The colour of a group's chip, used for its icon while idle and for its fill once chosen. Groups
// without a colour of their own leave the switch and end up steel.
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

// A mode group's name in the style sheet; cheque and other share a look.
QString groupName(ModeGroup group)
{
    switch (group) {
    case ModeGroup::Cash:
        return QStringLiteral("cash");
    case ModeGroup::MobileMoney:
        return QStringLiteral("mobile");
    case ModeGroup::Bank:
        return QStringLiteral("bank");
    case ModeGroup::Card:
        return QStringLiteral("card");
    case ModeGroup::Cheque:
    case ModeGroup::Other:
        break;
    }
    return QStringLiteral("other");
}

// The glyph of each payment mode group.
QIcon groupIcon(ModeGroup group, const QColor &color)
{
    Icons::Glyph glyph = Icons::Glyph::Wallet;
    switch (group) {
    case ModeGroup::Cash: glyph = Icons::Glyph::Banknote; break;
    case ModeGroup::MobileMoney: glyph = Icons::Glyph::Smartphone; break;
    case ModeGroup::Bank: glyph = Icons::Glyph::Bank; break;
    case ModeGroup::Card: glyph = Icons::Glyph::Card; break;
    case ModeGroup::Cheque: glyph = Icons::Glyph::Cheque; break;
    case ModeGroup::Other: break;
    }
    return Icons::icon(glyph, 18, color);
}

// The dialog's one style sheet. Labels take their look from their "variant";
// the amount, the status line and the mode chips follow the form through
// their "state" and "chip" properties.
QString payNowSheet()
{
    // Darker than the plain amber that fills the card chip, as this one colours text: darker(130)
    // divides the brightness by 1.3.
    const QColor amberText = kAmber.darker(130);
    QString css = Palette::sheet(QStringLiteral(
        "QLabel[variant=\"title\"] { font-family: Inter; font-size: 20px; font-weight: 700; color: %1; }"
        "QLabel[variant=\"greenChip\"] { background: %2; color: %3; border-radius: 6px; padding: 3px 8px;"
        " font-family: Inter; font-size: 12px; font-weight: 600; }"
        "QLabel[variant=\"bandCaption\"] { font-family: Inter; font-size: 11px; color: @slate500; }"
        "QLabel[variant=\"invoiceName\"] { font-family: Inter; font-size: 14px; font-weight: 600; color: @slate900; }"
        "QLabel[variant=\"currency\"] { font-family: Inter; font-size: 14px; color: @slate600; }"
        "QLabel[variant=\"sectionTitle\"] { font-family: Inter; font-size: 13px; font-weight: 600; color: @slate700; }"
        "QLabel[variant=\"fieldCaption\"] { font-family: Inter; font-size: 13px; color: @slate700; }"
        "QLabel[variant=\"summaryTitle\"] { font-family: Inter; font-size: 13px; font-weight: 700; color: @slate900; }"
        "QLabel[variant=\"summaryCaption\"] { font-family: Inter; font-size: 13px; color: @slate600; }"
        "QLabel[variant=\"summaryAmount\"] { font-family: Inter; font-size: 14px; font-weight: 700; color: %4; }"
        "QLabel[variant=\"remainingCaption\"] { font-family: Inter; font-size: 13px; color: %5; }"
        "QLabel[variant=\"remainingAmount\"] { font-family: Inter; font-size: 14px; font-weight: 700; color: %5; }"
        "QLabel#PayNowAmountLabel { font-family: Inter; font-size: 13px; font-weight: 600; color: @slate700; }"
        "QLabel#PayNowAmountLabel[state=\"over\"] { color: %6; }"
        "#PayNowAmountBox { background: white; border: 1px solid @slate300; border-radius: 10px; }"
        "#PayNowAmountBox[state=\"over\"] { border: 2px solid %6; }"
        "QLabel#PayNowStatus { font-family: Inter; font-size: 12px; }"
        "QLabel#PayNowStatus[state=\"full\"] { color: %4; }"
        "QLabel#PayNowStatus[state=\"partial\"] { color: %5; }"
        "QLabel#PayNowStatus[state=\"over\"] { color: %6; }"
        "#PayNowInvoiceBand { background: @slate100; border-radius: 10px; }"
        "#PayNowModes { background: @slate50; border: 1px solid @slate200; border-radius: 12px; }"
        "#PayNowSummary { background: @green50; border: 1px solid @green200; border-radius: 12px; }"
        "QLineEdit#PayNowAmount { border: none; background: transparent; font-family: Inter;"
        " font-size: 16px; font-weight: 600; color: @slate900; }"
        "QLineEdit#PayNowReference, QPlainTextEdit#PayNowRemarks { border: 1px solid @slate300; border-radius: 10px;"
        " padding: 8px 10px; background: white; font-family: Inter; font-size: 14px; color: @slate900; }"
        "QPushButton#PayNowReferenceDate { text-align: left; border: 1px solid @slate300; border-radius: 10px; padding: 8px 10px;"
        " background: white; font-family: Inter; font-size: 14px; color: @slate900; }"
        "QPushButton#PayNowCancel { background: transparent; color: %6; border: 1px solid @red200; border-radius: 10px;"
        " padding: 10px 16px; font-family: Inter; font-size: 14px; font-weight: 600; }"
        "QPushButton#PayNowCancel:hover { background: @red50; }"
        "QPushButton#PayNowConfirm { background: %4; color: white; border: none; border-radius: 10px;"
        " padding: 10px 16px; font-family: Inter; font-size: 14px; font-weight: 600; }"
        "QPushButton#PayNowConfirm:hover { background: %7; }"
        "QPushButton#PayNowConfirm:disabled { background: @slate300; color: @slate50; }"
        "QPushButton[chip=\"idle\"] { background: white; color: @slate700; border: 1px solid @slate200;"
        " border-radius: 16px; padding: 6px 12px; font-family: Inter; font-size: 13px; font-weight: 500; }"));
    // The arguments fill %1 to %7 by position: title, chip fill, chip text, green, amber text,
    // red, and the green of the hovered Confirm button. A colour inserted in the middle shifts
    // every later number in the sheet above.
    css = css.arg(kNavy.name(), ShellStyle::rgba(kGreen, 0.12), kGreen.darker(115).name(), kGreen.name(), amberText.name(),
                  kRed.name(), kGreen.lighter(115).name());
    // One rule for each chosen-chip look, keyed by groupName(). Cheque is left out because it has
    // the same name and colour as Other, so its rule would only be a duplicate. Size and padding
    // repeat those of the idle chip; only the colours and the weight differ.
    for (const ModeGroup group : {ModeGroup::Cash, ModeGroup::MobileMoney, ModeGroup::Bank, ModeGroup::Card, ModeGroup::Other})
        css += QStringLiteral("QPushButton[chip=\"%1\"] { background: %2; color: white; border: 1px solid %2;"
                              " border-radius: 16px; padding: 6px 12px; font-family: Inter; font-size: 13px; font-weight: 700; }")
                   .arg(groupName(group), groupColor(group).name());
    return css;
}

// Makes a label whose look comes from the "variant" selectors of payNowSheet(). A null variant
// sets no property, for labels that are styled by object name instead. Plain text keeps mode or
// invoice names containing angle brackets from being read as mark-up.
QLabel *label(const QString &text, const char *variant, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    if (variant)
        l->setProperty("variant", QLatin1String(variant));
    return l;
}

// Sets a property the style sheet reads and has the widget drawn by it again.
void setStyleState(QWidget *w, const char *property, const QString &value)
{
    // Polishing again is costly and refresh() runs on every keystroke, so an unchanged value stops
    // here. A property not yet set reads as an empty string, so setting it to empty at first does
    // nothing either.
    if (w->property(property).toString() == value)
        return;
    w->setProperty(property, value);
    // Qt does not re-evaluate property selectors when a dynamic property changes; without this
    // pair the widget would keep its old look.
    w->style()->unpolish(w);
    w->style()->polish(w);
}

} // namespace

// Builds the whole dialog, then picks the first mode and draws the state once. The clock and
// notifier are kept by reference, so both must outlive the dialog. refresh() touches widgets from
// all sections, so it may run only after the last of them exists; buttons must also be created
// before the loop near the end that switches off their auto-default.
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
    setStyleSheet(payNowSheet());
    setCardWidth(kCardWidth);
    body()->setSpacing(10);

    // Header.
    auto *header = new QHBoxLayout;
    auto *icon = new QLabel(card());
    icon->setPixmap(groupIcon(ModeGroup::Other, kNavy).pixmap(28, 28));
    header->addWidget(icon, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(label(QStringLiteral("Make Payment"), "title", card()));
    auto *outstanding = label(QStringLiteral("Outstanding: ") + Cents::ugx(m_form.outstandingAmount()), "greenChip", card());
    outstanding->setObjectName(QStringLiteral("PayNowOutstanding"));
    titles->addWidget(outstanding, 0, Qt::AlignLeft);
    header->addLayout(titles, 1);
    body()->addLayout(header);

    // The form between the header and the buttons scrolls when the card is
    // made smaller than it (a short window): the buttons stay below it.
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("PayNowForm"));
    // The sections below are created with card() as their parent, but adding them to this layout
    // moves them under the form, so they scroll with it.
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    // Invoice band.
    auto *band = new QFrame(card());
    band->setObjectName(QStringLiteral("PayNowInvoiceBand"));
    auto *bandColumn = new QVBoxLayout(band);
    bandColumn->setContentsMargins(12, 8, 12, 8);
    bandColumn->setSpacing(2);
    bandColumn->addWidget(label(QStringLiteral("Invoice"), "bandCaption", band));
    auto *invoiceLabel = label(QString(), "invoiceName", band);
    invoiceLabel->setObjectName(QStringLiteral("PayNowInvoiceName"));
    const QString invoiceText = QStringLiteral("#") + m_invoiceName;
    invoiceLabel->setToolTip(invoiceText);
    // The name is cut to 460 - 90 = 370 pixels, a width fixed here and not taken from the finished
    // layout. A long name ends in an ellipsis, and the tooltip keeps it whole.
    invoiceLabel->setText(invoiceLabel->fontMetrics().elidedText(invoiceText, Qt::ElideRight, kCardWidth - 90));
    bandColumn->addWidget(invoiceLabel);
    column->addWidget(band);

    // Amount.
    m_amountLabel = label(QStringLiteral("Payment Amount"), nullptr, card());
    m_amountLabel->setObjectName(QStringLiteral("PayNowAmountLabel"));
    column->addWidget(m_amountLabel);
    auto *amountBox = new QFrame(card());
    amountBox->setObjectName(QStringLiteral("PayNowAmountBox"));
    auto *amountRow = new QHBoxLayout(amountBox);
    amountRow->setContentsMargins(12, 4, 8, 4);
    amountRow->addWidget(label(QStringLiteral("UGX "), "currency", amountBox));
    // The field starts with its text already set, before textChanged is connected, so filling it
    // does not call updateRemainingAmount() while later widgets are still missing.
    m_amount = new QLineEdit(PayNowRules::initialAmountText(outstandingAmount), amountBox);
    m_amount->setObjectName(QStringLiteral("PayNowAmount"));
    m_amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    amountRow->addWidget(m_amount, 1);
    m_fullChip = label(QStringLiteral("\u2713 Full"), "greenChip", amountBox);
    Kit::keepRoom(m_fullChip); // the field keeps its width as the chip comes and goes
    amountRow->addWidget(m_fullChip);
    column->addWidget(amountBox);
    m_amountReason = FigureReason::make(card(), QStringLiteral("PayNowAmountReason"));
    column->addWidget(m_amountReason);
    // Text and colour state are set by refresh(), which also hides the line while no amount above
    // zero is entered.
    m_status = label(QString(), nullptr, card());
    m_status->setObjectName(QStringLiteral("PayNowStatus"));
    // One line, whose room stays while it is hidden: the form below does not
    // move as an amount is typed.
    Kit::keepRoom(m_status);
    column->addWidget(m_status);
    connect(m_amount, &QLineEdit::textChanged, this, &PayNowDialog::updateRemainingAmount);

    // Payment modes.
    auto *modes = new QFrame(card());
    modes->setObjectName(QStringLiteral("PayNowModes"));
    auto *modesColumn = new QVBoxLayout(modes);
    modesColumn->setContentsMargins(12, 10, 12, 12);
    modesColumn->addWidget(label(QStringLiteral("Select Payment Method"), "sectionTitle", modes));
    auto *chipHolder = new QWidget(modes);
    auto *flow = new FlowLayout(chipHolder, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    // One chip per mode, in the order given. as_const keeps the loop from detaching the shared
    // list.
    for (const QString &mode : std::as_const(m_paymentModes)) {
        auto *chip = new QPushButton(mode, chipHolder);
        chip->setCursor(Qt::PointingHandCursor);
        // The plain mode name is kept as a property because the visible text gains a tick when
        // chosen. modeChip() and refresh() identify a chip by this property, not by its text.
        chip->setProperty("mode", mode);
        // As wide chosen (bold, with its tick) as not: the width its chosen
        // text takes in the chip's bold face, with its icon, padding and
        // border; choosing a mode moves no other chip.
        QFont bold(QStringLiteral("Inter"));
        // Size and weight must match the chosen-chip rules in payNowSheet(), or the width is
        // measured for a different font.
        bold.setPixelSize(13);
        bold.setWeight(QFont::Bold);
        // The text width plus 58 pixels: 18 for the icon, 6 for its gap, 24 for the padding on
        // both sides, 2 for the borders and 8 to spare. A text 70 pixels wide gives a chip of 128.
        // The icon size comes from groupIcon(), the padding and border from the sheet, so a change
        // there has to be followed here.
        chip->setFixedWidth(QFontMetrics(bold).horizontalAdvance(mode + QStringLiteral("  \u2713")) + 18 + 6 + 2 * 12 + 2 + 8);
        // The mode is captured by value, as the loop's reference must not be relied on when the
        // click comes.
        connect(chip, &QPushButton::clicked, this, [this, mode] { selectPaymentMode(mode); });
        flow->addWidget(chip);
        m_chips.append(chip);
    }
    modesColumn->addWidget(chipHolder);
    column->addWidget(modes);

    // Reference number and date.
    m_referenceBox = new QWidget(card());
    auto *referenceColumn = new QVBoxLayout(m_referenceBox);
    referenceColumn->setContentsMargins(0, 0, 0, 0);
    referenceColumn->setSpacing(6);
    referenceColumn->addWidget(label(QStringLiteral("Reference Number"), "fieldCaption", m_referenceBox));
    m_reference = new QLineEdit(m_referenceBox);
    m_reference->setObjectName(QStringLiteral("PayNowReference"));
    m_reference->setPlaceholderText(QStringLiteral("Enter transaction reference..."));
    referenceColumn->addWidget(m_reference);
    m_referenceDateButton = new QPushButton(m_referenceBox);
    m_referenceDateButton->setObjectName(QStringLiteral("PayNowReferenceDate"));
    m_referenceDateButton->setCursor(Qt::PointingHandCursor);
    m_referenceDateButton->setIcon(QIcon(Icons::pixmap(Icons::Glyph::Calendar, 16, kNavy)));
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    connect(m_referenceDateButton, &QPushButton::clicked, this, [this] { selectReferenceDate(); });
    referenceColumn->addWidget(m_referenceDateButton);
    // Kept in place for every mode: choosing one moves nothing below.
    Kit::keepRoom(m_referenceBox);
    column->addWidget(m_referenceBox);

    // Remarks.
    column->addWidget(label(QStringLiteral("Remarks (Optional)"), "fieldCaption", card()));
    m_remarks = new QPlainTextEdit(card());
    m_remarks->setObjectName(QStringLiteral("PayNowRemarks"));
    m_remarks->setPlaceholderText(QStringLiteral("Add a note about this payment..."));
    // Tab moves on to the next control instead of being typed into the note.
    m_remarks->setTabChangesFocus(true);
    m_remarks->ensurePolished(); // three lines of the field's own font
    // A line spacing of 17 gives 3 * 17 + 26 = 77 pixels. The extra has to hold the padding and
    // border the sheet gives this field, so polishing comes first: before it, the font would not
    // yet be the sheet's.
    m_remarks->setFixedHeight(m_remarks->fontMetrics().lineSpacing() * 3 + 26);
    column->addWidget(m_remarks);

    // Summary.
    m_summary = new QFrame(card());
    m_summary->setObjectName(QStringLiteral("PayNowSummary"));
    auto *summaryColumn = new QVBoxLayout(m_summary);
    summaryColumn->setContentsMargins(12, 10, 12, 10);
    summaryColumn->addWidget(label(QStringLiteral("Payment Summary"), "summaryTitle", m_summary));
    auto *payRow = new QHBoxLayout;
    payRow->addWidget(label(QStringLiteral("Amount to Pay:"), "summaryCaption", m_summary));
    payRow->addStretch(1);
    m_summaryAmount = label(QString(), "summaryAmount", m_summary);
    payRow->addWidget(m_summaryAmount);
    summaryColumn->addLayout(payRow);
    // A widget and not a bare layout, because only a widget can be hidden as a whole. refresh()
    // shows it for partial payments only.
    m_summaryRemainingRow = new QWidget(m_summary);
    auto *remainingRow = new QHBoxLayout(m_summaryRemainingRow);
    remainingRow->setContentsMargins(0, 0, 0, 0);
    remainingRow->addWidget(label(QStringLiteral("Remaining Balance:"), "remainingCaption", m_summaryRemainingRow));
    remainingRow->addStretch(1);
    m_summaryRemaining = label(QString(), "remainingAmount", m_summaryRemainingRow);
    remainingRow->addWidget(m_summaryRemaining);
    summaryColumn->addWidget(m_summaryRemainingRow);
    Kit::keepRoom(m_summaryRemainingRow);
    Kit::keepRoom(m_summary);
    column->addWidget(m_summary);

    auto *scroll = new GivingScrollArea(0, card());
    scroll->setObjectName(QStringLiteral("PayNowScroll"));
    // The scroll area takes ownership of the form, which had no parent until now.
    scroll->setWidget(form);
    // setWidget() turns background filling on for its widget, so this must come after it. With the
    // viewport cleared too, the card shows through behind the form.
    form->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    // The scroll area takes the stretch, so a change in height goes to it and not to the header or
    // footer.
    body()->addWidget(scroll, 1);

    // Footer.
    auto *footer = new QHBoxLayout;
    m_cancel = new QPushButton(QStringLiteral("Cancel"), card());
    m_cancel->setObjectName(QStringLiteral("PayNowCancel"));
    m_cancel->setCursor(Qt::PointingHandCursor);
    m_confirm = new QPushButton(QStringLiteral("Confirm Payment"), card());
    m_confirm->setObjectName(QStringLiteral("PayNowConfirm"));
    m_confirm->setCursor(Qt::PointingHandCursor);
    // Lies on the Confirm button itself; refresh() blanks the button's text while the spinner is
    // shown.
    m_spinner = InvoiceDialogStyle::buttonSpinner(m_confirm, Qt::AlignCenter);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_confirm, &QPushButton::clicked, this, [this] { processPayment(); });
    // Stretches of 1 and 2 give Confirm about twice the width of Cancel.
    footer->addWidget(m_cancel, 1);
    footer->addWidget(m_confirm, 2);
    body()->addLayout(footer);

    // Enter in a field must not press a button by chance: neither close the
    // dialog nor confirm a payment.
    for (QPushButton *button : findChildren<QPushButton *>())
        button->setAutoDefault(false);

    // The first mode is preselected. With an empty list the selection stays unset, no reference is
    // asked for, and it is left to the form's validation to judge a missing mode.
    if (!m_paymentModes.isEmpty())
        m_selectedPaymentMode = m_paymentModes.first();
    m_requiresReference = m_selectedPaymentMode && PayNowRules::requiresReferenceNumber(*m_selectedPaymentMode);
    // First drawing of everything that depends on the state; until here the chips have no style
    // state and several labels are empty.
    refresh();
}

// Joins the note and the reference number into the one text handed to the payment callback, by the
// rules of PayNowRules::remarksText().
QString PayNowDialog::remarks() const
{
    return PayNowRules::remarksText(m_remarks->toPlainText(), m_reference->text());
}

// Finds a chip by its mode name, whether or not it is ticked. Returns null for a mode that has no
// chip, and the first match if a name occurs twice.
QPushButton *PayNowDialog::modeChip(const QString &mode) const
{
    for (QPushButton *chip : m_chips)
        if (chip->property("mode").toString() == mode)
            return chip;
    return nullptr;
}

// Works for any text: the mode is not checked against m_paymentModes, and one that is not listed
// would leave all chips idle. The reference flag has to be updated with the mode, because
// refresh() reads both.
void PayNowDialog::selectPaymentMode(const QString &mode)
{
    m_selectedPaymentMode = mode;
    m_requiresReference = PayNowRules::requiresReferenceNumber(mode);
    refresh();
}

// Accepts days from the start of 2000 up to and including today by the dialog's clock. Anything
// else, such as tomorrow or a null date, is silently ignored and the earlier date stays. The same
// day again needs no redraw.
void PayNowDialog::setReferenceDate(const QDate &day)
{
    if (!day.isValid() || day < QDate(2000, 1, 1) || day > m_clock.today() || day == m_referenceDate)
        return;
    m_referenceDate = day;
    refresh();
}

// Lets the user pick the reference date without blocking: the picker is opened and the coroutine
// waits for it to finish. Either dialog may be destroyed during the wait, so both are held by
// QPointer.
QCoro::Task<> PayNowDialog::selectReferenceDate()
{
    QPointer<PayNowDialog> self(this);
    QPointer<ReferenceDateDialog> picker = new ReferenceDateDialog(this, m_referenceDate);
    picker->setObjectName(QStringLiteral("PayNowReferenceDatePicker"));
    // The calendar offers no later day than today, in line with the check that setReferenceDate()
    // makes again on the result.
    picker->calendar()->setMaximumDate(m_clock.today());
    picker->open();
    const int result = co_await awaitDialog(picker.data());
    // Read before the picker is scheduled for deletion; a picker already gone gives a null date.
    const QDate chosen = picker ? picker->selectedDate() : QDate();
    if (picker)
        picker->deleteLater();
    // The dialog's members may be touched only if it still exists. A cancelled picker leaves the
    // date as it was.
    if (!self || result != QDialog::Accepted)
        co_return;
    setReferenceDate(chosen);
}

// Runs on every change of the amount text. The form must have the new text before refresh() asks
// it whether the payment is full, partial or too high.
void PayNowDialog::updateRemainingAmount()
{
    m_form.setAmountText(m_amount->text());
    refresh();
}

// Brings all state-dependent widgets in line with m_form, the chosen mode, the reference date and
// m_isProcessing. It can be called at any time after construction and any number of times. It does
// not write to the amount field, so it cannot set off textChanged and call itself again.
void PayNowDialog::refresh()
{
    const bool over = m_form.isOverPayment();
    const bool full = m_form.isFullPayment();
    const bool partial = m_form.isPartialPayment();
    const double entered = m_form.enteredAmount();

    // An empty state matches none of the "over" selectors and so brings back the normal look.
    const QString amountState = over ? QStringLiteral("over") : QString();
    setStyleState(m_amountLabel, "state", amountState);
    // The frame around the field carries the border, so the state goes to the field's parent.
    setStyleState(m_amount->parentWidget(), "state", amountState);
    m_fullChip->setVisible(full);
    FigureReason::show(m_amountReason, m_form.amountProblem());

    // Zero or less hides the line, whose text then does not matter.
    m_status->setVisible(entered > 0.0);
    if (full) {
        m_status->setText(QStringLiteral("Full payment - Outstanding will be cleared"));
        setStyleState(m_status, "state", QStringLiteral("full"));
    } else if (partial) {
        m_status->setText(QStringLiteral("Partial payment - ") + Cents::ugx(m_form.remainingAmount()) + QStringLiteral(" remaining"));
        setStyleState(m_status, "state", QStringLiteral("partial"));
    } else {
        // Also reached when nothing usable is entered, but the line is hidden then, so this text
        // is seen only with an amount above zero.
        m_status->setText(QStringLiteral("Amount exceeds outstanding balance"));
        setStyleState(m_status, "state", QStringLiteral("over"));
    }

    for (QPushButton *chip : std::as_const(m_chips)) {
        const QString mode = chip->property("mode").toString();
        const QColor color = groupColor(PayNowRules::modeGroup(mode));
        // An unset selection is tested before it is read; without a selection every chip is idle.
        const bool selected = m_selectedPaymentMode && *m_selectedPaymentMode == mode;
        // White on the filled chip; an idle chip is white itself, so its icon takes the group's
        // colour.
        chip->setIcon(groupIcon(PayNowRules::modeGroup(mode), selected ? QColor(Qt::white) : color));
        chip->setText(selected ? mode + QStringLiteral("  \u2713") : mode);
        setStyleState(chip, "chip", selected ? groupName(PayNowRules::modeGroup(mode)) : QStringLiteral("idle"));
    }

    // Hidden, the box still keeps its room in the layout, and the text typed into it is not
    // cleared.
    m_referenceBox->setVisible(m_requiresReference);
    // A fixed locale keeps month names in English whatever the system language: the fifth of March
    // begins "Mar 05".
    m_referenceDateButton->setText(
        QLocale(QLocale::English, QLocale::UnitedStates).toString(m_referenceDate, QStringLiteral("MMM dd, yyyy"))
        + QStringLiteral("   \u203A"));

    // Shown only for an amount that could be paid: above zero and not over the outstanding sum.
    m_summary->setVisible(entered > 0.0 && !over);
    // Each figure as it is paid: 2.5 is UGX 2.50, never 3.
    m_summaryAmount->setText(Cents::ugx(entered));
    // A full payment leaves nothing over, so the row is for partial ones only; its text is set
    // regardless.
    m_summaryRemainingRow->setVisible(partial);
    m_summaryRemaining->setText(Cents::ugx(m_form.remainingAmount()));

    // Disabled while a payment runs as well as for a form that cannot be confirmed. Since this is
    // worked out anew each time, typing during a payment cannot enable the button again.
    m_confirm->setEnabled(!m_isProcessing && m_form.canConfirm());
    m_confirm->setText(m_isProcessing ? QString() : QStringLiteral("Confirm Payment"));
    m_spinner->setVisible(m_isProcessing);
}

// Runs one payment from check to outcome. A coroutine: it returns to the event loop at the
// co_await and continues when the callback's task is done, with the dialog possibly closed or
// destroyed by then.
QCoro::Task<> PayNowDialog::processPayment()
{
    // A second call while the first is still waiting must not pay again.
    if (m_isProcessing)
        co_return;
    // A problem is reported and the dialog stays as it was, with nothing sent.
    if (const std::optional<QString> problem = m_form.validate(m_selectedPaymentMode)) {
        m_notifier.error(*problem);
        co_return;
    }
    // Set before the wait begins, so that the guard above and the disabled button hold for its
    // whole length.
    m_isProcessing = true;
    refresh();

    // From the co_await on, this pointer tells whether the dialog still exists.
    QPointer<PayNowDialog> self(this);
    Notifier &notifier = m_notifier;
    // Kept in this frame: the callback (and what it captured) must outlive its
    // own run even when the dialog is closed meanwhile.
    OnPay onPay = m_onPay;
    // Reading the mode relies on validate() having refused an unset one. All four values are
    // copied before the wait, so edits made in the meantime do not alter the payment under way.
    const QString mode = *m_selectedPaymentMode;
    const double amount = m_form.enteredAmount();
    const QString remarksText = remarks();
    // Without a reference number the callback gets a null date, not the date shown on the button.
    const QDate referenceDate = m_reference->text().isEmpty() ? QDate() : m_referenceDate;
    ActionError failure;
    if (onPay) {
        ActionError answer = co_await onPay(mode, amount, remarksText, referenceDate);
        failure = answer;
    }
    // The pointer is tested first, as isVisible() would read a destroyed object. Cancel stays
    // enabled during a payment, so the dialog may also be hidden but still alive here.
    if (!self || !isVisible())
        co_return; // closed meanwhile (perhaps by the opener): it reports the outcome
    // Cleared before each refresh() below, which would otherwise keep the spinner and the disabled
    // button.
    m_isProcessing = false;
    if (!failure) {
        refresh();
        accept();
        co_return;
    }
    // A failure that may have been recorded all the same is treated apart from a plain one: the
    // dialog closes as rejected, without an error message from here.
    if (failure.mayBeRecorded) {
        // Told by the payment itself, standing until closed: the form does not
        // stay to take the same payment twice.
        refresh();
        reject();
        co_return;
    }
    // The form stays open with its entries, and refresh() makes Confirm available again for
    // another try.
    notifier.error(QStringLiteral("Payment failed: ") + *failure);
    refresh();
}

// Opens the dialog and completes once it has closed. The texts, list and callbacks come by value,
// so they live in the coroutine's frame or are moved into the dialog. The app's clock and notifier
// are only referenced and must last as long as the dialog does.
QCoro::Task<> showPayNowDialog(QWidget *context, AppContext &app, double outstandingAmount, QStringList paymentModes,
                               PayNowDialog::OnPay onPay, QString invoiceName, std::function<void()> onClosed)
{
    QPointer<PayNowDialog> dialog = new PayNowDialog(context, app.clock, app.notifier, outstandingAmount,
                                                     std::move(paymentModes), std::move(onPay), std::move(invoiceName));
    if (onClosed) {
        // Closed, or gone with its window without closing.
        QObject::connect(dialog, &QDialog::finished, dialog, [onClosed] { onClosed(); });
        QObject::connect(dialog, &QObject::destroyed, [onClosed] { onClosed(); });
    }
    // open() returns at once and leaves the event loop running, unlike exec(); the wait happens in
    // the next step.
    dialog->open();
    const int result = co_await awaitDialog(dialog.data());
    // The result is not needed here, as processPayment() has already dealt with the outcome.
    Q_UNUSED(result);
    // Null if the dialog was destroyed along with its window. deleteLater() leaves the deletion to
    // the event loop, so signal handlers still running on the dialog can finish.
    if (dialog)
        dialog->deleteLater();
}
