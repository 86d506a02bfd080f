/*
 * Paints a figure whole by choosing the type size from the present width at each paint. The
 * layout's side of the bargain is minimumSizeHint, measured at the smallest size, so a change of
 * text, font or smallest size must call updateGeometry.
 */
#include "ui/widgets/FigureLabel.h"

#include "ui/style/TextFit.h"
#include "ui/style/ShellStyle.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

FigureLabel::FigureLabel(const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_color(ShellStyle::kTextDark)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void FigureLabel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

void FigureLabel::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void FigureLabel::setSmallestPixelSize(int px)
{
    m_smallest = std::max(1, px);
    updateGeometry();
    update();
}

QFont FigureLabel::fontAt(int px) const
{
    QFont f = font();
    f.setPixelSize(px);
    return f;
}

int FigureLabel::widthAt(int px) const
{
    return QFontMetrics(fontAt(px)).horizontalAdvance(m_text);
}

int FigureLabel::shownPixelSize() const
{
    // A font set in points reports a pixel size of -1, hence QFontInfo. Raising the result to the
    // smallest size keeps the range in order: a font of 8 with a smallest of 10 gives 10 to 10.
    const int largest = std::max(m_smallest, font().pixelSize() > 0 ? font().pixelSize() : QFontInfo(font()).pixelSize());
    return TextFit::pixelSize(m_text, width(), largest, m_smallest, [this](int px) { return fontAt(px); });
}

QSize FigureLabel::sizeHint() const
{
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(m_text) + 2, fm.height()};
}

QSize FigureLabel::minimumSizeHint() const
{
    // The height comes from the full-size font, so the row does not change height as the type
    // shrinks.
    return {widthAt(m_smallest) + 2, QFontMetrics(font()).height()};
}

void FigureLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

void FigureLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(m_color);
    p.setFont(fontAt(shownPixelSize()));
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_text);
}
