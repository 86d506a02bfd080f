#pragma once

#include "core/inventory/InventoryStock.h"

#include <QWidget>
#include <optional>

class QStackedLayout;
class QScrollArea;

// The right panel of the inventory overview: the selected record's summary,
// its main-warehouse stock and its stock in the other warehouses; "Select an
// item" while nothing is selected.
class InventoryDetailPanel : public QWidget
{
    Q_OBJECT
public:
    explicit InventoryDetailPanel(QWidget *parent = nullptr);

    void showItem(const std::optional<StockItem> &item);

    // The share of a warehouse in the record's total quantity, in percent; 0
    // when the total is 0 or below.
    static double share(double quantity, double totalQuantity);
    // The other warehouses ordered by quantity, largest first.
    static QList<QPair<QString, double>> warehousesByQuantity(const StockItem &item);

Q_SIGNALS:
    void viewLedger(const QString &itemCode);

private:
    QWidget *buildDetails(const StockItem &item);
    QWidget *buildWarehouseTile(const QString &name, double quantity, const StockItem &item, QWidget *parent);

    QStackedLayout *m_stack;
    QWidget *m_empty;
    QScrollArea *m_scroll;
};
