#include "ui/widgets/BarrierDialog.h"
#include "ui/style/Palette.h"
#include "ui/widgets/NoticeRoom.h"

#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kClearOfEdges = 24;

// Limits changed while the layout was being applied wait for a request that
// never comes: the card would keep its old place, its bottom below the
// window's. Once this turn is over, it is laid out again.
void relayoutSoon(QWidget *dialog)
{
    QTimer::singleShot(0, dialog, [dialog] {
        if (QLayout *grid = dialog->layout()) {
            grid->invalidate();
            grid->activate();
        }
    });
}

} // namespace

BarrierDialog::BarrierDialog(QWidget *anchor, bool dismissible)
    : QDialog(anchor ? anchor->window() : nullptr)
    , m_host(anchor ? anchor->window() : nullptr)
    , m_card(new QFrame(this))
    , m_body(new QVBoxLayout(m_card))
    , m_dismissible(dismissible)
{
    // A child of the window rather than a window of its own: it is drawn over
    // the page like the rest of the program's overlays.
    if (m_host)
        setWindowFlags(Qt::Widget);

    m_card->setObjectName(QStringLiteral("BarrierDialogCard"));
    m_card->setStyleSheet(QStringLiteral("#BarrierDialogCard { background: white; border-radius: 16px; }"));
    auto *shadow = new QGraphicsDropShadowEffect(m_card);
    shadow->setBlurRadius(32);
    shadow->setOffset(0, 8);
    shadow->setColor(Palette::withAlpha(Palette::black, 60));
    m_card->setGraphicsEffect(shadow);
    m_body->setContentsMargins(24, 22, 24, 18);
    m_body->setSpacing(12);
    m_card->installEventFilter(this);
    setCardWidth(400);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(24, 24, 24, 24);
    grid->addWidget(m_card, 0, 0, Qt::AlignCenter);

    if (m_host) {
        m_host->installEventFilter(this);
        setGeometry(m_host->rect());
        // Pinned notices stand at the barrier's top, the card below them.
        NoticeRoom::mark(this);
    }
}

BarrierDialog::~BarrierDialog()
{
    if (m_host)
        m_host->removeEventFilter(this);
}

void BarrierDialog::setCardWidth(int width)
{
    m_card->setFixedWidth(width);
}

void BarrierDialog::animateOpening(double from, int durationMs, QEasingCurve curve, std::function<void(double)> onScale)
{
    auto *animation = new QVariantAnimation(this);
    animation->setDuration(durationMs);
    animation->setStartValue(from);
    animation->setEndValue(1.0);
    animation->setEasingCurve(curve);
    connect(animation, &QVariantAnimation::valueChanged, this,
            [onScale = std::move(onScale)](const QVariant &v) { onScale(v.toDouble()); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void BarrierDialog::paintEvent(QPaintEvent *)
{
    if (!m_host)
        return;
    QPainter p(this);
    p.fillRect(rect(), Palette::withAlpha(Palette::black, kBarrierAlpha));
}

void BarrierDialog::mousePressEvent(QMouseEvent *event)
{
    if (m_dismissible && !m_card->geometry().contains(event->position().toPoint())) {
        reject();
        return;
    }
    QDialog::mousePressEvent(event);
}

void BarrierDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && !m_dismissible) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool BarrierDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_host && event->type() == QEvent::Resize)
        setGeometry(m_host->rect());
    // A card given a taller fixed height grows at once, before any layout
    // pass: held back here, its bottom never goes past the window's.
    if (watched == m_card && event->type() == QEvent::Resize)
        keepCardBelowRoom();
    return QDialog::eventFilter(watched, event);
}

void BarrierDialog::showEvent(QShowEvent *event)
{
    if (m_host) {
        setGeometry(m_host->rect());
        raise();
        setFocus(Qt::PopupFocusReason);
    }
    QDialog::showEvent(event);
}

bool BarrierDialog::event(QEvent *event)
{
    const bool handled = QDialog::event(event);
    switch (event->type()) {
    case QEvent::LayoutRequest:
    case QEvent::ContentsRectChange:
    case QEvent::Resize:
        keepCardBelowRoom();
        break;
    default:
        break;
    }
    return handled;
}

void BarrierDialog::keepCardBelowRoom()
{
    const QLayout *grid = layout();
    if (!grid)
        return;
    const int minH = m_card->minimumHeight();
    const int maxH = m_card->maximumHeight();
    // Limits other than the ones set here are the dialog's own wish.
    if (m_heldTo == 0 || minH != m_heldTo || maxH != m_heldTo) {
        m_wishMin = minH;
        m_wishMax = maxH;
        m_heldTo = 0;
    }
    const QMargins margins = grid->contentsMargins();
    // Held, the card keeps some of the barrier around it (as the usual
    // margins do), so that its bottom edge shows above the window's.
    const int clear = std::max(0, kClearOfEdges - margins.bottom());
    const int area = std::max(0, contentsRect().height() - margins.top() - margins.bottom() - clear);
    if (NoticeRoom::height(this) > 0 && m_wishMin > area) {
        if (m_heldTo != area) {
            m_heldTo = area;
            m_card->setMinimumHeight(area);
            m_card->setMaximumHeight(area);
            relayoutSoon(this);
        }
    } else if (m_heldTo != 0) {
        m_heldTo = 0;
        m_card->setMaximumHeight(m_wishMax);
        m_card->setMinimumHeight(m_wishMin);
        relayoutSoon(this);
    }
}
