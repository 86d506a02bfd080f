#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class ElidedLabel;
class QLabel;
class QWidget;

// Text in the program's typeface.
namespace Kit {

// A plain-text label in `px` pixels and `weight`, coloured through its palette.
QLabel *label(const QString &text, int px, QFont::Weight weight, const QColor &color, QWidget *parent);
// One line cut with an ellipsis to the width it gets; the whole text is its tool tip.
ElidedLabel *elidedLabel(const QString &text, int px, const QColor &color, QWidget *parent);

} // namespace Kit
