#pragma once

#include <QString>
#include <functional>
#include <qcorotask.h>

struct AppContext;
class QWidget;

// The company settings dialog.
class CompanySettingsPopup
{
public:
    // Opens the dialog for the server at `baseUrl` and completes as soon as it
    // is open. `onSaved` runs once, after a save has been sent, read back and
    // stored, right before the dialog closes.
    static QCoro::Task<> show(QString baseUrl, QWidget *context, AppContext &app, std::function<void()> onSaved);
};
