#include "ui/pos/SignOutCartDialog.h"

SignOutCartDialog::SignOutCartDialog(QWidget *context, int lines, double total, const QString &note)
    : CartChoiceDialog(context, QStringLiteral("SignOutCartDialog"),
                       QStringLiteral("The cart holds %1. What happens to it when you sign out?").arg(cartText(lines, total)),
                       QStringLiteral("SignOutCartQuestion"), note, QStringLiteral("SignOutCartNote"),
                       {QStringLiteral("Stay"), QStringLiteral("StayButton")},
                       {QStringLiteral("Hold it and sign out"), QStringLiteral("HoldCartButton")},
                       {QStringLiteral("Discard it and sign out"), QStringLiteral("DiscardCartButton")})
{
}

QCoro::Task<SignOutCartDialog::Choice> SignOutCartDialog::ask(QWidget *context, int lines, double total, QString note)
{
    const Result answer = co_await answerOf(new SignOutCartDialog(context, lines, total, note));
    co_return Choice(answer);
}
