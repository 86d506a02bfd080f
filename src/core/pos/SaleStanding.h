#pragma once

#include "core/platform/StandingBoard.h"
#include "core/pos/HeldTransaction.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>

class HeldSales;
class InternetProbe;
class PendingQueue;
class PosState;

// What stands about the till's sales, read from the line, the queue of sales
// and the held sales each time it is asked, so that it never says what no
// longer holds:
// - the till works offline (while the server's check fails, or a page of the
//   network's own answers it), counting the queued sales that go by
//   themselves once the line is back;
// - each queued sale that may already be on the server and waits for the
//   cashier's check (its post got no answer or never settled, or the server
//   took it and this computer could not record that);
// - each queued sale the server refused, with its reason and "Retry";
// - each held sale parked after a post: refused (with the server's reason),
//   or perhaps recorded (its post got no answer, or the program closed
//   during it).
// A sale told for a refusal or a check whose post is under way is told as
// being sent, with nothing that posts it, until its post settles; one that
// was told for nothing is not told while it is sent. The refusals and
// the parked sales may be closed by the cashier; such an item comes back
// only when what it tells changes.
class SaleStanding final : public StandingSource
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void(const QString &pendingId)> retryQueued; // "Retry" on a refused queued sale
        std::function<void()> openPending;                         // "Open" on a queued sale to check
        // "Open" on a held sale: its pendingId (empty when it has none) and when it was held.
        std::function<void(const QString &pendingId, qint64 timestamp)> openHeld;
    };

    SaleStanding(InternetProbe &probe, PendingQueue &queue, QObject *parent = nullptr);

    // The held sales of the selling screen (none: none is told).
    void setHeld(PosState *state, HeldSales *held);
    void setActions(Actions actions);

    // Whether it tells that the till works offline.
    bool tellsOffline() const;

    QList<StandingItem> standingItems() const override;
    void close(const QString &key) override;

    // The words of each item, as every screen says them.
    static QString offlineText(int queued);
    // Offline because a page of the network's own answers in the server's place.
    static QString answeredByPageText(int queued);
    static QString toCheckText(const QJsonObject &sale);
    static QString refusedQueuedText(const QJsonObject &sale);
    static QString sendingText(const QJsonObject &sale);
    // "Sale for <name>: <reason> It was kept in Held sales." (or that it is
    // kept only until the program closes, when it could not be saved).
    static QString parkedText(const HeldTransaction &sale, const QString &reason, bool saved);
    // A held sale whose post never settled (the program closed or stopped during it).
    static QString interruptedText(const HeldTransaction &sale);

private:
    QPointer<PendingQueue> m_queue;
    InternetProbe &m_probe;
    QPointer<PosState> m_state;
    QPointer<HeldSales> m_held;
    Actions m_actions;
    QSet<QString> m_closed; // keys the cashier closed
};
