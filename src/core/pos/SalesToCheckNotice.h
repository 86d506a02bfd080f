#pragma once

#include "core/pos/StandingNotice.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class PendingQueue;

// The queued sales that may already be on the server (a post of them got no
// answer or never settled, or the server took one whose sending could not be
// recorded) wait for the cashier: no sync posts them. That is told in one
// notice that stands, pinned, for as long as one of them waits, also after a
// restart, whatever the runs of the queue say meanwhile: it names the sale
// when there is one, counts them when there are more, and says where they
// wait. Its words follow the queue in the same notice; it goes once none is
// left (retried, deleted, or gone otherwise), at sign-out and with the page.
//
// A sale the page tells of in a notice of its own (`toldApart`: that its
// sending could not be recorded, a retry of it that failed, a retry under
// way) is not told here again.
class SalesToCheckNotice : public QObject
{
    Q_OBJECT
public:
    // The piece of work whose notice this is (Notifier::Options::work).
    static constexpr const char *kWork = "sales-to-check";

    SalesToCheckNotice(PendingQueue &queue, Notifier &notifier, std::function<bool(const QString &)> toldApart,
                       QObject *parent = nullptr);

    // Starts following the queue (the page's start).
    void begin();
    // The notice goes, and is not told again (sign-out).
    void end();
    // Whether it follows the queue: the sales to check are told here, not by each run.
    bool isFollowing() const { return m_following; }
    // Looks again, once the current event is done (a sale's own notice came or went).
    void review();

    bool isShown() const { return m_notice.isShown(); }
    QString text() const { return m_notice.text(); }
    // The words for these sales: named when one, counted when more.
    static QString textFor(const QList<QJsonObject> &sales);

private:
    void update();

    QPointer<PendingQueue> m_queue;
    std::function<bool(const QString &)> m_toldApart;
    bool m_following = false;
    bool m_ended = false;
    bool m_due = false;
    // Withdrawn with the page that holds it: nothing would take it away after.
    StandingNotice m_notice;
};
