/*
 * Keeps one pinned notice in step with the queued sales that stand as to be checked. Changes of
 * the queue reach review(), which only schedules update(); update() reads the whole queue afresh
 * and shows, rewords or withdraws the notice. Nothing happens before begin(), and end() is final.
 */
#include "core/pos/SalesToCheckNotice.h"

#include "core/platform/Logging.h"
#include "core/platform/Notifier.h"
#include "core/pos/PendingQueue.h"
#include "core/pos/PendingTransaction.h"
#include "core/pos/SaleName.h"

SalesToCheckNotice::SalesToCheckNotice(PendingQueue &queue, Notifier &notifier,
                                       std::function<bool(const QString &)> toldApart, QObject *parent)
    : QObject(parent)
    , m_queue(&queue)
    , m_toldApart(std::move(toldApart))
    , m_notice(notifier, QString::fromLatin1(kWork))
{
    // Connected from the start, but review() ignores the signal until begin() sets `m_following`.
    connect(&queue, &PendingQueue::pendingTransactionsChanged, this, &SalesToCheckNotice::review);
}

void SalesToCheckNotice::begin()
{
    if (m_ended)
        return;
    m_following = true;
    review();
}

void SalesToCheckNotice::end()
{
    m_ended = true;
    m_following = false;
    // Withdrawn at once; an update still queued finds `m_following` false and leaves the notice
    // away.
    m_notice.withdraw();
}

void SalesToCheckNotice::review()
{
    // Once the change that called is done: a sale marked by a run that then
    // pins a notice of its own for it is never told twice, not even briefly.
    if (!m_following || m_due)
        return;
    // Several changes within one event share a single queued update.
    m_due = true;
    QMetaObject::invokeMethod(this, &SalesToCheckNotice::update, Qt::QueuedConnection);
}

QString SalesToCheckNotice::textFor(const QList<QJsonObject> &sales)
{
    if (sales.size() == 1)
        return QStringLiteral("Sale for %1: it may already be on the server and waits for a check in Pending "
                              "Transactions.")
            .arg(SaleName::ofQueued(sales.constFirst()));
    return PendingTransaction::toCheckText(static_cast<int>(sales.size()))
        + QStringLiteral(" in Pending Transactions.");
}

void SalesToCheckNotice::update()
{
    // Cleared before the early return and the work, so that a later change can schedule a new
    // update.
    m_due = false;
    if (!m_following)
        return;
    QList<QJsonObject> waiting;
    if (m_queue) {
        for (const QJsonObject &record : m_queue->records()) {
            if (PendingTransaction::standing(record) != PendingTransaction::Standing::ToCheck)
                continue;
            const QString id = PendingTransaction::pendingIdOf(record);
            // A sale in flight still awaits its answer. `m_toldApart` may be empty, and calling an
            // empty std::function throws, hence the test before the call.
            if (m_queue->isInFlight(id) || (m_toldApart && m_toldApart(id)))
                continue;
            waiting.append(record);
        }
    }
    if (waiting.isEmpty()) {
        // withdraw() is true only when a notice was shown, so the log line is written once and not
        // at each empty look.
        if (m_notice.withdraw())
            qCInfo(lcPending).noquote() << LogSym::Ok << "No queued sale waits for a check any more";
        return;
    }
    const QString text = textFor(waiting);
    // Compared before show(), which stores the new text and would make the two equal.
    if (text != m_notice.text())
        qCInfo(lcPending).noquote() << LogSym::Warn << "Queued sales waiting for a check:" << waiting.size();
    m_notice.show(text);
}
