#pragma once

#include "core/transfers/StockSelectItem.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <optional>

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
        AvailableStockRole, // the source warehouse's figure once one is set, else the form's;
                            // none (an invalid value) when the source's is not listed
        UomsTextRole,       // "Box, Carton"; empty without unit entries
        WhereRole,          // the source warehouse; empty before one is set
    };

    explicit StockSuggestionModel(const StockItemLoader &items, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // One pass over the stock items.
    void setFilter(const QString &typed);
    // The transfer form's source warehouse, whose figures the suggestions
    // show once it is chosen: the same figure as the row they go into.
    void setSource(std::optional<StockSource> source);
    int matchCount() const { return static_cast<int>(m_matches.size()); }
    // The code of a suggestion row; empty for the placeholder.
    QString codeAt(int row) const;

private:
    const StockItemLoader &m_items;
    QList<int> m_matches;
    std::optional<StockSource> m_source;
};
