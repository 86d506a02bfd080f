#include "ui/customers/ReceivePaymentDialog.h"

#include "core/format/Cents.h"
#include "core/format/TypedFigure.h"
#include "core/platform/LateOutcome.h"
#include "core/platform/Logging.h"
#include "core/platform/Notifier.h"
#include "ui/style/ShellStyle.h"
#include "ui/style/Icons.h"
#include "ui/style/Palette.h"
#include "ui/widgets/FigureReason.h"
#include "ui/widgets/ReadFailedView.h"
#include "ui/widgets/StillOpen.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel *plain(const QString &text, const QString &style, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setStyleSheet(style);
    return l;
}

const QString kCaption = Palette::sheet(QStringLiteral("font-family: Inter; font-size: 12px; font-weight: 600; color: @slate700;"));

// The post outlives the dialog: a dismissed dialog still lets an accepted
// payment reach the balances and the statement, and the cashier still learns
// what became of the payment, so that the money is not taken twice.
QCoro::Task<> sendPayment(CustomerAccountsService service, QPointer<ReceivePaymentDialog> dialog, StillOpen open,
                          Notifier *notifier, QString mode, double amount, QString party, QString remarks,
                          ReceivePaymentDialog::DoneAction onDone, ReceivePaymentDialog::DoneAction onUncertain)
{
    // Whatever became of it is told to whoever takes it now, not to whoever
    // is signed in when its answer comes.
    LateOutcome::Write write(notifier, QStringLiteral("Payment of %1 from %2")
                                           .arg(Cents::ugx(amount), party.isEmpty() ? QStringLiteral("the customer") : party));
    CustomerAccountsService::PaymentPost post = co_await service.postPayment(mode, amount, party, remarks);
    if (post.accepted) {
        if (onDone)
            onDone(party);
        if (open())
            dialog->accept();
        else
            write.recorded(post.document);
        co_return;
    }
    if (post.mayBeRecorded && onUncertain)
        onUncertain(party);
    const QString error = post.error.value_or(QStringLiteral("The server did not confirm the payment"));
    if (post.mayBeRecorded) {
        // Perhaps booked: told once, naming the payment, standing until it is
        // closed; the dialog does not stay to take it twice.
        write.mayBeRecorded(error);
        if (open())
            dialog->reject();
        co_return;
    }
    if (!open()) {
        // Refused after the dialog went: still told, naming the payment.
        write.refused(error);
        co_return;
    }
    notifier->error(QStringLiteral("Error processing payment: ") + error, 3000);
}

} // namespace

ReceivePaymentDialog::ReceivePaymentDialog(QWidget *anchor, CustomerAccountsService service, Notifier &notifier,
                                           std::optional<QString> partyName, DoneAction onDone,
                                           DoneAction onUncertain)
    : BarrierDialog(anchor, true)
    , m_service(service)
    , m_notifier(notifier)
    , m_partyName(std::move(partyName))
    , m_onDone(std::move(onDone))
    , m_onUncertain(std::move(onUncertain))
{
    setObjectName(QStringLiteral("ReceivePaymentDialog"));
    setCardWidth(500);

    auto *header = new QHBoxLayout;
    auto *icon = plain(QString(), QString(), card());
    icon->setPixmap(Icons::pixmap(Icons::Glyph::Card, 26, QColor(Palette::green800)));
    auto *titles = new QVBoxLayout;
    titles->addWidget(plain(QStringLiteral("Receive Payment"),
                            Palette::sheet(QStringLiteral("font-family: Inter; font-size: 18px; font-weight: 700; color: @slate800;")), card()));
    const QString party = m_partyName.value_or(QString());
    auto *partyLabel = plain(party.isEmpty() ? QStringLiteral("Customer") : party,
                             Palette::sheet(QStringLiteral("font-family: Inter; font-size: 13px; color: @slate500;")), card());
    partyLabel->setObjectName(QStringLiteral("ReceivePaymentParty"));
    titles->addWidget(partyLabel);
    header->addWidget(icon);
    header->addLayout(titles, 1);
    body()->addLayout(header);

    auto *panel = new QFrame(card());
    panel->setObjectName(QStringLiteral("ReceivePaymentForm"));
    panel->setStyleSheet(Palette::sheet(QStringLiteral("#ReceivePaymentForm { background: @slate50; border-radius: 12px; }")));
    auto *form = new QVBoxLayout(panel);
    form->setSpacing(6);
    form->addWidget(plain(QStringLiteral("Payment Mode"), kCaption, panel));
    m_mode = new QComboBox(panel);
    m_mode->setObjectName(QStringLiteral("PaymentModeBox"));
    // The program's own form fields, as on every other form: never the system's bevelled controls.
    m_mode->setProperty("variant", QStringLiteral("field"));
    form->addWidget(m_mode);
    m_modesFailed = new ReadFailedView(QStringLiteral("payment modes"), panel, ReadFailedView::Size::Inline);
    m_modesFailed->hide();
    connect(m_modesFailed, &ReadFailedView::retryRequested, this, [this] {
        if (!m_loadingModes)
            fetchPaymentOptions();
    });
    form->addWidget(m_modesFailed);
    // Said on confirming, in a line whose room is kept: nothing moves as it comes.
    m_modeError = FigureReason::make(panel, QStringLiteral("PaymentModeError"));
    form->addWidget(m_modeError);

    form->addWidget(plain(QStringLiteral("Amount"), kCaption, panel));
    auto *amountRow = new QHBoxLayout;
    amountRow->addWidget(plain(QStringLiteral("UGX"), kCaption, panel));
    m_amount = new QLineEdit(panel);
    m_amount->setObjectName(QStringLiteral("PaymentAmountField"));
    m_amount->setProperty("variant", QStringLiteral("field"));
    m_amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    amountRow->addWidget(m_amount, 1);
    form->addLayout(amountRow);
    // The text stays as typed; a text that is no amount says why at once.
    // What confirming found wrong stands in the same line until the amount is
    // edited again: one line, whose room is kept, so that nothing moves.
    auto *amountLine = new QGridLayout;
    m_amountReason = FigureReason::make(panel, QStringLiteral("PaymentAmountReason"));
    m_amountError = FigureReason::make(panel, QStringLiteral("PaymentAmountError"));
    amountLine->addWidget(m_amountReason, 0, 0);
    amountLine->addWidget(m_amountError, 0, 0);
    form->addLayout(amountLine);
    connect(m_amount, &QLineEdit::textChanged, this, [this](const QString &text) {
        FigureReason::show(m_amountError, {});
        FigureReason::show(m_amountReason, TypedFigure::amountProblem(text));
    });

    form->addWidget(plain(QStringLiteral("Remarks (Optional)"), kCaption, panel));
    m_remarks = new QPlainTextEdit(panel);
    m_remarks->setObjectName(QStringLiteral("PaymentRemarksField"));
    m_remarks->setPlaceholderText(QStringLiteral("Enter payment remarks..."));
    m_remarks->setStyleSheet(Palette::sheet(QStringLiteral(
        "QPlainTextEdit#PaymentRemarksField { background: white; color: @slate900; border: 1px solid @slate300;"
        " border-radius: 10px; padding: 4px 6px; }"
        "QPlainTextEdit#PaymentRemarksField:focus { border-color: @navy; }")));
    m_remarks->setFixedHeight(QFontMetrics(m_remarks->font()).lineSpacing() * 3 + 14);
    form->addWidget(m_remarks);
    body()->addWidget(panel);

    auto *buttons = new QHBoxLayout;
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), card());
    cancel->setObjectName(QStringLiteral("ReceivePaymentCancel"));
    cancel->setStyleSheet(Palette::sheet(QStringLiteral("QPushButton { color: @red; border: 1px solid @slate200; border-radius: 8px;"
                                         " padding: 9px 16px; font-family: Inter; font-weight: 600; background: white; }")));
    m_confirm = new QPushButton(QStringLiteral("Confirm Payment"), card());
    m_confirm->setObjectName(QStringLiteral("ConfirmPaymentButton"));
    m_confirm->setProperty("variant", QStringLiteral("primary"));
    for (QPushButton *b : {cancel, m_confirm}) {
        b->setCursor(Qt::PointingHandCursor);
        b->setAutoDefault(false);
        // A filled variant has no padding above and below: both stand as tall.
        b->setMinimumHeight(40);
        buttons->addWidget(b, 1);
    }
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_confirm, &QPushButton::clicked, this, &ReceivePaymentDialog::postPayment);
    body()->addLayout(buttons);

    fetchPaymentOptions();
}

QCoro::Task<> ReceivePaymentDialog::fetchPaymentOptions()
{
    QPointer<ReceivePaymentDialog> self(this);
    CustomerAccountsService service = m_service;
    m_loadingModes = true;
    CustomerAccountsService::PaymentOptions options = co_await service.fetchPaymentOptions();
    if (!self)
        co_return;
    m_loadingModes = false;
    if (options.error)
        m_notifier.error(QStringLiteral("Error fetching payment options: ") + *options.error, 3000);
    if (!options.loaded) {
        // Modes that could not be read are said to be so, with a way to read
        // them again, never shown as an empty choice.
        if (m_mode->count() == 0) {
            m_modesFailed->setReason(options.error.value_or(QStringLiteral("The server did not send its payment modes")));
            m_modesFailed->show();
            m_mode->hide();
        }
        co_return;
    }
    m_modesFailed->hide();
    m_mode->show();
    m_mode->clear();
    m_mode->addItems(options.modes);
    m_mode->setCurrentIndex(options.selected ? static_cast<int>(options.modes.indexOf(*options.selected)) : -1);
}

bool ReceivePaymentDialog::validate()
{
    const std::optional<QString> mode = m_mode->currentIndex() >= 0 ? std::optional<QString>(m_mode->currentText())
                                                                     : std::nullopt;
    const std::optional<QString> modeError = CustomerAccountsService::validateMode(mode);
    const std::optional<QString> amountError = CustomerAccountsService::validateAmount(m_amount->text());
    FigureReason::show(m_modeError, modeError.value_or(QString()));
    FigureReason::show(m_amountError, amountError.value_or(QString()));
    // One reason in the line at a time.
    if (amountError)
        m_amountReason->hide();
    return !modeError && !amountError;
}

void ReceivePaymentDialog::setProcessing(bool on)
{
    m_processing = on;
    m_confirm->setEnabled(!on);
    m_confirm->setText(on ? QStringLiteral("Processing...") : QStringLiteral("Confirm Payment"));
}

void ReceivePaymentDialog::postPayment()
{
    if (m_processing || !validate())
        return;
    // The amount exactly as the field shows it (validate() has read it).
    const std::optional<double> typed = TypedFigure::amount(m_amount->text());
    if (!typed)
        return;
    const double amount = *typed;
    setProcessing(true);
    QPointer<ReceivePaymentDialog> self(this);
    const QString mode = m_mode->currentText();
    const QString party = m_partyName.value_or(QString());
    const QString remarks = m_remarks->toPlainText();
    [](QPointer<ReceivePaymentDialog> dialog, QCoro::Task<> post) -> QCoro::Task<> {
        co_await std::move(post);
        if (dialog)
            dialog->setProcessing(false);
    }(self, sendPayment(m_service, self, StillOpen(this), &m_notifier, mode, amount, party, remarks, m_onDone,
                        m_onUncertain));
}
