#pragma once

#include "core/platform/Notifier.h"

#include <QPointer>
#include <QWidget>

// The Notifier that services and screens use: toasts in the overlay of the
// given window (CustomNotification). While no window is set, nothing shows.
class ToastNotifier final : public Notifier
{
public:
    explicit ToastNotifier(QWidget *window = nullptr)
        : m_window(window)
    {
    }
    void setWindow(QWidget *window) { m_window = window; }
    QWidget *window() const { return m_window; }

    void show(const QString &message, const Options &options) override;
    void withdraw(const QString &work) override;

private:
    QPointer<QWidget> m_window;
};
