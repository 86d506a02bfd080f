/*
 * Finds a page in the window that has something to lose and lets it ask; without one, the question
 * about posts in flight is asked by itself. A gate is a child of its page, found by object name
 * among the window's descendants, so it goes with the page and needs no register of its own.
 */
#include "ui/widgets/SignOutGate.h"

#include "core/AppContext.h"
#include "ui/widgets/PostInFlightGuard.h"

#include <QWidget>

namespace {
const QString kName = QStringLiteral("SignOutGate");
} // namespace

SignOutGate::SignOutGate(QWidget *page, AtStake atStake, Ask ask)
    : QObject(page)
    , m_atStake(std::move(atStake))
    , m_ask(std::move(ask))
{
    setObjectName(kName);
}

SignOutGate *SignOutGate::install(QWidget *page, AtStake atStake, Ask ask)
{
    return new SignOutGate(page, std::move(atStake), std::move(ask));
}

SignOutGate *SignOutGate::atStakeIn(QWidget *context)
{
    if (!context)
        return nullptr;
    const auto gates = context->window()->findChildren<SignOutGate *>(kName);
    // The first gate with something at stake is taken; later ones in the same window are not
    // asked.
    for (SignOutGate *gate : gates)
        if (gate->hasSomethingAtStake())
            return gate;
    return nullptr;
}

QCoro::Task<bool> SignOutGate::ask(QString note)
{
    // A copy: the page (and this gate) may go while the question is up.
    const Ask question = m_ask;
    // A gate without a question to put lets the sign-out go on.
    if (!question)
        co_return true;
    const bool go = co_await question(std::move(note));
    co_return go;
}

bool signOutAsks(QWidget *context, AppContext &ctx)
{
    return SignOutGate::atStakeIn(context) || !stillBeingSent(ctx).isEmpty();
}

QCoro::Task<bool> confirmSignOut(QWidget *context, AppContext &ctx)
{
    if (QPointer<SignOutGate> gate = SignOutGate::atStakeIn(context)) {
        QString note = postsInFlightNote(stillBeingSent(ctx), LeavingDuringPost::SignOut);
        const bool go = co_await gate->ask(std::move(note));
        co_return go;
    }
    const bool go = co_await confirmLeavingPostsInFlight(context, ctx, LeavingDuringPost::SignOut);
    co_return go;
}
