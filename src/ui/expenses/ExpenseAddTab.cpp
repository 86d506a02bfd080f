/*
 * Lets a user build an expense claim line by line: a form collects claim type, amount and
 * description, and a panel beside it lists what was entered. addExpense passes the typed texts
 * through ExpenseClaims::checkNewLine, appends the accepted item to m_expenseItems and calls
 * rebuildLines, which throws the panel's widgets away and makes them anew. That list,
 * m_editingIndex and m_isSubmitting decide what the panel shows, so a method that changes one of
 * them must end in rebuildLines. Nothing is posted here: the date picker and the submit are asked
 * for by signal, and the owner answers through setPostingDate, setSubmitting and resetForm.
 */
#include "ui/expenses/ExpenseAddTab.h"
#include "core/format/TypedFigure.h"
#include "ui/widgets/FigureReason.h"
#include "core/format/Counted.h"
#include "ui/style/Icons.h"

#include "ui/expenses/ExpenseKit.h"
#include "ui/widgets/BusySpinner.h"
#include "ui/style/Palette.h"
#include "ui/style/ShellStyle.h"
#include "ui/style/Tones.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QTextEdit>

using namespace ExpenseUi;
using namespace Kit;
using Control = Icons::Glyph;

namespace {

// Paint leaves 2 px free above and below, so a row's frame is 40 px high and the 30 px icon box
// has 5 px over and under it.
constexpr int kRowHeight = 44;

// One claim type of the list: its icon box and name; the picked one tinted,
// framed and ticked in its colour.
class ClaimTypeDelegate : public QStyledItemDelegate
{
public:
    // Borrows the address of the owner's string instead of copying it, so a new pick shows at the
    // next repaint without touching the delegate. The string must stay alive for as long as rows
    // are painted.
    ClaimTypeDelegate(const QString *picked, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_picked(picked)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // The height is the same for all names, which is what lets the list be set to uniform item
        // sizes.
        return QSize(option.rect.width(), kRowHeight);
    }

    // Draws the row entirely by hand, without the base class, so selection and hover looks of the
    // style do not appear. Whether a row is picked comes from comparing names, not from the view's
    // selection state.
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QString name = index.data().toString();
        const QColor colour = Palette::tone(ExpenseClaims::claimTypeTone(name));
        const bool picked = name == *m_picked;
        // The view hands the same painter from row to row; without this save and the restore at
        // the end, the pen, brush and font of a picked row would carry over to the next.
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // The inset keeps the 1.5 px frame inside the row: half the stroke, 0.75 px, falls outside
        // the rectangle and would otherwise be cut off or run into the neighbour.
        const QRectF row = QRectF(option.rect).adjusted(2, 2, -2, -2);
        if (picked) {
            QColor tint = colour;
            tint.setAlphaF(0.10f);
            p->setBrush(tint);
            p->setPen(QPen(colour, 1.5));
            p->drawRoundedRect(row, 8, 8);
        }
        const QRectF box(row.left() + 6, row.center().y() - 15, 30, 30);
        QColor boxFill = colour;
        boxFill.setAlphaF(picked ? 1.0f : 0.12f);
        // Drops the frame pen set for a picked row, which would otherwise outline the icon box
        // too.
        p->setPen(Qt::NoPen);
        p->setBrush(boxFill);
        p->drawRoundedRect(box, 7, 7);
        // Taking 7 px off each side of the 30 px box leaves a 16 px glyph. It turns white on a
        // picked row because the box behind it is then filled with the full colour.
        Icons::paint(*p, Icons::forExpense(ExpenseClaims::iconForClaimType(name)), box.adjusted(7, 7, -7, -7),
                            picked ? QColor(Qt::white) : colour);
        p->setFont(ShellStyle::font(13, picked ? QFont::DemiBold : QFont::Normal));
        p->setPen(picked ? colour : ExpenseUi::kText);
        // Room for the tick is kept on unpicked rows too, so a name does not shift or shorten when
        // picked. In a 300 px row the text starts 46 px in and is 220 px wide, ending at 266,
        // while the tick starts at 272.
        const QRectF text(box.right() + 10, row.top(), row.width() - box.width() - 50, row.height());
        p->drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                    p->fontMetrics().elidedText(name, Qt::ElideRight, int(text.width())));
        if (picked)
            Icons::paint(*p, Control::Check, QRectF(row.right() - 28, row.center().y() - 9, 18, 18), colour);
        p->restore();
    }

private:
    // Not owned; points at the tab's m_claimTypeController.
    const QString *m_picked;
};

// Set once on the whole tab, so that it also reaches the edit fields rebuildLines creates later;
// those need no style of their own.
QString fieldStyle()
{
    return QStringLiteral("QLineEdit, QTextEdit { background: %1; border: 1px solid %2; border-radius: 10px;"
                          " padding: 8px 10px; font-family: Inter; font-size: 13px; color: %3; }"
                          "QLineEdit:focus, QTextEdit:focus { border: 1.5px solid %4; }")
        .arg(ShellStyle::rgb(kPanel), ShellStyle::rgb(kBorder), ShellStyle::rgb(kText), ShellStyle::rgb(kNavy));
}

// The small rounded pill used for the match count, the claim's total and the line numbers. Its
// style is set on the label itself, so the tab's sheet does not need to know about it.
QLabel *badge(const QString &text, QWidget *parent)
{
    QLabel *l = label(text, 12, QFont::Bold, kNavy, parent);
    l->setStyleSheet(QStringLiteral("background: %1; border-radius: 9px; padding: 2px 8px; border: none;")
                         .arg(ShellStyle::rgba(kNavy, 0.1)));
    return l;
}

} // namespace

// The form is built once and stays, while the lines panel is a fixed shell whose contents are
// replaced. The panel and its layout must exist before rebuildLines runs. The linesChanged sent
// from here reaches nobody, as no owner can have connected yet.
ExpenseAddTab::ExpenseAddTab(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ExpenseAddTab"));
    setStyleSheet(fieldStyle());
    m_columns = new QBoxLayout(QBoxLayout::LeftToRight, this);
    m_columns->setContentsMargins(0, 0, 0, 0);
    m_columns->setSpacing(24);
    // Stretch 2 here against 3 for the lines panel shares the width 2 to 3. Top alignment keeps
    // the shorter column at its own height.
    m_columns->addWidget(buildFormCard(), 2, Qt::AlignTop);

    m_linesPanel = new QWidget(this);
    m_linesPanel->setObjectName(QStringLiteral("ExpenseLinesPanel"));
    m_linesLayout = new QVBoxLayout(m_linesPanel);
    m_linesLayout->setContentsMargins(0, 0, 0, 0);
    m_linesLayout->setSpacing(14);
    m_columns->addWidget(m_linesPanel, 3, Qt::AlignTop);
    rebuildLines();
}

// Creates the field, list and label pointers that the other methods use without a null check, so
// it has to run before any of them. It is called once, and the caller places the returned card.
QWidget *ExpenseAddTab::buildFormCard()
{
    QFrame *form = card(QStringLiteral("ExpenseFormCard"), this);
    auto *col = new QVBoxLayout(form);
    col->setContentsMargins(20, 18, 20, 20);
    col->setSpacing(12);
    col->addWidget(label(QStringLiteral("Add New Expense"), 17, QFont::Bold, kText, form));
    col->addWidget(label(QStringLiteral("Fill in the expense details below"), 12, QFont::Normal, kMuted, form));

    m_search = new QLineEdit(form);
    m_search->setObjectName(QStringLiteral("ClaimTypeSearch"));
    m_search->setPlaceholderText(QStringLiteral("Search claim types..."));
    m_search->addAction(Icons::icon(Control::Search, 16, kMuted), QLineEdit::LeadingPosition);
    // refreshClaimTypeList uses the model, count badge and section made further down. Connecting
    // this early works because nothing changes the search text before they exist.
    connect(m_search, &QLineEdit::textChanged, this, &ExpenseAddTab::refreshClaimTypeList);
    col->addWidget(m_search);

    m_claimTypeSection = new QWidget(form);
    auto *section = new QVBoxLayout(m_claimTypeSection);
    section->setContentsMargins(0, 0, 0, 0);
    section->setSpacing(6);
    auto *heading = new QHBoxLayout;
    heading->addWidget(label(QStringLiteral("Select Claim Type"), 13, QFont::DemiBold, kText, m_claimTypeSection));
    m_matchCount = badge(QStringLiteral("0"), m_claimTypeSection);
    m_matchCount->setObjectName(QStringLiteral("ClaimTypeCount"));
    heading->addWidget(m_matchCount);
    heading->addStretch(1);
    section->addLayout(heading);
    m_claimTypeModel = new QStringListModel(this);
    m_claimTypeList = new QListView(m_claimTypeSection);
    m_claimTypeList->setObjectName(QStringLiteral("ClaimTypeList"));
    m_claimTypeList->setModel(m_claimTypeModel);
    // Passes the address of the member, not its value; pickClaimType and addExpense change that
    // string and the delegate reads it while painting.
    m_claimTypeList->setItemDelegate(new ClaimTypeDelegate(&m_claimTypeController, m_claimTypeList));
    // Four rows of 44 px take 176 px, which with the 1 px border above and below just fits;
    // further types are reached by scrolling.
    m_claimTypeList->setFixedHeight(180);
    m_claimTypeList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_claimTypeList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The pick lives in m_claimTypeController rather than in a selection model, because replacing
    // the string list on a search would drop a selection.
    m_claimTypeList->setSelectionMode(QAbstractItemView::NoSelection);
    m_claimTypeList->setUniformItemSizes(true);
    m_claimTypeList->setStyleSheet(QStringLiteral("QListView { border: 1px solid %1; border-radius: 10px; background: white; }")
                                       .arg(ShellStyle::rgb(kBorder)));
    // Hands on the name, not the row number: the same type sits in a different row as soon as the
    // search narrows the list.
    connect(m_claimTypeList, &QListView::clicked, this,
            [this](const QModelIndex &index) { pickClaimType(index.data().toString()); });
    section->addWidget(m_claimTypeList);
    col->addWidget(m_claimTypeSection);

    col->addWidget(label(QStringLiteral("Amount (UGX)"), 12, QFont::DemiBold, kText, form));
    m_amount = new QLineEdit(form);
    m_amount->setObjectName(QStringLiteral("ExpenseAmount"));
    // Only a hint for on-screen keyboards. Other text can still be typed or pasted, so
    // checkNewLine has the last word when the line is added.
    m_amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_amount->addAction(Icons::icon(Control::Banknote, 16, kMuted), QLineEdit::LeadingPosition);
    col->addWidget(m_amount);
    // The text stays as typed; a text that is no amount says why at once.
    m_amountReason = FigureReason::make(form, QStringLiteral("ExpenseAmountReason"));
    col->addWidget(m_amountReason);
    // This only explains the text and blocks nothing. It also runs when addExpense clears the
    // field, then with an empty text.
    connect(m_amount, &QLineEdit::textChanged, this,
            [this](const QString &text) { FigureReason::show(m_amountReason, TypedFigure::amountProblem(text)); });

    col->addWidget(label(QStringLiteral("Description"), 12, QFont::DemiBold, kText, form));
    m_description = new QTextEdit(form);
    m_description->setObjectName(QStringLiteral("ExpenseDescription"));
    // Pasted formatting is dropped on entry, in keeping with addExpense, which reads the plain
    // text only.
    m_description->setAcceptRichText(false);
    // Tab moves on to the next field instead of putting a tab character into the description.
    m_description->setTabChangesFocus(true);
    m_description->setFixedHeight(64);
    col->addWidget(m_description);

    auto *dateBox = new ClickableFrame(form);
    dateBox->setObjectName(QStringLiteral("PostingDateBox"));
    dateBox->setCursor(Qt::PointingHandCursor);
    // The rule names this one frame. QLabel is itself a QFrame, so a bare QFrame rule would draw
    // the border around the labels inside as well.
    dateBox->setStyleSheet(QStringLiteral("QFrame#PostingDateBox { background: %1; border: 1px solid %2; border-radius: 10px; }")
                               .arg(ShellStyle::rgb(kPanel), ShellStyle::rgb(kBorder)));
    auto *dateRow = new QHBoxLayout(dateBox);
    dateRow->setContentsMargins(12, 8, 12, 8);
    dateRow->addWidget(controlIcon(Control::Calendar, 18, kNavy, dateBox));
    auto *dateCol = new QVBoxLayout;
    dateCol->setSpacing(0);
    dateCol->addWidget(label(QStringLiteral("Posting Date"), 11, QFont::Normal, kMuted, dateBox));
    m_postingDateText = label(QString(), 14, QFont::DemiBold, kText, dateBox);
    m_postingDateText->setObjectName(QStringLiteral("PostingDateText"));
    dateCol->addWidget(m_postingDateText);
    dateRow->addLayout(dateCol, 1);
    // The tab opens no picker itself. The owner does so and returns the chosen day through
    // setPostingDate, which fills the label left empty above.
    connect(dateBox, &ClickableFrame::clicked, this, &ExpenseAddTab::postingDateRequested);
    col->addWidget(dateBox);

    m_addButton = filledButton(QStringLiteral("Add Expense Item"), Control::Add, kNavy, form);
    m_addButton->setObjectName(QStringLiteral("AddExpenseItem"));
    connect(m_addButton, &QPushButton::clicked, this, &ExpenseAddTab::addExpense);
    col->addWidget(m_addButton);
    return form;
}

// Turns the existing layout instead of rebuilding it, so typed text, the pick and an open line
// survive a change of width.
void ExpenseAddTab::setWide(bool wide)
{
    m_columns->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_columns->setSpacing(wide ? 24 : 20);
}

// Replaces the whole offer and filters it at once by whatever the search field holds. A type
// already picked stays picked.
void ExpenseAddTab::setClaimTypes(const QStringList &claimTypes)
{
    m_claimTypes = claimTypes;
    refreshClaimTypeList();
}

QStringList ExpenseAddTab::matchingClaimTypes() const
{
    return ExpenseClaims::matchingClaimTypes(m_claimTypes, m_search->text());
}

// Feeds the list, badge and visibility from one filtered result so that they cannot disagree. With
// no match the heading, badge and list vanish together, while the pick is left alone.
void ExpenseAddTab::refreshClaimTypeList()
{
    const QStringList offered = matchingClaimTypes();
    m_claimTypeModel->setStringList(offered);
    m_matchCount->setText(QString::number(offered.size()));
    m_claimTypeSection->setVisible(!offered.isEmpty());
}

// Storing the name is enough for the delegate, but the model has not changed, so the viewport must
// be told to repaint or the old tick would stay. The name is not checked against the offered
// types.
void ExpenseAddTab::pickClaimType(const QString &name)
{
    m_claimTypeController = name;
    m_claimTypeList->viewport()->update();
}

// The date is held as text and shown exactly as given, with no check of its form; the owner reads
// the same text back through postingDate when it posts.
void ExpenseAddTab::setPostingDate(const QString &date)
{
    m_postingDateController = date;
    m_postingDateText->setText(date);
}

// Reads the form, has it checked, and either adds one line or changes nothing. The posting date is
// left alone after a success because it belongs to the whole claim, not to one line.
void ExpenseAddTab::addExpense()
{
    const ExpenseClaims::NewLineCheck check =
        ExpenseClaims::checkNewLine(m_claimTypeController, m_amount->text(), m_description->toPlainText());
    // Without an item the check supplies the reason instead. Returning before the clears below
    // leaves the typed entry in place to be corrected.
    if (!check.item) {
        Q_EMIT notice(check.error, true);
        return;
    }
    m_expenseItems.append(*check.item);
    m_claimTypeController.clear();
    m_amount->clear();
    m_description->clear();
    m_search->clear();
    // Needed although clearing the search is connected to the same method: an already empty search
    // sends no textChanged. Resetting the model also repaints the list without the tick of the
    // pick just cleared.
    refreshClaimTypeList();
    rebuildLines();
    Q_EMIT notice(QStringLiteral("Expense item added successfully"), false);
}

// The state is kept in a member and not just set on the button, because opening or closing a line
// during a post rebuilds the panel and has to produce the disabled button again.
void ExpenseAddTab::setSubmitting(bool submitting)
{
    m_isSubmitting = submitting;
    rebuildLines();
}

// Empties the entered lines only; an entry half typed in the form stays. The submitting state is
// not touched either, so the owner must end it with setSubmitting.
void ExpenseAddTab::resetForm(const QString &today)
{
    setPostingDate(today);
    m_expenseItems.clear();
    // The index pointed into the list just cleared; left set, it would open the first line added
    // later if it were 0.
    m_editingIndex.reset();
    rebuildLines();
}

// Holds a single index, so opening a second line closes the first without saving it. An index
// outside the list matches no row and opens nothing.
void ExpenseAddTab::openLine(int index)
{
    m_editingIndex = index;
    rebuildLines();
}

// Writes the editor's texts back into the line and closes it. Only the amount can be turned down
// here; the description is taken as it stands, even when empty.
void ExpenseAddTab::saveLine(int index, const QString &amountText, const QString &description)
{
    // The index was captured when the editor was built, so it is checked against the list as it is
    // now.
    if (index < 0 || index >= m_expenseItems.size())
        return;
    const std::optional<double> amount = ExpenseClaims::editedAmount(amountText);
    if (!amount) {
        // The line stays open with what was typed, so that it can be put right.
        Q_EMIT notice(QString::fromLatin1(ExpenseClaims::kInvalidAmount), true);
        return;
    }
    // The claim type is carried over from the old line, since the editor offers no way to change
    // it.
    const ExpenseItem old = m_expenseItems.at(index);
    m_expenseItems[index] = ExpenseItem{old.claimType, *amount, description};
    closeLine();
}

// An index outside the list removes nothing but still closes the editor. Later lines move up: with
// three lines, deleting index 1 turns number 3 into number 2, and the rebuild gives its row the
// new index.
void ExpenseAddTab::deleteLine(int index)
{
    if (index >= 0 && index < m_expenseItems.size())
        m_expenseItems.removeAt(index);
    closeLine();
}

// Serves Cancel as well as the end of saving and deleting. Cancel has nothing to undo, because the
// editor's fields do not write to the list as they change.
void ExpenseAddTab::closeLine()
{
    m_editingIndex.reset();
    rebuildLines();
}

// Recreates the panel from the list, the open index and the submitting state. Rebuilding
// everything keeps the indices captured by the rows in step with the list. An open editor starts
// again from its stored line, so text not yet saved does not survive a call.
void ExpenseAddTab::rebuildLines()
{
    clearLayout(m_linesLayout);
    // The old button goes with the cleared layout, and with no lines none replaces it;
    // submitButton() then returns null instead of a stale pointer.
    m_submitButton = nullptr;

    if (m_expenseItems.isEmpty()) {
        QFrame *empty = card(QStringLiteral("NoExpensesCard"), m_linesPanel);
        auto *col = new QVBoxLayout(empty);
        col->setContentsMargins(24, 40, 24, 40);
        col->setSpacing(8);
        addEmptyState(col, Icons::pixmap(Icons::Glyph::Receipt, 48, ShellStyle::kMuted),
                      QStringLiteral("No expenses added"), QStringLiteral("Add expenses using the form"), empty);
        m_linesLayout->addWidget(empty);
        // This early exit has to signal too, or the owner's item count would stay at its last
        // value when the final line is deleted.
        Q_EMIT linesChanged();
        return;
    }

    const QString count = Counted::of(m_expenseItems.size(), QStringLiteral("item"), QStringLiteral("items"));
    QFrame *summary = card(QStringLiteral("ExpenseSummaryCard"), m_linesPanel);
    auto *summaryRow = new QHBoxLayout(summary);
    summaryRow->setContentsMargins(16, 14, 16, 14);
    summaryRow->addWidget(iconBox(ExpenseIcon::GeneralExpense, kNavy, true, 40, summary));
    auto *summaryText = new QVBoxLayout;
    summaryText->setSpacing(2);
    summaryText->addWidget(label(QStringLiteral("Expense Summary"), 15, QFont::Bold, kText, summary));
    summaryText->addWidget(label(count, 12, QFont::Normal, kMuted, summary));
    summaryRow->addLayout(summaryText, 1);
    QLabel *total = badge(money(ExpenseClaims::totalOf(m_expenseItems)), summary);
    total->setObjectName(QStringLiteral("ExpenseTotal"));
    summaryRow->addWidget(total);
    m_linesLayout->addWidget(summary);

    QFrame *list = card(QStringLiteral("ExpenseItemsCard"), m_linesPanel);
    auto *listCol = new QVBoxLayout(list);
    listCol->setContentsMargins(16, 14, 16, 14);
    listCol->setSpacing(8);
    auto *listHead = new QHBoxLayout;
    listHead->addWidget(label(QStringLiteral("Expense Items"), 15, QFont::Bold, kText, list));
    listHead->addStretch(1);
    listHead->addWidget(label(count, 12, QFont::Normal, kMuted, list));
    listCol->addLayout(listHead);
    for (int i = 0; i < m_expenseItems.size(); ++i) {
        const ExpenseItem &line = m_expenseItems.at(i);
        // An empty optional equals no index, so with nothing open all lines come out as plain
        // rows.
        listCol->addWidget(m_editingIndex == i ? buildEditExpenseItem(i, line, list) : buildExpenseItem(i, line, list));
    }
    m_linesLayout->addWidget(list);

    if (m_isSubmitting) {
        m_submitButton = filledButton(QStringLiteral("Submitting..."), Control::Send, ShellStyle::kGreen, m_linesPanel);
        // The spinner takes the place of the send icon: it sits in a layout inside the button, 14
        // px from the left edge. This button gets no click connection.
        m_submitButton->setIcon(QIcon());
        m_submitButton->setEnabled(false);
        auto *row = new QHBoxLayout(m_submitButton);
        row->setContentsMargins(14, 0, 0, 0);
        row->addWidget(new BusySpinner(16, Qt::white, m_submitButton));
        row->addStretch(1);
    } else {
        m_submitButton = filledButton(QStringLiteral("Submit All Expenses"), Control::Send, ShellStyle::kGreen, m_linesPanel);
        connect(m_submitButton, &QPushButton::clicked, this, &ExpenseAddTab::submitRequested);
    }
    // Both forms of the button share one name, so a lookup by name finds it whatever the state.
    m_submitButton->setObjectName(QStringLiteral("SubmitAllExpenses"));
    m_linesLayout->addWidget(m_submitButton);
    Q_EMIT linesChanged();
}

// Builds a closed line; clicking anywhere on it opens the editor. The index is captured by value
// and holds only until the next rebuild, which replaces the row.
QWidget *ExpenseAddTab::buildExpenseItem(int index, const ExpenseItem &line, QWidget *parent)
{
    const QColor colour = Palette::tone(ExpenseClaims::claimTypeTone(line.claimType));
    auto *row = new ClickableFrame(parent);
    row->setObjectName(QStringLiteral("ExpenseLine%1").arg(index));
    row->setCursor(Qt::PointingHandCursor);
    row->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 10px; border: none; }")
                           .arg(row->objectName(), ShellStyle::rgb(kPanel)));
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(10, 8, 10, 8);
    h->setSpacing(10);
    h->addWidget(iconBox(ExpenseClaims::iconForClaimType(line.claimType), colour, false, 38, row));
    auto *text = new QVBoxLayout;
    text->setSpacing(2);
    text->addWidget(label(line.claimType, 14, QFont::DemiBold, kText, row));
    text->addWidget(elidedLabel(line.description, 12, kMuted, row));
    h->addLayout(text, 1);
    auto *right = new QVBoxLayout;
    right->setSpacing(4);
    QLabel *amount = label(money(line.amount), 14, QFont::Bold, kText, row);
    amount->setObjectName(QStringLiteral("ExpenseLineAmount"));
    right->addWidget(amount, 0, Qt::AlignRight);
    // People count from 1, the list from 0: index 0 shows as #1.
    QLabel *number = badge(QStringLiteral("#") + QString::number(index + 1), row);
    number->setObjectName(QStringLiteral("ExpenseLineNumber"));
    right->addWidget(number, 0, Qt::AlignRight);
    h->addLayout(right);
    connect(row, &ClickableFrame::clicked, this, [this, index] { openLine(index); });
    return row;
}

// Builds the open form of a line, filled from the stored item. Its fields are a draft: the list
// changes only when Save or Delete is clicked.
QWidget *ExpenseAddTab::buildEditExpenseItem(int index, const ExpenseItem &line, QWidget *parent)
{
    const QColor colour = Palette::tone(ExpenseClaims::claimTypeTone(line.claimType));
    auto *box = new QFrame(parent);
    box->setObjectName(QStringLiteral("ExpenseLineEditor"));
    box->setStyleSheet(QStringLiteral("QFrame#ExpenseLineEditor { background: %1; border: 1.5px solid %2; border-radius: 10px; }")
                           .arg(ShellStyle::rgba(colour, 0.06), ShellStyle::rgb(colour)));
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(12, 10, 12, 10);
    col->setSpacing(8);
    auto *head = new QHBoxLayout;
    head->addWidget(iconBox(ExpenseClaims::iconForClaimType(line.claimType), colour, false, 34, box));
    head->addWidget(label(line.claimType, 14, QFont::DemiBold, kText, box), 1);
    col->addLayout(head);

    auto *amountRow = new QHBoxLayout;
    auto *amount = new QLineEdit(ExpenseClaims::editAmountText(line.amount), box);
    amount->setObjectName(QStringLiteral("EditAmount"));
    amount->setPlaceholderText(QStringLiteral("Amount"));
    amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    amountRow->addWidget(amount, 1);
    auto *remove = new QPushButton(Icons::icon(Control::Trash, 18, Qt::white), QString(), box);
    remove->setObjectName(QStringLiteral("DeleteLine"));
    remove->setToolTip(QStringLiteral("Delete"));
    remove->setFixedSize(38, 38);
    remove->setCursor(Qt::PointingHandCursor);
    // The added rule comes last so that it wins over padding in the shared style, leaving the 18
    // px icon enough room in the 38 px button.
    remove->setStyleSheet(ShellStyle::filledButtonStyle(kRed) + QStringLiteral("QPushButton { padding: 0; }"));
    amountRow->addWidget(remove);
    col->addLayout(amountRow);
    auto *amountReason = FigureReason::make(box, QStringLiteral("EditAmountReason"));
    col->addWidget(amountReason);
    // The label is the context object, so the connection ends when the label is destroyed. It is
    // made after the field got its text, so the stored amount does not set off the check on
    // opening.
    connect(amount, &QLineEdit::textChanged, amountReason,
            [amountReason](const QString &text) { FigureReason::show(amountReason, TypedFigure::amountProblem(text)); });

    auto *description = new QTextEdit(box);
    description->setObjectName(QStringLiteral("EditDescription"));
    description->setAcceptRichText(false);
    description->setPlaceholderText(QStringLiteral("Description"));
    description->setPlainText(line.description);
    description->setFixedHeight(60);
    col->addWidget(description);

    auto *buttons = new QHBoxLayout;
    QPushButton *save = filledButton(QStringLiteral("Save"), Control::Check, ShellStyle::kGreen, box);
    save->setObjectName(QStringLiteral("SaveLine"));
    save->setMinimumHeight(36);
    QPushButton *cancel = outlinedButton(QStringLiteral("Cancel"), Control::Close, box);
    cancel->setObjectName(QStringLiteral("CancelLine"));
    buttons->addWidget(save, 1);
    buttons->addWidget(cancel, 1);
    col->addLayout(buttons);

    // The captured fields belong to the same box as the button, so they exist whenever it can be
    // clicked. Their texts are read at the click, not when the editor is built.
    connect(save, &QPushButton::clicked, this,
            [this, index, amount, description] { saveLine(index, amount->text(), description->toPlainText()); });
    connect(cancel, &QPushButton::clicked, this, &ExpenseAddTab::closeLine);
    connect(remove, &QPushButton::clicked, this, [this, index] { deleteLine(index); });
    return box;
}
