#pragma once

#include "core/transfers/StockSelectItem.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// One row of the material request form.
struct MaterialRequestItem
{
    QString itemCode;              // empty while no item is chosen
    qint64 qty = 1;                // in the row's unit; never below 1
    QString uom;                   // empty until an item is chosen
    double conversionFactor = 1.0; // stock units in one `uom`
    QString baseUom = QStringLiteral("Nos");

    bool isValid() const { return !itemCode.isEmpty() && qty > 0; }
};

// One row of the material transfer form: no factor, no base unit.
struct MaterialTransferItem
{
    QString itemCode;
    qint64 qty = 1;
    QString uom;

    bool isValid() const { return !itemCode.isEmpty() && qty > 0; }
};

// The fields an update of a row sets; the others stay.
struct StockRowUpdate
{
    std::optional<QString> itemCode;
    std::optional<QString> uom;
    std::optional<qint64> qty;
    std::optional<double> conversionFactor;
    std::optional<QString> baseUom;
};

// The item rows of a request or transfer form, tested against the form's
// stock items. The transfer form's rows keep no factor and no base unit:
// updates of those are ignored there.
class StockRowListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Roles {
        ItemCodeRole = Qt::UserRole + 1,
        QtyRole,
        UomRole,
        SufficientRole, // an item is chosen and the stock covers the quantity
        ShownStockRole, // the stock in the row's unit (the source's when one is set); 0 without an item
        ListedRole,     // false when the source's stock of the row's item is not listed
        QtyTextRole,    // what the row's quantity field shows
        QtyProblemRole, // why that text is no quantity; empty when it is the row's
    };

    StockRowListModel(const QList<StockSelectItem> &stockItems, bool keepsConversion, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    void addNewItemRow();
    void removeItemRow(int row);
    // An update with a quantity also writes it into the row's quantity text.
    void updateCartItem(int row, const StockRowUpdate &update);
    // Typing in a row's quantity field: the text is kept as typed; a whole
    // number above 0 becomes the row's quantity, anything else leaves the
    // quantity as it was and the row says why beside the field.
    void typeQuantity(int row, const QString &text);
    QString qtyText(int row) const;
    QString qtyProblem(int row) const;
    // The first row whose quantity field shows no quantity: nothing is sent
    // while there is one.
    std::optional<int> firstRefusedRow() const;
    // The stock items changed (loaded): every row's status follows.
    void stockItemsChanged();

    const QList<MaterialRequestItem> &items() const { return m_items; }
    QList<MaterialTransferItem> transferItems() const;
    const MaterialRequestItem &item(int row) const { return m_items.at(row); }
    const StockSelectItem &stockItemOf(int row) const;
    bool isSufficient(int row) const;
    // The stock a row's item has where it is taken from, in the row's unit:
    // the source warehouse's once one is set, else the form's figure; 0 when
    // the source's is not listed.
    double shownStock(int row) const;
    // Whether the form has a figure for the row where it is taken from: false
    // only for a chosen item whose list does not name the source warehouse.
    // Such a row is neither sufficient nor refused here; the server checks it.
    bool isListed(int row) const;
    // The transfer form's source warehouse; none before one is chosen.
    void setSource(std::optional<StockSource> source);
    const std::optional<StockSource> &source() const { return m_source; }
    bool keepsConversion() const { return m_keepsConversion; }

    // Rows that name an item (the summary card); valid rows and their
    // quantities totalled per unit, never added across units (the footer:
    // "15", or "10 Pcs + 5 Dozen").
    int chosenCount() const;
    int validCount() const;
    QString validQuantityText() const;

    // A quantity field's text as a quantity: a whole number above 0, else nothing.
    static std::optional<qint64> readQuantity(const QString &text);
    // "Stock: 3 Box", "Stock: 32.5 Dozen": cut to two decimals, never
    // rounded up, with a comma between thousands; "Nos" when the unit is empty.
    static QString stockText(double shownStock, const QString &uom);
    // What a row or a suggestion shows for a source whose stock is not listed.
    static QString notListedText() { return QStringLiteral("No stock listed"); }
    // An available quantity as the forms write it: "1,250", "32.5", "0.83".
    static QString availableText(double available);
    // A unit option: the unit alone at factor 1, else "Box (12.00x)".
    static QString uomOptionText(const QString &uom, double factor);

Q_SIGNALS:
    // The rows changed in a way the footer reads.
    void rowsChanged();

private:
    const QList<StockSelectItem> &m_stockItems;
    bool m_keepsConversion;
    QList<MaterialRequestItem> m_items;
    QStringList m_qtyTexts; // one per row, what its quantity field shows
    std::optional<StockSource> m_source;
};

// The checks and bodies of both forms.
namespace StockRequestRules {

// "Insufficient stock for A. Available: 2.50 Box" for the first valid row
// above its item's stock (in the source warehouse when one is given); nothing
// when all pass. Rows of an item not in the list pass, and so do rows whose
// item lists no stock in the source (the server checks those); rows of one
// item are not added together. The available figure is cut, never rounded up.
std::optional<QString> insufficientStock(const QList<MaterialRequestItem> &rows,
                                         const QList<StockSelectItem> &stockItems,
                                         const std::optional<StockSource> &source = std::nullopt);

} // namespace StockRequestRules
