#pragma once

#include "core/reports/SalesSummary.h"

#include <QAbstractListModel>
#include <QSet>

// The "Sales by User" list of the sales summary as one flat list: a card row
// per user, in the order of the users list, followed by the rows of that
// user's invoices while the card is open. Cards open and close by the user's
// e-mail text, so users without an e-mail open and close together.
class SalesSummaryBreakdownModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum class Kind { UserCard, Invoice };
    enum Role { KindRole = Qt::UserRole + 1, UserIndexRole, InvoiceIndexRole, LastInGroupRole };

    struct Row
    {
        Kind kind = Kind::UserCard;
        int userIndex = 0;
        int invoiceIndex = -1; // for an Invoice row
        bool lastInGroup = false; // the last invoice row under its card
    };

    explicit SalesSummaryBreakdownModel(const SalesSummaryInputs &inputs, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    const Row &row(int r) const { return m_rows.at(r); }
    const QJsonObject &user(int userIndex) const { return m_inputs.users.at(userIndex); }
    // The user's invoice list (empty when the user has no entry).
    SalesRecordList invoices(int userIndex) const;
    QJsonObject invoice(int userIndex, int invoiceIndex) const;
    SalesSummaryUserTotals totals(int userIndex) const;

    bool isExpanded(const QString &email) const { return m_expandedUsers.contains(email); }
    // Opens a closed card and closes an open one (every card of that e-mail).
    void toggleUserExpand(const QString &email);
    // The row of `userIndex`'s card.
    int cardRow(int userIndex) const;

private:
    void rebuild();

    const SalesSummaryInputs &m_inputs;
    QSet<QString> m_expandedUsers;
    QList<Row> m_rows;
};
