#include "core/pos/SaleStanding.h"

#include "core/format/Counted.h"
#include "core/format/Sentences.h"
#include "core/platform/InternetProbe.h"
#include "core/pos/ErrorText.h"
#include "core/pos/HeldSales.h"
#include "core/pos/PendingQueue.h"
#include "core/pos/PendingTransaction.h"
#include "core/pos/PosState.h"
#include "core/pos/SaleName.h"

#include <QCryptographicHash>

namespace {

// A key that changes with what the item tells, so that one the cashier closed
// comes back when its sale's state moves on (a new refusal, another reason).
QString keyOf(const char *kind, const QString &id, const QString &text)
{
    const QByteArray digest = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
    return QStringLiteral("%1:%2:%3").arg(QLatin1String(kind), id, QString::fromLatin1(digest));
}

// The server took it, but this computer could not record that it was sent.
bool acceptedNotRecorded(const QJsonObject &sale)
{
    return sale.value(QLatin1String("error")).toString().contains(QLatin1String(PendingTransaction::kAcceptedNotRecorded));
}

QString refusedKey(const QString &id, const QJsonObject &sale)
{
    return keyOf("refused", id, SaleStanding::refusedQueuedText(sale) + QString::number(PendingTransaction::retryCount(sale)));
}

bool isInterrupted(const HeldTransaction &held)
{
    return held.error == QLatin1String(HeldSales::kClosedDuringPost);
}

} // namespace

SaleStanding::SaleStanding(InternetProbe &probe, PendingQueue &queue, QObject *parent)
    : StandingSource(parent)
    , m_queue(&queue)
    , m_probe(probe)
{
    connect(&probe.reachability(), &Reachability::changed, this, &StandingSource::changed);
    connect(&probe.reachability(), &Reachability::answeredByPageChanged, this, &StandingSource::changed);
    connect(&queue, &PendingQueue::pendingTransactionsChanged, this, &StandingSource::changed);
    connect(&queue, &PendingQueue::syncingChanged, this, &StandingSource::changed);
    connect(&queue, &PendingQueue::sendingChanged, this, &StandingSource::changed);
}

void SaleStanding::setHeld(PosState *state, HeldSales *held)
{
    if (m_state)
        disconnect(m_state, nullptr, this, nullptr);
    if (m_held)
        disconnect(m_held, nullptr, this, nullptr);
    m_state = state;
    m_held = held;
    if (state)
        connect(state, &PosState::heldTransactionsChanged, this, &StandingSource::changed);
    if (held)
        connect(held, &HeldSales::storeLagChanged, this, &StandingSource::changed);
    Q_EMIT changed();
}

void SaleStanding::setActions(Actions actions)
{
    m_actions = std::move(actions);
    Q_EMIT changed();
}

QString SaleStanding::offlineText(int queued)
{
    QString text = QStringLiteral("Working offline: sales are queued and sent when the server can be reached.");
    if (queued > 0)
        text += u' ' + Counted::of(queued, QStringLiteral("sale"), QStringLiteral("sales"))
            + (queued == 1 ? QStringLiteral(" is waiting.") : QStringLiteral(" are waiting."));
    return text;
}

QString SaleStanding::answeredByPageText(int queued)
{
    QString text = QStringLiteral("Working offline: the network is answering with a page of its own instead of the "
                                  "server (perhaps a sign-in page to accept in a web browser). Sales are queued and "
                                  "sent when the server answers.");
    if (queued > 0)
        text += u' ' + Counted::of(queued, QStringLiteral("sale"), QStringLiteral("sales"))
            + (queued == 1 ? QStringLiteral(" is waiting.") : QStringLiteral(" are waiting."));
    return text;
}

QString SaleStanding::toCheckText(const QJsonObject &sale)
{
    if (acceptedNotRecorded(sale))
        return PendingQueue::unrecordedText(sale, false);
    return QStringLiteral("Sale for %1: it may already be on the server and waits for a check in Pending "
                          "Transactions.")
        .arg(SaleName::ofQueued(sale));
}

QString SaleStanding::sendingText(const QJsonObject &sale)
{
    return QStringLiteral("Sale for %1: it is being sent to the server now.").arg(SaleName::ofQueued(sale));
}

QString SaleStanding::refusedQueuedText(const QJsonObject &sale)
{
    // The sale named as its card names it, first; then why, as the card says it.
    return Sentences::join(QStringLiteral("Sale for ") + SaleName::ofQueued(sale) + QStringLiteral(": ")
                               + PendingTransaction::reason(sale),
                           QStringLiteral("It was not posted and stays in the pending transactions."));
}

QString SaleStanding::parkedText(const HeldTransaction &sale, const QString &reason, bool saved)
{
    return Sentences::join(QStringLiteral("Sale for ") + SaleName::ofHeld(sale) + QStringLiteral(": ") + reason,
                           saved ? QStringLiteral("It was kept in Held sales.")
                                 : QStringLiteral("It was kept in Held sales until the program closes: it could "
                                                  "not be saved on this computer."));
}

QString SaleStanding::interruptedText(const HeldTransaction &sale)
{
    return QStringLiteral("A sale was interrupted while it was being posted: ") + SaleName::ofHeld(sale)
        + QStringLiteral(". It is in Held sales (the Load button) and may have been recorded: check the sales "
                         "records before retrying it.");
}

bool SaleStanding::tellsOffline() const
{
    return !m_probe.reachability().isOnline();
}

QList<StandingItem> SaleStanding::standingItems() const
{
    QList<StandingItem> out;
    if (!m_queue)
        return out;
    const QList<QJsonObject> queued = m_queue->records();

    if (!m_probe.reachability().isOnline()) {
        // Only the sales a sync sends by itself wait for the line.
        const auto waiting = std::count_if(queued.cbegin(), queued.cend(), [](const QJsonObject &r) {
            return PendingTransaction::standing(r) != PendingTransaction::Standing::ToCheck;
        });
        StandingItem offline;
        offline.key = QStringLiteral("offline");
        offline.text = m_probe.reachability().isAnsweredByPage() ? answeredByPageText(static_cast<int>(waiting))
                                                                 : offlineText(static_cast<int>(waiting));
        offline.tone = StandingItem::Tone::Calm;
        out.append(offline);
    }

    for (const QJsonObject &sale : queued) {
        const QString id = PendingTransaction::pendingIdOf(sale);
        const bool sending = m_queue->isInFlight(id);
        // A sale that stood for a refusal or a check is being posted: its
        // item says so in its place, and offers nothing that posts it, until
        // what comes of it is known. One that stood for nothing stays untold.
        if (sending && PendingTransaction::standing(sale) == PendingTransaction::Standing::Pending)
            continue;
        // Nor one whose refusal the cashier closed.
        if (sending && PendingTransaction::standing(sale) == PendingTransaction::Standing::Failed
            && m_closed.contains(refusedKey(id, sale)))
            continue;
        StandingItem item;
        switch (PendingTransaction::standing(sale, sending)) {
        case PendingTransaction::Standing::Pending:
            continue;
        case PendingTransaction::Standing::Sending:
            item.text = sendingText(sale);
            item.key = keyOf("sending", id, item.text);
            item.tone = StandingItem::Tone::Calm;
            break;
        case PendingTransaction::Standing::ToCheck:
            item.text = toCheckText(sale);
            item.key = keyOf("to-check", id, item.text);
            item.tone = acceptedNotRecorded(sale)
                ? StandingItem::Tone::Failure
                : StandingItem::Tone::Warning;
            item.mayBeRecorded = true;
            if (m_actions.openPending) {
                item.actionLabel = QStringLiteral("Open");
                item.action = m_actions.openPending;
            }
            break;
        case PendingTransaction::Standing::Failed:
            item.text = refusedQueuedText(sale);
            item.key = refusedKey(id, sale);
            item.tone = StandingItem::Tone::Failure;
            item.closable = true;
            if (m_actions.retryQueued) {
                item.actionLabel = QStringLiteral("Retry");
                item.action = [retry = m_actions.retryQueued, id] { retry(id); };
            }
            break;
        }
        if (!m_closed.contains(item.key))
            out.append(item);
    }

    if (m_state) {
        const bool saved = !m_held || !m_held->storeLags();
        for (const HeldTransaction &held : m_state->heldTransactions()) {
            if (!held.isParked() && !held.mayBeRecorded)
                continue;
            StandingItem item;
            item.text = isInterrupted(held) ? interruptedText(held) : parkedText(held, held.reason(), saved);
            const QString id = held.pendingId.isEmpty() ? QStringLiteral("@%1").arg(held.timestamp) : held.pendingId;
            item.key = keyOf("held", id, item.text);
            // Perhaps on the server waits for a check; a refusal failed.
            item.tone = held.mayBeRecorded || isInterrupted(held) ? StandingItem::Tone::Warning
                                                                  : StandingItem::Tone::Failure;
            item.mayBeRecorded = held.mayBeRecorded || isInterrupted(held);
            item.closable = true;
            if (m_actions.openHeld) {
                item.actionLabel = QStringLiteral("Open");
                item.action = [open = m_actions.openHeld, pendingId = held.pendingId, at = held.timestamp] {
                    open(pendingId, at);
                };
            }
            if (!m_closed.contains(item.key))
                out.append(item);
        }
    }
    return out;
}

void SaleStanding::close(const QString &key)
{
    if (m_closed.contains(key))
        return;
    m_closed.insert(key);
    Q_EMIT changed();
}
