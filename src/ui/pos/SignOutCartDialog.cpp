#include "ui/pos/SignOutCartDialog.h"

#include "core/pos/InvoiceService.h"
#include "ui/widgets/PostInFlightGuard.h"

#include <QLabel>

SignOutCartDialog::SignOutCartDialog(QWidget *context, int lines, double total, const QString &note)
    : CartChoiceDialog(context, QStringLiteral("SignOutCartDialog"),
                       QStringLiteral("The cart holds %1. What happens to it when you sign out?").arg(cartText(lines, total)),
                       QStringLiteral("SignOutCartQuestion"), note, QStringLiteral("SignOutCartNote"),
                       {QStringLiteral("Stay"), QStringLiteral("StayButton")},
                       {QStringLiteral("Hold it and sign out"), QStringLiteral("HoldCartButton")},
                       {QStringLiteral("Discard it and sign out"), QStringLiteral("DiscardCartButton")})
{
}

void SignOutCartDialog::followPostsInFlight(InvoiceService &invoices)
{
    connect(&invoices, &InvoiceService::postsInFlightChanged, this, [this, &invoices] {
        const QString note = postsInFlightNote(invoices.postsInFlight(), LeavingDuringPost::SignOut);
        m_note->setText(note);
        m_note->setVisible(!note.isEmpty());
    });
}

QCoro::Task<SignOutCartDialog::Choice> SignOutCartDialog::ask(QWidget *context, int lines, double total, QString note,
                                                              InvoiceService *invoices)
{
    auto *dialog = new SignOutCartDialog(context, lines, total, note);
    if (invoices)
        dialog->followPostsInFlight(*invoices);
    const Result answer = co_await answerOf(dialog);
    co_return Choice(answer);
}
