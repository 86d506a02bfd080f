#include "ui/barcode/BarcodeOverlay.h"

#include "core/platform/Clock.h"
#include "core/platform/Haptics.h"
#include "core/platform/Logging.h"
#include "core/platform/Notifier.h"
#include "ui/style/Icons.h"
#include "ui/style/Palette.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>
#include <QVariantAnimation>

namespace {

const QColor kOnDot{Palette::green};
const QColor kOffDot{Palette::red};
const QColor kNavy{Palette::navy};
const QColor kGrey{Palette::grey700};
constexpr int kMargin = BarcodeOverlay::kPillMargin;
constexpr int kBubbleBottom = 60;

// "Scanning... 7 chars" above the pill while a code comes in.
class ScanBubble : public QWidget
{
public:
    explicit ScanBubble(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("ScanBubble"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        m_spin.setInterval(80);
        QObject::connect(&m_spin, &QTimer::timeout, this, [this] {
            m_angle = (m_angle + 30) % 360;
            update();
        });
        hide();
    }

    QString text() const { return m_text; }
    void setCount(int n)
    {
        m_text = QStringLiteral("Scanning... %1 chars").arg(n);
        QFont f = font();
        f.setPixelSize(12);
        setFont(f);
        resize(QFontMetrics(f).horizontalAdvance(m_text) + 44, 30);
        update();
    }
    void setVisibleAnimated(bool on)
    {
        setVisible(on);
        if (on) {
            raise();
            m_spin.start();
        } else {
            m_spin.stop();
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Palette::withAlpha(Palette::black, 200));
        p.drawRoundedRect(rect(), 8, 8);
        QPen arc(Qt::white, 2);
        arc.setCapStyle(Qt::RoundCap);
        p.setPen(arc);
        p.drawArc(QRectF(12, 9, 12, 12), -m_angle * 16, 270 * 16);
        p.drawText(rect().adjusted(32, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft, m_text);
    }

private:
    QString m_text;
    QTimer m_spin;
    int m_angle = 0;
};

// A key that types a character into a code. Control and command chords are
// shortcuts, not characters (most systems give them a control character as
// text anyway); AltGr, which some layouts need for '@' or '#', reports Control
// with Alt and still types.
bool isCharacter(const QKeyEvent *event)
{
    const QString text = event->text();
    if (text.isEmpty() || text.at(0).unicode() < 32)
        return false;
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (mods.testFlag(Qt::MetaModifier))
        return false;
    return !(mods.testFlag(Qt::ControlModifier) && !mods.testFlag(Qt::AltModifier));
}

} // namespace

BarcodeOverlay::BarcodeOverlay(QWidget *page, Clock *clock, Notifier *notifier, Haptics *haptics, QLineEdit *searchField)
    : QWidget(page)
    , m_page(page)
    , m_ownClock(clock ? nullptr : std::make_unique<SystemClock>())
    , m_clock(clock ? *clock : *m_ownClock)
    , m_notifier(notifier)
    , m_haptics(haptics)
    , m_searchField(searchField)
    , m_bubble(new ScanBubble(page))
    , m_dotAnimation(new QVariantAnimation(this))
    , m_dotColour(kOffDot)
{
    setObjectName(QStringLiteral("BarcodeOverlay"));
    // The overlay is the page's key-capture focus point; it never takes focus by Tab.
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Barcode scanner mode"));
    resize(sizeHint());

    m_dotAnimation->setDuration(300);
    connect(m_dotAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_dotColour = v.value<QColor>();
        update();
    });

    // Every key and tap of the application passes here first; only the page's are looked at.
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { onFocusChanged(now); });
    m_isTextFieldFocused = isTextEntry(QApplication::focusWidget());

    reposition();
    raise();
    // After the first frame: the page learns the mode (off).
    QTimer::singleShot(0, this, [this] { Q_EMIT barcodeModeChanged(m_isBarcodeMode); });
}

BarcodeOverlay::~BarcodeOverlay()
{
    ++m_scanTimerGeneration;
    qApp->removeEventFilter(this);
}

QSize BarcodeOverlay::sizeHint() const
{
    QFont f = font();
    f.setPixelSize(13);
    f.setWeight(QFont::DemiBold);
    const int text = QFontMetrics(f).horizontalAdvance(QStringLiteral("Scanner OFF"));
    return {12 + 10 + 8 + 18 + 8 + text + 8 + 12 + 12, kPillHeight};
}

// ---------------------------------------------------------------- focus

bool BarcodeOverlay::isTextEntry(const QWidget *w)
{
    if (!w)
        return false;
    if (qobject_cast<const QLineEdit *>(w) || qobject_cast<const QTextEdit *>(w) || qobject_cast<const QPlainTextEdit *>(w)
        || qobject_cast<const QAbstractSpinBox *>(w))
        return true;
    if (const auto *combo = qobject_cast<const QComboBox *>(w))
        return combo->isEditable();
    return false;
}

void BarcodeOverlay::onFocusChanged(QWidget *now)
{
    const bool focused = isTextEntry(now);
    if (focused == m_isTextFieldFocused)
        return;
    m_isTextFieldFocused = focused;
    updateBubble();
}

bool BarcodeOverlay::textFieldFocusedNow(const QWidget *receiver) const
{
    // The focus-change signal is only sent for the active window; the receiver
    // of a key event and the window's focus widget tell the truth in any case.
    if (m_isTextFieldFocused || isTextEntry(receiver))
        return true;
    const QWidget *focus = m_page ? m_page->window()->focusWidget() : nullptr;
    return isTextEntry(focus);
}

bool BarcodeOverlay::isForPage(const QWidget *receiver) const
{
    if (!m_page || !receiver || !m_page->isVisible())
        return false;
    if (receiver == m_page->window() && !m_page->window()->focusWidget())
        return true;
    if (receiver != m_page && !m_page->isAncestorOf(receiver))
        return false;
    // Keys meant for a dialog or a window opened over the page are its own.
    for (const QWidget *w = receiver; w && w != m_page; w = w->parentWidget())
        if (w->isWindow() || qobject_cast<const QDialog *>(w))
            return false;
    return true;
}

bool BarcodeOverlay::dialogOpen() const
{
    if (!m_page)
        return false;
    const QWidget *window = m_page->window();
    const QList<QDialog *> dialogs = window->findChildren<QDialog *>();
    for (const QDialog *d : dialogs)
        if (d->isVisible())
            return true;
    return QApplication::activeModalWidget() && QApplication::activeModalWidget() != window;
}

// ---------------------------------------------------------------- events

bool BarcodeOverlay::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride: {
        auto *receiver = qobject_cast<QWidget *>(watched);
        if (!receiver || !m_isBarcodeMode || !isForPage(receiver) || dialogOpen())
            break;
        auto *key = static_cast<QKeyEvent *>(event);
        if (event->type() == QEvent::ShortcutOverride) {
            // A shortcut must not swallow a character of a code: claim the key
            // as a key press whenever the press would be taken.
            if (!key->isAutoRepeat() && !textFieldFocusedNow(receiver)
                && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Escape || isCharacter(key))) {
                event->accept();
                return true;
            }
            break;
        }
        if (handleKey(receiver, key))
            return true;
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto *receiver = qobject_cast<QWidget *>(watched);
        if (!receiver || !m_isBarcodeMode || !isForPage(receiver))
            break;
        // After the tap has done its work (a button's click needs its focus
        // until then), unless it opened a dialog or focused a text field.
        QTimer::singleShot(0, this, [self = QPointer<BarcodeOverlay>(this)] {
            if (self && self->m_isBarcodeMode && !self->textFieldFocusedNow() && !self->dialogOpen())
                self->setFocus(Qt::OtherFocusReason);
        });
        break;
    }
    case QEvent::Resize:
        if (watched == m_page)
            reposition();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

bool BarcodeOverlay::handleKey(QWidget *receiver, QKeyEvent *event)
{
    if (textFieldFocusedNow(receiver) || event->isAutoRepeat())
        return false;
    // The main keyboard's Enter only: the keypad's Enter carries no printable
    // character and passes, so such a scanner's codes end at the pause.
    if (event->key() == Qt::Key_Return) {
        submitBarcode();
        return true;
    }
    if (event->key() == Qt::Key_Escape) {
        clearBuffer();
        return true;
    }
    if (!isCharacter(event))
        return false;
    const QString text = event->text();

    // The pause may have ended the previous code before its timer could run
    // (a busy event loop): end it now, so two codes are never glued together.
    const QDateTime now = m_clock.now();
    if (!m_barcodeBuffer.isEmpty() && m_lastKeyAt.isValid() && m_lastKeyAt.msecsTo(now) >= kEndOfScanPause.count())
        submitBarcode();
    m_lastKeyAt = now;
    m_barcodeBuffer += text;
    restartScanTimer();
    updateBubble();
    return true;
}

void BarcodeOverlay::restartScanTimer()
{
    runScanTimer(++m_scanTimerGeneration);
}

QCoro::Task<> BarcodeOverlay::runScanTimer(quint64 generation)
{
    QPointer<BarcodeOverlay> self(this);
    Clock &clock = m_clock;
    co_await clock.delay(kEndOfScanPause);
    if (!self || generation != self->m_scanTimerGeneration)
        co_return;
    self->submitBarcode();
}

void BarcodeOverlay::clearBuffer()
{
    m_barcodeBuffer.clear();
    ++m_scanTimerGeneration;
    updateBubble();
}

void BarcodeOverlay::submitBarcode()
{
    const QString code = m_barcodeBuffer;
    clearBuffer();
    if (code.isEmpty() || !m_isBarcodeMode || textFieldFocusedNow())
        return;
    if (m_haptics)
        m_haptics->lightImpact();
    qCDebug(lcBarcode).noquote() << LogSym::Info << "Wedge code:" << code;
    Q_EMIT barcodeScanned(code);
}

// ---------------------------------------------------------------- mode

void BarcodeOverlay::toggleBarcodeMode()
{
    m_isBarcodeMode = !m_isBarcodeMode;
    if (m_isBarcodeMode) {
        setFocus(Qt::OtherFocusReason);
        if (m_searchField && !m_searchField->text().isEmpty())
            m_searchField->clear();
    } else {
        clearFocus();
        clearBuffer();
    }
    animateDot();
    update();
    Q_EMIT barcodeModeChanged(m_isBarcodeMode);
    if (m_notifier) {
        if (m_isBarcodeMode)
            m_notifier->success(QStringLiteral("Barcode Scanner Activated\nSearch is disabled while scanning"), 3000);
        else
            m_notifier->error(QStringLiteral("Barcode Scanner Deactivated\nYou can now search and type normally"), 3000);
    }
}

void BarcodeOverlay::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    if (rect().contains(event->position().toPoint()))
        toggleBarcodeMode();
}

// ---------------------------------------------------------------- drawing

void BarcodeOverlay::reposition()
{
    if (!m_page)
        return;
    resize(sizeHint());
    move(kMargin, m_page->height() - kMargin - height());
    raise();
    updateBubble();
}

void BarcodeOverlay::updateBubble()
{
    auto *bubble = static_cast<ScanBubble *>(m_bubble);
    const bool show = m_isBarcodeMode && !m_isTextFieldFocused && !m_barcodeBuffer.isEmpty();
    if (show) {
        bubble->setCount(static_cast<int>(m_barcodeBuffer.size()));
        if (m_page)
            bubble->move(kMargin, m_page->height() - kBubbleBottom - bubble->height());
    }
    if (show != bubble->isVisible())
        bubble->setVisibleAnimated(show);
}

void BarcodeOverlay::animateDot()
{
    m_dotAnimation->stop();
    m_dotAnimation->setStartValue(m_dotColour);
    m_dotAnimation->setEndValue(m_isBarcodeMode ? kOnDot : kOffDot);
    m_dotAnimation->start();
}

void BarcodeOverlay::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor pill = m_isBarcodeMode ? kNavy : kGrey;
    pill.setAlphaF(m_isBarcodeMode ? 0.95f : 0.90f);
    p.setPen(Qt::NoPen);
    p.setBrush(pill);
    p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);

    double x = 12;
    const double mid = height() / 2.0;
    p.setBrush(m_dotColour);
    p.drawEllipse(QRectF(x, mid - 5, 10, 10));
    x += 10 + 8;
    Icons::paint(p, Icons::Glyph::Barcode, QRectF(x, mid - 9, 18, 18), Qt::white);
    x += 18 + 8;

    QFont f = font();
    f.setPixelSize(13);
    f.setWeight(QFont::DemiBold);
    p.setFont(f);
    p.setPen(Qt::white);
    const QString label = m_isBarcodeMode ? QStringLiteral("Scanner ON") : QStringLiteral("Scanner OFF");
    p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, label);

    // A small toggle glyph at the end.
    const double gx = width() - 12 - 12;
    QPen ring(Palette::withAlpha(Palette::white, 200), 1.6);
    p.setPen(ring);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(gx, mid - 6, 12, 12));
    p.drawLine(QPointF(gx + 6, mid - 8), QPointF(gx + 6, mid - 1));
}
