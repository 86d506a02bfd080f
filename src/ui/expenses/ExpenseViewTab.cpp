/*
 * Lists the posted claims under a date range and, in the wide layout, shows the selected one
 * beside the list. The setters store what they are given and most end in refresh(), which alone
 * decides which page and column are visible. A press changes nothing here: it goes out as a
 * signal, and the selection moves only when setSelectedExpense is called. The delegate reads the
 * tab's layout flag and selection through pointers, so a repaint is enough to show a change in
 * either.
 */
#include "ui/expenses/ExpenseViewTab.h"
#include "ui/style/Icons.h"

#include "ui/expenses/ExpenseDetails.h"
#include "ui/expenses/ExpenseKit.h"
#include "core/expenses/PostedExpenseListModel.h"
#include "ui/widgets/LastLoadNote.h"
#include "ui/widgets/ReadFailedView.h"
#include "ui/widgets/BusySpinner.h"
#include "ui/style/ShellStyle.h"
#include "ui/style/Palette.h"
#include "ui/style/TextFit.h"
#include "core/format/Counted.h"

#include <QBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>

using namespace ExpenseUi;
using namespace Kit;
using Control = Icons::Glyph;

namespace {

// Holds three text lines, placed 10, 30 and 50 below the card's top. The card itself is 76 high,
// as the delegate leaves 4 free above and below.
constexpr int kCardHeight = 84;

// Used both to paint the print button and to test a press on it, so the two cannot drift apart. In
// a row 400 wide at the origin it starts at (355, 45), since QRect::right() is 399 and bottom() is
// 83.
QRect printRectIn(const QRect &row)
{
    return QRect(row.right() - 44, row.bottom() - 38, 32, 32);
}

// A posted claim: an icon, the name over "employee • date", the total at the
// right; under it "n items • mode". Cards carry a print button; list items
// show the selection (same name as the selected claim).
class PostedExpenseDelegate : public QStyledItemDelegate
{
public:
    // Keeps the pointers, not the values: both targets must stay at their address for as long as
    // the delegate paints.
    PostedExpenseDelegate(const bool *wide, const std::optional<PostedExpense> *selected, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_wide(wide)
        , m_selected(selected)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        return QSize(option.rect.width(), kCardHeight);
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const PostedExpense e = index.data(PostedExpenseListModel::ExpenseRole).value<PostedExpense>();
        // The narrow layout never marks a card, even when a claim is selected.
        const bool selected = *m_wide && *m_selected && (*m_selected)->name == e.name;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // The margins leave a gap of 8 between neighbouring cards and room for the thicker border
        // of a selected one.
        const QRectF card = QRectF(option.rect).adjusted(2, 4, -2, -4);
        p->setBrush(selected ? QColor(Palette::slateWash) : QColor(Qt::white));
        p->setPen(QPen(selected ? kNavy : kBorder, selected ? 2.0 : 1.0));
        p->drawRoundedRect(card, 12, 12);

        const QRectF icon(card.left() + 12, card.top() + 12, 36, 36);
        p->setPen(Qt::NoPen);
        QColor tint = kNavy;
        tint.setAlphaF(0.1f);
        p->setBrush(tint);
        p->drawRoundedRect(icon, 8, 8);
        Icons::paint(*p, Icons::Glyph::Receipt, icon.adjusted(8, 8, -8, -8), kNavy);

        const double left = icon.right() + 12;
        const double right = card.right() - 14;
        const QString total = money(e.grandTotal);
        const QFont totalFont = ShellStyle::font(14, QFont::Bold);
        const double totalWidth = TextFit::wholeWidth(totalFont, total);
        // The claim's number tells it from the others and is read whole:
        // beside the total it is set smaller first; where it is not whole
        // there even so, it has the first line to itself and the total stands
        // at the end of the second, where the employee and the date give way.
        const auto nameFont = [](int px) { return ShellStyle::font(px, QFont::Bold); };
        // The width left for the name on the first line, with 12 kept free before the total. In a
        // row 400 wide `left` is 62 and `right` 384, so a total 90 wide leaves 220.
        const double beside = right - totalWidth - 12 - left;
        int px = TextFit::pixelSize(e.name, int(beside), 14, 11, nameFont);
        // Measured again at the size just chosen, because the name may still be too wide at the
        // smallest size, 11.
        const bool totalBelow = TextFit::wholeWidth(nameFont(px), e.name) > beside;
        const double nameWidth = totalBelow ? right - left : beside;
        // With the total out of the way the name has more room (322 instead of 220 in a row 400
        // wide), so the size is worked out anew and may go back up.
        if (totalBelow)
            px = TextFit::pixelSize(e.name, int(nameWidth), 14, 11, nameFont);
        // Each position shares top and height with the text line it stands on, so the total is
        // centred level with the name or with the employee and date.
        const QRectF totalRect = totalBelow ? QRectF(right - totalWidth, card.top() + 30, totalWidth, 18)
                                            : QRectF(right - totalWidth, card.top() + 10, totalWidth, 20);
        p->setFont(totalFont);
        p->setPen(kNavy);
        p->drawText(totalRect, Qt::AlignRight | Qt::AlignVCenter, total);
        p->setPen(kText);
        p->setFont(nameFont(px));
        // Cut only on a card narrower than any window gives.
        p->drawText(QRectF(left, card.top() + 10, nameWidth + 1, 20), Qt::AlignLeft | Qt::AlignVCenter,
                    p->fontMetrics().elidedText(e.name, Qt::ElideRight, int(nameWidth) + 1));
        p->setFont(ShellStyle::font(12));
        p->setPen(kMuted);
        const QString who = e.employeeName + QStringLiteral(" • ") + e.date;
        // Gives up the total's width and a gap of 12 only when the total stands on this line;
        // otherwise the line runs to the right edge.
        const double whoWidth = right - left - (totalBelow ? totalWidth + 12 : 0);
        p->drawText(QRectF(left, card.top() + 30, whoWidth, 18), Qt::AlignLeft | Qt::AlignVCenter,
                    p->fontMetrics().elidedText(who, Qt::ElideRight, int(whoWidth)));
        const QString items = Counted::of(e.items.size(), QStringLiteral("item"), QStringLiteral("items")) + QStringLiteral(" • ") + e.modeOfPayment;
        // The last 50 are kept free for the printer or the tick, whichever the layout draws there.
        p->drawText(QRectF(left, card.top() + 50, right - left - 50, 18), Qt::AlignLeft | Qt::AlignVCenter,
                    p->fontMetrics().elidedText(items, Qt::ElideRight, int(right - left - 50)));
        // Narrow cards each get a printer, as the details pane with its own print button is hidden
        // there. In the wide layout the same corner holds a tick, on the selected card only.
        if (!*m_wide)
            Icons::paint(*p, Control::Printer, QRectF(printRectIn(option.rect)).adjusted(6, 6, -6, -6), kNavy);
        else if (selected)
            Icons::paint(*p, Control::CheckCircle, QRectF(right - 18, card.top() + 50, 18, 18), kNavy);
        p->restore();
    }

private:
    const bool *m_wide;
    const std::optional<PostedExpense> *m_selected;
};

} // namespace

ExpenseViewTab::ExpenseViewTab(QWidget *parent)
    : QWidget(parent)
    , m_model(new PostedExpenseListModel(this))
{
    setObjectName(QStringLiteral("ExpenseViewTab"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);

    auto *left = new QWidget(this);
    auto *leftCol = new QVBoxLayout(left);
    leftCol->setContentsMargins(0, 0, 0, 0);
    leftCol->setSpacing(12);

    QFrame *filter = card(QStringLiteral("ExpenseFilterCard"), left);
    auto *filterCol = new QVBoxLayout(filter);
    filterCol->setContentsMargins(16, 12, 12, 12);
    auto *filterHead = new QHBoxLayout;
    filterHead->addWidget(label(QStringLiteral("Filter by Date Range"), 14, QFont::Bold, kText, filter), 1);
    m_reload = new QToolButton(filter);
    m_reload->setObjectName(QStringLiteral("ReloadExpenses"));
    m_reload->setIcon(Icons::icon(Control::Refresh, 18, kNavy));
    m_reload->setFixedSize(34, 34);
    m_reload->setCursor(Qt::PointingHandCursor);
    m_reload->setProperty("variant", QStringLiteral("round"));
    // A layout inside the button keeps the spinner centred where the icon otherwise is.
    auto *reloadLayout = new QHBoxLayout(m_reload);
    reloadLayout->setContentsMargins(0, 0, 0, 0);
    m_reloadSpinner = new BusySpinner(16, kNavy, m_reload);
    // Lets presses on the spinner through to the button beneath.
    m_reloadSpinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    reloadLayout->addWidget(m_reloadSpinner, 0, Qt::AlignCenter);
    m_reloadSpinner->hide();
    connect(m_reload, &QToolButton::clicked, this, &ExpenseViewTab::reloadRequested);
    filterHead->addWidget(m_reload);
    filterCol->addLayout(filterHead);
    auto *boxes = new QHBoxLayout;
    boxes->setSpacing(10);
    // Builds one date box and hands its value label back through `value`, which setRange later
    // fills. Both boxes emit the same signal, since the range is chosen as a whole.
    const auto dateBox = [this, filter](const QString &name, const QString &caption, QLabel **value) {
        auto *box = new ClickableFrame(filter);
        box->setObjectName(name);
        box->setCursor(Qt::PointingHandCursor);
        // The selector names this one frame, so the border and background do not spread to the
        // labels inside it.
        box->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 10px; }")
                               .arg(name, ShellStyle::rgb(kPanel), ShellStyle::rgb(kBorder)));
        auto *h = new QHBoxLayout(box);
        h->setContentsMargins(10, 6, 10, 6);
        h->addWidget(controlIcon(Control::Calendar, 16, kNavy, box));
        auto *c = new QVBoxLayout;
        c->setSpacing(0);
        c->addWidget(label(caption, 10, QFont::Normal, kMuted, box));
        *value = label(QString(), 13, QFont::DemiBold, kText, box);
        c->addWidget(*value);
        h->addLayout(c, 1);
        connect(box, &ClickableFrame::clicked, this, &ExpenseViewTab::rangeRequested);
        return box;
    };
    boxes->addWidget(dateBox(QStringLiteral("FromDateBox"), QStringLiteral("From"), &m_from), 1);
    boxes->addWidget(dateBox(QStringLiteral("ToDateBox"), QStringLiteral("To"), &m_to), 1);
    filterCol->addLayout(boxes);
    leftCol->addWidget(filter);

    // The order in which pages are added matters: refresh() picks the spinner as 0, the empty page
    // as 1 and the list as 2. The failure page comes last and is picked by pointer. A new page put
    // before the list would shift those numbers.
    m_listArea = new QStackedWidget(left);
    auto *spinnerPage = new QWidget(m_listArea);
    auto *sp = new QVBoxLayout(spinnerPage);
    sp->addWidget(new BusySpinner(32, kNavy, spinnerPage), 0, Qt::AlignCenter);
    m_listArea->addWidget(spinnerPage);
    auto *emptyPage = new QWidget(m_listArea);
    emptyPage->setObjectName(QStringLiteral("NoExpensesFound"));
    auto *ep = new QVBoxLayout(emptyPage);
    ep->addStretch(1);
    addEmptyState(ep, Icons::pixmap(Control::Tray, 48, ShellStyle::kMuted), QStringLiteral("No expenses found"),
                  QStringLiteral("Try adjusting your date range"), emptyPage);
    ep->addStretch(1);
    m_listArea->addWidget(emptyPage);
    m_list = new QListView(m_listArea);
    m_list->setObjectName(QStringLiteral("PostedExpenseList"));
    m_list->setModel(m_model);
    // setItemDelegate does not take ownership, so the list is passed as parent to have the
    // delegate deleted with it.
    m_list->setItemDelegate(new PostedExpenseDelegate(&m_wide, &m_selected, m_list));
    // Lets the view measure one row and use that for the rest, which holds because sizeHint gives
    // every row the same height.
    m_list->setUniformItemSizes(true);
    // The view's own selection is off; the marked card comes from m_selected through the delegate.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setProperty("variant", QStringLiteral("plain"));
    // Mouse events of an item view arrive at its viewport, so a filter on the list itself would
    // miss them.
    m_list->viewport()->installEventFilter(this);
    m_listArea->addWidget(m_list);
    m_failed = new ReadFailedView(QStringLiteral("expenses"), m_listArea);
    connect(m_failed, &ReadFailedView::retryRequested, this, &ExpenseViewTab::reloadRequested);
    m_listArea->addWidget(m_failed);
    leftCol->addWidget(m_listArea, 1);
    m_lastLoad = new LastLoadNote(QStringLiteral("the expenses"), left);
    connect(m_lastLoad, &LastLoadNote::retryRequested, this, &ExpenseViewTab::reloadRequested);
    leftCol->addWidget(m_lastLoad);
    row->addWidget(left, 2);

    m_rightColumn = new QWidget(this);
    auto *rightCol = new QVBoxLayout(m_rightColumn);
    rightCol->setContentsMargins(0, 0, 0, 0);
    QFrame *rightCard = card(QStringLiteral("ExpenseDetailsCard"), m_rightColumn);
    auto *rc = new QVBoxLayout(rightCard);
    rc->setContentsMargins(0, 0, 0, 0);
    // The placeholder must be added first and the details second: refresh() switches between them
    // as 0 and 1.
    m_rightStack = new QStackedWidget(rightCard);
    auto *placeholder = new QWidget(m_rightStack);
    placeholder->setObjectName(QStringLiteral("SelectAnExpense"));
    auto *pp = new QVBoxLayout(placeholder);
    pp->addStretch(1);
    addEmptyState(pp, Icons::pixmap(Icons::Glyph::Receipt, 56, ShellStyle::kMuted),
                  QStringLiteral("Select an expense"), QStringLiteral("Click on any expense to view details"), placeholder);
    pp->addStretch(1);
    m_rightStack->addWidget(placeholder);
    m_details = new ExpenseDetailsView(ExpenseDetailsView::Mode::Pane, m_rightStack);
    connect(m_details, &ExpenseDetailsView::printRequested, this, &ExpenseViewTab::printRequested);
    m_rightStack->addWidget(m_details);
    rc->addWidget(m_rightStack);
    rightCol->addWidget(rightCard);
    row->addWidget(m_rightColumn, 3);
    // Comes last because refresh() uses the widgets created above, from the reload spinner to the
    // right-hand stack.
    refresh();
}

// The rectangle is in coordinates of the list's viewport and moves as the list scrolls.
QRect ExpenseViewTab::printButtonRect(int row) const
{
    return printRectIn(m_list->visualRect(m_model->index(row)));
}

// Acts on the release of the left button over a row; presses below the last row give an invalid
// index and are ignored. The event is only watched, and the base class's answer is returned so the
// list still handles it.
bool ExpenseViewTab::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const QPoint pos = mouse->position().toPoint();
        const QModelIndex index = m_list->indexAt(pos);
        if (mouse->button() == Qt::LeftButton && index.isValid())
            onPressed(index, pos);
    }
    return QWidget::eventFilter(watched, event);
}

void ExpenseViewTab::onPressed(const QModelIndex &index, const QPoint &pos)
{
    const PostedExpense *e = m_model->at(index.row());
    if (!e)
        return;
    // Copied before any signal goes out: a slot may call setExpenses, and the pointer into the
    // model could then be left dangling.
    const PostedExpense expense = *e;
    // The wide layout draws no print button on its cards, so there the whole card selects. In the
    // narrow one the button's square prints and the rest of the card asks for the details.
    if (m_wide) {
        Q_EMIT expenseSelected(expense);
    } else if (printRectIn(m_list->visualRect(index)).contains(pos)) {
        Q_EMIT printRequested(expense);
    } else {
        Q_EMIT detailRequested(expense);
    }
}

// Both the columns and the look of the cards depend on this flag, so refresh() has to follow.
void ExpenseViewTab::setWide(bool wide)
{
    m_wide = wide;
    refresh();
}

void ExpenseViewTab::setRange(const QString &from, const QString &to)
{
    m_from->setText(from);
    m_to->setText(to);
}

void ExpenseViewTab::setLoading(bool loading)
{
    m_loading = loading;
    refresh();
}

// An empty string means the last read did not fail. While loading is on the spinner still wins,
// and the failure page appears once it is off.
void ExpenseViewTab::setReadError(const QString &error)
{
    m_readError = error;
    m_failed->setReason(error);
    refresh();
}

// Needs no refresh(), as the note sits below the list area and does not affect which page is
// shown.
void ExpenseViewTab::setKeptReason(const QString &reason)
{
    m_lastLoad->setReason(reason);
}

void ExpenseViewTab::setExpenses(const QList<PostedExpense> &expenses)
{
    m_model->setExpenses(expenses);
    refresh();
}

void ExpenseViewTab::setSelectedExpense(const std::optional<PostedExpense> &expense)
{
    // Worked out before m_selected is overwritten below. The has_value comparison comes first, so
    // when the names and dates are compared both sides hold a claim.
    const bool changed = expense.has_value() != m_selected.has_value()
        || (expense && (expense->name != m_selected->name || expense->date != m_selected->date));
    m_selected = expense;
    // The details are rebuilt only for a claim with another name or date; passing the same one
    // again leaves the view as it stands. When the selection is cleared they keep their old
    // content, but refresh() puts the placeholder in front.
    if (changed && expense)
        m_details->setExpense(*expense);
    refresh();
}

// Derives what is visible from the stored state alone, so it can be called after any change and in
// any order.
void ExpenseViewTab::refresh()
{
    m_reloadSpinner->setVisible(m_loading);
    m_reload->setIcon(m_loading ? QIcon() : Icons::icon(Control::Refresh, 18, kNavy));
    // Loading comes before a failure, and a failure before the rows: with an error set the failure
    // page shows even if the model still holds claims. Without either, 0 rows give the empty page
    // and 1 or more the list.
    if (m_loading)
        m_listArea->setCurrentIndex(0);
    else if (!m_readError.isEmpty())
        m_listArea->setCurrentWidget(m_failed);
    else
        m_listArea->setCurrentIndex(m_model->rowCount() == 0 ? 1 : 2);
    // Hidden widgets take no space in the row, so in the narrow layout the list gets the full
    // width instead of its 2 parts of 5.
    m_rightColumn->setVisible(m_wide);
    m_rightStack->setCurrentIndex(m_selected ? 1 : 0);
    // The view gets no notice when the flag or the selection behind the delegate changes, so
    // without this the cards would keep their old look until something else repainted them.
    m_list->viewport()->update();
}
