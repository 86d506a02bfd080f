#include "ui/transfers/MaterialRequestStyle.h"

#include <QLabel>

MaterialRequestColors MaterialRequestColors::light()
{
    return {QColor(0x0F, 0x17, 0x2A), Qt::white, QColor(0x94, 0xA3, 0xB8), QColor(0xF1, 0xF5, 0xF9),
            QColor(0xE2, 0xE8, 0xF0)};
}

MaterialRequestColors MaterialRequestColors::dark()
{
    return {Qt::white, QColor(0x1E, 0x29, 0x3B), QColor(0x94, 0xA3, 0xB8), QColor(0x1E, 0x29, 0x3B),
            QColor(0xCB, 0xD5, 0xE1)};
}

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
    return MaterialRequestStatusKind::Other;
}

} // namespace MaterialRequestGlyphs

namespace MaterialRequestStyle {

QLabel *label(const QString &text, int px, int weight, const QColor &color, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: %2px; font-weight: %3; background: transparent; }")
                         .arg(color.name(QColor::HexArgb))
                         .arg(px)
                         .arg(weight));
    return l;
}

QString rgba(const QColor &c, int alpha)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(alpha);
}

} // namespace MaterialRequestStyle
