#pragma once

#include "core/purchasing/PurchaseRecords.h"

#include <QAbstractListModel>
#include <QAbstractTableModel>
#include <QHash>

// The lists of the procurement dashboard and of the new purchase as models.

namespace PurchaseInvoice {
// "dd MMM yyyy" for a date or date-time text; empty stays empty; other text unchanged.
QString formatDate(const QString &text);
// "dd MMM - dd MMM" of a range.
QString rangeLabel(const QDateTime &from, const QDateTime &to);
} // namespace PurchaseInvoice

// The sorted invoice list; the row whose `invoice_name` is the selected one's is marked.
class PurchaseInvoiceListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { NameRole = Qt::UserRole + 1, SupplierRole, TotalRole, DateRole, PaidRole, SelectedRole };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    void setInvoices(QList<PurchaseInvoiceRecord> sorted, const QString &selectedName);
    const PurchaseInvoiceRecord &invoice(int row) const { return m_invoices.at(row); }

private:
    QList<PurchaseInvoiceRecord> m_invoices;
    QString m_selected;
};

// The line table of one invoice: #, ITEM, QTY, UOM, PRICE, TOTAL.
class InvoiceLinesModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Number, Item, Qty, Uom, Price, Total, ColumnCount };
    enum Role { CodeRole = Qt::UserRole + 1 };
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void setLines(const QJsonArray &lines);

private:
    QList<QJsonObject> m_lines;
};

// The suppliers ranked by the absolute value of their balance, largest first,
// filtered by the search; a match keeps its place in the whole ranking.
class SupplierRankModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { RankRole = Qt::UserRole + 1, BalanceRole, PayableRole, NameRole };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    void setSuppliers(const QList<Supplier> &suppliers, const QHash<QString, double> &balances, const QString &lowerQuery);
    const Supplier &supplier(int row) const { return m_rows.at(row).supplier; }

private:
    struct Row
    {
        Supplier supplier;
        double balance = 0;
        int rank = 0;
    };
    QList<Row> m_rows;
};

// The item suggestions of a line's search: the first five for an empty text,
// else every item whose name, or else code, holds the text (any case, untrimmed).
class ItemSuggestionModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { CodeRole = Qt::UserRole + 1, RateRole };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    void setCatalogue(const QList<PurchaseItem> &items);
    void setSearch(const QString &text);
    const PurchaseItem &item(int row) const { return m_items.at(m_rows.at(row)); }

private:
    QList<PurchaseItem> m_items;
    QStringList m_lowerNames;
    QStringList m_lowerCodes;
    QList<int> m_rows;
    QString m_search;
    bool m_searched = false;
};
