#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <qcorotask.h>

struct AppContext;
class QObject;
class QWidget;

// What the cashier is about to do while a sale's post, or a write of theirs
// (a payment, a claim, a transfer), has not settled.
enum class LeavingDuringPost { SignOut, CloseProgram };

// What is still being sent for the one signed in: the sales being posted, by
// their names, and their own writes under way, in their words.
struct StillBeingSent
{
    QStringList sales;
    QStringList writes;
    bool isEmpty() const { return sales.isEmpty() && writes.isEmpty(); }
};
StillBeingSent stillBeingSent(AppContext &ctx);
// Calls `changed` (while `receiver` lives) whenever that may have changed.
void followStillBeingSent(AppContext &ctx, QObject *receiver, std::function<void()> changed);

// Before signing out or closing the program: when something is still being
// sent, asks first ("Sale being posted", or "Still being sent" when a write
// is among it), naming each. True when nothing is or the cashier chose to go
// on.
QCoro::Task<bool> confirmLeavingPostsInFlight(QWidget *context, AppContext &ctx, LeavingDuringPost leaving);
// The question asked (empty when nothing is being sent).
QString postsInFlightQuestion(const StillBeingSent &sent, LeavingDuringPost leaving);
// What the question says before asking it, for a question of its own (the
// cart's at sign-out) that must tell it too; empty when nothing is being sent.
QString postsInFlightNote(const StillBeingSent &sent, LeavingDuringPost leaving);
