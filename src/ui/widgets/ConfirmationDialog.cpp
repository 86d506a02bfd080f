/*
 * Dims a window, puts a question box in its centre and turns the press of one of two buttons into
 * the result of a coroutine. The overlay has one way to finish, answer(), which hides it, emits
 * answered() and schedules its deletion. ask() waits for that signal, or for the overlay's
 * destruction, through a separate relay object. The overlay is placed by hand in fitToWindow(),
 * which runs again whenever the window, the margins or the message change.
 */
#include "ui/widgets/ConfirmationDialog.h"
#include "ui/style/Icons.h"
#include "core/platform/SignalWait.h"

#include "ui/widgets/DialogAwait.h"
#include "ui/widgets/LayerArea.h"
#include "ui/style/ShellStyle.h"
#include "ui/style/Palette.h"

#include <QEvent>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Side of the label behind the warning icon; a border radius of half of it, 35, makes the square a
// circle.
constexpr int kCircle = 70;

} // namespace

ConfirmationOverlay::ConfirmationOverlay(const QString &message, QWidget *window, const ConfirmationWording &wording)
    : QWidget(window)
    , m_window(window)
{
    using namespace ShellStyle;
    setObjectName(QStringLiteral("ConfirmationOverlay"));
    setAttribute(Qt::WA_NoSystemBackground);
    // Lets the overlay itself hold the focus that ask() gives it, so that keys end in
    // keyPressEvent().
    setFocusPolicy(Qt::StrongFocus);
    // Keep page style sheets that cascade from the window off the box's texts.
    setStyleSheet(QStringLiteral("QLabel { background: transparent; }"));

    m_box = new QFrame(this);
    m_box->setObjectName(QStringLiteral("ConfirmationBox"));
    m_box->setStyleSheet(QStringLiteral("#ConfirmationBox { background: white; border-radius: 24px; }"));
    auto *shadow = new QGraphicsDropShadowEffect(m_box);
    shadow->setBlurRadius(40);
    shadow->setOffset(0, 10);
    shadow->setColor(Palette::withAlpha(Palette::black, 60));
    m_box->setGraphicsEffect(shadow);

    auto *v = new QVBoxLayout(m_box);
    v->setContentsMargins(24, 24, 24, 24);
    v->setSpacing(16);

    auto *circle = new QLabel(m_box);
    circle->setFixedSize(kCircle, kCircle);
    circle->setAlignment(Qt::AlignCenter);
    circle->setPixmap(Icons::pixmap(Icons::Glyph::WarningFilled, 40, kAmber));
    circle->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;").arg(rgba(kAmber, 0.1)).arg(kCircle / 2));
    v->addWidget(circle, 0, Qt::AlignHCenter);

    m_title = new QLabel(wording.title, m_box);
    m_title->setObjectName(QStringLiteral("confirmationTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setFont(ShellStyle::font(20, QFont::Bold));
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(rgb(kTitleGrey)));
    v->addWidget(m_title);

    auto *text = m_message = new QLabel(message, m_box);
    text->setObjectName(QStringLiteral("confirmationMessage"));
    // Shown letter for letter: a < or & in the message is not read as markup.
    text->setTextFormat(Qt::PlainText);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    text->setFont(ShellStyle::font(14));
    text->setProperty("tone", QStringLiteral("hint"));
    v->addWidget(text);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    m_cancel = new QPushButton(wording.cancel, m_box);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_cancel->setProperty("variant", QStringLiteral("outlined"));
    m_confirm = new QPushButton(wording.confirm, m_box);
    m_confirm->setObjectName(QStringLiteral("confirmButton"));
    m_confirm->setStyleSheet(
        QStringLiteral("QPushButton { color: white; font-weight: 700; border: none; border-radius: 12px;"
                       " background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %1, stop:1 %2); }")
            .arg(rgb(kAmber), rgba(kAmber, 0.8)));
    for (QPushButton *b : std::initializer_list<QPushButton *>{m_cancel, m_confirm}) {
        b->setFixedHeight(48);
        b->setCursor(Qt::PointingHandCursor);
        b->setAutoDefault(false);
        buttons->addWidget(b, 1);
    }
    v->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, [this] { answer(false); });
    connect(m_confirm, &QPushButton::clicked, this, [this] { answer(true); });

    // A child widget is not resized along with its parent unless a layout does it, so the window's
    // own resize events are watched.
    if (m_window)
        m_window->installEventFilter(this);
    fitToWindow();
}

// Covers the window's area and centres the box in it. An area 1000 wide gives a box of 450, one of
// 400 gives 360, and one under 40 gives 0 instead of a negative width. Without a window the area
// is 800 by 600.
void ConfirmationOverlay::fitToWindow()
{
    const QRect area = m_window ? LayerArea::of(m_window) : QRect(QPoint(0, 0), QSize(800, 600));
    setGeometry(area);
    const int width = area.width() > 500 ? 450 : area.width() - 40;
    m_box->setFixedWidth(std::max(0, width));
    // The message wraps, so the height depends on the width and can be asked for only once the
    // width is fixed.
    const int height = m_box->hasHeightForWidth() ? m_box->heightForWidth(m_box->width()) : m_box->sizeHint().height();
    QRect r(QPoint(0, 0), QSize(m_box->width(), std::max(height, m_box->minimumSizeHint().height())));
    r.moveCenter(contentsRect().center());
    // A box taller than the room left keeps its top in sight.
    r.moveTop(std::max(r.top(), contentsRect().top()));
    m_box->setGeometry(r);
}

void ConfirmationOverlay::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The box is centred in contentsRect(), which new margins move even when the overlay keeps its
    // size.
    if (event->type() == QEvent::ContentsRectChange)
        fitToWindow();
}

void ConfirmationOverlay::setMessage(const QString &message)
{
    m_message->setText(message);
    fitToWindow();
}

void ConfirmationOverlay::withdraw()
{
    answer(false);
}

// The flag is set before the signal goes out, so a slot that calls withdraw() in response finds
// the question answered and changes nothing. Deletion is put off because this usually runs inside
// the click of a button that the overlay owns.
void ConfirmationOverlay::answer(bool yes)
{
    if (m_answered)
        return;
    m_answered = true;
    hide();
    Q_EMIT answered(yes);
    deleteLater();
}

void ConfirmationOverlay::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Palette::withAlpha(Palette::black, 128));
}

void ConfirmationOverlay::mousePressEvent(QMouseEvent *event)
{
    event->accept(); // the dimmed area does nothing
}

void ConfirmationOverlay::mouseReleaseEvent(QMouseEvent *event)
{
    // An ignored mouse event goes on to the parent, so the release is kept here like the press.
    event->accept();
}

void ConfirmationOverlay::keyPressEvent(QKeyEvent *event)
{
    // No shortcuts; keep keys from reaching the page underneath. Tab and
    // Space still work on the two buttons themselves.
    event->accept();
}

bool ConfirmationOverlay::eventFilter(QObject *watched, QEvent *event)
{
    // Only watches: the event is passed on, and the window still handles its own resize.
    if (watched == m_window && event->type() == QEvent::Resize)
        fitToWindow();
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<bool> ConfirmationDialog::show(QWidget *context, QString message, ConfirmationWording wording)
{
    QWidget *window = context ? context->window() : nullptr;
    const bool yes = co_await ask(new ConfirmationOverlay(message, window, wording));
    co_return yes;
}

// Takes an overlay that is not yet shown and has not answered. The wait is on the relay and not on
// the overlay, because the overlay may be destroyed with its window while the coroutine is
// suspended.
QCoro::Task<bool> ConfirmationDialog::ask(ConfirmationOverlay *overlay)
{
    auto *relay = new DialogRelay;
    QObject::connect(overlay, &ConfirmationOverlay::answered, relay,
                     [relay](bool yes) { Q_EMIT relay->closed(yes ? 1 : 0); });
    // Covers an overlay that goes without an answer. The call is queued so that the coroutine does
    // not resume in the middle of the destructor. After a normal answer it comes too late to
    // matter, as answered() is emitted before the deletion is scheduled.
    QObject::connect(
        overlay, &QObject::destroyed, relay, [relay] { Q_EMIT relay->closed(0); }, Qt::QueuedConnection);
    overlay->show();
    overlay->raise();
    overlay->setFocus(Qt::PopupFocusReason);
    const auto closed = co_await nextEmission(relay, &DialogRelay::closed);
    relay->deleteLater();
    // An empty result counts as no, just like a 0.
    co_return closed && std::get<0>(*closed) != 0;
}
