#pragma once

#include "core/catalogue/ItemRecord.h"
#include "core/pos/CartItem.h"

#include <QList>
#include <QSet>
#include <QString>
#include <optional>

// The working state and the rules of the two unit-and-rate dialogs of the
// selling page: the one that adds a catalogue item to the cart and the one
// that edits a cart line. The dialogs only show this state and forward the
// cashier's input to it; every rule (which units are offered and sellable,
// the maximum quantity, the custom rate, what the confirm button says and
// whether it works) lives here, so it is tested without widgets.
//
// Every control clamps the quantity to the selected unit's maximum, and never
// below 1: a cart line of no units sells nothing.
class PosState;

class UomDialogRules
{
public:
    enum class Kind { AddItem, EditLine };
    enum class Opening {
        Open,
        OutOfStock,          // a stock item with nothing on the shelf
        NoPricedUnit,        // add: no unit priced above 0
        CurrentUnitUnpriced, // edit: the line's own unit is no longer priced
    };
    enum class CardState { Selectable, OutOfStock, AlreadyInCart };

    // The add dialog for a catalogue record (with its local stock).
    static UomDialogRules forItem(const ItemRecord &item);
    // The dialog for line `lineIndex` of `cart`; `shelfStock` is the stock of
    // the line's item on the shelf now (the catalogue record's local stock).
    static UomDialogRules forCartLine(const QList<CartItem> &cart, int lineIndex, qint64 shelfStock);

    Kind kind() const { return m_kind; }
    Opening opening() const { return m_opening; }
    // The notification shown instead of the dialog, empty when it opens.
    QString openingMessage() const;
    int openingMessageDurationMs() const;

    // ---- fixed at opening
    bool isStockItem() const { return m_isStockItem; }
    // The add dialog: the item's stock. The line dialog: the item's stock plus
    // what the line itself holds, the stock the line could use.
    qint64 availableStock() const { return m_availableStock; }
    const QList<UomDetail> &offeredUnits() const { return m_offered; }
    QString itemCode() const { return m_itemCode; }
    QString headerName() const; // "Unnamed Product" when the item has no name
    QString title() const;
    QString stockBadge() const;
    int lineIndex() const { return m_lineIndex; }
    QString lineUnit() const { return m_lineUnit; }
    bool isInUseElsewhere(const QString &unit) const;
    // Whether the units list is shown: always for a stock item, otherwise
    // only when there is a choice.
    bool showsUnitList() const { return m_isStockItem || m_offered.size() > 1; }

    // ---- working state
    QString selectedUnit() const { return m_selected; }
    double rate() const { return m_rate; }
    bool isCustomMode() const { return m_custom; }
    qint64 quantity() const { return m_quantity; }
    QString rateText() const { return m_rateText; }
    QString quantityText() const { return m_quantityText; }
    // Why a field's text is no figure ("Whole numbers only"); empty while it
    // is the figure in force. Nothing is confirmed while either says something.
    QString quantityProblem() const { return m_quantityProblem; }
    QString rateProblem() const { return m_rateProblem; }

    // ---- derived
    // The first offered unit with the selected name, none when no unit matches.
    const UomDetail *selectedEntry() const;
    qint64 conversionFactor() const;
    // No maximum for a non-stock item.
    std::optional<qint64> maxQuantity() const;
    std::optional<qint64> maxQuantityOf(const UomDetail &unit) const;
    // Priced above 0 and, for a stock item, covered by the available stock.
    bool isSellable(const UomDetail &unit) const;
    bool isSelectedSellable() const;
    CardState cardState(const UomDetail &unit) const;
    bool canSelect(const UomDetail &unit) const { return cardState(unit) == CardState::Selectable; }
    // The line dialog: the selected unit is another line's unit of the same item.
    bool hasConflict() const;
    double total() const { return m_rate * static_cast<double>(m_quantity); }
    // The total as shown beside the fields: no figure ("—") while the quantity
    // or the custom rate field shows a text that is none, so that the total
    // never counts a value other than the one on screen.
    QString totalText() const;
    // A card's price as shown; the selected card under a custom rate follows
    // the rate field the same way.
    QString cardPriceText(const UomDetail &unit) const;
    // Both fields in force show a figure (an emptied custom rate shows none).
    bool fieldsRead() const;
    // The price a unit card shows, and whether it adds the struck-through list price.
    double cardPrice(const UomDetail &unit) const;
    bool cardShowsStandardPrice(const UomDetail &unit) const;
    QString cardDetail(const UomDetail &unit) const; // "1 Box = 12 Pcs • Max: 2"
    QString conversionLine() const;                  // "Stock: 30 | Conversion: 1 Box = 12 Pcs"
    QString maxBadge() const;                        // "Max: 2", empty for a non-stock item
    bool showsRateWarning() const;                   // "Rate must be greater than 0"
    bool canDecrease() const { return m_quantity >= 2; }
    bool canIncrease() const;
    bool canConfirm() const;
    QString confirmText() const;

    // ---- the cashier's input
    // Selects a unit whose card can be selected; false (and nothing changes) otherwise.
    bool selectUnit(const QString &unit);
    void chooseStandardRate();
    void chooseCustomRate();
    void typeRate(const QString &text);
    void typeQuantity(const QString &text);
    void decrease();
    void increase();

    // ---- the result
    // The unit entry the cart line gets: every key of the selected entry and,
    // under a custom rate, that rate as `price` with `is_custom_rate` and the
    // list price as `standard_price`.
    UomDetail makeUnitEntry() const;
    // The line dialog: stock units given back to the shelf by the update (old
    // quantity times old factor less new quantity times new factor).
    qint64 stockDifference() const;

    // Confirming. The add dialog hands the choice to the cart (which checks the
    // stock of the catalogue record as it is now); the line dialog updates its
    // line in place. Each returns whether the cart changed.
    bool addTo(PosState &state) const;
    bool updateIn(PosState &state) const;

    // The rate as the custom-rate field writes it: a whole number, no commas.
    static QString plainRate(double rate);

private:
    bool customRateReads() const;
    UomDialogRules() = default;
    void clampQuantity();
    const UomDetail *findOffered(const QString &unit) const;

    Kind m_kind = Kind::AddItem;
    Opening m_opening = Opening::Open;
    QString m_itemCode;
    QString m_itemName;
    bool m_isStockItem = true;
    qint64 m_availableStock = 0;
    QList<UomDetail> m_offered;
    QSet<QString> m_inUseElsewhere;
    int m_lineIndex = -1;
    QString m_lineUnit;
    qint64 m_lineUnits = 0; // stock units the edited line holds

    QString m_selected;
    double m_rate = 0.0;
    bool m_custom = false;
    qint64 m_quantity = 1;
    QString m_rateText;
    QString m_quantityText = QStringLiteral("1");
    QString m_quantityProblem;
    QString m_rateProblem;
};
