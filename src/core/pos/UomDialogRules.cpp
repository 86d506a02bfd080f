/*
 * Holds the state behind the add and edit dialogs for an item's unit, rate and quantity, and
 * decides what can be picked and confirmed. forItem() or forCartLine() takes a snapshot of the
 * priced units and the stock; the input methods then change the selected unit, the rate and the
 * quantity, and the texts, card states and limits are worked out from these on demand. Each field
 * has both a text and a value in force, which differ while the text cannot be read. addTo() and
 * updateIn() pass the choice to the cart only when canConfirm() agrees.
 */
#include "core/pos/UomDialogRules.h"

#include "core/format/Cents.h"
#include "core/format/Money.h"
#include "core/format/TypedFigure.h"
#include "core/pos/PosState.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// Copies the units priced above 0 in their catalogue order, which later decides the unit a dialog
// starts on. Being copies, they keep the prices of the moment the dialog opened.
QList<UomDetail> pricedUnits(const ItemRecord &item)
{
    QList<UomDetail> out;
    for (const UomDetail &u : item.uomDetails)
        if (u.price > 0.0)
            out.append(u);
    return out;
}

} // namespace

QString UomDialogRules::plainRate(double rate)
{
    // The rate the line carries, to the cent: 1234.56 shows as 1234.56, never 1235.
    return Cents::plain(Cents::of(rate));
}

// Stock is checked before prices, so an item with neither is reported as out of stock. On both
// early returns nothing is selected, and canConfirm() refuses.
UomDialogRules UomDialogRules::forItem(const ItemRecord &item)
{
    UomDialogRules r;
    r.m_kind = Kind::AddItem;
    r.m_itemCode = item.itemCode;
    r.m_itemName = item.itemName;
    r.m_isStockItem = item.isStockItem;
    r.m_availableStock = item.stock;
    r.m_offered = pricedUnits(item);

    if (r.m_isStockItem && r.m_availableStock == 0) {
        r.m_opening = Opening::OutOfStock;
        return r;
    }
    if (r.m_offered.isEmpty()) {
        r.m_opening = Opening::NoPricedUnit;
        return r;
    }
    // Start on a unit that can be sold, so that the quantity starts at 1
    // rather than at the 0 an unsellable unit's maximum would force.
    const auto sellable = std::find_if(r.m_offered.cbegin(), r.m_offered.cend(),
                                       [&r](const UomDetail &u) { return r.isSellable(u); });
    // With no sellable unit the dialog still opens, on the first priced one; canConfirm() then
    // refuses through isSelectedSellable().
    const UomDetail &first = sellable != r.m_offered.cend() ? *sellable : r.m_offered.first();
    r.m_selected = first.uom;
    r.m_rate = first.price;
    r.m_custom = false;
    r.m_quantity = 1;
    r.m_quantityText = QStringLiteral("1");
    r.m_rateText = plainRate(r.m_rate);
    r.clampQuantity();
    return r;
}

UomDialogRules UomDialogRules::forCartLine(const QList<CartItem> &cart, int lineIndex, qint64 shelfStock)
{
    UomDialogRules r;
    r.m_kind = Kind::EditLine;
    // A line that is not in the cart gives a state that never opens, instead of reading outside
    // the list.
    if (lineIndex < 0 || lineIndex >= cart.size()) {
        r.m_opening = Opening::CurrentUnitUnpriced;
        return r;
    }
    const CartItem &line = cart.at(lineIndex);
    r.m_lineIndex = lineIndex;
    r.m_lineUnit = line.uom.uom;
    r.m_itemCode = line.item.itemCode;
    r.m_itemName = line.item.itemName;
    r.m_isStockItem = line.item.isStockItem;
    r.m_lineUnits = line.stockUnits();
    // The line's own units are already off the shelf, so they are added back: with 6 on the shelf
    // and a line of 2 boxes of 12, the edit can use 6 + 24 = 30.
    r.m_availableStock = shelfStock + r.m_lineUnits;
    r.m_offered = pricedUnits(line.item);
    // Collects the units that other lines of the same item use; cardState() and hasConflict()
    // refuse to move this line onto one of them. The edited line is skipped by its index.
    for (int i = 0; i < cart.size(); ++i)
        if (i != lineIndex && cart.at(i).item.itemCode == r.m_itemCode)
            r.m_inUseElsewhere.insert(cart.at(i).uom.uom);

    if (r.m_isStockItem && r.m_availableStock == 0) {
        r.m_opening = Opening::OutOfStock;
        return r;
    }
    const UomDetail *own = r.findOffered(r.m_lineUnit);
    if (!own) {
        r.m_opening = Opening::CurrentUnitUnpriced;
        return r;
    }
    r.m_selected = r.m_lineUnit;
    // Starts from the rate actually charged: a unit listed at 1000 and sold at 900 opens in custom
    // mode at 900, even when the line is not flagged as custom.
    r.m_rate = line.discountedRate;
    // A line sold at a custom rate reopens in custom mode, so that the rate,
    // the cards and the stored unit entry go on telling the same story.
    r.m_custom = line.uom.isCustomRate || line.discountedRate != own->price;
    r.m_quantity = line.quantity;
    r.m_quantityText = QString::number(line.quantity);
    r.m_rateText = plainRate(r.m_rate);
    r.clampQuantity();
    return r;
}

QString UomDialogRules::openingMessage() const
{
    switch (m_opening) {
    case Opening::Open:
        return {};
    case Opening::OutOfStock:
        return QStringLiteral("This item is out of stock!");
    case Opening::NoPricedUnit:
        return QStringLiteral("\"%1\" has no valid price configured for any UOM!").arg(m_itemName);
    case Opening::CurrentUnitUnpriced:
        return QStringLiteral("Current UOM \"%1\" has no valid price!").arg(m_lineUnit);
    }
    return {};
}

int UomDialogRules::openingMessageDurationMs() const
{
    return m_opening == Opening::OutOfStock ? 2000 : 3000;
}

QString UomDialogRules::headerName() const
{
    return m_itemName.isEmpty() ? QStringLiteral("Unnamed Product") : m_itemName;
}

QString UomDialogRules::title() const
{
    if (m_kind == Kind::EditLine)
        return m_isStockItem ? QStringLiteral("EDIT ITEM") : QStringLiteral("EDIT NON-STOCK ITEM");
    return m_isStockItem ? QStringLiteral("SELECT UOM & RATE") : QStringLiteral("NON-STOCK ITEM DETAILS");
}

QString UomDialogRules::stockBadge() const
{
    return m_isStockItem ? Money::formatNumberWithSeparator(m_availableStock) + QStringLiteral(" available")
                         : QStringLiteral("NON-STOCK ITEM - No Stock Tracking");
}

bool UomDialogRules::isInUseElsewhere(const QString &unit) const
{
    return m_inUseElsewhere.contains(unit);
}

// The pointer leads into `m_offered`, so it is valid only as long as this object is. Null means
// that the unit is not offered, or that nothing is selected yet.
const UomDetail *UomDialogRules::findOffered(const QString &unit) const
{
    for (const UomDetail &u : m_offered)
        if (u.uom == unit)
            return &u;
    return nullptr;
}

const UomDetail *UomDialogRules::selectedEntry() const
{
    return findOffered(m_selected);
}

qint64 UomDialogRules::conversionFactor() const
{
    const UomDetail *e = selectedEntry();
    return e ? e->factor() : 1;
}

// No value means unlimited, which is not the same as 0, where nothing can be sold.
std::optional<qint64> UomDialogRules::maxQuantityOf(const UomDetail &unit) const
{
    if (!m_isStockItem)
        return std::nullopt;
    return PosState::getMaxQuantityForUOM(unit, m_availableStock);
}

std::optional<qint64> UomDialogRules::maxQuantity() const
{
    const UomDetail *e = selectedEntry();
    if (!m_isStockItem)
        return std::nullopt;
    // A stock item without a selected unit gets 0 and not "no value", which canIncrease() would
    // take as unlimited.
    return e ? maxQuantityOf(*e) : std::optional<qint64>(0);
}

bool UomDialogRules::isSellable(const UomDetail &unit) const
{
    return unit.price > 0.0 && unit.isSellableUnit() && (!m_isStockItem || PosState::isUOMAllowed(unit, m_availableStock));
}

bool UomDialogRules::isSelectedSellable() const
{
    const UomDetail *e = selectedEntry();
    return e && isSellable(*e);
}

// The line's own unit is never marked as already in the cart, so the cashier can go back to it
// after trying another. A unit refused by isSellable() for whatever reason shows as OutOfStock.
UomDialogRules::CardState UomDialogRules::cardState(const UomDetail &unit) const
{
    if (m_kind == Kind::EditLine && unit.uom != m_lineUnit && isInUseElsewhere(unit.uom))
        return CardState::AlreadyInCart;
    return isSellable(unit) ? CardState::Selectable : CardState::OutOfStock;
}

// selectUnit() already turns such a unit down; canConfirm() and confirmText() test it again on the
// selection itself.
bool UomDialogRules::hasConflict() const
{
    return m_kind == Kind::EditLine && m_selected != m_lineUnit && isInUseElsewhere(m_selected);
}

double UomDialogRules::cardPrice(const UomDetail &unit) const
{
    return m_custom && unit.uom == m_selected ? m_rate : unit.price;
}

// Custom mode alone is not enough: a custom rate equal to the list price shows no second price.
bool UomDialogRules::cardShowsStandardPrice(const UomDetail &unit) const
{
    return m_custom && unit.uom == m_selected && m_rate != unit.price;
}

QString UomDialogRules::cardDetail(const UomDetail &unit) const
{
    const std::optional<qint64> max = maxQuantityOf(unit);
    return QStringLiteral("1 %1 = %2 Pcs • Max: %3")
        .arg(unit.uom)
        .arg(unit.factor())
        .arg(max ? QString::number(*max) : QStringLiteral("Unlimited"));
}

QString UomDialogRules::conversionLine() const
{
    if (!m_isStockItem)
        return QStringLiteral("Non-Stock Item - No stock tracking. Unlimited quantity allowed.");
    return QStringLiteral("Stock: %1 | Conversion: 1 %2 = %3 Pcs")
        .arg(Money::formatNumberWithSeparator(m_availableStock), m_selected)
        .arg(conversionFactor());
}

QString UomDialogRules::maxBadge() const
{
    const std::optional<qint64> max = maxQuantity();
    return max ? QStringLiteral("Max: ") + Money::formatNumberWithSeparator(*max) : QString();
}

// An emptied field leaves no problem text, as typeRate() clears it, so the blank text has to be
// tested as well.
bool UomDialogRules::customRateReads() const
{
    return m_rateProblem.isEmpty() && !m_rateText.trimmed().isEmpty();
}

// Under the standard rate the rate comes from the unit, so the rate field is not considered.
bool UomDialogRules::fieldsRead() const
{
    return m_quantityProblem.isEmpty() && (!m_custom || customRateReads());
}

QString UomDialogRules::totalText() const
{
    return fieldsRead() ? Cents::ugx(total()) : TypedFigure::noFigure();
}

QString UomDialogRules::cardPriceText(const UomDetail &unit) const
{
    if (m_custom && unit.uom == m_selected && !customRateReads())
        return TypedFigure::noFigure();
    return Cents::ugx(cardPrice(unit));
}

// An emptied field counts too, since typeRate() sets its rate to 0. An unreadable text keeps the
// earlier rate and is reported through `m_rateProblem` instead.
bool UomDialogRules::showsRateWarning() const
{
    return m_custom && m_rate <= 0.0;
}

bool UomDialogRules::canIncrease() const
{
    const std::optional<qint64> max = maxQuantity();
    return !max || m_quantity < *max;
}

// The problem texts are tested beside the values because `m_quantity` and `m_rate` keep their last
// good figures while a field cannot be read. Testing the values alone would confirm an amount that
// is not on screen.
bool UomDialogRules::canConfirm() const
{
    // Both dialogs refuse a rate of 0 or less: such a line would be sold for nothing.
    return m_opening == Opening::Open && selectedEntry() && isSelectedSellable() && !hasConflict() && m_rate > 0.0
        && m_quantity >= 1 && m_quantityProblem.isEmpty() && (!m_custom || m_rateProblem.isEmpty());
}

QString UomDialogRules::confirmText() const
{
    // The edit wording looks at the conflict first, then at the rate, and does not ask
    // canConfirm(); "Update" can therefore stand on a button that another rule keeps disabled.
    if (m_kind == Kind::EditLine) {
        if (hasConflict())
            return QStringLiteral("Already in Cart");
        if (m_rate <= 0.0 || (m_custom && !m_rateProblem.isEmpty()))
            return QStringLiteral("Invalid Rate");
        return QStringLiteral("Update");
    }
    if (canConfirm())
        return m_quantity <= 1 ? QStringLiteral("Add to Cart") : QStringLiteral("Add %1 Items").arg(m_quantity);
    return m_custom && (m_rate <= 0.0 || !m_rateProblem.isEmpty()) ? QStringLiteral("Invalid Rate") : QStringLiteral("Add to Cart");
}

// The maximum is applied before the floor of 1, so a maximum of 0 still gives 1, and it is
// isSelectedSellable() that blocks the sale. The text and its problem are rewritten only when the
// quantity changes: 5 under a maximum of 2 becomes 2, while an unreadable text over a quantity
// that fits stays with its reason.
void UomDialogRules::clampQuantity()
{
    const std::optional<qint64> max = maxQuantity();
    qint64 q = m_quantity;
    if (max && q > *max)
        q = *max;
    q = std::max<qint64>(q, 1);
    if (q != m_quantity) {
        m_quantity = q;
        m_quantityText = QString::number(q);
        m_quantityProblem.clear();
    }
}

// Custom mode survives a change of unit, but the rate does not: it restarts from the new unit's
// list price, as a rate typed for a box would be wrong for a piece.
bool UomDialogRules::selectUnit(const QString &unit)
{
    const UomDetail *e = findOffered(unit);
    if (!e || !canSelect(*e))
        return false;
    m_selected = e->uom;
    m_rate = e->price;
    // The field shows the new price; under a custom rate as the cashier reads
    // prices, with thousands commas (typing into it keeps the digits only).
    m_rateText = m_custom ? Cents::format(m_rate) : plainRate(m_rate);
    m_rateProblem.clear();
    clampQuantity();
    return true;
}

// Drops the typed rate for the list price. Without a selected unit the rate stays as it was.
void UomDialogRules::chooseStandardRate()
{
    m_custom = false;
    if (const UomDetail *e = selectedEntry())
        m_rate = e->price;
    m_rateText = plainRate(m_rate);
    m_rateProblem.clear();
    clampQuantity();
}

// Keeps the rate in force as the starting point, so switching modes does not change the total by
// itself.
void UomDialogRules::chooseCustomRate()
{
    m_custom = true;
    m_rateText = plainRate(m_rate);
    m_rateProblem.clear();
    clampQuantity();
}

void UomDialogRules::typeRate(const QString &text)
{
    QString t = text.trimmed();
    // Thousands commas, as the field itself writes a unit's price, are no figure.
    static const QRegularExpression grouped(QStringLiteral("^\\d{1,3}(,\\d{3})+$"));
    // "12,500" becomes 12500, but "12,50" is not grouped in threes and goes on with its comma.
    if (grouped.match(t).hasMatch())
        t.remove(u',');
    // An emptied field is no error in itself; the rate of 0 is what stops canConfirm().
    if (t.isEmpty()) {
        m_rate = 0.0;
        m_rateText.clear();
        m_rateProblem.clear();
        return;
    }
    // Plain digits take effect at once and are written back as a number, so "0750" turns into
    // "750".
    if (t.size() <= TypedFigure::kMaxWholeDigits && std::all_of(t.cbegin(), t.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
        // 0 too: the rate panel says it must be greater than 0.
        const qint64 n = t.toLongLong();
        m_rate = static_cast<double>(n);
        m_rateText = QString::number(n);
        m_rateProblem.clear();
        return;
    }
    // Anything else stays as typed, with its reason, and the rate in force
    // stays: a point, a sign or a letter is never dropped to make a figure.
    const TypedFigure::Reading reading = TypedFigure::read(t, TypedFigure::Kind::Whole);
    if (reading.ok()) { // "+750"
        m_rate = *reading.value;
        m_rateText = QString::number(static_cast<qint64>(*reading.value));
        m_rateProblem.clear();
        return;
    }
    // Stores the text as it was typed, spaces included, and not the trimmed copy.
    m_rateText = text;
    m_rateProblem = reading.problem;
}

void UomDialogRules::typeQuantity(const QString &text)
{
    const TypedFigure::Reading reading = TypedFigure::read(text, TypedFigure::Kind::Whole);
    m_quantityText = text;
    if (!reading.ok()) {
        // The field keeps what was typed and says why; the quantity in force
        // stays, and nothing can be confirmed while the two differ.
        m_quantityProblem = reading.problem;
        return;
    }
    m_quantityProblem.clear();
    const auto n = static_cast<qint64>(*reading.value);
    const std::optional<qint64> max = maxQuantity();
    // Too large a figure is replaced in the field as well: 5 typed under a maximum of 2 shows 2.
    // The floor of 1 covers a maximum of 0.
    if (max && n > *max) {
        m_quantity = std::max<qint64>(*max, 1);
        m_quantityText = QString::number(m_quantity);
        return;
    }
    // A figure below 1 is not raised here; canConfirm() refuses it with its test of `m_quantity`.
    m_quantity = n;
}

void UomDialogRules::decrease()
{
    if (!canDecrease())
        return;
    // Counts from the quantity in force and not from the text, so a step also replaces an
    // unreadable text. The problem is cleared here because clampQuantity() clears it only when it
    // changes the quantity.
    m_quantity -= 1;
    m_quantityText = QString::number(m_quantity);
    m_quantityProblem.clear();
    clampQuantity();
}

void UomDialogRules::increase()
{
    if (!canIncrease())
        return;
    m_quantity += 1;
    m_quantityText = QString::number(m_quantity);
    m_quantityProblem.clear();
    clampQuantity();
}

UomDetail UomDialogRules::makeUnitEntry() const
{
    const UomDetail *e = selectedEntry();
    // Falls back to the first offered unit, or to an empty entry when there is none. Neither
    // reaches the cart, since canConfirm() requires a selected unit.
    if (!e && !m_offered.isEmpty())
        e = &m_offered.first();
    if (!e)
        return {};
    UomDetail out = *e;
    if (m_custom) {
        // At 900 for a unit listed at 1000 the entry gets price 900 and standard price 1000.
        out.price = m_rate;
        out.isCustomRate = true;
        out.standardPrice = e->price;
    } else {
        // Reset explicitly, as the copied entry may carry both values from an earlier custom rate.
        out.isCustomRate = false;
        out.standardPrice = 0.0;
    }
    return out;
}

// Negative when the update takes more from the shelf: a line of 2 boxes of 12 changed to 30 single
// pieces gives 24 - 30 = -6.
qint64 UomDialogRules::stockDifference() const
{
    const UomDetail *e = selectedEntry();
    const qint64 factor = e ? e->factor() : 1;
    return m_lineUnits - m_quantity * factor;
}

bool UomDialogRules::addTo(PosState &state) const
{
    if (m_kind != Kind::AddItem || !canConfirm())
        return false;
    // Looked up again by code, since the item may have left the catalogue since the opening; then
    // nothing is added.
    const int index = state.indexOfItem(m_itemCode);
    if (index < 0)
        return false;
    // The record as it is now: the stock may have moved while the dialog was open.
    const ItemRecord item = state.items().at(index);
    return state.addToCart(item, makeUnitEntry(), m_quantity);
}

bool UomDialogRules::updateIn(PosState &state) const
{
    if (m_kind != Kind::EditLine || !canConfirm())
        return false;
    // Hands over the item code and the unit the line had at opening together with its index, and
    // the newly chosen unit apart from them in the entry.
    return state.updateCartLine(m_lineIndex, m_itemCode, m_lineUnit, makeUnitEntry(), m_quantity, m_rate);
}
