#include "ui/company/CompanySettingsPopup.h"

#include "ui/company/CompanySettingsDialog.h"
#include "ui/widgets/DialogAwait.h"

#include <QPointer>

namespace {

// Nobody waits for the dialog: it is let go once it has closed.
QCoro::Task<> releaseWhenClosed(CompanySettingsDialog *dialog)
{
    QPointer<CompanySettingsDialog> guard(dialog);
    co_await awaitDialog(dialog);
    if (guard)
        guard->deleteLater();
}

} // namespace

QCoro::Task<> CompanySettingsPopup::show(QString baseUrl, QWidget *context, AppContext &app, std::function<void()> onSaved)
{
    auto *dialog = new CompanySettingsDialog(std::move(baseUrl), app, std::move(onSaved), context);
    dialog->open();
    releaseWhenClosed(dialog);
    co_return;
}
