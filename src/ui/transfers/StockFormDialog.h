#pragma once

#include "ui/widgets/BarrierDialog.h"
#include "core/transfers/StockItemLoader.h"
#include "core/transfers/StockRequestRows.h"
#include "core/transfers/StockRequestService.h"

#include <QString>

struct AppContext;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class QWidget;
class StockItemRowsView;
class LastLoadNote;
class ReadFailedView;

// What the request and transfer forms share: a panel 1000 wide and 90 % of
// the window high with a header, the item rows (each checked against the
// stock items available to the user) and a footer with the counts, "Cancel"
// and the submit button.
class StockFormDialog : public BarrierDialog
{
    Q_OBJECT
public:
    struct Texts
    {
        QString objectName;
        QString title;
        QString subtitle;
        QString itemsHeading;   // "Request Items"
        QString emptyHint;      // "Click "Add Item" to add items to the request"
        QString submitLabel;    // "Submit Request"
    };

    StockFormDialog(QString baseUrl, QWidget *context, AppContext &app, WarehouseKey key, Texts texts);
    ~StockFormDialog() override;

    StockItemLoader &loader() { return *m_loader; }
    StockRowListModel &rows() { return *m_rows; }
    StockRequestService &service() { return m_service; }
    bool isSubmitting() const { return m_isSubmitting; }

    void addNewItemRow() { m_rows->addNewItemRow(); }
    void removeItemRow(int row) { m_rows->removeItemRow(row); }
    void updateCartItem(int row, const StockRowUpdate &update) { m_rows->updateCartItem(row, update); }

    StockItemRowsView *rowsView() const { return m_rowsView; }
    QPushButton *addItemButton() const { return m_addItem; }
    QPushButton *submitButton() const { return m_submit; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *closeButton() const { return m_close; }
    QLabel *costCenterChip() const { return m_costChip; }
    QLabel *stockCountBadge() const { return m_stockBadge; }
    QLabel *summaryCount() const { return m_summaryCount; }
    QWidget *summaryCard() const { return m_summary; }
    QWidget *emptyState() const { return m_empty; }
    QWidget *loadingView() const { return m_loadingView; }
    ReadFailedView *itemsFailedView() const { return m_itemsFailed; }
    // The footer's lines, top to bottom, as shown.
    QStringList footerLines() const;

protected:
    // The form's own part above the item heading (the transfer's choosers).
    void setTopPart(QWidget *part);
    // Extra footer lines after the counts; none by default.
    virtual QStringList extraFooterLines() const { return {}; }
    virtual bool contentLoading() const { return m_loader->isLoading(); }
    // Nothing is sent while a row's quantity field shows no quantity.
    virtual bool canSubmit() const { return m_rows->validCount() > 0 && !m_rows->firstRefusedRow(); }
    virtual void submit() = 0;
    void setSubmitting(bool submitting);
    // Redraws everything the state shows.
    void redraw();
    AppContext &app() { return m_app; }
    QWidget *contentArea() const { return m_content; }

private:
    QWidget *buildHeader(const Texts &texts);
    QWidget *buildContent(const Texts &texts);
    QWidget *buildFooter(const Texts &texts);

    AppContext &m_app;
    StockRequestService m_service;
    StockItemLoader *m_loader;
    StockRowListModel *m_rows;
    bool m_isSubmitting = false;

    QLabel *m_costChip = nullptr;
    QPushButton *m_close = nullptr;
    QStackedWidget *m_body = nullptr;
    QWidget *m_loadingView = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_contentColumn = nullptr;
    QLabel *m_stockBadge = nullptr;
    ReadFailedView *m_itemsFailed = nullptr;
    LastLoadNote *m_itemsKept = nullptr;
    QPushButton *m_addItem = nullptr;
    QStackedWidget *m_rowsStack = nullptr;
    StockItemRowsView *m_rowsView = nullptr;
    QWidget *m_empty = nullptr;
    QWidget *m_summary = nullptr;
    QLabel *m_summaryCount = nullptr;
    QVBoxLayout *m_footerLines = nullptr;
    QList<QLabel *> m_footerLabels;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_submit = nullptr;
    QWidget *m_submitSpinner = nullptr;
    QString m_submitLabel;
};
