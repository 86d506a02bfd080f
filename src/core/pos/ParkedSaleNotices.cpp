#include "core/pos/ParkedSaleNotices.h"

#include "core/format/Sentences.h"
#include "core/pos/InterruptedSaleNotice.h"
#include "core/pos/PosState.h"
#include "core/pos/SaleName.h"

QString ParkedSaleNotices::workOf(const QString &pendingId)
{
    return QStringLiteral("held-sale:") + pendingId;
}

QString ParkedSaleNotices::parkedText(const HeldTransaction &sale, const QString &reason, bool saved)
{
    // The sale first: on a short window a notice shows its first two lines.
    return Sentences::join(QStringLiteral("Sale for ") + SaleName::ofHeld(sale) + QStringLiteral(": ") + reason,
                           saved ? QStringLiteral("It was kept in Held sales.")
                                 : QStringLiteral("It was kept in Held sales until the program closes: it could "
                                                  "not be saved on this computer."));
}

Notifier::Options ParkedSaleNotices::parkedOptions(const QString &pendingId)
{
    Notifier::Options o;
    o.isError = true;
    o.sticky = true;
    // It stands while the sale is held, whoever signs in next.
    o.work = workOf(pendingId);
    o.group = QString::fromLatin1(kGroup);
    return o;
}

ParkedSaleNotices::ParkedSaleNotices(PosState &state, Notifier &notifier, QObject *parent)
    : QObject(parent)
    , m_state(&state)
    , m_notifier(notifier)
{
    m_held = heldIds();
    connect(&state, &PosState::heldTransactionsChanged, this, &ParkedSaleNotices::review);
}

ParkedSaleNotices::~ParkedSaleNotices()
{
    // Nobody follows the held list any more: the notices would go stale.
    end();
}

QSet<QString> ParkedSaleNotices::heldIds() const
{
    QSet<QString> ids;
    if (!m_state)
        return ids;
    // Only a sale parked with the reason of its failed post has such a notice
    // (one whose post never settled has its own, told at start).
    for (const HeldTransaction &held : m_state->heldTransactions())
        if (!held.pendingId.isEmpty() && held.isParked() && !InterruptedSaleNotice::isInterrupted(held))
            ids.insert(held.pendingId);
    return ids;
}

void ParkedSaleNotices::review()
{
    const QSet<QString> now = heldIds();
    for (const QString &id : std::as_const(m_held))
        if (!now.contains(id))
            m_notifier.withdraw(workOf(id));
    m_held = now;
}

void ParkedSaleNotices::end()
{
    for (const QString &id : std::as_const(m_held))
        m_notifier.withdraw(workOf(id));
    m_held.clear();
}
