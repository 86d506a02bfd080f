#include "ui/pos/SupermarketPOS.h"
#include "core/format/Percent.h"
#include "core/format/Counted.h"

#include "core/AppContext.h"
#include "ui/barcode/BarcodeOverlay.h"
#include "ui/barcode/BarcodeScanButton.h"
#include "core/catalogue/CatalogueIndex.h"
#include "core/catalogue/ItemCatalogueCache.h"
#include "core/catalogue/ItemFetchService.h"
#include "core/pos/ItemListModel.h"
#include "core/format/Json.h"
#include "core/format/Money.h"
#include "core/platform/Clock.h"
#include "core/platform/Connectivity.h"
#include "core/platform/InternetProbe.h"
#include "core/platform/Logging.h"
#include "core/platform/Notifier.h"
#include "core/platform/SignalWait.h"
#include "core/platform/Worker.h"
#include <qcorofuture.h>
#include "ui/pos/CartLineUomDialog.h"
#include "ui/pos/CartPanel.h"
#include "ui/pos/ItemGroupsDropdown.h"
#include "core/pos/SaleStanding.h"
#include "core/pos/PaymentModeService.h"
#include "core/pos/PosCustomerService.h"
#include "core/pos/PosLayoutRules.h"
#include "ui/style/Fonts.h"
#include "ui/style/Icons.h"
#include "ui/pos/ItemGridView.h"
#include "ui/pos/ItemImageLoader.h"
#include "ui/pos/SaleButtons.h"
#include "ui/pos/SaleCompletion.h"
#include "ui/pos/UomSelectionDialog.h"
#include "core/pos/BarcodeScanHandler.h"
#include "core/pos/PosState.h"
#include "core/session/AuthProvider.h"
#include "core/pos/InvoiceService.h"
#include "core/pos/HeldSales.h"
#include "core/pos/PendingQueue.h"
#include "core/pos/SalesBeingPosted.h"
#include "ui/pos/SignOutCartDialog.h"
#include "ui/widgets/SignOutGate.h"
#include "ui/widgets/ConfirmationDialog.h"
#include "ui/widgets/DestructiveConfirmation.h"
#include "ui/style/Palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int kLoadingPage = 1;
constexpr int kGridPage = 0;
} // namespace

bool SupermarketPOS::tellsOffline() const
{
    return m_sales && m_sales->standing() && m_sales->standing()->tellsOffline();
}

SupermarketPOS::SupermarketPOS(AppContext &ctx, QWidget *parent)
    : QWidget(parent)
    , m_ctx(ctx)
    , m_state(new PosState(&ctx.notifier, this))
    , m_itemModel(new ItemListModel(*m_state, this))
    , m_images(new ItemImageLoader(
                             ctx.api, [&auth = ctx.auth] { return auth.baseUrl(); }, &ctx.probe, this))
{
    setObjectName(QStringLiteral("SupermarketPOS"));
    setFont(Fonts::poppins(13));
    m_customers = new PosCustomerService(&ctx.api, &ctx.prefs, &ctx.notifier, &ctx.probe, this);
    m_paymentModes = new PaymentModeService(&ctx.api, this);
    // The catalogue's own word on a server it cannot reach would tell it twice.
    ctx.items.setOfflineTold([self = QPointer<SupermarketPOS>(this)] { return self && self->tellsOffline(); });
    buildLayout();

    m_currentUser.clear();
    initConnectivityListener();
    loadLocalData();
    // Only a connection to the shared service: it goes with this page.
    connect(&m_ctx.items, &ItemFetchService::progress, this, &SupermarketPOS::onFetchProgress);
    // Stock moved on the server by this program (a purchase, a transfer, a
    // void): the shelf figures follow, once the cart is empty.
    connect(&m_ctx.items, &ItemFetchService::stockChanged, this, [this] {
        m_stockOutOfDate = true;
        followStockChange();
    });
    // A sale whose screen had gone (signed out) left no shelf with its figures:
    // whatever shows stock now fetches the server's.
    connect(&m_ctx.pendingQueue.salesBeingPosted(), &SalesBeingPosted::stockLeftWithoutItsScreen, &m_ctx.items,
            &ItemFetchService::markStockChanged, Qt::UniqueConnection);
    // A held sale that may be on the server was cleared without giving its
    // stock back: the next load shows the server's figure.
    if (HeldSales *held = m_sales ? m_sales->held() : nullptr)
        connect(held, &HeldSales::stockOutOfDate, &m_ctx.items, &ItemFetchService::markStockChanged);
    connect(m_state, &PosState::cartChanged, this, [this] {
        if (m_stockOutOfDate)
            followStockChange();
        if (m_catchUpDue)
            catchUpCatalogue();
    });
    runRefreshTimer();
}

SupermarketPOS::~SupermarketPOS() = default;

// ---------------------------------------------------------------- layout

void SupermarketPOS::buildLayout()
{
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("ItemSearch"));
    m_search->setPlaceholderText(QStringLiteral("Search Products"));
    m_search->setClearButtonEnabled(true);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) { m_itemModel->setSearchText(text); });

    m_categoryPicker = new ItemGroupsDropdown(this);
    connect(m_categoryPicker, &ItemGroupsDropdown::categoryChanged, this, [this](const std::optional<QString> &group) {
        m_itemModel->setSelectedCategory(group);
        m_categoryPicker->setSelectedCategory(group);
    });

    m_availableLabel = new QLabel(this);
    m_availableLabel->setObjectName(QStringLiteral("AvailableCount"));
    m_availableLabel->setStyleSheet(Palette::sheet(QStringLiteral("color: @green; font-weight: 600;")));
    m_outOfStockLabel = new QLabel(this);
    m_outOfStockLabel->setObjectName(QStringLiteral("OutOfStockCount"));
    m_outOfStockLabel->setStyleSheet(Palette::sheet(QStringLiteral("color: @red; font-weight: 600;")));
    m_progressLabel = new QLabel(this);
    m_progressLabel->setObjectName(QStringLiteral("FetchProgress"));
    m_progressLabel->setStyleSheet(Palette::sheet(QStringLiteral("color: @navy; font-weight: 600;")));
    for (QLabel *l : {m_availableLabel, m_outOfStockLabel, m_progressLabel})
        l->setTextFormat(Qt::PlainText);

    m_refreshButton = new QPushButton(QStringLiteral("Refresh"), this);
    m_refreshButton->setObjectName(QStringLiteral("RefreshData"));
    m_refreshButton->setToolTip(QStringLiteral("Refresh Data (Items & Customers)"));
    connect(m_refreshButton, &QPushButton::clicked, this, [this] { refreshData(); });
    m_clearCacheButton = new QPushButton(QStringLiteral("Clear Cache"), this);
    m_clearCacheButton->setObjectName(QStringLiteral("ClearItemsCache"));
    m_clearCacheButton->setToolTip(QStringLiteral("Clear Items Cache"));
    connect(m_clearCacheButton, &QPushButton::clicked, this, [this] { clearItemsCache(); });
    m_signOutButton = new QPushButton(QStringLiteral("Sign Out"), this);
    m_signOutButton->setObjectName(QStringLiteral("SignOut"));
    connect(m_signOutButton, &QPushButton::clicked, this, [this] { logout(); });

    // The camera by a tap (where there is one), manual entry by a long press.
    m_scanButton = new BarcodeScanButton(nullptr, 20, this);
    // Checkout, held sales and the offline queue.
    m_sales = new SaleCompletion(m_ctx, *m_state, this);
    // Signing out, from here or from the title bar, asks first what becomes of a
    // cart with lines. A locked cart is the sale being posted: the question
    // about posts in flight covers it.
    SignOutGate::install(
        this, [this] { return !m_state->isCartEmpty() && !m_state->isCartLocked(); },
        [this](QString note) { return askAboutTheCartAtSignOut(std::move(note)); });
    connect(this, &SupermarketPOS::syncPendingTransactionsDue, m_sales, [this] {
        QPointer<SupermarketPOS> self(this);
        m_sales->syncPendingTransactions([self] { return self && self->tellsOffline(); });
    });
    QHBoxLayout *header = buildHeader();

    m_grid = new ItemGridView(m_itemModel, m_images, this);
    connect(m_grid, &ItemGridView::quickAddRequested, this, &SupermarketPOS::quickAdd);
    connect(m_grid, &ItemGridView::itemActivated, this, &SupermarketPOS::showUOMSelectionDialog);
    connect(m_state, &PosState::cartLockChanged, m_grid, &ItemGridView::setAddLocked);
    m_grid->setAddLocked(m_state->isCartLocked());

    auto *loading = new QWidget(this);
    auto *loadingLayout = new QVBoxLayout(loading);
    auto *busy = new QProgressBar(loading);
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setMaximumWidth(220);
    loadingLayout->addStretch(1);
    loadingLayout->addWidget(busy, 0, Qt::AlignHCenter);
    loadingLayout->addStretch(1);

    m_itemArea = new QStackedWidget(this);
    m_itemArea->insertWidget(kGridPage, m_grid);
    m_itemArea->insertWidget(kLoadingPage, loading);

    constexpr int kPageMargin = 8;
    auto *catalogue = new QVBoxLayout;
    catalogue->setSpacing(8);
    catalogue->addLayout(header);
    catalogue->addWidget(m_toolsRow);
    catalogue->addWidget(m_mobileRow);
    catalogue->addWidget(m_itemArea, 1);
    // The scanner pill stands over the page's bottom-left corner: the grid ends
    // above it, so that no item card hides under it.
    catalogue->addSpacing(BarcodeOverlay::kPillMargin + BarcodeOverlay::kPillHeight + 4 - kPageMargin);

    m_cartPanel = new CartPanel(*m_state, this);
    connect(m_cartPanel, &CartPanel::clearAllRequested, this, [this] { showClearCartDialog(); });

    auto *root = new QHBoxLayout(this);
    root->setContentsMargins(kPageMargin, kPageMargin, kPageMargin, kPageMargin);
    root->setSpacing(16);
    root->addLayout(catalogue, 4);
    root->addWidget(buildCartColumn(), 3);

    connect(m_state, &PosState::countsChanged, this, &SupermarketPOS::updateLoadingDisplay);
    connect(m_state, &PosState::itemsReset, this, &SupermarketPOS::updateLoadingDisplay);
    connect(m_state, &PosState::categoriesChanged, this, &SupermarketPOS::updateCategories);
    buildBarcodeInput();
    updateCategories();
    updateLoadingDisplay();
    applyBreakpoint();
}

void SupermarketPOS::updateLoadingDisplay()
{
    // A catalogue already on screen stays usable while a newer one loads:
    // the grid shows it and the search finds in it, however long the load takes.
    const bool nothingToSearch = m_state->items().isEmpty();
    m_itemArea->setCurrentIndex(m_isLoading && nothingToSearch ? kLoadingPage : kGridPage);
    const bool loadingFirstCatalogue = m_isFetchingItems && nothingToSearch;
    m_search->setEnabled(PosLayout::searchEnabled(m_barcodeMode, loadingFirstCatalogue));
    m_search->setPlaceholderText(PosLayout::searchHint(m_barcodeMode, loadingFirstCatalogue, m_wideLayout));
    m_progressLabel->setVisible(m_isFetchingItems);
    m_availableLabel->setVisible(!m_isFetchingItems);
    m_outOfStockLabel->setVisible(!m_isFetchingItems);
    if (auto *countsLine = findChild<QWidget *>(QStringLiteral("CountsLine")))
        countsLine->setVisible(!m_isFetchingItems);
    // Medium and wide layouts, scanner mode off.
    const bool roomy = !m_narrowLayout && !m_barcodeMode;
    if (m_clearSearchButton)
        m_clearSearchButton->setVisible(roomy && !m_search->text().isEmpty());
    m_clearCacheButton->setVisible(roomy);
    if (m_isFetchingItems) {
        // Six dots, lit as the download passes each sixth.
        static constexpr double kSteps[] = {0.16, 0.33, 0.5, 0.66, 0.83, 0.95};
        QString dots;
        for (double step : kSteps)
            dots += m_fetchProgress > step ? QStringLiteral("•") : QStringLiteral("·");
        if (!m_fetchStatusMessage.isEmpty())
            dots += u' ' + Percent::text(m_fetchProgress * 100.0);
        m_progressLabel->setText(dots);
    } else {
        m_availableLabel->setText(QStringLiteral("• ") + Money::formatNumberWithSeparator(m_state->availableItemCount()));
        m_outOfStockLabel->setText(QStringLiteral("• ") + Money::formatNumberWithSeparator(m_state->outOfStockCount()));
    }
}

void SupermarketPOS::updateCategories()
{
    // The chosen group stays chosen across loads, even when the new catalogue lacks it.
    m_categoryPicker->setCategories(m_state->categories());
    m_categoryPicker->setCategoryCounts(m_state->getCategoryItemCounts());
    m_categoryPicker->setSelectedCategory(m_itemModel->selectedCategory());
}

// ---------------------------------------------------------------- start-up

QString SupermarketPOS::userId() const
{
    return m_ctx.auth.userKey();
}

void SupermarketPOS::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    // After the first frame.
    QTimer::singleShot(0, this, &SupermarketPOS::startUp);
}

void SupermarketPOS::startUp()
{
    checkUserAndLoadData();
    fetchItems(false);
    fetchCustomers(false);
    fetchPaymentModes();
    // The queued and the held sales come back before the queue is synchronised.
    m_sales->startUp();
    syncPendingTransactions();
}

void SupermarketPOS::checkUserAndLoadData()
{
    m_currentUser = userId();
}

void SupermarketPOS::initConnectivityListener()
{
    // The shop's server answering again (a server on the shop's network can
    // come back while the machine's own connection never went away): the
    // queued sales go out by themselves.
    connect(&m_ctx.probe.reachability(), &Reachability::changed, this, [this](bool reachable) {
        if (reachable)
            runReconnectSync(++m_reconnectGeneration);
    });
    connect(&m_ctx.connectivity, &Connectivity::connectionChanged, this, [this](bool online) {
        // The computer's connection back: pictures the line kept away may come now.
        if (online)
            m_images->lineReturned();
        if (online == m_isOnline)
            return;
        m_isOnline = online;
        if (online)
            notifySuccess(QStringLiteral("You are online"), 3000);
        else
            notifyError(QStringLiteral("You are offline"), 3000);
        if (online)
            runReconnectSync(++m_reconnectGeneration);
    });
}

QCoro::Task<> SupermarketPOS::runReconnectSync(quint64 generation)
{
    QPointer<SupermarketPOS> self(this);
    Clock *clock = &m_ctx.clock;
    if (!clock)
        co_return;
    co_await clock->delay(kReconnectSyncDelay);
    // A later return of the connection restarted the wait.
    if (!self || generation != self->m_reconnectGeneration)
        co_return;
    // Fetched while the line was down, the modes are the built-in ones: the
    // checkout offers the server's from now on.
    if (!self->m_paymentModes->isServerList())
        self->fetchPaymentModes();
    // So are the customers, if their last load could not reach the server.
    if (self->m_customers->isOwed())
        self->fetchCustomers(false);
    self->syncPendingTransactions();
    // So is the catalogue, if its last load could not reach the server.
    self->m_catchUpDue = true;
    self->catchUpCatalogue();
}

QCoro::Task<> SupermarketPOS::catchUpCatalogue()
{
    QPointer<SupermarketPOS> self(this);
    // As the timed refresh: never while a sale is in the cart (the cart's
    // next emptying does it then).
    if (!m_catchUpDue || !m_catalogueOwed || m_catchingUp || !m_state->isCartEmpty())
        co_return;
    m_catchUpDue = false;
    m_catchingUp = true;
    // The queued sales go first: figures asked while they are being posted
    // would miss the ones posted meanwhile, which the queue no longer holds.
    QPointer<PendingQueue> queue(&m_ctx.pendingQueue);
    while (queue && queue->isSyncing()) {
        co_await nextEmission(queue.data(), &PendingQueue::syncingChanged, std::chrono::seconds(1));
        if (!self)
            co_return;
    }
    // A download under way (another screen's) ends first: this one is not refused beside it.
    ItemFetchService &service = m_ctx.items;
    co_await service.untilIdle();
    if (!self)
        co_return;
    co_await refreshItemsInBackground();
    if (!self)
        co_return;
    m_catchingUp = false;
}

void SupermarketPOS::syncPendingTransactions()
{
    qCInfo(lcPos).noquote() << LogSym::Info << "Pending sales synchronisation due";
    Q_EMIT syncPendingTransactionsDue();
}

void SupermarketPOS::onFetchProgress(const FetchProgress &event)
{
    // Whoever started the download (this page, its background refresh or
    // another screen), its final report ends the loading state, whatever the
    // counts said before.
    if (event.isFinal()) {
        m_isFetchingItems = false;
        if (event.stage == FetchProgress::Stage::Done)
            m_fetchProgress = 1.0;
        updateLoadingDisplay();
        return;
    }
    m_fetchProgress = event.total > 0 ? static_cast<double>(event.fetched) / event.total : 0.0;
    m_fetchStatusMessage = event.message;
    m_isFetchingItems = m_fetchProgress < 1.0;
    updateLoadingDisplay();
}

QCoro::Task<> SupermarketPOS::loadLocalData()
{
    QPointer<SupermarketPOS> self(this);
    const QString user = userId();
    // The customers of the last session work before the server answers.
    if (m_customers->loadLocalCustomers(user))
        ensureCustomerSelected();
    if (user.isEmpty())
        co_return;
    ItemCatalogueCache &cache = m_ctx.items.cache();
    std::optional<QList<ItemRecord>> items = co_await cache.load(user);
    if (!self)
        co_return;
    if (!items) {
        qCInfo(lcPos).noquote() << LogSym::Info << "No cached items";
        co_return;
    }
    qCInfo(lcPos).noquote() << LogSym::Ok << "Loaded" << items->size() << "cached items";
    // The stored catalogue never replaces one the service has already answered with.
    if (m_serviceTicket == 0)
        co_await applyCatalogue(std::move(*items), 0);
}

QCoro::Task<bool> SupermarketPOS::applyCatalogue(QList<ItemRecord> items, quint64 ticket, qint64 askedAtMs)
{
    QPointer<SupermarketPOS> self(this);
    std::shared_ptr<Preparation> prep = m_preparation;
    const bool same = prep && !items.isEmpty() && prep->source.constData() == items.constData()
        && prep->source.size() == items.size();
    if (same) {
        items = QList<ItemRecord>();
        QFuture<void> ready = prep->ready.future();
        co_await ready;
        if (!self)
            co_return false;
    } else {
        prep = std::make_shared<Preparation>();
        prep->source = items;
        prep->ready.start();
        m_preparation = prep;
        // The index (and a copy of the records of our own, which the stock moves
        // then change without copying 50,000 records on the event loop) is built on a worker.
        auto work = [items = std::move(items)]() {
            // Both only read the list handed in: the index is built beside the copy.
            QFuture<std::shared_ptr<const CatalogueIndex>> index =
                QtConcurrent::run([&items] { return CatalogueIndex::build(items); });
            PreparedCatalogue prepared;
            prepared.items = CatalogueIndex::copyRecords(items);
            prepared.index = index.result();
            return prepared;
        };
        PreparedCatalogue prepared = co_await runInWorker(std::move(work));
        prep->source = QList<ItemRecord>();
        prep->prepared = std::move(prepared);
        prep->ready.finish();
        if (!self)
            co_return false;
        if (self->m_preparation == prep)
            self->m_preparation.reset();
    }
    // A newer answer of the service was applied meanwhile.
    if (ticket < self->m_appliedTicket || (ticket == 0 && self->m_serviceTicket != 0))
        co_return false;
    self->m_appliedTicket = ticket;
    // The same records were already applied by the caller that prepared them.
    if (prep->taken)
        co_return true;
    prep->taken = true;
    // Queued sales have taken their stock although the server has not seen them yet.
    self->m_state->setQueuedSaleLines(self->m_ctx.pendingQueue.records());
    // Moved out: the screen's copy must be the only one, or the first stock move copies it whole.
    PreparedCatalogue prepared = std::move(prep->prepared);
    prep->prepared = PreparedCatalogue();
    self->m_state->setItems(std::move(prepared.items), std::move(prepared.index), askedAtMs);
    co_return true;
}

// ---------------------------------------------------------------- catalogue loads

QCoro::Task<> SupermarketPOS::fetchItems(bool forceRefresh)
{
    QPointer<SupermarketPOS> self(this);
    m_lastItemsFetchOk = false;
    m_isLoading = true;
    m_isFetchingItems = true;
    m_fetchProgress = 0.0;
    m_fetchStatusMessage = QStringLiteral("Starting fetch...");
    updateLoadingDisplay();

    ItemFetchService &service = m_ctx.items;
    AuthProvider &auth = m_ctx.auth;
    QPointer<QObject> context(this);
    ItemFetchService::ProgressCallback onProgress = [self](int fetched, int total) {
        if (!self || total <= 0)
            return;
        self->m_fetchProgress = static_cast<double>(fetched) / total;
        self->m_fetchStatusMessage = QStringLiteral("Loading %1 of %2 items...").arg(fetched).arg(total);
        self->updateLoadingDisplay();
    };
    const bool partial = !forceRefresh && service.isFetchPartiallyComplete(auth);
    // Awaited into a variable of its own (never `result = co_await …`, which
    // GCC 12 at -O2 leaves partly unwritten).
    QCoro::Task<FetchResult> fetching = partial ? service.resumeFetch(auth, context, onProgress)
                                                : service.fetchAllItems(auth, context, forceRefresh, true, onProgress);
    FetchResult result = co_await std::move(fetching);
    if (!self)
        co_return;
    m_lastItemsFetchOk = result.success;
    m_catalogueOwed = !result.success || result.offline;
    qCInfo(lcPos).noquote() << (result.success ? LogSym::Ok : LogSym::Warn) << "Catalogue load:" << result.message << "|"
                            << result.items.size() << "items";

    // A failed load still answers with the catalogue the service holds (the
    // stored one): that is the catalogue to sell from, and nothing is missing.
    const bool catalogueInHand = !result.items.isEmpty();
    if (!result.success && catalogueInHand && m_state->items().isEmpty()) {
        const quint64 ticket = ++m_serviceTicket;
        co_await applyCatalogue(std::move(result.items), ticket, service.memoryAskedAtMs());
        if (!self)
            co_return;
    }
    if (result.success && !result.items.isEmpty()) {
        const qsizetype count = result.items.size();
        const quint64 ticket = ++m_serviceTicket;
        co_await applyCatalogue(std::move(result.items), ticket, service.memoryAskedAtMs());
        if (!self)
            co_return;
        m_isFetchingItems = false;
        m_fetchProgress = 1.0;
        m_fetchStatusMessage = QStringLiteral("Loaded ") + Counted::of(count, QStringLiteral("item"), QStringLiteral("items"));
        // The service has told the outcome of the download: one notice per load.
        clearStatusMessageLater();
    }
    m_isLoading = false;
    m_isFetchingItems = false;
    updateLoadingDisplay();
    if (!result.success && !catalogueInHand && m_state->items().isEmpty())
        notifyError(result.message, 5000);
}

QCoro::Task<> SupermarketPOS::clearStatusMessageLater()
{
    QPointer<SupermarketPOS> self(this);
    Clock *clock = &m_ctx.clock;
    if (!clock)
        co_return;
    co_await clock->delay(std::chrono::seconds(2));
    if (!self || self->m_isFetchingItems)
        co_return;
    self->m_fetchStatusMessage.clear();
    self->updateLoadingDisplay();
}

QCoro::Task<> SupermarketPOS::refreshItemsInBackground()
{
    QPointer<SupermarketPOS> self(this);
    if (userId().isEmpty())
        co_return;
    ItemFetchService &service = m_ctx.items;
    AuthProvider &auth = m_ctx.auth;
    QPointer<QObject> context(this);
    ItemFetchService::ProgressCallback onProgress = [](int fetched, int total) {
        if (fetched % 5000 == 0)
            qCDebug(lcPos).noquote() << LogSym::Info << "Background refresh:" << fetched << "of" << total << "items";
    };
    FetchResult result = co_await service.fetchAllItems(auth, context, true, false, onProgress);
    if (!self)
        co_return;
    self->m_catalogueOwed = !result.success || result.offline;
    if (result.success && !result.items.isEmpty()) {
        if (!service.isMemoryStale())
            self->m_stockOutOfDate = false;
        const quint64 ticket = ++self->m_serviceTicket;
        co_await self->applyCatalogue(std::move(result.items), ticket, service.memoryAskedAtMs());
    }
}

QCoro::Task<> SupermarketPOS::followStockChange()
{
    QPointer<SupermarketPOS> self(this);
    // Like the timed refresh, never while a sale is in the cart (a reload
    // never re-prices it) nor offline.
    if (m_followingStock || !m_stockOutOfDate || userId().isEmpty() || !m_isOnline || !m_state->isCartEmpty())
        co_return;
    m_followingStock = true;
    m_stockOutOfDate = false;
    // The inventory or a form may be downloading the figures already: theirs are taken.
    ItemFetchService::Current current = co_await m_ctx.items.currentItems(m_ctx.auth, QPointer<QObject>(this), false);
    if (!self)
        co_return;
    const bool failed = !current.success;
    if (!failed && m_state->isCartEmpty()) {
        const quint64 ticket = ++m_serviceTicket;
        co_await applyCatalogue(std::move(current.items), ticket, m_ctx.items.memoryAskedAtMs());
        if (!self)
            co_return;
    } else {
        // Tried again at the next change of the cart, or by the timed refresh.
        m_stockOutOfDate = true;
    }
    m_followingStock = false;
    if (m_stockOutOfDate && !failed)
        followStockChange();
}

QCoro::Task<> SupermarketPOS::runRefreshTimer()
{
    QPointer<SupermarketPOS> self(this);
    Clock *clock = &m_ctx.clock;
    if (!clock)
        co_return;
    for (;;) {
        co_await clock->delay(kRefreshInterval);
        if (!self)
            co_return;
        // Only while online and with an empty cart: a refresh never re-prices a sale in progress.
        if (!self->m_isOnline || !self->m_state->isCartEmpty())
            continue;
        co_await self->refreshItemsInBackground();
        if (!self)
            co_return;
    }
}

QCoro::Task<> SupermarketPOS::refreshData()
{
    QPointer<SupermarketPOS> self(this);
    // The refresh and the download it starts share one toast.
    const QString work = QString::fromLatin1(ItemFetchService::kNoticeWork);
    m_ctx.notifier.progress(QStringLiteral("Refreshing items and customers..."), work, 2000);
    // Both loads run together; each reports its own failures.
    QCoro::Task<> items = fetchItems(true);
    QCoro::Task<bool> customers = fetchCustomers(true);
    co_await items;
    if (!self)
        co_return;
    const bool itemsOk = self->m_lastItemsFetchOk;
    const bool customersOk = co_await customers;
    if (!self)
        co_return;
    if (itemsOk && customersOk)
        m_ctx.notifier.success(QStringLiteral("Data refreshed successfully!"), 2000, work);
    else
        m_ctx.notifier.error(QStringLiteral("Refresh incomplete: some data could not be loaded"), 3000, work);
}

QCoro::Task<> SupermarketPOS::clearItemsCache()
{
    QPointer<SupermarketPOS> self(this);
    const QString message =
        QStringLiteral("This will clear %1 cached items. Next fetch will load all items from server.")
            .arg(Money::formatNumberWithSeparator(m_state->items().size()));
    const bool yes = co_await ConfirmationDialog::show(this, message);
    if (!self || !yes)
        co_return;

    const QString work = QString::fromLatin1(ItemFetchService::kNoticeWork);
    m_ctx.notifier.progress(QStringLiteral("Clearing cache..."), work, 2000);
    ItemFetchService &service = m_ctx.items;
    co_await service.clearCache();
    if (!self)
        co_return;
    m_state->clearItems();
    // Not done yet: the download that follows tells how it ended.
    m_ctx.notifier.progress(QStringLiteral("Cache cleared! Refreshing items..."), work, 2000);
    co_await fetchItems(true);
}

QCoro::Task<> SupermarketPOS::logout()
{
    QPointer<SupermarketPOS> self(this);
    AppContext &ctx = m_ctx;
    const bool go = co_await confirmSignOut(this, ctx);
    if (!self || !go)
        co_return;
    // From here a sale still being posted settles without this screen.
    m_sales->signOut();
    AuthProvider &auth = ctx.auth;
    co_await auth.logout();
    if (!self)
        co_return;
    m_state->reset();
    m_search->clear();
    selectCustomer(QJsonObject());
    Q_EMIT navigateTo(QStringLiteral("/login"));
    // The page may be gone now; the notifier is the application's.
    ctx.notifier.success(QStringLiteral("Logged out successfully"), 2000);
}

QCoro::Task<bool> SupermarketPOS::askAboutTheCartAtSignOut(QString note)
{
    QPointer<SupermarketPOS> self(this);
    const SignOutCartDialog::Choice choice = co_await SignOutCartDialog::ask(
        this, static_cast<int>(m_state->cartItems().size()), m_state->calculateTotal(), std::move(note), &m_ctx);
    if (!self || choice == SignOutCartDialog::Stay)
        co_return false;
    if (choice == SignOutCartDialog::Hold)
        co_return self->m_sales->holdTransaction(); // a hold that fails says why, and the cashier stays
    self->m_state->clearCart();
    co_return true;
}

// ---------------------------------------------------------------- cart

QCoro::Task<> SupermarketPOS::showClearCartDialog()
{
    QPointer<SupermarketPOS> self(this);
    // The program's own question, like its other confirmations.
    const DestructiveConfirmation ask = buildDestructiveConfirmation(
        this, QStringLiteral("ClearCartConfirmation"), QStringLiteral("Clear Cart"),
        QStringLiteral("Are you sure you want to remove all items from your cart?"), QString(),
        QStringLiteral("Clear All"));
    auto *icon = new QLabel(ask.dialog->card());
    icon->setPixmap(Icons::pixmap(Icons::Glyph::WarningFilled, 40, QColor(Palette::red)));
    ask.dialog->body()->insertWidget(0, icon, 0, Qt::AlignHCenter);
    const bool yes = co_await runDestructiveConfirmation(ask.dialog);
    if (!self || !yes)
        co_return;
    self->m_state->clearCart();
}

void SupermarketPOS::addFirstUnit(int catalogueIndex)
{
    if (catalogueIndex < 0 || catalogueIndex >= m_state->items().size())
        return;
    const ItemRecord item = m_state->items().at(catalogueIndex);
    UomDetail unit;
    if (!item.uomDetails.isEmpty()) {
        unit = item.uomDetails.first();
    } else {
        // An item without units sells in its stock unit at its own price.
        unit.uom = item.stockUom;
        unit.conversionFactor = 1.0;
        unit.price = item.price;
    }
    m_state->addToCart(item, unit, 1);
}

void SupermarketPOS::quickAdd(int catalogueIndex)
{
    addFirstUnit(catalogueIndex);
}

void SupermarketPOS::showUOMSelectionDialog(int catalogueIndex)
{
    ::showUOMSelectionDialog(this, *m_state, &m_ctx.notifier, catalogueIndex);
}

// ---------------------------------------------------------------- barcode input

void SupermarketPOS::buildBarcodeInput()
{
    m_scanHandler = new BarcodeScanHandler(*m_state, &m_ctx.notifier, this);
    connect(m_scanHandler, &BarcodeScanHandler::processingChanged, m_scanButton, &BarcodeScanButton::setBusy);
    connect(m_scanButton, &BarcodeScanButton::scanned, this, &SupermarketPOS::handleBarcodeScan);

    // The overlay goes on last, above everything else of the page.
    m_barcodeOverlay = new BarcodeOverlay(this, &m_ctx.clock, &m_ctx.notifier, &m_ctx.haptics, m_search);
    connect(m_barcodeOverlay, &BarcodeOverlay::barcodeScanned, this, &SupermarketPOS::handleBarcodeScan);
    connect(m_barcodeOverlay, &BarcodeOverlay::barcodeModeChanged, this, [this](bool on) {
        m_barcodeMode = on;
        updateLoadingDisplay();
    });

    connect(m_cartPanel, &CartPanel::lineEditRequested, this,
            [this](int line) { showUOMSelectionDialogForCartItem(this, *m_state, &m_ctx.notifier, line); });
}

void SupermarketPOS::handleBarcodeScan(const QString &text)
{
    if (!isVisible())
        return;
    m_scanHandler->handleBarcodeScan(text);
}

// ---------------------------------------------------------------- notifications

void SupermarketPOS::notifySuccess(const QString &message, int durationMs)
{
    m_ctx.notifier.success(message, durationMs);
}

void SupermarketPOS::notifyError(const QString &message, int durationMs)
{
    m_ctx.notifier.error(message, durationMs);
}
