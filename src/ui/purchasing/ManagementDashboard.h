#pragma once

#include <QString>
#include <functional>
#include <qcorotask.h>

struct AppContext;
class QWidget;

// Opens the procurement dashboard for the server at `baseUrl` as a modal
// dialog; `onUpdate` runs each time the dashboard has fetched its purchase
// invoices and supplier balances again after a change. Completes when the
// dialog closes.
QCoro::Task<> showManagementDashboard(QString baseUrl, QWidget *context, AppContext &app, std::function<void()> onUpdate);
