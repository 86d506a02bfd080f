#include "ui/widgets/ElidedLabel.h"

#include "ui/style/ShellStyle.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

ElidedLabel::ElidedLabel(const QString &text, int maxLines, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_maxLines(qMax(1, maxLines))
    , m_color(ShellStyle::kTextDark)
{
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

QStringList ElidedLabel::lines(int width) const
{
    const QFontMetrics fm(font());
    width = qMax(1, width);
    if (m_maxLines == 1)
        return {fm.elidedText(m_text.simplified(), Qt::ElideRight, width)};
    QStringList out;
    QTextLayout layout(m_text, font());
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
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
    return QFontMetrics(font()).lineSpacing() * int(lines(width).size()) + 2;
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics fm(font());
    // The text's real width rounded up: the rounded integer advance can fall
    // short of it, and the label would then be cut although given its hint.
    const int oneLine = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(m_text.simplified())));
    // Room for every line the text needs at the present width; one otherwise.
    const int w = width() > 0 && m_maxLines > 1 ? width() : qMin(oneLine, 320);
    return {qMin(oneLine, 320), m_maxLines > 1 ? heightForWidth(w) : fm.lineSpacing() + 2};
}

QSize ElidedLabel::minimumSizeHint() const
{
    return {20, QFontMetrics(font()).lineSpacing() + 2};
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
    p.setFont(font());
    const QFontMetrics fm(font());
    const QStringList shown = lines(width());
    if (m_maxLines == 1) {
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown.value(0));
        return;
    }
    int y = 0;
    for (const QString &l : shown) {
        if (y > 0 && y + fm.lineSpacing() > height() + 1)
            break; // no room for another line
        p.drawText(QRect(0, y, width(), fm.lineSpacing()), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, l);
        y += fm.lineSpacing();
    }
}
