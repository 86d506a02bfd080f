#pragma once

#include "core/reports/ItemwiseReport.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <optional>

// The item-wise report's table: one row per listed item of an
// ItemwiseReport (after user filter, sort and search), reset whenever the
// report changes. Display texts are the cells as shown; the roles carry what
// a painted delegate needs for badges, chips and the user breakdown.
class ItemwiseSalesModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { IndexColumn, ItemColumn, QuantityColumn, RateColumn, AmountColumn, TransactionsColumn, ColumnCount };
    enum Role {
        ItemCodeRole = Qt::UserRole + 1, // QString
        ItemNameRole,                    // QString
        BadgeLetterRole,                 // first character of the name in upper case, "?" when empty
        UserCountRole,                   // int: user entries of the row
        ExpandableRole,                  // bool: several users and no user selected
        ExpandedRole,                    // bool: the breakdown is open (and expandable)
        SortValueRole,                   // the cell's raw value (double, int or QString)
    };

    explicit ItemwiseSalesModel(ItemwiseReport &report, QObject *parent = nullptr);

    // Relative widths of the columns ("#" is narrow; the screen adds a blank
    // trailing column as wide as "#").
    static double columnWeight(int column);
    // The sort column of a header section; none for "#".
    static std::optional<ItemwiseSortColumn> sortColumnFor(int column);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    const ItemwiseRow *rowAt(int row) const;
    // Lines of an open row's breakdown: the entries by quantity, largest first.
    QList<ItemwiseUserEntry> breakdownAt(int row) const;

private:
    QPointer<ItemwiseReport> m_report;
};
