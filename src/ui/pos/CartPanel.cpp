/*
 * Shows the cart held by PosState as a list with a header and a subtotal, or a message when it is
 * empty. Clicks and keys on a line end in onControl(), which changes the state, or in
 * lineEditRequested(), which leaves the editing to whoever listens. The display follows the other
 * way: a reset of the list model runs refresh(), which switches between list and message and
 * computes the total again. The Clear button only emits a signal; the panel does not empty the
 * cart itself.
 */
#include "ui/pos/CartPanel.h"

#include "core/format/Cents.h"
#include "core/pos/CartListModel.h"
#include "core/pos/PosState.h"
#include "ui/style/Fonts.h"
#include "ui/style/Palette.h"
#include "ui/style/Icons.h"
#include "ui/style/AppStyle.h"
#include "ui/widgets/ElidedLabel.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QAbstractButton>
#include <QFrame>
#include <QVBoxLayout>

namespace {

// The widget's font, larger by factor (the application may size fonts in pixels).
QFont scaled(QFont f, qreal factor)
{
    // Exactly one of the two sizes is set on a QFont and the other reads -1, so the factor goes to
    // the one in use: 12 pixels by 1.2 gives 14.4, rounded to 14.
    if (f.pointSizeF() > 0)
        f.setPointSizeF(f.pointSizeF() * factor);
    else if (f.pixelSize() > 0)
        f.setPixelSize(qRound(f.pixelSize() * factor));
    f.setWeight(QFont::Bold);
    return f;
}

} // namespace

CartPanel::CartPanel(PosState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_model(new CartListModel(state, this))
    , m_list(new QListView(this))
    , m_total(new QLabel(this))
    , m_clearAll(new QPushButton(QStringLiteral("Clear"), this))
{
    setObjectName(QStringLiteral("CartPanel"));
    auto *delegate = new CartLineDelegate(m_list);
    m_list->setObjectName(QStringLiteral("CartList"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(delegate);
    // Allows the view to measure one line for all of them, which holds only while the delegate's
    // sizeHint() is the same for every line.
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // No editor opens inside the list; a line is edited through lineEditRequested().
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Lines are as wide as the list: they scroll up and down only, and no
    // sideways bar comes over the last line once they overflow.
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setFrameShape(QFrame::NoFrame);
    m_clearAll->setObjectName(QStringLiteral("CartClearAll"));
    m_clearAll->setFlat(true);
    m_clearAll->setCursor(Qt::PointingHandCursor);
    m_clearAll->setStyleSheet(Palette::sheet(QStringLiteral("QPushButton { color: @red; font-weight: 600; padding: 4px 8px; border: none; }"
                                             "QPushButton:disabled { color: @slate300; }")));

    const QFont titleFont = scaled(font(), 1.2);

    auto *icon = new QLabel(this);
    icon->setPixmap(Icons::pixmap(Icons::Glyph::Cart, 22, QColor(Palette::navy)));
    // Cut at its end rather than clipped when the column is narrow.
    auto *title = new ElidedLabel(QStringLiteral("Your Shopping Cart"), 1, this);
    title->setObjectName(QStringLiteral("CartTitle"));
    title->setFont(titleFont);
    m_header = new QHBoxLayout;
    m_header->setSpacing(6);
    m_header->addWidget(icon);
    m_header->addWidget(title, 1);
    m_header->addWidget(m_clearAll);

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(Palette::sheet(QStringLiteral("color: @slate200;")));

    auto *heading = new QLabel(QStringLiteral("ITEMS"), this);
    heading->setFont(Fonts::poppins(11, QFont::DemiBold));
    heading->setStyleSheet(Palette::sheet(QStringLiteral("color: @slate500; letter-spacing: 1px;")));
    // Kept as a member because refresh() hides the heading together with the list.
    m_itemsHeading = heading;

    // The empty cart says so instead of showing an empty list.
    m_empty = new QWidget(this);
    m_empty->setObjectName(QStringLiteral("CartEmptyState"));
    auto *emptyLayout = new QVBoxLayout(m_empty);
    auto *emptyIcon = new QLabel(m_empty);
    emptyIcon->setAlignment(Qt::AlignCenter);
    emptyIcon->setPixmap(Icons::pixmap(Icons::Glyph::Cart, 64, QColor(Palette::slate400)));
    auto *emptyTitle = new QLabel(QStringLiteral("Your cart is empty"), m_empty);
    emptyTitle->setAlignment(Qt::AlignCenter);
    emptyTitle->setStyleSheet(Palette::sheet(QStringLiteral("color: @slate900; font-size: 16px; font-weight: 600;")));
    auto *emptyHint = new QLabel(QStringLiteral("Add some products to get started"), m_empty);
    emptyHint->setAlignment(Qt::AlignCenter);
    AppStyle::setVariant(emptyHint, "tone", "hint");
    emptyLayout->addStretch(1);
    emptyLayout->addWidget(emptyIcon);
    emptyLayout->addWidget(emptyTitle);
    emptyLayout->addWidget(emptyHint);
    emptyLayout->addStretch(1);

    m_subtotalBar = new QWidget(this);
    m_subtotalBar->setObjectName(QStringLiteral("CartSubtotal"));
    // Has Qt paint the style sheet's background on this widget, which is what shows the coloured
    // bar behind the subtotal.
    m_subtotalBar->setAttribute(Qt::WA_StyledBackground, true);
    m_subtotalBar->setStyleSheet(Palette::sheet(QStringLiteral("#CartSubtotal { background: @lime50; border-radius: 6px; }")));
    auto *subtotalRow = new QHBoxLayout(m_subtotalBar);
    subtotalRow->setContentsMargins(12, 8, 12, 8);
    auto *subtotalLabel = new QLabel(QStringLiteral("Subtotal:"), m_subtotalBar);
    const QFont subtotalFont = scaled(font(), 1.15);
    subtotalLabel->setFont(subtotalFont);
    // The label was created as a child of the panel; it moves into the bar so that hiding the bar
    // hides the amount too.
    m_total->setParent(m_subtotalBar);
    m_total->setObjectName(QStringLiteral("CartTotal"));
    m_total->setTextFormat(Qt::PlainText);
    m_total->setFont(subtotalFont);
    m_total->setStyleSheet(Palette::sheet(QStringLiteral("color: @green800;")));
    m_total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    subtotalRow->addWidget(subtotalLabel);
    subtotalRow->addStretch(1);
    subtotalRow->addWidget(m_total);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addLayout(m_header);
    layout->addWidget(divider);
    layout->addWidget(heading);
    // The list and the empty message both have stretch 1, but refresh() shows one at a time and a
    // hidden widget takes no space, so the visible one fills the panel and the subtotal stays at
    // the bottom.
    layout->addWidget(m_list, 1);
    layout->addWidget(m_empty, 1);
    layout->addWidget(m_subtotalBar);

    // Lets eventFilter() see the list's key presses before the list handles them itself.
    m_list->installEventFilter(this);
    connect(delegate, &CartLineDelegate::controlClicked, this, &CartPanel::onControl);
    connect(delegate, &CartLineDelegate::lineTapped, this, &CartPanel::lineEditRequested);
    connect(m_clearAll, &QPushButton::clicked, this, &CartPanel::clearAllRequested);
    // Changes of the cart reach the total and the empty message through this reset alone, so a
    // model that reported changes by other signals would leave both out of date.
    connect(m_model, &QAbstractItemModel::modelReset, this, &CartPanel::refresh);
    // The sale being posted cannot change: the lines and "Clear" wait, greyed.
    auto applyLock = [this](bool locked) {
        m_list->setEnabled(!locked);
        m_clearAll->setEnabled(!locked);

        m_list->setToolTip(locked ? QStringLiteral("Processing the sale…") : QString());
    };
    connect(&m_state, &PosState::cartLockChanged, this, applyLock);
    // The signal tells only of later changes, so a panel built while the cart is already locked
    // takes the present state here.
    applyLock(m_state.isCartLocked());
    refresh();
}

void CartPanel::addHeaderButton(QAbstractButton *button)
{
    // Inserts just before Clear, so buttons appear in the order of the calls. With the icon at 0,
    // the title at 1 and Clear at 2, the first button goes to 2 and pushes Clear to 3, where the
    // next one goes.
    m_header->insertWidget(m_header->indexOf(m_clearAll), button);
}

QRect CartPanel::controlRect(int line, CartLineDelegate::Control control) const
{
    // The rectangle is in the coordinates of the list's viewport, not of the panel, and moves as
    // the list scrolls.
    return CartLineDelegate::controlRect(m_list->visualRect(m_model->index(line)), control);
}

// Shared by the mouse, through the delegate's signal, and the keyboard, through eventFilter(), so
// both change the cart in the same way.
void CartPanel::onControl(int line, CartLineDelegate::Control control)
{
    switch (control) {
    case CartLineDelegate::Decrease:
        // Does nothing at quantity 1; the control is grey then.
        m_state.decreaseQuantity(line);
        break;
    case CartLineDelegate::Increase:
        m_state.increaseQuantity(line);
        break;
    case CartLineDelegate::Remove:
        m_state.removeFromCart(line);
        break;
    case CartLineDelegate::None:
        break;
    }
}

// Gives the current line keys for what the mouse can do: Enter opens it, plus and minus change the
// quantity, Delete removes it. These keys return true and stop here; other keys, and any key
// without a current line, go on to the list.
bool CartPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const QModelIndex current = m_list->currentIndex();
        if (current.isValid()) {
            CartLineDelegate::Control control = CartLineDelegate::None;
            switch (static_cast<QKeyEvent *>(event)->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                Q_EMIT lineEditRequested(current.row());
                return true;
            case Qt::Key_Plus:
                control = CartLineDelegate::Increase;
                break;
            case Qt::Key_Minus:
                control = CartLineDelegate::Decrease;
                break;
            case Qt::Key_Delete:
                control = CartLineDelegate::Remove;
                break;
            default:
                break;
            }
            if (control != CartLineDelegate::None) {
                // The row is kept as a number because a model reset makes the current index
                // invalid.
                const int line = current.row();
                onControl(line, control);
                // The model was reset: keep the keyboard on the same line.
                const int rows = m_model->rowCount();
                // Removing the last of three lines, row 2, leaves two rows, and min(2, 1) selects
                // row 1, the new last line. An emptied cart has no line to select.
                if (rows > 0)
                    m_list->setCurrentIndex(m_model->index(std::min(line, rows - 1)));
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Runs once at the end of the constructor and again after each model reset. The row count comes
// from the model and the amount from the state, so the model must already hold the new lines when
// this is called.
void CartPanel::refresh()
{
    const bool any = m_model->rowCount() > 0;
    m_list->setVisible(any);
    m_itemsHeading->setVisible(any);
    m_subtotalBar->setVisible(any);
    m_empty->setVisible(!any);
    m_total->setText(Cents::format(m_state.calculateTotal()));
}
