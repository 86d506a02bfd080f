/*
 * Builds the sales return chooser and runs the return it asks for. The constructor makes either a
 * short notice, when the invoice has nothing left to give back, or a header, a list of item cards
 * and a footer. The quantities live in m_selection: a click on a card or on a bulk button changes
 * the selection first and then calls refresh, which copies the state back into the controls.
 * processReturn takes the chosen lines from the selection, waits for the opener's callback, and
 * closes the dialog or lets the user try again. Since the dialog may be closed or deleted during
 * that wait, processReturn checks it again after each call out.
 */
#include "ui/invoices/SalesReturnDialog.h"
#include "ui/style/Icons.h"

#include "core/AppContext.h"
#include "ui/style/Palette.h"
#include "core/format/Cents.h"
#include "ui/invoices/SalesReturnDialogParts.h"
#include "core/platform/Notifier.h"
#include "ui/widgets/BusySpinner.h"
#include "ui/widgets/DialogAwait.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/Labels.h"
#include "ui/style/ShellStyle.h"
#include "ui/style/Palette.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

const QColor kGreen = QColor::fromRgba(Palette::green);
const QColor kRed = QColor::fromRgba(Palette::red);
const QColor kNavy = QColor::fromRgba(Palette::navy);
const QColor kAmber = QColor::fromRgba(Palette::amber);
// The button colour called "grey" is the palette's slate here, while the item cards in
// SalesReturnDialogParts.cpp use Palette::grey.
const QColor kGrey = QColor::fromRgba(Palette::slate);

constexpr int kCardWidth = 560;

// Ties the value of a button's "fill" property to its colour; returnSheet turns each entry into
// style rules.
struct Fill
{
    const char *name;
    QColor colour;
};

// A name passed to actionButton must be in this table, or no fill rule matches the button and it
// keeps its default look.
const Fill kFills[] = {{"amber", kAmber}, {"green", kGreen}, {"red", kRed}, {"grey", kGrey}, {"navy", kNavy}};

// The dialog's one style sheet; each item card carries its own.
QString returnSheet()
{
    // Palette::sheet deals with the @ names first; the two arg calls then put navy in for %1 (the
    // title) and green for %2 (the total).
    QString css = Palette::sheet(QStringLiteral(
                      "QLabel[variant=\"emptyTitle\"] { font-family: Inter; font-size: 18px; font-weight: 700; color: @slate900; }"
                      "QLabel[variant=\"emptyText\"] { font-family: Inter; font-size: 14px; color: @slate500; }"
                      "QLabel[variant=\"returnTitle\"] { font-family: Inter; font-size: 20px; font-weight: 700; color: %1; }"
                      "QPushButton#SalesReturnCloseButton { background: @slate100; color: @slate600; border: none; border-radius: 16px;"
                      " font-size: 14px; }"
                      "QPushButton#SalesReturnCloseButton:hover { background: @slate200; }"
                      "#SalesReturnList { background: white; }"
                      "#SalesReturnSummary { background: @slate100; border-radius: 10px; }"
                      "QLabel[variant=\"summaryCaption\"] { font-family: Inter; font-size: 13px; color: @slate600; }"
                      "QLabel[variant=\"summaryCount\"] { font-family: Inter; font-size: 14px; font-weight: 700; color: @slate900; }"
                      "QLabel[variant=\"summaryTotal\"] { font-family: Inter; font-size: 16px; font-weight: 700; color: %2; }"))
                      .arg(kNavy.name(), kGreen.name());
    // filledButton writes rules for every QPushButton, so its selectors are narrowed by text
    // replacement: "QPushButton:hover" becomes "QPushButton[fill="red"]:hover" for the red entry.
    // The base, hover and disabled rules are all caught, and the five colours can share one sheet.
    for (const Fill &f : kFills)
        css += InvoiceDialogStyle::filledButton(f.colour)
                   .replace(QStringLiteral("QPushButton"),
                            QStringLiteral("QPushButton[fill=\"%1\"]").arg(QLatin1String(f.name)));
    return css;
}

// `fill` names one of the dialog's button colours.
QPushButton *actionButton(const QString &text, const char *fill, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    // Set before the button is first shown, so the sheet's property selector matches without a
    // repolish. Changing it on a visible button would need one.
    button->setProperty("fill", QLatin1String(fill));
    return button;
}

// `variant` picks the rule in returnSheet, such as "summaryTotal". Plain text keeps markup in an
// invoice's data from being rendered.
QLabel *label(const QString &text, const char *variant, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setProperty("variant", QLatin1String(variant));
    return l;
}

} // namespace

// m_selection is built from m_invoice, not from the parameter, which has been moved from by then.
// This relies on m_invoice being declared ahead of m_selection in the class.
SalesReturnDialog::SalesReturnDialog(QWidget *context, Notifier &notifier, QJsonObject invoice, OnReturn onReturn,
                                     OnSuccess onSuccess)
    : BarrierDialog(context, false)
    , m_notifier(notifier)
    , m_invoice(std::move(invoice))
    , m_onReturn(std::move(onReturn))
    , m_onSuccess(std::move(onSuccess))
    , m_selection(m_invoice)
{
    setObjectName(QStringLiteral("SalesReturnDialog"));
    setWindowTitle(QStringLiteral("Sales Return"));
    setStyleSheet(returnSheet());
    setCardWidth(kCardWidth);
    // On this path m_process stays null, and refresh and resizeEvent take that as the sign of the
    // empty view.
    if (!m_selection.hasReturnableItems()) {
        buildEmptyView();
        return;
    }
    // The three builders must run before the loop below, as findChildren sees just the buttons
    // that exist by then, the cards' step buttons included. refresh comes last because it writes
    // to controls from the list and the footer.
    buildHeader();
    buildItemsList();
    buildFooter();
    // Enter in the dialog must not press a button by chance (least of all "Process Return").
    for (QPushButton *button : findChildren<QPushButton *>())
        button->setAutoDefault(false);
    refresh();
}

void SalesReturnDialog::buildEmptyView()
{
    auto *icon = new QLabel(card());
    icon->setPixmap(Icons::pixmap(Icons::Glyph::WarningFilled, 48, kAmber));
    icon->setAlignment(Qt::AlignCenter);
    body()->addWidget(icon);
    auto *title = label(QStringLiteral("No Items to Return"), "emptyTitle", card());
    title->setAlignment(Qt::AlignCenter);
    body()->addWidget(title);
    auto *text = label(QStringLiteral("All items from this invoice have already been returned."), "emptyText", card());
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    body()->addWidget(text);
    // The notice's one button is kept in m_cancel too, so cancelButton() answers in both views.
    m_cancel = actionButton(QStringLiteral("Close"), "amber", card());
    m_cancel->setObjectName(QStringLiteral("SalesReturnClose"));
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    body()->addWidget(m_cancel);
}

void SalesReturnDialog::buildHeader()
{
    auto *row = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(label(QStringLiteral("Sales Return"), "returnTitle", card()));
    // A customer that is missing or null reads "Unknown", giving for example "#INV-7 - Unknown";
    // an empty string is still a string and leaves the part after the dash empty.
    const QJsonValue customer = m_invoice.value(QStringLiteral("customer"));
    const QString subtitle = QStringLiteral("#") + m_invoice.value(QStringLiteral("name")).toString() + QStringLiteral(" - ")
        + (customer.isString() ? customer.toString() : QStringLiteral("Unknown"));
    // Cut at its end, at the width it gets, in the type it is set in: the
    // customer gives way and the invoice's number, ahead of it, stays whole.
    ElidedLabel *sub = Kit::elidedLabel(subtitle, 13, QColor(Palette::slate500), card());
    sub->setObjectName(QStringLiteral("SalesReturnSubtitle"));
    titles->addWidget(sub);
    row->addLayout(titles, 1);

    auto *close = new QPushButton(QStringLiteral("\u2715"), card());
    close->setObjectName(QStringLiteral("SalesReturnCloseButton"));
    close->setFixedSize(32, 32);
    close->setCursor(Qt::PointingHandCursor);
    // This button is not disabled while a return runs. Closing then does not stop the return;
    // processReturn notices it after its wait.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(close, 0, Qt::AlignTop);
    body()->addLayout(row);
}

void SalesReturnDialog::buildItemsList()
{
    auto *scroll = new QScrollArea(card());
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new QWidget(scroll);
    list->setObjectName(QStringLiteral("SalesReturnList"));
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 4, 0);
    column->setSpacing(10);
    const QList<ReturnItemRow> &rows = m_selection.rows();
    for (int i = 0; i < rows.size(); ++i) {
        // The null entry keeps m_cards in step with the selection's rows. With three rows of which
        // the middle one cannot be returned, m_cards holds card, nullptr, card, and the last card
        // still reports index 2.
        if (!rows.at(i).isReturnable()) {
            m_cards.append(nullptr);
            continue;
        }
        auto *itemCard = new ReturnItemCard(rows.at(i), list);
        // The row index is captured by value, so the selection must keep its rows in the same
        // order for as long as the cards exist.
        connect(itemCard, &ReturnItemCard::stepped, this, [this, i](int change) { handleQuantityChange(i, change); });
        column->addWidget(itemCard);
        m_cards.append(itemCard);
    }
    // Takes up the spare height, so that a few cards stay at the top instead of being spread out.
    column->addStretch(1);
    scroll->setWidget(list);
    // The list alone has a stretch factor, so it gets the height that the header and footer leave
    // in the fixed-height card.
    body()->addWidget(scroll, 1);
}

void SalesReturnDialog::buildFooter()
{
    auto *bulk = new QHBoxLayout;
    m_returnAll = actionButton(QStringLiteral("Return All"), "green", card());
    m_clearAll = actionButton(QStringLiteral("Clear All"), "red", card());
    connect(m_returnAll, &QPushButton::clicked, this, &SalesReturnDialog::handleReturnAll);
    connect(m_clearAll, &QPushButton::clicked, this, &SalesReturnDialog::handleClearAll);
    bulk->addWidget(m_returnAll);
    bulk->addWidget(m_clearAll);
    body()->addLayout(bulk);

    auto *summary = new QFrame(card());
    summary->setObjectName(QStringLiteral("SalesReturnSummary"));
    auto *grid = new QVBoxLayout(summary);
    grid->setContentsMargins(14, 10, 14, 10);
    auto *countRow = new QHBoxLayout;
    countRow->addWidget(label(QStringLiteral("Selected Items:"), "summaryCaption", summary));
    m_selectedCount = label(QString(), "summaryCount", summary);
    countRow->addStretch(1);
    countRow->addWidget(m_selectedCount);
    grid->addLayout(countRow);
    auto *totalRow = new QHBoxLayout;
    totalRow->addWidget(label(QStringLiteral("Total Return Amount:"), "summaryCaption", summary));
    m_total = label(QString(), "summaryTotal", summary);
    totalRow->addStretch(1);
    totalRow->addWidget(m_total);
    grid->addLayout(totalRow);
    body()->addWidget(summary);

    auto *actions = new QHBoxLayout;
    m_cancel = actionButton(QStringLiteral("Cancel"), "grey", card());
    m_process = actionButton(QStringLiteral("Process Return"), "navy", card());
    m_process->setObjectName(QStringLiteral("SalesReturnProcess"));
    // The spinner sits at the left of the button; refresh shows it and takes the icon away for the
    // same time.
    m_spinner = InvoiceDialogStyle::buttonSpinner(m_process, Qt::AlignLeft | Qt::AlignVCenter);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The returned task is dropped on purpose: a QCoro coroutine keeps running without it, and
    // processReturn handles its own ending.
    connect(m_process, &QPushButton::clicked, this, [this] { processReturn(); });
    actions->addWidget(m_cancel);
    actions->addWidget(m_process);
    body()->addLayout(actions);
}

ReturnItemCard *SalesReturnDialog::itemCard(int index) const
{
    // An index out of range answers nullptr, just as a row without a card does.
    return index >= 0 && index < m_cards.size() ? m_cards.at(index) : nullptr;
}

void SalesReturnDialog::handleQuantityChange(int index, int change)
{
    m_selection.changeQuantity(index, change);
    refresh();
}

void SalesReturnDialog::handleReturnAll()
{
    m_selection.returnAll();
    refresh();
}

void SalesReturnDialog::handleClearAll()
{
    m_selection.clearAll();
    refresh();
}

// Brings every changing control in line with m_selection and m_isProcessing. Call it after either
// one changes, since nothing else updates the totals or the process button.
void SalesReturnDialog::refresh()
{
    if (!m_process)
        return; // the empty view has nothing to update
    const QList<ReturnItemRow> &rows = m_selection.rows();
    for (int i = 0; i < m_cards.size(); ++i)
        if (m_cards.at(i))
            m_cards.at(i)->showRow(rows.at(i));
    const int selected = m_selection.selectedCount();
    m_selectedCount->setText(QString::number(selected));
    m_total->setText(Cents::ugx(m_selection.totalReturnAmount()));
    // Needs a selection and no return under way: with two items selected the button is enabled,
    // and it goes off as soon as m_isProcessing is set.
    m_process->setEnabled(selected > 0 && !m_isProcessing);
    m_process->setText(m_isProcessing ? QStringLiteral("Processing...") : QStringLiteral("Process Return"));
    m_process->setIcon(m_isProcessing ? QIcon() : QIcon(Icons::pixmap(Icons::Glyph::CheckBadge, 16, Qt::white)));
    m_spinner->setVisible(m_isProcessing);
}

QCoro::Task<> SalesReturnDialog::processReturn()
{
    // The disabled button already stops a second click, but this method is public and can be
    // called directly.
    if (m_isProcessing)
        co_return;
    // Taken once, before the wait, so the callback gets the choices as they stood when the return
    // began.
    QJsonArray lines = m_selection.returnLines();
    if (lines.isEmpty()) {
        m_notifier.error(QStringLiteral("Please select at least one item to return"));
        co_return;
    }
    // Set before refresh and before the wait, so the button is already disabled when control goes
    // back to the event loop.
    m_isProcessing = true;
    refresh();

    // The members may be gone once the wait is over; this pointer turns null if the dialog is
    // deleted and can be tested from the coroutine's own frame.
    QPointer<SalesReturnDialog> self(this);
    // Kept in this frame: the callback (and what it captured) must outlive its
    // own run even when the dialog is closed meanwhile.
    OnReturn onReturn = m_onReturn;
    ActionError failure;
    if (onReturn) {
        ActionError answer = co_await onReturn(std::move(lines));
        failure = answer;
    }
    // The order matters: isVisible() reads the dialog, so it may be asked only after `self` has
    // shown that the dialog still exists. A closed dialog can still exist for a while, hence the
    // second test.
    if (!self || !isVisible())
        co_return; // closed meanwhile: nothing more to show or call
    // The opener's return announces its outcome: one toast per return.
    if (failure) {
        // Cleared before refresh, so the button can be pressed again with the choices unchanged.
        m_isProcessing = false;
        refresh();
        // Perhaps made: told by the return itself, and the records reload; the
        // choices do not stay to make the same return twice.
        if (failure.mayBeRecorded)
            reject();
        co_return;
    }
    // Copied for the same reason as onReturn: the callback may close or delete the dialog that
    // holds the original.
    OnSuccess onSuccess = m_onSuccess;
    if (onSuccess)
        onSuccess();
    if (!self || !isVisible())
        co_return;
    m_isProcessing = false;
    refresh();
    accept();
}

void SalesReturnDialog::resizeEvent(QResizeEvent *event)
{
    // The base class goes first, then the card's height is set from the new window height: a
    // window 800 high gives a card of 680.
    BarrierDialog::resizeEvent(event);
    if (m_process) // the chooser takes 85% of the window's height; the empty view its natural height
        card()->setFixedHeight(int(height() * 0.85));
}

// Both `context` and `app` are used only before the first wait, but the dialog keeps a reference
// to the notifier, which must outlive it.
QCoro::Task<> showSalesReturnDialog(QWidget *context, AppContext &app, QJsonObject invoice,
                                    SalesReturnDialog::OnReturn onReturn, SalesReturnDialog::OnSuccess onSuccess)
{
    QPointer<SalesReturnDialog> dialog =
        new SalesReturnDialog(context, app.notifier, std::move(invoice), std::move(onReturn), std::move(onSuccess));
    // open() returns at once, and the wait below ends when the dialog has finished. Accepted or
    // rejected makes no difference here.
    dialog->open();
    const int result = co_await awaitDialog(dialog.data());
    Q_UNUSED(result);
    // The dialog may have been deleted during the wait, hence the test. deleteLater leaves the
    // deletion to the event loop, so dialog code that is still running can return first.
    if (dialog)
        dialog->deleteLater();
}
