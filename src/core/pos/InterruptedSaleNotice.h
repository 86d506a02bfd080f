#pragma once

#include "core/pos/HeldTransaction.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class Notifier;
class PosState;

// The pinned notice of the held sales whose post never settled (the program
// closed or stopped during it), told when the selling screen starts. It names
// each sale by what does not change (customer, total, the time it was held),
// never by its place in the list, and stands only while a sale it names is
// still held: when one leaves the held list, whichever way (posted, cleared,
// loaded), the notice is said anew for those left or goes; it goes at sign-out
// and with the screen.
class InterruptedSaleNotice : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kWork = "interrupted-sales";

    InterruptedSaleNotice(PosState &state, Notifier &notifier, QObject *parent = nullptr);
    ~InterruptedSaleNotice() override;

    // Tells of the interrupted sales now held, if there are any.
    void tell();
    // The notice goes (sign-out).
    void end();
    bool isStanding() const { return !m_told.isEmpty(); }

    // Whether a held sale is one whose post never settled.
    static bool isInterrupted(const HeldTransaction &held);
    // What the notice says of these sales.
    static QString text(const QList<HeldTransaction> &sales);

private:
    // The held list changed: the notice follows it.
    void review();
    // Shows the notice for these sales (none: it goes), unless it names them already.
    void say(const QList<HeldTransaction> &sales);
    static QString keyOf(const HeldTransaction &held);
    QList<HeldTransaction> interruptedHeld() const;

    QPointer<PosState> m_state;
    Notifier &m_notifier;
    QStringList m_told; // the sales the standing notice names
};
