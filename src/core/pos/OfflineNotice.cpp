#include "core/pos/OfflineNotice.h"

#include "core/format/Counted.h"
#include "core/platform/InternetProbe.h"
#include "core/platform/Logging.h"
#include "core/platform/Notifier.h"
#include "core/pos/PendingQueue.h"

OfflineNotice::OfflineNotice(InternetProbe &probe, PendingQueue &queue, Notifier &notifier, QObject *parent)
    : QObject(parent)
    , m_probe(probe)
    , m_queue(&queue)
    , m_notice(notifier, QString::fromLatin1(kWork))
{
    connect(&m_probe.reachability(), &Reachability::changed, this, &OfflineNotice::update);
    connect(&queue, &PendingQueue::pendingTransactionsChanged, this, [this] {
        if (m_notice.isShown())
            update();
    });
    update();
}

QString OfflineNotice::textFor(int queued)
{
    QString text = QStringLiteral("Working offline: sales are queued and sent when the server can be reached.");
    if (queued > 0)
        text += u' ' + Counted::of(queued, QStringLiteral("sale"), QStringLiteral("sales"))
            + (queued == 1 ? QStringLiteral(" is waiting.") : QStringLiteral(" are waiting."));
    return text;
}

void OfflineNotice::update()
{
    if (m_probe.reachability().isOnline()) {
        if (m_notice.withdraw())
            qCInfo(lcPending).noquote() << LogSym::Ok << "The server answers again: working online";
        return;
    }
    if (!m_notice.isShown())
        qCInfo(lcPending).noquote() << LogSym::Warn << "The server cannot be reached: working offline";
    m_notice.show(textFor(m_queue ? m_queue->count() : 0));
}
