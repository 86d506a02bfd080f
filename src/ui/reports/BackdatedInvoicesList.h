#pragma once

#include <QAbstractListModel>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QStyledItemDelegate>

#include "core/reports/BackdatedInvoicesReport.h"

// The report's one list, flattened: cost-centre tiles, user tiles and invoice
// cards in the order they are drawn, rebuilt whenever the report changes.
// With two or more cost centres the list holds their tiles (an open one
// followed by its users' tiles); else with several users their tiles (an open
// one followed by its compact cards); else one full card per row.
class BackdatedEntriesModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum class Kind { CostCenterTile, UserTile, FullCard, CompactCard };
    struct Entry
    {
        Kind kind = Kind::FullCard;
        QString key; // cost centre or actual owner
        QJsonObject row; // cards
        int depth = 0; // indentation level
    };
    enum Role { KindRole = Qt::UserRole + 1, KeyRole };

    explicit BackdatedEntriesModel(BackdatedInvoicesReport &report, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    const Entry *entryAt(int row) const;
    const BackdatedInvoicesReport &report() const { return *m_report; }
    void rebuild();

private:
    QPointer<BackdatedInvoicesReport> m_report;
    QList<Entry> m_entries;
};

// Paints the tiles and cards of a BackdatedEntriesModel.
class BackdatedEntryDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

namespace BackdatedStyle {
// "UGX " + the amount by magnitude with thousands commas.
QString money(double amount);
// The card's date texts; an unreadable date shows "-".
QString longDate(const QDate &date);
QString shortDate(const QDate &date);
} // namespace BackdatedStyle
