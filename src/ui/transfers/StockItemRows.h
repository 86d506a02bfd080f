#pragma once

#include <QListView>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>
#include <QWidget>

class ElidedLabel;
class QComboBox;
class QCompleter;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class StockItemLoader;
class StockRowListModel;
class StockSuggestionModel;

// The editor of one item row: number, item search with suggestions, unit,
// − quantity +, stock box and remove. It edits the row through the model and
// shows what the model holds after each change.
class StockRowEditor : public QWidget
{
    Q_OBJECT
public:
    StockRowEditor(StockRowListModel &rows, const StockItemLoader &items, QWidget *parent);
    ~StockRowEditor() override;

    // Draws the row at `index` (its number, texts and status).
    void showRow(const QModelIndex &index);
    int row() const { return m_index.row(); }

    // The row's search text changed (typing or clearing): suggest.
    void suggest(const QString &typed);
    void chooseItem(const QString &itemCode);
    void clearItem();

    QLineEdit *searchField() const { return m_search; }
    // The chosen item's name under the field; empty while none is chosen or it is its code.
    ElidedLabel *itemNameLabel() const { return m_itemName; }
    QComboBox *uomBox() const { return m_uom; }
    QLabel *fixedUomBox() const { return m_fixedUom; }
    QLineEdit *qtyField() const { return m_qty; }
    // Why the quantity field's text is no quantity; hidden while it is one.
    QLabel *qtyProblemLabel() const { return m_qtyProblem; }
    QPushButton *minusButton() const { return m_minus; }
    QPushButton *plusButton() const { return m_plus; }
    QLabel *stockLabel() const { return m_stock; }
    QLabel *statusLabel() const { return m_status; }
    // "in <warehouse>" under the figure once a transfer's source is chosen.
    ElidedLabel *stockWhereLabel() const { return m_where; }
    QLabel *numberBadge() const { return m_number; }
    QToolButton *removeButton() const { return m_remove; }
    QCompleter *completer() const { return m_completer; }
    StockSuggestionModel *suggestions() const { return m_suggestions; }

private:
    void rebuildUoms();
    void fitQuantityField(const QString &text);

    StockRowListModel &m_rows;
    const StockItemLoader &m_items;
    QPersistentModelIndex m_index;
    StockSuggestionModel *m_suggestions;
    QCompleter *m_completer;
    QLabel *m_number;
    QLineEdit *m_search;
    ElidedLabel *m_itemName;
    QComboBox *m_uom;
    QLabel *m_fixedUom;
    QPushButton *m_minus;
    QLineEdit *m_qty;
    QLabel *m_qtyProblem;
    QPushButton *m_plus;
    QLabel *m_stock;
    QLabel *m_status;
    ElidedLabel *m_where;
    QToolButton *m_remove;
    bool m_updating = false;
};

// Paints each row's card (red border when the stock does not cover it) and
// puts a StockRowEditor on it.
class StockRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    StockRowDelegate(StockRowListModel &rows, const StockItemLoader &items, QObject *parent = nullptr);

    static constexpr int kRowHeight = 84;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *, QAbstractItemModel *, const QModelIndex &) const override {}
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    StockRowListModel &m_rows;
    const StockItemLoader &m_items;
};

// The rows of a form: the model shown with an editor on every row.
class StockItemRowsView : public QListView
{
    Q_OBJECT
public:
    StockItemRowsView(StockRowListModel &rows, const StockItemLoader &items, QWidget *parent = nullptr);

    StockRowEditor *editorAt(int row) const;

private:
    void openEditors(int first, int last);

    StockRowListModel &m_rows;
};
