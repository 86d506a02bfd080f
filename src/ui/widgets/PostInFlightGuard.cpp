/*
 * Turns the sales and other writes still on their way to the server into a note, and the note into
 * a question asked before signing out or closing the program. An empty list gives an empty note,
 * and an empty note gives an empty question, which means that nothing stands in the way. While the
 * question is open, both sources are read again on each change, and the text is replaced or the
 * question withdrawn.
 */
#include "ui/widgets/PostInFlightGuard.h"

#include "core/AppContext.h"
#include "core/platform/Notifier.h"
#include "core/pos/InvoiceService.h"
#include "core/pos/PendingQueue.h"
#include "ui/widgets/ConfirmationDialog.h"

#include <QObject>

namespace {

// Sales named A1 and A2 give "The sales A1, A2 are being posted"; A1 alone gives "The sale A1 is
// being posted".
QString salesNote(const QStringList &sales, LeavingDuringPost leaving)
{
    if (sales.isEmpty())
        return {};
    const bool one = sales.size() == 1;
    const QString named = one ? QStringLiteral("The sale ") + sales.first() + QStringLiteral(" is")
                              : QStringLiteral("The sales ") + sales.join(QStringLiteral(", ")) + QStringLiteral(" are");
    const QString it = one ? QStringLiteral("it") : QStringLiteral("they");
    if (leaving == LeavingDuringPost::SignOut)
        // The program goes on running: the answer is still applied.
        return named + QStringLiteral(" being posted to the server. Signing out does not stop the post: a sale the "
                                      "server refuses is kept, with the reason, to be posted again. The change and "
                                      "the receipt will not be shown.");
    // arg() binds to the literal before the plus, so a "%1" inside a sale's name is left as it is.
    // One call fills both places.
    return named + QStringLiteral(" being posted to the server. If you close the program now, %1 may or may not be "
                                  "recorded, and %1 will be kept to be checked against the sales records.")
                       .arg(it);
}

QString writesNote(const QStringList &writes, LeavingDuringPost leaving)
{
    if (writes.isEmpty())
        return {};
    const bool one = writes.size() == 1;
    const QString named = writes.join(QStringLiteral("; ")) + (one ? QStringLiteral(" is") : QStringLiteral(" are"));
    if (leaving == LeavingDuringPost::SignOut)
        // What comes of it is its maker's, whoever is signed in when it comes.
        return named + QStringLiteral(" still being sent to the server. Signing out does not stop %1: what comes of "
                                      "%1 is kept for you and shown when you sign in again.")
                           .arg(one ? QStringLiteral("it") : QStringLiteral("them"));
    // The pronoun is the subject here, hence "they"; in the sign-out sentence it is the object,
    // hence "them".
    return named + QStringLiteral(" still being sent to the server. If you close the program now, %1 may or may not be "
                                  "recorded, and %1 will stand for you to check when you next sign in.")
                       .arg(one ? QStringLiteral("it") : QStringLiteral("they"));
}

} // namespace

StillBeingSent stillBeingSent(AppContext &ctx)
{
    const ClosableNotices &notices = ctx.notifier.untilClosed();
    // Writes are asked for by user, the one the notices name at this moment; sales are taken
    // without regard to a user.
    return {ctx.pendingQueue.invoices().postsInFlight(), notices.underWay(notices.user())};
}

// The callback gets no data and has to read the state afresh. Both connections end when the
// receiver is destroyed, so what the callback captures must live at least as long as the receiver.
void followStillBeingSent(AppContext &ctx, QObject *receiver, std::function<void()> changed)
{
    QObject::connect(&ctx.pendingQueue.invoices(), &InvoiceService::postsInFlightChanged, receiver, changed);
    QObject::connect(&ctx.notifier.untilClosed(), &ClosableNotices::underWayChanged, receiver, changed);
}

QString postsInFlightNote(const StillBeingSent &sent, LeavingDuringPost leaving)
{
    QStringList parts;
    // Empty notes are left out before joining, so a single note gets no stray space.
    for (const QString &part : {salesNote(sent.sales, leaving), writesNote(sent.writes, leaving)})
        if (!part.isEmpty())
            parts.append(part);
    return parts.join(u' ');
}

QString postsInFlightQuestion(const StillBeingSent &sent, LeavingDuringPost leaving)
{
    const QString note = postsInFlightNote(sent, leaving);
    if (note.isEmpty())
        return {};
    return note + (leaving == LeavingDuringPost::SignOut ? QStringLiteral(" Sign out anyway?")
                                                         : QStringLiteral(" Close anyway?"));
}

QCoro::Task<bool> confirmLeavingPostsInFlight(QWidget *context, AppContext &ctx, LeavingDuringPost leaving)
{
    const StillBeingSent sent = stillBeingSent(ctx);
    const QString question = postsInFlightQuestion(sent, leaving);
    // With nothing under way the answer is yes at once, and no overlay is made.
    if (question.isEmpty())
        co_return true;
    ConfirmationWording wording;
    // The title speaks of a sale only when sales are all there is: one sale and one write together
    // give "Still being sent".
    wording.title = sent.writes.isEmpty() ? QStringLiteral("Sale being posted") : QStringLiteral("Still being sent");
    wording.cancel = QStringLiteral("Stay");
    wording.confirm = leaving == LeavingDuringPost::SignOut ? QStringLiteral("Sign out anyway")
                                                            : QStringLiteral("Close anyway");
    auto *overlay = new ConfirmationOverlay(question, context ? context->window() : nullptr, wording);
    // The question stands only while it is true: it names what is still
    // being sent, and goes when the last of it settled, before its outcome
    // (the change, the receipt, a failure) is told. The cashier then stays.
    followStillBeingSent(ctx, overlay, [overlay, &ctx, leaving] {
        // Works from a new snapshot, as the one taken above is out of date once a post settles. No
        // co_await lies between that snapshot and these connections, so the coroutine does not
        // give way to the event loop before it listens for changes.
        const QString now = postsInFlightQuestion(stillBeingSent(ctx), leaving);
        if (now.isEmpty())
            overlay->withdraw();
        else
            overlay->setMessage(now);
    });
    const bool go = co_await ConfirmationDialog::ask(overlay);
    co_return go;
}
