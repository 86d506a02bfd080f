#pragma once

#include <QAbstractButton>

class QVariantAnimation;

// A full-width gradient button with a busy state (a small white progress
// ring in place of its text) and an optional gentle pulse in size.
class GradientButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit GradientButton(const QString &text, QWidget *parent = nullptr);

    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    // Scale 1.00 to 1.03 and back every 2 s while the button lives.
    void setPulsing(bool on);
    qreal pulseScale() const { return m_scale; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool m_busy = false;
    bool m_hover = false;
    qreal m_scale = 1.0;
    qreal m_spin = 0.0;
    QVariantAnimation *m_pulse = nullptr;
    QVariantAnimation *m_spinner = nullptr;
};
