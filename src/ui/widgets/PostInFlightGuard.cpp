#include "ui/widgets/PostInFlightGuard.h"

#include "core/AppContext.h"
#include "core/pos/InvoiceService.h"
#include "core/pos/PendingQueue.h"
#include "ui/widgets/ConfirmationDialog.h"

#include <QStringList>

QString postsInFlightQuestion(const QStringList &sales, const QString &action)
{
    if (sales.isEmpty())
        return {};
    const QString named = sales.size() == 1 ? QStringLiteral("The sale ") + sales.first() + QStringLiteral(" is")
                                            : QStringLiteral("The sales ") + sales.join(QStringLiteral(", ")) +
                                                  QStringLiteral(" are");
    return named + QStringLiteral(" being posted to the server. ") +
           QStringLiteral("If you %1 now, it may or may not be recorded: it will be kept in Held sales, to be checked "
                          "against the sales records. %2 anyway?")
               .arg(action, action.left(1).toUpper() + action.mid(1));
}

QCoro::Task<bool> confirmLeavingPostsInFlight(QWidget *context, AppContext &ctx, QString action)
{
    const QString question = postsInFlightQuestion(ctx.pendingQueue.invoices().postsInFlight(), action);
    if (question.isEmpty())
        co_return true;
    const bool go = co_await ConfirmationDialog::show(context, question);
    co_return go;
}
