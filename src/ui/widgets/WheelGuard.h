#pragma once

#include <QList>
#include <QObject>

class QAbstractScrollArea;
class QApplication;
class QWidget;
class QWheelEvent;

// Keeps the mouse wheel from changing a choice by accident: inside a scrolled
// panel, a wheel over a closed drop-down, a spin box or a date field scrolls
// the panel and leaves the value alone, whether the field has the keyboard
// focus or not (a cashier scrolling the checkout right after choosing a sales
// person must not choose another). The keyboard still changes the value, and
// an open drop-down's list scrolls as usual. Outside a scrolled panel only a
// focused field takes the wheel. Such fields no longer take the focus from the
// wheel either; a click or Tab gives it. One filter on the application serves
// every screen.
class WheelGuard : public QObject
{
    Q_OBJECT
public:
    // The application's guard, created on the first call.
    static WheelGuard *install(QApplication &app);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit WheelGuard(QObject *parent);

    // A field whose value the wheel would change.
    static bool isGuarded(const QWidget *widget);
    // The scrolled panels whose content holds `field`, nearest first.
    static QList<QAbstractScrollArea *> panelsAround(QWidget *field);
    // Hands the wheel to the nearest scrolling panel around `field` that takes it.
    static void scrollPanelAround(QWidget *field, const QWheelEvent &wheel);
};
