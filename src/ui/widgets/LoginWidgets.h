#pragma once

#include "ui/style/Icons.h"

#include <QAbstractButton>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

class QAction;
class QVariantAnimation;

// Holds one child and draws it moved by an offset, without disturbing the
// surrounding layout: the shake of a field, the float of the logo, the
// slide-in of the card column.
class OffsetHost : public QWidget
{
    Q_OBJECT
public:
    explicit OffsetHost(QWidget *child, QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }
    QPointF offset() const { return m_offset; }
    void setOffset(QPointF offset);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    QPointer<QWidget> m_child;
    QPointF m_offset;
};

// The sideways shake of a field group on failure: 500 ms, two swings of
// 6 · (1 − t) · sin(4πt) pixels dying away, then at rest again.
class Shaker : public QObject
{
    Q_OBJECT
public:
    explicit Shaker(OffsetHost *host);
    static qreal offsetAt(qreal t);
    static constexpr int kDurationMs = 500;
    void shake();
    bool isRunning() const;

private:
    OffsetHost *m_host;
    QVariantAnimation *m_anim;
};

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

// A text field with a glyph in front, whose border and glyph turn red while
// it shows an error.
class LoginField : public QLineEdit
{
    Q_OBJECT
public:
    explicit LoginField(Icons::Glyph glyph, QWidget *parent = nullptr);

    void setGlyph(Icons::Glyph glyph);
    void setErrorState(bool error);
    bool errorState() const { return m_error; }
    // A button at the end of the field (the password's eye).
    QAction *addTrailingAction(Icons::Glyph glyph);
    void setTrailingGlyph(QAction *action, Icons::Glyph glyph);

Q_SIGNALS:
    // The text, the cursor or the selection changed.
    void valueChanged();

private:
    void restyle();

    Icons::Glyph m_glyph;
    QAction *m_leading = nullptr;
    bool m_error = false;
};

// Lays its items out in rows, wrapping as the width needs (the feature pills).
class FlowLayout : public QLayout
{
public:
    explicit FlowLayout(QWidget *parent = nullptr, int hSpacing = 8, int vSpacing = 8);
    ~FlowLayout() override;

    // Rows that do not fit in the height given are left out whole (and the
    // layout asks for no minimum height), rather than drawn cut through.
    void setDropRowsThatDoNotFit(bool drop) { m_dropRows = drop; }

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    // A layout that drops rows takes the height it is given instead.
    bool hasHeightForWidth() const override { return !m_dropRows; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    int doLayout(const QRect &rect, bool testOnly) const;

    QList<QLayoutItem *> m_items;
    int m_hSpacing;
    int m_vSpacing;
    bool m_dropRows = false;
};

// A rounded pill: a glyph and a text, filled or tinted with a colour.
class Pill : public QWidget
{
    Q_OBJECT
public:
    enum class Style { Filled, Tinted };
    Pill(Icons::Glyph glyph, const QString &text, const QColor &color, Style style, QWidget *parent = nullptr);

    Icons::Glyph glyph() const { return m_glyph; }
    QString text() const { return m_text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Icons::Glyph m_glyph;
    QString m_text;
    QColor m_color;
    Style m_style;
};
