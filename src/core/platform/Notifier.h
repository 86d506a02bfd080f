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
        // Work still going on: neither a success nor a failure yet (isError is
        // then not read).
        bool inProgress = false;
        // Names one piece of work (a download, a sync): its later messages
        // take the place of its earlier one instead of stacking up, unless
        // that one is a failure or was pinned, which stay.
        QString work;
        // Pinned notices of one group (the sales kept in Held sales) stand in
        // one place, one at a time, with a way to turn to the others, so that
        // together they take no more room than one.
        QString group;
        // The whole text is always shown, never cut to two lines: it names
        // what it is for (the document a write was recorded as).
        bool whole = false;
        // Says how things stand (the till working offline) for as long as
        // that holds: neither a success nor a failure (isError is then not
        // read). Its work's later messages change it where it stands, pinned
        // as it is, instead of adding another.
        bool standing = false;
    };

    virtual ~Notifier() = default;
    virtual void show(const QString &message, const Options &options) = 0;
    // Takes away every toast of a piece of work, pinned or failure ones too:
    // what they said no longer holds (the sale they named has gone).
    virtual void withdraw(const QString &work) = 0;

    void success(const QString &message, int durationMs = 2000, const QString &work = {})
    {
        Options o;
        o.durationMs = durationMs;
        o.isError = false;
        o.work = work;
        show(message, o);
    }
    void error(const QString &message, int durationMs = 4000, const QString &work = {})
    {
        Options o;
        o.durationMs = durationMs;
        o.work = work;
        show(message, o);
    }
    // A step of work that has not finished: shown neither as success nor as failure.
    void progress(const QString &message, const QString &work, int durationMs = 5000)
    {
        Options o;
        o.durationMs = durationMs;
        o.isError = false;
        o.inProgress = true;
        o.work = work;
        show(message, o);
    }
};
