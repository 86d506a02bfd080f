#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>

// One invoice item as the sales return dialog offers it: what was sold, what
// came back already and how much this return takes (0 <= qty <= maxReturnable).
// Returns are made in whole units: maxReturnable is the whole units left, so
// qty never holds a fraction, and a line with less than one unit left is not
// returnable.
struct ReturnItemRow
{
    QJsonValue itemCode;     // the item's item_code, unchanged
    QJsonValue itemName;     // may be null
    double originalQty = 0.0;
    double returnedQty = 0.0;
    double qty = 0.0;        // chosen for this return
    double rate = 0.0;
    QJsonValue batchNo;      // may be null
    double maxReturnable = 0.0;

    bool isReturnable() const { return maxReturnable > 0.0; }
    // What the return line posts: whole units at the rate cut to a whole number.
    double subtotal() const;
};

// The choice of a sales return: one row per item of the invoice, in the
// invoice's order, built once from the invoice record.
class SalesReturnSelection
{
public:
    SalesReturnSelection() = default;
    explicit SalesReturnSelection(const QJsonObject &invoice);

    const QList<ReturnItemRow> &rows() const { return m_rows; }
    // At least one row has something left to return.
    bool hasReturnableItems() const;

    // Moves one row's qty by `change` (+1 or -1), kept within 0..maxReturnable.
    // A bad index does nothing.
    void changeQuantity(int index, int change);
    void returnAll();
    void clearAll();

    int selectedCount() const;        // rows with qty > 0
    double totalReturnAmount() const; // sum of qty x rate

    // The return lines handed to the opener: {item_code, qty, rate[, batch_no]},
    // qty and rate as whole numbers cut toward zero, batch_no only when the
    // item has one (an empty text is kept). A row whose chosen quantity is
    // below one whole unit gives no line: a zero quantity cannot be returned.
    QJsonArray returnLines() const;

private:
    QList<ReturnItemRow> m_rows;
};
