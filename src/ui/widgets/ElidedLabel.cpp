/*
 * Paints text that it wraps, shrinks and cuts itself. Measuring and painting share one path:
 * shownFont picks the type size for a width, then linesIn breaks the text in that font, so the
 * height promised to the layout matches what is drawn. Changes to the text, the font or the
 * smallest size call updateGeometry, because the layout's cached hints depend on them.
 */
#include "ui/widgets/ElidedLabel.h"

#include "ui/style/ShellStyle.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>
#include <QtMath>

#include <algorithm>

ElidedLabel::ElidedLabel(const QString &text, int maxLines, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_maxLines(qMax(1, maxLines))
    , m_color(ShellStyle::kTextDark)
{
    // Only a label of several lines trades width for height; a single line has a fixed height.
    QSizePolicy policy(QSizePolicy::Preferred, m_maxLines > 1 ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    policy.setHeightForWidth(m_maxLines > 1);
    setSizePolicy(policy);
}

void ElidedLabel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

void ElidedLabel::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void ElidedLabel::setSmallestPixelSize(int px)
{
    m_smallest = std::max(1, px);
    updateGeometry();
    update();
}

int ElidedLabel::shownPixelSize(int width) const
{
    return QFontInfo(shownFont(width)).pixelSize();
}

// Steps down one pixel at a time until the text is whole. From 16 with a smallest size of 12 it
// tests 16, 15, 14 and 13, then settles for 12 untested, where linesIn may still cut. A font set
// in points reports a pixel size of -1, so QFontInfo supplies the real one.
QFont ElidedLabel::shownFont(int width) const
{
    if (m_smallest <= 0)
        return font();
    QFont f = font();
    int px = std::max(m_smallest, f.pixelSize() > 0 ? f.pixelSize() : QFontInfo(f).pixelSize());
    f.setPixelSize(px);
    while (px > m_smallest && !wholeIn(f, width))
        f.setPixelSize(--px);
    return f;
}

bool ElidedLabel::wholeIn(const QFont &f, int width) const
{
    const QFontMetrics fm(f);
    const QStringList shown = linesIn(f, width);
    // The ellipsis shows that linesIn cut the text; the width test catches a single word too long
    // for its line, which word wrapping leaves overflowing.
    for (const QString &l : shown)
        if (l.endsWith(QChar(0x2026)) || fm.horizontalAdvance(l) > width)
            return false;
    return true;
}

QStringList ElidedLabel::lines(int width) const
{
    return linesIn(shownFont(width), width);
}

QStringList ElidedLabel::linesIn(const QFont &f, int width) const
{
    const QFontMetrics fm(f);
    width = qMax(1, width);
    if (m_maxLines == 1)
        return {fm.elidedText(m_text.simplified(), Qt::ElideRight, width)};
    // A text that fits as it is takes one line, also at the width it asked for.
    if (!m_text.contains(u'\n') && fm.horizontalAdvance(m_text) <= width)
        return {m_text};
    QStringList out;
    QTextLayout layout(m_text, f);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // With three lines allowed, this holds once two are stored, so the third gets everything
        // left.
        if (out.size() + 1 == m_maxLines) {
            // The last line allowed takes the rest of the text, cut to fit.
            out << fm.elidedText(m_text.mid(line.textStart()).simplified(), Qt::ElideRight, width);
            break;
        }
        out << m_text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    if (out.isEmpty())
        out << QString();
    return out;
}

int ElidedLabel::heightForWidth(int width) const
{
    return QFontMetrics(shownFont(width)).lineSpacing() * int(lines(width).size()) + 2;
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics fm(font());
    // Rounded up: a width rounded down cuts the last letter of the text it was measured for.
    const int oneLine = qCeil(QFontMetricsF(font()).horizontalAdvance(m_text.simplified()));
    // Room for every line the text needs at the present width; one otherwise.
    const int w = width() > 0 && m_maxLines > 1 ? width() : qMin(oneLine, 320);
    // A text measuring 500 pixels asks for a width of 320, and one of 80 asks for 80.
    return {qMin(oneLine, 320), m_maxLines > 1 ? heightForWidth(w) : fm.lineSpacing() + 2};
}

QSize ElidedLabel::minimumSizeHint() const
{
    if (m_smallest <= 0)
        return {20, QFontMetrics(font()).lineSpacing() + 2};
    // The narrowest width at which the text is whole at the smallest size.
    QFont f = font();
    f.setPixelSize(m_smallest);
    const int height = QFontMetrics(f).lineSpacing() + 2;
    if (wholeIn(f, 20))
        return {20, height};
    int narrow = 20;
    int wide = QFontMetrics(f).horizontalAdvance(m_text.simplified()) + 1;
    // Bisects between a width that fails and one taken to fit. With 20 and 100 it tries 60; if the
    // text is whole there, 60 becomes the upper end and 40 is next. It stops when the two are
    // neighbours and answers the upper one.
    while (narrow + 1 < wide) {
        const int mid = (narrow + wide) / 2;
        (wholeIn(f, mid) ? wide : narrow) = mid;
    }
    return {wide, height};
}

void ElidedLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(m_color);
    const QFont f = shownFont(width());
    p.setFont(f);
    const QFontMetrics fm(f);
    // Calls linesIn with the font already found, since lines() would search for the size again.
    const QStringList shown = linesIn(f, width());
    if (m_maxLines == 1) {
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown.value(0));
        return;
    }
    int y = 0;
    for (const QString &l : shown) {
        // The first line is drawn whatever the height. With a spacing of 20, a second line needs
        // 40 pixels and is still drawn at 39, but not at 38.
        if (y > 0 && y + fm.lineSpacing() > height() + 1)
            break; // no room for another line
        p.drawText(QRect(0, y, width(), fm.lineSpacing()), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, l);
        y += fm.lineSpacing();
    }
}
