/*
 * Shows the sales that were put on hold as a list of painted cards, from which one can be loaded
 * back or all can be cleared. The delegate and the dialog both read PosState directly, and a model
 * row is used as the position in its heldTransactions(), so the two must stay in the same order. A
 * left click on a card sends that position to the dialog, which closes itself and then runs the
 * load action it was given. A sale to point out is remembered by its id or time stamp; refresh()
 * turns that into a row again after each model reset, and the delegate rings the card.
 */
#include "ui/pos/HeldTransactionsDialog.h"
#include "core/format/Counted.h"

#include "core/format/Money.h"
#include "ui/widgets/DestructiveConfirmation.h"
#include "core/pos/HeldTransaction.h"
#include "core/pos/HeldTransactionListModel.h"
#include "core/pos/PosState.h"
#include "ui/widgets/DialogAwait.h"
#include "ui/widgets/LayerArea.h"
#include "ui/widgets/LayoutTools.h"
#include "ui/widgets/MoreBelowHint.h"
#include "ui/style/Icons.h"
#include "ui/style/Palette.h"

#include <algorithm>

#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Pixel sizes shared by heightFor(), which reserves the room, and paint(), which fills it. The
// margin also bounds the clickable card in editorEvent().
constexpr int kMargin = 6;
constexpr int kPadding = 14;
constexpr int kTotals = 56;
constexpr int kLineRow = 50;
constexpr int kButton = 38;
// Both the painted rows and the "more items" text count from this, so a sale of exactly three
// lines shows them all and no extra text.
constexpr int kShownLines = 3;

QString ugx(double amount)
{
    return QStringLiteral("UGX ") + Money::formatCurrency(amount);
}

// Takes the font by value, so the caller's own font stays as it was and can be set again for the
// normal text.
QFont bold(QFont f)
{
    f.setBold(true);
    return f;
}

// The price after discount. The row's amount, its "quantity × rate" text and its "each" text all
// come from here, so they agree with one another.
double rateOf(const CartItem &line)
{
    return line.discountedRate;
}

// Height of the box that shows a failed sale's error, for a card whose
// content is `contentWidth` wide.
int errorBoxHeight(const QString &error, const QFontMetrics &fm, int contentWidth)
{
    // The text wraps 10 pixels in from each side, hence 20 less in width and 20 more in height. A
    // content width of 440 wraps at 420, and paint() must inset the text by the same 10 or the
    // last line may be cut. The 10000 is just room enough for the text to grow downwards.
    return fm.boundingRect(QRect(0, 0, contentWidth - 20, 10000), Qt::TextWordWrap, error).height() + 20;
}

// Plain text is forced because a QLabel otherwise guesses the format and could render text that
// looks like markup. The parent owns the label.
QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    return l;
}

} // namespace

// ---------------------------------------------------------------- the card

HeldTransactionCard::HeldTransactionCard(const PosState &state, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_state(state)
{
}

QString HeldTransactionCard::statusText(const HeldTransaction &held)
{
    // One that may be on the server did not fail: it waits for a check.
    if (held.mayBeRecorded)
        return QStringLiteral("To Check");
    // Reached when the sale is not one to check, so a reason here means a refused post. Without a
    // reason the text tells the kind of sale instead.
    if (!held.reason().isEmpty())
        return QStringLiteral("Failed");
    return held.isCreditSale ? QStringLiteral("Credit Sale") : QStringLiteral("Cash Sale");
}

// Follows the reason alone, as the button's colour in paint() does, so wording and colour change
// together.
QString HeldTransactionCard::buttonText(const HeldTransaction &held)
{
    return held.reason().isEmpty() ? QStringLiteral("Load Transaction") : QStringLiteral("Retry Transaction");
}

// Adds up quantities, not lines: two lines of 3 and 4 count as 7. The sum is 64 bits wide.
QString HeldTransactionCard::itemCountText(const HeldTransaction &held)
{
    qint64 quantity = 0;
    for (const CartItem &line : held.items)
        quantity += line.quantity;
    return Counted::of(quantity, QStringLiteral("item"), QStringLiteral("items"));
}

// Counts the lines that are not painted, whatever their quantities: 5 lines leave 2 more. With
// three or fewer the result is empty, and heightFor() and paint() then both leave the row out.
QString HeldTransactionCard::moreItemsText(const HeldTransaction &held)
{
    const qsizetype more = held.items.size() - kShownLines;
    return more > 0 ? QStringLiteral("+ ") + Counted::of(more, QStringLiteral("more item"), QStringLiteral("more items")) : QString();
}

// Adds up the same steps by which paint() moves y down, so a change to one needs the same change
// in the other or the button leaves the card. Example: a sale with a time stamp, no reason and 2
// lines takes 80 for the header, 90 for totals and heading, 112 for the lines and 60 for the
// button part. That makes 342, and 354 with both margins.
int HeldTransactionCard::heightFor(const HeldTransaction &held, const QFont &font, int width) const
{
    const QFontMetrics fm(font);
    int h = kPadding + 20 + 18 + (held.timestamp > 0 ? 18 : 0) + 10;
    // The same content width as paint(): the row less the card's margins and padding.
    const QString reason = held.reason();
    if (!reason.isEmpty())
        h += errorBoxHeight(reason, fm, width - 2 * kMargin - 2 * kPadding) + 10;
    // The totals box and its gap, then the "Items" heading of 20 with 4 below it, which paint()
    // takes as one step of 24.
    h += kTotals + 10 + 20 + 4;
    // Each shown line takes its 50 pixels and a gap of 6, the last one too.
    h += static_cast<int>(std::min<qsizetype>(held.items.size(), kShownLines)) * (kLineRow + 6);
    if (!moreItemsText(held).isEmpty())
        h += 22;
    h += 8 + kButton + kPadding;
    return h + 2 * kMargin;
}

QSize HeldTransactionCard::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The viewport's present width comes first, since the wrapped error text makes the height
    // depend on it. The option's width and then 480 stand in while there is no usable viewport
    // width.
    const int width = m_viewport && m_viewport->width() > 0 ? m_viewport->width()
        : option.rect.width() > 0                            ? option.rect.width()
                                                             : 480;
    // No width of its own: the card takes the list's width, whatever it is
    // now (a scroll bar coming when more sales arrive makes it narrower).
    if (index.row() >= m_state.heldTransactions().size())
        return {0, 0};
    return {0, heightFor(m_state.heldTransactions().at(index.row()), option.font, width)};
}

void HeldTransactionCard::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The sale is looked up in the state and not through the index, so a row beyond the state's
    // list must be turned away before at(). Returning here also comes before save(), which keeps
    // save() and restore() paired.
    if (index.row() >= m_state.heldTransactions().size())
        return;
    const HeldTransaction &held = m_state.heldTransactions().at(index.row());
    // A sale whose post failed, or that may be on the server, says why.
    const QString reason = held.reason();
    // True for a refusal and for a sale to check that has a reason. It decides the border, the
    // reason box and the button's colour, while mayBeRecorded picks between the warning and error
    // shades.
    const bool failed = !reason.isEmpty();
    const SaleColors &c = m_colors;
    // A refusal in the colours of a failure; a sale that may be on the server
    // in those of a warning.
    const QColor standing = held.mayBeRecorded ? QColor(Palette::amber800) : c.error;
    const QFont font = option.font;
    const QFontMetrics fm(font);
    const QRect card = option.rect.adjusted(kMargin, kMargin, -kMargin, -kMargin);
    const int left = card.left() + kPadding;
    const int width = card.width() - 2 * kPadding;
    int y = card.top() + kPadding;

    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Moved in by half a pixel so that a border one pixel wide covers whole pixels instead of
    // blurring over two.
    path.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    p->fillPath(path, c.card);
    p->setPen(failed ? QPen(held.mayBeRecorded ? QColor(Palette::amber300) : c.error, 1.5) : QPen(c.border, 1));
    p->drawPath(path);
    if (index.row() == m_marked) {
        // The sale the dialog was opened for: ringed in the program's colour.
        QPainterPath ring;
        // The ring lies 2 pixels outside the card and is 3 wide, so it reaches 3.5 pixels out and
        // stays within the margin of 6. Its radius grows by the same 2, from 12 to 14, to run
        // parallel to the card's corner.
        ring.addRoundedRect(QRectF(card).adjusted(-2, -2, 2, 2), 14, 14);
        p->strokePath(ring, QPen(c.primary, 3));
    }

    // Header: which sale, for whom, when; its kind on the right.
    const QString status = statusText(held);
    const QColor statusColour = failed ? standing : held.isCreditSale ? c.amber : c.primary;
    // Measured in bold because the text is drawn in bold; the 20 leaves 10 pixels on each side.
    const int chipWidth = QFontMetrics(bold(font)).horizontalAdvance(status) + 20;
    const QRect chip(card.right() - kPadding - chipWidth, y, chipWidth, 24);
    QPainterPath chipPath;
    chipPath.addRoundedRect(QRectF(chip), 12, 12);
    QColor tint = statusColour;
    tint.setAlpha(30);
    p->fillPath(chipPath, tint);
    p->setPen(statusColour);
    p->setFont(bold(font));
    p->drawText(chip, Qt::AlignCenter, status);

    // The header's text ends 8 pixels before the chip, so a longer status leaves less room for the
    // customer's name, which is then cut with an ellipsis.
    const int textWidth = chip.left() - left - 8;
    p->setPen(c.text);
    // The number is the place in the list counted from 1, not an id: it changes when a sale before
    // it leaves.
    p->drawText(QRect(left, y, textWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
                QStringLiteral("Transaction %1").arg(index.row() + 1));
    y += 20;
    p->setFont(font);
    p->setPen(c.hint);
    const QString customer = held.customerName().isEmpty() ? QStringLiteral("Unknown Customer") : held.customerName();
    p->drawText(QRect(left, y, textWidth, 18), Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(customer, Qt::ElideRight, textWidth));
    y += 18;
    // Milliseconds since the epoch, shown in local time. Zero or less means no time, and the row
    // is left out here as in heightFor().
    if (held.timestamp > 0) {
        p->drawText(QRect(left, y, textWidth, 18), Qt::AlignLeft | Qt::AlignVCenter,
                    QDateTime::fromMSecsSinceEpoch(held.timestamp).toString(QStringLiteral("dd/MM/yyyy HH:mm")));
        y += 18;
    }
    y += 10;

    if (failed) {
        const QRect box(left, y, width, errorBoxHeight(reason, fm, width));
        QPainterPath boxPath;
        boxPath.addRoundedRect(QRectF(box), 8, 8);
        QColor boxTint = standing;
        boxTint.setAlpha(20);
        p->fillPath(boxPath, boxTint);
        p->setPen(standing);
        p->drawText(box.adjusted(10, 10, -10, -10), Qt::TextWordWrap, reason);
        // QRect::bottom() is top + height - 1, so the 1 gives the first pixel below the box and
        // the 10 is the gap counted in heightFor(). The totals box below is left in the same way.
        y = box.bottom() + 1 + 10;
    }

    // Totals.
    const QRect totals(left, y, width, kTotals);
    QPainterPath totalsPath;
    totalsPath.addRoundedRect(QRectF(totals), 8, 8);
    p->fillPath(totalsPath, c.inputBackground);
    p->setPen(c.hint);
    p->drawText(QRect(totals.left() + 12, totals.top() + 8, totals.width() / 2, 18), Qt::AlignLeft | Qt::AlignVCenter,
                QStringLiteral("Total Amount"));
    p->setPen(c.text);
    p->drawText(QRect(totals.left() + 12, totals.top() + 28, totals.width() / 2, 18), Qt::AlignLeft | Qt::AlignVCenter,
                itemCountText(held));
    p->setFont(bold(font));
    p->setPen(c.primary);
    p->drawText(QRect(totals.center().x(), totals.top() + 8, totals.width() / 2 - 12, 20), Qt::AlignRight | Qt::AlignVCenter,
                ugx(held.total));
    if (held.invoiceDiscount > 0) {
        p->setFont(font);
        p->setPen(c.hint);
        p->drawText(QRect(totals.center().x(), totals.top() + 30, totals.width() / 2 - 12, 18),
                    Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Discount: ") + ugx(held.invoiceDiscount));
    }
    y = totals.bottom() + 1 + 10;

    // The first three lines.
    p->setFont(bold(font));
    p->setPen(c.text);
    p->drawText(QRect(left, y, width, 20), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Items"));
    y += 24;
    // Stops at the shorter of the sale's lines and the shown ones; moreItemsText() speaks for the
    // rest.
    for (int i = 0; i < held.items.size() && i < kShownLines; ++i) {
        const CartItem &line = held.items.at(i);
        const QRect row(left, y, width, kLineRow);
        const double rate = rateOf(line);
        const QRect square(row.left(), row.top() + 8, 30, 30);
        QPainterPath sq;
        sq.addRoundedRect(QRectF(square), 6, 6);
        QColor primaryTint = c.primary;
        primaryTint.setAlpha(28);
        p->fillPath(sq, primaryTint);
        p->setPen(c.primary);
        p->setFont(bold(font));
        p->drawText(square, Qt::AlignCenter, QString::number(line.quantity));

        const QString amount = ugx(rate * static_cast<double>(line.quantity));
        const QString times = QStringLiteral("%1 × %2").arg(line.quantity).arg(Money::formatCurrency(rate));
        // The wider of the two right-hand texts sets the column for both. The name gets what is
        // left, so a long amount shortens the name and not the figures.
        const int rightWidth = std::max(QFontMetrics(bold(font)).horizontalAdvance(amount), fm.horizontalAdvance(times));
        p->setPen(c.text);
        p->drawText(QRect(row.right() - rightWidth, row.top() + 4, rightWidth, 20), Qt::AlignRight | Qt::AlignVCenter, amount);
        p->setFont(font);
        p->setPen(c.hint);
        p->drawText(QRect(row.right() - rightWidth, row.top() + 24, rightWidth, 18), Qt::AlignRight | Qt::AlignVCenter, times);

        const int nameLeft = square.right() + 10;
        // Never below 40 pixels, so a narrow card with a long amount still passes a positive width
        // to the elision.
        const int nameWidth = std::max(40, row.right() - rightWidth - 10 - nameLeft);
        // The item's name where it is known, as the cart shows it.
        const QString printName = line.extra.value(QLatin1String("print_name")).toString();
        // The first of these that is not empty: the item's own name, the line's print name, the
        // item code, then a fixed text. In spite of its name the variable usually holds a name.
        const QString code = !line.item.itemName.isEmpty() ? line.item.itemName
            : !printName.isEmpty()                         ? printName
            : !line.item.itemCode.isEmpty()                ? line.item.itemCode
                                                           : QStringLiteral("Unknown Item");
        const QString uom = line.uom.uom.isEmpty() ? QStringLiteral("PCS") : line.uom.uom;
        p->setPen(c.text);
        p->drawText(QRect(nameLeft, row.top() + 4, nameWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
                    fm.elidedText(code, Qt::ElideRight, nameWidth));
        p->setPen(c.hint);
        p->drawText(QRect(nameLeft, row.top() + 24, nameWidth, 18), Qt::AlignLeft | Qt::AlignVCenter,
                    fm.elidedText(ugx(rate) + QStringLiteral(" each • ") + uom, Qt::ElideRight, nameWidth));
        y += kLineRow + 6;
    }
    const QString more = moreItemsText(held);
    if (!more.isEmpty()) {
        p->setPen(c.hint);
        p->drawText(QRect(left, y, width, 20), Qt::AlignLeft | Qt::AlignVCenter, more);
        y += 22;
    }
    y += 8;

    // Painted only, with no hit area of its own: editorEvent() takes a click anywhere on the card
    // as a press of it.
    const QRect button(left, y, width, kButton);
    QPainterPath buttonPath;
    buttonPath.addRoundedRect(QRectF(button), 8, 8);
    p->fillPath(buttonPath, failed ? c.amber : c.green);
    p->setPen(Qt::white);
    p->setFont(bold(font));
    p->drawText(button, Qt::AlignCenter, buttonText(held));
    // The view's painter goes on to other cards, so the pen, font and render hint set here must
    // not remain.
    p->restore();
}

// Loads on the release of the left button inside the card, the same rectangle that paint() draws.
// Releases in the margin and those of other buttons go to the base class. Nothing of the index or
// option is touched after the signal, because its receiver may close the dialog and change the
// held sales.
bool HeldTransactionCard::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                      const QModelIndex &index)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const QRect card = option.rect.adjusted(kMargin, kMargin, -kMargin, -kMargin);
        if (mouse->button() == Qt::LeftButton && card.contains(mouse->position().toPoint())) {
            Q_EMIT loadRequested(index.row());
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

// ---------------------------------------------------------------- the dialog

namespace {

// Used both as the lower limit of the height the list asks for and as its minimum height, so the
// layout cannot squeeze it below that.
constexpr int kLeastListHeight = 360;

// The held sales' list: it asks for the height it is given, not its cards'.
class HeldList final : public QListView
{
public:
    HeldList(int wantedHeight, QWidget *parent)
        : QListView(parent)
        , m_wanted(wantedHeight)
    {
    }
    // The width stays the view's own; the height is a wish that the layout may still change.
    QSize sizeHint() const override { return {QListView::sizeHint().width(), m_wanted}; }

private:
    int m_wanted;
};

} // namespace

// Builds all the widgets first and calls refresh() last, since that call writes to the badge, the
// pages and the buttons. The state is kept by reference and must outlive the dialog. Colours are
// read from the context once, here, and handed on to the cards.
HeldTransactionsDialog::HeldTransactionsDialog(QWidget *context, PosState &state, Actions actions)
    : BarrierDialog(context, true)
    , m_state(state)
    , m_actions(std::move(actions))
    , m_model(new HeldTransactionListModel(state, this))
    , m_cards(new HeldTransactionCard(state, this))
{
    setObjectName(QStringLiteral("HeldTransactionsDialog"));
    const SaleColors colors = SaleColors::forWidget(context);
    m_cards->setColors(colors);
    card()->setStyleSheet(QStringLiteral("#BarrierDialogCard { background: %1; border-radius: 16px; }").arg(colors.card.name()));
    const int windowWidth = context && context->window() ? context->window()->width() : 800;
    // Nine tenths of the window, within limits: 600 gives 540, 800 gives 720 and so 640, and 390
    // gives 351 and so 360. Without a context the window counts as 800 wide.
    setCardWidth(std::clamp(windowWidth * 9 / 10, 360, 640));

    auto *header = new QHBoxLayout;
    auto *title = plainLabel(QStringLiteral("Held Transactions"), card());
    title->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 18px; font-weight: 700; }").arg(colors.text.name()));
    m_badge = plainLabel({}, card());
    m_badge->setObjectName(QStringLiteral("HeldCount"));
    m_badge->setStyleSheet(Palette::sheet(QStringLiteral("QLabel { color: %1; background: @navy/28; border-radius: 10px;"
                                          " padding: 2px 10px; font-weight: 600; }"))
                               .arg(colors.primary.name()));
    auto *close = new QPushButton(Icons::icon(Icons::Glyph::Close, 18, QColor(Palette::slate500)), QString(), card());
    close->setObjectName(QStringLiteral("HeaderClose"));
    close->setFlat(true);
    close->setFixedSize(32, 32);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    header->addWidget(title);
    header->addWidget(m_badge);
    header->addStretch(1);
    header->addWidget(close);
    body()->addLayout(header);

    // The same height whatever it holds, up to the window's: the dialog does
    // not grow or shrink, nor Close move under the pointer, while a sale is
    // parked or leaves; beyond it the list scrolls and says so.
    const int windowHeight = context && context->window() ? LayerArea::of(context->window()).height() : 700;
    // Three quarters of the usable height, within limits: 700 gives 525, 1000 gives 750 and so
    // 640, and 400 gives 300 and so 360.
    m_list = new HeldList(std::clamp(windowHeight * 3 / 4, kLeastListHeight, 640), card());
    m_list->setObjectName(QStringLiteral("HeldList"));
    m_list->setModel(m_model);
    // A view does not take ownership of its delegate; the cards belong to the dialog, their
    // parent.
    m_list->setItemDelegate(m_cards);
    // Lets sizeHint() measure against the list's real width. It has to follow the creation of the
    // list, whose viewport it takes.
    m_cards->setViewport(m_list->viewport());
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    Kit::scrollByPixels(m_list);
    // Cards are as wide as the list and scroll up and down only; when the
    // scroll bar comes they are laid out again beside it.
    Kit::relayoutOnWidthChange(m_list);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setMinimumHeight(kLeastListHeight);
    MoreBelowHint::attach(m_list);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));

    m_empty = new QWidget(card());
    m_empty->setObjectName(QStringLiteral("EmptyState"));
    auto *emptyLayout = new QVBoxLayout(m_empty);
    auto *none = plainLabel(QStringLiteral("No Held Transactions"), m_empty);
    none->setAlignment(Qt::AlignCenter);
    none->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 16px; font-weight: 700; }").arg(colors.text.name()));
    auto *hint = plainLabel(QStringLiteral("Transactions you hold will appear here"), m_empty);
    hint->setAlignment(Qt::AlignCenter);
    hint->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(colors.hint.name()));
    emptyLayout->addStretch(1);
    emptyLayout->addWidget(none);
    emptyLayout->addWidget(hint);
    emptyLayout->addStretch(1);

    // Two pages in the same place, the list and the empty notice, so going from one to the other
    // does not move the footer.
    m_body = new QStackedWidget(card());
    m_body->addWidget(m_list);
    m_body->addWidget(m_empty);
    body()->addWidget(m_body, 1);

    auto *footer = new QHBoxLayout;
    m_clearAll = new QPushButton(QStringLiteral("Clear All"), card());
    m_clearAll->setObjectName(QStringLiteral("ClearAllButton"));
    m_clearAll->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1.5px solid %1; border-radius: 8px;"
                                             " padding: 8px 16px; background: transparent; font-weight: 600; }")
                                  .arg(colors.error.name()));
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    connect(m_clearAll, &QPushButton::clicked, this, [this] { showClearAllHeldTransactionsDialog(); });
    m_close = new QPushButton(Icons::icon(Icons::Glyph::Close, 16, colors.text), QStringLiteral("Close"), card());
    m_close->setObjectName(QStringLiteral("CloseButton"));
    // As the queued sales' Close: the program's outlined button, not the system's.
    m_close->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: 600; background: transparent;"
                                          " border: 1.5px solid %1; border-radius: 8px; padding: 8px 16px; }")
                               .arg(colors.hint.name()));
    for (QPushButton *b : {m_clearAll, m_close}) {
        b->setMinimumHeight(40);
        b->setCursor(Qt::PointingHandCursor);
    }
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    footer->addWidget(m_clearAll);
    footer->addStretch(1);
    footer->addWidget(m_close);
    body()->addLayout(footer);

    connect(m_cards, &HeldTransactionCard::loadRequested, this, [this](int position) {
        // Copied before closing, so that the call below does not depend on the dialog's members.
        // The dialog closes first, so whatever the load action shows does not come up beneath it.
        // An unset action is skipped, as calling an empty std::function throws.
        std::function<void(int)> load = m_actions.load;
        reject();
        if (load)
            load(position);
    });
    // The count, the mark and the visible page are renewed on a reset only. A model that reported
    // single rows inserted or removed instead would need those signals connected here too.
    connect(m_model, &QAbstractItemModel::modelReset, this, &HeldTransactionsDialog::refresh);
    refresh();
}

// Opens the dialog without blocking and returns it at once. It deletes itself after it finishes,
// so a caller that keeps the pointer must guard it, for instance with a QPointer.
HeldTransactionsDialog *HeldTransactionsDialog::show(QWidget *context, PosState &state, Actions actions)
{
    auto *dialog = new HeldTransactionsDialog(context, state, std::move(actions));
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    dialog->open();
    return dialog;
}

// Remembers which sale to mark, then lets refresh() find its row. The id decides when there is
// one; otherwise the time stamp does, and only among sales without an id. Returns false when no
// held sale matches, but the request is kept, so a later reset can still find the sale. An empty
// id with a time stamp of 0 removes the mark.
bool HeldTransactionsDialog::showSale(const QString &pendingId, qint64 timestamp)
{
    m_markedId = pendingId;
    m_markedAt = timestamp;
    refresh();
    scrollToMarked();
    return markedRow() >= 0;
}

// The row is stored in the delegate alone, so what is ringed and what is scrolled to cannot
// differ. It is -1 when nothing is marked.
int HeldTransactionsDialog::markedRow() const
{
    return m_cards->marked();
}

void HeldTransactionsDialog::scrollToMarked()
{
    const int row = markedRow();
    if (row < 0)
        return;
    // Lays the cards out now instead of at the next event, so that the scroll below works with
    // their present heights and positions.
    m_list->doItemsLayout();
    m_list->scrollTo(m_model->index(row, 0), QAbstractItemView::PositionAtCenter);
}

void HeldTransactionsDialog::showEvent(QShowEvent *event)
{
    BarrierDialog::showEvent(event);
    // Card heights follow the list's width, known once it is laid out.
    scrollToMarked();
    // The layout may still change the list's width after this event, and with it the height of
    // cards that show a reason. The zero timer scrolls once more when the pending events are done.
    QTimer::singleShot(0, this, [self = QPointer<HeldTransactionsDialog>(this)] {
        if (self)
            self->scrollToMarked();
    });
}

// Brings the mark, badge, visible page and Clear All button in line with the held sales. It
// searches for the marked sale afresh each time, since its row moves: if row 0 leaves, a sale
// marked at row 2 is found at row 1. If the marked sale itself has left, the mark falls back to
// -1.
void HeldTransactionsDialog::refresh()
{
    int marked = -1;
    if (!m_markedId.isEmpty() || m_markedAt > 0) {
        const QList<HeldTransaction> &held = m_state.heldTransactions();
        for (qsizetype i = 0; i < held.size(); ++i) {
            const HeldTransaction &h = held.at(i);
            // With an id only the id is compared. Without one, a sale that has an id is passed
            // over even if its time stamp is equal, and the first match wins.
            if (!m_markedId.isEmpty() ? h.pendingId == m_markedId : h.pendingId.isEmpty() && h.timestamp == m_markedAt) {
                marked = static_cast<int>(i);
                break;
            }
        }
    }
    // The mark follows its sale when others come or go; nothing scrolls.
    m_cards->setMarked(marked);
    // The mark belongs to the delegate and not to the model's data, so the view would not repaint
    // for it by itself.
    m_list->viewport()->update();
    const int count = m_model->rowCount();
    m_badge->setText(Counted::of(count, QStringLiteral("transaction"), QStringLiteral("transactions")));
    m_body->setCurrentWidget(count > 0 ? static_cast<QWidget *>(m_list) : m_empty);
    m_clearAll->setVisible(count > 0);
}

// Asks before clearing and suspends while the question is open, during which this dialog may close
// or be destroyed. The wording is built from the held sales before the wait, and nothing read from
// them then is used after it.
QCoro::Task<> HeldTransactionsDialog::showClearAllHeldTransactionsDialog()
{
    // A second click while the question is open ends here, so there is one confirmation at a time.
    if (m_asking)
        co_return;
    // Tells after the wait whether the dialog still exists; until that is checked no member may be
    // touched.
    QPointer<HeldTransactionsDialog> self(this);
    m_asking = true;
    const QList<HeldTransaction> &held = m_state.heldTransactions();
    const qsizetype onServer =
        std::count_if(held.cbegin(), held.cend(), [](const HeldTransaction &h) { return h.mayBeRecorded; });
    // Clearing removes only this computer's copy of a sale the server may have.
    const QString which = onServer == held.size()
        ? (onServer == 1 ? QStringLiteral("It") : QStringLiteral("All %1 of them").arg(onServer))
        : QStringLiteral("%1 of them").arg(onServer);
    const QString mayBeOnServer = onServer == 0
        ? QString()
        : QStringLiteral(" %1 may already be on the server: clearing removes only this computer's copy, so check the "
                         "sales records first.")
              .arg(which);
    DestructiveConfirmation ask = buildDestructiveConfirmation(
        this, QStringLiteral("ClearAllHeldConfirmation"), QStringLiteral("Clear All Transactions"),
        QStringLiteral("Are you sure you want to clear all held transactions?"),
        QStringLiteral("This action cannot be undone. %1 will be permanently deleted.%2")
            .arg(Counted::of(held.size(), QStringLiteral("transaction"), QStringLiteral("transactions")), mayBeOnServer),
        QStringLiteral("Clear All"));
    ask.warning->setObjectName(QStringLiteral("ClearAllWarning"));
    const bool confirmed = co_await runDestructiveConfirmation(ask.dialog);
    if (!self)
        co_return;
    m_asking = false;
    if (!confirmed)
        co_return;
    // Runs while the dialog is still open, unlike the load action, so a model reset it causes
    // still reaches refresh(). The dialog closes afterwards, and declining the question leaves it
    // open.
    std::function<bool()> clearAll = m_actions.clearAll;
    if (clearAll)
        clearAll();
    reject();
}
