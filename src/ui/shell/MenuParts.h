#pragma once

#include "ui/style/Icons.h"

#include <QAbstractButton>
#include <QWidget>

// The painted parts of the side menu.
namespace MenuParts {

// A main-menu entry: a 44 x 44 icon tile, the label with an optional red
// badge, "Currently active" or "Click to open" under it, a trailing tile and a
// divider unless it is the last entry.
class NavItem : public QAbstractButton
{
public:
    NavItem(Icons::Glyph glyph, const QString &label, QRgb accent, QWidget *parent = nullptr);
    void setBadge(const QString &badge); // empty: none
    QString badge() const { return m_badge; }
    void setActive(bool active);
    bool isActive() const { return m_active; }
    void setLast(bool last);
    QString subtitle() const;
    QSize sizeHint() const override { return {360, 72}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    Icons::Glyph m_glyph;
    QRgb m_accent;
    QString m_badge;
    bool m_active = false;
    bool m_last = false;
    bool m_hover = false;
};

// A system entry: a 36 x 36 tinted tile, the label, a trailing glyph and a
// divider unless last.
class SystemNavItem : public QAbstractButton
{
public:
    SystemNavItem(Icons::Glyph glyph, const QString &label, QRgb accent, QWidget *parent = nullptr);
    void setLast(bool last);
    QSize sizeHint() const override { return {360, 56}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    Icons::Glyph m_glyph;
    QRgb m_accent;
    bool m_last = false;
    bool m_hover = false;
};

// "Sign Out" on a red-tinted card, "End current session" under it.
class SignOutItem : public QAbstractButton
{
public:
    explicit SignOutItem(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {360, 68}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool m_hover = false;
};

// A rounded square with a gradient of `color` and a letter or a glyph in white.
QPixmap avatarPixmap(int size, qreal radius, QRgb color, const QString &letter, bool glow = false);
// A pill with a glyph and a text in `fg` on `bg`.
QPixmap chipPixmap(Icons::Glyph glyph, const QString &text, const QColor &fg, const QColor &bg, int pixelSize,
                   const QColor &border = Qt::transparent);

} // namespace MenuParts
