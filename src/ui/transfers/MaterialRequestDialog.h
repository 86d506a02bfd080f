#pragma once

#include "ui/transfers/StockFormDialog.h"

#include <qcorotask.h>

// "Material Request": the user picks items from the stock available to their
// cost centre, each with a whole quantity in one of its units, and creates a
// request for that cost centre on the server.
class MaterialRequestDialog : public StockFormDialog
{
    Q_OBJECT
public:
    MaterialRequestDialog(QString baseUrl, QWidget *context, AppContext &app);

    // The footer's submit: checks the rows, posts, closes on success.
    QCoro::Task<> submitMaterialRequest();

protected:
    void submit() override { submitMaterialRequest(); }
};

// Opens the new-request form for the server at `baseUrl` as a modal dialog
// that a tap outside closes. Completes when the dialog closes.
QCoro::Task<> showMaterialRequestDialog(QString baseUrl, QWidget *context, AppContext &app);
