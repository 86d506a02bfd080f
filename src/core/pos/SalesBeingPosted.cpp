#include "core/pos/SalesBeingPosted.h"

#include "core/platform/Clock.h"
#include "core/pos/HeldSales.h"
#include "core/pos/PosState.h"
#include "core/storage/PreferenceStore.h"

SalesBeingPosted::SalesBeingPosted(PreferenceStore &prefs, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_prefs(prefs)
    , m_clock(clock)
{
}

SalesBeingPosted::~SalesBeingPosted() = default;

bool SalesBeingPosted::contains(const QString &pendingId) const
{
    if (pendingId.isEmpty())
        return false;
    for (const HeldTransaction &sale : m_sales)
        if (sale.pendingId == pendingId)
            return true;
    return false;
}

void SalesBeingPosted::add(HeldTransaction sale)
{
    m_sales.append(std::move(sale));
}

std::optional<HeldTransaction> SalesBeingPosted::take(const QString &pendingId)
{
    for (qsizetype i = 0; i < m_sales.size(); ++i)
        if (m_sales.at(i).pendingId == pendingId)
            return m_sales.takeAt(i);
    return std::nullopt;
}

void SalesBeingPosted::open(HeldSales *held)
{
    m_open.append(held);
}

void SalesBeingPosted::close(HeldSales *held)
{
    m_open.removeIf([held](const QPointer<HeldSales> &h) { return h.isNull() || h.data() == held; });
}

bool SalesBeingPosted::settleWithoutItsScreen(const QString &pendingId, const std::optional<QString> &refusal,
                                              bool mayBeRecorded)
{
    // A posted sale is recorded as sent first: it never comes back, whatever
    // becomes of the write of the held sales.
    const bool noted = !refusal && m_prefs.recordSent(QString::fromLatin1(HeldSales::kStoreKey), pendingId);
    std::optional<HeldTransaction> sale = take(pendingId);
    if (!sale)
        return !refusal ? noted : true;
    std::optional<HeldTransaction> parked;
    if (refusal) {
        parked = std::move(sale);
        parked->error = *refusal;
        // Its cashier is gone: the reason stays with it for whoever finds it.
        parked->errorStored = true;
        parked->mayBeRecorded = mayBeRecorded;
        if (mayBeRecorded)
            parked->unansweredPostAt = m_clock.nowMs();
    }
    const bool stockLeft = !refusal || mayBeRecorded;
    bool stored = false;
    bool settled = false;
    for (qsizetype i = m_open.size() - 1; i >= 0 && !settled; --i) {
        if (HeldSales *held = m_open.at(i); held && held->isOpen()) {
            stored = held->settle(pendingId, std::move(parked));
            settled = true;
        }
    }
    if (!settled) {
        // No selling screen is open: the stored list is read, settled and
        // written back as a screen would.
        PosState scratch;
        HeldSales held(scratch, m_prefs, m_clock, nullptr, {}, this);
        stored = held.settle(pendingId, std::move(parked));
    }
    // The screen that took the sale off its shelf has gone: the shelves shown
    // now (another cashier's, perhaps loaded before the server had the sale)
    // are told, so that they fetch the server's figures.
    if (stockLeft)
        Q_EMIT stockLeftWithoutItsScreen();
    return stored || noted;
}
