#pragma once

#include "core/platform/Notifier.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

class Clock;

// One toast: what it says, its kind and its countdown.
struct NotificationItem
{
    quint64 id = 0; // a process-wide sequence number: unique even within one millisecond
    QString message;
    bool isError = true;
    bool inProgress = false; // work still going on: neither success nor failure
    bool isCalm = false;     // neither success nor failure, nothing going on
    bool isWarning = false;  // nothing known to have failed, something waits for a check
    bool isSticky = false; // pinned: never expires by itself
    QString work;          // the piece of work whose steps update this toast
    bool whole = false;    // its whole text is always shown
    int durationMs = 4000;
    std::function<void()> onRetry;

    bool isRunning = false; // the countdown is running
    bool isPaused = false;  // paused by the pointer resting on the card
    double progress = 1.0;  // remaining fraction of the countdown
    QDateTime startTime;    // when the running countdown started

    bool hasRetry() const { return static_cast<bool>(onRetry); }
    // Not replaced by its work's next message: a failure, a warning, or a toast pinned.
    // A warning stays alike: what it asks the cashier to check still holds.
    bool isKept() const { return isSticky || (isError && !inProgress) || isWarning; }
};

// The toasts of one window, newest first, with their countdowns. Beyond five,
// the oldest makes room. The steps of one piece of work share one toast.
// The time is read from the Clock and every running countdown moves on a 50 ms
// tick, so a test drives it by setting the clock and calling tick(). The
// overlay widget draws what this holds.
class NotificationQueue : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxNotifications = 5;
    static constexpr int kTickMs = 50;

    explicit NotificationQueue(const Clock &clock, QObject *parent = nullptr);

    // Adds a toast on top, making room beyond five. Returns its id.
    quint64 show(const QString &message, int durationMs = 4000, bool isError = true, bool isSticky = false,
                 std::function<void()> onRetry = {});
    // The same with every option. A message of a piece of work (options.work)
    // takes the place of that work's newest toast, where it stands, with a
    // fresh countdown, unless that toast is a failure or pinned; its id is kept.
    // The same words again while such a toast still stands add no card: that
    // one comes to the top with its countdown started afresh.
    quint64 show(const QString &message, const Notifier::Options &options);
    // Pins or unpins. False, changing nothing, when no toast has this id
    // (notFoundText()).
    bool togglePin(quint64 id);
    // The pointer entered / left the card.
    void pause(quint64 id);
    void resume(quint64 id);
    void remove(quint64 id);
    // Removes every toast of this piece of work, pinned or not. Answers how many went.
    int withdraw(const QString &work);
    // Removes the toast first, then runs its retry action.
    void retry(quint64 id);

    // Moving toasts to another window's queue (a dialog closing): the items
    // keep their ids, order and countdowns.
    QList<NotificationItem> takeAll();
    void adopt(NotificationItem item);

    const QList<NotificationItem> &notifications() const { return m_notifications; }
    const NotificationItem *find(quint64 id) const;
    bool isEmpty() const { return m_notifications.isEmpty(); }

    // One step of every running countdown (the queue's own 50 ms timer calls it).
    void tick();
    bool isTicking() const { return m_ticker.isActive(); }

    static QString notFoundText() { return QStringLiteral("Notification not found"); }

Q_SIGNALS:
    // Toasts added, removed, pinned or paused: redraw the stack.
    void listChanged();
    // A countdown moved: redraw the progress bar.
    void progressChanged();

private:
    NotificationItem *findItem(quint64 id);
    void startTimer(NotificationItem &item);
    static void stopTimer(NotificationItem &item);
    // Drops the oldest toasts that may go, beyond five; `keep` stays.
    void trim(quint64 keep);
    void updateTicker();

    const Clock &m_clock;
    QList<NotificationItem> m_notifications;
    QTimer m_ticker;
};
