#pragma once

#include "core/pos/HeldTransaction.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

class Clock;
class HeldSales;
class PreferenceStore;

// The checkout's sales whose post has not settled, for the whole program.
// Each is written among the held sales before it is sent, so that a crash or
// a close during the post leaves it there to be checked; meanwhile no screen
// shows it, so nobody can load it and post it a second time.
//
// Its answer settles that stored copy wherever the program is by then: the
// sale's own screen does it while it is open; after that screen closed or its
// cashier signed out, the open selling screen's held sales (whoever is signed
// in) or, with none open, the store itself. A posted sale leaves the held
// sales; a refused one stays there with the reason.
class SalesBeingPosted : public QObject
{
    Q_OBJECT
public:
    SalesBeingPosted(PreferenceStore &prefs, Clock &clock, QObject *parent = nullptr);
    ~SalesBeingPosted() override;

    const QList<HeldTransaction> &sales() const { return m_sales; }
    bool contains(const QString &pendingId) const;
    void add(HeldTransaction sale);
    // Takes the sale out (nothing when it is not here).
    std::optional<HeldTransaction> take(const QString &pendingId);

    // The held sales of a selling screen that is open (the last one opened
    // settles the answers of the others); a screen closes them at sign-out.
    void open(HeldSales *held);
    void close(HeldSales *held);

    // The post of a sale answered after its screen closed or its cashier
    // signed out: `refusal` is the cleaned reason of a failed post, nothing
    // for a posted sale; `mayBeRecorded` says the failure was no answer at all.
    // A posted sale is recorded as sent before its copy goes. False when
    // nothing recorded the outcome (the store refused the write, and a posted
    // sale's sending could not be recorded either).
    bool settleWithoutItsScreen(const QString &pendingId, const std::optional<QString> &refusal,
                                bool mayBeRecorded);

Q_SIGNALS:
    // A sale settled without its screen reached the server, or may have: no
    // shelf took it off its figures, so the stock shown anywhere is out of date.
    void stockLeftWithoutItsScreen();

private:
    PreferenceStore &m_prefs;
    Clock &m_clock;
    QList<HeldTransaction> m_sales;
    QList<QPointer<HeldSales>> m_open;
};
