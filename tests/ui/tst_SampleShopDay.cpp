#include "FakeInternetProbe.h"
#include "PdfTools.h"
#include "TestDocumentColours.h"
#include "RecordingNotifier.h"
#include "SampleCatalogue.h"
#include "SampleCompany.h"
#include "SampleCustomers.h"
#include "SampleInvoices.h"
#include "SampleMaterialTransfers.h"
#include "SamplePurchasing.h"
#include "SampleSalesRecords.h"
#include "SampleShop.h"
#include "ShellTestEnv.h"
#include "core/accounts/CustomerAccountsService.h"
#include "core/accounts/StatementLedger.h"
#include "core/catalogue/ItemCatalogueCache.h"
#include "core/catalogue/ItemFetchService.h"
#include "core/customers/CustomerDataService.h"
#include "core/expenses/ExcessCashPost.h"
#include "core/expenses/ExpenseService.h"
#include "core/inventory/InventoryRequestCount.h"
#include "core/inventory/InventoryState.h"
#include "core/inventory/StockLedgerState.h"
#include "core/inventory/StockLedgerService.h"
#include "core/pos/CheckoutData.h"
#include "core/pos/CheckoutFlow.h"
#include "core/pos/CheckoutRules.h"
#include "core/pos/HeldSales.h"
#include "core/pos/InvoiceService.h"
#include "core/pos/PendingQueue.h"
#include "core/pos/PosState.h"
#include "core/pos/ReceiptPrintData.h"
#include "core/pos/SalesPerson.h"
#include "core/purchasing/NewPurchase.h"
#include "core/purchasing/ProcurementModels.h"
#include "core/purchasing/ProcurementState.h"
#include "core/purchasing/PurchaseEvents.h"
#include "core/purchasing/SupplierLedger.h"
#include "core/purchasing/SupplierPayment.h"
#include "core/purchasing/SupplierStatement.h"
#include "core/reports/ItemwiseSales.h"
#include "core/reports/SalesSummary.h"
#include "core/reports/SalesSummaryDocument.h"
#include "core/sales/InvoiceFigures.h"
#include "core/sales/ReceivePaymentService.h"
#include "core/sales/SalesEvents.h"
#include "core/sales/SalesRecordActions.h"
#include "core/sales/SalesRecordListModel.h"
#include "core/sales/SalesWorkspace.h"
#include "core/sales/SalesWorkspaceApi.h"
#include "core/sales/TeamRules.h"
#include "core/session/CachedUser.h"
#include "core/transfers/MaterialRequestApproval.h"
#include "core/transfers/MaterialRequestService.h"
#include "core/transfers/StockItemLoader.h"
#include "core/transfers/StockRequestService.h"
#include "core/shell/MenuEntries.h"
#include "ui/inventory/InventoryDialog.h"
#include "ui/inventory/InventoryPage.h"
#include "ui/inventory/StockLedgerDialog.h"
#include "ui/purchasing/ManagementDashboard.h"
#include "ui/sales/InvoicesBottomSheet.h"
#include "ui/customers/CustomerBalancesDialog.h"
#include "ui/customers/ReceivePaymentDialog.h"
#include "ui/sales/ReceivePaymentBottomSheet.h"
#include "ui/widgets/DialogAwait.h"
#include "ui/expenses/ExpenseBottomSheet.h"
#include "ui/purchasing/PayPurchaseInvoiceDialog.h"
#include "ui/purchasing/SupplierStatementDialog.h"
#include "ui/transfers/ViewMaterialRequestsDialog.h"
#include "ui/transfers/ViewMaterialTransfersDialog.h"
#include "ui/style/Palette.h"
#include "ui/widgets/ReadFailedView.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <algorithm>
#include <memory>
#include <qcorosignal.h>
#include <qcorotask.h>

// One day of the sample shop walked through the program's own services, and
// the screens it keeps open: what the till, the payment, the return, the
// expense claim and the excess cash post leave behind must agree across every
// list that shows them.
class TestSampleShopDay : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void oneDayAgreesEverywhere();
    void aDayOfBusinessReadsTheSameOnEveryScreen();
    void theCounterIsBookedAsItHappenedOnEveryOpenScreen();
    void eachRoleSignsIn_data();
    void eachRoleSignsIn();
    void everyMoveCountsInStockUnits();
    void oneStockTableBehindEveryList();
    void movesBelowZeroAreRefused();
    void supplierPaymentsMoveEveryBalance();
    void aPurchasePaidWhenMadeIsAPaymentOfItsStatement();
    void voidPutsStockBackAndLeavesTheTotals();
    void everyMoveIsValuedAtCost();
    void aReturnPaysBackWhatItIsWorth_data();
    void aReturnPaysBackWhatItIsWorth();
    void tillSalesKeepTheirTax();
    void voidedSaleIsMarkedAndTheCountsSayWhatTheyCount();
    void everyAccountSellsUnderItsOwnCostCentre_data();
    void everyAccountSellsUnderItsOwnCostCentre();
    void requestsAndTransfersNameCatalogueItems();
    void excessCashIsCountedForWhoAsks_data();
    void excessCashIsCountedForWhoAsks();
    void demoShopReadsAsItsBooks();
    void pendingRequestsFallAfterApproveAndStop();
    void aListThatCouldNotBeReadSaysSoAndReadsAgain_data();
    void aListThatCouldNotBeReadSaysSoAndReadsAgain();
};

namespace {

const QString kDemo = QString::fromLatin1(SampleBackend::kDemoUser);
const QString kWalkIn = QString::fromLatin1(SampleCompanyState::kDefaultCustomer);

// One line of a sale: an item, a quantity and the index of its unit.
struct Sold
{
    ItemRecord item;
    qint64 qty = 1;
    int unit = 0;
};

struct Env : ShellTestEnv
{
    // The program's own services over one profile, built and linked as the
    // composition root builds and links them: what one action books reaches
    // the others, and the screens a test opens through their openers.
    ItemFetchService &catalogue = *items;
    PendingQueue &queue = *pendingQueue;
    InvoiceService invoices{api};
    CustomerAccountsService accounts{api, clock};
    ExpenseService expenses{api};
    StockLedgerService ledgerService{api};
    std::unique_ptr<SalesWorkspace> ws;
    std::unique_ptr<SalesRecordActions> actions;
    InvoicePostResult lastPost;

    // The server dates what it records by the real calendar: the day is today.
    // Without `demoShop` the day starts with no sales records; with it, the
    // shop is the one the sample server opens for scripts/demo. The demo
    // administrator is signed in; the calls go out with `session`'s
    // credentials, which a test may change to another account's.
    explicit Env(bool demoShop = false)
        : ShellTestEnv(QDateTime(QDate::currentDate(), QTime(12, 0)))
    {
        signIn(QStringLiteral("Admin"), QString::fromLatin1(SampleBackend::kDemoFullName), kDemo);
        session.user = kDemo;
        session.name = QString::fromLatin1(SampleBackend::kDemoFullName);
        api.setSession(&session);
        if (demoShop)
            SampleShop::openDemoShop(*backend);
        else
            sampleSalesRecords(*backend).clear(); // a day that starts with no records
        ws = std::make_unique<SalesWorkspace>(api, clock, notifier);
        actions = std::make_unique<SalesRecordActions>(api, clock, notifier, *ws, nullptr);
    }
    ~Env()
    {
        actions.reset();
        ws.reset();
        // What the program still does in the background reads the store: let it end first.
        if (!QTest::qWaitFor([this] { return !catalogue.isFetching() && !catalogue.cache().isBusy() && queue.isIdle(); },
                             10000))
            qWarning("background work was still running at teardown");
    }

    // The first stock items of the catalogue with enough on the shelf, as the till holds them.
    QList<ItemRecord> shelf(int n)
    {
        QList<ItemRecord> out;
        for (const QJsonValue &v : SampleCatalogue::served(*backend)) {
            const ItemRecord item = ItemRecord::fromJson(v.toObject());
            if (item.isStockItem && item.stock >= 20 && !item.uomDetails.isEmpty() && out.size() < n)
                out.append(item);
        }
        return out;
    }

    // A stock item sold by the dozen too, with at least `stock` on the shelf.
    ItemRecord dozenItem(double stock = 30)
    {
        for (const QJsonValue &v : SampleCatalogue::served(*backend)) {
            const ItemRecord item = ItemRecord::fromJson(v.toObject());
            if (item.isStockItem && item.stock >= stock && unitIndex(item, QStringLiteral("Dozen")) > 0
                && tillStock(item.itemCode) >= stock)
                return item;
        }
        return {};
    }

    static int unitIndex(const ItemRecord &item, const QString &uom)
    {
        for (int i = 0; i < item.uomDetails.size(); ++i)
            if (item.uomDetails.at(i).uom == uom)
                return i;
        return -1;
    }

    // Posts a sale as the till does; answers the server's name for it (empty when refused).
    QString sell(const QString &customer, const QList<Sold> &lines, const QList<PaymentEntry> &payments,
                 const QString &salesPerson = {}, double discount = 0.0)
    {
        CheckoutInput in;
        in.pendingId = QString::number(clock.now().toMSecsSinceEpoch());
        in.customer = QJsonObject{{QStringLiteral("customer_name"), customer}};
        for (const Sold &line : lines) {
            CartItem c;
            c.item = line.item;
            c.uom = line.item.uomDetails.at(line.unit);
            c.quantity = line.qty;
            c.discountedRate = c.uom.price;
            c.totalPrice = c.uom.price * static_cast<double>(line.qty);
            in.cartItems.append(c);
            in.cartTotal += c.totalPrice;
        }
        in.invoiceDiscount = discount;
        in.paymentEntries = payments;
        for (const PaymentEntry &p : payments)
            in.amountPaid += p.amount;
        in.date = clock.now();
        in.currentUser = kDemo;
        if (!salesPerson.isEmpty())
            in.salesPerson = salesPerson;
        clock.setNow(clock.now().addSecs(60));
        lastPost = QCoro::waitFor(invoices.postInvoiceToAPI(CheckoutData::build(in)));
        if (!lastPost.ok)
            return {};
        return sampleInvoices(*backend).posted.last().name;
    }

    // An item as the catalogue serves it now.
    QJsonObject catalogued(const QString &itemCode)
    {
        ApiRequest request = ApiRequest::get(QStringLiteral("item.get_item_details"), CredentialStyle::Basic);
        request.withQuery(QStringLiteral("limit"), QStringLiteral("1000"));
        request.withQuery(QStringLiteral("offset"), QStringLiteral("0"));
        const ApiReply reply = QCoro::waitFor(api.send(std::move(request)));
        for (const QJsonValue &v : reply.message().toArray())
            if (v.toObject().value(QLatin1String("item_code")).toString() == itemCode)
                return v.toObject();
        return {};
    }

    double tillStock(const QString &itemCode)
    {
        const QJsonObject item = catalogued(itemCode);
        return item.isEmpty() ? -1 : item.value(QLatin1String("stock")).toDouble();
    }

    // What the catalogue says a warehouse holds: the till's stock, else the other-warehouse entry (0 when none).
    double catalogueStock(const QString &itemCode, const QString &warehouse)
    {
        const QJsonObject item = catalogued(itemCode);
        if (warehouse == QLatin1String(SampleShop::kTillWarehouse))
            return item.value(QLatin1String("stock")).toDouble();
        for (const QJsonValue &v : item.value(QLatin1String("other_warehouse_stock")).toArray())
            if (v.toObject().value(QLatin1String("name")).toString() == warehouse)
                return v.toObject().value(QLatin1String("stock")).toDouble();
        return 0.0;
    }

    // The stock ledger's rows of the last 60 days, newest first.
    QList<StockLedgerEntry> ledger(const QString &itemCode = {}, const QString &warehouse = {})
    {
        StockLedgerFilters filters;
        filters.fromDate = QDateTime(clock.today().addDays(-60), QTime(0, 0));
        filters.toDate = QDateTime(clock.today(), QTime(23, 59, 59));
        filters.itemCode = itemCode;
        filters.warehouse = warehouse;
        const StockLedgerFetch fetch = QCoro::waitFor(ledgerService.getStockLedgerMovements(session.base, filters));
        return fetch.payload ? fetch.payload->entries : QList<StockLedgerEntry>();
    }

    // The balance the ledger shows for an item in a warehouse: its newest row's.
    std::optional<double> ledgerBalance(const QString &itemCode, const QString &warehouse)
    {
        const QList<StockLedgerEntry> rows = ledger(itemCode, warehouse);
        if (rows.isEmpty())
            return std::nullopt;
        return rows.first().qtyAfterTransaction;
    }

    QList<MaterialRequestWarehouse> warehouses()
    {
        return QCoro::waitFor(StockRequestService(api, session, session.base).fetchWarehouses()).warehouses;
    }

    // Moves stock as the transfer form does.
    StockPostOutcome transfer(const QString &itemCode, qint64 qty, const QString &uom, const QString &from, const QString &to)
    {
        const StockRequestService service(api, session, session.base, &catalogue);
        return QCoro::waitFor(service.createMaterialTransfer(materialTransferBody(
            {MaterialTransferItem{itemCode, qty, uom}}, from, to, QString::fromLatin1(SampleShop::kCostCenter),
            clock.today().toString(Qt::ISODate))));
    }

    // Asks for stock as the request form does; answers the new request's name.
    QString request(const ItemRecord &item, qint64 qty, int unit)
    {
        const UomDetail &u = item.uomDetails.at(unit);
        const StockRequestService service(api, session, session.base);
        const StockPostOutcome posted = QCoro::waitFor(service.createMaterialRequest(materialRequestBody(
            {MaterialRequestItem{item.itemCode, qty, u.uom, u.conversionFactor, item.stockUom}},
            QString::fromLatin1(SampleShop::kCostCenter))));
        return posted.ok ? requests().last().name : QString();
    }

    QList<MaterialRequest> requests()
    {
        const MaterialRequestService service(api, session, session.base);
        return QCoro::waitFor(service.fetchMaterialRequests(clock.today().addDays(-7), clock.today(), clock.now())).requests;
    }

    MaterialRequest requestNamed(const QString &name)
    {
        for (const MaterialRequest &r : requests())
            if (r.name == name)
                return r;
        return {};
    }

    // Approves a request from `source` as the approve dialog does: with the
    // quantities it asks for, or those typed in `fields`.
    MaterialRequestOutcome approve(const QString &name, const QString &source)
    {
        const MaterialRequest r = requestNamed(name);
        return approve(r, source, MaterialRequestApproval::initialFields(r));
    }
    MaterialRequestOutcome approve(const MaterialRequest &r, const QString &source, const QStringList &fields)
    {
        const MaterialRequestService service(api, session, session.base, &catalogue);
        return QCoro::waitFor(service.approveRequest(MaterialRequestApproval::body(r, source, clock.today(), fields)));
    }

    // What the dashboard says the shop owes each supplier.
    QHash<QString, double> supplierBalances()
    {
        const ApiReply reply = QCoro::waitFor(api.send(ApiRequest::get(
            QStringLiteral("statement.customer_balance.get_party_outstandings_with_items_and_company"), CredentialStyle::Token)));
        QHash<QString, double> out;
        for (const QJsonValue &v : reply.message().toObject().value(QLatin1String("suppliers")).toArray())
            out.insert(v.toObject().value(QLatin1String("supplier_name")).toString(),
                       v.toObject().value(QLatin1String("balance")).toDouble());
        return out;
    }

    // A supplier's statement of the last year, as the statement dialog loads it.
    std::optional<SupplierStatement> supplierStatement(const QString &supplier)
    {
        const QDate today = clock.today();
        ApiRequest request = SupplierStatement::request(session.base, session.creds, supplier,
                                                        QDateTime(today.addYears(-1), QTime(0, 0)),
                                                        QDateTime(today, QTime(23, 59, 59)));
        QString error;
        return SupplierStatement::read(QCoro::waitFor(api.send(std::move(request))), &error);
    }

    // Buys `qty` `uom` of an item from the first supplier at `rate`, as the purchase screen posts it.
    bool purchase(const ItemRecord &item, double qty, const QString &uom, double rate)
    {
        const QString supplier = SamplePurchasing::of(*backend).suppliers.first();
        const EditablePurchaseItem line{item.itemCode, item.itemName, qty, rate, qty * rate, uom, std::nullopt};
        ApiRequest request = NewPurchase::buildRequest(
            session.base, session.creds,
            NewPurchase::buildBody(Supplier{supplier, supplier}, clock.today(), {line}, PurchasePayment{}));
        return QCoro::waitFor(NewPurchase::submit(api, std::move(request), &catalogue, &purchases)).ok;
    }

    // Pays a supplier directly or against an invoice, as the payment dialog does.
    bool paySupplier(bool direct, const QString &partyOrInvoice, double amount)
    {
        SupplierPayment::Details details;
        details.postingDate = clock.today();
        details.modeOfPayment = QStringLiteral("Cash");
        details.amount = amount;
        const QJsonObject body = direct ? SupplierPayment::directBody(partyOrInvoice, details)
                                        : SupplierPayment::invoiceBody(partyOrInvoice, details);
        return QCoro::waitFor(SupplierPayment::submit(
                                  api, SupplierPayment::paymentRequest(session.base, session.creds, direct, body), direct,
                                  &purchases))
            .verdict.success;
    }

    // A customer who has bought and left nothing unpaid.
    QString settledCustomer()
    {
        for (const SampleCustomer &c : sampleCustomers(*backend).customers) {
            bool settled = !c.invoices.isEmpty();
            for (const SampleCustomer::Invoice &inv : c.invoices)
                settled = settled && inv.outstanding() <= 0.0;
            if (settled)
                return c.customerName;
        }
        return {};
    }

    std::optional<double> balanceOf(const QString &customer)
    {
        return QCoro::waitFor(accounts.fetchHistoryBalance(customer));
    }

    CustomerAccountsService::StatementLoad statementOfToday(const QString &customer)
    {
        const QDate today = clock.today();
        return QCoro::waitFor(accounts.fetchStatement(customer, QDateTime(today, QTime(0, 0)), QDateTime(today, QTime(23, 59, 59))));
    }
};

QJsonObject byName(const QList<QJsonObject> &rows, const QString &key, const QString &name)
{
    for (const QJsonObject &r : rows)
        if (r.value(key).toString() == name)
            return r;
    return {};
}

// The till as the selling screen builds it over the program's offline queue:
// the catalogue on its shelf, its held sales and the checkout. The cashier's
// answers to the checkout panel, the printed receipts and the change shown
// are kept here.
struct Till
{
    Env &env;
    PosState shelf;
    HeldSales held;
    CheckoutFlow flow;
    QString customer;                    // chosen on the screen
    std::optional<CheckoutResult> panel; // what the cashier confirms
    QList<CheckoutPrintRequest> printed;
    QList<double> changeShown;

    explicit Till(Env &env)
        : env(env)
        , shelf(&env.notifier)
        , held(shelf, *env.profile.prefs, env.clock, &env.notifier, [] { return kWalkIn; }, &env.queue.salesBeingPosted())
        , flow(shelf, env.queue, held, env.probe, env.clock, &env.notifier)
    {
        QList<ItemRecord> items;
        for (const QJsonValue &v : SampleCatalogue::served(*env.backend))
            items.append(ItemRecord::fromJson(v.toObject()));
        shelf.setItems(items);
        held.loadHeldTransactionsFromPrefs({});
        CheckoutFlow::Screen screen;
        screen.selectedCustomer = [this] {
            return std::optional<CustomerRecord>(
                CustomerRecord::fromJson({{"customer_name", customer}, {"name", customer}}));
        };
        screen.paymentModes = [] { return QStringList{"Cash", "Mobile Money", "Bank"}; };
        screen.defaultCustomer = [] { return kWalkIn; };
        screen.currentUser = [] { return kDemo; };
        screen.userEmail = [] { return kDemo; };
        screen.employeeName = [] { return QString::fromLatin1(SampleBackend::kDemoFullName); };
        screen.cartCleared = [this] { customer = kWalkIn; };
        flow.setScreen(screen);
        flow.setShowChange([this](double change) { changeShown.append(change); });
        flow.setPrintReceipt([this](CheckoutPrintRequest r) -> QCoro::Task<bool> {
            printed.append(r);
            co_return true;
        });
        flow.setOpenPanel([this](CheckoutRequest) -> QCoro::Task<std::optional<CheckoutResult>> { co_return panel; });
    }

    // Rings up `lines` for `customerName`, paid with `payments` (none: on
    // credit) and credited to `salesPerson` when one is named, and checks out.
    CheckoutOutcome sell(const QString &customerName, const QList<Sold> &lines, const QList<PaymentEntry> &payments,
                         const QString &salesPerson = {})
    {
        for (const Sold &line : lines) {
            const ItemRecord &item = shelf.items().at(shelf.indexOfItem(line.item.itemCode));
            if (!shelf.addToCart(item, item.uomDetails.at(line.unit), line.qty))
                return {};
        }
        customer = customerName;
        CheckoutResult confirmed;
        confirmed.paymentEntries = payments;
        for (const PaymentEntry &p : payments)
            confirmed.paidAmount += p.amount;
        confirmed.selectedCustomer = CustomerRecord::fromJson({{"customer_name", customerName}, {"name", customerName}});
        confirmed.date = env.clock.now();
        if (!salesPerson.isEmpty())
            confirmed.assignedSalesPerson = salesPerson;
        panel = confirmed;
        return QCoro::waitFor(flow.checkout());
    }

    // The receipt the till printed last.
    PharmacyReceipt lastReceipt() const
    {
        const CheckoutPrintRequest &r = printed.last();
        return ReceiptPrintData::toReceipt(
            ReceiptPrintData::fromCheckout(r.record, r.pendingId, r.payments, r.total, r.tendered, r.cart),
            QString::fromLatin1(SampleBackend::kDemoFullName), env.clock.now());
    }
};

// Today's sales records as the server keeps them, by name: whom each is
// credited to (custom_user, else the user who made it), its status, total
// and what is still owed.
struct BookedSale
{
    QString user;
    QString status;
    double total = 0.0;
    double outstanding = 0.0;
    bool isReturn = false;
};
QHash<QString, BookedSale> bookedSales(SampleBackend &server, const QDate &day)
{
    QHash<QString, BookedSale> out;
    const auto &users = sampleSalesRecords(server).users;
    for (auto it = users.cbegin(); it != users.cend(); ++it)
        for (const QJsonObject &s : it->sales) {
            if (s.value("posting_date").toString() != day.toString(Qt::ISODate))
                continue;
            const QString credited = s.value("custom_user").toString();
            out.insert(s.value("name").toString(),
                       BookedSale{credited.isEmpty() ? it.key() : credited, s.value("status").toString(),
                                  s.value("grand_total").toDouble(), s.value("outstanding_amount").toDouble(),
                                  s.value("is_return").toInt() == 1});
        }
    return out;
}

// The screens a manager keeps open through the day, each opened as the
// program opens it, through the opener the menu or the till calls, over the
// program's services: the procurement dashboard, the inventory, the stock
// ledger, and the administrator's team and own views of the sales (one sales
// sheet each). The customer balances are the program's list. Nothing here
// reloads them after they have opened: they follow what the program books,
// or they fall behind the books.
struct OpenScreens
{
    Env &env;
    QStringList items;     // whose stock is compared, in every warehouse
    QStringList customers; // whose balance is compared
    QHash<QString, double> opening; // the books' stock when the screens opened, by item and warehouse
    QSet<QString> earlierSales;     // the books' records of today when the screens opened
    // The pages each screen opens over, and the openers' tasks.
    QWidget dashboardPage, inventoryPage, ledgerPage, teamPage, ownPage;
    std::vector<QCoro::Task<>> opened;

    OpenScreens(Env &env, QStringList items, QStringList customers)
        : env(env)
        , items(std::move(items))
        , customers(std::move(customers))
    {
        for (QWidget *page : {&dashboardPage, &inventoryPage, &ledgerPage, &teamPage, &ownPage}) {
            page->resize(1600, 1000);
            page->show();
        }
    }
    ~OpenScreens()
    {
        for (QDialog *d : {static_cast<QDialog *>(dashboardPage.findChild<ManagementDashboard *>()),
                           static_cast<QDialog *>(inventoryPage.findChild<InventoryDialog *>()),
                           static_cast<QDialog *>(ledgerPage.findChild<StockLedgerPage *>())})
            if (d)
                d->reject();
        for (QWidget *page : {&teamPage, &ownPage})
            if (auto *sheet = page->findChild<InvoicesBottomSheet *>())
                sheet->findChild<QToolButton *>(QStringLiteral("InvoicesClose"))->click();
        (void)QTest::qWaitFor([this] {
            return std::all_of(opened.cbegin(), opened.cend(), [](const QCoro::Task<> &t) { return t.isReady(); });
        }, 5000);
    }

    ProcurementState &dashboard() const { return dashboardPage.findChild<ManagementDashboard *>()->content()->state(); }
    InventoryState &inventory() const { return inventoryPage.findChild<InventoryDialog *>()->page()->state(); }
    const StockLedgerState &ledger() const { return *ledgerPage.findChild<StockLedgerPage *>()->state(); }
    SalesWorkspace &team() const { return teamPage.findChild<InvoicesBottomSheet *>()->workspace(); }
    SalesWorkspace &own() const { return ownPage.findChild<InvoicesBottomSheet *>()->workspace(); }

    // Opens each through its opener, as the menu (procurement, inventory and
    // the stock ledger) and the till's sales button do, and waits until each
    // has loaded; the balances list is the program's, fetched as the balances
    // dialog first fetches it.
    void open()
    {
        for (const QString &code : items)
            for (const char *w : SampleShop::kWarehouses)
                opening.insert(code + QLatin1String(w), SampleShop::stockOf(*env.backend, code, QLatin1String(w)));
        for (const QString &name : bookedSales(*env.backend, env.clock.today()).keys())
            earlierSales.insert(name);
        const QString base = env.auth->baseUrl();
        opened.push_back(showManagementDashboard(base, &dashboardPage, env.ctx, [] {}));
        opened.push_back(showInventoryDialog(base, &inventoryPage, env.ctx));
        const MenuEntries::DateRange range = MenuEntries::stockLedgerRange(env.clock.now());
        StockLedgerOptions options;
        options.fromDate = range.from;
        options.toDate = range.to;
        opened.push_back(showStockLedgerDialog(base, &ledgerPage, env.ctx, options));
        opened.push_back(showInvoicesBottomSheet(&teamPage, env.ctx));
        opened.push_back(showInvoicesBottomSheet(&ownPage, env.ctx));
        QCoro::waitFor(env.customers->forceFetchBalancesOnly(env.session));
        (void)QTest::qWaitFor([this] {
            return dashboardPage.findChild<ManagementDashboard *>() && inventoryPage.findChild<InventoryDialog *>()
                && ledgerPage.findChild<StockLedgerPage *>() && teamPage.findChild<InvoicesBottomSheet *>()
                && ownPage.findChild<InvoicesBottomSheet *>() && !dashboard().isLoading() && !inventory().isLoading()
                && !ledger().isLoading() && !team().isLoading() && team().lastLoadSucceeded() && !own().isLoading()
                && own().lastLoadSucceeded();
        }, 120000);
        own().toggleAdminSalesView(); // the administrator's own sales
        (void)QTest::qWaitFor([this] { return !own().isLoading(); }, 120000);
    }

    // Waits while the screens follow the program's last action, and answers
    // what any of them still reads otherwise than the server's books: nothing
    // when every one agrees.
    QStringList followTheBooks()
    {
        QStringList off;
        (void)QTest::qWaitFor([&] { return (off = disagreements()).isEmpty(); }, 120000);
        return off;
    }

    QStringList disagreements()
    {
        QStringList off;
        stockDisagreements(off);
        supplierDisagreements(off);
        balanceDisagreements(off);
        salesDisagreements(own(), off);
        salesDisagreements(team(), off);
        return off;
    }

private:
    static QString figure(double v) { return QString::number(v, 'f', 2); }

    void differs(QStringList &off, const QString &what, double shown, double booked)
    {
        if (shown != booked)
            off << QStringLiteral("%1 shows %2, the books %3").arg(what, figure(shown), figure(booked));
    }

    void stockDisagreements(QStringList &off)
    {
        SampleBackend &server = *env.backend;
        const InventoryState &inventory = this->inventory();
        if (inventory.isStale() || inventory.isRefreshing())
            off << QStringLiteral("the inventory is out of date");
        for (const QString &code : items) {
            const StockItem *shown = nullptr;
            for (int i = 0; i < inventory.filteredCount(); ++i)
                if (inventory.filteredItem(i).itemCode == code)
                    shown = &inventory.filteredItem(i);
            for (const char *w : SampleShop::kWarehouses) {
                const QString warehouse = QString::fromLatin1(w);
                const double booked = SampleShop::stockOf(server, code, warehouse);
                double listed = 0.0; // the other warehouses by name without the company's abbreviation; absent when empty
                if (shown && warehouse == QLatin1String(SampleShop::kTillWarehouse))
                    listed = shown->stock;
                else if (shown)
                    for (const auto &[name, qty] : shown->otherWarehouseStock)
                        listed += name == warehouse.section(QStringLiteral(" - "), 0, 0) ? qty : 0.0;
                differs(off, QStringLiteral("the inventory's %1 in %2").arg(code, warehouse), listed, booked);
                // Newest first: the first row of a warehouse holds its balance
                // now. A warehouse the item has not moved in lately has none,
                // unless it moved since the ledger opened.
                std::optional<double> balance;
                for (const StockLedgerEntry &row : ledger().allEntries())
                    if (!balance && row.itemCode == code && row.warehouse == warehouse)
                        balance = row.qtyAfterTransaction;
                if (balance || booked != opening.value(code + warehouse))
                    differs(off, QStringLiteral("the ledger's %1 in %2").arg(code, warehouse), balance.value_or(-1), booked);
            }
        }
    }

    void supplierDisagreements(QStringList &off)
    {
        const SamplePurchasing &books = SamplePurchasing::of(*env.backend);
        for (const QJsonValue &v : books.balances) {
            const QString supplier = v.toObject().value("supplier_name").toString();
            differs(off, QStringLiteral("the dashboard's balance of ") + supplier,
                    dashboard().balanceOf(Supplier{supplier, supplier}), v.toObject().value("balance").toDouble());
        }
        for (const QJsonValue &v : books.invoices) {
            const QJsonObject booked = v.toObject();
            if (booked.value("posting_date").toString() != env.clock.today().toString(Qt::ISODate))
                continue;
            const QString name = booked.value("invoice_name").toString();
            const QJsonObject shown = byName(dashboard().invoices(), QStringLiteral("invoice_name"), name);
            if (shown.isEmpty())
                off << QStringLiteral("the dashboard does not list ") + name;
            else
                differs(off, QStringLiteral("the dashboard's outstanding of ") + name, PurchaseInvoice::outstanding(shown),
                        PurchaseInvoice::outstanding(booked));
        }
    }

    void balanceDisagreements(QStringList &off)
    {
        for (const QString &name : customers) {
            const SampleCustomer *booked = sampleCustomers(*env.backend).find(name);
            const double owed = booked ? booked->balanceUntil(env.clock.today()) : 0.0;
            differs(off, QStringLiteral("the balances list's ") + name, env.customers->balances().value(name, -1), owed);
            for (const CustomerBalanceEntry &row : env.customers->customers())
                if (row.partyName == name)
                    differs(off, QStringLiteral("the balances list's row of ") + name, row.balance, owed);
        }
    }

    // The view lists today's records of its scope as the books hold them, and
    // each user's totals are the books'.
    void salesDisagreements(const SalesWorkspace &view, QStringList &off)
    {
        const QString which = view.isTeamView() ? QStringLiteral("the team view") : QStringLiteral("the own view");
        if (view.isLoading() || !view.lastLoadSucceeded())
            off << which + QStringLiteral(" is loading");
        const QList<QJsonObject> listed = recordMaps(view.allInvoices());
        const QHash<QString, BookedSale> books = bookedSales(*env.backend, env.clock.today());
        QHash<QString, QPair<double, double>> totals; // user: sales, returns
        int inScope = 0;
        for (auto it = books.cbegin(); it != books.cend(); ++it) {
            const BookedSale &b = it.value();
            if (b.status != QLatin1String("Cancelled"))
                (b.isReturn ? totals[b.user].second : totals[b.user].first) += std::abs(b.total);
            if (!view.isTeamView() && b.user != view.userEmail())
                continue;
            ++inScope;
            const QJsonObject shown = byName(listed, QStringLiteral("name"), it.key());
            if (shown.isEmpty()) {
                off << which + QStringLiteral(" does not list ") + it.key();
                continue;
            }
            // The status of a record this day made: a return reads "Return" in
            // the workspace, whatever the server calls it.
            const QString status = b.isReturn ? QStringLiteral("Return") : b.status;
            if (!earlierSales.contains(it.key()) && shown.value("status").toString() != status)
                off << QStringLiteral("%1 shows %2 %3, the books %4").arg(which, it.key(), shown.value("status").toString(), status);
            differs(off, which + QStringLiteral("'s outstanding of ") + it.key(), shown.value("outstanding_amount").toDouble(),
                    b.outstanding);
        }
        if (listed.size() != inScope)
            off << QStringLiteral("%1 lists %2 records, the books %3").arg(which).arg(listed.size()).arg(inScope);
        for (auto it = totals.cbegin(); it != totals.cend(); ++it) {
            if (!view.isTeamView() && it.key() != view.userEmail())
                continue;
            const UserSummary *summary = view.userSummaryByEmail(it.key());
            differs(off, which + QStringLiteral("'s sales of ") + it.key(), summary ? summary->totalSales : -1, it->first);
            differs(off, which + QStringLiteral("'s returns of ") + it.key(), summary ? summary->totalReturns : -1, it->second);
        }
    }
};

} // namespace

void TestSampleShopDay::oneDayAgreesEverywhere()
{
    Env env;
    const QList<ItemRecord> shelf = env.shelf(2);
    QCOMPARE(shelf.size(), 2);
    const ItemRecord &a = shelf.at(0);
    const ItemRecord &b = shelf.at(1);
    const double rateA = a.uomDetails.first().price;
    const double rateB = b.uomDetails.first().price;
    const double stockA = env.tillStock(a.itemCode);
    const double stockB = env.tillStock(b.itemCode);
    // A customer with nothing left unpaid, so that the payment settles the day's credit sale.
    const QString debtor = env.settledCustomer();
    QVERIFY(!debtor.isEmpty());
    const std::optional<double> debtorBefore = env.balanceOf(debtor);
    QVERIFY(debtorBefore.has_value());

    // The day at the till: cash, credit and split between two modes.
    const double cashTotal = 3 * rateA + 2 * rateB;
    const QString cash = env.sell(kWalkIn, {{a, 3}, {b, 2}}, {{QStringLiteral("Cash"), cashTotal, {}}});
    const double creditTotal = 5 * rateA;
    const QString credit = env.sell(debtor, {{a, 5}}, {});
    const double splitTotal = 4 * rateB;
    const double splitCash = std::floor(splitTotal / 3);
    const QString split = env.sell(kWalkIn, {{b, 4}},
                                             {{QStringLiteral("Cash"), splitCash, {}},
                                              {QStringLiteral("Mobile Money"), splitTotal - splitCash, QStringLiteral("MM-778")}});
    QVERIFY(!cash.isEmpty() && !credit.isEmpty() && !split.isEmpty());

    // The debtor pays part of the credit sale; one item of the cash sale comes back; an expense and excess cash.
    const double paidLater = std::floor(creditTotal * 0.4);
    const CustomerAccountsService::PaymentPost payment
        = QCoro::waitFor(env.accounts.postPayment(QStringLiteral("Mobile Money"), paidLater, debtor, QStringLiteral("part")));
    QVERIFY(payment.accepted);
    const ActionError returned = QCoro::waitFor(env.actions->createSalesReturn(
        cash, QJsonArray{QJsonObject{{"item_code", a.itemCode}, {"qty", 1}, {"rate", rateA}}}));
    QVERIFY2(!returned, qPrintable(returned.value_or(QString())));
    const ExpenseService::PostResult claim = QCoro::waitFor(env.expenses.postExpenses(
        {{QStringLiteral("Lunch"), 15000, QStringLiteral("Team lunch")}}, env.clock.today().toString(Qt::ISODate), {}));
    QVERIFY(claim.posted());
    const ExcessCashPost::Outcome excess = QCoro::waitFor(ExcessCashPost::post(env.api, 5000, env.clock.today()));
    QVERIFY(excess.posted());

    // The sales records: every sale as the server holds it, with line amounts and what is still owed.
    QCoro::waitFor(env.ws->open(SalesIdentity{kDemo, env.session.name, QStringLiteral("Admin"), QString()}));
    QVERIFY(env.ws->lastLoadSucceeded());
    const QList<QJsonObject> sales = recordMaps(env.ws->allInvoices());
    const QJsonObject soldCash = byName(sales, QStringLiteral("name"), cash);
    const QJsonObject soldCredit = byName(sales, QStringLiteral("name"), credit);
    const QJsonObject soldSplit = byName(sales, QStringLiteral("name"), split);
    QCOMPARE(soldCash.value("grand_total").toDouble(), cashTotal);
    QCOMPARE(soldCash.value("items").toArray().first().toObject().value("amount").toDouble(), 3 * rateA);
    QCOMPARE(soldCash.value("outstanding_amount").toDouble(), 0.0);
    QCOMPARE(soldCash.value("fiscal_document_number").toString(), sampleInvoices(*env.backend).posted.first().fiscalDocumentNumber);
    QCOMPARE(soldCredit.value("outstanding_amount").toDouble(), creditTotal - paidLater);
    QCOMPARE(soldCredit.value("status").toString(), QStringLiteral("Partly Paid"));
    QCOMPARE(soldSplit.value("payments").toArray().size(), 2);
    QCOMPARE(soldSplit.value("outstanding_amount").toDouble(), 0.0);
    QCOMPARE(sales.size(), 4); // the three sales and the return

    // The summary adds up the same documents.
    const UserSummary *me = env.ws->userSummaryByEmail(kDemo);
    QVERIFY(me);
    QCOMPARE(me->totalSales, cashTotal + creditTotal + splitTotal);
    QCOMPARE(me->totalCreditSales, creditTotal - paidLater);
    QCOMPARE(me->totalReturns, rateA);
    QCOMPARE(me->totalPayments, paidLater);
    QCOMPARE(me->totalExpenses, 15000.0);
    QCOMPARE(env.ws->excessCashByUser().value(kDemo), 5000.0);
    QCOMPARE(env.ws->expensesByUser().value(kDemo).size(), 1);

    // The item-wise report: quantities and amounts of the lines, net of the return.
    const Itemwise::Aggregation items = Itemwise::aggregate(sales, env.ws->fromDate(), env.ws->toDate(), {});
    QVERIFY2(items.errorMessage.isEmpty(), qPrintable(items.errorMessage));
    double itemAmounts = 0;
    for (const ItemwiseRow &row : items.rows) {
        itemAmounts += row.amount;
        if (row.itemCode == a.itemCode) {
            QCOMPARE(row.quantity, 3.0 + 5.0 - 1.0);
            QCOMPARE(row.amount, 7 * rateA);
        }
        if (row.itemCode == b.itemCode)
            QCOMPARE(row.quantity, 2.0 + 4.0);
    }
    QCOMPARE(itemAmounts, me->totalSales - me->totalReturns);

    // The customers' accounts: the credit sale less the payment; the walk-in customer owes nothing.
    QCOMPARE(env.balanceOf(debtor), std::optional<double>(*debtorBefore + creditTotal - paidLater));
    QCOMPARE(env.balanceOf(kWalkIn), std::optional<double>(0.0));

    const CustomerAccountsService::StatementLoad debtorDay = env.statementOfToday(debtor);
    QVERIFY(debtorDay.ok());
    QCOMPARE(byName(debtorDay.invoices, QStringLiteral("invoice_name"), credit).value("invoice_total").toDouble(),
             creditTotal);
    QCOMPARE(debtorDay.payments.size(), 1);
    QCOMPARE(debtorDay.payments.first().value("paid_amount").toDouble(), paidLater);
    const StatementLedger ledger = StatementLedger::process(debtorDay.message);
    QCOMPARE(ledger.closingBalance, *debtorBefore + creditTotal - paidLater);
    QCOMPARE(ledger.outstandingAmount, ledger.closingBalance);
    QCOMPARE(ledger.transactions.size(), 2);
    QCOMPARE(ledger.transactions.last().balance, ledger.closingBalance);

    const CustomerAccountsService::StatementLoad walkInDay = env.statementOfToday(kWalkIn);
    QVERIFY(walkInDay.ok());
    QCOMPARE(walkInDay.invoices.size(), 3); // two sales and the credit note of the return
    const StatementLedger walkInLedger = StatementLedger::process(walkInDay.message);
    QCOMPARE(walkInLedger.totalInvoiced, cashTotal + splitTotal - rateA);
    QCOMPARE(walkInLedger.closingBalance, 0.0);
    QCOMPARE(walkInLedger.totalDebit() - walkInLedger.totalCredit(), 0.0);

    // The branch's expense claims list the claim; the stock follows the sales and the return.
    const ExpenseService::PostedResult posted = QCoro::waitFor(env.expenses.fetchPostedExpenses(
        env.clock.today().toString(Qt::ISODate), env.clock.today().toString(Qt::ISODate), env.session.name, kDemo));
    bool listed = false;
    for (const PostedExpense &e : posted.expenses)
        listed = listed || e.name == claim.expenseNumber;
    QVERIFY(listed);
    QCOMPARE(env.tillStock(a.itemCode), stockA - 3 - 5 + 1);
    QCOMPARE(env.tillStock(b.itemCode), stockB - 2 - 4);
}

// A day of business as the screens make it: two purchases (one in Dozen, one
// of 2.9), the supplier paid from the statement, a request for one item on two
// lines approved with less than it asked for, a transfer, and two sales
// credited to another user, who takes goods of one back and voids the other.
// The dashboard, the inventory, the stock ledger, the balances and the own and
// team views stay open all day: after every step each reads the server's books
// without being reloaded by hand.
void TestSampleShopDay::aDayOfBusinessReadsTheSameOnEveryScreen()
{
    Env env(true);
    env.clock.setAutoAdvance(true); // the inventory's and the ledger's pages follow each other at once
    env.session.center = QString::fromLatin1(SampleShop::kCostCenter);
    SampleBackend &server = *env.backend;
    const QString till = QString::fromLatin1(SampleShop::kTillWarehouse);
    const QDate today = env.clock.today();

    // An item sold by the piece and by the dozen, on the till's shelf and in a store.
    ItemRecord item;
    QString store;
    for (const QJsonValue &v : SampleCatalogue::served(server)) {
        const ItemRecord candidate = ItemRecord::fromJson(v.toObject());
        if (!item.itemCode.isEmpty() || !candidate.isStockItem || candidate.stockUom != QLatin1String("Pcs")
            || Env::unitIndex(candidate, QStringLiteral("Dozen")) < 0 || SampleShop::stockOf(server, candidate.itemCode) < 30)
            continue;
        for (const char *w : SampleShop::kWarehouses)
            if (store.isEmpty() && QLatin1String(w) != till && SampleShop::stockOf(server, candidate.itemCode, QLatin1String(w)) >= 24)
                store = QLatin1String(w);
        if (!store.isEmpty())
            item = candidate;
    }
    QVERIFY(!item.itemCode.isEmpty());
    const QString floor = QString::fromLatin1(SampleShop::kWarehouses[2]) == store ? QString::fromLatin1(SampleShop::kWarehouses[3])
                                                                                   : QString::fromLatin1(SampleShop::kWarehouses[2]);
    const QList<QString> warehouses{till, store, floor};
    QHash<QString, double> held;
    for (const QString &w : warehouses)
        held.insert(w, SampleShop::stockOf(server, item.itemCode, w));

    OpenScreens screens(env, {item.itemCode}, {kWalkIn});
    screens.open();
    QStringList off = screens.followTheBooks();
    QVERIFY2(off.isEmpty(), qPrintable(off.join(u'\n')));

    // Two purchases from the dashboard at the rates the purchase screen offers
    // (the item's cost per unit): 2 Dozen, and 2.9 pieces, a line of 51,573.6.
    const SamplePurchasing &books = SamplePurchasing::of(server);
    const Supplier supplier{books.suppliers.first(), books.suppliers.first()};
    auto booked = [&books](const QString &name) {
        for (const QJsonValue &v : books.balances)
            if (v.toObject().value("supplier_name").toString() == name)
                return v.toObject().value("balance").toDouble();
        return 0.0;
    };
    const double owedBefore = booked(supplier.supplierName);
    const double cost = item.extra.value("valuation_rate").toDouble();
    QVERIFY(cost > 0);
    QVERIFY(env.purchase(item, 2, QStringLiteral("Dozen"), 12 * cost));
    QVERIFY(env.purchase(item, 2.9, QStringLiteral("Pcs"), cost));
    held[till] += 24 + 2.9;
    QCOMPARE(booked(supplier.supplierName), owedBefore + 24 * cost + 2.9 * cost);
    off = screens.followTheBooks();
    QVERIFY2(off.isEmpty(), qPrintable(off.join(u'\n')));

    // The supplier is paid from the statement what it says is due.
    auto statement = [&] {
        ApiRequest req = SupplierStatement::request(env.session.base, env.session.creds, supplier.supplierName,
                                                    QDateTime(QDate(today.year(), today.month(), 1), QTime(0, 0)), env.clock.now());
        QString error;
        return SupplierStatement::read(QCoro::waitFor(env.api.send(std::move(req))), &error);
    };
    const std::optional<SupplierStatement> due = statement();
    QVERIFY(due && due->needsPayment());
    QCOMPARE(due->amountDueToSupplier(), screens.dashboard().balanceOf(supplier));
    QVERIFY(env.paySupplier(true, supplier.supplierName, due->amountDueToSupplier()));
    off = screens.followTheBooks();
    QVERIFY2(off.isEmpty(), qPrintable(off.join(u'\n')));

    // A request for 5 pieces and 2 dozen; the approver lowers them to 3 and 1,
    // is told that one number per item carries 1 to each line, and approves that.
    const int dozen = Env::unitIndex(item, QStringLiteral("Dozen"));
    StockItemLoader requestForm(env.catalogue, env.session, &env.notifier, WarehouseKey::WarehouseName);
    requestForm.loadStockData();
    QTRY_VERIFY(!requestForm.isLoading());
    QCOMPARE(requestForm.find(item.itemCode).availableStock, held[till]);
    const StockRequestService forms(env.api, env.session, env.session.base, &env.catalogue);
    QVERIFY(QCoro::waitFor(forms.createMaterialRequest(materialRequestBody(
                               {MaterialRequestItem{item.itemCode, 5, item.stockUom, 1, item.stockUom},
                                MaterialRequestItem{item.itemCode, 2, item.uomDetails.at(dozen).uom,
                                                    item.uomDetails.at(dozen).conversionFactor, item.stockUom}},
                               env.session.center)))
                .ok);
    const MaterialRequest asked = env.requests().last();
    QCOMPARE(asked.items.size(), 2);
    QCOMPARE(MaterialRequestApproval::initialFields(asked), QStringList({"5", "2"}));
    const QStringList typed{"3", "1"};
    QVERIFY(!MaterialRequestApproval::check(asked, typed, store));
    const QList<MaterialRequestApproval::SplitItem> split = MaterialRequestApproval::splitItems(asked, typed);
    QCOMPARE(split.size(), 1);
    QCOMPARE(split.first().carried, 1);
    const MaterialRequestOutcome approved = env.approve(asked, store, MaterialRequestApproval::carriedFields(asked, typed));
    QVERIFY2(approved.ok, qPrintable(approved.errorText));
    const double reduced = 1 + 12;
    held[till] += reduced;
    held[store] -= reduced;
    const QString approval = server.state<SampleMaterialTransfers>().made.last().toObject().value("name").toString();
    off = screens.followTheBooks();
    QVERIFY2(off.isEmpty(), qPrintable(off.join(u'\n')));

    // A dozen to the shop floor.
    QVERIFY(env.transfer(item.itemCode, 1, QStringLiteral("Dozen"), till, floor).ok);
    held[till] -= 12;
    held[floor] += 12;
    off = screens.followTheBooks();
    QVERIFY2(off.isEmpty(), qPrintable(off.join(u'\n')));

    // Two sales rung up at the administrator's till and credited to Amina.
    // The server keeps them as made by the administrator and credited to
    // Amina; they leave the administrator's own list for Amina's, which
    // offers her their actions.
    const SampleBackend::Account &other = SampleBackend::accounts().at(2);
    const QString amina = QString::fromLatin1(other.user);
    const double rate = item.uomDetails.first().price;
    Till counter(env);
    QCOMPARE(counter.sell(kWalkIn, {{item, 3}}, {{QStringLiteral("Cash"), 3 * rate, {}}}, amina).kind,
             CheckoutOutcome::Kind::Posted);
    const QString kept = sampleInvoices(server).posted.last().name;
    QCOMPARE(counter.sell(kWalkIn, {{item, 2}}, {{QStringLiteral("Cash"), 2 * rate, {}}}, amina).kind,
             CheckoutOutcome::Kind::Posted);
    const QString sale = sampleInvoices(server).posted.last().name;
    held[till] -= 3 + 2;
    for (const QString &name : {kept, sale}) {
        const QJsonObject stored = byName(sampleSalesRecords(server).users.value(kDemo).sales, QStringLiteral("name"), name);
        QCOMPARE(stored.value("owner").toString(), kDemo);
        QCOMPARE(stored.value("custom_user").toString(), amina);
    }
    off = screens.followTheBooks();
    QVERIFY2(off.isEmpty(), qPrintable(off.join(u'\n')));

    FixedSession aminaSession;
    aminaSession.base = env.session.base;
    aminaSession.creds = {QString::fromLatin1(other.apiKey), QString::fromLatin1(other.apiSecret),
                          QString::fromLatin1(other.sessionId)};
    aminaSession.user = amina;
    aminaSession.name = QString::fromLatin1(other.fullName);
    aminaSession.center = QString::fromLatin1(other.costCenter);
    ApiClient aminaApi(env.nam, env.clock, &aminaSession);
    SalesWorkspace hers(aminaApi, env.clock, env.notifier);
    hers.follow(env.sales);
    QCoro::waitFor(hers.open(SalesIdentity{amina, aminaSession.name, QString::fromLatin1(other.userType), aminaSession.center}));
    QVERIFY(!hers.isTeamView() && hers.lastLoadSucceeded());
    const QString manager = QString::fromLatin1(SampleBackend::accounts().at(1).user);
    for (const QString &name : {kept, sale}) {
        QVERIFY2(byName(recordMaps(screens.own().allInvoices()), QStringLiteral("name"), name).isEmpty(), qPrintable(name));
        const QJsonObject listed = byName(recordMaps(hers.allInvoices()), QStringLiteral("name"), name);
        QCOMPARE(listed.value("actual_owner").toString(), amina);
        QCOMPARE(listed.value("status").toString(), QStringLiteral("Paid"));
        QVERIFY(InvoiceFigures::offersActionsTo(listed, amina));
        QVERIFY(InvoiceFigures::offersActionsTo(listed, kDemo));
        QVERIFY(!InvoiceFigures::offersActionsTo(listed, manager));
    }

    // With her own session she takes one piece of the first back and voids the second.
    SalesRecordActions aminaActions(aminaApi, env.clock, env.notifier, hers, &env.catalogue, env.customers.get(), &env.sales);
    const ActionError backOne = QCoro::waitFor(
        aminaActions.createSalesReturn(kept, QJsonArray{QJsonObject{{"item_code", item.itemCode}, {"qty", 1}, {"rate", rate}}}));
    QVERIFY2(!backOne, qPrintable(backOne.value_or(QString())));
    held[till] += 1;
    off = screens.followTheBooks();
    QVERIFY2(off.isEmpty(), qPrintable(off.join(u'\n')));
    const ActionError voided = QCoro::waitFor(aminaActions.cancelInvoice(sale));
    QVERIFY2(!voided, qPrintable(voided.value_or(QString())));
    held[till] += 2;
    off = screens.followTheBooks();
    QVERIFY2(off.isEmpty(), qPrintable(off.join(u'\n')));
    QCOMPARE(byName(recordMaps(hers.allInvoices()), QStringLiteral("name"), kept).value("status").toString(),
             QStringLiteral("Partially Returned"));
    QCOMPARE(hers.returnsByInvoice().value(kept).size(), 1);

    // Money: the dashboard, the statement and its ledger say what the server's books say.
    const std::optional<SupplierStatement> after = statement();
    QVERIFY(after);
    const SupplierLedger ledger = SupplierLedger::process(after->data, after->invoices, after->payments);
    QCOMPARE(booked(supplier.supplierName), 0.0);
    QCOMPARE(screens.dashboard().balanceOf(supplier), 0.0);
    SupplierRankModel tiles; // the dashboard's supplier cards: settled reads as no longer payable
    tiles.setSuppliers(screens.dashboard().suppliers(), screens.dashboard().supplierBalances(), QString());
    for (int row = 0; row < tiles.rowCount(); ++row)
        if (tiles.supplier(row).supplierName == supplier.supplierName)
            QVERIFY(!tiles.index(row).data(SupplierRankModel::PayableRole).toBool());
    QVERIFY(!after->needsPayment());
    QCOMPARE(after->outstandingAmount, 0.0);
    QCOMPARE(ledger.closingBalance, 0.0);
    QCOMPARE(ledger.totalPayments - after->totalPaidAmount, 0.0);
    QCOMPARE(ledger.totalPurchases, after->grandTotalAmount);

    // Stock: every warehouse as the server holds it is what the day moved, and
    // what the open inventory and ledger show (above); the approval moved
    // exactly what was approved: a row per line, a piece and a dozen.
    for (const QString &w : warehouses)
        QCOMPARE(SampleShop::stockOf(server, item.itemCode, w), held[w]);
    QHash<QString, QList<double>> approvalRows;
    for (const StockLedgerEntry &row : screens.ledger().allEntries())
        if (row.voucherNo == approval)
            approvalRows[row.warehouse].prepend(row.actualQty);
    QCOMPARE(approvalRows.value(till), (QList<double>{1, 12}));
    QCOMPARE(approvalRows.value(store), (QList<double>{-1, -12}));

    // The forms opened now read the same figures.
    StockItemLoader requestedAgain(env.catalogue, env.session, &env.notifier, WarehouseKey::WarehouseName);
    requestedAgain.loadStockData();
    QTRY_VERIFY(!requestedAgain.isLoading());
    QCOMPARE(requestedAgain.find(item.itemCode).availableStock, held[till]);
    StockItemLoader transferForm(env.catalogue, env.session, &env.notifier, WarehouseKey::Name);
    transferForm.loadStockData();
    QTRY_VERIFY(!transferForm.isLoading());
    for (const QString &w : {store, floor})
        QCOMPARE(transferForm.find(item.itemCode).stockIn(StockSource{w}).value_or(-1), held[w]);
    // The till's stock is the item's own figure (the request form's above):
    // the warehouse lists do not name the till, and a transfer out of it
    // shows no figure rather than another warehouse's.
    QVERIFY(!transferForm.find(item.itemCode).stockIn(StockSource{till}));

    // Sales. The server's report files each sale under a user and names in
    // custom_user whom it is credited to; a voided sale counts for nobody.
    const ApiReply report = QCoro::waitFor(SalesWorkspaceApi(env.api).ownerSummary(today, today));
    const QJsonObject data = QJsonDocument::fromJson(report.body).object().value("message").toObject().value("data").toObject();
    QHash<QString, double> credited;
    QHash<QString, double> returned;
    bool voidedListed = false;
    for (const QString &key : data.keys()) {
        double filed = 0;
        for (const QJsonValue &v : data.value(key).toObject().value("sales").toArray()) {
            const QJsonObject s = v.toObject();
            voidedListed = voidedListed || (s.value("name").toString() == sale && s.value("status").toString() == "Cancelled");
            if (s.value("status").toString() == QLatin1String("Cancelled"))
                continue;
            const QString to = s.value("custom_user").toString().isEmpty() ? key : s.value("custom_user").toString();
            const double total = s.value("grand_total").toDouble();
            if (s.value("is_return").toInt() == 1) {
                returned[to] -= total;
            } else {
                credited[to] += total;
                filed += total;
            }
        }
        QCOMPARE(filed, data.value(key).toObject().value("total_sales").toDouble()); // the report's totals are its lists'
    }
    QVERIFY(voidedListed);

    // The team view that stayed open: every user's summary and the cost centre's card.
    const SalesWorkspace &team = screens.team();
    QVERIFY(team.isTeamView());
    QCOMPARE(byName(recordMaps(team.invoicesByUser().value(amina)), QStringLiteral("name"), sale).value("status").toString(),
             QStringLiteral("Cancelled"));
    for (const UserSummary &s : team.userSummaries()) {
        QVERIFY2(s.totalSales == credited.value(s.email), qPrintable(s.email));
        QVERIFY2(s.totalReturns == returned.value(s.email), qPrintable(s.email));
    }
    const CostCenterSummary *centre = team.costCenterSummaries().find(env.session.center);
    QVERIFY(centre);
    double centreSales = 0;
    for (const QString &user : centre->users)
        centreSales += credited.value(user);
    QCOMPARE(TeamRules::costCenterFigures(env.session.center, *centre, team.excessCashByCostCenter(), team.invoicesByUser(),
                                          team.paymentsByUser(), team.expensesByUser())
                 .sales,
             centreSales);

    // The administrator in the own view that stayed open, and Amina in hers:
    // the team's tile and card, the own view's cards, status breakdown and
    // sales summary, and the team's sales summary.
    for (const auto &[who, own] : {std::pair{&SampleBackend::accounts().at(0), &screens.own()}, {&other, &hers}}) {
        const QString user = QString::fromLatin1(who->user);
        const double sales = credited.value(user);
        const double net = sales - returned.value(user);
        const UserSummary *inTeam = team.userSummaryByEmail(user);
        QVERIFY2(inTeam, qPrintable(user));
        const std::optional<TeamUserTile> tile = TeamRules::userTile(user, team.userSummaries(), team.excessCashEntries(),
                                                                     team.invoicesByUser(), team.paymentsByUser(),
                                                                     team.expensesByUser());
        QVERIFY2(tile, qPrintable(user));
        QCOMPARE(tile->summary.totalSales, sales);
        QCOMPARE(tile->summary.netSales, net);
        // The user card, the status breakdown and the sales summary add up
        // the sales as they stand after what came back: the net sales.
        QCOMPARE(TeamRules::userCardFigures(*inTeam, team.getFilteredUserInvoices(user), team.paymentsByUser().value(user)).totalSales,
                 net);
        QJsonObject listed;
        for (const QJsonObject &u : SalesSummary::userMaps(team.userSummaries()))
            if (SalesSummary::userKey(u) == user)
                listed = u;
        QCOMPARE(SalesSummary::calculateUserTotals(listed, team.invoicesByUser()).total, net);

        QVERIFY(!own->isTeamView() && own->lastLoadSucceeded());
        const UserSummary *mine = own->userSummaryByEmail(user);
        QVERIFY(mine);
        QCOMPARE(mine->totalSales, sales);
        for (const auto &[what, shown, inTeamView] :
             {std::tuple{"paid", mine->totalPaidSales, inTeam->totalPaidSales},
              {"credit", mine->totalCreditSales, inTeam->totalCreditSales},
              {"returns", mine->totalReturns, inTeam->totalReturns},
              {"payments", mine->totalPayments, inTeam->totalPayments}})
            QVERIFY2(shown == inTeamView, qPrintable(user + u' ' + QLatin1String(what)));
        QCOMPARE(own->rangeTotals().sales, sales);
        QCOMPARE(own->summaryTotals().sales, sales);
        double breakdown = 0;
        for (const QString &status : own->statusAmounts().keys())
            breakdown += own->statusAmounts().value(status);
        QCOMPARE(breakdown, net);
        SalesRecordsByUser ownList;
        ownList[user] = own->filteredInvoices();
        QCOMPARE(SalesSummary::calculateUserTotals(SalesSummary::ownViewUser(user, own->userFullName()), ownList).total, net);
    }
}

// A day at the counter: a split payment with change, a sale queued while the
// line is down and sent when it is back, and a credit sale paid in part at
// Receive Payment and the rest with Pay Now. Each mode is booked with the money
// that came in by it, and the screens left open all day (the balances list,
// the own and team views, the inventory and the ledger) follow every step.
void TestSampleShopDay::theCounterIsBookedAsItHappenedOnEveryOpenScreen()
{
    Env env(true);
    env.clock.setAutoAdvance(true);
    env.session.center = QString::fromLatin1(SampleShop::kCostCenter);
    SampleBackend &server = *env.backend;
    const QList<ItemRecord> shelf = env.shelf(2);
    QCOMPARE(shelf.size(), 2);
    const ItemRecord &a = shelf.at(0);
    const ItemRecord &b = shelf.at(1);
    const double rateA = a.uomDetails.first().price;
    const double rateB = b.uomDetails.first().price;
    const QString debtor = env.settledCustomer();
    QVERIFY(!debtor.isEmpty());
    const double owedBefore = sampleCustomers(server).find(debtor)->balanceUntil(env.clock.today());
    auto stored = [&server](const QString &name) {
        return byName(sampleSalesRecords(server).users.value(kDemo).sales, QStringLiteral("name"), name);
    };

    OpenScreens screens(env, {a.itemCode, b.itemCode}, {debtor, kWalkIn});
    screens.open();
    QStringList off = screens.followTheBooks();
    QVERIFY2(off.isEmpty(), qPrintable(off.join(u'\n')));
    const double paidSalesBefore = screens.own().userSummaryByEmail(kDemo)->totalPaidSales;
    Till counter(env);

    // Two of a, paid with UGX 1,000 in cash and the whole total by mobile money
    // and bank: the UGX 1,000 change came out of the cash drawer.
    const double total = 2 * rateA;
    const double mobile = std::floor(total / 2);
    const CheckoutOutcome split = counter.sell(kWalkIn, {{a, 2}},
                                               {{QStringLiteral("Cash"), 1000, {}},
                                                {QStringLiteral("Mobile Money"), mobile, QStringLiteral("MM-301")},
                                                {QStringLiteral("Bank"), total - mobile, QStringLiteral("BK-17")}});
    QCOMPARE(split.kind, CheckoutOutcome::Kind::Posted);
    QCOMPARE(counter.changeShown, QList<double>{1000});
    // The server's payments per mode are the money that came in by each:
    // nothing in cash, and they add up to what was paid.
    const QJsonObject splitSale = stored(split.record.value("invoice_name").toString());
    QCOMPARE(splitSale.value("paid_amount").toDouble(), total);
    const QList<std::pair<QString, double>> perMode{{"Cash", 0}, {"Mobile Money", mobile}, {"Bank", total - mobile}};
    const QJsonArray booked = splitSale.value("payments").toArray();
    QCOMPARE(booked.size(), perMode.size());
    for (qsizetype i = 0; i < perMode.size(); ++i) {
        QCOMPARE(booked.at(i).toObject().value("mode_of_payment").toString(), perMode.at(i).first);
        QCOMPARE(booked.at(i).toObject().value("amount").toDouble(), perMode.at(i).second);
    }
    // The receipt: each mode as booked, the amount tendered and the change.
    const PharmacyReceipt receipt = counter.lastReceipt();
    QCOMPARE(receipt.payments.size(), perMode.size());
    for (qsizetype i = 0; i < perMode.size(); ++i) {
        QCOMPARE(receipt.payments.at(i).mode, perMode.at(i).first);
        QCOMPARE(receipt.payments.at(i).amount, perMode.at(i).second);
    }
    QCOMPARE(receipt.paidAmount, total + 1000);
    QCOMPARE(receipt.changeAmount, 1000.0);
    off = screens.followTheBooks();
    QVERIFY2(off.isEmpty(), qPrintable(off.join(u'\n')));
    // The own view counts as paid what was booked, not what was tendered.
    QCOMPARE(screens.own().userSummaryByEmail(kDemo)->totalPaidSales, paidSalesBefore + total);

    // A sale while the line is down waits in the queue and changes nothing;
    // when the line is back the queue sends it, and the open screens show it.
    env.probe.setOnline(false);
    QCOMPARE(counter.sell(kWalkIn, {{b, 1}}, {{QStringLiteral("Cash"), rateB, {}}}).kind, CheckoutOutcome::Kind::Queued);
    env.probe.setOnline(true);
    const PendingQueue::SyncSummary sent = QCoro::waitFor(env.queue.syncPendingTransactions());
    QCOMPARE(sent.succeeded, 1);
    off = screens.followTheBooks();
    QVERIFY2(off.isEmpty(), qPrintable(off.join(u'\n')));

    // Three of b on credit: the balances list opened before the sale, the own
    // view and the customer's statement read what the server now holds.
    const double creditTotal = 3 * rateB;
    const CheckoutOutcome credit = counter.sell(debtor, {{b, 3}}, {});
    QCOMPARE(credit.kind, CheckoutOutcome::Kind::Posted);
    const QString invoice = credit.record.value("invoice_name").toString();
    QCOMPARE(stored(invoice).value("status").toString(), QStringLiteral("Unpaid"));
    off = screens.followTheBooks();
    QVERIFY2(off.isEmpty(), qPrintable(off.join(u'\n')));
    QCOMPARE(env.customers->balances().value(debtor), owedBefore + creditTotal);
    auto ownStatus = [&screens, &invoice] {
        return byName(recordMaps(screens.own().allInvoices()), QStringLiteral("name"), invoice).value("status").toString();
    };
    QCOMPARE(ownStatus(), QStringLiteral("Unpaid"));

    // The customer pays part at Receive Payment.
    const double part = std::floor(creditTotal * 0.4);
    ReceivePaymentService receive(env.api, env.session, env.notifier, env.customers.get(), &env.sales);
    QCoro::waitFor(receive.fetchCustomers());
    QCoro::waitFor(receive.fetchPaymentOptions());
    receive.filterCustomers(debtor);
    receive.selectCustomer(0);
    QCOMPARE(receive.selectedCustomer()->customerName, debtor);
    receive.setSelectedPaymentMode(QStringLiteral("Cash"));
    QCOMPARE(QCoro::waitFor(receive.postPayment({{}, QString::number(part), env.clock.today().toString(Qt::ISODate), {}, {}}))
                 .outcome,
             ReceivePaymentService::PaymentOutcome::Posted);
    off = screens.followTheBooks();
    QVERIFY2(off.isEmpty(), qPrintable(off.join(u'\n')));
    QCOMPARE(env.customers->balances().value(debtor), owedBefore + creditTotal - part);
    QCOMPARE(ownStatus(), QStringLiteral("Partly Paid"));

    // The rest with Pay Now on the invoice in the own view.
    SalesRecordActions sheet(env.api, env.clock, env.notifier, screens.own(), &env.catalogue, env.customers.get(), &env.sales);
    const double rest = byName(recordMaps(screens.own().allInvoices()), QStringLiteral("name"), invoice)
                            .value("outstanding_amount")
                            .toDouble();
    QCOMPARE(rest, creditTotal - part);
    const ActionError payNow = QCoro::waitFor(sheet.payFromDialog(invoice, QStringLiteral("Mobile Money"), rest, QStringLiteral("MM-302")));
    QVERIFY2(!payNow, qPrintable(payNow.value_or(QString())));
    off = screens.followTheBooks();
    QVERIFY2(off.isEmpty(), qPrintable(off.join(u'\n')));
    QCOMPARE(env.customers->balances().value(debtor), owedBefore);
    QCOMPARE(ownStatus(), QStringLiteral("Paid"));

    // The customer's statement of the day agrees with the balances list.
    const CustomerAccountsService::StatementLoad day = env.statementOfToday(debtor);
    QVERIFY(day.ok());
    QCOMPARE(byName(day.invoices, QStringLiteral("invoice_name"), invoice).value("status").toString(), QStringLiteral("Paid"));
    QCOMPARE(day.payments.size(), 2);
    QCOMPARE(StatementLedger::process(day.message).closingBalance, env.customers->balances().value(debtor));

    // The own view's sales summary: the day's sales, all of them paid.
    SalesRecordsByUser mine;
    mine[kDemo] = screens.own().filteredInvoices();
    const SalesSummaryUserTotals summary = SalesSummary::calculateUserTotals(SalesSummary::ownViewUser(kDemo, screens.own().userFullName()), mine);
    QCOMPARE(summary.total, screens.own().userSummaryByEmail(kDemo)->totalSales - screens.own().userSummaryByEmail(kDemo)->totalReturns);
    QCOMPARE(summary.credit, screens.own().userSummaryByEmail(kDemo)->totalCreditSales);
}

void TestSampleShopDay::voidedSaleIsMarkedAndTheCountsSayWhatTheyCount()
{
    Env env;
    const QList<ItemRecord> shelf = env.shelf(1);
    QCOMPARE(shelf.size(), 1);
    const ItemRecord &a = shelf.first();
    const double rate = a.uomDetails.first().price;
    // Four cash sales; one item of the first comes back; the last is voided.
    QStringList sold;
    for (int i = 0; i < 4; ++i)
        sold << env.sell(kWalkIn, {{a, 2}}, {{QStringLiteral("Cash"), 2 * rate, {}}});
    QVERIFY(!sold.contains(QString()));
    const ActionError returned = QCoro::waitFor(env.actions->createSalesReturn(
        sold.at(0), QJsonArray{QJsonObject{{"item_code", a.itemCode}, {"qty", 1}, {"rate", rate}}}));
    QVERIFY2(!returned, qPrintable(returned.value_or(QString())));
    QVERIFY(!QCoro::waitFor(env.actions->cancelInvoice(sold.at(3))));

    QCoro::waitFor(env.ws->open(SalesIdentity{kDemo, env.session.name, QStringLiteral("User"), QString()}));
    QVERIFY(env.ws->lastLoadSucceeded());
    QCOMPARE(env.ws->filteredInvoices().size(), 5); // the four sales and the return

    // The list's header and the status chip "All" count the three sales that stand;
    // the header names the voided one the list shows beside them.
    QCOMPARE(env.ws->summaryInvoiceCount(), 3);
    QCOMPARE(SalesRecordListModel::headerInvoiceCount(env.ws->filteredInvoices()), 3);
    QVERIFY2(SalesRecordListModel::headerLine(env.ws->filteredInvoices(), env.ws->filteredPayments())
                 .startsWith(QStringLiteral("3 invoices, 1 cancelled, ")),
             qPrintable(SalesRecordListModel::headerLine(env.ws->filteredInvoices(), env.ws->filteredPayments())));

    // The sales summary, as the export hands it over: its count holds the
    // return, leaves the void out, and says both.
    SalesSummaryInputs in;
    in.startDate = env.ws->fromDate();
    in.endDate = env.ws->toDate();
    in.users = {SalesSummary::ownViewUser(env.ws->userEmail(), env.ws->userFullName())};
    in.invoicesByUser[SalesSummary::userKey(in.users.first())] = env.ws->filteredInvoices();
    const SalesSummaryOverallTotals totals = SalesSummary::calculateOverallTotals(in.users, in.invoicesByUser);
    const SalesSummaryInvoiceMix mix = SalesSummary::invoiceMix(in.users, in.invoicesByUser);
    QCOMPARE(totals.totalInvoices, 4);
    QCOMPARE(mix, (SalesSummaryInvoiceMix{1, 1}));
    QCOMPARE(totals.totalInvoices - mix.returns, env.ws->summaryInvoiceCount());
    QCOMPARE(SalesSummary::invoicesNote(mix), QStringLiteral("incl. 1 return, 1 cancelled not counted"));
    const UserSummary *me = env.ws->userSummaryByEmail(kDemo);
    QVERIFY(me);
    QCOMPARE(totals.totalSales, me->totalSales - me->totalReturns);

    // Its page marks the voided sale among the rows that add up to the total.
    if (!PdfTools::available())
        QSKIP("poppler-utils is not installed (scripts/install-deps installs it)");
    QTemporaryDir dir;
    const QStringList lines = PdfTools::writeAndRead(
        dir.filePath(QStringLiteral("summary.pdf")),
        SalesSummaryDocument(in, env.clock.now(), TestDocumentColours::make()).toPdf());
    const QString all = lines.join(u'\n');
    QVERIFY2(lines.join(u' ').contains(QStringLiteral("UGX 0 4 incl. 1 return, 1 cancelled not counted")), qPrintable(all));
    // Under the voided sale's amount, and under no other (the cells of a row may wrap).
    const QStringList marked = lines.filter(QStringLiteral("counted)"));
    QVERIFY2(marked.size() == 1, qPrintable(all));
    const qsizetype mark = lines.indexOf(marked.first());
    for (const QString &name : sold) {
        const qsizetype at = lines.indexOf(QRegularExpression(QRegularExpression::escape(name) + QStringLiteral(" .*")));
        qsizetype next = at + 1;
        while (next < lines.size() && !lines.at(next).startsWith(QStringLiteral("ACC-")) && !lines.at(next).startsWith(QStringLiteral("Page ")))
            ++next;
        QVERIFY2(at >= 0, qPrintable(name + u'\n' + all));
        QCOMPARE(mark >= at && mark < next, name == sold.at(3));
    }
}

void TestSampleShopDay::eachRoleSignsIn_data()
{
    QTest::addColumn<int>("account");
    QTest::addColumn<QString>("userType");
    QTest::newRow("administrator") << 0 << "Admin";
    QTest::newRow("manager") << 1 << "Manager";
    QTest::newRow("team member") << 2 << "User";
}

// Each account signs in with its own session and role, and what it records is filed under its own name.
void TestSampleShopDay::eachRoleSignsIn()
{
    QFETCH(int, account);
    QFETCH(QString, userType);
    Env env;
    const SampleBackend::Account &who = SampleBackend::accounts().at(account);

    ApiRequest login = ApiRequest::post(
        QStringLiteral("auth.login"),
        QJsonObject{{"usr", QString::fromLatin1(who.user)}, {"pwd", QString::fromLatin1(who.password)}}, CredentialStyle::None);
    const QJsonObject answer = QCoro::waitFor(env.api.send(std::move(login))).message().toObject();
    QCOMPARE(answer.value("success_key").toInt(), 1);
    QCOMPARE(answer.value("user_type").toString(), userType);
    QCOMPARE(answer.value("full_name").toString(), QString::fromLatin1(who.fullName));

    env.session.creds = {answer.value("api_key").toString(), answer.value("api_secret").toString(),
                         answer.value("sid").toString()};
    const ExcessCashPost::Outcome excess = QCoro::waitFor(ExcessCashPost::post(env.api, 2500, env.clock.today()));
    QVERIFY(excess.posted());
    QCOMPARE(sampleSalesRecords(*env.backend).excessCash.last().value("user").toString(), QString::fromLatin1(who.user));

    // Another account's password is refused.
    const SampleBackend::Account &other = SampleBackend::accounts().at((account + 1) % SampleBackend::accounts().size());
    ApiRequest wrong = ApiRequest::post(
        QStringLiteral("auth.login"),
        QJsonObject{{"usr", QString::fromLatin1(who.user)}, {"pwd", QString::fromLatin1(other.password)}}, CredentialStyle::None);
    QCOMPARE(QCoro::waitFor(env.api.send(std::move(wrong))).message().toObject().value("success_key").toInt(), 0);
}

// A purchase, a sale, a return, a transfer and an approved request in Dozen
// each move twelve of the stock unit per dozen, and the catalogue and the
// ledger show the same figure after every one.
void TestSampleShopDay::everyMoveCountsInStockUnits()
{
    Env env(true);
    const ItemRecord item = env.dozenItem();
    QVERIFY(!item.itemCode.isEmpty());
    const int dozen = Env::unitIndex(item, QStringLiteral("Dozen"));
    QCOMPARE(item.uomDetails.at(dozen).conversionFactor, 12.0);
    const QString till = QString::fromLatin1(SampleShop::kTillWarehouse);
    const QString floor = QString::fromLatin1(SampleShop::kWarehouses[2]);
    double atTill = env.tillStock(item.itemCode);
    double onFloor = env.catalogueStock(item.itemCode, floor);
    auto agrees = [&] {
        return env.tillStock(item.itemCode) == atTill && env.catalogueStock(item.itemCode, floor) == onFloor
            && env.ledgerBalance(item.itemCode, till) == std::optional<double>(atTill)
            && env.ledgerBalance(item.itemCode, floor).value_or(0.0) == onFloor;
    };

    // 2 Dozen bought.
    QVERIFY(env.purchase(item, 2, QStringLiteral("Dozen"), 9000));
    atTill += 24;
    QVERIFY(agrees());

    // 1 Dozen sold, then returned.
    const QString sale = env.sell(kWalkIn, {{item, 1, dozen}},
                                  {{QStringLiteral("Cash"), item.uomDetails.at(dozen).price, {}}});
    QVERIFY2(!sale.isEmpty(), qPrintable(env.lastPost.error));
    atTill -= 12;
    QVERIFY(agrees());
    const ActionError returned = QCoro::waitFor(env.actions->createSalesReturn(
        sale, QJsonArray{QJsonObject{{"item_code", item.itemCode}, {"qty", 1}, {"rate", item.uomDetails.at(dozen).price}}}));
    QVERIFY2(!returned, qPrintable(returned.value_or(QString())));
    atTill += 12;
    QVERIFY(agrees());

    // 1 Dozen to the shop floor, and back through an approved request.
    QVERIFY(env.transfer(item.itemCode, 1, QStringLiteral("Dozen"), till, floor).ok);
    atTill -= 12;
    onFloor += 12;
    QVERIFY(agrees());
    const QString asked = env.request(item, 1, dozen);
    QVERIFY(!asked.isEmpty());
    const MaterialRequestOutcome approved = env.approve(asked, floor);
    QVERIFY2(approved.ok, qPrintable(approved.errorText));
    atTill += 12;
    onFloor -= 12;
    QVERIFY(agrees());
}

// The catalogue, the ledger and the warehouse list read one stock table: every
// warehouse's newest ledger balance is the catalogue's figure, a transfer
// shows at once among the other warehouses, each warehouse is listed once and
// no ledger row lies after the server's now.
void TestSampleShopDay::oneStockTableBehindEveryList()
{
    Env env(true);
    QStringList names;
    for (const MaterialRequestWarehouse &w : env.warehouses())
        names << w.name;
    QCOMPARE(QSet<QString>(names.cbegin(), names.cend()).size(), names.size());
    for (const char *w : SampleShop::kWarehouses)
        QVERIFY(names.contains(QString::fromLatin1(w)));

    const QList<StockLedgerEntry> rows = env.ledger();
    QVERIFY(rows.size() > 20);
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QSet<QString> seen;
    for (const StockLedgerEntry &row : rows) {
        QVERIFY2((row.postingDate + u' ' + row.postingTime).left(19) <= now, qPrintable(row.postingDate + u' ' + row.postingTime));
        QVERIFY2(row.qtyAfterTransaction >= 0, qPrintable(row.itemCode + u' ' + row.warehouse));
        // Newest first: the first row of an item and warehouse is its balance now.
        if (seen.contains(row.itemCode + row.warehouse))
            continue;
        seen.insert(row.itemCode + row.warehouse);
        QVERIFY2(env.catalogueStock(row.itemCode, row.warehouse) == row.qtyAfterTransaction,
                 qPrintable(row.itemCode + u' ' + row.warehouse));
    }

    // An item moved to the shop floor is listed there.
    const ItemRecord item = env.shelf(1).first();
    const QString floor = QString::fromLatin1(SampleShop::kWarehouses[2]);
    const double before = env.catalogueStock(item.itemCode, floor);
    QVERIFY(env.transfer(item.itemCode, 5, item.stockUom, QString::fromLatin1(SampleShop::kTillWarehouse), floor).ok);
    QCOMPARE(env.catalogueStock(item.itemCode, floor), before + 5);
    QCOMPARE(env.ledgerBalance(item.itemCode, floor), std::optional<double>(before + 5));
}

// A sale, a transfer or an approval that would take a warehouse below zero is
// refused with the server's text, and nothing moves.
void TestSampleShopDay::movesBelowZeroAreRefused()
{
    Env env(true);
    const ItemRecord item = env.shelf(1).first();
    const QString till = QString::fromLatin1(SampleShop::kTillWarehouse);
    const QString store = QString::fromLatin1(SampleShop::kWarehouses[1]);
    const double atTill = env.tillStock(item.itemCode);
    const double inStore = env.catalogueStock(item.itemCode, store);
    const qint64 tooMany = static_cast<qint64>(atTill) + 1;

    QVERIFY(env.sell(kWalkIn, {{item, tooMany}}, {}).isEmpty());
    QVERIFY2(env.lastPost.error.startsWith(QStringLiteral("Insufficient Stock: 1 units of \"%1\"").arg(item.itemName)),
             qPrintable(env.lastPost.error));
    const StockPostOutcome transfer = env.transfer(item.itemCode, tooMany, item.stockUom, till, store);
    QVERIFY(!transfer.ok);
    QVERIFY2(transfer.text.contains(QStringLiteral("needed in Warehouse")) && !transfer.text.contains(u'<'),
             qPrintable(transfer.text));

    const QString asked = env.request(item, static_cast<qint64>(inStore) + 1, 0);
    QVERIFY(!asked.isEmpty());
    const MaterialRequestOutcome approved = env.approve(asked, store);
    QVERIFY(!approved.ok);
    QVERIFY2(approved.errorText.contains(QStringLiteral("needed in Warehouse")) && !approved.errorText.contains(u'<'),
             qPrintable(approved.errorText));
    QVERIFY(env.requestNamed(asked).isPending());

    QCOMPARE(env.tillStock(item.itemCode), atTill);
    QCOMPARE(env.catalogueStock(item.itemCode, store), inStore);
    QCOMPARE(env.ledgerBalance(item.itemCode, till), std::optional<double>(atTill));
}

// What the dashboard says the shop owes a supplier is what the statement and
// its ledger end at, before and after a payment against an invoice and a
// direct one.
void TestSampleShopDay::supplierPaymentsMoveEveryBalance()
{
    Env env(true);
    auto agree = [&env](const QString &supplier) {
        const double owed = env.supplierBalances().value(supplier);
        const std::optional<SupplierStatement> statement = env.supplierStatement(supplier);
        if (!statement)
            return false;
        const SupplierLedger ledger = SupplierLedger::process(statement->data, statement->invoices, statement->payments);
        return -statement->outstandingAmount == owed && -ledger.closingBalance == owed;
    };
    const SamplePurchasing &purchasing = SamplePurchasing::of(*env.backend);
    for (const QString &supplier : purchasing.suppliers)
        QVERIFY2(agree(supplier), qPrintable(supplier));

    QString supplier;
    QString invoice;
    for (const QJsonValue &v : purchasing.invoices) {
        const QJsonObject inv = v.toObject();
        if (inv.value("grand_total").toDouble() > inv.value("paid_amount").toDouble() && invoice.isEmpty()) {
            supplier = inv.value("supplier").toString();
            invoice = inv.value("invoice_name").toString();
        }
    }
    QVERIFY(!invoice.isEmpty());
    const double before = env.supplierBalances().value(supplier);
    QVERIFY(env.paySupplier(false, invoice, 1000));
    QCOMPARE(env.supplierBalances().value(supplier), before - 1000);
    QVERIFY(agree(supplier));
    QVERIFY(env.paySupplier(true, supplier, 2500));
    QCOMPARE(env.supplierBalances().value(supplier), before - 3500);
    QVERIFY(agree(supplier));
}

// A purchase paid as it is made is a payment of the supplier's books like
// any other: the statement counts it among its payments, lists it in its
// payments tab and its ledger preview, each once, and all end at the balance
// the dashboard shows. The statement is read first, as a shop that has it
// open reads it, before the purchase joins the books.
void TestSampleShopDay::aPurchasePaidWhenMadeIsAPaymentOfItsStatement()
{
    Env env(true);
    const QString supplier = SamplePurchasing::of(*env.backend).suppliers.first();
    const std::optional<SupplierStatement> before = env.supplierStatement(supplier);
    QVERIFY(before);
    const double owedBefore = env.supplierBalances().value(supplier);

    const ItemRecord item = env.shelf(1).first();
    const double paid = 100000.25;
    const EditablePurchaseItem line{item.itemCode, item.itemName, 4, 50000.25, 200001.0, item.stockUom, std::nullopt};
    PurchasePayment payment;
    payment.status = QStringLiteral("paid");
    payment.mode = QStringLiteral("Cash");
    payment.amount = paid;
    ApiRequest request = NewPurchase::buildRequest(
        env.session.base, env.session.creds,
        NewPurchase::buildBody(Supplier{supplier, supplier}, env.clock.today(), {line}, payment));
    QVERIFY(QCoro::waitFor(NewPurchase::submit(env.api, std::move(request), &env.catalogue, &env.purchases)).ok);
    const QString invoice = SamplePurchasing::of(*env.backend).invoices.last().toObject().value("invoice_name").toString();

    const std::optional<SupplierStatement> after = env.supplierStatement(supplier);
    QVERIFY(after);
    QCOMPARE(after->payments.size(), before->payments.size() + 1);
    qsizetype listed = 0;
    for (const QJsonObject &p : after->payments)
        listed += p.value("posting_date").toString() == env.clock.today().toString(Qt::ISODate)
                && p.value("paid_amount").toDouble() == paid;
    QCOMPARE(listed, qsizetype(1));
    QCOMPARE(after->totalPaidAmount, SampleShop::cents(before->totalPaidAmount + paid));

    // The ledger preview lists the payment once, as the payments tab does.
    const SupplierLedger ledger = SupplierLedger::process(after->data, after->invoices, after->payments);
    qsizetype rows = 0;
    for (const SupplierLedgerRow &row : ledger.transactions)
        rows += row.type.startsWith(QLatin1String("PAYMENT ENTRY")) && row.debit == paid
                && row.date == env.clock.today().toString(Qt::ISODate);
    QCOMPARE(rows, qsizetype(1));
    for (const SupplierLedgerRow &row : ledger.transactions)
        QVERIFY2(row.reference != QStringLiteral("Against ") + invoice, qPrintable(row.reference));
    QCOMPARE(ledger.totalPayments, after->totalPaidAmount);

    const double owed = env.supplierBalances().value(supplier);
    QCOMPARE(owed, SampleShop::cents(owedBefore + 200001.0 - paid));
    QCOMPARE(-after->outstandingAmount, owed);
    QCOMPARE(-ledger.closingBalance, owed);
}

// A void puts the goods back, takes the sale out of the reports and the
// customer's account, and a second void is refused with the reason.
void TestSampleShopDay::voidPutsStockBackAndLeavesTheTotals()
{
    Env env;
    const ItemRecord item = env.shelf(1).first();
    const double stock = env.tillStock(item.itemCode);
    const double rate = item.uomDetails.first().price;
    const QString kept = env.sell(kWalkIn, {{item, 1}}, {{QStringLiteral("Cash"), rate, {}}});
    const QString voided = env.sell(kWalkIn, {{item, 4}}, {{QStringLiteral("Cash"), 4 * rate, {}}});
    QVERIFY(!kept.isEmpty() && !voided.isEmpty());
    QCOMPARE(env.tillStock(item.itemCode), stock - 5);

    QVERIFY(!QCoro::waitFor(env.actions->cancelInvoice(voided)));
    QCOMPARE(env.tillStock(item.itemCode), stock - 1);
    QCOMPARE(env.ledgerBalance(item.itemCode, QString::fromLatin1(SampleShop::kTillWarehouse)), std::optional<double>(stock - 1));
    QCoro::waitFor(env.ws->open(SalesIdentity{kDemo, env.session.name, QStringLiteral("Admin"), QString()}));
    QVERIFY(env.ws->lastLoadSucceeded());
    QCOMPARE(env.ws->userSummaryByEmail(kDemo)->totalSales, rate);
    // Still listed, so that the workspace shows it voided, but in no total.
    const QJsonObject listed = byName(recordMaps(env.ws->allInvoices()), QStringLiteral("name"), voided);
    QCOMPARE(listed.value(QLatin1String("status")).toString(), QStringLiteral("Cancelled"));
    const CustomerAccountsService::StatementLoad day = env.statementOfToday(kWalkIn);
    QVERIFY(day.ok());
    QCOMPARE(day.invoices.size(), 1);
    QCOMPARE(StatementLedger::process(day.message).totalInvoiced, rate);

    // Again: refused, saying why.
    QVERIFY(QCoro::waitFor(env.actions->cancelInvoice(voided)));
    ApiRequest again = ApiRequest::post(QStringLiteral("invoice.cancel_invoice"), QJsonObject());
    again.withQuery(QStringLiteral("name"), voided);
    const ApiReply refused = QCoro::waitFor(env.api.send(std::move(again)));
    QVERIFY(refused.httpStatus != 200);
    QVERIFY2(refused.json.object().value("exception").toString().contains(QStringLiteral("Cancelled")),
             qPrintable(QString::fromUtf8(refused.body)));
    QCOMPARE(env.tillStock(item.itemCode), stock - 1);
}

// A sale from the till is stored with the VAT the receipt printed: the
// invoice detail and the reprint read the same rows, after the discount too.
// The stock ledger values every movement of an item at what it costs the
// shop, whatever it was sold for: bought at cost, sold by the dozen, given
// back, sold and voided, moved to the shop floor.
void TestSampleShopDay::everyMoveIsValuedAtCost()
{
    Env env(true);
    const ItemRecord item = env.dozenItem();
    QVERIFY(!item.itemCode.isEmpty());
    const double cost = item.extra.value("valuation_rate").toDouble();
    QVERIFY(cost > 0 && cost < item.uomDetails.first().price);
    const int dozen = Env::unitIndex(item, QStringLiteral("Dozen"));
    const double dozenPrice = item.uomDetails.at(dozen).price;
    const QString till = QString::fromLatin1(SampleShop::kTillWarehouse);

    QVERIFY(env.purchase(item, 2, QStringLiteral("Dozen"), 12 * cost));
    const QString sale = env.sell(kWalkIn, {{item, 1, dozen}}, {{QStringLiteral("Cash"), dozenPrice, {}}});
    QVERIFY2(!sale.isEmpty(), qPrintable(env.lastPost.error));
    const ActionError returned = QCoro::waitFor(env.actions->createSalesReturn(
        sale, QJsonArray{QJsonObject{{"item_code", item.itemCode}, {"qty", 1}, {"rate", dozenPrice}}}));
    QVERIFY2(!returned, qPrintable(returned.value_or(QString())));
    const double rate = item.uomDetails.first().price;
    const QString voided = env.sell(kWalkIn, {{item, 3}}, {{QStringLiteral("Cash"), 3 * rate, {}}});
    QVERIFY(!voided.isEmpty());
    QVERIFY(!QCoro::waitFor(env.actions->cancelInvoice(voided)));
    QVERIFY(env.transfer(item.itemCode, 1, QStringLiteral("Dozen"), till, QString::fromLatin1(SampleShop::kWarehouses[2])).ok);

    const QList<StockLedgerEntry> rows = env.ledger(item.itemCode);
    QVERIFY(rows.size() >= 8);
    QStringList off;
    for (const StockLedgerEntry &row : rows) {
        if (std::abs(row.stockValueDifference - row.actualQty * cost) > 0.005)
            off << QStringLiteral("%1 %2 of %3 in %4: %5, at cost %6")
                       .arg(row.voucherType, row.voucherNo)
                       .arg(row.actualQty)
                       .arg(row.warehouse)
                       .arg(row.stockValueDifference, 0, 'f', 2)
                       .arg(row.actualQty * cost, 0, 'f', 2);
    }
    QVERIFY2(off.isEmpty(), qPrintable(off.join(u'\n')));
}

void TestSampleShopDay::aReturnPaysBackWhatItIsWorth_data()
{
    QTest::addColumn<int>("sold");     // pieces sold
    QTest::addColumn<double>("share"); // of the total paid in cash at the till
    QTest::addColumn<int>("back");     // pieces given back
    QTest::addColumn<int>("refund");   // pieces' worth paid back: what the return is worth less what was owed
    QTest::newRow("paid in cash") << 3 << 1.0 << 1 << 1;
    QTest::newRow("on credit") << 3 << 0.0 << 1 << 0;
    QTest::newRow("half paid, more back than owed") << 4 << 0.5 << 3 << 1;
}

// A return is a document of its own: it carries the money paid back, in
// cash and negative, never more than it is worth and never the sale's own
// payments; what the sale still owed is settled first.
void TestSampleShopDay::aReturnPaysBackWhatItIsWorth()
{
    QFETCH(int, sold);
    QFETCH(double, share);
    QFETCH(int, back);
    QFETCH(int, refund);
    Env env;
    const ItemRecord item = env.shelf(1).first();
    const double rate = item.uomDetails.first().price;
    const QString customer = env.settledCustomer();
    QVERIFY(!customer.isEmpty());
    QList<PaymentEntry> paid;
    if (share > 0)
        paid.append({QStringLiteral("Cash"), sold * rate * share, {}});
    const QString sale = env.sell(customer, {{item, sold}}, paid);
    QVERIFY2(!sale.isEmpty(), qPrintable(env.lastPost.error));
    const ActionError returned = QCoro::waitFor(env.actions->createSalesReturn(
        sale, QJsonArray{QJsonObject{{"item_code", item.itemCode}, {"qty", back}, {"rate", rate}}}));
    QVERIFY2(!returned, qPrintable(returned.value_or(QString())));

    QCoro::waitFor(env.ws->open(SalesIdentity{kDemo, env.session.name, QStringLiteral("Admin"), QString()}));
    QVERIFY(env.ws->lastLoadSucceeded());
    QJsonObject note;
    for (const QJsonObject &r : recordMaps(env.ws->allInvoices()))
        if (r.value("return_against").toString() == sale)
            note = r;
    QVERIFY(!note.isEmpty());
    QCOMPARE(note.value("grand_total").toDouble(), -back * rate);
    QCOMPARE(note.value("paid_amount").toDouble(), -refund * rate);
    double paidBack = 0.0;
    for (const QJsonValue &p : note.value("payments").toArray()) {
        QCOMPARE(p.toObject().value("mode_of_payment").toString(), QStringLiteral("Cash"));
        QVERIFY(p.toObject().value("amount").toDouble() < 0);
        paidBack += p.toObject().value("amount").toDouble();
    }
    QCOMPARE(paidBack, -refund * rate);
    QVERIFY(note.value("payment_entries").toArray().isEmpty());
    // The sale keeps what was paid with it.
    const QJsonObject original = byName(recordMaps(env.ws->allInvoices()), QStringLiteral("name"), sale);
    double paidAtSale = 0.0;
    for (const QJsonValue &p : original.value("payments").toArray())
        paidAtSale += p.toObject().value("amount").toDouble();
    QCOMPARE(paidAtSale, sold * rate * share);
}

void TestSampleShopDay::tillSalesKeepTheirTax()
{
    Env env;
    const QList<ItemRecord> shelf = env.shelf(2);
    const double total = 3 * shelf.at(0).uomDetails.first().price + shelf.at(1).uomDetails.first().price;
    const double discount = 1000;
    const QString name = env.sell(kWalkIn, {{shelf.at(0), 3}, {shelf.at(1), 1}},
                                  {{QStringLiteral("Cash"), total - discount, {}}}, {}, discount);
    QVERIFY(!name.isEmpty());
    const QList<TaxDetail> printed = env.lastPost.fiscal.taxRows();
    QCOMPARE(printed.size(), 1);
    QCOMPARE(printed.first().grossAmount, total - discount);

    QCoro::waitFor(env.ws->open(SalesIdentity{kDemo, env.session.name, QStringLiteral("Admin"), QString()}));
    const QJsonObject stored = byName(recordMaps(env.ws->allInvoices()), QStringLiteral("name"), name);
    QCOMPARE(stored.value("grand_total").toDouble(), total - discount);
    const InvoiceFigures::EfrisData efris = InvoiceFigures::parseEfrisData(stored);
    QVERIFY(efris.hasEfrisData);
    const QList<TaxDetail> shown = InvoiceFigures::taxDetails(efris);
    QCOMPARE(shown.size(), printed.size());
    QCOMPARE(shown.first().taxRate, printed.first().taxRate);
    QCOMPARE(shown.first().grossAmount, printed.first().grossAmount);
    QCOMPARE(shown.first().netAmount, printed.first().netAmount);
    QCOMPARE(InvoiceFigures::fiscalHeadline(stored, efris).vat, printed.first().taxAmount);
    QCOMPARE(stored.value("total_taxes_and_charges").toDouble(), printed.first().taxAmount);
}

void TestSampleShopDay::everyAccountSellsUnderItsOwnCostCentre_data()
{
    QTest::addColumn<int>("account");
    QTest::newRow("administrator") << 0;
    QTest::newRow("manager") << 1;
    QTest::newRow("team member") << 2;
}

// Each account is a sales person of its own cost centre: the checkout offers
// and preselects it, and what it sells counts in its shop's figures.
void TestSampleShopDay::everyAccountSellsUnderItsOwnCostCentre()
{
    QFETCH(int, account);
    Env env;
    const SampleBackend::Account &who = SampleBackend::accounts().at(account);
    const QString user = QString::fromLatin1(who.user);
    const QString centre = QString::fromLatin1(who.costCenter);
    QVERIFY(!centre.isEmpty());
    env.session.user = user;
    env.session.name = QString::fromLatin1(who.fullName);
    env.session.creds = {QString::fromLatin1(who.apiKey), QString::fromLatin1(who.apiSecret), QString::fromLatin1(who.sessionId)};

    ApiRequest list = ApiRequest::get(QStringLiteral("user.get_enabled_users"), CredentialStyle::Token);
    const std::optional<QList<CachedUser>> users = CachedUser::listFromJson(QCoro::waitFor(env.api.send(std::move(list))).message());
    QVERIFY(users);
    const QList<SalesPerson> mine = CheckoutRules::usersOfCostCenter(SalesPerson::fromCachedUsers(*users), centre);
    QCOMPARE(CheckoutRules::defaultSalesPerson(mine, user, env.session.name, centre).name, user);

    const ItemRecord item = env.shelf(1).first();
    const double rate = item.uomDetails.first().price;
    QVERIFY(!env.sell(kWalkIn, {{item, 2}}, {{QStringLiteral("Cash"), 2 * rate, {}}}, user).isEmpty());
    QCoro::waitFor(env.ws->open(SalesIdentity{user, env.session.name, QString::fromLatin1(who.userType), centre}));
    QVERIFY(env.ws->lastLoadSucceeded());
    QVERIFY(!env.ws->costCenterSummaries().keys().contains(QStringLiteral("Unknown")));
    QVERIFY(env.ws->costCenterSummaries().value(centre).users.contains(user));
    QCOMPARE(env.ws->costCenterSummaries().value(centre).totalSales, 2 * rate);
    bool inScope = false;
    for (const UserSummary &u : env.ws->scopeUsers())
        inScope = inScope || u.email == user;
    QVERIFY(inScope);
}

void TestSampleShopDay::excessCashIsCountedForWhoAsks_data()
{
    QTest::addColumn<int>("account");
    QTest::addColumn<QStringList>("listed"); // whose entries the workspace lists
    QTest::addColumn<int>("posted");         // how many of them the user posted
    const QString demo = kDemo;
    const QStringList team{demo, QStringLiteral("okello@nuvex.test")};
    QTest::newRow("administrator") << 0 << team << 1;
    QTest::newRow("manager") << 1 << team << 0;
    QTest::newRow("team member") << 2 << QStringList() << 0;
}

// The excess cash of the day as each account's workspace loads it: an
// administrator or a manager has the team's entries for the team view; a
// team member has only what they posted. Everyone's "posted" count is of
// their own entries: a manager who posted none reads none.
void TestSampleShopDay::excessCashIsCountedForWhoAsks()
{
    QFETCH(int, account);
    QFETCH(QStringList, listed);
    QFETCH(int, posted);
    Env env(true);
    const SampleBackend::Account &who = SampleBackend::accounts().at(account);
    const QString user = QString::fromLatin1(who.user);
    env.session.user = user;
    env.session.name = QString::fromLatin1(who.fullName);
    env.session.creds = {QString::fromLatin1(who.apiKey), QString::fromLatin1(who.apiSecret), QString::fromLatin1(who.sessionId)};
    const SalesIdentity identity{user, env.session.name, QString::fromLatin1(who.userType), QString::fromLatin1(who.costCenter)};

    const auto posters = [&env] {
        QStringList out;
        for (const QJsonObject &e : env.ws->excessCashEntries())
            out << e.value(QLatin1String("user")).toString();
        return out;
    };
    QCoro::waitFor(env.ws->open(identity));
    QVERIFY(env.ws->lastLoadSucceeded());
    QCOMPARE(posters(), listed);
    QCOMPARE(env.ws->excessCashRecordCount(), qint64(posted));

    QVERIFY(QCoro::waitFor(ExcessCashPost::post(env.api, 2500, env.clock.today())).posted());
    QCoro::waitFor(env.ws->fetchExcessCash());
    QCOMPARE(env.ws->excessCashRecordCount(), qint64(posted + 1));
    QVERIFY(posters().contains(user));
    QCOMPARE(env.ws->excessCashByUser().value(user), 2500.0 + (user == kDemo ? 20000.0 : 0.0));
}

// The demo shop's records read as a server keeps them: a sale paid in part
// is "Partly Paid" on the customer's statement too, and no two items of the
// catalogue share a name, however many it holds.
void TestSampleShopDay::demoShopReadsAsItsBooks()
{
    Env env(true);
    const CustomerAccountsService::StatementLoad ocen = env.statementOfToday(QStringLiteral("Ocen Wholesale"));
    QVERIFY(ocen.ok());
    const QJsonObject partly = byName(ocen.invoices, QStringLiteral("invoice_name"), QStringLiteral("ACC-SINV-2026-10201"));
    QCOMPARE(partly.value("invoice_total").toDouble(), 250000.0);
    QCOMPARE(partly.value("status").toString(), QStringLiteral("Partly Paid"));

    for (const int size : {env.backend->options().catalogueSize, 3000}) {
        QSet<QString> names;
        const QJsonArray items = size == env.backend->options().catalogueSize ? SampleCatalogue::served(*env.backend)
                                                                               : SampleCatalogue::items(size, 1);
        for (const QJsonValue &v : items) {
            const QString name = v.toObject().value(QLatin1String("item_name")).toString();
            QVERIFY2(!names.contains(name), qPrintable(QStringLiteral("%1 twice in %2 items").arg(name).arg(size)));
            names.insert(name);
        }
        QCOMPARE(names.size(), size);
    }
}

// What the forms post names the catalogue's items in the lists that show it.
void TestSampleShopDay::requestsAndTransfersNameCatalogueItems()
{
    Env env(true);
    const ItemRecord item = env.shelf(1).first();
    const QString asked = env.request(item, 2, 0);
    QCOMPARE(env.requestNamed(asked).items.first().itemName, item.itemName);
    QVERIFY(env.transfer(item.itemCode, 2, item.stockUom, QString::fromLatin1(SampleShop::kTillWarehouse),
                         QString::fromLatin1(SampleShop::kWarehouses[2])).ok);
    const ApiReply transfers = QCoro::waitFor(env.api.send(
        ApiRequest::get(QStringLiteral("stock_transfers.material_transfer.get_material_transfers"), CredentialStyle::Token)));
    const QJsonArray rows = transfers.message().toObject().value("data").toArray();
    QCOMPARE(rows.last().toObject().value("items").toArray().first().toObject().value("item_name").toString(), item.itemName);
}

// The pending count of today, as the title bar and the inventory read it,
// falls by one with each approval and each stop.
void TestSampleShopDay::pendingRequestsFallAfterApproveAndStop()
{
    Env env(true);
    auto titleBarCount = [&env] {
        int n = 0;
        for (const MaterialRequest &r : env.requests())
            n += r.transactionDate.date() == env.clock.today() && r.status.toLower() == QLatin1String("pending") ? 1 : 0;
        return n;
    };
    auto inventoryCount = [&env] {
        return QCoro::waitFor(InventoryRequestCount::getMaterialRequestCountForDate(env.api, env.session.base, env.session.creds,
                                                                                   env.clock.today()));
    };
    const ItemRecord item = env.shelf(1).first();
    const QString first = env.request(item, 1, 0);
    const QString second = env.request(item, 1, 0);
    QVERIFY(!first.isEmpty() && !second.isEmpty());
    const int pending = titleBarCount();
    QVERIFY(pending >= 2);
    QCOMPARE(inventoryCount(), pending);

    const QString floor = QString::fromLatin1(SampleShop::kWarehouses[2]);
    QVERIFY(env.transfer(item.itemCode, 1, item.stockUom, QString::fromLatin1(SampleShop::kTillWarehouse), floor).ok);
    const MaterialRequestOutcome approved = env.approve(first, floor);
    QVERIFY2(approved.ok, qPrintable(approved.errorText));
    QCOMPARE(titleBarCount(), pending - 1);
    QCOMPARE(inventoryCount(), pending - 1);
    const MaterialRequestService service(env.api, env.session, env.session.base);
    QVERIFY(QCoro::waitFor(service.stopRequest(second)).ok);
    QCOMPARE(titleBarCount(), pending - 2);
    QCOMPARE(inventoryCount(), pending - 2);
}

namespace {

// A list of the program read from the sample shop: the route its read takes,
// how its screen is opened over a page, the words it says when there is
// nothing, and how many of its items the page shows.
struct ReadList
{
    QString what; // as its failure names it
    QString function;
    QString emptyWords;
    std::function<QCoro::Task<>(Env &, QWidget &)> open;
    std::function<int(QWidget &)> shown;
    QString row = {}; // the table's name for it, when `what` is not enough
    QSize pageSize = {1600, 1000};
};

// The rows of the visible list views named `name` on `page`.
int listRows(QWidget &page, const QString &name)
{
    int rows = 0;
    for (QListView *v : page.findChildren<QListView *>(name))
        if (v->isVisible() && v->model())
            rows += v->model()->rowCount();
    return rows;
}

// The screen is built before its opener first waits: its tab is chosen at once.
QCoro::Task<> openAndShowTab(QCoro::Task<> opened, QWidget *page, QString tab)
{
    if (auto *button = page->findChild<QPushButton *>(tab))
        button->click();
    co_await std::move(opened);
}

// The receive-payment sheet, its customer chosen once the list is in: its
// modes are shown only for a customer.
QCoro::Task<> openPaymentSheetForACustomer(Env &env, QWidget *page)
{
    QCoro::Task<> opened = showReceivePaymentBottomSheet(page, env.ctx);
    QPointer<ReceivePaymentBottomSheet> sheet = page->findChild<ReceivePaymentBottomSheet *>();
    if (sheet && sheet->service().customers().isEmpty())
        co_await qCoro(&sheet->service(), &ReceivePaymentService::customersChanged);
    if (sheet)
        sheet->service().selectCustomer(0);
    co_await std::move(opened);
}

// The statement's payment form, over the sample shop's first customer.
QCoro::Task<> openStatementPayment(Env &env, QWidget *page)
{
    const QString party = sampleCustomers(*env.backend).customers.value(0).name;
    QPointer<ReceivePaymentDialog> dialog =
        new ReceivePaymentDialog(page, env.accounts, env.ctx.notifier, party, {}, {});
    dialog->open();
    co_await awaitDialog(dialog);
    if (dialog)
        dialog->deleteLater();
}

// The entries of the visible combo box named `name` on `page`.
int comboEntries(QWidget &page, const QString &name)
{
    int entries = 0;
    for (QComboBox *c : page.findChildren<QComboBox *>(name))
        entries += c->isVisible() ? c->count() : 0;
    return entries;
}

QList<ReadList> readLists()
{
    return {
        {QStringLiteral("transfers"), QString::fromLatin1(MaterialTransferService::kListFunction),
         QStringLiteral("No Material Transfers"),
         [](Env &env, QWidget &page) { return showViewMaterialTransfersDialog(env.auth->baseUrl(), &page, env.ctx); },
         [](QWidget &page) { return listRows(page, QStringLiteral("TransferList")); }},
        {QStringLiteral("requests"), QString::fromLatin1(MaterialRequestService::kListFunction),
         QStringLiteral("No Material Requests"),
         [](Env &env, QWidget &page) { return showViewMaterialRequestsDialog(env.auth->baseUrl(), &page, env.ctx); },
         [](QWidget &page) { return listRows(page, QStringLiteral("RequestList")); }},
        {QStringLiteral("payment methods"), QString::fromLatin1(SupplierPayment::kModesFunction),
         QStringLiteral("No payment methods available"),
         [](Env &env, QWidget &page) {
             const QString supplier = SamplePurchasing::of(*env.backend).suppliers.value(0);
             return PayPurchaseInvoiceDialog::show(env.auth->baseUrl(), &page, env.ctx, std::nullopt, {}, {}, supplier,
                                                   1000.0);
         },
         [](QWidget &page) {
             int chips = 0;
             for (QPushButton *b : page.findChildren<QPushButton *>(QStringLiteral("MethodChip")))
                 chips += b->isVisible() ? 1 : 0;
             return chips;
         }},
        {QStringLiteral("transactions"), QString::fromLatin1(SalesWorkspaceApi::kOwnerSummary),
         QStringLiteral("No transactions found"),
         [](Env &env, QWidget &page) { return showInvoicesBottomSheet(&page, env.ctx); },
         [](QWidget &page) { return listRows(page, QStringLiteral("teamList")) + listRows(page, QStringLiteral("OwnRecordList")); }},
        {QStringLiteral("the stock ledger"), QString::fromLatin1(StockLedgerService::kMovementsFunction),
         QStringLiteral("No Ledger Entries Found"),
         [](Env &env, QWidget &page) {
             const MenuEntries::DateRange range = MenuEntries::stockLedgerRange(env.clock.now());
             StockLedgerOptions options;
             options.fromDate = range.from;
             options.toDate = range.to;
             return showStockLedgerDialog(env.auth->baseUrl(), &page, env.ctx, options);
         },
         [](QWidget &page) {
             auto *ledger = page.findChild<StockLedgerPage *>();
             const bool table = ledger && ledger->bodyStack()->currentWidget()->isAncestorOf(ledger->table());
             return table ? int(ledger->state()->displayedEntries().size()) : 0;
         }},
        {QStringLiteral("invoices"), QStringLiteral("item_doc.purchase_invoice_repo.get_purchase_invoices_for_supplier"),
         QStringLiteral("No invoices found"),
         [](Env &env, QWidget &page) { return showManagementDashboard(env.auth->baseUrl(), &page, env.ctx, [] {}); },
         [](QWidget &page) { return listRows(page, QStringLiteral("InvoiceList")); }},
        {QStringLiteral("suppliers"), QStringLiteral("stock.items_supplier.fetch_items_and_suppliers"),
         QStringLiteral("No suppliers found"),
         [](Env &env, QWidget &page) {
             return openAndShowTab(showManagementDashboard(env.auth->baseUrl(), &page, env.ctx, [] {}), &page,
                                   QStringLiteral("SuppliersTab"));
         },
         [](QWidget &page) { return listRows(page, QStringLiteral("SupplierList")); }},
        {QStringLiteral("customers"), QStringLiteral("customer.get_customer_details"), QStringLiteral("No customers found\nTry adjusting your search"),
         [](Env &env, QWidget &page) {
             // A few customers: their balances are read one by one.
             QList<SampleCustomer> &all = sampleCustomers(*env.backend).customers;
             all.resize(std::min<qsizetype>(all.size(), 6));
             return openCustomerBalancesDialog(&page, env.ctx);
         },
         [](QWidget &page) { return listRows(page, QStringLiteral("CustomerList")); }},
        {QStringLiteral("expenses"), QString::fromLatin1(ExpenseService::kBranchExpensesFunction),
         QStringLiteral("No expenses found"),
         [](Env &env, QWidget &page) {
             return openAndShowTab(showExpenseBottomSheet(&page, env.ctx), &page, QStringLiteral("ViewTabButton"));
         },
         [](QWidget &page) { return listRows(page, QStringLiteral("PostedExpenseList")); }},
        {QStringLiteral("the statement"), QString::fromLatin1(SupplierStatement::kFunction),
         QStringLiteral("No statement data available"),
         [](Env &env, QWidget &page) {
             const QString supplier = SamplePurchasing::of(*env.backend).suppliers.value(0);
             return showSupplierStatementDialog(&page, env.ctx, supplier, env.auth->baseUrl(), {});
         },
         [](QWidget &page) {
             auto *dialog = page.findChild<SupplierStatementDialog *>();
             return dialog && dialog->statement() ? 1 : 0;
         }},
        // The sales records in the compact layout, under a narrow window: the
        // list with its header's count and sums, and the summary's figures.
        {QStringLiteral("transactions"), QString::fromLatin1(SalesWorkspaceApi::kOwnerSummary),
         QStringLiteral("No transactions found"),
         [](Env &env, QWidget &page) { return showInvoicesBottomSheet(&page, env.ctx); },
         [](QWidget &page) { return listRows(page, QStringLiteral("teamList")) + listRows(page, QStringLiteral("OwnRecordList")); },
         QStringLiteral("compact transactions"), QSize(700, 1000)},
        {QStringLiteral("sales figures"), QString::fromLatin1(SalesWorkspaceApi::kOwnerSummary), QString(),
         [](Env &env, QWidget &page) {
             return openAndShowTab(showInvoicesBottomSheet(&page, env.ctx), &page, QStringLiteral("CompactNavSummary"));
         },
         [](QWidget &page) {
             int figures = 0;
             for (QWidget *card : page.findChildren<QWidget *>(QStringLiteral("CompactSummaryCard")))
                 for (QLabel *l : card->findChildren<QLabel *>())
                     figures += l->isVisible() && l->text().startsWith(QLatin1String("UGX ")) ? 1 : 0;
             return figures;
         },
         QStringLiteral("compact sales summary"), QSize(700, 1000)},
        {QStringLiteral("customers"), QStringLiteral("customer.get_customer_details"),
         QStringLiteral("Customer not found. Create new customer"),
         [](Env &env, QWidget &page) { return showReceivePaymentBottomSheet(&page, env.ctx); },
         [](QWidget &page) { return listRows(page, QStringLiteral("CustomerList")); },
         QStringLiteral("payment sheet's customers")},
        {QStringLiteral("payment modes"), QStringLiteral("payment_entry.mode_of_payment"), QString(),
         [](Env &env, QWidget &page) { return openPaymentSheetForACustomer(env, &page); },
         [](QWidget &page) { return comboEntries(page, QStringLiteral("PaymentModeCombo")); },
         QStringLiteral("payment sheet's modes")},
        {QStringLiteral("payment modes"), QStringLiteral("payment_entry.mode_of_payment"), QString(),
         [](Env &env, QWidget &page) { return openStatementPayment(env, &page); },
         [](QWidget &page) { return comboEntries(page, QStringLiteral("PaymentModeBox")); },
         QStringLiteral("statement payment's modes")},
    };
}

} // namespace

void TestSampleShopDay::aListThatCouldNotBeReadSaysSoAndReadsAgain_data()
{
    QTest::addColumn<int>("list");
    QTest::addColumn<int>("loss");
    const QList<ReadList> lists = readLists();
    for (int i = 0; i < lists.size(); ++i) {
        // A gateway's page in the server's place, or a sign-in page sent with 200.
        const QString name = lists.at(i).row.isEmpty() ? lists.at(i).what : lists.at(i).row;
        QTest::addRow("%s, 504 page", qPrintable(name)) << i << 504;
        QTest::addRow("%s, 200 page", qPrintable(name)) << i << 200;
    }
}

// A list whose read failed says that it could not be read, in the error's
// colours, never in the words of an empty list, and offers to try again;
// trying again reads the list anew and shows its items.
void TestSampleShopDay::aListThatCouldNotBeReadSaysSoAndReadsAgain()
{
    QFETCH(int, list);
    QFETCH(int, loss);
    const ReadList under = readLists().at(list);
    Env env(true);
    // Something to list today, whatever the demo shop holds.
    const ItemRecord item = env.shelf(1).first();
    QVERIFY(!env.request(item, 1, 0).isEmpty());
    QVERIFY(env.transfer(item.itemCode, 1, item.stockUom, QString::fromLatin1(SampleShop::kTillWarehouse),
                         QString::fromLatin1(SampleShop::kWarehouses[2])).ok);

    QByteArray method = "GET";
    FakeHandler served = env.server.route(method, under.function);
    if (!served) {
        method = "POST";
        served = env.server.route(method, under.function);
    }
    QVERIFY2(served, qPrintable(under.function));
    auto broken = std::make_shared<bool>(true);
    env.server.onMethod(method, under.function, [served, broken, loss](const FakeRequest &req) {
        if (!*broken)
            return served(req);
        static const QByteArray page = "<html><head><title>Gateway</title></head><body><h1>Gateway</h1></body></html>";
        return FakeResponse::raw(page, "text/html", loss);
    });

    QWidget page;
    page.resize(under.pageSize);
    page.show();
    QCoro::Task<> opened = under.open(env, page);
    const auto failedView = [&page]() -> ReadFailedView * {
        for (ReadFailedView *v : page.findChildren<ReadFailedView *>())
            if (v->isVisible())
                return v;
        return nullptr;
    };
    // A plain wait that ends when its time is up (QTRY_* waits three times
    // as long on a failure): a fault in every list fails the table row by
    // row, well inside the program's time limit.
    QVERIFY2(QTest::qWaitFor([&] { return failedView() != nullptr; }, 8000),
             qPrintable(under.what + QStringLiteral(": no failed read shown")));
    ReadFailedView *failed = failedView();
    QCOMPARE(failed->titleLabel()->text(), QStringLiteral("Could not load ") + under.what);
    QVERIFY(failed->titleLabel()->palette().color(QPalette::WindowText) == QColor(Palette::red));
    QVERIFY(failed->reasonLabel()->isVisible() && !failed->reasonLabel()->text().isEmpty());
    QVERIFY2(!failed->reasonLabel()->text().contains(QLatin1String("<html"), Qt::CaseInsensitive),
             qPrintable(failed->reasonLabel()->text()));
    QCOMPARE(failed->retryButton()->text(), QStringLiteral("Try Again"));
    // Neither its empty words nor a count of nothing.
    static const QRegularExpression zeroCount(
        QStringLiteral("^(0 total|Total: 0|0 [a-z]+ found|0 [a-z ]+$|UGX 0(\\.0+)?$)"));
    const auto saysNothing = [&](const QString &text) {
        return (!under.emptyWords.isEmpty() && text == under.emptyWords) || zeroCount.match(text).hasMatch();
    };
    for (QLabel *l : page.findChildren<QLabel *>())
        QVERIFY2(!(l->isVisible() && saysNothing(l->text())), qPrintable(l->text()));
    for (QAbstractButton *b : page.findChildren<QAbstractButton *>())
        QVERIFY2(!(b->isVisible() && saysNothing(b->text())), qPrintable(b->text()));
    QCOMPARE(under.shown(page), 0);

    const qsizetype readsBefore = env.server.requestsTo(under.function).size();
    *broken = false;
    QTest::mouseClick(failed->retryButton(), Qt::LeftButton);
    // Pages of rows and batches of balances come after the clock's short pauses.
    QVERIFY2(QTest::qWaitFor([&] {
                 env.clock.advance(std::chrono::milliseconds(250));
                 return under.shown(page) > 0;
             }, 8000),
             qPrintable(under.what + QStringLiteral(" not shown after Try Again")));
    QVERIFY(env.server.requestsTo(under.function).size() > readsBefore);
    QVERIFY(!failedView());

    for (QDialog *d : page.findChildren<QDialog *>())
        if (d->isVisible())
            d->reject();
    for (auto *sheet : page.findChildren<InvoicesBottomSheet *>())
        sheet->findChild<QToolButton *>(QStringLiteral("InvoicesClose"))->click();
    for (auto *w : page.findChildren<QWidget *>(QStringLiteral("CustomerBalancesSheet")))
        w->close();
    (void)QTest::qWaitFor([&opened] { return opened.isReady(); }, 5000);
}

QTEST_MAIN(TestSampleShopDay)
#include "tst_SampleShopDay.moc"
