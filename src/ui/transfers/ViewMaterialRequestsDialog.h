#pragma once

#include <QString>
#include <qcorotask.h>

struct AppContext;
class QWidget;

// Opens the list of material requests of the server at `baseUrl` as a modal
// dialog that a tap outside closes. Completes when the dialog closes.
QCoro::Task<> showViewMaterialRequestsDialog(QString baseUrl, QWidget *context, AppContext &app);
