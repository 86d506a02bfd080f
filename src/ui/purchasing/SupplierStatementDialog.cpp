/*
 * Shows what a supplier was invoiced and paid over a period, and lets the user search it, change
 * the period, pay, or open it as a ledger. Data takes one path: a load fills the held statement,
 * the filter derives both lists from it and the search text, and a single redraw sets the widgets
 * from that state. Loads may overlap, so each carries a generation number and only the newest may
 * change the statement. Payments do not touch the figures here; they come back as a purchase event
 * that starts a new load. Coroutines check after waiting that the dialog still exists and is open.
 */
#include "ui/purchasing/SupplierStatementDialog.h"
#include "core/format/Counted.h"

#include "core/AppContext.h"
#include "core/api/ReadFailure.h"
#include "core/format/Cents.h"
#include "core/platform/Clock.h"
#include "core/platform/Logging.h"
#include "core/platform/Notifier.h"
#include "ui/purchasing/PayPurchaseInvoiceDialog.h"
#include "ui/purchasing/StatementPreviewPage.h"
#include "ui/purchasing/SupplierStatementDelegates.h"
#include "core/purchasing/PurchaseEvents.h"
#include "core/purchasing/SupplierStatementModels.h"
#include "core/session/AuthProvider.h"
#include "ui/widgets/LastLoadNote.h"
#include "ui/widgets/ReadFailedView.h"
#include "ui/widgets/LayerArea.h"
#include "ui/widgets/BusySpinner.h"
#include "ui/widgets/DateRangePicker.h"
#include "ui/widgets/DialogAwait.h"
#include "ui/widgets/MoreBelowHint.h"
#include "ui/widgets/WholeListView.h"
#include "ui/style/Icons.h"
#include "ui/style/ShellStyle.h"
#include "ui/style/Palette.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// Red stands for money owed, green for payments and credit, orange for invoices, blue for the
// balance brought forward and for controls.
const QColor kRed(Palette::red700);
const QColor kGreen(Palette::green800);
const QColor kBlue(Palette::blue800);
const QColor kOrange(Palette::orange800);
// Room for the messages of an empty tab.
constexpr int kLeastMessageHeight = 120;

// The locale is fixed, so month names stay English whatever the system language; the fifth of
// March begins "05 Mar".
QString longDate(const QDateTime &d)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(d.date(), QStringLiteral("dd MMM yyyy"));
}

QLabel *label(const QString &text, int px, QFont::Weight weight, const QColor &colour)
{
    auto *l = new QLabel(text);
    // QLabel would otherwise guess whether a text is rich text; a supplier name holding tags is
    // shown as it was typed.
    l->setTextFormat(Qt::PlainText);
    l->setFont(ShellStyle::font(px, weight));
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(ShellStyle::rgb(colour)));
    return l;
}

// The dialog's one style sheet for its fixed parts; the figures, tabs and the
// pay button follow the statement.
QString dialogSheet()
{
    // Palette::sheet() gets the text with its numbered places still open, and arg() fills them
    // afterwards. In order they are border, accent, panel, blue, blue at 0.1 and blue at 0.3; a
    // new colour goes at the end, or the numbers in the text shift. The rules find their widgets
    // by object name and by the "variant" property, so renaming a widget loses its style.
    return Palette::sheet(QStringLiteral(
               "#StatementBody QFrame[variant=\"panel\"] { background: white; border: 1px solid %1; border-radius: 12px; }"
               "#StatementBody QListView[variant=\"cards\"] { background: transparent; }"
               "#StatementHeader { background: %2; border-top-left-radius: 16px; border-top-right-radius: 16px; }"
               "#StatementHeader QPushButton#StatementBackButton { color: white; background: transparent; border: none; font-size: 22px; }"
               "#StatementHeader QPushButton#ViewLedgerButton { color: %2; background: white; border: none; border-radius: 8px;"
               " padding: 8px 14px; font-weight: 600; }"
               "#StatementHeader QPushButton#StatementRefreshButton { background: @white/0.15; border: none; border-radius: 18px; }"
               "#StatementBody { background: %3; }"
               "#StatementBody QPushButton#DateRangeButton { color: %4; background: %5; border: 1px solid %6; border-radius: 8px;"
               " padding: 7px 12px; font-weight: 600; }"
               "#StatementBody QLineEdit#StatementSearchField { border: 1px solid %1; border-radius: 8px; padding: 6px 8px; background: white; }"
               "#StatementBody QPushButton#ClearSearchButton { border: none; background: transparent; }"
               "#StatementBody QFrame#SummaryDivider { color: %1; }"
               "#StatementFooter { border-top: 1px solid %1; background: white; border-bottom-left-radius: 16px;"
               " border-bottom-right-radius: 16px; }"))
        .arg(ShellStyle::rgb(ShellStyle::kBorder), ShellStyle::rgb(ShellStyle::kAccent), ShellStyle::rgb(ShellStyle::kPanel),
             ShellStyle::rgb(kBlue), ShellStyle::rgba(kBlue, 0.1), ShellStyle::rgba(kBlue, 0.3));
}

QFrame *panel(const QString &name)
{
    auto *f = new QFrame;
    f->setObjectName(name);
    f->setProperty("variant", QStringLiteral("panel"));
    return f;
}

QListView *cardList(const QString &name)
{
    // As tall as its cards, which take its width and are laid out again when
    // it changes (the statement's scroll bar coming): never scrolled sideways.
    auto *v = new WholeListView;
    v->setObjectName(name);
    v->setSelectionMode(QAbstractItemView::NoSelection);
    // This stops editors from opening, not the clicks: the view still hands mouse events to the
    // delegate's editorEvent(), on which "Pay Now" and the items toggle depend.
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setFocusPolicy(Qt::NoFocus);
    v->setProperty("variant", QStringLiteral("cards"));
    return v;
}

} // namespace

SupplierStatementDialog::SupplierStatementDialog(QWidget *context, AppContext &ctx, QString supplierName, QString baseUrl,
                                                 QList<QJsonObject> paymentModes)
    : BarrierDialog(context, true), m_ctx(ctx), m_supplierName(std::move(supplierName)), m_baseUrl(std::move(baseUrl)),
      m_paymentModes(std::move(paymentModes))
{
    setObjectName(QStringLiteral("SupplierStatementDialog"));
    setStyleSheet(dialogSheet());
    const QDateTime now = m_ctx.clock.now();
    // The first period runs from midnight on the first of the current month to the moment of
    // opening: opened on the 17th at 14:30, it covers the 1st at 00:00 to the 17th at 14:30.
    m_rangeStart = QDateTime(QDate(now.date().year(), now.date().month(), 1), QTime(0, 0));
    m_rangeEnd = now;

    QWidget *host = context ? context->window() : nullptr;
    // Nine tenths of the host's layer area but at least 480: 900 gives 810, while 500 would give
    // 450 and is raised to 480. Without a host window, 900 is assumed.
    const int height = std::max(480, (host ? LayerArea::of(host).height() : 900) * 9 / 10);
    setCardWidth(850);
    card()->setFixedHeight(height);
    body()->setContentsMargins(0, 0, 0, 0);
    body()->setSpacing(0);
    body()->addWidget(buildHeader());

    // redraw() picks the first three pages by index, so their order is fixed: 0 is the spinner, 1
    // the empty message, 2 the statement. The failure page is chosen by pointer and may stand
    // anywhere after them.
    m_bodyStack = new QStackedWidget;
    auto *loading = new QWidget;
    auto *lv = new QVBoxLayout(loading);
    lv->addWidget(new BusySpinner(36, kBlue), 0, Qt::AlignCenter);
    m_bodyStack->addWidget(loading);
    auto *empty = new QWidget;
    empty->setObjectName(QStringLiteral("StatementEmpty"));
    auto *ev = new QVBoxLayout(empty);
    ev->addStretch(1);
    auto *icon = new QLabel;
    icon->setPixmap(Icons::pixmap(Icons::Glyph::Chart, 56, ShellStyle::kMuted));
    icon->setAlignment(Qt::AlignCenter);
    ev->addWidget(icon);
    QLabel *none = label(QStringLiteral("No statement data available"), 15, QFont::DemiBold, ShellStyle::kTitleGrey);
    none->setAlignment(Qt::AlignCenter);
    ev->addWidget(none);
    ev->addStretch(1);
    m_bodyStack->addWidget(empty);
    m_bodyStack->addWidget(buildStatementBody());
    m_failed = new ReadFailedView(QStringLiteral("the statement"));
    // A retry is ignored while a load runs, so repeated clicks do not queue up requests. The
    // refresh button has no such test and starts a newer load that replaces the running one.
    connect(m_failed, &ReadFailedView::retryRequested, this, [this] {
        if (m_loadsRunning == 0)
            fetchStatement();
    });
    m_bodyStack->addWidget(m_failed);
    body()->addWidget(m_bodyStack, 1);
    m_lastLoad = new LastLoadNote(QStringLiteral("the statement"));
    connect(m_lastLoad, &LastLoadNote::retryRequested, this, [this] {
        if (m_loadsRunning == 0)
            fetchStatement();
    });
    auto *noteRow = new QHBoxLayout;
    noteRow->setContentsMargins(18, 6, 18, 6);
    noteRow->addWidget(m_lastLoad);
    body()->addLayout(noteRow);
    body()->addWidget(buildFooter());

    // Only the width follows the scale, 425 at one half and 850 at the end; the height was fixed
    // above and does not move.
    animateOpening(0.5, 300, QEasingCurve::InOutCubic, [this](double scale) { setCardWidth(int(850 * scale)); });
    // redraw() writes to widgets of the header, body, footer and the two failure views, so it can
    // run only after they have been built. The same holds for fetchStatement(), which clears the
    // search field and redraws before it first waits.
    redraw();
    fetchStatement();
    // A purchase or supplier payment this program booked, or may have booked
    // (its answer was lost), from this statement or elsewhere: the statement
    // shows the books as they now stand, as the dashboard does.
    connect(&m_ctx.purchases, &PurchaseEvents::booksChanged, this, [this] {
        if (!m_closed)
            fetchStatement();
    });
}

void SupplierStatementDialog::done(int result)
{
    // Set before the base class closes the dialog, so that a reply or event arriving between
    // closing and deletion finds the flag up and leaves the widgets alone.
    m_closed = true;
    BarrierDialog::done(result);
}

QWidget *SupplierStatementDialog::buildHeader()
{
    auto *header = new QFrame;
    header->setObjectName(QStringLiteral("StatementHeader"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(12, 14, 16, 14);
    row->setSpacing(10);
    auto *back = new QPushButton(QStringLiteral("←"));
    back->setObjectName(QStringLiteral("StatementBackButton"));
    back->setFixedSize(36, 36);
    connect(back, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    row->addWidget(back);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(label(QStringLiteral("Supplier Statement"), 19, QFont::Bold, Qt::white));
    QLabel *chip = label(m_supplierName, 12, QFont::DemiBold, Qt::white);
    chip->setObjectName(QStringLiteral("StatementSupplierChip"));
    chip->setStyleSheet(Palette::sheet(QStringLiteral("color: white; background: @white/0.18; border-radius: 10px; padding: 2px 10px;")));
    // Maximum keeps the chip as narrow as the name in it, instead of letting it stretch with the
    // title column.
    chip->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    titles->addWidget(chip, 0, Qt::AlignLeft);
    row->addLayout(titles);
    row->addStretch(1);
    m_ledgerButton = new QPushButton(QStringLiteral("View General Ledger"));
    m_ledgerButton->setObjectName(QStringLiteral("ViewLedgerButton"));
    // The task returned is dropped on purpose here and in the other click handlers: a QCoro task
    // starts at once and runs on without its handle. That is why these coroutines must check for
    // themselves whether the dialog is still there.
    connect(m_ledgerButton, &QPushButton::clicked, this, [this] { downloadStatement(); });
    // Shown only over a statement held; its place kept, so that the refresh stays put.
    QSizePolicy keepLedger = m_ledgerButton->sizePolicy();
    keepLedger.setRetainSizeWhenHidden(true);
    m_ledgerButton->setSizePolicy(keepLedger);
    row->addWidget(m_ledgerButton);
    m_refresh = new QPushButton;
    m_refresh->setObjectName(QStringLiteral("StatementRefreshButton"));
    m_refresh->setIcon(Icons::icon(Icons::Glyph::Refresh, 20, Qt::white));
    m_refresh->setFixedSize(36, 36);
    m_refresh->setToolTip(QStringLiteral("Refresh"));
    connect(m_refresh, &QPushButton::clicked, this, [this] { fetchStatement(); });
    row->addWidget(m_refresh);
    return header;
}

QWidget *SupplierStatementDialog::buildStatementBody()
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("StatementBody"));
    auto *outer = new QVBoxLayout(w);
    outer->setContentsMargins(18, 12, 18, 8);
    outer->setSpacing(10);

    auto *period = new QHBoxLayout;
    QLabel *supplier = label(m_supplierName, 14, QFont::DemiBold, ShellStyle::kTextDark);
    period->addWidget(supplier, 1);
    m_periodText = label(QString(), 12, QFont::Medium, ShellStyle::kTextMid);
    m_periodText->setObjectName(QStringLiteral("StatementPeriod"));
    period->addWidget(m_periodText);
    outer->addLayout(period);

    // Below the period the statement scrolls as one, its cards with it, so
    // that however small the window they are seen whole.
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("StatementScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget#StatementScrollContent { background: transparent; }"));
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("StatementScrollContent"));
    scroll->setWidget(content);
    MoreBelowHint::attach(scroll);
    outer->addWidget(scroll, 1);
    auto *v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);

    auto *top = new QHBoxLayout;
    top->setSpacing(10);
    QFrame *dateCard = panel(QStringLiteral("DateCard"));
    auto *dc = new QHBoxLayout(dateCard);
    dc->setContentsMargins(14, 10, 10, 10);
    auto *dcText = new QVBoxLayout;
    dcText->addWidget(label(QStringLiteral("Date Range"), 12, QFont::Medium, ShellStyle::kTextMid));
    m_rangeText = label(QString(), 14, QFont::DemiBold, ShellStyle::kTextDark);
    m_rangeText->setObjectName(QStringLiteral("DateRangeText"));
    dcText->addWidget(m_rangeText);
    dc->addLayout(dcText, 1);
    auto *calendar = new QPushButton;
    calendar->setObjectName(QStringLiteral("DateRangeButton"));
    calendar->setIcon(QIcon(Icons::pixmap(Icons::Glyph::Calendar, 20, kBlue)));
    calendar->setFixedSize(40, 40);
    connect(calendar, &QPushButton::clicked, this, [this] { selectDateRange(); });
    dc->addWidget(calendar);
    top->addWidget(dateCard, 1);

    QFrame *searchCard = panel(QStringLiteral("SearchCard"));
    auto *sc = new QVBoxLayout(searchCard);
    sc->setContentsMargins(14, 10, 14, 10);
    sc->setSpacing(6);
    sc->addWidget(label(QStringLiteral("Search Invoices & Payments"), 12, QFont::Medium, ShellStyle::kTextMid));
    auto *searchRow = new QHBoxLayout;
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("StatementSearchField"));
    m_search->setPlaceholderText(QStringLiteral("Search by invoice name, payment name..."));
    m_search->addAction(Icons::icon(Icons::Glyph::Search, 16, QColor(Palette::slate500)), QLineEdit::LeadingPosition);
    searchRow->addWidget(m_search, 1);
    m_clearSearch = new QPushButton;
    m_clearSearch->setObjectName(QStringLiteral("ClearSearchButton"));
    m_clearSearch->setIcon(Icons::icon(Icons::Glyph::Close, 14, ShellStyle::kTextMid));
    m_clearSearch->setFixedSize(28, 28);
    // Clearing the field sends textChanged, so the full lists return through the same filter as
    // typing; no second call is needed.
    connect(m_clearSearch, &QPushButton::clicked, m_search, &QLineEdit::clear);
    searchRow->addWidget(m_clearSearch);
    sc->addLayout(searchRow);
    m_resultsLine = label(QString(), 11, QFont::Medium, kBlue);
    m_resultsLine->setObjectName(QStringLiteral("SearchResultsLine"));
    sc->addWidget(m_resultsLine);
    // Filtering works on the statement already held and sends no request, so it can run at each
    // keystroke.
    connect(m_search, &QLineEdit::textChanged, this, [this] { filterStatementItems(); });
    top->addWidget(searchCard, 1);
    v->addLayout(top);

    QFrame *summary = panel(QStringLiteral("SummaryCard"));
    auto *grid = new QGridLayout(summary);
    grid->setContentsMargins(16, 10, 16, 10);
    grid->setVerticalSpacing(6);
    // The order of these rows is shared with the arrays in redraw(): brought forward, invoices,
    // payments. The value labels are appended to m_summaryValues in that order and found again by
    // index, so a new row must be added in both places, and the divider and total below moved down
    // from rows 3 and 4.
    const QStringList labels{QStringLiteral("Balance Brought Forward"), QStringLiteral("Total Invoices"),
                             QStringLiteral("Total Payments Made")};
    const QList<QColor> colours{kBlue, kOrange, kGreen};
    for (int i = 0; i < 3; ++i) {
        grid->addWidget(label(labels[i], 13, QFont::Medium, colours[i]), i, 0);
        QLabel *value = label(QString(), 13, QFont::DemiBold, colours[i]);
        value->setObjectName(QStringLiteral("SummaryValue%1").arg(i));
        grid->addWidget(value, i, 1, Qt::AlignRight);
        m_summaryValues.append(value);
    }
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setObjectName(QStringLiteral("SummaryDivider"));
    grid->addWidget(line, 3, 0, 1, 2);
    // Label text and colours are only starting values; redraw() sets them according to whether the
    // supplier is owed or holds a credit.
    m_totalLabel = label(QString(), 15, QFont::Bold, kRed);
    m_totalLabel->setObjectName(QStringLiteral("SummaryTotalLabel"));
    m_totalValue = label(QString(), 15, QFont::Bold, kRed);
    m_totalValue->setObjectName(QStringLiteral("SummaryTotalValue"));
    grid->addWidget(m_totalLabel, 4, 0);
    grid->addWidget(m_totalValue, 4, 1, Qt::AlignRight);
    v->addWidget(summary);

    auto *tabs = new QHBoxLayout;
    tabs->setSpacing(8);
    m_invoiceTab = new QPushButton;
    m_invoiceTab->setObjectName(QStringLiteral("InvoicesTab"));
    m_paymentTab = new QPushButton;
    m_paymentTab->setObjectName(QStringLiteral("PaymentsTab"));
    connect(m_invoiceTab, &QPushButton::clicked, this, [this] { setCurrentTab(0); });
    connect(m_paymentTab, &QPushButton::clicked, this, [this] { setCurrentTab(1); });
    tabs->addWidget(m_invoiceTab, 1);
    tabs->addWidget(m_paymentTab, 1);
    v->addLayout(tabs);

    m_listStack = new QStackedWidget;
    m_invoiceModel = new SupplierInvoiceListModel(this);
    m_paymentModel = new SupplierPaymentListModel(this);
    m_invoiceView = cardList(QStringLiteral("InvoiceCards"));
    m_invoiceView->setModel(m_invoiceModel);
    // A view does not take ownership of its delegate, so the view is made its parent and deletes
    // it along with itself.
    auto *invoiceDelegate = new SupplierInvoiceCardDelegate(m_invoiceView);
    m_invoiceView->setItemDelegate(invoiceDelegate);
    // The row is turned into its invoice at once, while it still matches the model; a reload or a
    // search could put another invoice on that row later.
    connect(invoiceDelegate, &SupplierInvoiceCardDelegate::payNowClicked, this,
            [this](int row) { showPayInvoiceDialog(m_invoiceModel->invoiceAt(row)); });
    connect(invoiceDelegate, &SupplierInvoiceCardDelegate::toggleClicked, this, [this](int row) {
        m_invoiceModel->toggleExpanded(row);
        // Unfolding changes the height of the card, and the view has to ask for the size hints
        // again; a repaint alone would draw the items over the next card.
        m_invoiceView->doItemsLayout();
    });
    m_paymentView = cardList(QStringLiteral("PaymentCards"));
    m_paymentView->setModel(m_paymentModel);
    m_paymentView->setItemDelegate(new SupplierPaymentCardDelegate(m_paymentView));
    QLabel *noInvoices = label(QStringLiteral("No purchase invoices found"), 14, QFont::Medium, ShellStyle::kTextMid);
    noInvoices->setObjectName(QStringLiteral("NoInvoicesMessage"));
    noInvoices->setAlignment(Qt::AlignCenter);
    QLabel *noPayments = label(QStringLiteral("No payments made"), 14, QFont::Medium, ShellStyle::kTextMid);
    noPayments->setObjectName(QStringLiteral("NoPaymentsMessage"));
    noPayments->setAlignment(Qt::AlignCenter);
    // redraw() relies on this order: 0 invoice cards, 1 no invoices, 2 payment cards, 3 no
    // payments.
    m_listStack->addWidget(m_invoiceView);
    m_listStack->addWidget(noInvoices);
    m_listStack->addWidget(m_paymentView);
    m_listStack->addWidget(noPayments);
    for (QWidget *message : {static_cast<QWidget *>(noInvoices), static_cast<QWidget *>(noPayments)})
        message->setMinimumHeight(kLeastMessageHeight);
    v->addWidget(m_listStack, 1);
    return w;
}

QWidget *SupplierStatementDialog::buildFooter()
{
    auto *bar = new QFrame;
    bar->setObjectName(QStringLiteral("StatementFooter"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(18, 12, 18, 14);
    row->setSpacing(12);
    m_payButton = new QPushButton;
    m_payButton->setObjectName(QStringLiteral("PaySupplierButton"));
    m_payButton->setMinimumHeight(44);
    connect(m_payButton, &QPushButton::clicked, this, [this] { showPaySupplierDialog(); });
    // Hidden while no statement is held, its place kept: Close stays put.
    QSizePolicy keep = m_payButton->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_payButton->setSizePolicy(keep);
    auto *close = new QPushButton(QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("StatementCloseButton"));
    close->setMinimumHeight(44);
    close->setProperty("variant", QStringLiteral("outlined"));
    connect(close, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    row->addWidget(m_payButton, 2);
    row->addWidget(close, 1);
    return bar;
}

// A tab other than 1 counts as the invoices tab. Both lists are already filtered, so changing tabs
// needs a redraw but no new search.
void SupplierStatementDialog::setCurrentTab(int tab)
{
    m_tab = tab == 1 ? 1 : 0;
    redraw();
}

// Counts what the search left, not what the statement holds, so tab titles, result line and empty
// messages follow the search text.
int SupplierStatementDialog::filteredInvoiceCount() const
{
    return int(m_filtered.invoices.size());
}

int SupplierStatementDialog::filteredPaymentCount() const
{
    return int(m_filtered.payments.size());
}

// Loads the statement for the current range. It may be called while another load runs: each call
// takes the next generation, and a reply with an older one is dropped. If March is load 1 and
// April load 2, March's reply finds the generation at 2 and changes no figures, whichever arrives
// first.
QCoro::Task<> SupplierStatementDialog::fetchStatement()
{
    QPointer<SupplierStatementDialog> self(this);
    const quint64 generation = ++m_loadGeneration;
    // A count rather than a flag, because loads overlap: when the first of two replies comes in it
    // falls from 2 to 1 and the spinner stays.
    ++m_loadsRunning;
    // Each load starts with an empty search, a reload after a payment included. If the field held
    // text, this also runs the filter at once over the statement still held.
    m_search->clear();
    redraw();
    ApiRequest req = SupplierStatement::request(m_baseUrl, m_ctx.auth.apiCredentials(), m_supplierName, m_rangeStart, m_rangeEnd);
    const ApiReply reply = co_await m_ctx.api.send(std::move(req));
    // The dialog may have been deleted during the wait, so self is tested before any member is
    // read. The count is left as it is for a closed dialog, which has nothing more to draw.
    if (!self || m_closed)
        co_return;
    // Lowered before the generation test, since an outdated reply ends a load too; otherwise the
    // spinner would never go.
    --m_loadsRunning;
    // A newer load (another period, a refresh) has started: its answer stands.
    if (generation != m_loadGeneration) {
        redraw();
        co_return;
    }
    QString error;
    std::optional<SupplierStatement> loaded = SupplierStatement::read(reply, &error);
    if (loaded) {
        // The range kept beside the statement is the one asked for: applyDateRange() starts a new
        // load whenever it changes the range, so an unchanged generation means an unchanged range.
        // A later failure compares the two to tell whether the figures still fit the period.
        m_statement = std::move(loaded);
        m_loadedStart = m_rangeStart;
        m_loadedEnd = m_rangeEnd;
        m_readError.clear();
        filterStatementItems();
    } else {
        // A reply that is ok but could not be read gets the unreadable text; for a failed request
        // the reason is taken from the reply.
        m_readError = reply.ok() ? ReadFailure::unreadable() : ReadFailure::text(reply);
        qCWarning(lcPurchasing).noquote() << LogSym::Error << "Error loading statement:" << error;
        // A statement of another period is not this one's: nothing stands
        // in its place but the failure.
        if (m_statement && (m_loadedStart != m_rangeStart || m_loadedEnd != m_rangeEnd)) {
            m_statement.reset();
            filterStatementItems();
        }
        // The wording is chosen after the reset above: a statement dropped for its period gives
        // "Could not load", one kept for the same period gives "Could not refresh".
        m_ctx.notifier.error((m_statement ? QStringLiteral("Could not refresh the statement. ")
                                          : QStringLiteral("Could not load the statement. "))
                                 + m_readError,
                             3000);
    }
    redraw();
}

// Derives both lists from the held statement and the search text and hands them to the models. It
// must run whenever m_statement is replaced or reset, because the models are given a pointer to it
// along with their rows. With no statement the search result is a default one and the pointer is
// null.
void SupplierStatementDialog::filterStatementItems()
{
    const QDate today = m_ctx.clock.today();
    if (m_statement)
        m_filtered = StatementSearch::run(*m_statement, m_search->text());
    else
        m_filtered = StatementSearch{};
    m_invoiceModel->setRows(m_statement ? &*m_statement : nullptr, m_filtered.invoices, today);
    m_paymentModel->setRows(m_statement ? &*m_statement : nullptr, m_filtered.payments, today);
    redraw();
}

QCoro::Task<> SupplierStatementDialog::selectDateRange()
{
    QPointer<SupplierStatementDialog> self(this);
    std::optional<std::pair<QDateTime, QDateTime>> chosen;
    // Captures chosen by reference, which holds because chosen lives in this coroutine's frame and
    // the frame stays suspended until the picker is done. Applying only notes the range; the load
    // starts after the wait below.
    CustomDateRangePicker::ApplyAction onApply = [&chosen](const QDateTime &start, const QDateTime &end) {
        chosen = {start, end};
    };
    co_await showCustomDateRangePicker(this, m_ctx.clock, m_rangeStart, m_rangeEnd, std::move(onApply));
    // chosen stays empty when the picker closes without applying, and then the range and the
    // figures are left as they were.
    if (!self || m_closed || !chosen)
        co_return;
    co_await applyDateRange(chosen->first, chosen->second);
}

// The arguments are references, so they are copied into the members before the first wait. The
// redraw shows the new period, and fetchStatement() then raises the generation before control
// returns to the event loop, so no reply for the old period can be taken for the new one.
QCoro::Task<> SupplierStatementDialog::applyDateRange(const QDateTime &start, const QDateTime &end)
{
    m_rangeStart = start;
    m_rangeEnd = end;
    redraw();
    co_await fetchStatement();
}

// Takes one of two ways: with something due, the payment dialog opens with that amount; with
// nothing due, the user must first confirm an advance, and the dialog then opens without an
// amount.
QCoro::Task<> SupplierStatementDialog::showPaySupplierDialog()
{
    QPointer<SupplierStatementDialog> self(this);
    // Without the statement nothing is known to be due or paid: no amount
    // is offered and no advance is asked on the word that all is paid.
    if (!m_statement)
        co_return;
    const double due = m_statement ? m_statement->amountDueToSupplier() : 0.0;
    if (due > 0) {
        co_await openPaymentDialog(due);
        co_return;
    }
    // A positive figure here is credit held with the supplier, a negative one money owed to it;
    // the advance dialog mentions the figure only when it is positive.
    const double outstanding = m_statement ? m_statement->outstandingAmount : 0.0;
    const bool advance = co_await askAdvancePayment(this, m_supplierName, outstanding);
    // The dialog can go away while the question is open, so self is tested again before another
    // dialog is opened over it.
    if (!self || m_closed || !advance)
        co_return;
    co_await openPaymentDialog(0.0);
}

// The payment dialog tells the payment, with its amount: one notice per
// payment. The statement reloads through the purchase events, as for any
// payment booked or perhaps booked; the opener hears of a booked one.
QCoro::Task<> SupplierStatementDialog::openPaymentDialog(double amount)
{
    // The callback is copied into the lambda instead of being reached through this, so it can
    // still be called if the statement dialog is gone by then. It may be empty, hence the test.
    auto onSuccess = [onPaid = m_onPaid](double) {
        if (onPaid)
            onPaid();
    };
    // An amount of 0 means none is offered and is passed on as nullopt, while 250000 is passed as
    // it is. No member is used after this wait, so no check of the dialog follows it.
    co_await PayPurchaseInvoiceDialog::show(m_baseUrl, this, m_ctx, std::nullopt, onSuccess, m_paymentModes, m_supplierName,
                                            amount > 0 ? std::optional<double>(amount) : std::nullopt);
}

// The invoice is taken by value and lives in the coroutine's frame, so a reload behind the payment
// dialog cannot change which invoice is being paid. Unlike openPaymentDialog(), this passes the
// invoice itself and neither supplier nor amount.
QCoro::Task<> SupplierStatementDialog::showPayInvoiceDialog(QJsonObject invoice)
{
    auto onSuccess = [onPaid = m_onPaid](double) {
        if (onPaid)
            onPaid();
    };
    co_await PayPurchaseInvoiceDialog::show(m_baseUrl, this, m_ctx, std::move(invoice), onSuccess, m_paymentModes);
}

QCoro::Task<> SupplierStatementDialog::downloadStatement()
{
    if (!m_statement)
        co_return;
    // The preview takes its data by value, so a reload while it is open replaces m_statement
    // without altering the ledger on view.
    co_await openStatementPreview(this, m_ctx, m_supplierName, m_rangeStart, m_rangeEnd, m_statement->data,
                                  m_statement->invoices, m_statement->payments, m_share);
}

// Sets the widgets from the current state: range, search text, tab, statement, error and running
// loads. It starts nothing and may be called at any time once the widgets exist; code that changes
// one of these has to call it, directly or through the filter.
void SupplierStatementDialog::redraw()
{
    const bool loading = m_loadsRunning > 0;
    // The statement held stays after a failed reload; with none held, the
    // failure is shown, never "No statement data available".
    m_failed->setReason(m_readError);
    if (!loading && !m_statement && !m_readError.isEmpty())
        m_bodyStack->setCurrentWidget(m_failed);
    else
        m_bodyStack->setCurrentIndex(loading ? 0 : m_statement ? 2 : 1);
    const QString range = longDate(m_rangeStart) + QStringLiteral(" - ") + longDate(m_rangeEnd);
    m_periodText->setText(QStringLiteral("Statement Period: ") + range);
    m_rangeText->setText(range);

    const bool searching = !m_search->text().isEmpty();
    m_clearSearch->setVisible(searching);
    m_resultsLine->setVisible(searching);
    // Counts the open tab alone, so the line changes with the tab although the search is the same.
    m_resultsLine->setText(Counted::of(m_tab == 0 ? filteredInvoiceCount() : filteredPaymentCount(),
                                       QStringLiteral("result"), QStringLiteral("results")) +
                           QStringLiteral(" found"));

    // A default statement stands in when none is held, so the code below can read its figures
    // without testing for null at each use.
    const SupplierStatement empty;
    const SupplierStatement &s = m_statement ? *m_statement : empty;
    const double values[] = {s.balanceBroughtForward, s.grandTotalAmount, s.totalPaidAmount};
    const QList<QColor> colours{kBlue, kOrange, kGreen};
    for (int i = 0; i < 3; ++i) {
        // The sign is not printed; a negative figure is told by its colour: -5000 reads as 5000 in
        // green, whatever colour its row normally has.
        m_summaryValues[i]->setText(Cents::ugx(std::abs(values[i])));
        const QColor c = values[i] < 0 ? kGreen : colours[i];
        m_summaryValues[i]->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 8px; padding: 3px 10px;")
                                              .arg(ShellStyle::rgb(c), ShellStyle::rgba(c, 0.1)));
    }
    // Below zero the supplier is owed money. Zero counts with the credits, so a settled account
    // shows a green "Credit Balance" of nothing.
    const bool due = s.outstandingAmount < 0;
    const double total = due ? s.amountDueToSupplier() : s.outstandingAmount;
    const QColor tc = due ? kRed : kGreen;
    m_totalLabel->setText(due ? QStringLiteral("Amount Due to Supplier") : QStringLiteral("Credit Balance"));
    m_totalLabel->setStyleSheet(QStringLiteral("color: %1;").arg(ShellStyle::rgb(tc)));
    m_totalValue->setText(Cents::ugx(std::abs(total)));
    const QColor vc = total < 0 ? kGreen : tc;
    m_totalValue->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 8px; padding: 4px 12px;")
                                    .arg(ShellStyle::rgb(vc), ShellStyle::rgba(vc, 0.1)));

    m_invoiceTab->setText(QStringLiteral("Purchase Invoices (%1)").arg(filteredInvoiceCount()));
    m_paymentTab->setText(QStringLiteral("Payments Made (%1)").arg(filteredPaymentCount()));
    const QString on = QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 8px; padding: 9px; font-weight: 600; }")
                           .arg(ShellStyle::rgb(ShellStyle::kAccent));
    const QString off = QStringLiteral("QPushButton { color: %1; background: white; border: 1px solid %2; border-radius: 8px; padding: 9px; }")
                            .arg(ShellStyle::rgb(ShellStyle::kTextMid), ShellStyle::rgb(ShellStyle::kBorder));
    m_invoiceTab->setStyleSheet(m_tab == 0 ? on : off);
    m_paymentTab->setStyleSheet(m_tab == 1 ? on : off);
    // Even pages hold cards and odd ones the message for an empty list; a search without hits
    // shows the same message as a period without entries.
    if (m_tab == 0)
        m_listStack->setCurrentIndex(filteredInvoiceCount() > 0 ? 0 : 1);
    else
        m_listStack->setCurrentIndex(filteredPaymentCount() > 0 ? 2 : 3);

    // Figures kept from the last load after a failed reload: said where they stand.
    m_lastLoad->setReason(!loading && m_statement ? m_readError : QString());
    m_payButton->setVisible(m_statement.has_value());
    m_ledgerButton->setVisible(m_statement.has_value());
    // This chooses only the words and the colour. What a click does is decided in
    // showPaySupplierDialog() from the amount due, so the two conditions have to be kept in
    // agreement.
    if (s.needsPayment()) {
        m_payButton->setText(QStringLiteral("Pay Supplier (UGX ") + Cents::format(s.amountDueToSupplier()) + u')');
        m_payButton->setStyleSheet(ShellStyle::filledButtonStyle(kRed));
    } else {
        m_payButton->setText(QStringLiteral("Make Advance Payment"));
        m_payButton->setStyleSheet(ShellStyle::filledButtonStyle(kGreen));
    }
}

// Completes when the dialog has closed. Texts, modes and callback are taken by value because the
// coroutine outlives the call that started it; context is used only before the wait.
QCoro::Task<> showSupplierStatementDialog(QWidget *context, AppContext &ctx, QString supplierName, QString baseUrl,
                                          QList<QJsonObject> paymentModes, std::function<void()> onPaid)
{
    QPointer<SupplierStatementDialog> dialog =
        new SupplierStatementDialog(context, ctx, std::move(supplierName), std::move(baseUrl), std::move(paymentModes));
    // Set before opening, since each payment copies the callback as it starts and one begun
    // without it would not tell the opener.
    dialog->setOnPaid(std::move(onPaid));
    dialog->open();
    const int result = co_await awaitDialog(dialog.data());
    Q_UNUSED(result);
    // The dialog can be destroyed together with its parent during the wait, which makes the
    // QPointer null; otherwise it is deleted here, from the event loop.
    if (dialog)
        dialog->deleteLater();
}

// Gives true only when the user confirms; Cancel, or another way of closing that does not accept
// the dialog, gives false. The caller decides that nothing is due, as the fixed texts say so
// without checking.
QCoro::Task<bool> askAdvancePayment(QWidget *context, QString supplierName, double outstandingAmount)
{
    QPointer<BarrierDialog> dialog = new BarrierDialog(context, false);
    dialog->setObjectName(QStringLiteral("AdvancePaymentDialog"));
    dialog->setCardWidth(400);
    QVBoxLayout *v = dialog->body();
    v->addWidget(label(QStringLiteral("Advance Payment"), 18, QFont::Bold, ShellStyle::kTextDark));
    // Created empty so that the name can be measured in the label's own font, then cut to 350
    // pixels to fit the card's width of 400.
    QLabel *name = label(QString(), 13, QFont::Medium, ShellStyle::kTextMid);
    name->setText(name->fontMetrics().elidedText(supplierName, Qt::ElideRight, 350));
    name->setObjectName(QStringLiteral("AdvanceSupplierName"));
    v->addWidget(name);
    v->addWidget(label(QStringLiteral("No Outstanding Invoices"), 15, QFont::DemiBold, ShellStyle::kTextDark));
    auto *box = new QFrame;
    box->setObjectName(QStringLiteral("AdvanceBox"));
    box->setStyleSheet(QStringLiteral("#AdvanceBox { background: %1; border-radius: 10px; }").arg(ShellStyle::rgba(kBlue, 0.07)));
    auto *bv = new QVBoxLayout(box);
    bv->addWidget(label(QStringLiteral("All invoices are currently paid."), 13, QFont::Medium, ShellStyle::kTextDark));
    QLabel *more = label(QStringLiteral("You can make an advance payment that will be recorded as a credit balance for future invoices."),
                         12, QFont::Normal, ShellStyle::kTextMid);
    more->setWordWrap(true);
    bv->addWidget(more);
    v->addWidget(box);
    // Shown for a credit only: 40000 adds the line, while 0 or a negative figure leaves it out.
    if (outstandingAmount > 0) {
        QLabel *credit = label(QStringLiteral("Supplier has a credit balance of UGX ") + Cents::format(outstandingAmount), 13,
                               QFont::DemiBold, kGreen);
        credit->setObjectName(QStringLiteral("AdvanceCreditLine"));
        v->addWidget(credit);
    }
    auto *row = new QHBoxLayout;
    auto *cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("AdvanceCancelButton"));
    cancel->setMinimumHeight(42);
    cancel->setProperty("variant", QStringLiteral("outlined"));
    auto *go = new QPushButton(QStringLiteral("Make Advance Payment"));
    go->setObjectName(QStringLiteral("AdvanceConfirmButton"));
    go->setMinimumHeight(42);
    go->setProperty("variant", QStringLiteral("success"));
    // Both buttons only end the dialog with a result; the payment itself is begun by the caller
    // once this coroutine has returned.
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(go, &QPushButton::clicked, dialog, &QDialog::accept);
    row->addWidget(cancel, 1);
    row->addWidget(go, 2);
    v->addLayout(row);
    dialog->open();
    const int result = co_await awaitDialog(dialog.data());
    if (dialog)
        dialog->deleteLater();
    // Uses the result kept in a local, not the dialog, which may be gone by now.
    co_return result == QDialog::Accepted;
}
