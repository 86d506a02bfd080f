#pragma once

#include <QString>
#include <functional>
#include <qcorotask.h>

struct AppContext;
class QWidget;

// The company settings dialog (CompanySettingsDialog).
class CompanySettingsPopup
{
public:
    CompanySettingsPopup() = delete;

    // Opens the dialog over `context`'s window for the server at `baseUrl` and
    // completes as soon as it is open (it does not wait for the dialog to
    // close). `onSaved` runs once, after a save has been sent, read back and
    // stored, right before the dialog closes; it is not awaited.
    static QCoro::Task<> show(QString baseUrl, QWidget *context, AppContext &app, std::function<void()> onSaved);
};
