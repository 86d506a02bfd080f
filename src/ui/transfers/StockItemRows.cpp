/*
 * Each item row is a live widget, kept open over the painted card of its list entry. What the user
 * does in a StockRowEditor goes straight into the StockRowListModel as an update, and the view
 * answers the model's change signals through the delegate's setEditorData, which calls showRow to
 * redraw the widgets from the model. Typing in the search field takes a side path: it refreshes a
 * suggestion model, a completer shows the matches in a panel, and picking one becomes an ordinary
 * row update. The model therefore holds the row's state, apart from search text that has not yet
 * led to a choice.
 */
#include "ui/transfers/StockItemRows.h"
#include "ui/style/Icons.h"

#include "ui/transfers/MaterialRequestStyle.h"
#include "core/transfers/StockItemLoader.h"
#include "core/transfers/StockRequestRows.h"
#include "core/transfers/StockSuggestionModel.h"
#include "ui/style/Palette.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/Labels.h"
#include "ui/widgets/FigureReason.h"

#include <QAction>
#include <QComboBox>
#include <QCompleter>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The colours carry one meaning in both the panel and the rows: green for stock that is there, red
// for stock that is short, amber for an item with no listed figure.
const QColor kGreen = QColor::fromRgba(Palette::green);
const QColor kRed = QColor::fromRgba(Palette::red);
const QColor kAmber(Palette::amber600);
const QColor kBorder(Palette::slate200);
const QColor kText(Palette::gray800);
const QColor kHint(Palette::gray500);

// Takes the font by value, so the caller's option.font stays as it was and each text can start
// again from it.
QFont sized(QFont f, int px, int weight = QFont::Normal)
{
    f.setPixelSize(px);
    f.setWeight(static_cast<QFont::Weight>(weight));
    return f;
}

// The suggestion panel's entries: code and name, stock unit, stock and units,
// with a line between entries.
class SuggestionDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Room for three text lines: the last one starts at 44 and is 16 high, so it ends at 60 and
    // leaves 6 pixels above the separator.
    static constexpr int kHeight = 66;

    // The width of 1 is only nominal: the list stretches its entries to the panel's width, and
    // paint works from option.rect.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return {1, kHeight}; }
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        p->save();
        const QRect r = option.rect;
        const bool current = option.state & QStyle::State_Selected;
        p->fillRect(r, current ? QColor(Palette::blue50) : Qt::white);
        // A placeholder entry is a message, not an item, so it gets one centred text and none of
        // the item roles are read. The early return needs its own restore to balance the save
        // above.
        if (index.data(StockSuggestionModel::PlaceholderRole).toBool()) {
            p->setFont(sized(option.font, 13));
            p->setPen(kHint);
            p->drawText(r, Qt::AlignCenter, index.data().toString());
            p->restore();
            return;
        }
        const int x = r.left() + 12;
        const int w = r.width() - 24;
        p->setPen(kText);
        p->setFont(sized(option.font, 14, QFont::Bold));
        const QString code = QFontMetrics(p->font()).elidedText(index.data().toString(), Qt::ElideRight, w);
        p->drawText(QRect(x, r.top() + 6, w, 20), Qt::AlignLeft | Qt::AlignVCenter, code);
        const QString name = index.data(StockSuggestionModel::NameRole).toString();
        // Measured while the bold 14 px font is still set, since the name has to start 10 pixels
        // after the code as drawn. With w = 376 and a code 120 wide, codeWidth is 130 and the name
        // gets 246. The name is left out when it equals the code or when no width remains.
        const int codeWidth = QFontMetrics(p->font()).horizontalAdvance(code) + 10;
        if (name != index.data().toString() && codeWidth < w) {
            p->setFont(sized(option.font, 13));
            p->drawText(QRect(x + codeWidth, r.top() + 6, w - codeWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
                        QFontMetrics(p->font()).elidedText(name, Qt::ElideRight, w - codeWidth));
        }
        p->setFont(sized(option.font, 12));
        p->setPen(kHint);
        const QString unit = QStringLiteral("Stock UOM: ") + index.data(StockSuggestionModel::StockUomRole).toString();
        p->drawText(QRect(x, r.top() + 26, w, 16), Qt::AlignLeft | Qt::AlignVCenter, unit);
        // Measured in the 12 px font the unit was drawn with; the stock text follows 14 pixels
        // after it and elides in what is left of the line.
        const int unitWidth = QFontMetrics(p->font()).horizontalAdvance(unit) + 14;
        // The figure the row will show: the source warehouse's once one is
        // chosen, and which warehouse that is.
        const QVariant available = index.data(StockSuggestionModel::AvailableStockRole);
        const QString where = index.data(StockSuggestionModel::WhereRole).toString();
        QString stock = available.isValid() ? QStringLiteral("Stock: ") + StockRowListModel::availableText(available.toDouble())
                                            : StockRowListModel::notListedText();
        if (!where.isEmpty())
            stock += QStringLiteral(" in ") + where;
        // Validity is tested first because an invalid variant also converts to 0: no figure at all
        // is amber, while a known stock of 0 is red.
        p->setPen(!available.isValid() ? kAmber : available.toDouble() > 0 ? kGreen : kRed);
        p->drawText(QRect(x + unitWidth, r.top() + 26, w - unitWidth, 16), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(p->font()).elidedText(stock, Qt::ElideRight, w - unitWidth));
        const QString uoms = index.data(StockSuggestionModel::UomsTextRole).toString();
        if (!uoms.isEmpty()) {
            p->setPen(kHint);
            p->drawText(QRect(x, r.top() + 44, w, 16), Qt::AlignLeft | Qt::AlignVCenter,
                        QFontMetrics(p->font()).elidedText(QStringLiteral("UOMs: ") + uoms, Qt::ElideRight, w));
        }
        p->setPen(kBorder);
        p->drawLine(r.bottomLeft(), r.bottomRight());
        p->restore();
    }
};

// The button never takes the focus, so a click on it leaves the cursor in the quantity field and
// does not set off that field's editingFinished.
QPushButton *stepButton(const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setFixedSize(30, 34);
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::NoFocus);
    b->setStyleSheet(Palette::sheet(QStringLiteral("QPushButton { background: @slate100; color: @gray800; border: 1px solid @slate200;"
                                    " border-radius: 6px; font-size: 16px; font-weight: 700; }")));
    return b;
}

} // namespace

// Builds the widgets and wires them to the model, but shows no row data: that waits for the first
// showRow. The model is held by reference and must outlive the editor. Handlers that write to the
// model listen to signals of user action (textEdited, activated, clicked), so the values showRow
// sets from code do not come back as edits.
StockRowEditor::StockRowEditor(StockRowListModel &rows, const StockItemLoader &items, QWidget *parent)
    : QWidget(parent)
    , m_rows(rows)
    , m_items(items)
    , m_suggestions(new StockSuggestionModel(items, this))
    , m_completer(new QCompleter(this))
{
    setObjectName(QStringLiteral("StockRowEditor"));
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);

    m_number = new QLabel(this);
    m_number->setObjectName(QStringLiteral("RowNumber"));
    m_number->setFixedSize(28, 28);
    m_number->setAlignment(Qt::AlignCenter);
    // A radius of 14 on a label 28 by 28 makes the number's background a circle.
    m_number->setStyleSheet(Palette::sheet(QStringLiteral("QLabel { background: @navy; color: white; border-radius: 14px;"
                                           " font-size: 12px; font-weight: 700; }")));
    line->addWidget(m_number);

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("ItemSearch"));
    m_search->setPlaceholderText(QStringLiteral("Search item by code or name..."));
    m_search->addAction(QIcon(Icons::pixmap(Icons::Glyph::Search, 16, kHint)),
                        QLineEdit::LeadingPosition);
    m_search->setMinimumHeight(36);
    m_search->setStyleSheet(Palette::sheet(QStringLiteral("QLineEdit { background: white; color: @gray800; border: 1px solid @slate300;"
                                           " border-radius: 8px; padding: 2px 6px; font-size: 13px; }")));
    auto *clear = new QAction(Icons::icon(Icons::Glyph::Close, 14, QColor(Palette::slate500)), QString(), m_search);
    clear->setObjectName(QStringLiteral("ClearItem"));
    clear->setToolTip(QStringLiteral("Clear"));
    QPixmap cross(16, 16);
    cross.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is made into an icon; a pixmap should
        // not be copied while it is being painted on.
        QPainter p(&cross);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(kHint, 1.8));
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
    }
    clear->setIcon(QIcon(cross));
    clear->setVisible(false);
    m_search->addAction(clear, QLineEdit::TrailingPosition);
    connect(clear, &QAction::triggered, this, &StockRowEditor::clearItem);
    // textChanged also fires for text set from code, so the clear button appears when showRow
    // fills in an item code, not only when someone types.
    connect(m_search, &QLineEdit::textChanged, clear, [clear](const QString &t) { clear->setVisible(!t.isEmpty()); });
    // textEdited fires for typing only, so putting the chosen code into the field does not open
    // the panel again.
    connect(m_search, &QLineEdit::textEdited, this, &StockRowEditor::suggest);
    // The chosen item's name under its code.
    auto *itemColumn = new QVBoxLayout;
    itemColumn->setContentsMargins(0, 0, 0, 0);
    itemColumn->setSpacing(2);
    itemColumn->addWidget(m_search);
    m_itemName = Kit::elidedLabel(QString(), 12, kHint, this);
    m_itemName->setObjectName(QStringLiteral("ItemName"));
    itemColumn->addWidget(m_itemName);
    line->addLayout(itemColumn, 1);

    // The suggestion panel: at least 400 wide, at most about 300 high.
    auto *popup = new QListView;
    popup->setObjectName(QStringLiteral("SuggestionPanel"));
    // Holds because SuggestionDelegate gives each entry the same kHeight; entries of differing
    // height would be laid out wrongly.
    popup->setUniformItemSizes(true);
    popup->setMinimumWidth(400);
    popup->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff); // entries take the panel's width and elide
    popup->setStyleSheet(Palette::sheet(QStringLiteral("QListView { background: white; border: 1px solid @slate300; }")));
    m_completer->setModel(m_suggestions);
    // The popup was created without a parent; the completer takes ownership of it here.
    m_completer->setPopup(popup);
    // After setPopup, which puts the completer's own plain delegate on the popup.
    popup->setItemDelegate(new SuggestionDelegate(popup));
    // The suggestion model has already filtered by the typed text. The completer's own prefix
    // matching would drop entries that match in some other way, such as by name.
    m_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    // Four entries of 66 pixels make 264, which keeps the panel under the 300 named above.
    m_completer->setMaxVisibleItems(4);
    // Attached with setWidget rather than QLineEdit::setCompleter, so the line edit neither opens
    // the panel nor inserts a completion by itself: suggest decides when it opens and chooseItem
    // what is written.
    m_completer->setWidget(m_search);
    // In unfiltered mode the popup's rows are the suggestion model's rows, so i.row() can be
    // passed to codeAt unchanged. An entry without a code chooses nothing.
    connect(m_completer, qOverload<const QModelIndex &>(&QCompleter::activated), this, [this](const QModelIndex &i) {
        const QString code = m_suggestions->codeAt(i.row());
        if (!code.isEmpty())
            chooseItem(code);
    });

    m_uom = new QComboBox(this);
    m_uom->setObjectName(QStringLiteral("UomBox"));
    m_uom->setFixedWidth(130);
    m_uom->setMinimumHeight(34);
    // activated reports the user's choice only. The refill and setCurrentIndex in rebuildUoms do
    // not raise it, so redrawing a row cannot change its unit.
    connect(m_uom, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        // The plain unit is kept as item data, because the visible text is the one uomOptionText
        // builds from the unit and its factor.
        const QString unit = m_uom->itemData(i).toString();
        if (unit.isEmpty() || row() < 0)
            return;
        const StockSelectItem &s = m_rows.stockItemOf(row());
        StockRowUpdate u;
        u.uom = unit;
        // The factor travels with the unit in the same update, so the row does not pair a new unit
        // with the old factor. Without a known stock item there is nothing to convert by, hence
        // 1.0.
        u.conversionFactor = s.isPlaceholder() ? 1.0 : s.getConversionFactor(unit);
        m_rows.updateCartItem(row(), u);
    });
    line->addWidget(m_uom);
    // Stands in the unit box's place, at the same width, when there are no units to choose from;
    // rebuildUoms shows one or the other.
    m_fixedUom = new QLabel(QStringLiteral("Nos"), this);
    m_fixedUom->setObjectName(QStringLiteral("FixedUom"));
    m_fixedUom->setFixedSize(130, 34);
    m_fixedUom->setAlignment(Qt::AlignCenter);
    m_fixedUom->setStyleSheet(Palette::sheet(QStringLiteral("QLabel { background: @slate100; color: @gray500; border: 1px solid @slate200;"
                                             " border-radius: 8px; font-size: 13px; }")));
    line->addWidget(m_fixedUom);

    m_minus = stepButton(QStringLiteral("−"), this);
    m_minus->setObjectName(QStringLiteral("QtyMinus"));
    m_qty = new QLineEdit(this);
    m_qty->setObjectName(QStringLiteral("QtyField"));
    m_qty->setFixedSize(56, 34);
    // No filter: what is typed stays, and a text that is no whole quantity
    // says why under the field. Always wide enough for what it holds.
    connect(m_qty, &QLineEdit::textChanged, this, &StockRowEditor::fitQuantityField);
    m_qty->setAlignment(Qt::AlignCenter);
    m_qty->setInputMethodHints(Qt::ImhDigitsOnly);
    m_qty->setStyleSheet(Palette::sheet(QStringLiteral("QLineEdit { background: white; color: @gray800; border: 1px solid @slate300;"
                                        " border-radius: 6px; font-size: 14px; font-weight: 600; }")));
    m_plus = stepButton(QStringLiteral("+"), this);
    m_plus->setObjectName(QStringLiteral("QtyPlus"));
    connect(m_minus, &QPushButton::clicked, this, [this] {
        if (row() < 0)
            return;
        // Counts from the model's quantity, not from the field's text. The floor is 1: from 2 the
        // button goes to 1, and from 1 the next value would be 0, so nothing happens.
        const qint64 next = m_rows.item(row()).qty - 1;
        if (next < 1)
            return;
        StockRowUpdate u;
        u.qty = next;
        m_rows.updateCartItem(row(), u);
    });
    connect(m_plus, &QPushButton::clicked, this, [this] {
        if (row() < 0)
            return;
        StockRowUpdate u;
        u.qty = m_rows.item(row()).qty + 1;
        m_rows.updateCartItem(row(), u);
    });
    // The raw text is handed over, including text that is no quantity; the model keeps it and
    // supplies both the text and the problem that showRow displays.
    connect(m_qty, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (row() >= 0)
            m_rows.typeQuantity(row(), text);
    });
    // Raised by Return or when the focus leaves: the row is drawn once more from the model, so the
    // field ends up showing what the model holds.
    connect(m_qty, &QLineEdit::editingFinished, this, [this] {
        if (row() >= 0)
            showRow(m_rows.index(row()));
    });
    auto *qtyColumn = new QVBoxLayout;
    qtyColumn->setContentsMargins(0, 0, 0, 0);
    qtyColumn->setSpacing(1);
    auto *qtyLine = new QHBoxLayout;
    qtyLine->setContentsMargins(0, 0, 0, 0);
    qtyLine->setSpacing(8);
    qtyLine->addWidget(m_minus);
    qtyLine->addWidget(m_qty);
    qtyLine->addWidget(m_plus);
    qtyColumn->addLayout(qtyLine);
    m_qtyProblem = FigureReason::make(this, QStringLiteral("QtyProblem"));
    QFont reasonFont = m_qtyProblem->font();
    reasonFont.setPixelSize(11);
    m_qtyProblem->setFont(reasonFont);
    // One line of the 11 px font; the metrics are taken from reasonFont after its size is set, so
    // they match the text as drawn.
    m_qtyProblem->setFixedHeight(QFontMetrics(reasonFont).height());
    m_qtyProblem->setAlignment(Qt::AlignCenter);
    QSizePolicy policy = m_qtyProblem->sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Ignored); // as wide as the − quantity + under which it stands
    m_qtyProblem->setSizePolicy(policy);
    qtyColumn->addWidget(m_qtyProblem);
    line->addLayout(qtyColumn);

    auto *stockBox = new QWidget(this);
    // showRow looks this box up by its object name and styles it through the #StockBox selector,
    // so the name must stay the same in all three places. The selector also keeps the border and
    // background off the labels inside.
    stockBox->setObjectName(QStringLiteral("StockBox"));
    stockBox->setFixedWidth(150);
    auto *stockCol = new QVBoxLayout(stockBox);
    stockCol->setContentsMargins(8, 2, 8, 2);
    stockCol->setSpacing(0);
    m_stock = new QLabel(stockBox);
    m_stock->setObjectName(QStringLiteral("StockText"));
    m_status = new QLabel(stockBox);
    m_status->setObjectName(QStringLiteral("StockStatus"));
    // Which warehouse the figure is, once a transfer's source is chosen.
    m_where = Kit::elidedLabel(QString(), 10, kHint, stockBox);
    m_where->setObjectName(QStringLiteral("StockWhere"));
    m_where->hide();
    stockCol->addWidget(m_stock);
    stockCol->addWidget(m_status);
    stockCol->addWidget(m_where);
    line->addWidget(stockBox);

    m_remove = new QToolButton(this);
    m_remove->setObjectName(QStringLiteral("RemoveRow"));
    m_remove->setIcon(Icons::icon(Icons::Glyph::Trash, 20, kRed));
    m_remove->setIconSize(QSize(20, 20));
    m_remove->setToolTip(QStringLiteral("Remove"));
    m_remove->setCursor(Qt::PointingHandCursor);
    m_remove->setStyleSheet(Palette::sheet(QStringLiteral("QToolButton { color: @red; border: none; font-size: 16px; }")));
    // row() is asked at the click, not captured at connection time, because a row's number shifts
    // when rows above it are removed.
    connect(m_remove, &QToolButton::clicked, this, [this] {
        if (row() >= 0)
            m_rows.removeItemRow(row());
    });
    line->addWidget(m_remove);
}

// The lambdas on the quantity field were connected with this editor as their context, so one
// disconnect by receiver drops them together with fitQuantityField.
StockRowEditor::~StockRowEditor()
{
    // Its quantity field loses the focus as the widgets below are destroyed,
    // after this editor's own part is gone: it must no longer reach it.
    if (m_qty)
        m_qty->disconnect(this);
}

// Widens the field with its text and never goes below 56. A text 60 pixels wide gives 82, while
// one of 34 or less stays at 56. ensurePolished comes first because the style sheet's 14 px font
// only applies once the widget is polished; before that the metrics would belong to another font.
void StockRowEditor::fitQuantityField(const QString &text)
{
    m_qty->ensurePolished();
    const QFontMetrics metrics(m_qty->font());
    m_qty->setFixedWidth(std::max(56, metrics.horizontalAdvance(text) + 22));
}

// The source is read from the rows on each keystroke, so the panel's figures follow a source
// chosen after this editor was built. It is set before the filter, so the matches are shown with
// that source. With the field not visible the model is refreshed but no popup opens.
void StockRowEditor::suggest(const QString &typed)
{
    m_suggestions->setSource(m_rows.source());
    m_suggestions->setFilter(typed);
    if (m_search->isVisible())
        m_completer->complete();
}

// Turns a picked code into a row update. The item starts in its stock unit, whose factor to itself
// is 1.0. A code the loader does not list yields the placeholder item, and the row is left alone.
void StockRowEditor::chooseItem(const QString &itemCode)
{
    if (row() < 0)
        return;
    const StockSelectItem &s = StockSelectItems::find(m_items.stockItems(), itemCode);
    if (s.isPlaceholder())
        return;
    StockRowUpdate u;
    u.itemCode = s.itemCode;
    u.uom = s.stockUom;
    u.conversionFactor = 1.0;
    u.baseUom = s.baseUom;
    // Copied before the update, so the text set afterwards does not rely on the reference s still
    // being good once the model has reacted.
    const QString code = s.itemCode;
    m_rows.updateCartItem(row(), u);
    m_search->setText(code);
    m_completer->popup()->hide();
    m_search->clearFocus();
}

// The text has to be emptied here, because showRow leaves the search field alone when a row has no
// item code. clear does not raise textEdited, so the panel stays closed.
void StockRowEditor::clearItem()
{
    m_search->clear();
    m_completer->popup()->hide();
    if (row() < 0)
        return;
    StockRowUpdate u;
    u.itemCode = QString();
    u.uom = QString();
    m_rows.updateCartItem(row(), u);
}

// Brings the unit choices in line with the row and its stock item. It does not check row(), so it
// may run only for a valid row; showRow calls it after that check.
void StockRowEditor::rebuildUoms()
{
    const MaterialRequestItem &r = m_rows.item(row());
    const StockSelectItem &s = m_rows.stockItemOf(row());
    QStringList options = s.isPlaceholder() ? QStringList() : s.availableUoms();
    // The row's own unit is kept as a choice even if the item does not offer it: with Nos and Box
    // on offer and a row in Kg, Kg becomes the third entry. Otherwise the box would show a unit
    // the row does not have.
    if (!r.uom.isEmpty() && !options.contains(r.uom))
        options.append(r.uom);
    QStringList texts;
    for (const QString &unit : std::as_const(options))
        texts << StockRowListModel::uomOptionText(unit, s.isPlaceholder() ? 1.0 : s.getConversionFactor(unit));
    // Compares the texts as well as the units, so a conversion factor that changes an entry's
    // wording also leads to a refill.
    bool same = m_uom->count() == options.size();
    for (int i = 0; same && i < m_uom->count(); ++i)
        same = m_uom->itemData(i).toString() == options.at(i) && m_uom->itemText(i) == texts.at(i);
    // Refilled only when the options changed, never under a choice being made.
    if (!same) {
        m_uom->clear();
        for (qsizetype i = 0; i < options.size(); ++i)
            m_uom->addItem(texts.at(i), options.at(i));
    }
    // A row without a unit shows the first option, and an empty list selects nothing (-1). With
    // Nos and Box on offer, a row in Box gives index 1.
    const int current = r.uom.isEmpty() ? 0 : static_cast<int>(options.indexOf(r.uom));
    m_uom->setCurrentIndex(options.isEmpty() ? -1 : std::max(0, current));
    m_uom->setVisible(!options.isEmpty());
    m_fixedUom->setVisible(options.isEmpty());
}

// Redraws the editor from the model; it runs when the editor opens, when the row's data changes
// and when quantity editing finishes. It can run in the middle of typing, so the text fields are
// only written when their text differs.
void StockRowEditor::showRow(const QModelIndex &index)
{
    m_index = index;
    if (!index.isValid())
        return;
    const MaterialRequestItem &r = m_rows.item(index.row());
    m_number->setText(QString::number(index.row() + 1));
    // Only a chosen code replaces the search text. While the row has no item, a half-typed search
    // survives a redraw caused by, say, a quantity change.
    if (!r.itemCode.isEmpty() && r.itemCode != m_search->text())
        m_search->setText(r.itemCode);
    const QString qtyText = m_rows.qtyText(index.row());
    // Setting even the same text would move the cursor to the end, which would disturb someone
    // typing in the middle of a number.
    if (m_qty->text() != qtyText)
        m_qty->setText(qtyText);
    FigureReason::show(m_qtyProblem, m_rows.qtyProblem(index.row()));
    rebuildUoms();
    const StockSelectItem &s = m_rows.stockItemOf(index.row());
    const bool chosen = !s.isPlaceholder();
    // A name equal to the code would only repeat the search field, so the label is then emptied
    // and hidden.
    m_itemName->setText(chosen && s.itemName != s.itemCode ? s.itemName : QString());
    m_itemName->setVisible(!m_itemName->text().isEmpty());
    const bool sufficient = m_rows.isSufficient(index.row());
    const bool listed = m_rows.isListed(index.row());
    // Not listed is decided first: without a figure the row is amber, whatever isSufficient
    // returns.
    const QColor color = !listed ? kAmber : sufficient ? kGreen : kRed;
    m_stock->setText(listed ? StockRowListModel::stockText(m_rows.shownStock(index.row()), r.uom)
                            : StockRowListModel::notListedText());
    const std::optional<StockSource> &source = m_rows.source();
    m_where->setText(source ? QStringLiteral("in ") + source->warehouse : QString());
    m_where->setToolTip(m_where->text());
    // The warehouse is named only beside a chosen item, and only once a source is set; until then
    // the figure belongs to no single warehouse the user picked.
    m_where->setVisible(chosen && source.has_value());
    m_stock->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 12px; font-weight: 700; }").arg(color.name()));
    // Whether the stock covers the quantity is judged on the figure the field
    // shows: while it shows none, no judgement stands beside it.
    const bool judged = chosen && listed && m_rows.qtyProblem(index.row()).isEmpty();
    m_status->setText(judged ? (sufficient ? QStringLiteral("Sufficient") : QStringLiteral("Insufficient")) : QString());
    m_status->setVisible(judged);
    m_status->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 11px; }").arg(color.name()));
    findChild<QWidget *>(QStringLiteral("StockBox"))
        ->setStyleSheet(QStringLiteral("#StockBox { background: %1; border: 1px solid %2; border-radius: 8px; }")
                            .arg(MaterialRequestStyle::rgba(color, 20), MaterialRequestStyle::rgba(color, 90)));
}

StockRowDelegate::StockRowDelegate(StockRowListModel &rows, const StockItemLoader &items, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_rows(rows)
    , m_items(items)
{
}

// The new editor is still blank; the view passes it to setEditorData straight after creating it.
QWidget *StockRowDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    return new StockRowEditor(m_rows, m_items, parent);
}

// The way back from model to widgets: the view calls this on opening an editor and again whenever
// the model reports a change to its index.
void StockRowDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *e = qobject_cast<StockRowEditor *>(editor))
        e->showRow(index);
}

void StockRowDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // Keeps the editor inside the card that paint draws 2 pixels in from the sides and 4 from top
    // and bottom, which leaves a margin of 12 and 10 pixels around the widgets.
    editor->setGeometry(option.rect.adjusted(14, 14, -14, -14));
}

// Draws only the card behind the editor; the row's content is the editor's widgets.
void StockRowDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(option.rect).adjusted(2, 4, -2, -4);
    const bool sufficient = index.data(StockRowListModel::SufficientRole).toBool();
    const bool listed = index.data(StockRowListModel::ListedRole).toBool();
    QPainterPath path;
    path.addRoundedRect(r, 12, 12);
    p->fillPath(path, QColor(Palette::slate50));
    // A sufficient row gets the thin neutral border. Otherwise the border is thicker, red for a
    // listed item and amber for one without a figure, matching the colours in showRow.
    p->setPen(QPen(sufficient ? kBorder : listed ? kRed : kAmber, sufficient ? 1.0 : 1.5));
    p->drawPath(path);
    p->restore();
}

QSize StockRowDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // The height is fixed, so a problem text or an item name appearing in the editor does not make
    // the list jump.
    return {600, kRowHeight};
}

// The model and the delegate must be in place before the editors are opened, since opening one
// asks the delegate to create it for a model index.
StockItemRowsView::StockItemRowsView(StockRowListModel &rows, const StockItemLoader &items, QWidget *parent)
    : QListView(parent)
    , m_rows(rows)
{
    setObjectName(QStringLiteral("ItemRows"));
    setModel(&rows);
    setItemDelegate(new StockRowDelegate(rows, items, this));
    setSelectionMode(QAbstractItemView::NoSelection);
    // The editors are already open for the rows, so no click or key needs to start one.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setProperty("variant", QStringLiteral("plain"));
    // Connected after setModel, so the view's own handling of the insertion runs first and knows
    // the new rows before editors are opened on them.
    connect(&rows, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) { openEditors(first, last); });
    // Covers rows the model already held. An empty model gives the range 0 to -1, and the loop
    // does not run.
    openEditors(0, rows.rowCount() - 1);
}

void StockItemRowsView::openEditors(int first, int last)
{
    for (int r = first; r <= last; ++r)
        openPersistentEditor(m_rows.index(r));
}

// Null for a row outside the model or without an open editor, so callers must check the result.
StockRowEditor *StockItemRowsView::editorAt(int row) const
{
    return qobject_cast<StockRowEditor *>(indexWidget(m_rows.index(row)));
}
