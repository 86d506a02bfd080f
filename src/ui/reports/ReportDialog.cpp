/*
 * Sizes a dialog's card to the space around it and lets it grow from half to full size when shown.
 * The animation only changes m_scale; fitCard() turns that into a size, and also runs on resizes
 * and margin changes.
 */
#include "ui/reports/ReportDialog.h"

#include <QEasingCurve>
#include <QEvent>
#include <QFrame>
#include <QLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>

ReportDialog::ReportDialog(QWidget *context, int cardWidth)
    : BarrierDialog(context)
    , m_cardWidth(cardWidth)
    , m_animation(new QVariantAnimation(this))
{
    layout()->setContentsMargins(0, 0, 0, 0);
    body()->setContentsMargins(0, 0, 0, 0);
    body()->setSpacing(0);
    m_animation->setDuration(kOpeningMs);
    m_animation->setStartValue(0.5);
    m_animation->setEndValue(1.0);
    m_animation->setEasingCurve(QEasingCurve::InOutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_scale = v.toDouble();
        fitCard();
    });
    fitCard();
}

ReportDialog::~ReportDialog() = default;

void ReportDialog::fitCard()
{
    // With a card width of 1400 and an area of 1200 x 800, the full card is 1168 x 720 and half
    // scale gives 584 x 360. The minimum of 320 x 240 holds even in a smaller area.
    const QSize area = contentsRect().size();
    const int w = std::max(320, static_cast<int>(std::min(m_cardWidth, area.width() - 32) * m_scale));
    const int h = std::max(240, static_cast<int>(area.height() * 0.90 * m_scale));
    card()->setFixedSize(w, h);
}

void ReportDialog::resizeEvent(QResizeEvent *event)
{
    BarrierDialog::resizeEvent(event);
    fitCard();
}

void ReportDialog::changeEvent(QEvent *event)
{
    BarrierDialog::changeEvent(event);
    if (event->type() == QEvent::ContentsRectChange)
        fitCard();
}

void ReportDialog::showEvent(QShowEvent *event)
{
    BarrierDialog::showEvent(event);
    // After an earlier showing the scale is still 1.0, so it is reset before the animation starts.
    m_scale = 0.5;
    fitCard();
    m_animation->start();
}
