/*
 * Words the sign-out question for the shared three-button cart dialog and hands the pick to the
 * awaiting coroutine: ask() creates the dialog, ties its note to the posts in flight if it can,
 * then suspends until the answer.
 */
#include "ui/pos/SignOutCartDialog.h"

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

void SignOutCartDialog::followPostsInFlight(AppContext &app)
{
    // The callback holds `app` by reference, so `app` must outlive the dialog.
    followStillBeingSent(app, this, [this, &app] {
        const QString note = postsInFlightNote(stillBeingSent(app), LeavingDuringPost::SignOut);
        m_note->setText(note);
        m_note->setVisible(!note.isEmpty());
    });
}

QCoro::Task<SignOutCartDialog::Choice> SignOutCartDialog::ask(QWidget *context, int lines, double total, QString note,
                                                              AppContext *app)
{
    auto *dialog = new SignOutCartDialog(context, lines, total, note);
    // Without `app` the note keeps the text it was built with.
    if (app)
        dialog->followPostsInFlight(*app);
    const Result answer = co_await answerOf(dialog);
    // The cast needs no mapping because Stay, Hold and Discard are defined from the base dialog's
    // Back, Hold and Drop.
    co_return Choice(answer);
}
