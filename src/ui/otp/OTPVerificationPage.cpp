/*
 * Runs a one-time-code check in a dialog: the first show requests a code, the user types it, and a
 * passed check runs the onVerified callback and accepts the dialog. requestOTP and verifyOTP keep
 * their progress in flags and two message strings, and refresh() turns these into what the widgets
 * show. Both are coroutines that can resume after the page was closed or deleted, so they test a
 * QPointer and isOpen() after each co_await before touching a member. showOTPVerificationPage
 * opens the page, waits for it and reports the outcome.
 */
#include "ui/otp/OTPVerificationPage.h"
#include "ui/style/Icons.h"
#include "ui/style/Palette.h"

#include "core/AppContext.h"
#include "core/otp/OtpService.h"
#include "core/otp/ResendCountdown.h"
#include "core/platform/Clock.h"
#include "core/platform/Logging.h"
#include "core/platform/Notifier.h"
#include "ui/widgets/DialogAwait.h"
#include "ui/style/ShellStyle.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace {

// The top byte is the alpha value, which fromRgba keeps: FF makes the colour opaque.
const QColor kNavy = QColor::fromRgba(0xFF1E3A5F);
const QColor kRed = QColor::fromRgba(0xFFE53935);
const QColor kGreen = QColor::fromRgba(0xFF2E7D32);
const QColor kGrey{0x9E, 0x9E, 0x9E};

constexpr int kMaxWidth = 420;

// A shield on a navy disc: the page's badge.
QPixmap shieldBadge(int size)
{
    QPixmap pm = ShellStyle::iconCanvas(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kNavy);
    p.drawEllipse(QRectF(0, 0, size, size));
    // The margins of 0.22 on both sides and the 0.56 glyph add up to 1, which centres it: on a 44
    // px badge the shield is 24.64 px wide, set in by 9.68 px.
    Icons::paint(p, Icons::Glyph::ShieldCheck, QRectF(size * 0.22, size * 0.22, size * 0.56, size * 0.56), Qt::white);
    return pm;
}

// A text cut to `maxLines` lines of `width`, the last ending in an ellipsis.
QString elideToLines(const QString &text, const QFont &font, int width, int maxLines)
{
    // A label without a width yet cannot be broken into lines, so the text goes back whole.
    if (width <= 0)
        return text;
    // QTextLayout finds the line breaks for this font and width. Lines before the last allowed one
    // are copied as they are; a text that ends sooner makes createLine return an invalid line and
    // comes back uncut.
    QTextLayout layout(text, font);
    layout.beginLayout();
    QString out;
    int lines = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (++lines == maxLines) {
            // Takes everything from the start of this line, not just the line itself: elidedText
            // adds the ellipsis only when its input is too wide, and the single line would fit. A
            // rest that does fit is returned unchanged.
            const QString rest = text.mid(line.textStart());
            out += QFontMetrics(font).elidedText(rest, Qt::ElideRight, width);
            break;
        }
        out += text.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return out;
}

// The reason, in at most two lines.
class ReasonLabel : public QLabel
{
public:
    // The full text is kept beside the shown one, both for the tooltip and for cutting it again at
    // another width.
    ReasonLabel(QString text, QWidget *parent)
        : QLabel(parent)
        , m_full(std::move(text))
    {
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        setToolTip(m_full);
        setText(m_full);
    }

protected:
    // The cut starts from m_full each time, so a wider label gets its words back. Setting the text
    // only when it differs avoids a needless new layout pass, which could lead to another resize.
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        const QString shown = elideToLines(m_full, font(), contentsRect().width(), 2);
        if (shown != text())
            setText(shown);
    }

private:
    QString m_full;
};

// Plain text format makes markup in a message appear as typed instead of being interpreted.
QLabel *plain(const QString &text, const QString &style, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setStyleSheet(style);
    return l;
}

// Builds a hidden box with an icon and an empty text line; refresh() later fills and shows it. The
// label is handed back through text, which must not be null. Its object name is derived from the
// box: "otpErrorBox" gives "otpErrorBoxText".
QFrame *messageBox(const QString &name, const QString &background, const QColor &color, const QPixmap &icon,
                   QLabel **text, QWidget *parent)
{
    auto *box = new QFrame(parent);
    box->setObjectName(name);
    box->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 10px; }").arg(name, background));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    auto *iconLabel = new QLabel(box);
    iconLabel->setPixmap(icon);
    row->addWidget(iconLabel, 0, Qt::AlignTop);
    *text = plain(QString(), QStringLiteral("color: %1; font-family: Inter; font-size: 13px;").arg(ShellStyle::rgb(color)), box);
    (*text)->setObjectName(name + QStringLiteral("Text"));
    (*text)->setWordWrap(true);
    row->addWidget(*text, 1);
    box->hide();
    return box;
}

} // namespace

// Builds the widgets and connections but sends nothing: the first request waits for showEvent. The
// countdown has the page as its parent and is deleted with it.
OTPVerificationPage::OTPVerificationPage(AppContext &ctx, QString reason, QString userEmail,
                                         std::function<void()> onVerified, QWidget *context)
    : BarrierDialog(context, false)
    , m_ctx(ctx)
    , m_reason(std::move(reason))
    , m_userEmail(std::move(userEmail))
    , m_onVerified(std::move(onVerified))
    , m_countdown(new ResendCountdown(ctx.clock, this))
{
    setObjectName(QStringLiteral("OTPVerificationPage"));
    card()->setStyleSheet(QStringLiteral("#BarrierDialogCard { background: white; border-radius: 20px; }"));
    body()->setContentsMargins(0, 0, 0, 0);

    auto *scroll = new QScrollArea(card());
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the width of the scroll area, so its labels wrap and only the height can
    // overflow.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area and its content must be transparent, or they would cover the card's white
    // background and its rounded corners.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *content = new QWidget(scroll);
    // Kept for fitCard, which asks this widget and its layout how much height they need.
    m_content = content;
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(16);
    scroll->setWidget(content);
    body()->addWidget(scroll);

    // Header: badge, title, subtitle, close.
    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    auto *badge = new QLabel(content);
    badge->setPixmap(shieldBadge(44));
    header->addWidget(badge, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(plain(QStringLiteral("OTP Verification"),
                            QStringLiteral("font-family: Inter; font-size: 18px; font-weight: 700; color: %1;")
                                .arg(ShellStyle::rgb(kNavy)),
                            content));
    titles->addWidget(plain(QStringLiteral("Enter the OTP sent to your phone"),
                            QStringLiteral("font-family: Inter; font-size: 13px; color: #64748B;"), content));
    header->addLayout(titles, 1);
    m_closeButton = new QToolButton(content);
    m_closeButton->setObjectName(QStringLiteral("otpCloseButton"));
    m_closeButton->setIcon(Icons::icon(Icons::Glyph::Close, 18, QColor(Palette::slate500)));
    m_closeButton->setToolTip(QStringLiteral("Close"));
    m_closeButton->setCursor(Qt::PointingHandCursor);
    m_closeButton->setStyleSheet(QStringLiteral("QToolButton { border: none; font-size: 16px; color: #64748B; padding: 4px; }"
                                                "QToolButton:hover { color: #0F172A; }"));
    header->addWidget(m_closeButton, 0, Qt::AlignTop);
    col->addLayout(header);

    // The reason.
    auto *reasonBox = new QFrame(content);
    reasonBox->setObjectName(QStringLiteral("otpReasonBox"));
    reasonBox->setStyleSheet(QStringLiteral("#otpReasonBox { background: #F1F5F9; border-radius: 10px; }"));
    auto *reasonRow = new QHBoxLayout(reasonBox);
    reasonRow->setContentsMargins(12, 10, 12, 10);
    reasonRow->setSpacing(10);
    auto *reasonIcon = new QLabel(reasonBox);
    reasonIcon->setPixmap(Icons::pixmap(Icons::Glyph::Info, 18, QColor(Palette::slate500)));
    reasonRow->addWidget(reasonIcon, 0, Qt::AlignTop);
    auto *reasonCol = new QVBoxLayout;
    reasonCol->setSpacing(2);
    reasonCol->addWidget(plain(QStringLiteral("Reason"),
                               QStringLiteral("font-family: Inter; font-size: 11px; font-weight: 600; color: #64748B;"),
                               reasonBox));
    auto *reasonText = new ReasonLabel(m_reason, reasonBox);
    reasonText->setObjectName(QStringLiteral("otpReasonText"));
    reasonText->setStyleSheet(QStringLiteral("font-family: Inter; font-size: 13px; color: #0F172A;"));
    reasonCol->addWidget(reasonText);
    reasonRow->addLayout(reasonCol, 1);
    col->addWidget(reasonBox);

    // The code.
    col->addWidget(plain(QStringLiteral("OTP Code"),
                         QStringLiteral("font-family: Inter; font-size: 13px; font-weight: 600; color: #334155;"), content));
    m_codeBox = new QFrame(content);
    m_codeBox->setObjectName(QStringLiteral("otpCodeBox"));
    auto *codeRow = new QHBoxLayout(m_codeBox);
    codeRow->setContentsMargins(12, 4, 12, 4);
    codeRow->setSpacing(8);
    m_codeIcon = new QLabel(m_codeBox);
    codeRow->addWidget(m_codeIcon);
    m_codeField = new QLineEdit(m_codeBox);
    m_codeField->setObjectName(QStringLiteral("otpCodeField"));
    m_codeField->setPlaceholderText(QStringLiteral("Enter OTP code from SMS"));
    m_codeField->setFrame(false);
    m_codeField->setMinimumHeight(40);
    m_codeField->setStyleSheet(QStringLiteral("QLineEdit { font-family: Inter; font-size: 16px; background: transparent; }"));
    codeRow->addWidget(m_codeField, 1);
    m_codeCheck = new QLabel(m_codeBox);
    m_codeCheck->setPixmap(Icons::pixmap(Icons::Glyph::CheckBadge, 18, kGreen));
    codeRow->addWidget(m_codeCheck);
    col->addWidget(m_codeBox);

    m_errorBox = messageBox(QStringLiteral("otpErrorBox"), QStringLiteral("#FFEBEE"), kRed,
                            Icons::pixmap(Icons::Glyph::WarningFilled, 18, kRed), &m_errorText, content);
    col->addWidget(m_errorBox);
    m_successBox = messageBox(QStringLiteral("otpSuccessBox"), QStringLiteral("#E8F5E9"), kGreen,
                              Icons::pixmap(Icons::Glyph::CheckBadge, 18, kGreen), &m_successText, content);
    col->addWidget(m_successBox);

    // Resend and verify.
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    m_resendButton = new QPushButton(content);
    m_resendButton->setObjectName(QStringLiteral("otpResendButton"));
    m_resendButton->setFixedHeight(44);
    // Push buttons in a dialog are auto-default, so Enter in the code field would also click one
    // of them. Enter is already handled through returnPressed, and with an auto-default button it
    // could trigger a resend or a second check.
    m_resendButton->setAutoDefault(false);
    m_resendButton->setCursor(Qt::PointingHandCursor);
    m_resendButton->setStyleSheet(
        QStringLiteral("QPushButton { font-family: Inter; font-size: 14px; font-weight: 600; border-radius: 10px;"
                       " background: white; color: %1; border: 1.5px solid %1; }"
                       "QPushButton:disabled { color: %2; border-color: %2; }")
            .arg(ShellStyle::rgb(kNavy), ShellStyle::rgb(kGrey)));
    m_verifyButton = new QPushButton(content);
    m_verifyButton->setObjectName(QStringLiteral("otpVerifyButton"));
    m_verifyButton->setFixedHeight(44);
    m_verifyButton->setAutoDefault(false);
    m_verifyButton->setCursor(Qt::PointingHandCursor);
    m_verifyButton->setStyleSheet(QStringLiteral(
        "QPushButton { font-family: Inter; font-size: 14px; font-weight: 600; border-radius: 10px; border: none; color: white;"
        " background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #43A047, stop:1 #2E7D32); }"
        "QPushButton:disabled { background: #E0E0E0; color: #FAFAFA; }"));
    buttons->addWidget(m_resendButton, 1);
    buttons->addWidget(m_verifyButton, 1);
    col->addLayout(buttons);
    col->addStretch(1);

    // reject() ends in done(), so closing by this button also stops the countdown.
    connect(m_closeButton, &QToolButton::clicked, this, &QDialog::reject);
    // The returned task is dropped. A QCoro task starts at once and runs on without its handle, so
    // nothing ties its life to the page; the checks inside the coroutine do that job.
    connect(m_resendButton, &QPushButton::clicked, this, [this] { requestOTP(); });
    connect(m_verifyButton, &QPushButton::clicked, this, [this] { verifyOTP(); });
    connect(m_codeField, &QLineEdit::returnPressed, this, [this] {
        // The verify button is off while a check is under way; Enter is too,
        // so that one code is never sent twice at once.
        if (!m_isVerifying)
            verifyOTP();
    });
    // The old error goes away with the first edit, while a success message stays. refresh() also
    // has to run for the check mark, which depends on whether the field has text.
    connect(m_codeField, &QLineEdit::textChanged, this, [this] {
        if (!m_errorMessage.isEmpty())
            m_errorMessage.clear();
        refresh();
    });
    // Each change of the countdown redraws the page, which keeps the seconds on the resend button
    // current.
    connect(m_countdown, &ResendCountdown::changed, this, &OTPVerificationPage::refresh);

    fitCard();
    refresh();
}

OTPVerificationPage::~OTPVerificationPage() = default;

int OTPVerificationPage::resendCountdown() const
{
    return m_countdown->remaining();
}

bool OTPVerificationPage::canResend() const
{
    return m_countdown->canResend();
}

// A dialog can be shown more than once, for instance after being hidden. m_started lets only the
// first show request a code, so later ones send no further message.
void OTPVerificationPage::showEvent(QShowEvent *event)
{
    BarrierDialog::showEvent(event);
    fitCard();
    m_codeField->setFocus();
    if (!m_started) {
        m_started = true;
        requestOTP();
    }
}

void OTPVerificationPage::resizeEvent(QResizeEvent *event)
{
    BarrierDialog::resizeEvent(event);
    fitCard();
}

// Runs on show, on resize and at the end of every refresh(), since a message box that appears or
// goes changes the height needed.
void OTPVerificationPage::fitCard()
{
    // As wide as allowed, as tall as the content up to 85 % of the window;
    // beyond that the content scrolls.
    const QSize area = size();
    // The width is 48 px less than the window's, held between 200 and kMaxWidth: a window of 1000
    // gives 420, one of 400 gives 352, and one of 220 gives 200.
    const int width = std::max(200, std::min(kMaxWidth, area.width() - 48));
    setCardWidth(width);
    // Wrapped labels get taller as the card gets narrower, which the plain size hint does not show
    // for this width. The larger of the two heights is taken.
    int wanted = m_content->sizeHint().height();
    if (m_content->layout() && m_content->layout()->hasHeightForWidth())
        wanted = std::max(wanted, m_content->layout()->totalHeightForWidth(width));
    // In a window 600 high the limit is 510: content of 450 gets 450, content of 700 gets 510 and
    // scrolls. The card is at least 120 high.
    card()->setFixedHeight(std::max(120, std::min(wanted, static_cast<int>(area.height() * 0.85))));
}

// accept() and reject() both pass through here, which makes it the one place to stop the
// countdown. m_closed keeps that to a single time if done() is called again.
void OTPVerificationPage::done(int result)
{
    if (!m_closed) {
        m_closed = true;
        m_countdown->stop();
    }
    BarrierDialog::done(result);
}

// Goes through the application's notifier, in addition to the message box inside the page. The
// duration is in milliseconds.
void OTPVerificationPage::showNotice(const QString &text, bool isError, int durationMs)
{
    Notifier::Options o;
    o.durationMs = durationMs;
    o.isError = isError;
    m_ctx.notifier.show(text, o);
}

void OTPVerificationPage::startResendTimer()
{
    m_countdown->start();
}

// Derives every changing part of the page from the flags, the messages and the countdown. Code
// that changes one of these must call it afterwards, or the page keeps showing the old state.
void OTPVerificationPage::refresh()
{
    const bool hasError = !m_errorMessage.isEmpty();
    const QColor edge = hasError ? kRed : QColor(0xCB, 0xD5, 0xE1);
    m_codeBox->setStyleSheet(QStringLiteral("#otpCodeBox { background: white; border: 1.5px solid %1; border-radius: 12px; }")
                                 .arg(ShellStyle::rgb(edge)));
    m_codeIcon->setPixmap(Icons::pixmap(Icons::Glyph::Lock, 20, hasError ? kRed : kNavy));
    // The check mark means only that something has been typed, not that the code was accepted.
    m_codeCheck->setVisible(!m_codeField->text().isEmpty());

    m_errorText->setText(m_errorMessage);
    m_errorBox->setVisible(hasError);
    m_successText->setText(m_successMessage);
    m_successBox->setVisible(!m_successMessage.isEmpty());

    // A request under way comes before the countdown: the button reads "Sending..." even if a
    // resend would be allowed. With 42 seconds left and no request it reads "Resend in 42s" and is
    // off.
    m_resendButton->setEnabled(canResend() && !m_isRequesting);
    if (m_isRequesting)
        m_resendButton->setText(QStringLiteral("Sending..."));
    else if (canResend())
        m_resendButton->setText(QStringLiteral("Resend OTP"));
    else
        m_resendButton->setText(QStringLiteral("Resend in %1s").arg(resendCountdown()));

    // Stays on with an empty field; verifyOTP answers that case with a message.
    m_verifyButton->setEnabled(!m_isVerifying);
    m_verifyButton->setText(m_isVerifying ? QStringLiteral("Verifying...") : QStringLiteral("Verify OTP"));
    fitCard();
}

// Serves both the first show and the resend button. The flag is set and drawn before the first
// wait, so the button is off while the request runs.
QCoro::Task<> OTPVerificationPage::requestOTP()
{
    // Made before the wait, because afterwards this may point to a deleted page and only the
    // QPointer can tell.
    QPointer<OTPVerificationPage> self(this);
    m_isRequesting = true;
    m_errorMessage.clear();
    m_successMessage.clear();
    refresh();

    ApiClient &api = m_ctx.api;
    const Otp::Outcome out = co_await Otp::requestCode(api, m_reason);
    if (!self || !self->isOpen())
        co_return;

    // Done before the result is judged: a reply without a reference leaves the earlier one in
    // place, and verifyOTP goes on using that.
    if (out.otpReference)
        m_otpReference = *out.otpReference;
    m_isRequesting = false;
    if (out.succeeded()) {
        m_successMessage = QStringLiteral("OTP sent successfully! Enter the code to verify.");
        refresh();
        // Only a sent code starts the wait before the next one; a failed request starts none.
        startResendTimer();
        showNotice(QStringLiteral("OTP sent successfully to your registered phone number"), false, 3000);
    } else {
        m_errorMessage = out.errorText;
        refresh();
        showNotice(out.errorText, true, 4000);
    }
}

// Sends the typed code together with the latest reference. On failure the page stays open with the
// error shown, so the user can try again.
QCoro::Task<> OTPVerificationPage::verifyOTP()
{
    QPointer<OTPVerificationPage> self(this);
    // Spaces around a pasted code are dropped: " 123456 " becomes "123456". A field with only
    // spaces counts as empty, and no request is sent.
    const QString code = m_codeField->text().trimmed();
    if (code.isEmpty()) {
        m_errorMessage = QStringLiteral("Please enter the OTP code");
        refresh();
        showNotice(m_errorMessage, true, 3000);
        co_return;
    }

    // Both ways in depend on this flag: refresh() turns the button off with it, and the Enter
    // handler tests it.
    m_isVerifying = true;
    m_errorMessage.clear();
    m_successMessage.clear();
    refresh();

    ApiClient &api = m_ctx.api;
    Clock &clock = m_ctx.clock;
    QJsonObject body = Otp::verifyBody(m_otpReference, code, m_userEmail, clock.today());
    const Otp::Outcome out = co_await Otp::verifyCode(api, std::move(body));
    if (!self || !self->isOpen())
        co_return;

    m_isVerifying = false;
    if (!out.succeeded()) {
        m_errorMessage = out.errorText;
        refresh();
        showNotice(out.errorText, true, 4000);
        co_return;
    }

    m_successMessage = QStringLiteral("OTP verified successfully! Date selection authorized.");
    refresh();
    showNotice(QStringLiteral("OTP verified successfully! Date selection authorized."), false, 3000);

    // The success message stays on screen for half a second. The verify button is already on again
    // during this time, so a second check can get this far too; m_verified lets only the first one
    // through.
    co_await clock.delay(500ms);
    if (!self || !self->isOpen() || self->m_verified)
        co_return;
    // Set before the callback, so a second run that wakes up during it stops at the test above.
    m_verified = true;
    qCInfo(lcOtp).noquote() << LogSym::Ok << "Action authorised by one-time code";
    // The callback may be empty, and calling an empty std::function throws.
    if (m_onVerified)
        m_onVerified();
    // The callback is the caller's code and may have closed or deleted the page, so both are
    // tested again before accept().
    if (self && self->isOpen())
        accept();
}

// onVerified runs before the page closes, the result comes after it. It is true only if the page
// was accepted; closing it in any other way gives false.
QCoro::Task<bool> showOTPVerificationPage(QWidget *context, AppContext &ctx, QString reason, QString userEmail,
                                          std::function<void()> onVerified)
{
    auto *page = new OTPVerificationPage(ctx, std::move(reason), std::move(userEmail), std::move(onVerified), context);
    QPointer<OTPVerificationPage> guard(page);
    // Showing the page also triggers the request for the first code.
    page->open();
    const int result = co_await awaitDialog(page);
    // The page may have been deleted during the wait, for instance with its parent. deleteLater
    // leaves the deletion to the event loop, so page code still on the call stack can finish
    // first.
    if (guard)
        guard->deleteLater();
    co_return result == QDialog::Accepted;
}
