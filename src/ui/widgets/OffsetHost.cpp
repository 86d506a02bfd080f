/*
 * Keeps the child out of the surrounding layout, which sees just the host and the size hints it
 * passes on, so moving the child inside the host shifts nothing else. Changes of offset, size or
 * hint end in the same placing step, and the shake is an animation that feeds offsets into it.
 */
#include "ui/widgets/OffsetHost.h"

#include <QEvent>
#include <QResizeEvent>
#include <QVariantAnimation>
#include <QtMath>

// The child must not be null here; later it may be destroyed, and the host then answers with empty
// hints.
OffsetHost::OffsetHost(QWidget *child, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
{
    child->setParent(this);
    setSizePolicy(child->sizePolicy());
    place();
}

void OffsetHost::setOffset(QPointF offset)
{
    if (offset == m_offset)
        return;
    m_offset = offset;
    place();
}

QSize OffsetHost::sizeHint() const
{
    return m_child ? m_child->sizeHint() : QSize();
}

QSize OffsetHost::minimumSizeHint() const
{
    return m_child ? m_child->minimumSizeHint() : QSize();
}

bool OffsetHost::hasHeightForWidth() const
{
    return m_child && m_child->hasHeightForWidth();
}

int OffsetHost::heightForWidth(int width) const
{
    return m_child ? m_child->heightForWidth(width) : -1;
}

bool OffsetHost::event(QEvent *event)
{
    // The child's size hint changed (an error line appeared): pass it on.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        // A new hint need not change the host's size, so no resize event can be relied on to place
        // the child.
        place();
    }
    return QWidget::event(event);
}

void OffsetHost::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void OffsetHost::place()
{
    if (!m_child)
        return;
    // The child keeps the host's full size and moves by whole pixels; what passes the host's edge
    // is clipped.
    m_child->setGeometry(QRect(QPoint(qRound(m_offset.x()), qRound(m_offset.y())), size()));
}

// ---------------------------------------------------------------- Shaker

Shaker::Shaker(OffsetHost *host)
    : QObject(host)
    , m_host(host)
    , m_anim(new QVariantAnimation(this))
{
    m_anim->setStartValue(0.0);
    m_anim->setEndValue(1.0);
    m_anim->setDuration(kDurationMs);
    connect(m_anim, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { m_host->setOffset(QPointF(offsetAt(v.toReal()), 0)); });
    connect(m_anim, &QVariantAnimation::finished, this, [this] { m_host->setOffset(QPointF()); });
}

qreal Shaker::offsetAt(qreal t)
{
    if (t <= 0.0 || t >= 1.0)
        return 0.0;
    // At t = 0.125 this gives 6 · 0.875 = 5.25, placed at 5 pixels; at t = 0.375 it gives −3.75,
    // placed at −4.
    return 6.0 * (1.0 - t) * qSin(4.0 * M_PI * t);
}

void Shaker::shake()
{
    // A shake under way runs on from where it is to its end.
    if (m_anim->state() == QAbstractAnimation::Running)
        return;
    m_anim->start();
}

bool Shaker::isRunning() const
{
    return m_anim->state() == QAbstractAnimation::Running;
}
