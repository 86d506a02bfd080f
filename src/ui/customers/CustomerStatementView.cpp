/*
 * Shows one customer's statement from a single Data value: party and period, search, summary, and
 * tabs of invoice and payment cards. The constructor builds all widgets once; afterwards refresh()
 * alone decides what they show, and it runs after new data, a tab change or a change of the search
 * text. The view neither loads nor filters: it emits signals for search, period, retry and print,
 * and shows the visible lists it is given through setData(). Search text and current tab live here
 * and outlast new data.
 */
#include "ui/customers/CustomerStatementView.h"
#include "core/format/Counted.h"
#include "ui/style/Icons.h"
#include "ui/style/Palette.h"

#include "core/accounts/AccountsListModels.h"
#include "core/accounts/CustomerStatement.h"
#include "ui/style/Palette.h"
#include "ui/customers/AccountsDelegates.h"
#include "core/format/Cents.h"
#include "ui/style/ShellStyle.h"
#include "ui/widgets/LastLoadNote.h"
#include "ui/widgets/ReadFailedView.h"
#include "ui/widgets/MoreBelowHint.h"
#include "ui/widgets/WholeListView.h"
#include "ui/style/Palette.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

const QColor kNavy = QColor::fromRgba(Palette::navy);
const QColor kGreen = QColor::fromRgba(Palette::green);
// Room for the loading bar and the empty states under the tabs.
constexpr int kLeastContentHeight = 160;

// Plain text is forced because QLabel would otherwise guess the format, and a customer name or
// search text that looks like markup would be rendered instead of shown as typed.
QLabel *plainLabel(const QString &text, const QString &style, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setStyleSheet(style);
    return l;
}

QFrame *card(QWidget *parent, const QString &name)
{
    auto *f = new QFrame(parent);
    f->setObjectName(name);
    f->setProperty("variant", QStringLiteral("panel"));
    return f;
}

} // namespace

// The order in which pages join the two stacks matters, because refresh() picks most of them by
// number. The widgets start without figures; the refresh() at the end fills them in.
CustomerStatementView::CustomerStatementView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("CustomerStatementView"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Page 0 is the "No customer selected" text and page 1 the statement. refresh() selects by
    // these numbers, so a page added before them would shift both.
    m_pages = new QStackedWidget(this);
    outer->addWidget(m_pages);

    auto *none = plainLabel(QStringLiteral("No customer selected"),
                            Palette::sheet(QStringLiteral("font-family: Inter; font-size: 15px; color: @slate500;")), m_pages);
    none->setObjectName(QStringLiteral("NoCustomerSelected"));
    none->setAlignment(Qt::AlignCenter);
    m_pages->addWidget(none);

    auto *page = new QWidget(m_pages);
    auto *col = new QVBoxLayout(page);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    m_pages->addWidget(page);

    // Customer and period.
    m_partyLabel = plainLabel({}, Palette::sheet(QStringLiteral("font-family: Inter; font-size: 16px; font-weight: 600; color: @slate800;")), page);
    m_partyLabel->setObjectName(QStringLiteral("StatementParty"));
    m_periodLabel = plainLabel({}, Palette::sheet(QStringLiteral("font-family: Inter; font-size: 12px; color: @slate500;")), page);
    m_periodLabel->setObjectName(QStringLiteral("StatementPeriod"));
    col->addWidget(m_partyLabel);
    col->addWidget(m_periodLabel);

    // Below the customer and period the statement scrolls as one, its cards
    // with it: however small the window, they are seen whole, two at least.
    m_body = new QScrollArea(page);
    m_body->setObjectName(QStringLiteral("StatementBody"));
    m_body->setWidgetResizable(true);
    m_body->setFrameShape(QFrame::NoFrame);
    m_body->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The selector names the scroll area and its content widget through the viewport between them,
    // so the transparent background does not spread to the cards and fields inside.
    m_body->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget#StatementBodyContent { background: transparent; }"));
    auto *bodyWidget = new QWidget(m_body);
    bodyWidget->setObjectName(QStringLiteral("StatementBodyContent"));
    m_body->setWidget(bodyWidget);
    MoreBelowHint::attach(m_body);
    col->addWidget(m_body, 1);
    m_lastLoad = new LastLoadNote(QStringLiteral("the statement"), page);
    connect(m_lastLoad, &LastLoadNote::retryRequested, this, &CustomerStatementView::retryRequested);
    col->addWidget(m_lastLoad);
    // From here on, page and col mean the scrolled content. What was added before, the party, the
    // period and the last-load note, belongs to the fixed column around it and stays in sight
    // while the cards scroll.
    page = bodyWidget;
    col = new QVBoxLayout(bodyWidget);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);

    // Period card.
    auto *dateCard = card(page, QStringLiteral("StatementDateCard"));
    auto *dateRow = new QHBoxLayout(dateCard);
    auto *calendar = new QLabel(dateCard);
    calendar->setPixmap(Icons::pixmap(Icons::Glyph::Calendar, 20, kNavy));
    auto *dateText = new QVBoxLayout;
    dateText->addWidget(plainLabel(QStringLiteral("Date Range"),
                                   Palette::sheet(QStringLiteral("font-family: Inter; font-size: 11px; color: @slate500; border: none;")), dateCard));
    m_rangeLabel = plainLabel({}, Palette::sheet(QStringLiteral("font-family: Inter; font-size: 14px; font-weight: 600; color: @slate800; border: none;")),
                              dateCard);
    m_rangeLabel->setObjectName(QStringLiteral("StatementRange"));
    dateText->addWidget(m_rangeLabel);
    m_editPeriod = new QToolButton(dateCard);
    m_editPeriod->setObjectName(QStringLiteral("EditPeriodButton"));
    m_editPeriod->setIcon(Icons::icon(Icons::Glyph::Pencil, 16, QColor(Palette::navy)));
    m_editPeriod->setToolTip(QStringLiteral("Change period"));
    m_editPeriod->setCursor(Qt::PointingHandCursor);
    // Only a request: the shown period changes when the owner passes new dates through setData().
    connect(m_editPeriod, &QToolButton::clicked, this, &CustomerStatementView::editPeriodClicked);
    dateRow->addWidget(calendar);
    dateRow->addLayout(dateText, 1);
    dateRow->addWidget(m_editPeriod);
    col->addWidget(dateCard);

    // Search card.
    auto *searchCard = card(page, QStringLiteral("StatementSearchCard"));
    auto *searchCol = new QVBoxLayout(searchCard);
    searchCol->addWidget(plainLabel(QStringLiteral("Search Invoices & Payments"),
                                    Palette::sheet(QStringLiteral("font-family: Inter; font-size: 13px; font-weight: 600; color: @slate700; border: none;")),
                                    searchCard));
    m_search = new QLineEdit(searchCard);
    m_search->setObjectName(QStringLiteral("StatementSearchField"));
    m_search->setPlaceholderText(QStringLiteral("Search by invoice name, payment name, or remarks..."));
    m_search->addAction(Icons::icon(Icons::Glyph::Search, 16, QColor(Palette::slate500)), QLineEdit::LeadingPosition);
    m_search->setClearButtonEnabled(true);
    m_search->setProperty("variant", QStringLiteral("field"));
    m_search->setMinimumHeight(38);
    searchCol->addWidget(m_search);
    m_resultsLabel = plainLabel({}, Palette::sheet(QStringLiteral("font-family: Inter; font-size: 12px; color: @slate500; border: none;")), searchCard);
    m_resultsLabel->setObjectName(QStringLiteral("StatementResults"));
    searchCol->addWidget(m_resultsLabel);
    // The signal goes out first, so a directly connected owner can filter and call setData()
    // before refresh() runs. The refresh() here is still needed, since the result line and the
    // empty text depend on the search text even if no new data comes.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        Q_EMIT searchTextChanged(text);
        refresh();
    });
    col->addWidget(searchCard);

    // Summary card.
    m_summary = card(page, QStringLiteral("StatementSummary"));
    auto *sumCol = new QVBoxLayout(m_summary);
    sumCol->setSpacing(6);
    // Each call creates the caption and value labels and stores them in the members passed by
    // address, so the object names further down can only be set after these calls.
    sumCol->addWidget(buildSummaryRow(QStringLiteral("Balance B/F"), &m_bfValue, &m_bfCaption, false));
    sumCol->addWidget(buildSummaryRow(QStringLiteral("Total Invoices"), &m_invValue, &m_invCaption, false));
    sumCol->addWidget(buildSummaryRow(QStringLiteral("Total Payments"), &m_payValue, &m_payCaption, false));
    auto *divider = new QFrame(m_summary);
    divider->setFixedHeight(1);
    divider->setStyleSheet(Palette::sheet(QStringLiteral("background: @slate200; border: none;")));
    sumCol->addWidget(divider);
    sumCol->addWidget(buildSummaryRow(QStringLiteral("Outstanding"), &m_outValue, &m_outCaption, true));
    m_bfValue->setObjectName(QStringLiteral("SummaryBroughtForward"));
    m_invValue->setObjectName(QStringLiteral("SummaryInvoices"));
    m_payValue->setObjectName(QStringLiteral("SummaryPayments"));
    m_outValue->setObjectName(QStringLiteral("SummaryOutstanding"));
    col->addWidget(m_summary);

    // Tabs.
    auto *tabs = new QHBoxLayout;
    m_invoicesTab = new QPushButton(page);
    m_invoicesTab->setObjectName(QStringLiteral("InvoicesTab"));
    m_invoicesTab->setIcon(Icons::icon(Icons::Glyph::Receipt, 16, QColor(Palette::navy)));
    m_paymentsTab = new QPushButton(page);
    m_paymentsTab->setObjectName(QStringLiteral("PaymentsTab"));
    m_paymentsTab->setIcon(Icons::icon(Icons::Glyph::Card, 16, QColor(Palette::navy)));
    for (QPushButton *b : {m_invoicesTab, m_paymentsTab}) {
        b->setCursor(Qt::PointingHandCursor);
        b->setMinimumHeight(36);
        tabs->addWidget(b, 1);
    }
    // Tab 0 is invoices and tab 1 payments, the numbering m_tab keeps throughout.
    connect(m_invoicesTab, &QPushButton::clicked, this, [this] { setCurrentTab(0); });
    connect(m_paymentsTab, &QPushButton::clicked, this, [this] { setCurrentTab(1); });
    col->addLayout(tabs);

    // Content.
    m_content = new QStackedWidget(page);
    // Pages by number: 0 loading, 1 no data, 2 cards, 3 empty text. The failed view comes last and
    // is selected by pointer, so a page added after it leaves the numbers alone.
    m_content->setObjectName(QStringLiteral("StatementContent"));
    auto *loading = new QProgressBar(m_content);
    loading->setObjectName(QStringLiteral("StatementLoading"));
    // A range from 0 to 0 turns the bar into a busy indicator, as the progress of a load is not
    // known.
    loading->setRange(0, 0);
    loading->setTextVisible(false);
    loading->setMaximumHeight(6);
    // The bar gets a page of its own with a stretch above and below, which keeps the thin bar in
    // the middle of the area.
    auto *loadingPage = new QWidget(m_content);
    auto *lp = new QVBoxLayout(loadingPage);
    lp->addStretch(1);
    lp->addWidget(loading);
    lp->addStretch(1);
    m_content->addWidget(loadingPage);
    auto *noData = plainLabel(QStringLiteral("No statement data available"),
                              Palette::sheet(QStringLiteral("font-family: Inter; font-size: 14px; color: @slate500;")), m_content);
    noData->setObjectName(QStringLiteral("NoStatementData"));
    noData->setAlignment(Qt::AlignCenter);
    m_content->addWidget(noData);
    // As tall as its cards: the statement around it does the scrolling.
    m_list = new WholeListView(m_content);
    m_list->setObjectName(QStringLiteral("StatementCards"));
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setMouseTracking(true);
    // Both models live as long as the view and share one list and one delegate; refresh() switches
    // the list between them. The list starts on invoices, matching the first tab.
    m_invoiceModel = new StatementCardModel(StatementCardModel::Kind::Invoices, this);
    m_paymentModel = new StatementCardModel(StatementCardModel::Kind::Payments, this);
    m_delegate = new StatementCardDelegate(m_list);
    m_list->setItemDelegate(m_delegate);
    m_list->setModel(m_invoiceModel);
    // The delegate reports only a row number, and the payment's object is looked up in the payment
    // model. The number therefore has meaning for payment cards only.
    connect(m_delegate, &StatementCardDelegate::printClicked, this,
            [this](int row) { Q_EMIT printPaymentClicked(m_paymentModel->row(row)); });
    m_content->addWidget(m_list);
    m_emptyLabel = plainLabel({}, Palette::sheet(QStringLiteral("font-family: Inter; font-size: 14px; color: @slate400;")), m_content);
    m_emptyLabel->setObjectName(QStringLiteral("StatementEmpty"));
    m_emptyLabel->setAlignment(Qt::AlignCenter);
    m_content->addWidget(m_emptyLabel);
    m_failed = new ReadFailedView(QStringLiteral("the statement"), m_content);
    // The failed page and the last-load note emit the same retryRequested, so the owner needs one
    // handler for both.
    connect(m_failed, &ReadFailedView::retryRequested, this, &CustomerStatementView::retryRequested);
    m_content->addWidget(m_failed);
    // These pages have little height of their own inside a scrolled column, so they get a minimum.
    // The casts give the braced list a single element type, without which the loop does not
    // compile.
    for (QWidget *state : {loadingPage, static_cast<QWidget *>(noData), static_cast<QWidget *>(m_emptyLabel)})
        state->setMinimumHeight(kLeastContentHeight);
    col->addWidget(m_content, 1);

    // Has to come last, since refresh() touches widgets from the whole tree. It puts them in a
    // consistent state before the first setData().
    refresh();
}

// Makes a row with the caption stretched to the left and the value at the right. Both out pointers
// must be non-null, and m_summary must exist already because it is the row's parent. The caller
// still has to add the row to a layout.
QWidget *CustomerStatementView::buildSummaryRow(const QString &label, QLabel **value, QLabel **caption, bool isTotal)
{
    auto *row = new QWidget(m_summary);
    auto *l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    *caption = plainLabel(label, {}, row);
    *value = plainLabel({}, {}, row);
    (*caption)->setProperty("isTotal", isTotal);
    l->addWidget(*caption, 1);
    l->addWidget(*value);
    return row;
}

// The amount is shown without its sign, so colour alone tells a negative one: -250 appears as 250
// in green, whatever the row's colour. An invalid rowColour stands for the default slate. The
// caption never reacts to the sign.
void CustomerStatementView::setSummaryValue(QLabel *caption, QLabel *value, double amount, const QColor &rowColour,
                                            bool isTotal)
{
    const int px = isTotal ? 14 : 13;
    const QString captionColour = rowColour.isValid() ? rowColour.name() : QColor(Palette::slate800).name();
    caption->setStyleSheet(QStringLiteral("font-family: Inter; font-size: %1px; font-weight: %2; color: %3; border: none;")
                               .arg(px)
                               .arg(isTotal ? 600 : 400)
                               .arg(captionColour));
    const QColor amountColour = amount < 0 ? kGreen : (rowColour.isValid() ? rowColour : QColor(Palette::slate800));
    value->setText(Cents::ugx(std::fabs(amount)));
    // Keeps the chosen colour readable as a property, so that it can be asked for without parsing
    // the style sheet below.
    value->setProperty("amountColour", amountColour.name());
    value->setStyleSheet(QStringLiteral("font-family: Inter; font-size: %1px; font-weight: 600; color: %2; background: %3;"
                                        " border-radius: 10px; padding: 3px 10px; border: none;")
                             .arg(px)
                             .arg(amountColour.name())
                             .arg(ShellStyle::rgba(amountColour, 0.1)));
}

// The locale is fixed, so month names and order do not follow the machine's language settings.
QString CustomerStatementView::periodDate(const QDateTime &d)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(d.date(), QStringLiteral("MMM d, yyyy"));
}

QString CustomerStatementView::searchText() const
{
    return m_search->text();
}

// Clearing passes through textChanged, so the owner is told and the view refreshed just as if the
// user had emptied the field. A field that is already empty emits nothing.
void CustomerStatementView::clearSearch()
{
    m_search->clear();
}

void CustomerStatementView::setCurrentTab(int tab)
{
    // Whatever is not 1 becomes 0, so a tab of 7 or -1 shows invoices. refresh() compares m_tab
    // with both values and would highlight neither button for another number.
    m_tab = tab == 1 ? 1 : 0;
    refresh();
}

void CustomerStatementView::setData(const Data &data)
{
    // The whole state is replaced at once, so the caller must fill every field it wants kept, not
    // just the changed ones.
    m_data = data;
    refresh();
}

// The heading, summary and tabs are set first; then the content page is chosen in a fixed order:
// loading, a failure with nothing held, no message, and last the cards or the empty text. The
// early returns rely on everything above them being up to date.
void CustomerStatementView::refresh()
{
    // Whether a name is set decides the page, not whether it has text: a customer with an empty
    // name still gets the statement, headed "Customer".
    m_pages->setCurrentIndex(m_data.partyName ? 1 : 0);
    const QString party = m_data.partyName.value_or(QString());
    m_partyLabel->setText(party.isEmpty() ? QStringLiteral("Customer") : party);
    const QString period = periodDate(m_data.start) + QStringLiteral(" - ") + periodDate(m_data.end);
    m_periodLabel->setText(QStringLiteral("Statement Period: ") + period);
    m_rangeLabel->setText(period);

    const QString search = m_search->text();
    m_resultsLabel->setVisible(!search.isEmpty());
    // The lists arrive already filtered, so their size is the number of matches. Only the current
    // tab is counted: 3 invoices and 1 payment read as 1 result on the payments tab.
    const qsizetype filtered = m_tab == 1 ? m_data.visiblePayments.size() : m_data.visibleInvoices.size();
    m_resultsLabel->setText(Counted::of(filtered, QStringLiteral("result"), QStringLiteral("results")) + QStringLiteral(" found"));

    // A statement that could not be read has no figures and no counts; one
    // read before that a reload could not refresh stays, said to be from the
    // last load.
    const bool held = m_data.message.has_value();
    // An error does not count while a load runs, so a retry shows the loading bar and not the
    // previous failure.
    const bool failed = !m_data.loading && !m_data.readError.isEmpty();
    m_lastLoad->setReason(failed && held ? m_data.readError : QString());
    m_summary->setVisible(held);
    if (m_data.message) {
        using CustomerStatement::figure;
        const QJsonObject &m = *m_data.message;
        setSummaryValue(m_bfCaption, m_bfValue, figure(m, "balance_brought_forward"), kNavy, false);
        setSummaryValue(m_invCaption, m_invValue, figure(m, "grand_total_amount"), kNavy, false);
        // Negated so that payments read as a reduction: 300 paid goes in as -300 and shows as 300
        // in green. Nothing paid is green too, through the row colour.
        setSummaryValue(m_payCaption, m_payValue, -figure(m, "total_paid_amount"), kGreen, false);
        // With no row colour given, an amount still due is slate, and a negative one, a credit,
        // turns green.
        setSummaryValue(m_outCaption, m_outValue, CustomerStatement::outstanding(m), QColor(), true);
    }

    // During a load the captions drop their numbers, because the lists may still belong to the
    // previous answer. Under a search the numbers are the matches, not the totals.
    const bool counted = held && !m_data.loading;
    m_invoicesTab->setText(counted ? QStringLiteral("Invoices (%1)").arg(m_data.visibleInvoices.size()) : QStringLiteral("Invoices"));
    m_paymentsTab->setText(counted ? QStringLiteral("Payments (%1)").arg(m_data.visiblePayments.size()) : QStringLiteral("Payments"));
    const QString active = QStringLiteral("QPushButton { background: %1; color: white; font-family: Inter; font-size: 13px;"
                                          " font-weight: 600; border: none; border-radius: 8px; }")
                               .arg(kNavy.name());
    const QString idle = Palette::sheet(QStringLiteral("QPushButton { background: transparent; color: @slate500; font-family: Inter;"
                                        " font-size: 13px; border: 1px solid @slate200; border-radius: 8px; }"));
    m_invoicesTab->setStyleSheet(m_tab == 0 ? active : idle);
    m_paymentsTab->setStyleSheet(m_tab == 1 ? active : idle);
    // The icon follows the text colour, so it stays visible on the filled tab.
    const auto tabIcon = [](Icons::Glyph glyph, bool on) {
        return Icons::icon(glyph, 16, on ? QColor(Palette::white) : QColor(Palette::slate500));
    };
    m_invoicesTab->setIcon(tabIcon(Icons::Glyph::Receipt, m_tab == 0));
    m_paymentsTab->setIcon(tabIcon(Icons::Glyph::Card, m_tab == 1));

    // Cards from an earlier load are hidden while the new one runs, but a held message keeps the
    // summary above visible.
    if (m_data.loading) {
        m_content->setCurrentIndex(0);
        return;
    }
    // Set even when the reason is empty, so the text of an earlier failure does not linger in the
    // view.
    m_failed->setReason(m_data.readError);
    // A failed reload with an older message held goes on to the cards; the last-load note set
    // above tells the user they are not fresh.
    if (failed && !held) {
        m_content->setCurrentWidget(m_failed);
        return;
    }
    if (!m_data.message) {
        m_content->setCurrentIndex(1);
        return;
    }
    // Only the current tab's model is filled. The other may hold old rows, which do not show
    // because switching tabs comes through here and fills it first.
    StatementCardModel *model = m_tab == 1 ? m_paymentModel : m_invoiceModel;
    model->setRows(m_tab == 1 ? m_data.visiblePayments : m_data.visibleInvoices, search);
    if (m_list->model() != model)
        m_list->setModel(model);
    if (model->rowCount() == 0) {
        const QString kind = m_tab == 1 ? QStringLiteral("payments") : QStringLiteral("invoices");
        // Both values go into one arg() call, which replaces them in a single pass. With chained
        // calls, a search text containing "%2" could itself be taken for a placeholder.
        m_emptyLabel->setText(search.isEmpty() ? QStringLiteral("No %1 found").arg(kind)
                                               : QStringLiteral("No %1 match \"%2\"").arg(kind, search));
        m_content->setCurrentIndex(3);
    } else {
        m_content->setCurrentIndex(2);
    }
}
