#include "core/purchasing/ProcurementModels.h"

#include "core/format/Decimal.h"
#include "core/format/Json.h"
#include "core/format/Cents.h"

#include <QDateTime>
#include <QJsonArray>
#include <QLocale>
#include <algorithm>
#include <cmath>

namespace {

const QLocale &english()
{
    static const QLocale l(QLocale::English, QLocale::UnitedStates);
    return l;
}

} // namespace

namespace PurchaseInvoice {

QString formatDate(const QString &text)
{
    if (text.isEmpty())
        return text;
    const QDateTime t = readDateTime(text);
    return t.isValid() ? english().toString(t.date(), QStringLiteral("dd MMM yyyy")) : text;
}

QString rangeLabel(const QDateTime &from, const QDateTime &to)
{
    return english().toString(from.date(), QStringLiteral("dd MMM")) + QStringLiteral(" - ")
           + english().toString(to.date(), QStringLiteral("dd MMM"));
}

} // namespace PurchaseInvoice

int PurchaseInvoiceListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_invoices.size());
}

QVariant PurchaseInvoiceListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_invoices.size())
        return {};
    const PurchaseInvoiceRecord &inv = m_invoices.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole: return Json::memberText(inv, "invoice_name");
    case SupplierRole: return Json::present(inv, "supplier_name") ? Json::memberText(inv, "supplier_name") : QStringLiteral("Unknown");
    case TotalRole: return Json::number(inv.value(QLatin1String("grand_total")));
    case DateRole: return PurchaseInvoice::formatDate(Json::memberText(inv, "posting_date"));
    case PaidRole: return PurchaseInvoice::isPaid(inv);
    case SelectedRole: return !m_selected.isNull() && Json::memberText(inv, "invoice_name") == m_selected;
    default: return {};
    }
}

void PurchaseInvoiceListModel::setInvoices(QList<PurchaseInvoiceRecord> sorted, const QString &selectedName)
{
    beginResetModel();
    m_invoices = std::move(sorted);
    m_selected = selectedName;
    endResetModel();
}

int InvoiceLinesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_lines.size());
}

int InvoiceLinesModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant InvoiceLinesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_lines.size())
        return {};
    const QJsonObject &line = m_lines.at(index.row());
    if (role == CodeRole)
        return Json::memberText(line, "item_code");
    if (role == Qt::TextAlignmentRole)
        return index.column() == Item ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case Number: return QString::number(index.row() + 1);
    case Item: return Json::present(line, "item_name") ? Json::memberText(line, "item_name") : QStringLiteral("Unknown");
    // Bought in fractions (half a crate): the quantity keeps them, so that QTY × PRICE reads as TOTAL.
    case Qty: return Decimal::text(Json::number(line.value(QLatin1String("qty"))));
    case Uom: return Json::present(line, "uom") ? Json::memberText(line, "uom") : QStringLiteral("PCS");
    case Price: return Cents::format(Json::number(line.value(QLatin1String("rate"))));
    case Total: return Cents::format(Json::number(line.value(QLatin1String("amount"))));
    default: return {};
    }
}

QVariant InvoiceLinesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const char *const names[] = {"#", "ITEM", "QTY", "UOM", "PRICE", "TOTAL"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(names[section]) : QString();
}

void InvoiceLinesModel::setLines(const QJsonArray &lines)
{
    beginResetModel();
    m_lines.clear();
    for (const QJsonValue &v : lines)
        m_lines.append(v.toObject());
    endResetModel();
}

int SupplierRankModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant SupplierRankModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &r = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole: return r.supplier.supplierName;
    case RankRole: return r.rank;
    case BalanceRole: return r.balance;
    case PayableRole: return r.balance > 0;
    default: return {};
    }
}

void SupplierRankModel::setSuppliers(const QList<Supplier> &suppliers, const QHash<QString, double> &balances,
                                     const QString &lowerQuery)
{
    QList<Row> all;
    all.reserve(suppliers.size());
    for (const Supplier &s : suppliers)
        all.append(Row{s, balances.value(s.supplierName, 0.0), 0});
    std::stable_sort(all.begin(), all.end(),
                     [](const Row &a, const Row &b) { return std::abs(a.balance) > std::abs(b.balance); });
    beginResetModel();
    m_rows.clear();
    for (int i = 0; i < all.size(); ++i) {
        all[i].rank = i + 1;
        if (lowerQuery.isEmpty() || all.at(i).supplier.supplierName.toLower().contains(lowerQuery))
            m_rows.append(all.at(i));
    }
    endResetModel();
}

int ItemSuggestionModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant ItemSuggestionModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const PurchaseItem &i = item(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return i.itemName;
    case CodeRole: return i.itemCode;
    case RateRole: return i.valuationRate;
    default: return {};
    }
}

void ItemSuggestionModel::setCatalogue(const QList<PurchaseItem> &items)
{
    m_items = items;
    m_lowerNames.clear();
    m_lowerCodes.clear();
    for (const PurchaseItem &i : items) {
        m_lowerNames.append(i.itemName.toLower());
        m_lowerCodes.append(i.itemCode.toLower());
    }
    m_searched = false;
    setSearch(m_search);
}

void ItemSuggestionModel::setSearch(const QString &text)
{
    if (m_searched && text == m_search)
        return;
    m_search = text;
    m_searched = true;
    QList<int> rows;
    if (text.isEmpty()) {
        for (int i = 0; i < std::min<qsizetype>(5, m_items.size()); ++i)
            rows.append(i);
    } else {
        const QString q = text.toLower();
        for (int i = 0; i < m_items.size(); ++i)
            if (m_lowerNames.at(i).contains(q) || m_lowerCodes.at(i).contains(q))
                rows.append(i);
    }
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}
