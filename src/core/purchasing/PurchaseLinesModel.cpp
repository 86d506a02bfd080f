/*
 * Holds the rows of a purchase being typed in as two lists kept in step by index: the lines with
 * their figures, and the texts shown in their fields. Stepping the quantity, picking a unit and
 * clearing an item go through updateCartItem, which changes the line with apply, rewrites the
 * texts with syncTexts and then signals through changedRow. Typing stores the raw text first and
 * calls apply only if it reads as a figure, leaving syncTexts out so the field is not rewritten
 * during input. finishEditing later brings the texts back in line with the figures.
 */
#include "core/purchasing/PurchaseLinesModel.h"

#include "core/format/Cents.h"
#include "core/format/Decimal.h"
#include "core/format/TypedFigure.h"

namespace {

// A line's amount as the server books it: quantity times rate, to the cent.
double lineAmount(double qty, double rate)
{
    return Cents::rounded(Decimal::product(qty, rate));
}

} // namespace

PurchaseLinesModel::PurchaseLinesModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

int PurchaseLinesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_lines.size());
}

QVariant PurchaseLinesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_lines.size())
        return {};
    const EditablePurchaseItem &l = m_lines.at(index.row());
    switch (role) {
    case Qt::DisplayRole: return l.itemName;
    case QtyTextRole: return m_texts.at(index.row()).qty;
    case RateTextRole: return m_texts.at(index.row()).rate;
    case QtyProblemRole: return qtyProblem(index.row());
    case RateProblemRole: return rateProblem(index.row());
    case SearchTextRole: return m_texts.at(index.row()).search;
    case AmountRole: return l.amount;
    case UomRole: return l.uom;
    case HasItemRole: return !l.itemName.isEmpty();
    default: return {};
    }
}

// dataChanged names no roles, so a view re-reads the whole row; one edit can alter the amount, the
// texts and the problems together. linesChanged carries no row and is also emitted when rows are
// added or removed.
void PurchaseLinesModel::changedRow(int row)
{
    const QModelIndex i = index(row);
    Q_EMIT dataChanged(i, i);
    Q_EMIT linesChanged();
}

void PurchaseLinesModel::addNewItemRow()
{
    const int row = static_cast<int>(m_lines.size());
    beginInsertRows({}, row, row);
    m_lines.append(EditablePurchaseItem{});
    m_texts.append(Texts{});
    endInsertRows();
    Q_EMIT linesChanged();
}

void PurchaseLinesModel::removeItemRow(int row)
{
    if (row < 0 || row >= m_lines.size())
        return;
    // Both lists must lose the same index, since lookups pair a line with its texts by position
    // alone.
    beginRemoveRows({}, row, row);
    m_texts.removeAt(row);
    m_lines.removeAt(row);
    endRemoveRows();
    Q_EMIT linesChanged();
}

// Changes the line, and the search text when a name is given, but neither checks the row nor
// signals: callers check the range before and call changedRow after.
void PurchaseLinesModel::apply(int row, const Update &u)
{
    EditablePurchaseItem &l = m_lines[row];
    if (u.itemCode)
        l.itemCode = *u.itemCode;
    if (u.itemName) {
        l.itemName = *u.itemName;
        m_texts[row].search = *u.itemName;
    }
    if (u.qty) {
        l.qty = *u.qty;
        l.amount = lineAmount(l.qty, l.rate);
    }
    if (u.rate) {
        l.rate = *u.rate;
        l.amount = lineAmount(l.qty, l.rate);
    }
    // A unit change replaces the rate, even one given in the same update. With a valuation rate of
    // 2.5 and a factor of 12 the rate becomes 30, and a quantity of 3 then amounts to 90. A line
    // without a chosen item keeps its rate.
    if (u.uom) {
        l.uom = *u.uom;
        if (l.originalItem) {
            l.rate = Decimal::product(l.originalItem->valuationRate,
                                      static_cast<double>(l.originalItem->getConversionFactor(l.uom)));
            l.amount = lineAmount(l.qty, l.rate);
        }
    }
    // Set last, so a unit in the same update is still rated from the item chosen before.
    if (u.originalItem)
        l.originalItem = u.originalItem;
}

void PurchaseLinesModel::syncTexts(int row)
{
    const EditablePurchaseItem &l = m_lines.at(row);
    m_texts[row].qty = Decimal::text(l.qty);
    if (l.rate > 0) // a rejected rate text stays while the line has no rate
        m_texts[row].rate = Decimal::text(l.rate);
}

void PurchaseLinesModel::updateCartItem(int row, const Update &update)
{
    if (row < 0 || row >= m_lines.size())
        return;
    apply(row, update);
    syncTexts(row);
    changedRow(row);
}

void PurchaseLinesModel::chooseItem(int row, const PurchaseItem &item)
{
    if (row < 0 || row >= m_lines.size())
        return;
    // The item's rate already belongs to its own unit, so the fields are set directly; a unit
    // passed through apply would be re-rated from the previously chosen item. The quantity is
    // kept.
    EditablePurchaseItem &l = m_lines[row];
    l.itemCode = item.itemCode;
    l.itemName = item.itemName;
    l.uom = item.uom;
    l.rate = item.valuationRate;
    l.amount = lineAmount(l.qty, l.rate);
    l.originalItem = item;
    m_texts[row].search = item.itemName;
    syncTexts(row);
    changedRow(row);
}

void PurchaseLinesModel::clearItem(int row)
{
    if (row < 0 || row >= m_lines.size())
        return;
    m_texts[row].search.clear();
    Update u;
    u.itemCode = QString();
    u.itemName = QString();
    u.rate = 0.0;
    updateCartItem(row, u);
}

void PurchaseLinesModel::setSearchText(int row, const QString &text)
{
    // Setting the text already held emits nothing, so a field that writes back what it was given
    // starts no chain of signals.
    if (row < 0 || row >= m_lines.size() || m_texts.at(row).search == text)
        return;
    m_texts[row].search = text;
    changedRow(row);
}

void PurchaseLinesModel::increment(int row)
{
    if (row < 0 || row >= m_lines.size())
        return;
    Update u;
    u.qty = Decimal::sum(m_lines.at(row).qty, 1);
    updateCartItem(row, u);
}

void PurchaseLinesModel::decrement(int row)
{
    // The result may not fall below 1: 2 goes to 1, while 1.5 stays, as 0.5 would be too little.
    if (row < 0 || row >= m_lines.size() || m_lines.at(row).qty - 1 < 1)
        return;
    Update u;
    u.qty = Decimal::sum(m_lines.at(row).qty, -1);
    updateCartItem(row, u);
}

void PurchaseLinesModel::pickUom(int row, const QString &uom)
{
    if (row < 0 || row >= m_lines.size() || !offeredUnits(row).contains(uom))
        return;
    Update u;
    u.uom = uom;
    updateCartItem(row, u);
}

void PurchaseLinesModel::typeQuantity(int row, const QString &text)
{
    if (row < 0 || row >= m_lines.size())
        return;
    m_texts[row].qty = text;
    // A text that is no figure leaves the line's last quantity and amount in place, and qtyProblem
    // reports the text.
    if (const std::optional<double> v = readTyped(text)) {
        Update u;
        u.qty = *v;
        apply(row, u);
    }
    changedRow(row);
}

void PurchaseLinesModel::typeRate(int row, const QString &text)
{
    if (row < 0 || row >= m_lines.size())
        return;
    m_texts[row].rate = text;
    if (const std::optional<double> v = TypedFigure::amount(text)) {
        Update u;
        u.rate = *v;
        apply(row, u);
    }
    changedRow(row);
}

void PurchaseLinesModel::finishEditing(int row)
{
    if (row < 0 || row >= m_lines.size())
        return;
    // The texts are copied and both problems read before syncTexts, which overwrites the very
    // texts they are judged by.
    const Texts before = m_texts.at(row);
    // A figure is written as the line holds it ("05" as 5); a text that is
    // none stays as typed, with its reason, until it is mended.
    const bool qtyShown = qtyProblem(row).isEmpty();
    const bool rateShown = rateProblem(row).isEmpty();
    syncTexts(row);
    if (!qtyShown)
        m_texts[row].qty = before.qty;
    if (!rateShown)
        m_texts[row].rate = before.rate;
    // Leaving a field whose text already matches the line signals nothing.
    if (before.qty != m_texts.at(row).qty || before.rate != m_texts.at(row).rate)
        changedRow(row);
}

std::optional<double> PurchaseLinesModel::readTyped(const QString &text)
{
    return TypedFigure::read(text, TypedFigure::Kind::Decimal).value;
}

QString PurchaseLinesModel::qtyProblem(int row) const
{
    if (row < 0 || row >= m_texts.size())
        return {};
    return TypedFigure::read(m_texts.at(row).qty, TypedFigure::Kind::Decimal).problem;
}

QString PurchaseLinesModel::rateProblem(int row) const
{
    if (row < 0 || row >= m_texts.size())
        return {};
    const QString &text = m_texts.at(row).rate;
    // A line without a rate and a field without one agree: Continue waits for a rate anyway.
    if (text.trimmed().isEmpty() && !(m_lines.at(row).rate > 0))
        return {};
    return TypedFigure::read(text, TypedFigure::Kind::Money).problem;
}

// Also true when there are no lines, so it does not tell whether there is anything to book.
bool PurchaseLinesModel::allShown() const
{
    for (int row = 0; row < m_lines.size(); ++row)
        if (!qtyProblem(row).isEmpty() || !rateProblem(row).isEmpty())
            return false;
    return true;
}

// The row must exist, as it is not checked here; pickUom tests the range first.
QStringList PurchaseLinesModel::offeredUnits(int row) const
{
    const EditablePurchaseItem &l = m_lines.at(row);
    return l.originalItem ? l.originalItem->getAvailableUOMs() : QStringList{l.uom};
}

// Keeps the line's unit if it is offered, otherwise takes the first one offered, so the result is
// in the list unless the list is empty.
QString PurchaseLinesModel::getValidUOM(const EditablePurchaseItem &line, const QStringList &offered)
{
    if (offered.contains(line.uom))
        return line.uom;
    return offered.isEmpty() ? QStringLiteral("pcs") : offered.first();
}
