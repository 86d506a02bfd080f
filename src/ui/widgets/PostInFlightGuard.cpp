#include "ui/widgets/PostInFlightGuard.h"

#include "core/AppContext.h"
#include "core/pos/InvoiceService.h"
#include "core/pos/PendingQueue.h"
#include "ui/widgets/ConfirmationDialog.h"

QString postsInFlightNote(const QStringList &sales, LeavingDuringPost leaving)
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
    return named + QStringLiteral(" being posted to the server. If you close the program now, %1 may or may not be "
                                  "recorded, and %1 will be kept to be checked against the sales records.")
                       .arg(it);
}

QString postsInFlightQuestion(const QStringList &sales, LeavingDuringPost leaving)
{
    const QString note = postsInFlightNote(sales, leaving);
    if (note.isEmpty())
        return {};
    return note + (leaving == LeavingDuringPost::SignOut ? QStringLiteral(" Sign out anyway?")
                                                         : QStringLiteral(" Close anyway?"));
}

QCoro::Task<bool> confirmLeavingPostsInFlight(QWidget *context, AppContext &ctx, LeavingDuringPost leaving)
{
    InvoiceService &invoices = ctx.pendingQueue.invoices();
    const QString question = postsInFlightQuestion(invoices.postsInFlight(), leaving);
    if (question.isEmpty())
        co_return true;
    ConfirmationWording wording;
    wording.title = QStringLiteral("Sale being posted");
    wording.cancel = QStringLiteral("Stay");
    wording.confirm = leaving == LeavingDuringPost::SignOut ? QStringLiteral("Sign out anyway")
                                                            : QStringLiteral("Close anyway");
    auto *overlay = new ConfirmationOverlay(question, context ? context->window() : nullptr, wording);
    // The question stands only while it is true: it names the sales still
    // being posted, and goes when the last of them settled, before its outcome
    // (the change, the receipt, a failure) is told. The cashier then stays.
    QObject::connect(&invoices, &InvoiceService::postsInFlightChanged, overlay, [overlay, &invoices, leaving] {
        const QString now = postsInFlightQuestion(invoices.postsInFlight(), leaving);
        if (now.isEmpty())
            overlay->withdraw();
        else
            overlay->setMessage(now);
    });
    const bool go = co_await ConfirmationDialog::ask(overlay);
    co_return go;
}
