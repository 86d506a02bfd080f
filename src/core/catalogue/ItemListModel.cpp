/*
 * Turns the catalogue held by PosState into a flat list for a view, narrowed by a search text and
 * an optional category. Rows are positions in that catalogue, not copies of items: with no filter
 * a row is the position itself, otherwise m_rows maps one to the other. Each catalogue reset first
 * rebuilds a lowercase search index, then works out the rows from it. A filter change reuses the
 * index as it stands, so the index must always match the state's current list.
 */
#include "catalogue/ItemListModel.h"

#include "sale/PosState.h"

#include <algorithm>
#include <numeric>

namespace {
constexpr char16_t kSeparator = u'\x1f';

// Slow path of the search: it lowercases the three fields on each call. `folded` must be lowercase
// already.
bool fieldsContain(const ItemRecord &r, const QString &folded)
{
    return r.itemName.toLower().contains(folded) || r.itemCode.toLower().contains(folded)
        || r.barcode.toLower().contains(folded);
}
} // namespace

ItemListModel::ItemListModel(PosState &state, QObject *parent)
    : QAbstractListModel(parent)
    , m_state(state)
{
    rebuildIndex();
    m_rowCount = static_cast<int>(m_state.items().size());
    connect(&m_state, &PosState::itemsReset, this, [this] {
        rebuildIndex();
        const bool showAll = m_searchText.isEmpty() && !m_selectedCategory;
        // Reads the index, so rebuildIndex() has to come first. With everything shown, m_rows
        // stays empty and the count alone describes the rows.
        QList<int> rows = showAll ? QList<int>() : filterItems(m_searchText);
        const int count = showAll ? static_cast<int>(m_state.items().size()) : static_cast<int>(rows.size());
        // A refresh of the same catalogue keeps the rows (and the scroll position): only their data changed.
        const bool sameRows = showAll == m_showAll && count == m_rowCount && (showAll || rows == m_rows);
        if (sameRows) {
            // An empty list has no last row to name, so nothing is emitted for it.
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
        // Gives -1 when the filter hides the changed item, and then no row is reported.
        const int row = rowOfCatalogueIndex(index);
        if (row >= 0)
            Q_EMIT dataChanged(this->index(row), this->index(row));
    });
    // Cart and held quantities are read from the state on demand, so a change there alters what
    // rows show but not which rows exist: no reset is needed.
    auto allChanged = [this] {
        const int n = rowCount();
        if (n > 0)
            Q_EMIT dataChanged(index(0), index(n - 1));
    };
    connect(&m_state, &PosState::allItemsChanged, this, allChanged);
    connect(&m_state, &PosState::heldTransactionsChanged, this, allChanged);
}

// Fills m_keys and m_groupIds in catalogue order, so entry i of both belongs to item i. Groups
// differing only in case share an id: "Drinks", "Food", "drinks" give 0, 1, 0.
void ItemListModel::rebuildIndex()
{
    const QList<ItemRecord> &items = m_state.items();
    const size_t n = static_cast<size_t>(items.size());
    m_keys.clear();
    m_keys.reserve(n);
    m_groupIds.clear();
    m_groupIds.reserve(n);
    m_groupIdByFolded.clear();
    for (const ItemRecord &r : items) {
        QString key;
        key.reserve(r.itemName.size() + r.itemCode.size() + r.barcode.size() + 2);
        key.append(r.itemName).append(QChar(kSeparator)).append(r.itemCode).append(QChar(kSeparator)).append(r.barcode);
        m_keys.push_back(std::move(key).toLower());
        const QString group = r.itemGroup.toLower();
        // A new group takes the number of groups known so far as its id, which keeps ids at 0 or
        // above and leaves negative values free for filterItems().
        auto it = m_groupIdByFolded.constFind(group);
        if (it == m_groupIdByFolded.cend())
            it = m_groupIdByFolded.insert(group, static_cast<int>(m_groupIdByFolded.size()));
        m_groupIds.push_back(it.value());
    }
}

// Answers matching catalogue positions in ascending order, which the binary search in
// rowOfCatalogueIndex() depends on.
QList<int> ItemListModel::filterItems(const QString &query) const
{
    const int n = static_cast<int>(m_keys.size());
    QList<int> out;
    if (query.isEmpty() && !m_selectedCategory) {
        out.resize(n);
        std::iota(out.begin(), out.end(), 0);
        return out;
    }
    // -1 means no category is chosen; -2 means the chosen one has no item in this catalogue, so
    // nothing can match.
    int groupId = -1;
    if (m_selectedCategory) {
        groupId = m_groupIdByFolded.value(m_selectedCategory->toLower(), -2);
        if (groupId == -2)
            return out;
    }
    const QString folded = query.toLower();
    // A query holding the separator could match across two fields: check each field.
    const bool perField = folded.contains(QChar(kSeparator));
    const QList<ItemRecord> &items = m_state.items();
    for (int i = 0; i < n; ++i) {
        if (groupId >= 0 && m_groupIds[static_cast<size_t>(i)] != groupId)
            continue;
        if (!folded.isEmpty()) {
            const bool hit = perField ? fieldsContain(items.at(i), folded)
                                      : m_keys[static_cast<size_t>(i)].contains(folded);
            if (!hit)
                continue;
        }
        out.append(i);
    }
    return out;
}

void ItemListModel::refilter()
{
    // Has to precede the changes to the members below, since views must not rely on old rows while
    // they are replaced.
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
    // No category and an empty one differ: the latter selects the items whose group is empty.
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

// `row` must lie within 0 and rowCount() - 1; it is not checked here.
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
    // With m_rows 2, 5, 9, index 5 gives row 1; index 6 lands on 9, which is not equal, and gives
    // -1.
    const auto it = std::lower_bound(m_rows.cbegin(), m_rows.cend(), index);
    return it != m_rows.cend() && *it == index ? static_cast<int>(it - m_rows.cbegin()) : -1;
}

// The reference points into the state's own list, so don't keep it across a catalogue change.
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
    // Keeps Qt's standard names, through which the item name stays reachable as the display role.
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
