/*
 * Filters the application's events for wheels over fields whose value they would change. A field
 * that may keep the wheel gets it untouched; otherwise the event is swallowed and a copy goes to
 * the panels around the field, from the nearest outwards, until one accepts it. Polish events,
 * which reach a widget before it is first shown, are used to change its focus policy in time.
 */
#include "ui/widgets/WheelGuard.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QWheelEvent>

namespace {
const QString kName = QStringLiteral("WheelGuard");
} // namespace

WheelGuard::WheelGuard(QObject *parent)
    : QObject(parent)
{
    setObjectName(kName);
}

WheelGuard *WheelGuard::install(QApplication &app)
{
    if (auto *existing = app.findChild<WheelGuard *>(kName, Qt::FindDirectChildrenOnly))
        return existing;
    auto *guard = new WheelGuard(&app);
    app.installEventFilter(guard);
    return guard;
}

bool WheelGuard::isGuarded(const QWidget *widget)
{
    // Date fields are date-time edits, themselves spin boxes.
    return qobject_cast<const QComboBox *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget);
}

bool WheelGuard::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::Wheel && type != QEvent::Polish)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || !isGuarded(widget))
        return false;
    if (type == QEvent::Polish) {
        // The toolkit gives such fields the focus on a wheel before they see
        // it; they keep taking it from clicks and Tab.
        if (widget->focusPolicy() == Qt::WheelFocus)
            widget->setFocusPolicy(Qt::StrongFocus);
        return false;
    }
    if (const auto *combo = qobject_cast<QComboBox *>(widget); combo && combo->view() && combo->view()->isVisible())
        return false;
    // In a scrolled panel the wheel is the panel's, focus or not.
    if (widget->hasFocus() && panelsAround(widget).isEmpty())
        return false;
    scrollPanelAround(widget, *static_cast<QWheelEvent *>(event));
    // Swallowed even when no panel took it, so an unfocused field outside any panel keeps its
    // value too.
    event->accept();
    return true;
}

QList<QAbstractScrollArea *> WheelGuard::panelsAround(QWidget *field)
{
    QList<QAbstractScrollArea *> panels;
    // The walk ends at the field's own window, so a wheel over a dialog does not scroll the page
    // behind it.
    for (QWidget *w = field->parentWidget(); w && !w->isWindow(); w = w->parentWidget()) {
        auto *area = qobject_cast<QAbstractScrollArea *>(w);
        // A widget can be a child of the area yet lie outside its viewport; such a one does not
        // move with the content and does not count.
        if (area && area->viewport() && area->viewport()->isAncestorOf(field))
            panels.append(area);
    }
    return panels;
}

void WheelGuard::scrollPanelAround(QWidget *field, const QWheelEvent &wheel)
{
    for (QAbstractScrollArea *area : panelsAround(field)) {
        QWidget *viewport = area->viewport();
        const QPointF at = field->mapTo(viewport, wheel.position());
        QWheelEvent handed(at, wheel.globalPosition(), wheel.pixelDelta(), wheel.angleDelta(), wheel.buttons(),
                           wheel.modifiers(), wheel.phase(), wheel.inverted(), wheel.source());
        // Cleared before sending, so that the flag afterwards tells whether the panel used the
        // wheel; if it did not, the next panel outwards gets a copy.
        handed.setAccepted(false);
        QCoreApplication::sendEvent(viewport, &handed);
        if (handed.isAccepted())
            return;
    }
}
