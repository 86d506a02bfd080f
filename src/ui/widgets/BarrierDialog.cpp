/*
 * Draws a dialog as a layer inside its host window: a dark barrier with a card centred on it. The
 * dialog watches the host with an event filter so that the barrier follows each resize, and takes
 * its geometry again when shown. Presses beside the card and the Escape key end in reject() only
 * when the dialog is dismissible. Without an anchor there is no host, and it stays a separate
 * window with no barrier.
 */
#include "ui/widgets/BarrierDialog.h"
#include "ui/style/Palette.h"
#include "ui/widgets/LayerArea.h"

#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <QTimer>
#include <QVBoxLayout>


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
    setCardWidth(400);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(24, 24, 24, 24);
    grid->addWidget(m_card, 0, 0, Qt::AlignCenter);

    if (m_host) {
        m_host->installEventFilter(this);
        setGeometry(LayerArea::of(m_host));
    }
}

BarrierDialog::~BarrierDialog()
{
    // The host is held by a QPointer, so a window that is already gone reads as null here.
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
    // The card is a direct child, so its geometry is in the same coordinates as the press. A press
    // the card's content ignored also arrives here and must not close the dialog.
    if (m_dismissible && !m_card->geometry().contains(event->position().toPoint())) {
        reject();
        return;
    }
    QDialog::mousePressEvent(event);
}

void BarrierDialog::keyPressEvent(QKeyEvent *event)
{
    // QDialog answers Escape with reject(), so the key is swallowed before it gets there.
    if (event->key() == Qt::Key_Escape && !m_dismissible) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool BarrierDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_host && event->type() == QEvent::Resize)
        setGeometry(LayerArea::of(m_host));
    return QDialog::eventFilter(watched, event);
}

void BarrierDialog::showEvent(QShowEvent *event)
{
    if (m_host) {
        setGeometry(LayerArea::of(m_host));
        // As a child widget it must be lifted above its siblings, and needs the focus itself for
        // Escape to reach it.
        raise();
        setFocus(Qt::PopupFocusReason);
    }
    QDialog::showEvent(event);
}
