#pragma once

#include <QString>
#include <functional>

// How services and screens report to the user: toasts at the top right of the
// window (the UI implements this; tests record the calls).
class Notifier
{
public:
    struct Options
    {
        int durationMs = 4000;
        bool isError = true;
        bool sticky = false;              // stays until closed
        std::function<void()> onRetry;    // shows a retry action when set
    };

    virtual ~Notifier() = default;
    virtual void show(const QString &message, const Options &options) = 0;

    void success(const QString &message, int durationMs = 2000)
    {
        Options o;
        o.durationMs = durationMs;
        o.isError = false;
        show(message, o);
    }
    void error(const QString &message, int durationMs = 4000)
    {
        Options o;
        o.durationMs = durationMs;
        show(message, o);
    }
};
