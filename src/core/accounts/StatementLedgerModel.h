#pragma once

#include "core/accounts/StatementLedger.h"

#include <QAbstractTableModel>

// The statement preview's table: an opening-balance line, one line per
// voucher, a totals line (only when there are vouchers) and a closing-balance
// line. Amount texts end in " UGX"; owed balances carry a minus sign ("-1,234 UGX").
class StatementLedgerModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { DateColumn, TypeColumn, VoucherColumn, CostCenterColumn, DebitColumn, CreditColumn, BalanceColumn, ColumnCount };
    enum class LineKind { Opening, Voucher, Totals, Closing };
    enum Role {
        KindRole = Qt::UserRole + 1, // LineKind as int
        RemarksRole,                 // voucher column: remarks to show under the number ("" for none)
    };

    explicit StatementLedgerModel(QObject *parent = nullptr);

    void setLedger(const StatementLedger &ledger);
    const StatementLedger &ledger() const { return m_ledger; }
    LineKind kindAt(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QString text(int row, int column) const;

    StatementLedger m_ledger;
};
