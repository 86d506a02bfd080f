/*
 * Turns a dialog's end into an awaitable result code: the waiting coroutine resumes when the
 * dialog finishes, or with Rejected if it is destroyed first.
 */
#include "shell/DialogAwait.h"

#include <QDialog>
#include <qcorosignal.h>

QCoro::Task<int> awaitDialog(QDialog *dialog)
{
    auto *relay = new DialogRelay;
    QObject::connect(dialog, &QDialog::finished, relay, &DialogRelay::closed);
    QObject::connect(
        dialog, &QObject::destroyed, relay, [relay] { Q_EMIT relay->closed(QDialog::Rejected); }, Qt::QueuedConnection);
    const int result = co_await qCoro(relay, &DialogRelay::closed);
    relay->deleteLater();
    co_return result;
}
