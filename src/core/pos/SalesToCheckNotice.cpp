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
    , m_notifier(notifier)
    , m_toldApart(std::move(toldApart))
{
    connect(&queue, &PendingQueue::pendingTransactionsChanged, this, &SalesToCheckNotice::review);
}

SalesToCheckNotice::~SalesToCheckNotice()
{
    // Nothing would take it away once its sales have gone.
    if (m_shown)
        m_notifier.withdraw(QString::fromLatin1(kWork));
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
    if (!m_shown)
        return;
    m_shown = false;
    m_text.clear();
    m_notifier.withdraw(QString::fromLatin1(kWork));
}

void SalesToCheckNotice::review()
{
    // Once the change that called is done: a sale marked by a run that then
    // pins a notice of its own for it is never told twice, not even briefly.
    if (!m_following || m_due)
        return;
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
    m_due = false;
    if (!m_following)
        return;
    QList<QJsonObject> waiting;
    if (m_queue) {
        for (const QJsonObject &record : m_queue->records()) {
            if (PendingTransaction::standing(record) != PendingTransaction::Standing::ToCheck)
                continue;
            const QString id = PendingTransaction::pendingIdOf(record);
            if (m_queue->isInFlight(id) || (m_toldApart && m_toldApart(id)))
                continue;
            waiting.append(record);
        }
    }
    const QString work = QString::fromLatin1(kWork);
    if (waiting.isEmpty()) {
        if (m_shown) {
            qCInfo(lcPending).noquote() << LogSym::Ok << "No queued sale waits for a check any more";
            m_shown = false;
            m_text.clear();
            m_notifier.withdraw(work);
        }
        return;
    }
    const QString text = textFor(waiting);
    if (m_shown && text == m_text)
        return;
    qCInfo(lcPending).noquote() << LogSym::Warn << "Queued sales waiting for a check:" << waiting.size();
    m_shown = true;
    m_text = text;
    Notifier::Options o;
    o.standing = true;
    o.sticky = true;
    o.isError = false;
    o.work = work;
    m_notifier.show(text, o);
}
