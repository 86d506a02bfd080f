#include "core/pos/ItemListModel.h"

#include "core/catalogue/CatalogueIndex.h"
#include "core/pos/PosState.h"

#include <algorithm>
#include <numeric>

namespace {
bool fieldsContain(const ItemRecord &r, const QString &folded)
{
    return CatalogueIndex::fold(r.itemName).contains(folded) || CatalogueIndex::fold(r.itemCode).contains(folded)
        || CatalogueIndex::fold(r.barcode).contains(folded);
}
} // namespace

ItemListModel::ItemListModel(PosState &state, QObject *parent)
    : QAbstractListModel(parent)
    , m_state(state)
{
    m_rowCount = static_cast<int>(m_state.items().size());
    connect(&m_state, &PosState::itemsReset, this, [this] {
        const bool showAll = m_searchText.isEmpty() && !m_selectedCategory;
        QList<int> rows = showAll ? QList<int>() : filterItems(m_searchText);
        const int count = showAll ? static_cast<int>(m_state.items().size()) : static_cast<int>(rows.size());
        // A refresh of the same catalogue keeps the rows (and the scroll position): only their data changed.
        const bool sameRows = showAll == m_showAll && count == m_rowCount && (showAll || rows == m_rows);
        if (sameRows) {
            if (count > 0)
                Q_EMIT dataChanged(index(0), index(count - 1));
            return;
        }
        beginResetModel();
        m_showAll = showAll;
        m_rows = std::move(rows);
        m_rowCount = count;
        endResetModel();
    });
    connect(&m_state, &PosState::itemChanged, this, [this](int index) {
        const int row = rowOfCatalogueIndex(index);
        if (row >= 0)
            Q_EMIT dataChanged(this->index(row), this->index(row));
    });
    auto allChanged = [this] {
        const int n = rowCount();
        if (n > 0)
            Q_EMIT dataChanged(index(0), index(n - 1));
    };
    connect(&m_state, &PosState::allItemsChanged, this, allChanged);
    connect(&m_state, &PosState::heldTransactionsChanged, this, allChanged);
}

QList<int> ItemListModel::filterItems(const QString &query) const
{
    const CatalogueIndex &index = m_state.catalogueIndex();
    const int n = index.size();
    QList<int> out;
    if (query.isEmpty() && !m_selectedCategory) {
        out.resize(n);
        std::iota(out.begin(), out.end(), 0);
        return out;
    }
    int groupId = -1;
    if (m_selectedCategory) {
        groupId = index.groupId(*m_selectedCategory);
        if (groupId < 0)
            return out;
    }
    const QString folded = CatalogueIndex::fold(query);
    // A query holding a separator could match across two fields: check each field.
    if (folded.contains(QChar(CatalogueIndex::kFieldSeparator)) || folded.contains(QChar(CatalogueIndex::kRecordSeparator))) {
        const QList<ItemRecord> &items = m_state.items();
        for (int i = 0; i < n; ++i)
            if ((groupId < 0 || index.groupIds[static_cast<size_t>(i)] == groupId) && fieldsContain(items.at(i), folded))
                out.append(i);
        return out;
    }
    return index.search(folded, groupId);
}

void ItemListModel::refilter()
{
    beginResetModel();
    m_showAll = m_searchText.isEmpty() && !m_selectedCategory;
    m_rows = m_showAll ? QList<int>() : filterItems(m_searchText);
    m_rowCount = m_showAll ? static_cast<int>(m_state.items().size()) : static_cast<int>(m_rows.size());
    endResetModel();
}

void ItemListModel::setSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    refilter();
}

void ItemListModel::setSelectedCategory(const std::optional<QString> &category)
{
    if (category == m_selectedCategory)
        return;
    m_selectedCategory = category;
    refilter();
}

int ItemListModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return m_rowCount;
}

int ItemListModel::catalogueIndex(int row) const
{
    return m_showAll ? row : m_rows.at(row);
}

int ItemListModel::rowOfCatalogueIndex(int index) const
{
    if (index < 0)
        return -1;
    if (m_showAll)
        return index < m_rowCount ? index : -1;
    const auto it = std::lower_bound(m_rows.cbegin(), m_rows.cend(), index);
    return it != m_rows.cend() && *it == index ? static_cast<int>(it - m_rows.cbegin()) : -1;
}

const ItemRecord &ItemListModel::itemAt(int row) const
{
    return m_state.items().at(catalogueIndex(row));
}

QVariant ItemListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const ItemRecord &r = itemAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return r.itemName;
    case ItemCodeRole:
        return r.itemCode;
    case ItemGroupRole:
        return r.itemGroup;
    case StockRole:
        return r.stock;
    case StockUomRole:
        return r.stockUom;
    case IsStockItemRole:
        return r.isStockItem;
    case PriceRole:
        return r.price;
    case ImageRole:
        return r.image;
    case CartQuantityRole:
        return m_state.cartQuantityOf(r.itemCode);
    case HeldQuantityRole:
        return m_state.heldQuantityOf(r.itemCode);
    case AvailableRole:
        return isAvailable(r);
    case PricedRole:
        return r.price > 0.0;
    case CatalogueIndexRole:
        return catalogueIndex(index.row());
    default:
        return {};
    }
}

QHash<int, QByteArray> ItemListModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(ItemCodeRole, "itemCode");
    names.insert(ItemGroupRole, "itemGroup");
    names.insert(StockRole, "stock");
    names.insert(StockUomRole, "stockUom");
    names.insert(IsStockItemRole, "isStockItem");
    names.insert(PriceRole, "price");
    names.insert(ImageRole, "image");
    names.insert(CartQuantityRole, "cartQuantity");
    names.insert(HeldQuantityRole, "heldQuantity");
    names.insert(AvailableRole, "available");
    names.insert(PricedRole, "priced");
    names.insert(CatalogueIndexRole, "catalogueIndex");
    return names;
}
