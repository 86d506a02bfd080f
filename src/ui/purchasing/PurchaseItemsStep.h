#pragma once

#include <QPersistentModelIndex>
#include <QStyledItemDelegate>
#include <QWidget>
#include <optional>

class ItemSuggestionModel;
class PurchaseLinesModel;
class QComboBox;
class QCompleter;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QToolButton;
struct PurchaseItem;

// The three ways a purchase line is laid out, by the window's width.
enum class PurchaseLineLayout { Wide, Medium, Narrow };
PurchaseLineLayout purchaseLineLayoutFor(int windowWidth);

// One purchase line's fields: item block and search, quantity with minus and
// plus, rate, unit and amount. Everything it shows comes from the line model;
// everything the user does goes to the line model.
class PurchaseLineEditor : public QWidget
{
    Q_OBJECT
public:
    PurchaseLineEditor(PurchaseLinesModel &lines, ItemSuggestionModel &suggestions, const QModelIndex &index, QWidget *parent);

    void setLayoutMode(PurchaseLineLayout mode);
    // Shows the line; a field's text is replaced only when the line's text differs.
    void sync();

    QLineEdit *searchField() const { return m_search; }
    QCompleter *completer() const { return m_completer; }
    QLineEdit *quantityField() const { return m_qty; }
    QLineEdit *rateField() const { return m_rate; }
    // Under each field: why its text is no figure; hidden while it is the line's.
    QLabel *quantityReason() const { return m_qtyReason; }
    QLabel *rateReason() const { return m_rateReason; }
    QToolButton *minusButton() const { return m_minus; }
    QToolButton *plusButton() const { return m_plus; }
    QComboBox *unitSelector() const { return m_uom; }
    QLabel *amountLabel() const { return m_amount; }
    QLabel *positionLabel() const { return m_pos; }
    QToolButton *deleteButton() const { return m_delete; }

private:
    int row() const { return m_index.isValid() ? m_index.row() : -1; }
    void showSuggestions(const QString &text);

    PurchaseLinesModel &m_lines;
    ItemSuggestionModel &m_suggestions;
    QPersistentModelIndex m_index;
    PurchaseLineLayout m_mode = PurchaseLineLayout::Wide;
    QLabel *m_pos;
    QLabel *m_name;
    QLabel *m_code;
    QLabel *m_selectItem;
    QLineEdit *m_search;
    QAction *m_clear;
    QCompleter *m_completer;
    QWidget *m_qtyBox;
    QToolButton *m_minus;
    QLineEdit *m_qty;
    QToolButton *m_plus;
    QLineEdit *m_rate;
    QComboBox *m_uom;
    QLabel *m_amount;
    QToolButton *m_delete;
    QLabel *m_qtyCaption;
    QLabel *m_rateCaption;
    QLabel *m_uomCaption;
    QLabel *m_amountCaption;
    QLabel *m_totalCaption;
    QLabel *m_lineTotal;
    QLabel *m_qtyReason;
    QLabel *m_rateReason;
};

// Opens a line editor on every row of the lines view and keeps it in step.
class PurchaseLineDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    PurchaseLineDelegate(PurchaseLinesModel &lines, ItemSuggestionModel &suggestions, QObject *parent);

    void setLayoutMode(PurchaseLineLayout mode);
    PurchaseLineLayout layoutMode() const { return m_mode; }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    PurchaseLinesModel &m_lines;
    ItemSuggestionModel &m_suggestions;
    PurchaseLineLayout m_mode = PurchaseLineLayout::Wide;
};

// The items step of the new purchase: the lines of the purchase with their
// total, or the panel that says the catalogue has not loaded.
class PurchaseItemsStep : public QWidget
{
    Q_OBJECT
public:
    PurchaseItemsStep(PurchaseLinesModel &lines, const QList<PurchaseItem> &catalogue, QWidget *parent = nullptr);

    void setItemsError(const std::optional<QString> &error);
    void setLayoutMode(PurchaseLineLayout mode);
    QListView *view() const { return m_view; }
    PurchaseLineEditor *editorAt(int row) const;
    ItemSuggestionModel &suggestions() const { return *m_suggestionModel; }

Q_SIGNALS:
    void refreshRequested();
    void goBackRequested();

private:
    void redraw();
    void openEditors();

    PurchaseLinesModel &m_lines;
    ItemSuggestionModel *m_suggestionModel;
    PurchaseLineDelegate *m_delegate;
    QStackedWidget *m_stack;
    QLabel *m_error = nullptr;
    QLabel *m_badge = nullptr;
    QStackedWidget *m_lineArea = nullptr;
    QListView *m_view = nullptr;
    QWidget *m_totalPanel = nullptr;
    QLabel *m_total = nullptr;
};
