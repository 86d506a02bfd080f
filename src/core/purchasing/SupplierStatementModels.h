#pragma once

#include "core/purchasing/SupplierLedger.h"
#include "core/purchasing/SupplierStatement.h"
#include "core/format/Tone.h"

#include <QAbstractListModel>
#include <QAbstractTableModel>
#include <QDate>
#include <QSet>
#include <QStringList>
#include <optional>

// The invoices of a statement that match the search, one card each.
class SupplierInvoiceListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        InvoiceRole = Qt::UserRole + 1, // the entry (QJsonObject)
        TitleRole,                      // invoice_name, "No Invoice Number"
        StatusChipRole,                 // "PAID", "PARTIAL", "UNPAID"
        RemarksRole,
        DateTextRole,                   // "dd MMM yyyy"
        TotalTextRole,                  // "UGX 1,500"
        OutstandingRole,                // double: above 0 offers "Pay Now"
        IsPaidRole,                     // bool
        ItemsRole,                      // QList<QStringList>: item, qty, uom, rate, amount
        ExpandedRole,                   // bool
        OutstandingTextRole,            // "Outstanding: UGX 300"
    };

    explicit SupplierInvoiceListModel(QObject *parent = nullptr);

    // Shows `rows` of the statement's invoices; every card starts with its items hidden.
    // The model keeps its own copy: its views may still ask for a row while
    // the statement's owner is being destroyed.
    void setRows(const SupplierStatement *statement, const QList<int> &rows, const QDate &today);
    void toggleExpanded(int row);
    QJsonObject invoiceAt(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    static QString statusChip(const QString &lowerStatus);
    static QList<QStringList> itemRows(const QJsonObject &invoice);

private:
    std::optional<SupplierStatement> m_statement; // implicitly shared with the owner's
    QList<int> m_rows;
    QSet<int> m_expanded;
    QDate m_today;
};

// The payments of a statement that match the search, one card each.
class SupplierPaymentListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        TitleRole = Qt::UserRole + 1, // payment_entry_name, voucher_no, "No Payment Number"
        ParticularsRole,
        DateTextRole,
        ModeRole,                     // "Cash" when missing
        AmountTextRole,               // "UGX 1,500"
    };

    explicit SupplierPaymentListModel(QObject *parent = nullptr);
    // Keeps its own copy of the statement, as the invoice list does.
    void setRows(const SupplierStatement *statement, const QList<int> &rows, const QDate &today);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    std::optional<SupplierStatement> m_statement; // implicitly shared with the owner's
    QList<int> m_rows;
    QDate m_today;
};

// The ledger preview's table: the opening balance, one line per ledger row,
// the totals (only when there are rows) and the closing balance. Amounts end
// in " UGX"; balances the supplier owes carry a minus sign ("-1,234 UGX").
class SupplierLedgerModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { DateColumn, TypeColumn, VoucherColumn, DebitColumn, CreditColumn, BalanceColumn, ColumnCount };
    enum class LineKind { Opening, Row, Totals, Closing };
    enum Role {
        KindRole = Qt::UserRole + 1, // LineKind as int
        BoldRole,                    // bool
        RemarksRole,                 // voucher column: a second line ("" for none)
        ToneRole,                    // Tone of the cell's text
    };

    explicit SupplierLedgerModel(QObject *parent = nullptr);
    void setLedger(const SupplierLedger &ledger);
    const SupplierLedger &ledger() const { return m_ledger; }
    LineKind kindAt(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QString text(int row, int column) const;
    Tone tone(int row, int column) const;

    SupplierLedger m_ledger;
    double m_totalDebit = 0.0;
    double m_totalCredit = 0.0;
};
