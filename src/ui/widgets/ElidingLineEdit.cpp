/*
 * Leaves painting to QLineEdit unless the text must be cut, and then draws the frame and the
 * shortened text itself. The text held by the field is never changed.
 */
#include "ui/widgets/ElidingLineEdit.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace {
// QLineEdit's own space between its contents rectangle and the text.
constexpr int kInnerMargin = 2;
} // namespace

QRect ElidingLineEdit::textRect() const
{
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    return contents.marginsRemoved(textMargins()).adjusted(kInnerMargin, 0, -kInnerMargin, 0);
}

QString ElidingLineEdit::shownText() const
{
    const QString all = displayText();
    // While focused, the cursor and scrolling need the full text; other echo modes are left to the
    // base class as well.
    if (hasFocus() || echoMode() != QLineEdit::Normal)
        return all;
    const int room = textRect().width();
    const QFontMetrics fm(font());
    return fm.horizontalAdvance(all) <= room ? all : fm.elidedText(all, Qt::ElideRight, room);
}

void ElidingLineEdit::paintEvent(QPaintEvent *event)
{
    const QString shown = shownText();
    // An empty field also takes this way, so its placeholder is still drawn.
    if (shown == displayText()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter p(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &p, this);
    p.setFont(font());
    p.setPen(palette().color(QPalette::Text));
    p.drawText(textRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}
