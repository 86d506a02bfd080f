#pragma once

#include "core/platform/Notifier.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

class PosState;
struct HeldTransaction;

// The pinned failures of posts that parked their sale in Held sales ("Sale for
// <name>: The server could not take the sale (error 500). It was kept in Held
// sales.", a post with no answer, a refusal told after its screen had gone):
// each is shown as the work of its sale (workOf()) and stands only while that
// sale is held. When the sale leaves the held list, whichever way (loaded,
// posted by a retry, cleared, removed as found on the server), its notice
// goes and the room it took with it; all of them go at sign-out and with the
// screen. Each names its sale as its card in Held sales shows it, and all
// notices about held sales share one place (kGroup), so that many of them
// take no more of the page than one.
class ParkedSaleNotices : public QObject
{
    Q_OBJECT
public:
    // The group every notice about a sale kept in Held sales belongs to.
    static constexpr const char *kGroup = "held-sales";

    // The piece of work a notice about the held sale with this id belongs to.
    static QString workOf(const QString &pendingId);
    // The notice of a sale kept in Held sales because its post failed:
    // "Sale for <name>: <reason> It was kept in Held sales.", or, when it could
    // not be saved, that it is kept only until the program closes. `reason` is
    // in the cashier's words, as the sale's card gives it (HeldTransaction::reason()).
    static QString parkedText(const HeldTransaction &sale, const QString &reason, bool saved);
    // How that notice is shown: a failure that stays while the sale is held,
    // in the place shared by the notices about held sales.
    static Notifier::Options parkedOptions(const QString &pendingId);

    ParkedSaleNotices(PosState &state, Notifier &notifier, QObject *parent = nullptr);
    ~ParkedSaleNotices() override;

    // Sign-out: the notices of the sales this screen holds go.
    void end();

private:
    // The held list changed: the notices of the sales that left it go.
    void review();
    QSet<QString> heldIds() const;

    QPointer<PosState> m_state;
    Notifier &m_notifier;
    QSet<QString> m_held; // the ids of the sales held at the last look
};
