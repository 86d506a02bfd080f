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
    , m_notifier(notifier)
{
    connect(&m_probe.reachability(), &Reachability::changed, this, &OfflineNotice::update);
    connect(&queue, &PendingQueue::pendingTransactionsChanged, this, [this] {
        if (m_shown)
            update();
    });
    update();
}

OfflineNotice::~OfflineNotice()
{
    // Nothing would take it away once the line returns.
    if (m_shown)
        m_notifier.withdraw(QString::fromLatin1(kWork));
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
        if (m_shown) {
            qCInfo(lcPending).noquote() << LogSym::Ok << "The server answers again: working online";
            m_shown = false;
            m_text.clear();
            m_notifier.withdraw(QString::fromLatin1(kWork));
        }
        return;
    }
    const QString text = textFor(m_queue ? m_queue->count() : 0);
    if (m_shown && text == m_text)
        return;
    if (!m_shown)
        qCInfo(lcPending).noquote() << LogSym::Warn << "The server cannot be reached: working offline";
    m_shown = true;
    m_text = text;
    Notifier::Options o;
    o.standing = true;
    o.sticky = true;
    o.isError = false;
    o.work = QString::fromLatin1(kWork);
    m_notifier.show(text, o);
}
