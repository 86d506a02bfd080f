#pragma once

#include "ui/transfers/StockFormDialog.h"

#include <QList>
#include <optional>
#include <qcorotask.h>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;

// "Material Transfer": moves stock from a source to a target warehouse on a
// posting date, charged to the cost centre mapped to the source.
class MaterialTransferDialog : public StockFormDialog
{
    Q_OBJECT
public:
    MaterialTransferDialog(QString baseUrl, QWidget *context, AppContext &app);

    // Starts the item loading and the warehouse download together.
    void loadData();
    QCoro::Task<> fetchWarehouses();
    QCoro::Task<> submitMaterialTransfer();
    // The calendar: today first, 1 Jan 2020 to 1 Jan 2030.
    QCoro::Task<> selectDate();
    QString getCostCenterFromWarehouse(const QString &name) const;

    void setSourceWarehouse(const QString &name);
    void setTargetWarehouse(const QString &name);
    void setPostingDate(const QDate &date);

    const QList<MaterialRequestWarehouse> &warehouses() const { return m_warehouses; }
    std::optional<QString> sourceWarehouse() const { return m_sourceWarehouse; }
    std::optional<QString> targetWarehouse() const { return m_targetWarehouse; }
    QString postingDate() const { return m_postingDate; }
    bool isLoadingWarehouses() const { return m_isLoadingWarehouses; }

    QComboBox *sourceChooser() const { return m_source; }
    QComboBox *targetChooser() const { return m_target; }
    QPushButton *dateButton() const { return m_dateButton; }

protected:
    void submit() override { submitMaterialTransfer(); }
    QStringList extraFooterLines() const override;
    bool contentLoading() const override;
    bool canSubmit() const override;

private:
    QWidget *buildChoosers();
    QFrame *warehouseBox(const QString &label, const QString &hint, const QColor &accent, QComboBox **combo);
    void refillChoosers();
    // Hands the chosen source to the rows, whose figures become its stock.
    void applySource();

    QList<MaterialRequestWarehouse> m_warehouses;
    std::optional<QString> m_sourceWarehouse;
    std::optional<QString> m_targetWarehouse;
    QString m_postingDate;
    bool m_isLoadingWarehouses = true;

    QComboBox *m_source = nullptr;
    QComboBox *m_target = nullptr;
    QFrame *m_sourceBox = nullptr;
    QFrame *m_targetBox = nullptr;
    QPushButton *m_dateButton = nullptr;
    bool m_refilling = false;
};

// Opens the new-transfer form for the server at `baseUrl` as a modal dialog
// that a tap outside closes. Completes when the dialog closes.
QCoro::Task<> showMaterialTransferDialog(QString baseUrl, QWidget *context, AppContext &app);
