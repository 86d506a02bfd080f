#pragma once

#include <QString>
#include <qcorotask.h>

struct AppContext;
class QWidget;

// Before signing out or closing the program: when a sale's post has not
// settled yet, asks first, naming the sale. True when nothing is in flight or
// the cashier chose to go on; `action` is "sign out" or "close the program".
QCoro::Task<bool> confirmLeavingPostsInFlight(QWidget *context, AppContext &ctx, QString action);
// The question asked, for the sales named (empty when there are none).
QString postsInFlightQuestion(const QStringList &sales, const QString &action);
