/*
 * Builds labels with the shared font and a given colour, one kind on QLabel and one that elides.
 */
#include "ui/widgets/Labels.h"

#include "ui/style/ShellStyle.h"
#include "ui/widgets/ElidedLabel.h"

#include <QLabel>

namespace Kit {

QLabel *label(const QString &text, int px, QFont::Weight weight, const QColor &color, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    // Without this QLabel would guess the format and could render text holding tags as rich text.
    l->setTextFormat(Qt::PlainText);
    l->setFont(ShellStyle::font(px, weight));
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, color);
    l->setPalette(pal);
    return l;
}

ElidedLabel *elidedLabel(const QString &text, int px, const QColor &color, QWidget *parent)
{
    auto *l = new ElidedLabel(text, 1, parent);
    l->setFont(ShellStyle::font(px));
    l->setColor(color);
    l->setToolTip(text);
    // Ignored lets the layout squeeze the label below its text's width.
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return l;
}

} // namespace Kit
