/*
 * Holds the colour sets of the request dialogs and turns colours into style sheet text. A caller
 * picks a set once through forWidget and passes it on; label and rgba then apply single colours
 * from it to widgets.
 */
#include "ui/transfers/MaterialRequestStyle.h"

#include "ui/style/Palette.h"

#include <QLabel>

MaterialRequestColors MaterialRequestColors::light()
{
    return {QColor(Palette::slate900), QColor(Palette::white), QColor(Palette::slate400), QColor(Palette::slate100),
            QColor(Palette::slate200)};
}

MaterialRequestColors MaterialRequestColors::dark()
{
    return {QColor(Palette::white), QColor(Palette::slate800), QColor(Palette::slate400), QColor(Palette::slate800),
            QColor(Palette::slate300)};
}

// Decides by the window background's lightness, which runs from 0 to 255: 30 gives the dark set,
// 128 and above the light one. A null widget also gets the light set.
MaterialRequestColors MaterialRequestColors::forWidget(const QWidget *widget)
{
    if (widget && widget->palette().color(QPalette::Window).lightness() < 128)
        return dark();
    return light();
}

namespace MaterialRequestGlyphs {

MaterialRequestStatusKind groupKind(MaterialRequestGroup group)
{
    switch (group) {
    case MaterialRequestGroup::Draft: return MaterialRequestStatusKind::Draft;
    case MaterialRequestGroup::Submitted: return MaterialRequestStatusKind::Submitted;
    case MaterialRequestGroup::Pending: return MaterialRequestStatusKind::Pending;
    case MaterialRequestGroup::Ordered: return MaterialRequestStatusKind::Ordered;
    case MaterialRequestGroup::Received: return MaterialRequestStatusKind::Received;
    case MaterialRequestGroup::Stopped: return MaterialRequestStatusKind::Stopped;
    case MaterialRequestGroup::Cancelled: return MaterialRequestStatusKind::Cancelled;
    case MaterialRequestGroup::Other: return MaterialRequestStatusKind::Other;
    }
    // Reached only for a value outside the listed enumerators; it gets the same kind as Other.
    return MaterialRequestStatusKind::Other;
}

} // namespace MaterialRequestGlyphs

namespace MaterialRequestStyle {

QLabel *label(const QString &text, int px, int weight, const QColor &color, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    // HexArgb keeps the colour's alpha in the text: opaque red becomes "#ffff0000". The plain
    // name() would drop it.
    l->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: %2px; font-weight: %3; background: transparent; }")
                         .arg(color.name(QColor::HexArgb))
                         .arg(px)
                         .arg(weight));
    return l;
}

// The colour's own alpha is ignored and replaced by the one given, from 0 to 255. Pure red with 28
// becomes "rgba(255, 0, 0, 28)".
QString rgba(const QColor &c, int alpha)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(alpha);
}

} // namespace MaterialRequestStyle
