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
#include "core/platform/Clock.h"
#include "core/platform/Logging.h"
#include "core/platform/Notifier.h"
#include "ui/print/PrintDialogSeam.h"
#include "ui/print/RollPrinters.h"
#include "core/session/AuthProvider.h"
#include "ui/widgets/BarrierDialog.h"
#include "ui/widgets/DateRangePicker.h"
#include "ui/widgets/DialogAwait.h"
#include "ui/style/ShellStyle.h"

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

const QLocale kUs(QLocale::English, QLocale::UnitedStates);

QLabel *plain(const QString &text, const QString &style, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setStyleSheet(style);
    return l;
}

QString chipStyle(const QString &fg, const QString &bg)
{
    return QStringLiteral("font-family: Inter; font-size: 11px; font-weight: 600; color: %1; background: %2;"
                          " border-radius: 8px; padding: 2px 8px;")
        .arg(fg, bg);
}

QPushButton *button(const QString &text, const QString &name, const QString &style, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setCursor(Qt::PointingHandCursor);
    b->setAutoDefault(false);
    b->setStyleSheet(style);
    return b;
}

const QString kOutlined = QStringLiteral("QPushButton { background: white; color: #1E3A5F; border: 1px solid #CBD5E1;"
                                         " border-radius: 8px; padding: 7px 14px; font-family: Inter; font-size: 13px;"
                                         " font-weight: 600; } QPushButton:hover { background: #F1F5F9; }");
const QString kRedText = QStringLiteral("QPushButton { background: white; color: #E53935; border: 1px solid #FECACA;"
                                        " border-radius: 8px; padding: 7px 18px; font-family: Inter; font-size: 13px;"
                                        " font-weight: 600; }");

} // namespace

CustomerBalancesDialog::CustomerBalancesDialog(AppContext &ctx, QWidget *parent)
    : QWidget(parent)
    , m_ctx(ctx)
    , m_dataService(ctx.customers)
    , m_accounts(ctx.api, ctx.clock)
{
    setObjectName(QStringLiteral("CustomerBalancesDialog"));
    const QDateTime now = m_ctx.clock.now();
    m_selectedStart = CustomerStatement::getStartOfWeek(now);
    m_selectedEnd = CustomerStatement::getEndOfWeek(now);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    buildHeader();
    m_body = new QStackedWidget(this);
    auto *placeholder = new QWidget(m_body);
    auto *pl = new QVBoxLayout(placeholder);
    pl->addStretch(1);
    auto *loadingText = plain(QStringLiteral("Loading customers..."),
                              QStringLiteral("font-family: Inter; font-size: 15px; font-weight: 600; color: #334155;"),
                              placeholder);
    loadingText->setObjectName(QStringLiteral("FirstLoadPlaceholder"));
    loadingText->setAlignment(Qt::AlignCenter);
    auto *loadingSub = plain(QStringLiteral("Fetching customer data from server"),
                             QStringLiteral("font-family: Inter; font-size: 12px; color: #64748B;"), placeholder);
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
    connect(m_statementView, &CustomerStatementView::editPeriodClicked, this, [this] { selectDateRange(); });
    connect(m_statementView, &CustomerStatementView::printPaymentClicked, this, [this](const QJsonObject &payment) {
        const QString party = m_selectedCustomer ? m_selectedCustomer->partyName : QString();
        showPrintPaymentConfirmation(payment, party.isEmpty() ? QStringLiteral("Unknown Customer") : party);
    });
    connect(&m_dataService, &CustomerDataService::changed, this, &CustomerBalancesDialog::onDataUpdated);

    // Customers already held mean no fetch; otherwise one starts together with the cache load.
    const bool serviceHeldCustomers = !m_dataService.customers().isEmpty();
    loadDataFromService();
    startBackgroundFetchIfNeeded(serviceHeldCustomers);
    redraw();
}

CustomerBalancesDialog::~CustomerBalancesDialog() = default;

void CustomerBalancesDialog::setPrinter(std::shared_ptr<DocumentPrinter> printer)
{
    m_printer = std::move(printer);
}

void CustomerBalancesDialog::buildHeader()
{
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    m_backButton = new QToolButton(this);
    m_backButton->setObjectName(QStringLiteral("BackToListButton"));
    m_backButton->setText(QStringLiteral("←"));
    m_backButton->setCursor(Qt::PointingHandCursor);
    m_backButton->setStyleSheet(ShellStyle::roundButtonStyle());
    connect(m_backButton, &QToolButton::clicked, this, &CustomerBalancesDialog::goBackToList);
    m_iconTile = plain({}, QStringLiteral("font-size: 20px; background: #E8EEF5; border-radius: 10px; padding: 6px;"), this);
    auto *titles = new QVBoxLayout;
    auto *titleRow = new QHBoxLayout;
    m_titleLabel = plain({}, QStringLiteral("font-family: Inter; font-size: 19px; font-weight: 700; color: #1E293B;"), this);
    m_titleLabel->setObjectName(QStringLiteral("DialogTitle"));
    m_loadingChip = plain(QStringLiteral("⟳ Loading..."), chipStyle(QStringLiteral("#B45309"), QStringLiteral("#FEF3C7")), this);
    m_loadingChip->setObjectName(QStringLiteral("LoadingChip"));
    m_cachedChip = plain({}, chipStyle(QStringLiteral("#2E7D32"), QStringLiteral("#E8F5E9")), this);
    m_cachedChip->setObjectName(QStringLiteral("CachedChip"));
    titleRow->addWidget(m_titleLabel);
    titleRow->addWidget(m_loadingChip);
    titleRow->addWidget(m_cachedChip);
    titleRow->addStretch(1);
    m_subtitleChip = plain({}, chipStyle(QStringLiteral("#1E3A5F"), QStringLiteral("#E8EEF5")), this);
    m_subtitleChip->setObjectName(QStringLiteral("SubtitleChip"));
    titles->addLayout(titleRow);
    titles->addWidget(m_subtitleChip, 0, Qt::AlignLeft);
    m_ledgerButton = button(QStringLiteral("View General Ledger"), QStringLiteral("ViewLedgerButton"), kOutlined, this);
    connect(m_ledgerButton, &QPushButton::clicked, this, &CustomerBalancesDialog::downloadCustomerStatement);
    m_refreshStatementButton = button(QStringLiteral("Refresh"), QStringLiteral("RefreshStatementButton"), kOutlined, this);
    connect(m_refreshStatementButton, &QPushButton::clicked, this, [this] { refreshStatement(); });
    row->addWidget(m_backButton);
    row->addWidget(m_iconTile);
    row->addLayout(titles, 1);
    row->addWidget(m_ledgerButton);
    row->addWidget(m_refreshStatementButton);
    static_cast<QVBoxLayout *>(layout())->addLayout(row);
}

void CustomerBalancesDialog::buildListBody()
{
    auto *page = new QWidget(m_body);
    auto *col = new QVBoxLayout(page);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    m_banner = plain({}, QStringLiteral("font-family: Inter; font-size: 12px; color: #0369A1; background: #E0F2FE;"
                                        " border-radius: 8px; padding: 8px 10px;"),
                     page);
    m_banner->setObjectName(QStringLiteral("CacheBanner"));
    col->addWidget(m_banner);

    auto *searchCard = new QFrame(page);
    searchCard->setObjectName(QStringLiteral("CustomerSearchCard"));
    searchCard->setStyleSheet(QStringLiteral("#CustomerSearchCard { background: white; border: 1px solid #E2E8F0; border-radius: 12px; }"));
    auto *sc = new QVBoxLayout(searchCard);
    sc->addWidget(plain(QStringLiteral("🔍 Search Customer"),
                        QStringLiteral("font-family: Inter; font-size: 13px; font-weight: 600; color: #334155; border: none;"),
                        searchCard));
    auto *searchRow = new QHBoxLayout;
    m_customerSearch = new QLineEdit(searchCard);
    m_customerSearch->setObjectName(QStringLiteral("CustomerSearchField"));
    m_customerSearch->setPlaceholderText(QStringLiteral("Enter customer name..."));
    auto *searchButton = new QToolButton(searchCard);
    searchButton->setObjectName(QStringLiteral("CustomerSearchButton"));
    searchButton->setText(QStringLiteral("🔍"));
    connect(m_customerSearch, &QLineEdit::textChanged, this, &CustomerBalancesDialog::searchCustomers);
    connect(searchButton, &QToolButton::clicked, this, [this] { searchCustomers(m_customerSearch->text()); });
    searchRow->addWidget(m_customerSearch, 1);
    searchRow->addWidget(searchButton);
    sc->addLayout(searchRow);
    col->addWidget(searchCard);

    m_listStack = new QStackedWidget(page);
    auto *refreshing = plain(QStringLiteral("Loading customers..."),
                             QStringLiteral("font-family: Inter; font-size: 14px; color: #64748B;"), m_listStack);
    refreshing->setAlignment(Qt::AlignCenter);
    m_listStack->addWidget(refreshing);
    auto *empty = plain(QStringLiteral("No customers found\nTry adjusting your search"),
                        QStringLiteral("font-family: Inter; font-size: 14px; color: #94A3B8;"), m_listStack);
    empty->setObjectName(QStringLiteral("NoCustomersFound"));
    empty->setAlignment(Qt::AlignCenter);
    m_listStack->addWidget(empty);
    m_customerList = new QListView(m_listStack);
    m_customerList->setObjectName(QStringLiteral("CustomerList"));
    m_customerList->setFrameShape(QFrame::NoFrame);
    m_customerList->setMouseTracking(true);
    m_customerList->setUniformItemSizes(true);
    m_customerList->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_customerList->setSelectionMode(QAbstractItemView::NoSelection);
    m_customerModel = new CustomerBalanceListModel(this);
    m_customerList->setModel(m_customerModel);
    m_customerList->setItemDelegate(new CustomerRowDelegate(m_customerList));
    connect(m_customerList, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (index.row() < m_filteredCustomers.size())
            onCustomerTap(m_filteredCustomers.at(index.row()));
    });
    m_listStack->addWidget(m_customerList);
    col->addWidget(m_listStack, 1);
    m_body->addWidget(page);
}

void CustomerBalancesDialog::buildFooters()
{
    m_footer = new QStackedWidget(this);
    auto *listFooter = new QWidget(m_footer);
    auto *lf = new QHBoxLayout(listFooter);
    lf->setContentsMargins(0, 0, 0, 0);
    lf->addStretch(1);
    m_footerSpinner = plain(QStringLiteral("⟳"), QStringLiteral("font-size: 16px; color: #B45309;"), listFooter);
    auto *refresh = button(QStringLiteral("⟳ Refresh List"), QStringLiteral("RefreshListButton"), kOutlined, listFooter);
    connect(refresh, &QPushButton::clicked, this, [this] { refreshCustomerList(); });
    auto *close = button(QStringLiteral("Close"), QStringLiteral("CloseButton"), kRedText, listFooter);
    connect(close, &QPushButton::clicked, this, &CustomerBalancesDialog::closeRequested);
    lf->addWidget(m_footerSpinner);
    lf->addWidget(refresh);
    lf->addWidget(close);
    m_footer->addWidget(listFooter);

    auto *statementFooter = new QWidget(m_footer);
    auto *sf = new QHBoxLayout(statementFooter);
    sf->setContentsMargins(0, 0, 0, 0);
    auto *receive = button(QStringLiteral("💳 Receive Payment"), QStringLiteral("ReceivePaymentButton"),
                           ShellStyle::filledButtonStyle(ShellStyle::kGreen), statementFooter);
    connect(receive, &QPushButton::clicked, this, &CustomerBalancesDialog::showReceivePaymentDialog);
    auto *close2 = button(QStringLiteral("Close"), QStringLiteral("StatementCloseButton"), kRedText, statementFooter);
    connect(close2, &QPushButton::clicked, this, &CustomerBalancesDialog::closeRequested);
    sf->addWidget(receive, 1);
    sf->addWidget(close2, 1);
    m_footer->addWidget(statementFooter);
    m_footer->setMaximumHeight(48);
    static_cast<QVBoxLayout *>(layout())->addWidget(m_footer);
}

void CustomerBalancesDialog::takeServiceState()
{
    m_allCustomers = m_dataService.customers();
    m_filteredCustomers = m_allCustomers;
    m_isLoading = m_dataService.isLoading();
    m_lastFetchTime = m_dataService.lastFetchTime();
}

void CustomerBalancesDialog::loadDataFromService()
{
    if (!m_dataService.customers().isEmpty()) {
        takeServiceState();
        m_loadedCustomers = m_allCustomers;
        m_hasLoadedData = true;
        redraw();
        qCInfo(lcCustomers).noquote() << LogSym::Ok << "Using existing customer data:" << m_allCustomers.size() << "customers";
        return;
    }
    m_dataService.loadFromCache();
    if (m_isStatementMode)
        return;
    takeServiceState();
    m_loadedCustomers = m_allCustomers;
    if (!m_allCustomers.isEmpty())
        m_hasLoadedData = true;
    redraw();
    qCInfo(lcCustomers).noquote() << LogSym::Ok << "Loaded" << m_allCustomers.size() << "customers from cache";
}

QCoro::Task<> CustomerBalancesDialog::startBackgroundFetchIfNeeded(bool skip)
{
    if (skip) {
        qCInfo(lcCustomers).noquote() << LogSym::Ok << "Data already loaded, skipping background fetch";
        co_return;
    }
    if (m_dataService.isLoading()) {
        qCInfo(lcCustomers).noquote() << "⏳ Data service already loading, skipping";
        co_return;
    }
    qCInfo(lcCustomers).noquote() << "📊 Starting lightweight balance fetch...";
    QPointer<CustomerBalancesDialog> self(this);
    CustomerDataService &service = m_dataService;
    co_await service.fetchCustomerBalances(m_ctx.auth);
    if (!self)
        co_return;
    if (!m_isStatementMode) {
        m_allCustomers = service.customers();
        m_filteredCustomers = m_allCustomers;
        m_hasLoadedData = true;
        m_lastFetchTime = service.lastFetchTime();
        redraw();
    }
    qCInfo(lcCustomers).noquote() << LogSym::Ok << "Balance fetch completed:" << m_allCustomers.size() << "customers";
}

void CustomerBalancesDialog::onDataUpdated()
{
    if (m_isStatementMode)
        return;
    takeServiceState();
    if (!m_allCustomers.isEmpty())
        m_hasLoadedData = true;
    redraw();
}

bool CustomerBalancesDialog::isCacheValid() const
{
    return m_lastFetchTime && m_lastFetchTime->msecsTo(m_ctx.clock.now()) < 24LL * 3600 * 1000;
}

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
    m_isRefreshing = true;
    redraw();
    CustomerDataService &service = m_dataService;
    Notifier *notifier = &m_ctx.notifier;
    // The shown list and the stored copy stay until a complete new list
    // has arrived; the service replaces them in one step.
    const bool replaced = co_await service.forceFetchBalancesOnly(m_ctx.auth);
    if (!self)
        co_return;
    if (replaced) {
        m_allCustomers = service.customers();
        m_filteredCustomers = m_allCustomers;
        m_loadedCustomers = m_allCustomers;
        m_lastFetchTime = service.lastFetchTime();
        m_hasLoadedData = true;
        notifier->success(QStringLiteral("Customer list refreshed"), 2000);
    } else {
        const QString error = service.lastRefreshError().value_or(QStringLiteral("Unknown error"));
        notifier->error(QStringLiteral("Error refreshing customers: ") + error, 3000);
    }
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
    QString chip = QStringLiteral("%1 Customers").arg(m_filteredCustomers.size());
    if (m_lastFetchTime)
        chip += QStringLiteral("  • ") + kUs.toString(m_lastFetchTime->time(), QStringLiteral("HH:mm"));
    return chip;
}

QString CustomerBalancesDialog::bannerText() const
{
    if (isCacheValid() && !m_loadedCustomers.isEmpty())
        return QStringLiteral("ⓘ Showing cached data • Last updated: ")
            + (m_lastFetchTime ? kUs.toString(*m_lastFetchTime, QStringLiteral("dd MMM yyyy, HH:mm")) : QStringLiteral("Never"));
    return QStringLiteral("ⓘ Fetching latest data in background...");
}

void CustomerBalancesDialog::redraw()
{
    if (!m_body)
        return;
    m_backButton->setVisible(m_isStatementMode);
    m_iconTile->setText(m_isStatementMode ? QStringLiteral("🧾") : (m_isLoading ? QStringLiteral("👥⏳") : QStringLiteral("👥")));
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
        CustomerStatementView::Data data;
        if (m_selectedCustomer)
            data.partyName = m_selectedCustomer->partyName;
        data.start = m_selectedStart;
        data.end = m_selectedEnd;
        data.message = m_statementMessage;
        data.loading = m_isLoadingStatement;
        data.visibleInvoices = m_visibleInvoices;
        data.visiblePayments = m_visiblePayments;
        m_statementView->setData(data);
        return;
    }
    if (m_isLoading && m_allCustomers.isEmpty()) {
        m_body->setCurrentIndex(0);
        return;
    }
    m_body->setCurrentIndex(1);
    m_banner->setText(bannerText());
    m_customerModel->setEntries(m_filteredCustomers);
    m_listStack->setCurrentIndex(m_isRefreshing ? 0 : m_filteredCustomers.isEmpty() ? 1 : 2);
}

// ---- statement mode ----

void CustomerBalancesDialog::clearStatementLists()
{
    m_invoices.clear();
    m_payments.clear();
    m_visibleInvoices.clear();
    m_visiblePayments.clear();
}

QCoro::Task<> CustomerBalancesDialog::onCustomerTap(CustomerBalanceEntry entry)
{
    m_selectedCustomer = entry;
    m_isStatementMode = true;
    m_isLoadingStatement = true;
    clearStatementLists();
    m_statementMessage.reset();
    redraw();
    co_await fetchCustomerStatement(entry.partyName);
}

QCoro::Task<bool> CustomerBalancesDialog::fetchCustomerStatement(QString customer)
{
    QPointer<CustomerBalancesDialog> self(this);
    const quint64 load = ++m_statementLoad;
    m_isLoadingStatement = true;
    m_statementView->clearSearch();
    clearStatementLists();
    redraw();

    CustomerAccountsService accounts = m_accounts;
    Notifier *notifier = &m_ctx.notifier;
    const QDateTime start = m_selectedStart;
    const QDateTime end = m_selectedEnd;
    CustomerAccountsService::StatementLoad result = co_await accounts.fetchStatement(customer, start, end);
    if (!self || load != m_statementLoad)
        co_return false; // closed, or a later load owns the screen now
    if (result.message)
        m_statementMessage = result.message;
    if (result.ok()) {
        m_invoices = result.invoices;
        m_payments = result.payments;
        m_visibleInvoices = m_invoices;
        m_visiblePayments = m_payments;
    } else {
        notifier->error(QStringLiteral("Error loading statement: ") + *result.error, 3000);
    }
    m_isLoadingStatement = false;
    redraw();
    co_return result.ok();
}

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
    CustomDateRangePicker::ApplyAction onApply = [&applied, &chosenStart, &chosenEnd](const QDateTime &s,
                                                                                      const QDateTime &e) {
        applied = true;
        chosenStart = s;
        chosenEnd = e;
    };
    co_await showCustomDateRangePicker(this, m_ctx.clock, m_selectedStart, m_selectedEnd, std::move(onApply));
    if (!self || !applied)
        co_return;
    m_selectedStart = chosenStart;
    m_selectedEnd = chosenEnd;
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
    clearStatementLists();
    m_statementMessage.reset();
    redraw();
    const QString party = m_selectedCustomer->partyName;
    Notifier *notifier = &m_ctx.notifier;
    const bool loaded = co_await fetchCustomerStatement(party);
    if (self && loaded)
        notifier->success(QStringLiteral("Statement refreshed"), 2000);
}

void CustomerBalancesDialog::goBackToList()
{
    m_isStatementMode = false;
    m_selectedCustomer.reset();
    m_statementMessage.reset();
    m_isLoadingStatement = false;
    ++m_statementLoad; // an answer still on its way is no longer wanted
    clearStatementLists();
    m_statementView->clearSearch();
    redraw();
    qCInfo(lcCustomers).noquote() << "↩️ Returning to customer list (using cached data)";
}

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
    std::optional<QString> party;
    if (m_selectedCustomer)
        party = m_selectedCustomer->partyName;
    ReceivePaymentDialog::DoneAction onDone = [self](const QString &partyName) {
        if (!self)
            return;
        if (!partyName.isEmpty())
            self->updateSingleCustomerBalance(partyName);
        if (self->m_selectedCustomer && self->m_isStatementMode)
            self->fetchCustomerStatement(self->m_selectedCustomer->partyName);
    };
    auto *dialog = new ReceivePaymentDialog(this, m_accounts, m_ctx.notifier, party, std::move(onDone));
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    dialog->open();
}

QCoro::Task<> CustomerBalancesDialog::updateSingleCustomerBalance(QString party)
{
    QPointer<CustomerBalancesDialog> self(this);
    CustomerAccountsService accounts = m_accounts;
    CustomerDataService &service = m_dataService;
    const std::optional<double> balance = co_await accounts.fetchHistoryBalance(party);
    if (!balance)
        co_return;
    if (self) {
        if (CustomerAccountsService::applyBalance(m_allCustomers, party, *balance)) {
            CustomerAccountsService::applyBalance(m_filteredCustomers, party, *balance);
            m_allCustomers = CustomerDataService::sortCustomersByBalance(m_allCustomers);
            m_filteredCustomers = CustomerDataService::sortCustomersByBalance(m_filteredCustomers);
        }
        redraw();
    }
    // The payment is booked: the shared balances and their stored copy follow
    // even when the dialog has been closed meanwhile.
    CustomerAccountsService::storeBalance(service, party, *balance);
}

// ---- receipt reprint ----

QCoro::Task<> CustomerBalancesDialog::showPrintPaymentConfirmation(QJsonObject payment, QString customerName)
{
    QPointer<CustomerBalancesDialog> self(this);
    auto *dialog = new PrintPaymentConfirmation(this, payment);
    QPointer<PrintPaymentConfirmation> guard(dialog);
    dialog->open();
    const int result = co_await awaitDialog(dialog);
    if (guard)
        guard->deleteLater();
    if (!self || result != QDialog::Accepted)
        co_return;
    co_await printExistingPayment(payment, customerName);
}

QCoro::Task<> CustomerBalancesDialog::printExistingPayment(QJsonObject payment, QString customerName)
{
    using CustomerStatement::textOf;
    QPointer<CustomerBalancesDialog> self(this);
    Notifier *notifier = &m_ctx.notifier;
    const QDateTime now = m_ctx.clock.now();

    PaymentReceipt receipt;
    receipt.customerName = customerName;
    const QString fullName = m_ctx.auth.fullName();
    receipt.receivedBy = fullName.isNull() ? QStringLiteral("Unknown") : fullName;
    const std::optional<QDateTime> posted = CustomerStatement::readPostingDate(textOf(payment, "posting_date"));
    // A reprint shows when the payment was made, never when it was reprinted.
    receipt.date = posted ? kUs.toString(*posted, QStringLiteral("dd/MM/yyyy HH:mm")) : QStringLiteral("N/A");
    receipt.amount = CustomerStatement::amountOf(payment, "paid_amount");
    const QString mode = textOf(payment, "mode_of_payment");
    receipt.modeOfPayment = mode.isEmpty() ? QStringLiteral("Cash") : mode;
    if (payment.contains(QLatin1String("reference_no")) && !payment.value(QLatin1String("reference_no")).isNull())
        receipt.referenceNo = textOf(payment, "reference_no");
    if (payment.contains(QLatin1String("particulars")) && !payment.value(QLatin1String("particulars")).isNull())
        receipt.particulars = textOf(payment, "particulars");
    if (m_statementMessage)
        receipt.outstandingBalance = CustomerStatement::outstanding(*m_statementMessage);
    receipt.paymentDocumentName = textOf(payment, "payment_entry_name");

    // The printer (and the print dialog behind it) stays alive until the print
    // has ended, even when the dialog is closed meanwhile.
    std::shared_ptr<DocumentPrinter> printer = m_printer;
    std::shared_ptr<SystemPrintDialog> systemDialog;
    if (!printer) {
        systemDialog = std::make_shared<SystemPrintDialog>();
        printer = std::make_shared<DialogDocumentPrinter>(*systemDialog, this);
    }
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
    auto *dialog = new BarrierDialog(context, true);
    dialog->setObjectName(QStringLiteral("CustomerBalancesHost"));
    dialog->setCardWidth(850);
    QWidget *host = context ? context->window() : nullptr;
    const int hostHeight = host ? host->height()
                                : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry().height()
                                                                    : 800);
    const QSize full(850, std::max(420, hostHeight * 9 / 10 - 8));
    dialog->card()->setFixedHeight(full.height());
    // The panel grows from half size to full size as it opens.
    QFrame *card = dialog->card();
    dialog->animateOpening(0.5, 300, QEasingCurve::InOutCubic, [card, full](double scale) {
        card->setFixedSize(qRound(full.width() * scale), qRound(full.height() * scale));
    });
    auto *content = new CustomerBalancesDialog(ctx, dialog->card());
    dialog->body()->addWidget(content);
    QObject::connect(content, &CustomerBalancesDialog::closeRequested, dialog, &QDialog::reject);
    QPointer<BarrierDialog> guard(dialog);
    dialog->open();
    co_await awaitDialog(dialog);
    if (guard)
        guard->deleteLater();
}

void showCustomerBalancesDialog(QWidget *context, AppContext &ctx)
{
    // Returns at once: the dialog lives on by itself until closed.
    openCustomerBalancesDialog(context, ctx);
}
