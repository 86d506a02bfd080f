#pragma once

#include "core/catalogue/ItemRecord.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>
#include <vector>

class PosState;

// The item grid's rows: the records of the selling screen's catalogue that
// match the search text and the chosen item group, in catalogue order. The
// lower-cased search text is built once per catalogue load (CatalogueIndex),
// so a search is one pass over it.
class ItemListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        ItemCodeRole = Qt::UserRole + 1,
        ItemGroupRole,
        StockRole,
        StockUomRole,
        IsStockItemRole,
        PriceRole,
        ImageRole,
        CartQuantityRole,
        HeldQuantityRole,
        AvailableRole,
        PricedRole,
        CatalogueIndexRole,
    };

    explicit ItemListModel(PosState &state, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    const ItemRecord &itemAt(int row) const;
    int catalogueIndex(int row) const;
    // The row showing a catalogue record, -1 when it is filtered out.
    int rowOfCatalogueIndex(int index) const;

    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    std::optional<QString> selectedCategory() const { return m_selectedCategory; }
    void setSelectedCategory(const std::optional<QString> &category);

    // Catalogue positions of the records that match `query` (not trimmed; case
    // folded) in name, code or barcode and the selected item group (compared
    // case-folded); every record when the query is empty and no group is chosen.
    QList<int> filterItems(const QString &query) const;

    // A priced record (price above 0) that is not a stock item or has stock.
    static bool isAvailable(const ItemRecord &item) { return item.price > 0.0 && (!item.isStockItem || item.stock > 0); }

private:
    void refilter();

    PosState &m_state;
    QString m_searchText;
    std::optional<QString> m_selectedCategory;

    bool m_showAll = true;
    QList<int> m_rows; // catalogue positions when not showing all
    int m_rowCount = 0;
};
