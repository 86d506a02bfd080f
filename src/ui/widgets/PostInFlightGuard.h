#pragma once

#include <QString>
#include <QStringList>
#include <qcorotask.h>

struct AppContext;
class QWidget;

// What the cashier is about to do while a sale's post has not settled.
enum class LeavingDuringPost { SignOut, CloseProgram };

// Before signing out or closing the program: when a sale's post has not
// settled yet, asks first ("Sale being posted"), naming the sale. True when
// nothing is in flight or the cashier chose to go on.
QCoro::Task<bool> confirmLeavingPostsInFlight(QWidget *context, AppContext &ctx, LeavingDuringPost leaving);
// The question asked, for the sales named (empty when there are none).
QString postsInFlightQuestion(const QStringList &sales, LeavingDuringPost leaving);
// What the question says before asking it, for a question of its own (the
// cart's at sign-out) that must tell it too; empty when there are none.
QString postsInFlightNote(const QStringList &sales, LeavingDuringPost leaving);
