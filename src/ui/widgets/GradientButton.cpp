/*
 * Paints a rounded gradient button whose look is computed afresh from a few state fields on each
 * repaint. The hover handlers and the two endless animations only change those fields and ask for
 * an update; paintEvent alone turns them into pixels. The animations are made on first use and
 * belong to the button. Busy replaces the text with a turning ring and also disables the button,
 * so that it takes no clicks meanwhile.
 */
#include "ui/widgets/GradientButton.h"

#include "ui/style/Palette.h"
#include "ui/style/ShellStyle.h"

#include <QEnterEvent>
#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QVariantAnimation>

GradientButton::GradientButton(const QString &text, QWidget *parent)
    : QAbstractButton(parent)
{
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFont(ShellStyle::font(15, QFont::DemiBold));
    setFocusPolicy(Qt::StrongFocus);
}

QSize GradientButton::sizeHint() const
{
    return {200, 44};
}

QSize GradientButton::minimumSizeHint() const
{
    return {120, 44};
}

// A repeated call with the same state does nothing, so the ring does not jump back to its start.
// Leaving the busy state enables the button, whatever its enabled state was before.
void GradientButton::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    setEnabled(!busy);
    if (busy) {
        if (!m_spinner) {
            m_spinner = new QVariantAnimation(this);
            m_spinner->setStartValue(0.0);
            m_spinner->setEndValue(360.0);
            m_spinner->setDuration(900);
            m_spinner->setLoopCount(-1);
            connect(m_spinner, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
                m_spin = v.toReal();
                update();
            });
        }
        m_spinner->start();
    } else if (m_spinner) {
        // The loop count of -1 never ends by itself: without this stop it would go on repainting a
        // button that shows no ring.
        m_spinner->stop();
    }
    update();
}

void GradientButton::setPulsing(bool on)
{
    if (on && !m_pulse) {
        // 1.00 to 1.03 in 2 s and back, easing in and out each way.
        m_pulse = new QVariantAnimation(this);
        m_pulse->setDuration(4000);
        m_pulse->setStartValue(0.0);
        m_pulse->setEndValue(2.0);
        m_pulse->setLoopCount(-1);
        connect(m_pulse, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            static const QEasingCurve ease(QEasingCurve::InOutSine);
            // Folds the run from 0 to 2 into a way up and a way down: 1.5 becomes 0.5, which eases
            // to 0.5 and gives a scale of 1.015.
            const qreal t = v.toReal() <= 1.0 ? v.toReal() : 2.0 - v.toReal();
            m_scale = 1.0 + 0.03 * ease.valueForProgress(t);
            update();
        });
        m_pulse->start();
    } else if (!on && m_pulse) {
        m_pulse->stop();
        m_scale = 1.0;
        update();
    }
}

void GradientButton::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void GradientButton::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void GradientButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn at 1/1.03 of the widget so that the largest pulse still fits.
    const QRectF full = rect();
    // At rest a width of 200 is drawn as about 194; at the scale of 1.03 it fills the 200 exactly.
    const qreal s = m_scale / 1.03;
    QRectF r(0, 0, full.width() * s, full.height() * s);
    r.moveCenter(full.center());

    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, QColor(Palette::navy));
    g.setColorAt(1, QColor(Palette::navyLight));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    // Busy is tested first because a busy button is disabled too and would otherwise fade to 0.6.
    p.setOpacity(m_busy ? 0.85 : (isEnabled() ? 1.0 : 0.6));
    p.drawRoundedRect(r, 12, 12);
    if (m_hover && isEnabled()) {
        p.setBrush(Palette::withAlpha(Palette::white, 24));
        p.drawRoundedRect(r, 12, 12);
    }
    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(Palette::amber), 2));
        // The pen is 2 wide and centred on its path, so an inset of 1 keeps the ring's outer edge
        // on the button's.
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 11, 11);
    }
    p.setOpacity(1.0);

    if (m_busy) {
        const QRectF ring(r.center().x() - 10, r.center().y() - 10, 20, 20);
        p.setPen(QPen(Palette::withAlpha(Palette::white, 70), 2.5));
        p.drawEllipse(ring);
        p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap));
        // Angles are in sixteenths of a degree and grow anticlockwise; the minus sign turns the
        // 100 degree arc clockwise.
        p.drawArc(ring, qRound(-m_spin * 16), 100 * 16);
        return;
    }
    p.setPen(Qt::white);
    QFont f = font();
    f.setPixelSize(qRound(15 * m_scale));
    p.setFont(f);
    p.drawText(r, Qt::AlignCenter, text());
}
