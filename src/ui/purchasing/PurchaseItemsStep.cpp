/*
 * Edits the lines of a purchase in a list whose rows are live editor widgets, not painted items.
 * The lines model holds the data: an editor sends each edit and click to it, and sync copies the
 * model's state back into the fields. The delegate creates the editors, gives the rows their
 * heights and refreshes an editor when the view asks. The step keeps an editor open on each row,
 * switches between the error page, the empty notice and the list, and updates the total when the
 * lines change. The window's width selects one of three arrangements of the same widgets.
 */
#include "ui/purchasing/PurchaseItemsStep.h"
#include "core/format/Counted.h"

#include "core/format/Decimal.h"
#include "core/format/Cents.h"
#include "core/platform/Logging.h"
#include "ui/purchasing/ProcurementDelegates.h"
#include "core/purchasing/ProcurementModels.h"
#include "core/purchasing/PurchaseLinesModel.h"
#include "ui/style/Icons.h"
#include "ui/style/Palette.h"
#include "ui/widgets/FigureReason.h"
#include "core/format/TypedFigure.h"

#include <QAbstractProxyModel>
#include <QComboBox>
#include <QCompleter>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The floor for the amount box, used when it is built and again in sync, so a short figure does
// not make the box narrower than this.
constexpr int kLeastAmountWidth = 110;

// The caller's style comes after the defaults in one sheet, so a chip that names its own
// background overrides the transparent one. Plain text keeps an item name with angle brackets from
// being read as markup.
QLabel *label(QWidget *parent, const QString &text, const QString &style, const QString &name = {})
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setStyleSheet(QStringLiteral("font-family: Inter; background: transparent; ") + style);
    if (!name.isEmpty())
        l->setObjectName(name);
    return l;
}

// Shared by the search, quantity and rate fields, so that a change here reaches all three.
const QString kField = Palette::sheet(QStringLiteral("QLineEdit { font-family: Inter; font-size: 14px; padding: 6px 8px; border: 1px solid @slate300;"
                                      " border-radius: 8px; background: white; color: @slate800; }"
                                      "QLineEdit:focus { border: 2px solid @navy; }"));

QToolButton *roundButton(QWidget *parent, const QString &text, const QString &name)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    // Without focus of its own, the button leaves the cursor in the field being typed in, and a
    // click on it does not by itself end the editing there.
    b->setFocusPolicy(Qt::NoFocus);
    b->setCursor(Qt::PointingHandCursor);
    b->setFixedSize(30, 30);
    b->setStyleSheet(Palette::sheet(QStringLiteral("QToolButton { background: @slate100; border: 1px solid @slate300; border-radius: 8px;"
                                    " font-family: Inter; font-size: 16px; font-weight: 700; color: @navy; }")));
    return b;
}

// The amount as the shortest plain decimal that reads back as the same number, with at least one decimal.
QString amountText(double amount)
{
    // A text of 1500 has no point and becomes UGX 1500.0, while 12.25 stays as it is and becomes
    // UGX 12.25.
    QString t = Decimal::text(amount);
    if (!t.contains(QLatin1Char('.')))
        t += QStringLiteral(".0");
    return QStringLiteral("UGX ") + t;
}

// A field with the line under it that says why its text is no figure; the
// line keeps its room when hidden, so the field never moves.
QVBoxLayout *withReason(QWidget *field, QLabel *reason)
{
    // The column has no parent yet; the layout it is added to takes it over. clearLayout deletes
    // it when the arrangement changes, and the field and its reason live on as children of the
    // editor.
    auto *col = new QVBoxLayout;
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(1);
    col->addWidget(field);
    col->addWidget(reason);
    return col;
}

// Takes a layout apart without touching its widgets: deleting an item frees the item or the nested
// layout, while the widgets remain children of the editor and can be laid out again. The row of
// buttons inside the quantity box is not reached, because that layout belongs to the box and not
// to the one being cleared.
void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QLayout *child = item->layout())
            clearLayout(child);
        delete item;
    }
}

} // namespace

// The limits belong to the wider arrangement: 1200 is Wide, 1199 and 800 are Medium, 799 is
// Narrow.
PurchaseLineLayout purchaseLineLayoutFor(int windowWidth)
{
    if (windowWidth >= 1200)
        return PurchaseLineLayout::Wide;
    return windowWidth >= 800 ? PurchaseLineLayout::Medium : PurchaseLineLayout::Narrow;
}

// The lines and the suggestions are used by reference and must outlive the editor; the suggestion
// model is shared by the editors of all rows. The quantity box has to be initialised before the
// two buttons and the field that take it as parent, and C++ does this in the order the members are
// declared in the class, not in the order written here.
PurchaseLineEditor::PurchaseLineEditor(PurchaseLinesModel &lines, ItemSuggestionModel &suggestions, const QModelIndex &index,
                                       QWidget *parent)
    : QWidget(parent)
    , m_lines(lines)
    , m_suggestions(suggestions)
    , m_index(index)
    , m_pos(label(this, QString(), Palette::sheet(QStringLiteral("font-size: 13px; font-weight: 700; color: white; background: @navy;"
                                                  " border-radius: 13px;")), QStringLiteral("LinePosition")))
    , m_name(label(this, QString(), Palette::sheet(QStringLiteral("font-size: 14px; font-weight: 700; color: @slate800;")), QStringLiteral("LineItemName")))
    , m_code(label(this, QString(), Palette::sheet(QStringLiteral("font-size: 11px; color: @navy; background: @indigo100; border-radius: 6px; padding: 1px 6px;")),
                   QStringLiteral("LineItemCode")))
    , m_selectItem(label(this, QStringLiteral("Select item"), Palette::sheet(QStringLiteral("font-size: 14px; font-style: italic; color: @slate400;"))))
    , m_search(new QLineEdit(this))
    , m_completer(new QCompleter(this))
    , m_qtyBox(new QWidget(this))
    , m_minus(roundButton(m_qtyBox, QStringLiteral("−"), QStringLiteral("MinusButton")))
    , m_qty(new QLineEdit(m_qtyBox))
    , m_plus(roundButton(m_qtyBox, QStringLiteral("+"), QStringLiteral("PlusButton")))
    , m_rate(new QLineEdit(this))
    , m_uom(new QComboBox(this))
    , m_amount(label(this, QString(), Palette::sheet(QStringLiteral("font-size: 13px; font-weight: 700; color: @navy; background: @navyTint;"
                                                     " border-radius: 8px; padding: 6px 8px;")), QStringLiteral("LineAmount")))
    , m_delete(new QToolButton(this))
    , m_qtyCaption(label(this, QString(), Palette::sheet(QStringLiteral("font-size: 11px; font-weight: 600; color: @slate500;"))))
    , m_rateCaption(label(this, QStringLiteral("Rate"), Palette::sheet(QStringLiteral("font-size: 11px; font-weight: 600; color: @slate500;"))))
    , m_uomCaption(label(this, QString(), Palette::sheet(QStringLiteral("font-size: 11px; font-weight: 600; color: @slate500;"))))
    , m_amountCaption(label(this, QStringLiteral("Amount"), Palette::sheet(QStringLiteral("font-size: 11px; font-weight: 600; color: @slate500;"))))
    , m_totalCaption(label(this, QStringLiteral("Line Total"), Palette::sheet(QStringLiteral("font-size: 13px; font-weight: 600; color: @slate600;"))))
    , m_lineTotal(label(this, QString(), Palette::sheet(QStringLiteral("font-size: 15px; font-weight: 800; color: @navy;")), QStringLiteral("LineTotal")))
    , m_qtyReason(FigureReason::make(this, QStringLiteral("QuantityReason")))
    , m_rateReason(FigureReason::make(this, QStringLiteral("RateReason")))
{
    for (QLabel *reason : {m_qtyReason, m_rateReason}) {
        QFont f = reason->font();
        f.setPixelSize(11);
        reason->setFont(f);
        // The height is fixed from the small font just set, so the line takes the same room with
        // or without a text.
        reason->setFixedHeight(QFontMetrics(f).height());
        QSizePolicy policy = reason->sizePolicy();
        policy.setHorizontalPolicy(QSizePolicy::Ignored); // as wide as its field, never wider
        reason->setSizePolicy(policy);
    }
    // Each field is as wide as the longest reason it may show under it.
    int reasonWidth = 0;
    // Gives the rate field its least width further down. If the longest reason measures 134
    // pixels, this ends at 140 and the field is at least 140 wide; if none passes 74, the floor of
    // 80 applies there.
    for (const QString &text : TypedFigure::reasons())
        reasonWidth = std::max(reasonWidth, QFontMetrics(m_rateReason->font()).horizontalAdvance(text) + 6);
    setObjectName(QStringLiteral("PurchaseLineEditor"));
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("#PurchaseLineEditor { background: white; }"));
    m_pos->setFixedSize(26, 26);
    m_pos->setAlignment(Qt::AlignCenter);
    m_name->setWordWrap(true);
    // A long name wraps, but only within this height, as the row heights in sizeHint are fixed
    // numbers and do not follow the text.
    m_name->setMaximumHeight(40);

    m_search->setObjectName(QStringLiteral("ItemSearch"));
    m_search->setPlaceholderText(QStringLiteral("Search item by name or code..."));
    m_search->setStyleSheet(kField);
    m_search->addAction(Icons::icon(Icons::Glyph::Search, 16, QColor(Palette::slate400)), QLineEdit::LeadingPosition);
    m_clear = m_search->addAction(Icons::icon(Icons::Glyph::Close, 14, QColor(Palette::slate500)), QLineEdit::TrailingPosition);
    m_clear->setObjectName(QStringLiteral("ClearSearch"));
    m_clear->setVisible(false);
    m_completer->setModel(&m_suggestions);
    // The completer shows the model's rows as they are and filters nothing. The matching is done
    // by the model itself, through setSearch in showSuggestions.
    m_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    // The completer is tied to the field by setWidget and not by the field's own setCompleter, so
    // it neither opens by itself nor writes the chosen text into the field; both are done by the
    // handlers below.
    m_completer->setWidget(m_search);
    m_completer->setMaxVisibleItems(5);
    auto *popup = new QListView;
    popup->setUniformItemSizes(true);
    popup->setMinimumWidth(350);
    popup->setMaximumHeight(300);
    // The completer takes ownership of the list, which has no parent until then. It also gives the
    // list its model and a delegate of its own, so the delegate for suggestions must be set after
    // this call.
    m_completer->setPopup(popup);
    popup->setItemDelegate(new ItemSuggestionDelegate(popup));
    // textEdited fires only for what the user types, not for setText, so the texts written by sync
    // do not come back here as edits. The quantity and rate fields rely on the same.
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_lines.setSearchText(row(), text);
        showSuggestions(text);
    });
    connect(m_clear, &QAction::triggered, this, [this] { m_lines.clearItem(row()); });
    // The index given belongs to the completer's own model, so it is mapped back to the suggestion
    // model before its row is used. The check against rowCount guards the lookup in item.
    connect(m_completer, QOverload<const QModelIndex &>::of(&QCompleter::activated), this, [this](const QModelIndex &index) {
        auto *proxy = qobject_cast<QAbstractProxyModel *>(m_completer->completionModel());
        const QModelIndex source = proxy ? proxy->mapToSource(index) : index;
        if (source.isValid() && source.row() < m_suggestions.rowCount())
            m_lines.chooseItem(row(), m_suggestions.item(source.row()));
    });

    auto *qh = new QHBoxLayout(m_qtyBox);
    qh->setContentsMargins(0, 0, 0, 0);
    qh->setSpacing(4);
    m_qty->setObjectName(QStringLiteral("QuantityField"));
    m_qty->setAlignment(Qt::AlignCenter);
    m_qty->setStyleSheet(kField);
    m_qty->setMinimumWidth(56);
    // Fractions are quantities here, in plain decimals only. No filter: what
    // the line would not read as the number shown (a comma, an exponent, a
    // sign, more digits than it keeps) stays as typed and says why below.
    qh->addWidget(m_minus);
    qh->addWidget(m_qty, 1);
    qh->addWidget(m_plus);
    // This and the other handlers ask for row() at the moment of the signal and do not keep a
    // number, since the line may have moved up after a removal.
    connect(m_minus, &QToolButton::clicked, this, [this] { m_lines.decrement(row()); });
    connect(m_plus, &QToolButton::clicked, this, [this] { m_lines.increment(row()); });
    connect(m_qty, &QLineEdit::textEdited, this, [this](const QString &t) { m_lines.typeQuantity(row(), t); });
    // Comes on Enter or when the field loses focus, so the model can tell a finished text from one
    // still being typed.
    connect(m_qty, &QLineEdit::editingFinished, this, [this] { m_lines.finishEditing(row()); });

    m_rate->setObjectName(QStringLiteral("RateField"));
    // Like the quantity: a text that is no rate stays, says why, and the step waits.
    m_rate->setStyleSheet(kField);
    m_rate->setMinimumWidth(std::max(80, reasonWidth));
    connect(m_rate, &QLineEdit::textEdited, this, [this](const QString &t) { m_lines.typeRate(row(), t); });
    connect(m_rate, &QLineEdit::editingFinished, this, [this] { m_lines.finishEditing(row()); });

    m_uom->setObjectName(QStringLiteral("UnitSelector"));
    // As wide as its longest unit: the units change with the item chosen.
    m_uom->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_uom->setStyleSheet(Palette::sheet(QStringLiteral("QComboBox { font-family: Inter; font-size: 13px; padding: 5px 8px; border: 1px solid @slate300;"
                                        " border-radius: 8px; background: white; color: @slate800; }")));
    // Only a choice by the user fires activated, so the setCurrentIndex in sync does not count as
    // one. The unit is read from the item's data because the visible text is in capitals.
    connect(m_uom, &QComboBox::activated, this, [this](int i) { m_lines.pickUom(row(), m_uom->itemData(i).toString()); });

    m_amount->setMinimumWidth(kLeastAmountWidth);
    m_delete->setObjectName(QStringLiteral("DeleteLine"));
    m_delete->setIcon(Icons::icon(Icons::Glyph::Close, 16, QColor(Palette::red600)));
    m_delete->setCursor(Qt::PointingHandCursor);
    m_delete->setFocusPolicy(Qt::NoFocus);
    m_delete->setStyleSheet(Palette::sheet(QStringLiteral("QToolButton { background: @red100; border: none; border-radius: 8px; padding: 6px; }")));
    connect(m_delete, &QToolButton::clicked, this, [this] { m_lines.removeItemRow(row()); });

    // Gives the editor a first complete arrangement; the delegate sets the real one right after
    // construction. It must come last, as it places all the widgets and ends in sync.
    setLayoutMode(PurchaseLineLayout::Wide);
}

// The search is set before the popup opens, so the list already holds the matches for this text.
// The rectangle is relative to the search field and at least 350 wide, so that the popup stays
// readable under a narrow field.
void PurchaseLineEditor::showSuggestions(const QString &text)
{
    m_suggestions.setSearch(text);
    m_completer->complete(QRect(0, 0, std::max(350, m_search->width()), m_search->height()));
}

// Rebuilds the arrangement from the same widgets, so texts, focus handlers and connections survive
// a change of width. Calling it again with the same mode is allowed and merely builds the layout
// anew.
void PurchaseLineEditor::setLayoutMode(PurchaseLineLayout mode)
{
    m_mode = mode;
    // A widget holds one layout at a time, and Qt refuses a second while the first is there. The
    // old one must therefore be gone before the new one is made on this editor.
    if (QLayout *old = layout()) {
        clearLayout(old);
        delete old;
    }
    const bool narrow = mode == PurchaseLineLayout::Narrow;
    m_qtyCaption->setText(narrow ? QStringLiteral("Quantity") : QStringLiteral("Qty"));
    m_uomCaption->setText(narrow ? QStringLiteral("Unit") : QStringLiteral("UOM"));
    auto *itemBlock = new QVBoxLayout;
    itemBlock->setSpacing(2);
    itemBlock->addWidget(m_name);
    itemBlock->addWidget(m_code, 0, Qt::AlignLeft);
    // In the narrow form the search field gets a full row of its own further down, and the item
    // block shows the Select item text in its place.
    if (narrow)
        itemBlock->addWidget(m_selectItem);
    else
        itemBlock->addWidget(m_search);

    if (mode == PurchaseLineLayout::Wide) {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(10, 6, 10, 6);
        row->setSpacing(8);
        row->addWidget(m_pos);
        row->addLayout(itemBlock, 1);
        m_qtyBox->setFixedWidth(140);
        row->addLayout(withReason(m_qtyBox, m_qtyReason));
        row->addLayout(withReason(m_rate, m_rateReason));
        row->addWidget(m_uom);
        row->addWidget(m_amount);
        row->addWidget(m_delete);
    } else if (mode == PurchaseLineLayout::Medium) {
        auto *col = new QVBoxLayout(this);
        col->setContentsMargins(10, 8, 10, 8);
        auto *first = new QHBoxLayout;
        first->addWidget(m_pos, 0, Qt::AlignTop);
        first->addLayout(itemBlock, 1);
        first->addWidget(m_delete, 0, Qt::AlignTop);
        auto *second = new QHBoxLayout;
        m_qtyBox->setFixedWidth(140);
        second->addWidget(m_qtyCaption);
        second->addLayout(withReason(m_qtyBox, m_qtyReason));
        second->addWidget(m_rateCaption);
        second->addLayout(withReason(m_rate, m_rateReason));
        for (QWidget *w : {static_cast<QWidget *>(m_uomCaption), static_cast<QWidget *>(m_uom), static_cast<QWidget *>(m_amountCaption),
                           static_cast<QWidget *>(m_amount)})
            second->addWidget(w);
        second->addStretch(1);
        col->addLayout(first);
        col->addLayout(second);
    } else {
        auto *col = new QVBoxLayout(this);
        col->setContentsMargins(10, 8, 10, 8);
        col->setSpacing(6);
        auto *head = new QHBoxLayout;
        head->addWidget(m_pos, 0, Qt::AlignTop);
        head->addLayout(itemBlock, 1);
        head->addWidget(m_delete, 0, Qt::AlignTop);
        col->addLayout(head);
        col->addWidget(m_search);
        auto *grid = new QGridLayout;
        grid->setVerticalSpacing(2);
        // Lifts the fixed width of 140 that the two wider forms set as both minimum and maximum.
        // Without this, the box would keep 140 after a switch and not fill its column.
        m_qtyBox->setMinimumWidth(0);
        m_qtyBox->setMaximumWidth(QWIDGETSIZE_MAX);
        grid->addWidget(m_qtyCaption, 0, 0);
        grid->addWidget(m_rateCaption, 0, 1, 1, 2);
        grid->addLayout(withReason(m_qtyBox, m_qtyReason), 1, 0);
        grid->addLayout(withReason(m_rate, m_rateReason), 1, 1, 1, 2);
        grid->addWidget(m_uomCaption, 2, 0);
        grid->addWidget(m_amountCaption, 2, 1, 1, 2);
        grid->addWidget(m_uom, 3, 0);
        grid->addWidget(m_amount, 3, 1, 1, 2);
        // Three equal columns: the quantity and unit take one, the rate and amount span two. Out
        // of 300 pixels, leaving spacing and minimum widths aside, that is 100 and 200.
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(1, 1);
        grid->setColumnStretch(2, 1);
        col->addLayout(grid);
        auto *foot = new QHBoxLayout;
        foot->addWidget(m_totalCaption);
        foot->addStretch(1);
        foot->addWidget(m_lineTotal);
        col->addLayout(foot);
    }
    // The wide form does not place these captions. They are still children of the editor, so if
    // they were not hidden they would be drawn at their last position, over the other fields.
    for (QWidget *w : {m_qtyCaption, m_rateCaption, m_uomCaption, m_amountCaption})
        w->setVisible(mode != PurchaseLineLayout::Wide);
    m_totalCaption->setVisible(narrow);
    m_lineTotal->setVisible(narrow);
    // Decides the visibility that depends on both the mode and the line, such as the Select item
    // text, and so needs m_mode to be set already.
    sync();
}

// Copies one line of the model into the widgets and writes nothing back. It may run at any time,
// also in the middle of typing, which is why the fields are only touched when they differ.
void PurchaseLineEditor::sync()
{
    const int r = row();
    // An editor may outlast its line for a moment, or hold an index that is no longer valid; there
    // is then nothing to show.
    if (r < 0 || r >= m_lines.rowCount())
        return;
    const EditablePurchaseItem &line = m_lines.line(r);
    const bool hasItem = !line.itemName.isEmpty();
    m_pos->setText(QString::number(r + 1));
    m_name->setVisible(hasItem);
    m_name->setText(line.itemName);
    m_code->setVisible(hasItem && !line.itemCode.isEmpty());
    m_code->setText(line.itemCode);
    m_selectItem->setVisible(!hasItem && m_mode == PurchaseLineLayout::Narrow);
    m_search->setVisible(!hasItem);
    // setText moves the cursor to the end and drops the undo history. While the user types, the
    // model already holds the same text, so the comparison leaves the cursor where it is; the
    // quantity and rate follow the same rule.
    if (m_search->text() != m_lines.searchText(r))
        m_search->setText(m_lines.searchText(r));
    m_clear->setVisible(!m_lines.searchText(r).isEmpty());
    if (m_qty->text() != m_lines.qtyText(r))
        m_qty->setText(m_lines.qtyText(r));
    if (m_rate->text() != m_lines.rateText(r))
        m_rate->setText(m_lines.rateText(r));
    FigureReason::show(m_qtyReason, m_lines.qtyProblem(r));
    FigureReason::show(m_rateReason, m_lines.rateProblem(r));
    const QStringList offered = m_lines.offeredUnits(r);
    QStringList shown;
    for (int i = 0; i < m_uom->count(); ++i)
        shown.append(m_uom->itemData(i).toString());
    // The selector is refilled only when the units differ from those it holds, compared by the
    // stored data and not by the capitals shown. A unit offered twice is added once: Box, Box, Kg
    // gives BOX and KG.
    if (shown != offered) {
        m_uom->clear();
        for (const QString &unit : offered)
            if (m_uom->findData(unit) < 0)
                m_uom->addItem(unit.toUpper(), unit);
        // The least width too: the drop-down keeps the one of its first units.
        m_uom->setMinimumWidth(m_uom->sizeHint().width());
    }
    // Set on each sync, also when the list was not refilled, because the line's unit can change
    // while the offered units stay the same. A unit not found gives -1, which leaves the selector
    // without a choice.
    m_uom->setCurrentIndex(m_uom->findData(PurchaseLinesModel::getValidUOM(line, offered)));
    // The line's amount is counted from the two fields as shown: while either
    // shows no figure, neither does the amount.
    const bool read = m_lines.qtyProblem(r).isEmpty() && m_lines.rateProblem(r).isEmpty();
    const QString amount = read ? amountText(line.amount) : TypedFigure::noFigure();
    m_amount->setText(amount);
    m_lineTotal->setText(amount);
    // The amount is never cut: its box grows with the figure.
    m_amount->setMinimumWidth(std::max(kLeastAmountWidth, m_amount->sizeHint().width()));
}

PurchaseLineDelegate::PurchaseLineDelegate(PurchaseLinesModel &lines, ItemSuggestionModel &suggestions, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_lines(lines)
    , m_suggestions(suggestions)
{
}

// Only remembers the mode for row heights and for editors created later. Editors already open are
// changed by the step.
void PurchaseLineDelegate::setLayoutMode(PurchaseLineLayout mode)
{
    m_mode = mode;
}

// The view calls this when the step opens a persistent editor. The parent passed in is set as the
// editor's parent, and the mode is applied before the editor is first shown.
QWidget *PurchaseLineDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    auto *editor = new PurchaseLineEditor(m_lines, m_suggestions, index, parent);
    editor->setLayoutMode(m_mode);
    return editor;
}

// The view calls this when the data of a row with an open editor changes, which is how a change in
// the model reaches the fields.
void PurchaseLineDelegate::setEditorData(QWidget *editor, const QModelIndex &) const
{
    if (auto *e = qobject_cast<PurchaseLineEditor *>(editor))
        e->sync();
}

void PurchaseLineDelegate::setModelData(QWidget *, QAbstractItemModel *, const QModelIndex &) const
{
    // The editor writes to the lines as the user works.
}

void PurchaseLineDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // Leaves 6 pixels free at the bottom of each row, where the list's background shows as a gap
    // between the lines. A row of 76 thus holds an editor of 70.
    editor->setGeometry(option.rect.adjusted(0, 0, 0, -6));
}

// The heights must fit what setLayoutMode places and sync shows. They change with the item because
// a chosen item shows its name and code, while a line without one shows the search field. A new
// widget in an arrangement needs a new height here.
QSize PurchaseLineDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const bool hasItem = index.data(PurchaseLinesModel::HasItemRole).toBool();
    switch (m_mode) {
    // Room for the line under the quantity and rate fields that says why a text is no figure.
    case PurchaseLineLayout::Wide: return {option.rect.width(), hasItem ? 76 : 68};
    case PurchaseLineLayout::Medium: return {option.rect.width(), 132};
    case PurchaseLineLayout::Narrow: return {option.rect.width(), hasItem ? 266 : 278};
    }
    return {};
}

void PurchaseLineDelegate::paint(QPainter *, const QStyleOptionViewItem &, const QModelIndex &) const
{
    // The open editor is the row.
}

// The suggestion model is made before the delegate, which takes a reference to it. The catalogue
// feeds the suggestions and the count in the badge, both set once here.
PurchaseItemsStep::PurchaseItemsStep(PurchaseLinesModel &lines, const QList<PurchaseItem> &catalogue, QWidget *parent)
    : QWidget(parent)
    , m_lines(lines)
    , m_suggestionModel(new ItemSuggestionModel(this))
    , m_delegate(new PurchaseLineDelegate(lines, *m_suggestionModel, this))
    , m_stack(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("ItemsStep"));
    m_suggestionModel->setCatalogue(catalogue);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_stack);

    // The catalogue did not load.
    auto *errorPanel = new QWidget(m_stack);
    errorPanel->setObjectName(QStringLiteral("ItemsErrorPanel"));
    auto *ev = new QVBoxLayout(errorPanel);
    ev->addStretch(1);
    auto *icon = new QLabel(errorPanel);
    icon->setPixmap(Icons::pixmap(Icons::Glyph::Info, 48, QColor(Palette::red600)));
    ev->addWidget(icon, 0, Qt::AlignCenter);
    ev->addWidget(label(errorPanel, QStringLiteral("Unable to Load Items"), Palette::sheet(QStringLiteral("font-size: 18px; font-weight: 700; color: @slate800;"))),
                  0, Qt::AlignCenter);
    m_error = label(errorPanel, QString(), Palette::sheet(QStringLiteral("font-size: 14px; color: @slate600;")), QStringLiteral("ItemsError"));
    m_error->setWordWrap(true);
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setMaximumWidth(400);
    ev->addWidget(m_error, 0, Qt::AlignCenter);
    auto *refresh = new QPushButton(QStringLiteral("Refresh Items"), errorPanel);
    refresh->setObjectName(QStringLiteral("RefreshItems"));
    refresh->setStyleSheet(Palette::sheet(QStringLiteral("QPushButton { background: @navy; color: white; border: none; border-radius: 8px;"
                                          " padding: 9px 16px; font-family: Inter; font-weight: 700; }")));
    // The step does not load anything itself: this button and the one below only pass the wish on
    // as signals, and the owner answers, for instance through setItemsError.
    connect(refresh, &QPushButton::clicked, this, &PurchaseItemsStep::refreshRequested);
    ev->addWidget(refresh, 0, Qt::AlignCenter);
    auto *back = new QPushButton(QStringLiteral("Go Back"), errorPanel);
    back->setObjectName(QStringLiteral("GoBack"));
    back->setFlat(true);
    back->setStyleSheet(Palette::sheet(QStringLiteral("QPushButton { color: @navy; border: none; font-family: Inter; font-weight: 600; padding: 6px; }")));
    connect(back, &QPushButton::clicked, this, &PurchaseItemsStep::goBackRequested);
    ev->addWidget(back, 0, Qt::AlignCenter);
    ev->addStretch(1);
    m_stack->addWidget(errorPanel);

    // The lines.
    auto *main = new QWidget(m_stack);
    auto *mv = new QVBoxLayout(main);
    mv->setContentsMargins(0, 0, 0, 0);
    auto *head = new QHBoxLayout;
    head->addWidget(label(main, QStringLiteral("Purchase Items"), Palette::sheet(QStringLiteral("font-size: 17px; font-weight: 700; color: @slate800;"))));
    m_badge = label(main, QString(), Palette::sheet(QStringLiteral("font-size: 11px; font-weight: 600; color: @navy; background: @indigo100;"
                                                    " border-radius: 8px; padding: 2px 8px;")), QStringLiteral("CatalogueBadge"));
    m_badge->setText(Counted::of(catalogue.size(), QStringLiteral("item"), QStringLiteral("items")));
    head->addWidget(m_badge);
    head->addStretch(1);
    auto *add = new QPushButton(QStringLiteral("Add Item"), main);
    add->setObjectName(QStringLiteral("AddItem"));
    add->setCursor(Qt::PointingHandCursor);
    add->setStyleSheet(Palette::sheet(QStringLiteral("QPushButton { background: @navy; color: white; border: none; border-radius: 8px;"
                                      " padding: 8px 14px; font-family: Inter; font-weight: 700; }")));
    // Only the model is told. The editor for the new row is opened by the rowsInserted connection
    // below.
    connect(add, &QPushButton::clicked, this, [this] { m_lines.addNewItemRow(); });
    head->addWidget(add);
    mv->addLayout(head);

    m_lineArea = new QStackedWidget(main);
    auto *empty = new QWidget(m_lineArea);
    auto *emv = new QVBoxLayout(empty);
    emv->addStretch(1);
    emv->addWidget(label(empty, QStringLiteral("No items added"), Palette::sheet(QStringLiteral("font-size: 16px; font-weight: 600; color: @slate600;")),
                         QStringLiteral("NoItemsAdded")),
                   0, Qt::AlignCenter);
    emv->addWidget(label(empty, QStringLiteral("Click \"Add Item\" to add purchase items"), Palette::sheet(QStringLiteral("font-size: 13px; color: @slate500;"))),
                   0, Qt::AlignCenter);
    emv->addStretch(1);
    // Index 0 is the notice and index 1 the list; redraw picks between them by number.
    m_lineArea->addWidget(empty);
    m_view = new QListView(m_lineArea);
    m_view->setObjectName(QStringLiteral("LinesView"));
    m_view->setModel(&m_lines);
    m_view->setItemDelegate(m_delegate);
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    // Rows can be up to 278 pixels high, so scrolling a whole row at a time would jump.
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setStyleSheet(Palette::sheet(QStringLiteral("QListView { background: @slate50; }")));
    m_lineArea->addWidget(m_view);
    mv->addWidget(m_lineArea, 1);

    m_totalPanel = new QFrame(main);
    m_totalPanel->setObjectName(QStringLiteral("TotalPanel"));
    m_totalPanel->setStyleSheet(Palette::sheet(QStringLiteral("#TotalPanel { background: @navyTint; border-radius: 10px; }")));
    auto *th = new QHBoxLayout(m_totalPanel);
    th->addWidget(label(m_totalPanel, QStringLiteral("Total Amount"), Palette::sheet(QStringLiteral("font-size: 15px; font-weight: 700; color: @slate800;"))));
    th->addStretch(1);
    m_total = label(m_totalPanel, QString(), Palette::sheet(QStringLiteral("font-size: 18px; font-weight: 800; color: @navy;")), QStringLiteral("ItemsTotal"));
    th->addWidget(m_total);
    mv->addWidget(m_totalPanel);
    m_stack->addWidget(main);
    // The error page was added first and would otherwise be the one in front.
    m_stack->setCurrentIndex(1);

    // These connections must come after setModel, because slots run in the order they were
    // connected. The view thus handles new rows or a reset first, and a reset makes it drop its
    // editors; opened before that, the new ones would be lost.
    connect(&m_lines, &QAbstractItemModel::rowsInserted, this, &PurchaseItemsStep::openEditors);
    connect(&m_lines, &QAbstractItemModel::modelReset, this, &PurchaseItemsStep::openEditors);
    connect(&m_lines, &QAbstractItemModel::rowsRemoved, this, [this] {
        // The lines behind a removed one take their new numbers.
        for (int r = 0; r < m_lines.rowCount(); ++r)
            if (PurchaseLineEditor *e = editorAt(r))
                e->sync();
    });
    connect(&m_lines, &PurchaseLinesModel::linesChanged, this, &PurchaseItemsStep::redraw);
    // The model may already hold lines when the step is built, and no signal will come for those.
    openEditors();
    redraw();
}

// An error brings its page to the front, no error brings back the lines. The lines themselves are
// not touched, so what was entered is still there after a successful refresh.
void PurchaseItemsStep::setItemsError(const std::optional<QString> &error)
{
    m_error->setText(error.value_or(QString()));
    m_stack->setCurrentIndex(error ? 0 : 1);
}

// The delegate gets the mode first, so that row heights and editors opened from now on use it. The
// open editors follow, and the layout at the end makes the view ask for the new heights.
void PurchaseItemsStep::setLayoutMode(PurchaseLineLayout mode)
{
    if (mode == m_delegate->layoutMode())
        return;
    m_delegate->setLayoutMode(mode);
    for (int r = 0; r < m_lines.rowCount(); ++r)
        if (PurchaseLineEditor *e = editorAt(r))
            e->setLayoutMode(mode);
    m_view->doItemsLayout();
}

// Gives null when the row has no open editor, so each caller checks the result.
PurchaseLineEditor *PurchaseItemsStep::editorAt(int row) const
{
    return qobject_cast<PurchaseLineEditor *>(m_view->indexWidget(m_lines.index(row)));
}

// Rows that already have an editor are skipped, which keeps their focus and cursor and lets this
// run after any insertion or reset.
void PurchaseItemsStep::openEditors()
{
    for (int r = 0; r < m_lines.rowCount(); ++r)
        if (!m_view->isPersistentEditorOpen(m_lines.index(r)))
            m_view->openPersistentEditor(m_lines.index(r));
}

void PurchaseItemsStep::redraw()
{
    const bool any = m_lines.rowCount() > 0;
    m_lineArea->setCurrentIndex(any ? 1 : 0);
    m_totalPanel->setVisible(any);
    // The subtotal is shown only while the model reports all lines as shown; otherwise the sign
    // for no figure stands there, as it does in the amount of a line whose quantity or rate cannot
    // be read.
    m_total->setText(m_lines.allShown() ? Cents::format(m_lines.subtotal()) : TypedFigure::noFigure());
    // Heights follow whether a line has its item.
    m_view->doItemsLayout();
}
