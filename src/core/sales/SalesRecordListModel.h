#pragma once

#include "core/sales/SalesRecords.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

// One row of the own sales list.
struct SalesEntry
{
    enum class Kind { Invoice, Payment, ExcessCash };
    Kind kind = Kind::Invoice;
    SalesRecord record; // carries `_type` ("invoice", "payment", "excess_cash")

    QString name() const;
    bool operator==(const SalesEntry &) const = default;
};

// The own sales list: the listed sales, the customer payments not already
// shown through a listed sale, and the excess-cash entries, newest first.
// Rebuilt from the workspace's filtered lists at every redraw; a rebuild that
// yields the same rows only re-lays them out (card heights may have changed),
// so the view keeps its scroll position.
class SalesRecordListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Roles { RecordRole = Qt::UserRole + 1, KindRole, NameRole };

    using QAbstractListModel::QAbstractListModel;

    void setEntries(QList<SalesEntry> entries);
    const QList<SalesEntry> &entries() const { return m_entries; }
    const SalesEntry &entryAt(int row) const { return m_entries.at(row); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // The merged list (see the class comment). `now` stands in for missing dates.
    static QList<SalesEntry> ownEntries(const SalesRecordList &filteredInvoices, const SalesRecordList &filteredPayments,
                                        const QList<QJsonObject> &excessCash, const QDateTime &now);
    // Refunds, internal transfers and outgoing payments are never listed.
    static bool isExcludedPaymentType(const SalesRecord &payment);
    // The payment's own reference or one of its allocations names a listed sale.
    static bool linksTo(const SalesRecord &payment, const QSet<QString> &names);
    // The names of the sales (returns left out) of a list, as text.
    static QSet<QString> saleNames(const SalesRecordList &invoices);
    // The counts of the content header: sales (voided ones left out, as the
    // status chips and the team's count leave them out), the voided sales the
    // list shows, and payments not counted through a sale.
    static int headerInvoiceCount(const SalesRecordList &filteredInvoices);
    static int headerCancelledCount(const SalesRecordList &filteredInvoices);
    static int headerPaymentCount(const SalesRecordList &filteredInvoices, const SalesRecordList &filteredPayments);
    // "3 invoices, 0 payments"; with voided sales listed, "3 invoices, 1 cancelled, 0 payments".
    static QString headerLine(const SalesRecordList &filteredInvoices, const SalesRecordList &filteredPayments);

private:
    QList<SalesEntry> m_entries;
};
