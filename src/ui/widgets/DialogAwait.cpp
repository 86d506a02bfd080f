/*
 * Suspends a coroutine until a dialog ends and hands back its result code.
 */
#include "ui/widgets/DialogAwait.h"
#include "core/platform/SignalWait.h"

#include <QDialog>

QCoro::Task<int> awaitDialog(QDialog *dialog)
{
    auto *relay = new DialogRelay;
    QObject::connect(dialog, &QDialog::finished, relay, &DialogRelay::closed);
    QObject::connect(
        dialog, &QObject::destroyed, relay, [relay] { Q_EMIT relay->closed(QDialog::Rejected); }, Qt::QueuedConnection);
    const auto closed = co_await nextEmission(relay, &DialogRelay::closed);
    // The coroutine may resume inside the relay's own signal, so deletion waits for the event
    // loop.
    relay->deleteLater();
    co_return closed ? std::get<0>(*closed) : int(QDialog::Rejected);
}
