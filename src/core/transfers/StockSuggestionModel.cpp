/*
 * Filters the stock item list without copying an item. setFilter notes the positions of the
 * matching items in m_matches, and the other methods reach an item through its position in the
 * loader's list. An empty m_matches stands for the single placeholder row, which is also the state
 * before the first setFilter. The positions belong to the list they were taken from, so setFilter
 * has to run again once the loader's items change.
 */
#include "core/transfers/StockSuggestionModel.h"

#include "core/transfers/StockItemLoader.h"

StockSuggestionModel::StockSuggestionModel(const StockItemLoader &items, QObject *parent)
    : QAbstractListModel(parent)
    , m_items(items)
{
}

int StockSuggestionModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return m_matches.isEmpty() ? 1 : static_cast<int>(m_matches.size());
}

QString StockSuggestionModel::codeAt(int row) const
{
    // Without a match the size is 0, so the placeholder's row 0 ends here too.
    if (row < 0 || row >= m_matches.size())
        return {};
    const int at = m_matches.at(row);
    return at < m_items.stockItems().size() ? m_items.stockItems().at(at).itemCode : QString();
}

QVariant StockSuggestionModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (m_matches.isEmpty()) {
        if (role == PlaceholderRole)
            return true;
        // No items because none could be read is not a search without
        // matches: the form beside says why and offers to read them again.
        if (role == Qt::DisplayRole)
            return m_items.stockItems().isEmpty() && !m_items.readError().isEmpty() ? QStringLiteral("Could not load items")
                                                                                      : QStringLiteral("No items found");
        return {};
    }
    // A row outside the matches gives -1, and a position can lie past the end of a list that has
    // become shorter; both give no data.
    const int at = m_matches.value(index.row(), -1);
    if (at < 0 || at >= m_items.stockItems().size())
        return {};
    const StockSelectItem &s = m_items.stockItems().at(at);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return s.itemCode;
    case PlaceholderRole: return false;
    case NameRole: return s.itemName;
    case StockUomRole: return s.stockUom;
    case AvailableStockRole: {
        if (!m_source)
            return s.availableStock;
        // The test is for presence, not for the number: a listed figure of 0 stays a valid 0.0.
        const std::optional<double> there = s.stockIn(*m_source);
        return there ? QVariant(*there) : QVariant();
    }
    case WhereRole: return m_source ? m_source->warehouse : QString();
    case UomsTextRole: {
        QStringList uoms;
        for (const UomDetail &d : s.uomDetails)
            uoms << d.uom;
        return uoms.join(QStringLiteral(", "));
    }
    default: break;
    }
    return {};
}

Qt::ItemFlags StockSuggestionModel::flags(const QModelIndex &index) const
{
    if (m_matches.isEmpty())
        return Qt::NoItemFlags;
    return QAbstractListModel::flags(index);
}

void StockSuggestionModel::setSource(std::optional<StockSource> source)
{
    m_source = std::move(source);
    // The source changes neither the matches nor their order, so the view keeps its rows and
    // rereads two roles.
    if (!m_matches.isEmpty())
        Q_EMIT dataChanged(index(0), index(static_cast<int>(m_matches.size()) - 1), {AvailableStockRole, WhereRole});
}

void StockSuggestionModel::setFilter(const QString &typed)
{
    beginResetModel();
    m_matches.clear();
    const QStringList &codes = m_items.lowerCodes();
    const QStringList &names = m_items.lowerNames();
    const qsizetype n = codes.size();
    if (typed.isEmpty()) {
        m_matches.resize(n);
        for (qsizetype i = 0; i < n; ++i)
            m_matches[i] = static_cast<int>(i);
    } else {
        const QString lower = typed.toLower();
        for (qsizetype i = 0; i < n; ++i) {
            // With the codes "ab-1" and "cd-2", typing "CD" looks for "cd" and keeps position 1,
            // so row 0 shows the second item. value() gives an empty name where the name list is
            // shorter.
            if (codes.at(i).contains(lower) || names.value(i).contains(lower))
                m_matches.append(static_cast<int>(i));
        }
    }
    endResetModel();
}
