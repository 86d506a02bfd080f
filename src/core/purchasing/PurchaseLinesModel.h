#pragma once

#include "core/purchasing/NewPurchase.h"

#include <QAbstractListModel>

// The lines of a new purchase, one row each, with the texts their quantity,
// rate and item search fields show. A field's text is rewritten only when the
// line changes from outside (plus, minus, a unit, an item) or when the field
// is left; what is typed stays as typed, and reaches the line when it reads as
// a plain number above 0; otherwise the field says why and the step waits.
class PurchaseLinesModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        QtyTextRole = Qt::UserRole + 1,
        RateTextRole,
        SearchTextRole,
        AmountRole,
        UomRole,
        HasItemRole,
        QtyProblemRole,  // why the quantity text is no figure; empty when it is the line's
        RateProblemRole, // the same for the rate
    };

    struct Update
    {
        std::optional<QString> itemCode;
        std::optional<QString> itemName;
        std::optional<double> qty;
        std::optional<double> rate;
        std::optional<QString> uom;
        std::optional<PurchaseItem> originalItem;
    };

    explicit PurchaseLinesModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    const QList<EditablePurchaseItem> &lines() const { return m_lines; }
    const EditablePurchaseItem &line(int row) const { return m_lines.at(row); }
    QString qtyText(int row) const { return m_texts.at(row).qty; }
    QString rateText(int row) const { return m_texts.at(row).rate; }
    QString searchText(int row) const { return m_texts.at(row).search; }
    double subtotal() const { return NewPurchase::subtotal(m_lines); }

    void addNewItemRow();
    void removeItemRow(int row);
    // Changes the line in the fixed order code, name, qty, rate, unit (re-rating
    // from the chosen item), item; the fields then show the line.
    void updateCartItem(int row, const Update &update);
    void chooseItem(int row, const PurchaseItem &item);
    // The search's clear button: no code, no name, rate 0; item and unit stay.
    void clearItem(int row);
    void setSearchText(int row, const QString &text);
    void increment(int row);
    void decrement(int row);
    void pickUom(int row, const QString &uom);
    // What is typed: the line follows a plain number above 0 (no sign, no
    // exponent), the text stays as typed, and a text that is no such number
    // says why beside the field.
    void typeQuantity(int row, const QString &text);
    void typeRate(int row, const QString &text);
    // The field was left: a figure is written as the line holds it; a text
    // that is none stays with its reason.
    void finishEditing(int row);
    QString qtyProblem(int row) const;
    QString rateProblem(int row) const;
    // Every field shows its line's figure: nothing goes on while one does not.
    bool allShown() const;

    QStringList offeredUnits(int row) const;
    static QString getValidUOM(const EditablePurchaseItem &line, const QStringList &offered);

Q_SIGNALS:
    void linesChanged();

private:
    struct Texts
    {
        QString search;
        QString qty = QStringLiteral("1");
        QString rate;
    };
    static std::optional<double> readTyped(const QString &text);
    void apply(int row, const Update &update);
    void syncTexts(int row);
    void changedRow(int row);

    QList<EditablePurchaseItem> m_lines;
    QList<Texts> m_texts;
};
