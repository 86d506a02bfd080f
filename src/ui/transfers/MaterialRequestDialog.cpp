#include "ui/transfers/MaterialRequestDialog.h"

#include "core/AppContext.h"
#include "core/format/Counted.h"
#include "core/platform/LateOutcome.h"
#include "core/platform/Notifier.h"
#include "core/transfers/MaterialRequestEvents.h"
#include "ui/widgets/DialogAwait.h"
#include "ui/widgets/StillOpen.h"

#include <QPointer>

MaterialRequestDialog::MaterialRequestDialog(QString baseUrl, QWidget *context, AppContext &app)
    : StockFormDialog(std::move(baseUrl), context, app, WarehouseKey::WarehouseName,
                      Texts{QStringLiteral("MaterialRequestDialog"), QStringLiteral("Material Request"),
                            QStringLiteral("Create a new material request with UOM conversion"),
                            QStringLiteral("Request Items"),
                            QStringLiteral("Click \"Add Item\" to add items to the request"),
                            QStringLiteral("Submit Request")})
{
    // The list is processed on a worker and any download is awaited: the
    // form is drawn meanwhile, with its progress indicator.
    loader().loadStockData();
}

QCoro::Task<> MaterialRequestDialog::submitMaterialRequest()
{
    Notifier *notifier = &app().notifier;
    QList<MaterialRequestItem> valid;
    for (const MaterialRequestItem &r : rows().items()) {
        if (r.isValid())
            valid.append(r);
    }
    if (valid.isEmpty()) {
        if (notifier)
            notifier->error(QStringLiteral("Please add at least one valid item to the request"), 4000);
        co_return;
    }
    if (const std::optional<QString> refused = StockRequestRules::insufficientStock(valid, loader().stockItems())) {
        if (notifier)
            notifier->error(*refused, 4000);
        co_return;
    }
    QPointer<MaterialRequestDialog> self(this);
    const StillOpen open(this);
    MaterialRequestEvents &events = app().materialRequests;
    setSubmitting(true);
    QJsonObject body = materialRequestBody(valid, loader().userCostCenter());
    const StockRequestService service = this->service();
    LateOutcome::Write write(notifier, QStringLiteral("Material request for ")
                                           + Counted::of(valid.size(), QStringLiteral("item"), QStringLiteral("items")));
    const StockPostOutcome outcome = co_await service.createMaterialRequest(std::move(body));
    // The counters count again, also when the form has closed meanwhile.
    if (outcome.ok || outcome.mayBeRecorded)
        events.notifyChanged();
    if (outcome.mayBeRecorded) {
        // Perhaps made: told once, naming the request, standing until it is
        // closed; the form does not stay to send it twice.
        write.mayBeRecorded(outcome.text);
        if (open()) {
            self->setSubmitting(false);
            self->reject();
        }
        co_return;
    }
    // Closed meanwhile: nothing changes on screen, but the request is still
    // told, by what it asked for.
    if (!open()) {
        write.told(outcome.ok, outcome.document, outcome.text);
        co_return;
    }
    if (outcome.ok) {
        if (notifier)
            notifier->success(outcome.text, outcome.durationMs);
        self->setSubmitting(false);
        self->accept();
        co_return;
    }
    if (notifier)
        notifier->error(QStringLiteral("Error: ") + outcome.text, outcome.durationMs);
    self->setSubmitting(false);
}

QCoro::Task<> showMaterialRequestDialog(QString baseUrl, QWidget *context, AppContext &app)
{
    QPointer<MaterialRequestDialog> dialog = new MaterialRequestDialog(std::move(baseUrl), context, app);
    dialog->open();
    const int result = co_await awaitDialog(dialog.data());
    Q_UNUSED(result);
    delete dialog.data();
}
