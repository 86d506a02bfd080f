#include "core/pos/InterruptedSaleNotice.h"

#include "core/platform/Notifier.h"
#include "core/pos/HeldSales.h"
#include "core/pos/ParkedSaleNotices.h"
#include "core/pos/PosState.h"
#include "core/pos/SaleName.h"

InterruptedSaleNotice::InterruptedSaleNotice(PosState &state, Notifier &notifier, QObject *parent)
    : QObject(parent)
    , m_state(&state)
    , m_notifier(notifier)
{
    connect(&state, &PosState::heldTransactionsChanged, this, &InterruptedSaleNotice::review);
}

InterruptedSaleNotice::~InterruptedSaleNotice()
{
    // Nobody follows the held list any more: the notice would go stale.
    end();
}

bool InterruptedSaleNotice::isInterrupted(const HeldTransaction &held)
{
    return held.error == QLatin1String(HeldSales::kClosedDuringPost);
}

QString InterruptedSaleNotice::keyOf(const HeldTransaction &held)
{
    // Every sale offered to the server has its id; the time it was held otherwise.
    return held.pendingId.isEmpty() ? QStringLiteral("@%1").arg(held.timestamp) : held.pendingId;
}

QList<HeldTransaction> InterruptedSaleNotice::interruptedHeld() const
{
    QList<HeldTransaction> out;
    if (!m_state)
        return out;
    for (const HeldTransaction &held : m_state->heldTransactions())
        if (isInterrupted(held))
            out.append(held);
    return out;
}

QString InterruptedSaleNotice::text(const QList<HeldTransaction> &sales)
{
    QStringList named;
    for (const HeldTransaction &held : sales)
        named.append(SaleName::ofHeld(held));
    if (named.size() == 1)
        return QStringLiteral("A sale was interrupted while it was being posted: ") + named.first()
            + QStringLiteral(". It is in Held sales (the Load button) and may have been recorded: check the sales "
                             "records before retrying it.");
    return QStringLiteral("%1 sales were interrupted while they were being posted: ").arg(named.size())
        + named.join(QStringLiteral("; "))
        + QStringLiteral(". They are in Held sales (the Load button) and may have been recorded: check the sales "
                         "records before retrying them.");
}

void InterruptedSaleNotice::tell()
{
    say(interruptedHeld());
}

void InterruptedSaleNotice::end()
{
    if (m_told.isEmpty())
        return;
    m_told.clear();
    m_notifier.withdraw(QString::fromLatin1(kWork));
}

void InterruptedSaleNotice::review()
{
    if (m_told.isEmpty())
        return;
    // Only the sales told of at start: a sale held later is not news.
    QList<HeldTransaction> still;
    for (const HeldTransaction &held : interruptedHeld())
        if (m_told.contains(keyOf(held)))
            still.append(held);
    say(still);
}

void InterruptedSaleNotice::say(const QList<HeldTransaction> &sales)
{
    QStringList keys;
    for (const HeldTransaction &held : sales)
        keys.append(keyOf(held));
    if (keys == m_told)
        return;
    // A changed notice takes the old one's place; a pinned card is not updated in place.
    end();
    if (sales.isEmpty())
        return;
    Notifier::Options o;
    o.isError = true;
    o.sticky = true;
    o.work = QString::fromLatin1(kWork);
    // It shares the place of the other notices about held sales.
    o.group = QString::fromLatin1(ParkedSaleNotices::kGroup);
    m_notifier.show(text(sales), o);
    m_told = keys;
}
