/*
 * Declares a small self-painted label whose glyph, text, colour and style are fixed at
 * construction, so its size hint changes only with the font.
 */
#pragma once

#include "ui/style/Icons.h"
#include <QColor>
#include <QWidget>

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
    // Emitted for both styles, since the release handler checks only the button and the position.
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
