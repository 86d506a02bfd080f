#pragma once

#include "core/customers/CustomerBalanceEntry.h"

#include <QAbstractListModel>
#include <QJsonObject>
#include <QList>

// The rows of the customer balances list, with the texts a row shows.
class CustomerBalanceListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        NameRole = Qt::DisplayRole,    // party_name, else "Unknown Customer"
        BadgeRole = Qt::UserRole + 1,  // "DR UGX 12,500" / "CR UGX 1,500.60"
        CreditRole,                    // balance below 0
        AvatarRole,                    // first character of the name, in capitals
        PartyNameRole,                 // party_name as stored (may be empty)
    };

    using QAbstractListModel::QAbstractListModel;

    void setEntries(const QList<CustomerBalanceEntry> &entries);
    const QList<CustomerBalanceEntry> &entries() const { return m_entries; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    static QString badgeText(double balance);

private:
    QList<CustomerBalanceEntry> m_entries;
};

// The cards of one statement tab: invoices, or grouped payments.
class StatementCardModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum class Kind { Invoices, Payments };
    enum Role {
        TitleRole = Qt::DisplayRole, // invoice or payment number
        NoteRole = Qt::UserRole + 1, // remarks / particulars (may be empty)
        DateRole,                    // formatDateTime of the row
        AmountRole,                  // "UGX 1,500", "UGX 2,714.40"
        StatusRole,                  // invoices: upper-case status
        StatusFamilyRole,            // invoices: "paid", "partly paid" or "other"
        AmountPaidStyleRole,         // invoices: status exactly "paid"
        RowRole,                     // the row itself (QJsonObject)
    };

    explicit StatementCardModel(Kind kind, QObject *parent = nullptr);

    Kind kind() const { return m_kind; }
    // Payment rows are grouped by number here.
    void setRows(const QList<QJsonObject> &rows, const QString &query);
    QString query() const { return m_query; }
    QJsonObject row(int i) const { return m_rows.value(i); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    Kind m_kind;
    QList<QJsonObject> m_rows;
    QString m_query; // lower-cased as typed
};
