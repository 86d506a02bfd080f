#pragma once

#include "core/platform/StandingBoard.h"
#include "core/platform/ClosableNotices.h"

#include <QString>
#include <functional>

// How services and screens report to the user: messages that pass, toasts at
// the top right of the window (the UI implements this; tests record the
// calls), and what stands (standing()): the facts that hold for a while, read
// from the state that holds them and shown in the window's place of their
// own, never as a pinned toast.
class Notifier
{
public:
    Notifier()
    {
        m_standing.add(&m_untilClosed);
    }
    Notifier(const Notifier &) = delete;
    Notifier &operator=(const Notifier &) = delete;

    struct Options
    {
        int durationMs = 4000;
        bool isError = true;
        // Stays until closed. The program pins nothing itself: what stands has
        // a place of its own (standing()); the cashier may pin a toast.
        bool sticky = false;
        std::function<void()> onRetry;    // shows a retry action when set
        // Work still going on: neither a success nor a failure yet (isError is
        // then not read).
        bool inProgress = false;
        // Neither a success nor a failure, and nothing going on: how a piece
        // of work ended where nothing failed and nothing was done (isError is
        // then not read).
        bool calm = false;
        // Nothing is known to have failed, but something waits for the
        // cashier's check (a sale whose post got no clear answer may already
        // be on the server): neither green nor red (isError is then not read).
        bool warning = false;
        // Names one piece of work (a download, a sync): its later messages
        // take the place of its earlier one instead of stacking up, unless
        // that one is a failure or was pinned, which stay.
        QString work;
        // The whole text is always shown, never cut to two lines: it names
        // what it is for (the document a write was recorded as).
        bool whole = false;
    };

    virtual ~Notifier() = default;
    virtual void show(const QString &message, const Options &options) = 0;
    // Takes away every toast of a piece of work, pinned or failure ones too:
    // what they said no longer holds (the sale they named has gone).
    virtual void withdraw(const QString &work) = 0;

    // Every standing item of the program: what the window's place for them shows.
    StandingBoard &standing() { return m_standing; }
    // What stands until the cashier closes it: what came of a user's writes
    // that was not told to them at once, and the writes that may have been
    // recorded (LateOutcome::Write), a store found damaged at start; and the
    // writes still under way.
    ClosableNotices &untilClosed() { return m_untilClosed; }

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
    // Neither a success nor a failure: how things came out where nothing failed.
    void info(const QString &message, int durationMs = 4000, const QString &work = {})
    {
        Options o;
        o.durationMs = durationMs;
        o.isError = false;
        o.calm = true;
        o.work = work;
        show(message, o);
    }
    // Nothing failed that is known, but something waits for the cashier's check.
    void warning(const QString &message, int durationMs = 8000, const QString &work = {})
    {
        Options o;
        o.durationMs = durationMs;
        o.isError = false;
        o.warning = true;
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

private:
    StandingBoard m_standing;
    ClosableNotices m_untilClosed;
};
