#pragma once

#include <qcorotask.h>

struct AppContext;
class QWidget;

// Opens the sales workspace as a panel sliding in from the right over the
// screen of `context`. Completes when the panel is closed.
QCoro::Task<> showInvoicesBottomSheet(QWidget *context, AppContext &app);
