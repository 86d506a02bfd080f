#pragma once

#include "core/pos/StandingNotice.h"

#include <QObject>
#include <QPointer>
#include <QString>

class InternetProbe;
class PendingQueue;

// While the server cannot be reached, the till says so once, calmly: one
// notice that stands (pinned, neither a success nor a failure) and tells what
// waits for the line, the queued sales. Its count follows the queue in the
// same notice. It goes as soon as the server answers its check again, and
// with the page that holds it. What the till's own background work finds
// while the line is down (a catalogue or customer load, the queue's sync) is
// logged, not told again.
class OfflineNotice : public QObject
{
    Q_OBJECT
public:
    // The piece of work whose notice this is (Notifier::Options::work).
    static constexpr const char *kWork = "working-offline";

    OfflineNotice(InternetProbe &probe, PendingQueue &queue, Notifier &notifier, QObject *parent = nullptr);

    bool isShown() const { return m_notice.isShown(); }
    QString text() const { return m_notice.text(); }
    // The words for this many queued sales.
    static QString textFor(int queued);

private:
    void update();

    InternetProbe &m_probe;
    QPointer<PendingQueue> m_queue;
    // Withdrawn with the page that holds it: nothing would take it away after.
    StandingNotice m_notice;
};
