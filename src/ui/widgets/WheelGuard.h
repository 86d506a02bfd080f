#pragma once

#include <QObject>

class QApplication;
class QWidget;
class QWheelEvent;

// Keeps the mouse wheel from changing a choice by accident: a wheel over a
// closed drop-down, a spin box or a date field that does not have the keyboard
// focus scrolls the panel around it and leaves its value alone. Such fields
// no longer take the focus from the wheel either; a click or Tab gives it, and
// then the wheel steps the value as usual. One filter on the application
// serves every screen.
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
    // Hands the wheel to the nearest scrolling panel around `field` that takes it.
    static void scrollPanelAround(QWidget *field, const QWheelEvent &wheel);
};
