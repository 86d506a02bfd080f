#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class InternetProbe;
class Notifier;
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
    ~OfflineNotice() override;

    bool isShown() const { return m_shown; }
    QString text() const { return m_text; }
    // The words for this many queued sales.
    static QString textFor(int queued);

private:
    void update();

    InternetProbe &m_probe;
    QPointer<PendingQueue> m_queue;
    Notifier &m_notifier;
    bool m_shown = false;
    QString m_text;
};
