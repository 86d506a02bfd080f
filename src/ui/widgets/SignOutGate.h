#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <qcorotask.h>

struct AppContext;
class QWidget;

// Where a page says what signing out would lose, and asks about it. The
// selling page installs one: while its cart has lines, signing out first asks
// whether to hold the cart, discard it or stay. Every way of signing out (the
// side menu, the page's own button, the title bar) goes through
// confirmSignOut, so that one sign-out asks one question.
class SignOutGate : public QObject
{
    Q_OBJECT
public:
    // Whether the page holds something signing out would lose, now.
    using AtStake = std::function<bool()>;
    // Asks about it, telling `note` too (a sale still being posted; may be
    // empty), and carries out the answer (the cart held or discarded). True
    // to sign out, false to stay.
    using Ask = std::function<QCoro::Task<bool>(QString note)>;

    // Installs the gate of `page` (owned by it).
    static SignOutGate *install(QWidget *page, AtStake atStake, Ask ask);
    // The gate of a page in `context`'s window with something at stake, or none.
    static SignOutGate *atStakeIn(QWidget *context);

    bool hasSomethingAtStake() const { return m_atStake && m_atStake(); }
    QCoro::Task<bool> ask(QString note);

private:
    SignOutGate(QWidget *page, AtStake atStake, Ask ask);

    AtStake m_atStake;
    Ask m_ask;
};

// Whether signing out from `context`'s window has anything to ask: a page's
// work at stake, a sale still being posted or a write of the user's still
// being sent.
bool signOutAsks(QWidget *context, AppContext &ctx);
// Before signing out: the one question about what signing out would lose (the
// page's, which also tells of what is still being sent, else "Sale being
// posted" or "Still being sent").
// True when nothing is at stake or the user chose to go on.
QCoro::Task<bool> confirmSignOut(QWidget *context, AppContext &ctx);
