#pragma once

#include "core/customers/CustomerRecord.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>

// The suggestions of the default-customer search: the whole customer list
// while the text is empty, otherwise the customers whose name contains the
// text (any case), in the list's order.
class CustomerSuggestionModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        NameRole = Qt::UserRole + 1, // `customer_name` as sent ("" when absent)
        MobileRole,
        EmailRole,
        CurrentRole, // the shown name equals the current default customer text
    };

    using QAbstractListModel::QAbstractListModel;

    // Positions in `customers` that match `text`.
    static QList<int> matching(const QList<CustomerRecord> &customers, const QString &text);
    // The name a suggestion shows: `customer_name`, or "Unknown" when it has none.
    static QString shownName(const CustomerRecord &c);

    void setCustomers(QList<CustomerRecord> customers);
    void setFilterText(const QString &text);
    void setCurrentCustomer(const QString &name);

    const QList<CustomerRecord> &customers() const { return m_customers; }
    const CustomerRecord &customerAt(int row) const { return m_customers.at(m_rows.at(row)); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    void refilter();

    QList<CustomerRecord> m_customers;
    QList<int> m_rows;
    QString m_filter;
    QString m_current;
};
