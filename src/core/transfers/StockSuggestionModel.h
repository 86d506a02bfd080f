#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>

class StockItemLoader;

// The suggestions of one row's item search: every stock item whose code or
// name in lower case contains the typed text in lower case (not trimmed), in
// the list's order and without a limit; every item for an empty text. With no
// match it holds one row that is not selectable, "No items found".
class StockSuggestionModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Roles {
        PlaceholderRole = Qt::UserRole + 1, // the "No items found" row
        NameRole,
        StockUomRole,
        AvailableStockRole,
        UomsTextRole, // "Box, Carton"; empty without unit entries
    };

    explicit StockSuggestionModel(const StockItemLoader &items, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // One pass over the stock items.
    void setFilter(const QString &typed);
    int matchCount() const { return static_cast<int>(m_matches.size()); }
    // The code of a suggestion row; empty for the placeholder.
    QString codeAt(int row) const;

private:
    const StockItemLoader &m_items;
    QList<int> m_matches;
};
