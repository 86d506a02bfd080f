/*
 * Runs one panel with two modes, told apart by m_isStatementMode: a searchable list of customer
 * balances and the statement of the customer tapped in it. Handlers change the members first and
 * then call redraw(), which brings the widgets in line with them. Balances come from
 * CustomerDataService, which outlives the panel and reports changes; statements are fetched per
 * customer and period under a running number, so a late answer can be dropped. Slow work runs in
 * coroutines that may outlast the panel, so they test a QPointer after a co_await before using
 * members again.
 */
#include "ui/customers/CustomerBalancesDialog.h"

#include "core/AppContext.h"
#include "core/accounts/AccountsListModels.h"
#include "core/accounts/CustomerStatement.h"
#include "core/company/CompanyHolder.h"
#include "ui/customers/AccountsDelegates.h"
#include "core/customers/CustomerDataService.h"
#include "ui/customers/CustomerStatementView.h"
#include "ui/customers/CustomerStatementPreviewPage.h"
#include "ui/customers/PrintPaymentConfirmation.h"
#include "ui/customers/ReceivePaymentDialog.h"
#include "core/documents/PrintReceipt.h"
#include "core/documents/ServerText.h"
#include "core/platform/Clock.h"
#include "core/platform/Logging.h"
#include "core/platform/Notifier.h"
#include "ui/print/PrintDialogSeam.h"
#include "ui/print/RollPrinters.h"
#include "core/session/AuthProvider.h"
#include "ui/widgets/LastLoadNote.h"
#include "ui/widgets/ReadFailedView.h"
#include "ui/widgets/LayerArea.h"
#include "ui/widgets/BarrierDialog.h"
#include "ui/widgets/DateRangePicker.h"
#include "ui/widgets/DialogAwait.h"
#include "ui/style/ShellStyle.h"
#include "ui/style/Icons.h"
#include "ui/style/Palette.h"
#include "core/format/Counted.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QGuiApplication>
#include <QScreen>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A fixed locale, so month names and digits on screen and on receipts do not change with the
// system's language.
const QLocale kUs(QLocale::English, QLocale::UnitedStates);

// The dialog's one style sheet; the statement view carries its own.
QString balancesSheet()
{
    // Labels and buttons find their rule through the object name or the `variant` property given
    // to them below; changing either there without changing it here loses the style.
    return Palette::sheet(QStringLiteral(
        "QLabel#FirstLoadPlaceholder { font-family: Inter; font-size: 15px; font-weight: 600; color: @slate700; }"
        "QLabel[variant=\"placeholderLine\"] { font-family: Inter; font-size: 12px; color: @slate500; }"
        "QLabel#BalancesIconTile { font-size: 20px; background: @navyWash; border-radius: 10px; padding: 6px; }"
        "QLabel#DialogTitle { font-family: Inter; font-size: 19px; font-weight: 700; color: @slate800; }"
        "QLabel#LoadingChip, QLabel#CachedChip, QLabel#SubtitleChip { font-family: Inter; font-size: 11px; font-weight: 600;"
        " border-radius: 8px; padding: 2px 8px; }"
        "QLabel#LoadingChip { color: @amber700; background: @amber100; }"
        "QLabel#CachedChip { color: @green800; background: @greenWash; }"
        "QLabel#SubtitleChip { color: @navy; background: @navyWash; }"
        "QLabel#CacheBanner { font-family: Inter; font-size: 12px; color: @sky700; background: @sky100;"
        " border-radius: 8px; padding: 8px 10px; }"
        "#CustomerSearchCard { background: white; border: 1px solid @slate200; border-radius: 12px; }"
        "QLabel[variant=\"searchCaption\"] { font-family: Inter; font-size: 13px; font-weight: 600; color: @slate700; border: none; }"
        "QLabel[variant=\"listRefreshing\"] { font-family: Inter; font-size: 14px; color: @slate500; }"
        "QLabel#NoCustomersFound { font-family: Inter; font-size: 14px; color: @slate400; }"
        "QLabel#ListFooterSpinner { font-size: 16px; color: @amber700; }"
        "QPushButton[variant=\"outlined\"] { background: white; color: @navy; border: 1px solid @slate300;"
        " border-radius: 8px; padding: 7px 14px; font-family: Inter; font-size: 13px; font-weight: 600; }"
        "QPushButton[variant=\"outlined\"]:hover { background: @slate100; }"
        "QPushButton[variant=\"redOutlined\"] { background: white; color: @red; border: 1px solid @red200;"
        " border-radius: 8px; padding: 7px 18px; font-family: Inter; font-size: 13px; font-weight: 600; }"));
}

// Plain text is forced because QLabel otherwise guesses the format, and a customer name holding
// something like <b> would be rendered as markup. The variant is set at creation, before the style
// sheet is applied to the label; a later change would need the widget polished again.
QLabel *plain(const QString &text, QWidget *parent, const QString &name = QString(), const char *variant = nullptr)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    if (!name.isEmpty())
        l->setObjectName(name);
    if (variant)
        l->setProperty("variant", QLatin1String(variant));
    return l;
}

// `variant` is "outlined", "redOutlined" or, with `style`, none.
QPushButton *button(const QString &text, const QString &name, const char *variant, QWidget *parent, const QString &style = {})
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setCursor(Qt::PointingHandCursor);
    // Inside a QDialog push buttons are auto-default, so Enter in the search field could press one
    // of them.
    b->setAutoDefault(false);
    if (variant)
        b->setProperty("variant", QLatin1String(variant));
    if (!style.isEmpty())
        b->setStyleSheet(style);
    return b;
}

} // namespace

// Builds and connects the whole panel before it loads anything, because loading ends in redraw(),
// which uses the widgets of the header, both body pages and the footers. The layout has to be
// installed before buildHeader(), which fetches it through layout().
CustomerBalancesDialog::CustomerBalancesDialog(AppContext &ctx, QWidget *parent)
    : QWidget(parent)
    , m_ctx(ctx)
    , m_dataService(ctx.customers)
    , m_accounts(ctx.api, ctx.clock)
{
    setObjectName(QStringLiteral("CustomerBalancesDialog"));
    const QDateTime now = m_ctx.clock.now();
    // The period starts as the current week. It belongs to the panel and not to a customer: a
    // range chosen for one customer still applies to the next one tapped.
    m_selectedStart = CustomerStatement::getStartOfWeek(now);
    m_selectedEnd = CustomerStatement::getEndOfWeek(now);

    setStyleSheet(balancesSheet());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    buildHeader();
    // The order in which pages are added is a contract with redraw(), which selects them by
    // number: 0 is the first load placeholder, 1 the list page from buildListBody(), 2 the
    // statement view.
    m_body = new QStackedWidget(this);
    auto *placeholder = new QWidget(m_body);
    auto *pl = new QVBoxLayout(placeholder);
    pl->addStretch(1);
    auto *loadingText = plain(QStringLiteral("Loading customers..."), placeholder, QStringLiteral("FirstLoadPlaceholder"));
    loadingText->setAlignment(Qt::AlignCenter);
    auto *loadingSub = plain(QStringLiteral("Fetching customer data from server"), placeholder, {}, "placeholderLine");
    loadingSub->setAlignment(Qt::AlignCenter);
    pl->addWidget(loadingText);
    pl->addWidget(loadingSub);
    pl->addStretch(1);
    m_body->addWidget(placeholder);
    buildListBody();
    m_statementView = new CustomerStatementView(m_body);
    m_body->addWidget(m_statementView);
    layout->addWidget(m_body, 1);
    buildFooters();

    connect(m_statementView, &CustomerStatementView::searchTextChanged, this, [this] { filterStatementItems(); });
    // Retry is ignored while a statement is loading, so repeated clicks do not start a second
    // request.
    connect(m_statementView, &CustomerStatementView::retryRequested, this, [this] {
        if (!m_isLoadingStatement)
            refreshStatement();
    });
    connect(m_statementView, &CustomerStatementView::editPeriodClicked, this, [this] { selectDateRange(); });
    // The customer's name is taken now, at the click, and travels with the payment, since the
    // selection can change while the confirmation is open.
    connect(m_statementView, &CustomerStatementView::printPaymentClicked, this, [this](const QJsonObject &payment) {
        const QString party = m_selectedCustomer ? m_selectedCustomer->partyName : QString();
        showPrintPaymentConfirmation(payment, party.isEmpty() ? QStringLiteral("Unknown Customer") : party);
    });
    connect(&m_dataService, &CustomerDataService::changed, this, &CustomerBalancesDialog::onDataUpdated);
    // A change of this program that could not be set on the list: it is fetched again.
    connect(&m_dataService, &CustomerDataService::wentOutOfDate, this, [this] { startBackgroundFetchIfNeeded(false); });

    // Customers already held (and up to date) mean no fetch; otherwise one
    // starts together with the cache load.
    const bool serviceHeldCustomers = !m_dataService.customers().isEmpty() && !m_dataService.isOutOfDate();
    // serviceHeldCustomers is read before this call because the cache load can fill the service.
    // Read afterwards, cached balances could pass for current ones and the fetch from the server
    // would be skipped.
    loadDataFromService();
    startBackgroundFetchIfNeeded(serviceHeldCustomers);
    redraw();
}

CustomerBalancesDialog::~CustomerBalancesDialog() = default;

// A printer set here is used for receipt reprints. Without one, printExistingPayment() makes a
// printer around the system print dialog for each print.
void CustomerBalancesDialog::setPrinter(std::shared_ptr<DocumentPrinter> printer)
{
    m_printer = std::move(printer);
}

// The widgets of both modes are created once, side by side; redraw() shows those that fit the mode
// and fills the labels left empty here.
void CustomerBalancesDialog::buildHeader()
{
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    m_backButton = new QToolButton(this);
    m_backButton->setObjectName(QStringLiteral("BackToListButton"));
    m_backButton->setText(QStringLiteral("←"));
    m_backButton->setCursor(Qt::PointingHandCursor);
    m_backButton->setProperty("variant", QStringLiteral("round"));
    connect(m_backButton, &QToolButton::clicked, this, &CustomerBalancesDialog::goBackToList);
    m_iconTile = plain({}, this, QStringLiteral("BalancesIconTile"));
    auto *titles = new QVBoxLayout;
    auto *titleRow = new QHBoxLayout;
    m_titleLabel = plain({}, this, QStringLiteral("DialogTitle"));
    m_loadingChip = plain(QStringLiteral("Loading..."), this, QStringLiteral("LoadingChip"));
    m_cachedChip = plain({}, this, QStringLiteral("CachedChip"));
    titleRow->addWidget(m_titleLabel);
    titleRow->addWidget(m_loadingChip);
    titleRow->addWidget(m_cachedChip);
    titleRow->addStretch(1);
    m_subtitleChip = plain({}, this, QStringLiteral("SubtitleChip"));
    titles->addLayout(titleRow);
    titles->addWidget(m_subtitleChip, 0, Qt::AlignLeft);
    m_ledgerButton = button(QStringLiteral("View General Ledger"), QStringLiteral("ViewLedgerButton"), "outlined", this);
    connect(m_ledgerButton, &QPushButton::clicked, this, &CustomerBalancesDialog::downloadCustomerStatement);
    m_refreshStatementButton = button(QStringLiteral("Refresh"), QStringLiteral("RefreshStatementButton"), "outlined", this);
    connect(m_refreshStatementButton, &QPushButton::clicked, this, [this] { refreshStatement(); });
    row->addWidget(m_backButton);
    row->addWidget(m_iconTile);
    row->addLayout(titles, 1);
    row->addWidget(m_ledgerButton);
    row->addWidget(m_refreshStatementButton);
    // The cast holds because the constructor installs a QVBoxLayout before it calls this. The
    // header goes in first, so it ends up on top.
    static_cast<QVBoxLayout *>(layout())->addLayout(row);
}

void CustomerBalancesDialog::buildListBody()
{
    auto *page = new QWidget(m_body);
    auto *col = new QVBoxLayout(page);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    m_banner = plain({}, page, QStringLiteral("CacheBanner"));
    col->addWidget(m_banner);

    auto *searchCard = new QFrame(page);
    searchCard->setObjectName(QStringLiteral("CustomerSearchCard"));
    auto *sc = new QVBoxLayout(searchCard);
    sc->addWidget(plain(QStringLiteral("Search Customer"), searchCard, {}, "searchCaption"));
    auto *searchRow = new QHBoxLayout;
    m_customerSearch = new QLineEdit(searchCard);
    m_customerSearch->setObjectName(QStringLiteral("CustomerSearchField"));
    m_customerSearch->setPlaceholderText(QStringLiteral("Enter customer name..."));
    m_customerSearch->setProperty("variant", QStringLiteral("field"));
    m_customerSearch->setFixedHeight(38);
    auto *searchButton = new QToolButton(searchCard);
    searchButton->setObjectName(QStringLiteral("CustomerSearchButton"));
    searchButton->setProperty("variant", QStringLiteral("round"));
    searchButton->setFixedSize(38, 38);
    searchButton->setCursor(Qt::PointingHandCursor);
    searchButton->setIcon(Icons::icon(Icons::Glyph::Search, 18, QColor(Palette::navy)));
    connect(m_customerSearch, &QLineEdit::textChanged, this, &CustomerBalancesDialog::searchCustomers);
    // Typing already filters through textChanged; the button runs the same filter again over the
    // customers held at that moment.
    connect(searchButton, &QToolButton::clicked, this, [this] { searchCustomers(m_customerSearch->text()); });
    searchRow->addWidget(m_customerSearch, 1);
    searchRow->addWidget(searchButton);
    sc->addLayout(searchRow);
    col->addWidget(searchCard);

    // Pages are selected by number in redraw(): 0 refreshing, 1 no customers found, 2 the rows, 3
    // the failed read. The addWidget() calls below must keep this order, whatever the order of
    // construction.
    m_listStack = new QStackedWidget(page);
    auto *refreshing = plain(QStringLiteral("Loading customers..."), m_listStack, {}, "listRefreshing");
    refreshing->setAlignment(Qt::AlignCenter);
    m_listStack->addWidget(refreshing);
    auto *empty = plain(QStringLiteral("No customers found\nTry adjusting your search"), m_listStack,
                        QStringLiteral("NoCustomersFound"));
    empty->setAlignment(Qt::AlignCenter);
    m_listStack->addWidget(empty);
    m_customerList = new QListView(m_listStack);
    m_customerList->setObjectName(QStringLiteral("CustomerList"));
    // Index 3, added after the rows: a read that failed with nothing held.
    m_listFailed = new ReadFailedView(QStringLiteral("customers"), m_listStack);
    connect(m_listFailed, &ReadFailedView::retryRequested, this, [this] { refreshCustomerList(); });
    m_customerList->setFrameShape(QFrame::NoFrame);
    m_customerList->setMouseTracking(true);
    // Lets the view measure one row and use it for all. This holds only as long as
    // CustomerRowDelegate::sizeHint() gives each row the same height.
    m_customerList->setUniformItemSizes(true);
    m_customerList->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_customerList->setSelectionMode(QAbstractItemView::NoSelection);
    m_customerModel = new CustomerBalanceListModel(this);
    m_customerList->setModel(m_customerModel);
    // A view does not take ownership of its delegate, so the list is passed as parent to have it
    // deleted along with the list.
    m_customerList->setItemDelegate(new CustomerRowDelegate(m_customerList));
    connect(m_customerList, &QListView::clicked, this, [this](const QModelIndex &index) {
        // The row number is looked up in m_filteredCustomers, the list redraw() hands to the
        // model, so both must stay in the same order. The size test covers a click that arrives
        // when the list has become shorter than the rows on screen.
        if (index.row() < m_filteredCustomers.size())
            onCustomerTap(m_filteredCustomers.at(index.row()));
    });
    m_listStack->addWidget(m_customerList);
    m_listStack->addWidget(m_listFailed);
    col->addWidget(m_listStack, 1);
    m_listNote = new LastLoadNote(QStringLiteral("the customers"), page);
    connect(m_listNote, &LastLoadNote::retryRequested, this, [this] { refreshCustomerList(); });
    col->addWidget(m_listNote);
    m_body->addWidget(page);
}

// Page 0 belongs to the list and page 1 to the statement, as redraw() selects them. Close only
// emits closeRequested(); ending the surrounding dialog is up to whoever hosts the panel.
void CustomerBalancesDialog::buildFooters()
{
    m_footer = new QStackedWidget(this);
    auto *listFooter = new QWidget(m_footer);
    auto *lf = new QHBoxLayout(listFooter);
    lf->setContentsMargins(0, 0, 0, 0);
    lf->addStretch(1);
    m_footerSpinner = plain({}, listFooter, QStringLiteral("ListFooterSpinner"));
    m_footerSpinner->setPixmap(Icons::pixmap(Icons::Glyph::Refresh, 16, QColor(Palette::amber700)));
    auto *refresh = button(QStringLiteral("Refresh List"), QStringLiteral("RefreshListButton"), "outlined", listFooter);
    refresh->setIcon(Icons::icon(Icons::Glyph::Refresh, 16, QColor(Palette::navy)));
    connect(refresh, &QPushButton::clicked, this, [this] { refreshCustomerList(); });
    auto *close = button(QStringLiteral("Close"), QStringLiteral("CloseButton"), "redOutlined", listFooter);
    connect(close, &QPushButton::clicked, this, &CustomerBalancesDialog::closeRequested);
    lf->addWidget(m_footerSpinner);
    lf->addWidget(refresh);
    lf->addWidget(close);
    m_footer->addWidget(listFooter);

    auto *statementFooter = new QWidget(m_footer);
    auto *sf = new QHBoxLayout(statementFooter);
    sf->setContentsMargins(0, 0, 0, 0);
    // As tall as the Close beside it (whose border adds a pixel above and below).
    auto *receive = button(QStringLiteral("Receive Payment"), QStringLiteral("ReceivePaymentButton"), nullptr,
                           statementFooter,
                           ShellStyle::filledButtonStyle(ShellStyle::kGreen)
                               + QStringLiteral("QPushButton { border-radius: 8px; padding: 8px 18px; font-family: Inter;"
                                                " font-size: 13px; }"));
    receive->setIcon(Icons::icon(Icons::Glyph::Card, 18, Qt::white));
    connect(receive, &QPushButton::clicked, this, &CustomerBalancesDialog::showReceivePaymentDialog);
    auto *close2 = button(QStringLiteral("Close"), QStringLiteral("StatementCloseButton"), "redOutlined", statementFooter);
    connect(close2, &QPushButton::clicked, this, &CustomerBalancesDialog::closeRequested);
    sf->addWidget(receive, 1);
    sf->addWidget(close2, 1);
    m_footer->addWidget(statementFooter);
    m_footer->setMaximumHeight(48);
    static_cast<QVBoxLayout *>(layout())->addWidget(m_footer);
}

// Copies the service's state into the panel and drops the search result: m_filteredCustomers
// becomes the full list. A caller that wants the typed search kept must filter again afterwards,
// as goBackToList() does.
void CustomerBalancesDialog::takeServiceState()
{
    m_allCustomers = m_dataService.customers();
    m_filteredCustomers = m_allCustomers;
    m_isLoading = m_dataService.isLoading();
    m_lastFetchTime = m_dataService.lastFetchTime();
}

// Prefers what the service already holds in memory and reads the stored copy only when that is
// empty. It never contacts the server itself; startBackgroundFetchIfNeeded() does that.
void CustomerBalancesDialog::loadDataFromService()
{
    if (!m_dataService.customers().isEmpty()) {
        takeServiceState();
        m_hasLoadedData = true;
        redraw();
        qCInfo(lcCustomers).noquote() << LogSym::Ok << "Using existing customer data:" << m_allCustomers.size() << "customers";
        return;
    }
    m_dataService.loadFromCache();
    // With a statement open the list members are left alone; goBackToList() takes them from the
    // service later.
    if (m_isStatementMode)
        return;
    takeServiceState();
    if (!m_allCustomers.isEmpty())
        m_hasLoadedData = true;
    redraw();
    qCInfo(lcCustomers).noquote() << LogSym::Ok << "Loaded" << m_allCustomers.size() << "customers from cache";
}

// Callers may drop the returned task: a QCoro coroutine starts at once and runs to its end without
// being awaited. With `skip` set, or while the service is loading already, it ends before the
// first co_await.
QCoro::Task<> CustomerBalancesDialog::startBackgroundFetchIfNeeded(bool skip)
{
    if (skip) {
        qCInfo(lcCustomers).noquote() << LogSym::Ok << "Data already loaded, skipping background fetch";
        co_return;
    }
    if (m_dataService.isLoading()) {
        qCInfo(lcCustomers).noquote() << "Data service already loading, skipping";
        co_return;
    }
    qCInfo(lcCustomers).noquote() << "Starting lightweight balance fetch...";
    // The panel can be closed while the fetch runs. The service is reached through a local
    // reference from here on, and members are used only once `self` has been tested.
    QPointer<CustomerBalancesDialog> self(this);
    CustomerDataService &service = m_dataService;
    co_await service.fetchCustomerBalances(m_ctx.auth);
    if (!self)
        co_return;
    // The result is copied into the list only when the list is on screen. In statement mode it
    // stays in the service until goBackToList() picks it up.
    if (!m_isStatementMode) {
        m_allCustomers = service.customers();
        m_filteredCustomers = m_allCustomers;
        m_hasLoadedData = true;
        m_lastFetchTime = service.lastFetchTime();
        redraw();
    }
    qCInfo(lcCustomers).noquote() << LogSym::Ok << "Balance fetch completed:" << m_allCustomers.size() << "customers";
}

// Runs on each change the service reports. A change that comes while a statement is open is not
// lost: the service keeps it, and returning to the list reads the service again.
void CustomerBalancesDialog::onDataUpdated()
{
    if (m_isStatementMode)
        return;
    takeServiceState();
    if (!m_allCustomers.isEmpty())
        m_hasLoadedData = true;
    redraw();
}

// Filters m_allCustomers and not the rows on screen, so shortening the text from "ali" to "al"
// brings customers back.
void CustomerBalancesDialog::searchCustomers(const QString &text)
{
    m_filteredCustomers = CustomerAccountsService::searchCustomers(m_allCustomers, text);
    redraw();
}

QCoro::Task<> CustomerBalancesDialog::refreshCustomerList()
{
    // One refresh at a time; a refresh the service already runs counts too.
    if (m_isRefreshing || m_dataService.isLoading())
        co_return;
    QPointer<CustomerBalancesDialog> self(this);
    // Set before the co_await, so a second click during the request ends at the test above. The
    // redraw that follows switches the list to its refreshing page.
    m_isRefreshing = true;
    redraw();
    CustomerDataService &service = m_dataService;
    Notifier *notifier = &m_ctx.notifier;
    // The shown list and the stored copy stay until a complete new list
    // has arrived; the service replaces them in one step.
    const bool replaced = co_await service.forceFetchBalancesOnly(m_ctx.auth);
    if (!self)
        co_return;
    // On failure the lists and the fetch time are left untouched, so the old balances come back on
    // screen with their old time.
    if (replaced) {
        m_allCustomers = service.customers();
        m_filteredCustomers = m_allCustomers;
        m_lastFetchTime = service.lastFetchTime();
        m_hasLoadedData = true;
        notifier->success(QStringLiteral("Customer list refreshed"), 2000);
    } else {
        const QString error = service.lastRefreshError().value_or(QString());
        notifier->error(QStringLiteral("Could not refresh the customers. ") + error, 3000);
    }
    // Must be cleared before the redraw: the failed page and the note about the last load are both
    // held back while a refresh is marked as running.
    m_isRefreshing = false;
    redraw();
}

QString CustomerBalancesDialog::headerTitle() const
{
    return m_isStatementMode ? QStringLiteral("Customer Statement") : QStringLiteral("Customer Balances");
}

QString CustomerBalancesDialog::headerChip() const
{
    if (m_isStatementMode) {
        const QString party = m_selectedCustomer ? m_selectedCustomer->partyName : QString();
        return party.isEmpty() ? QStringLiteral("Customer") : party;
    }
    // Customers not read yet, or that could not be read, have no number to give.
    if (m_allCustomers.isEmpty() && (m_dataService.lastReadFailed() || !m_lastFetchTime))
        return QStringLiteral("Customers");
    // Counts the filtered rows: with 120 customers held and 3 matching the search, the chip speaks
    // of 3. The time added behind it is that of the last fetch, not of the search.
    QString chip = Counted::of(m_filteredCustomers.size(), QStringLiteral("Customer"), QStringLiteral("Customers"));
    if (m_lastFetchTime)
        chip += QStringLiteral("  • ") + kUs.toString(m_lastFetchTime->time(), QStringLiteral("HH:mm"));
    return chip;
}

QString CustomerBalancesDialog::bannerText() const
{
    // Fetching only while a fetch runs: once it has settled, either way, the
    // banner says what the list shows, or goes.
    if (m_dataService.isLoading() || m_isRefreshing)
        return QStringLiteral("Fetching latest data in background...");
    // Both a time and at least one customer are needed; an empty list gets no banner, even when it
    // was fetched successfully.
    if (m_lastFetchTime && !m_allCustomers.isEmpty())
        return QStringLiteral("Showing cached data • Last updated: ")
            + kUs.toString(*m_lastFetchTime, QStringLiteral("dd MMM yyyy, HH:mm"));
    return {};
}

// Derives the look of the panel from the members, with no memory of what was shown before, so it
// can be called after any change and as often as needed. The members must be complete before the
// call. It does nothing until m_body exists.
void CustomerBalancesDialog::redraw()
{
    if (!m_body)
        return;
    m_backButton->setVisible(m_isStatementMode);
    m_iconTile->setPixmap(Icons::pixmap(m_isStatementMode ? Icons::Glyph::Receipt
                                        : (m_isLoading ? Icons::Glyph::Hourglass : Icons::Glyph::People),
                                        22, QColor(Palette::navy)));
    m_titleLabel->setText(headerTitle());
    m_loadingChip->setVisible(!m_isStatementMode && m_dataService.isLoading());
    m_cachedChip->setVisible(!m_isStatementMode && m_dataService.cachedCount() > 0);
    m_cachedChip->setText(QStringLiteral("%1 cached").arg(m_dataService.cachedCount()));
    m_subtitleChip->setText(headerChip());
    m_ledgerButton->setVisible(m_isStatementMode);
    m_refreshStatementButton->setVisible(m_isStatementMode);
    m_footer->setCurrentIndex(m_isStatementMode ? 1 : 0);
    m_footerSpinner->setVisible(m_isLoading);

    if (m_isStatementMode) {
        m_body->setCurrentIndex(2);
        // The view receives a complete snapshot on each redraw, so a field left unset here falls
        // back to its default instead of keeping an old value. The return below keeps the list
        // widgets out of statement mode.
        CustomerStatementView::Data data;
        if (m_selectedCustomer)
            data.partyName = m_selectedCustomer->partyName;
        data.start = m_selectedStart;
        data.end = m_selectedEnd;
        data.message = m_statementMessage;
        data.loading = m_isLoadingStatement;
        data.readError = m_statementReadError;
        data.visibleInvoices = m_visibleInvoices;
        data.visiblePayments = m_visiblePayments;
        m_statementView->setData(data);
        return;
    }
    // The placeholder covers the body only when there is nothing to show. With cached customers in
    // hand the list stays usable during the load, and the banner tells that newer data is coming.
    if (m_isLoading && m_allCustomers.isEmpty()) {
        m_body->setCurrentIndex(0);
        return;
    }
    m_body->setCurrentIndex(1);
    const QString banner = bannerText();
    m_banner->setText(banner);
    m_banner->setVisible(!banner.isEmpty());
    m_customerModel->setEntries(m_filteredCustomers);
    // Nothing held and the read failed: that is not a shop without customers.
    const bool failed = !m_isRefreshing && !m_dataService.isLoading() && m_allCustomers.isEmpty()
        && m_dataService.lastReadFailed();
    m_listFailed->setReason(failed ? m_dataService.lastRefreshError().value_or(QString()) : QString());
    // Balances held after a refresh that could not read the list: from the last load.
    const bool kept = !m_isRefreshing && !m_dataService.isLoading() && !m_allCustomers.isEmpty()
        && m_dataService.lastReadFailed();
    // `failed` needs an empty customer list and `kept` a filled one, so the full failure page and
    // this small note cannot both get a reason.
    m_listNote->setReason(kept ? m_dataService.lastRefreshError().value_or(QString()) : QString());
    // The order of the tests matters. A failed read also leaves the filtered list empty, so
    // `failed` must come before that test, or the user would be told that no customers were found.
    // With 120 customers held and a search that matches none, `failed` is false and page 1 is
    // right.
    m_listStack->setCurrentIndex(m_isRefreshing ? 0 : failed ? 3 : m_filteredCustomers.isEmpty() ? 1 : 2);
}

// ---- statement mode ----

void CustomerBalancesDialog::clearStatementLists()
{
    // The lists as read and their filtered copies are emptied together; otherwise the cards of the
    // previous customer or period would stay visible after their source is gone.
    m_invoices.clear();
    m_payments.clear();
    m_visibleInvoices.clear();
    m_visiblePayments.clear();
}

// The entry is taken by value because the click handler passes an element of m_filteredCustomers,
// and that list can be replaced while the statement is being fetched. The copy lives in the
// coroutine until it ends.
QCoro::Task<> CustomerBalancesDialog::onCustomerTap(CustomerBalanceEntry entry)
{
    m_selectedCustomer = entry;
    m_isStatementMode = true;
    // Set before the redraw, so the statement page opens as loading and not as a statement without
    // entries.
    m_isLoadingStatement = true;
    clearStatementLists();
    m_statementMessage.reset();
    redraw();
    co_await fetchCustomerStatement(entry.partyName);
}

// Returns true only when this load's answer was read and taken over by the screen. A failure, a
// closed panel and a load overtaken by another all give false, which refreshStatement() uses to
// decide on its success message.
QCoro::Task<bool> CustomerBalancesDialog::fetchCustomerStatement(QString customer)
{
    QPointer<CustomerBalancesDialog> self(this);
    // Identifies this load. If customer A is load 4, going back makes the counter 5 and tapping
    // customer B starts load 6; the answer to load 4 then finds 6 and is discarded, so A's
    // invoices cannot appear under B's name.
    const quint64 load = ++m_statementLoad;
    m_isLoadingStatement = true;
    // The answer is shown unfiltered, with the visible lists equal to the full ones, so the search
    // field must not keep a text that is not applied.
    m_statementView->clearSearch();
    // The lists read before stay until a reload replaces them: a reload
    // that fails leaves them shown, from the last load.
    redraw();

    // A copy kept in the coroutine: the request goes on using it after the co_await has begun,
    // even if the panel and its m_accounts are destroyed. The dates below are copied so that a
    // period chosen meanwhile does not change this request.
    CustomerAccountsService accounts = m_accounts;
    Notifier *notifier = &m_ctx.notifier;
    const QDateTime start = m_selectedStart;
    const QDateTime end = m_selectedEnd;
    CustomerAccountsService::StatementLoad result = co_await accounts.fetchStatement(customer, start, end);
    // `self` is tested first, because reading m_statementLoad needs the panel. An overtaken load
    // leaves m_isLoadingStatement as it is, since the flag now describes the newer load.
    if (!self || load != m_statementLoad)
        co_return false; // closed, or a later load owns the screen now
    // Taken before the outcome is looked at: an answer may carry a message and still not be ok. An
    // answer without one leaves the earlier message in place.
    if (result.message)
        m_statementMessage = result.message;
    if (result.ok()) {
        m_statementReadError.clear();
        m_invoices = result.invoices;
        m_payments = result.payments;
        m_visibleInvoices = m_invoices;
        m_visiblePayments = m_payments;
    } else {
        m_statementReadError = result.reason;
        notifier->error(QStringLiteral("Could not load the statement. ") + result.reason, 3000);
        // After a failure the lists stay if a statement message is held, from this load or an
        // earlier one. With none held there is no statement to fall back on, and the lists are
        // emptied.
        if (!m_statementMessage)
            clearStatementLists();
    }
    m_isLoadingStatement = false;
    redraw();
    co_return result.ok();
}

// Filters the full lists again on each change of the text, so deleting letters brings cards back.
// m_invoices and m_payments themselves are not reduced.
void CustomerBalancesDialog::filterStatementItems()
{
    const QString text = m_statementView->searchText();
    m_visibleInvoices = CustomerStatement::filterInvoices(m_invoices, text);
    m_visiblePayments = CustomerStatement::filterPayments(m_payments, text);
    redraw();
}

QCoro::Task<> CustomerBalancesDialog::selectDateRange()
{
    QPointer<CustomerBalancesDialog> self(this);
    bool applied = false;
    QDateTime chosenStart;
    QDateTime chosenEnd;
    // The callback writes into locals of this coroutine by reference. They stay valid while it is
    // suspended in the co_await below, and the callback does not touch the panel, so closing it
    // meanwhile does no harm here.
    CustomDateRangePicker::ApplyAction onApply = [&applied, &chosenStart, &chosenEnd](const QDateTime &s,
                                                                                      const QDateTime &e) {
        applied = true;
        chosenStart = s;
        chosenEnd = e;
    };
    co_await showCustomDateRangePicker(this, m_ctx.clock, m_selectedStart, m_selectedEnd, std::move(onApply));
    // A picker closed without applying leaves `applied` false, and both the period and the
    // statement stay as they were.
    if (!self || !applied)
        co_return;
    m_selectedStart = chosenStart;
    m_selectedEnd = chosenEnd;
    // Unlike a plain refresh, this empties the statement before loading: the cards held belong to
    // the old period and would otherwise stand under the new dates, for good if the load failed.
    clearStatementLists();
    m_statementMessage.reset();
    redraw();
    if (m_selectedCustomer) {
        const QString party = m_selectedCustomer->partyName;
        co_await fetchCustomerStatement(party);
    }
}

QCoro::Task<> CustomerBalancesDialog::refreshStatement()
{
    if (!m_selectedCustomer)
        co_return;
    QPointer<CustomerBalancesDialog> self(this);
    // The statement held stays until the reload replaces it: a reload that
    // fails leaves it shown, from the last load.
    const QString party = m_selectedCustomer->partyName;
    Notifier *notifier = &m_ctx.notifier;
    const bool loaded = co_await fetchCustomerStatement(party);
    // Only success is announced here. fetchCustomerStatement() has already reported a failure, and
    // a load that was overtaken by another stays silent.
    if (self && loaded)
        notifier->success(QStringLiteral("Statement refreshed"), 2000);
}

// Leaves statement mode without a request to the server. What belongs to the statement is dropped
// except the chosen period.
void CustomerBalancesDialog::goBackToList()
{
    m_isStatementMode = false;
    m_selectedCustomer.reset();
    m_statementMessage.reset();
    m_isLoadingStatement = false;
    ++m_statementLoad; // an answer still on its way is no longer wanted
    clearStatementLists();
    m_statementView->clearSearch();
    // Balances this program changed meanwhile are the service's: the list
    // takes them, under the search still typed.
    takeServiceState();
    const QString search = m_customerSearch->text();
    if (!search.isEmpty())
        m_filteredCustomers = CustomerAccountsService::searchCustomers(m_allCustomers, search);
    redraw();
    qCInfo(lcCustomers).noquote() << "Returning to customer list (using cached data)";
}

// Needs a loaded statement: before the first answer, or when a first load failed without a
// message, the button does nothing. The preview gets the message already held together with the
// period selected on screen.
void CustomerBalancesDialog::downloadCustomerStatement()
{
    if (!m_statementMessage)
        return;
    qCInfo(lcCustomers).noquote() << "=== DOWNLOADING STATEMENT ===";
    qCInfo(lcCustomers).noquote() << "Date Range:" << m_selectedStart.toString(Qt::ISODate) << "to"
                                  << m_selectedEnd.toString(Qt::ISODate);
    qCInfo(lcCustomers).noquote() << "Invoices Count:" << m_invoices.size();
    qCInfo(lcCustomers).noquote() << "Payments Count:" << m_payments.size();
    showCustomerStatementPreview(this, m_ctx, m_selectedCustomer ? m_selectedCustomer->partyName : QString(),
                                 m_selectedStart, m_selectedEnd, m_statementMessage);
}

// ---- receiving a payment ----

void CustomerBalancesDialog::showReceivePaymentDialog()
{
    QPointer<CustomerBalancesDialog> self(this);
    // Stays empty when no customer is selected, which lets the payment dialog tell that apart from
    // a customer with an empty name.
    std::optional<QString> party;
    if (m_selectedCustomer)
        party = m_selectedCustomer->partyName;
    // The customer service outlives this dialog: a payment booked after it
    // closed still reaches the balances.
    CustomerDataService *service = &m_dataService;
    // The callback can run after the panel is gone, so it holds a guarded pointer to the panel and
    // a plain one to the service. With the panel closed only the service is told about the
    // account; with it open the balance is read again and an open statement is reloaded.
    ReceivePaymentDialog::DoneAction onDone = [self, service](const QString &partyName) {
        if (!self) {
            service->accountChanged(partyName);
            return;
        }
        self->updateSingleCustomerBalance(partyName);
        // Reloads the customer on screen now, which need not be the one who paid if the user has
        // moved on meanwhile.
        if (self->m_selectedCustomer && self->m_isStatementMode)
            self->fetchCustomerStatement(self->m_selectedCustomer->partyName);
    };
    // A payment that may have been booked is followed as one that was: the
    // balance and the open statement show what the server now holds.
    ReceivePaymentDialog::DoneAction onUncertain = onDone;
    // The copy for the uncertain case was made above, before this line moves onDone away; in the
    // other order the second callback could be empty.
    auto *dialog = new ReceivePaymentDialog(this, m_accounts, m_ctx.notifier, party, std::move(onDone),
                                            std::move(onUncertain));
    // open() returns at once, so the dialog cannot be deleted at the end of this method; it
    // deletes itself once it has finished.
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    dialog->open();
}

QCoro::Task<> CustomerBalancesDialog::updateSingleCustomerBalance(QString party)
{
    QPointer<CustomerBalancesDialog> self(this);
    // The service sets the balance in memory and in the stored copy, also
    // when this dialog has been closed meanwhile.
    const std::optional<double> balance = co_await m_dataService.refreshBalance(party);
    // No value means the balance could not be had, and the list keeps the one it shows.
    if (!self || !balance)
        co_return;
    // In statement mode the service's notice is not taken: the lists follow here.
    if (CustomerAccountsService::applyBalance(m_allCustomers, party, *balance)) {
        // The two lists hold separate entries, so the new balance is set in each. Both are then
        // sorted again, because the changed amount can move the customer to another row. Working
        // on the filtered list, instead of copying the full one over it, keeps the current search.
        // A customer missing from the full list changes neither.
        CustomerAccountsService::applyBalance(m_filteredCustomers, party, *balance);
        m_allCustomers = CustomerDataService::sortCustomersByBalance(m_allCustomers);
        m_filteredCustomers = CustomerDataService::sortCustomersByBalance(m_filteredCustomers);
    }
    redraw();
}

// ---- receipt reprint ----

QCoro::Task<> CustomerBalancesDialog::showPrintPaymentConfirmation(QJsonObject payment, QString customerName)
{
    QPointer<CustomerBalancesDialog> self(this);
    auto *dialog = new PrintPaymentConfirmation(this, payment);
    // The confirmation is a child of this panel and is destroyed with it, so it needs a guard of
    // its own: after the wait either of the two may be gone.
    QPointer<PrintPaymentConfirmation> guard(dialog);
    dialog->open();
    const int result = co_await awaitDialog(dialog);
    if (guard)
        guard->deleteLater();
    // Anything but an accepted dialog ends here, before a receipt is built or a printer is
    // touched.
    if (!self || result != QDialog::Accepted)
        co_return;
    co_await printExistingPayment(payment, customerName);
}

QCoro::Task<> CustomerBalancesDialog::printExistingPayment(QJsonObject payment, QString customerName)
{
    using CustomerStatement::textOf;
    QPointer<CustomerBalancesDialog> self(this);
    Notifier *notifier = &m_ctx.notifier;
    // Handed to the print call as the time of printing. It is kept apart from receipt.date, which
    // comes from the payment's posting date.
    const QDateTime now = m_ctx.clock.now();

    PaymentReceipt receipt;
    receipt.customerName = customerName;
    const QString fullName = m_ctx.auth.fullName();
    // Only a null name becomes "Unknown"; a name that is set but empty is printed as it is.
    receipt.receivedBy = fullName.isNull() ? QStringLiteral("Unknown") : fullName;
    const std::optional<QDateTime> posted = CustomerStatement::readPostingDate(textOf(payment, "posting_date"));
    // A reprint shows when the payment was made, never when it was reprinted.
    receipt.date = posted ? kUs.toString(*posted, QStringLiteral("dd/MM/yyyy HH:mm")) : QStringLiteral("N/A");
    receipt.amount = CustomerStatement::amountOf(payment, "paid_amount");
    // A mode that is not text tells nothing of how the customer paid: no
    // receipt is printed with a made-up one.
    const QJsonValue modeValue = payment.value(QLatin1String("mode_of_payment"));
    // A missing field and a JSON null are let through and end as "Cash" below. A text such as
    // "Card" is printed as it stands, while a number such as 7 stops the print here, before a
    // printer has been chosen.
    if (!modeValue.isUndefined() && !modeValue.isNull() && !modeValue.isString()) {
        qCWarning(lcCustomers).noquote() << LogSym::Error << "Payment receipt not printed: its mode of payment is not text";
        notifier->error(QStringLiteral("Error printing receipt: the payment's mode of payment is not text"), 3000);
        co_return;
    }
    const QString mode = modeValue.toString();
    receipt.modeOfPayment = mode.isEmpty() ? QStringLiteral("Cash") : mode;
    // Texts of another kind (a number) are left out, never printed as if they were the payment's.
    receipt.referenceNo = ServerText::read(payment, "reference_no");
    receipt.particulars = ServerText::read(payment, "particulars");
    // The balance is given only when a statement message is held; without one the receipt's field
    // keeps its default instead of getting a calculated value.
    if (m_statementMessage)
        receipt.outstandingBalance = CustomerStatement::outstanding(*m_statementMessage);
    receipt.paymentDocumentName = ServerText::read(payment, "payment_entry_name", QStringLiteral("N/A"));

    // The printer (and the print dialog behind it) stays alive until the print
    // has ended, even when the dialog is closed meanwhile.
    std::shared_ptr<DocumentPrinter> printer = m_printer;
    std::shared_ptr<SystemPrintDialog> systemDialog;
    // DialogDocumentPrinter is given the print dialog as an object and not as a share in it, so
    // systemDialog has to be held in this coroutine as well, until the co_await below has ended.
    if (!printer) {
        systemDialog = std::make_shared<SystemPrintDialog>();
        printer = std::make_shared<DialogDocumentPrinter>(*systemDialog, this);
    }
    // Held as a value of its own, so the receipt shows the company that was current when printing
    // began.
    const CompanyInfo company = m_ctx.company.currentCompany();
    PrintOutcome outcome = co_await PrintReceipt::printPaymentReceipt(*printer, receipt, company, now);
    if (!self)
        co_return;
    if (outcome.printed())
        notifier->success(QStringLiteral("Payment receipt printed successfully"), 2000);
    else if (outcome.failed())
        notifier->error(QStringLiteral("Error printing receipt: Exception: ") + outcome.error, 3000);
    // A print dialog the cashier cancelled is not announced as a printed receipt.
}

// ---- opening ----

QCoro::Task<> openCustomerBalancesDialog(QWidget *context, AppContext &ctx)
{
    // The card takes its height from the window around `context`. Without a window the primary
    // screen counts, and without a screen a height of 800 is assumed.
    auto *dialog = new BarrierDialog(context, true);
    dialog->setObjectName(QStringLiteral("CustomerBalancesHost"));
    dialog->setCardWidth(850);
    QWidget *host = context ? context->window() : nullptr;
    const int hostHeight = host ? LayerArea::of(host).height()
                                : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry().height()
                                                                    : 800);
    // Nine tenths of the height less 8 pixels, but at least 420. A height of 900 gives 810 - 8 =
    // 802; a height of 400 would give 352 and is raised to 420.
    const QSize full(850, std::max(420, hostHeight * 9 / 10 - 8));
    dialog->card()->setFixedHeight(full.height());
    // The panel grows from half size to full size as it opens.
    QFrame *card = dialog->card();
    // Width and height are scaled together, so the card keeps its proportions: 850 by 802 starts
    // as 425 by 401. The size is fixed at each step, which keeps the layout from resizing the card
    // to its content.
    dialog->animateOpening(0.5, 300, QEasingCurve::InOutCubic, [card, full](double scale) {
        card->setFixedSize(qRound(full.width() * scale), qRound(full.height() * scale));
    });
    // The card is the parent, so the panel is destroyed together with the dialog. Coroutines of
    // the panel that are still waiting then find their guarded pointer empty.
    auto *content = new CustomerBalancesDialog(ctx, dialog->card());
    dialog->body()->addWidget(content);
    QObject::connect(content, &CustomerBalancesDialog::closeRequested, dialog, &QDialog::reject);
    // The dialog can be destroyed from outside while this coroutine waits, for instance along with
    // its parent window, and must not be deleted a second time. deleteLater() is used because the
    // coroutine may be resumed from inside a signal of the dialog itself.
    QPointer<BarrierDialog> guard(dialog);
    dialog->open();
    co_await awaitDialog(dialog);
    if (guard)
        guard->deleteLater();
}

// The entry for callers that are not coroutines. It has no result to pass on, so code that must
// act after the dialog has closed needs to await openCustomerBalancesDialog() instead.
void showCustomerBalancesDialog(QWidget *context, AppContext &ctx)
{
    // Returns at once: the dialog lives on by itself until closed.
    openCustomerBalancesDialog(context, ctx);
}
