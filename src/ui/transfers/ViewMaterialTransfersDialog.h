#pragma once

#include "ui/transfers/MaterialListViewer.h"
#include "core/transfers/MaterialTransferService.h"

#include <QDateTime>
#include <QString>
#include <qcorotask.h>

struct AppContext;
class MaterialTransferCardDelegate;
class MaterialTransferDetailsDialog;
class MaterialTransferListModel;
class QLabel;

// "Material Transfers": the stock transfers of a date range (today at first),
// read-only, with search, refresh and a range picker; a tap on a card opens
// the transfer's details.
class ViewMaterialTransfersDialog : public MaterialListViewer
{
    Q_OBJECT
public:
    ViewMaterialTransfersDialog(QString baseUrl, QWidget *context, AppContext &app);
    ~ViewMaterialTransfersDialog() override;

    QCoro::Task<> fetchMaterialTransfers();
    QCoro::Task<> refreshTransfers() { return refreshList(); }
    // What an applied range does: relabel and download it.
    void applyRange(const QDateTime &start, const QDateTime &end) override;
    MaterialTransferDetailsDialog *showTransferDetails(const MaterialTransfer &transfer);

    QString dateRangeText() const { return m_dateRangeText; }
    const MaterialTransferListModel &model() const { return *m_model; }

    // "Total: n", "Items: n" and the range.
    QStringList footerChipTexts() const;

protected:
    QCoro::Task<> fetchList() override { return fetchMaterialTransfers(); }
    void redraw() override;
    QDateTime rangeStart() const override;
    QDateTime rangeEnd() const override;

private:
    QWidget *buildFooterChips();

    MaterialTransferService m_service;
    MaterialTransferListModel *m_model;
    MaterialTransferCardDelegate *m_cards;
    QString m_dateRangeText;
    QLabel *m_totalChip = nullptr;
    QLabel *m_itemsChip = nullptr;
    QLabel *m_footerRangeChip = nullptr;
};

// Opens the list of material transfers of the server at `baseUrl` as a modal
// dialog that a tap outside closes. Completes when the dialog closes.
QCoro::Task<> showViewMaterialTransfersDialog(QString baseUrl, QWidget *context, AppContext &app);
