#pragma once

#include "ui/style/Icons.h"
#include "ui/style/Palette.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <functional>

class QTimer;
class QVariantAnimation;

// The painted parts of the title bar: each is small, draws itself and calls
// back on taps; the bar decides what they show.
namespace TitleBarParts {

// Tells a tap from a long press (held for kLongPressMs).
class PressGesture
{
public:
    static constexpr int kLongPressMs = 500;

    PressGesture(QWidget *owner, std::function<void()> onTap, std::function<void()> onLongPress);
    void press();
    void release(bool inside);
    void cancel();

private:
    QTimer *m_timer;
    bool m_longPressed = false;
    bool m_pressed = false;
    std::function<void()> m_onTap;
    std::function<void()> m_onLongPress;
};

// A 32 x 32 logo with rounded corners; an amber square with a shop glyph when
// the image cannot be loaded.
class BrandLogo : public QWidget
{
public:
    explicit BrandLogo(QWidget *parent = nullptr);
    bool hasImage() const { return !m_image.isNull(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_image;
};

// A small rounded pill with a text (the version labels).
class TextPill : public QWidget
{
public:
    TextPill(const QString &text, const QColor &fg, const QColor &bg, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QColor m_fg;
    QColor m_bg;
};

// Calendar glyph, "EEEE, MMM d", divider, clock glyph, "h:mm a".
class DateTimePill : public QWidget
{
public:
    explicit DateTimePill(QWidget *parent = nullptr);
    void setDateTime(const QDateTime &time);
    QString dateText() const { return m_date; }
    QString timeText() const { return m_time; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_date;
    QString m_time;
};

// The pending-request bubble: green without requests, amber with; a spinner
// while counting. Tap and long press call back.
class RequestBubble : public QWidget
{
public:
    RequestBubble(std::function<void()> onTap, std::function<void()> onLongPress, QWidget *parent = nullptr);
    void setState(int count, bool loading);
    int count() const { return m_count; }
    bool isLoading() const { return m_loading; }
    QString countText() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int m_count = 0;
    bool m_loading = false;
    qreal m_spin = 0;
    QVariantAnimation *m_spinner;
    PressGesture m_gesture;
};

class StatusDot : public QWidget
{
public:
    explicit StatusDot(QWidget *parent = nullptr);
    void setColor(QRgb color);
    QRgb color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRgb m_color = Palette::amber;
};

// The role chip: glyph and text in the role colour on a tinted pill.
class RoleChip : public QWidget
{
public:
    explicit RoleChip(QWidget *parent = nullptr);
    void setRole(const QString &text, RoleGlyph glyph, QRgb color);
    QString text() const { return m_text; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    RoleGlyph m_glyph = RoleGlyph::User;
    QRgb m_color = 0;
};

// 30 x 30 rounded square with a gradient, a white glyph and, for the special
// roles, a border and a glow in the role colour. Long press calls back.
class AvatarBadge : public QWidget
{
public:
    AvatarBadge(std::function<void()> onLongPress, QWidget *parent = nullptr);
    void setLook(QRgb fill, RoleGlyph glyph, bool special, QRgb roleColor);
    QRgb fillColor() const { return m_fill; }
    RoleGlyph glyph() const { return m_glyph; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QRgb m_fill = 0;
    RoleGlyph m_glyph = RoleGlyph::User;
    bool m_special = false;
    QRgb m_roleColor = 0;
    PressGesture m_gesture;
};

// One window control, 46 wide and the bar's height; its hover colour fades in
// within 150 ms.
class WindowButton : public QAbstractButton
{
public:
    enum class Kind { Minimise, MaximiseRestore, Close };
    WindowButton(Kind kind, QWidget *parent = nullptr);
    void setRestoreGlyph(bool restore);
    bool showsRestoreGlyph() const { return m_restore; }
    bool isHovered() const { return m_hovered; }
    QSize sizeHint() const override { return {46, 48}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void fadeTo(qreal target);

    Kind m_kind;
    bool m_restore = false;
    bool m_hovered = false;
    qreal m_hover = 0;
    QVariantAnimation *m_fade;
};

} // namespace TitleBarParts
