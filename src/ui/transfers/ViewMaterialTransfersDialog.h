#pragma once

#include "ui/widgets/BarrierDialog.h"
#include "ui/transfers/MaterialRequestStyle.h"
#include "core/transfers/MaterialTransferService.h"

#include <QDateTime>
#include <QString>
#include <qcorotask.h>

struct AppContext;
class MaterialTransferCardDelegate;
class MaterialTransferDetailsDialog;
class MaterialTransferListModel;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;

// "Material Transfers": the stock transfers of a date range (today at first),
// read-only, with search, refresh and a range picker; a tap on a card opens
// the transfer's details.
class ViewMaterialTransfersDialog : public BarrierDialog
{
    Q_OBJECT
public:
    ViewMaterialTransfersDialog(QString baseUrl, QWidget *context, AppContext &app);
    ~ViewMaterialTransfersDialog() override;

    QCoro::Task<> fetchMaterialTransfers();
    // The refresh button's run: the refreshing flag is set meanwhile.
    QCoro::Task<> refreshTransfers();
    QCoro::Task<> showDateRangePicker();
    // What an applied range does: relabel and download it.
    void applyRange(const QDateTime &start, const QDateTime &end);
    MaterialTransferDetailsDialog *showTransferDetails(const MaterialTransfer &transfer);

    bool isRefreshing() const { return m_refreshing; }
    QString dateRangeText() const { return m_dateRangeText; }
    const MaterialTransferListModel &model() const { return *m_model; }

    QLabel *countsLabel() const { return m_counts; }
    QLabel *rangeHeaderLabel() const { return m_rangeHeader; }
    QLabel *foundChip() const { return m_found; }
    QLabel *rangeChip() const { return m_rangeChip; }
    QLineEdit *searchField() const { return m_search; }
    QListView *list() const { return m_list; }
    QWidget *emptyState() const { return m_empty; }
    QWidget *loadingView() const { return m_loadingView; }
    QPushButton *refreshButton() const { return m_refresh; }
    QPushButton *calendarButton() const { return m_calendar; }
    QPushButton *closeButton() const { return m_close; }
    QPushButton *footerCloseButton() const { return m_footerClose; }
    // "Total: n", "Items: n" and the range.
    QStringList footerChipTexts() const;

private:
    QWidget *buildHeader();
    QWidget *buildContent();
    QWidget *buildFooter();
    void redraw();
    static QString rangeText(const QDateTime &start, const QDateTime &end);

    AppContext &m_app;
    MaterialTransferService m_service;
    MaterialRequestColors m_colors;
    MaterialTransferListModel *m_model;
    MaterialTransferCardDelegate *m_cards;
    bool m_refreshing = false;
    QString m_dateRangeText;

    QLabel *m_counts = nullptr;
    QLabel *m_rangeHeader = nullptr;
    QPushButton *m_calendar = nullptr;
    QPushButton *m_refresh = nullptr;
    QWidget *m_refreshSpinner = nullptr;
    QPushButton *m_close = nullptr;
    QStackedWidget *m_body = nullptr;
    QWidget *m_loadingView = nullptr;
    QLineEdit *m_search = nullptr;
    QLabel *m_found = nullptr;
    QLabel *m_rangeChip = nullptr;
    QStackedWidget *m_listStack = nullptr;
    QListView *m_list = nullptr;
    QWidget *m_empty = nullptr;
    QLabel *m_totalChip = nullptr;
    QLabel *m_itemsChip = nullptr;
    QLabel *m_footerRangeChip = nullptr;
    QPushButton *m_footerClose = nullptr;
};

// Opens the list of material transfers of the server at `baseUrl` as a modal
// dialog that a tap outside closes. Completes when the dialog closes.
QCoro::Task<> showViewMaterialTransfersDialog(QString baseUrl, QWidget *context, AppContext &app);
