#include "ReadLosses.h"
#include "SampleCatalogue.h"
#include "SampleCustomers.h"
#include "SampleMaterialRequests.h"
#include "SamplePurchasing.h"
#include "SampleShop.h"
#include "ShellTestEnv.h"
#include "core/catalogue/ItemFetchService.h"
#include "core/expenses/ExpenseService.h"
#include "core/inventory/StockLedgerService.h"
#include "core/purchasing/SupplierStatement.h"
#include "core/sales/SalesWorkspace.h"
#include "core/sales/SalesWorkspaceApi.h"
#include "core/shell/MenuEntries.h"
#include "core/transfers/MaterialRequestService.h"
#include "core/transfers/MaterialTransferService.h"
#include "core/transfers/StockItemLoader.h"
#include "core/transfers/StockRequestService.h"
#include "core/transfers/StockSuggestionModel.h"
#include "core/reports/BackdatedInvoicesReport.h"
#include "ui/customers/CustomerBalancesDialog.h"
#include "ui/customers/CustomerStatementView.h"
#include "ui/expenses/ExpenseBottomSheet.h"
#include "core/inventory/InventoryState.h"
#include "ui/inventory/InventoryDialog.h"
#include "ui/inventory/InventoryPage.h"
#include "ui/inventory/StockLedgerDialog.h"
#include "ui/purchasing/ManagementDashboard.h"
#include "ui/purchasing/SupplierStatementDialog.h"
#include "ui/reports/BackdatedInvoicesDialog.h"
#include "ui/sales/InvoicesBottomSheet.h"
#include "ui/transfers/MaterialRequestDialog.h"
#include "ui/transfers/MaterialTransferDialog.h"
#include "ui/transfers/StockFormDialog.h"
#include "ui/transfers/ViewMaterialRequestsDialog.h"
#include "ui/transfers/ViewMaterialTransfersDialog.h"
#include "ui/widgets/ReadFailedView.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QToolButton>
#include <QtTest>
#include <functional>
#include <memory>
#include <qcorotask.h>

using ReadLosses::Loss;

// Every screen that shows figures read from the server, each with the read
// that brings them failing in each of the ways a read fails on the way back:
// on a first read the screen says that it could not load them and offers to
// try again, with no amount, balance, count, "No …" or "all paid" in their
// place; on a refresh after a good read the figures read stay, marked as the
// last load's. The screens are opened through their openers over the sample
// shop's own routes, whose answer is replaced.
class TestFailedReads : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void aServerError_data();
    void aServerError();
    void aGatewayPage_data();
    void aGatewayPage();
    void aPageSentWith200_data();
    void aPageSentWith200();
    void aCutAnswer_data();
    void aCutAnswer();
    void aFirstReadOnItsWay_data();
    void aFirstReadOnItsWay();
};

namespace {

struct Env : ShellTestEnv
{
    // The demo shop of today, its administrator (or manager) signed in.
    explicit Env(const QString &role)
        : ShellTestEnv(QDateTime(QDate::currentDate(), QTime(12, 0)))
    {
        signIn(role, QString::fromLatin1(SampleBackend::kDemoFullName), QString::fromLatin1(SampleBackend::kDemoUser));
        SampleShop::openDemoShop(*backend);
    }

    // A request and a transfer of today, whatever the demo shop holds.
    void somethingToListToday()
    {
        const QJsonObject item = SampleCatalogue::served(*backend).first().toObject();
        const QString code = item.value(QLatin1String("item_code")).toString();
        SampleMaterialRequests::of(*backend).add(clock.today(), QStringLiteral("Pending"), code, 1);
        const StockRequestService service(api, *auth, auth->baseUrl(), items.get());
        QVERIFY(QCoro::waitFor(service.createMaterialTransfer(materialTransferBody(
                                   {MaterialTransferItem{code, 1, item.value(QLatin1String("stock_uom")).toString()}},
                                   QString::fromLatin1(SampleShop::kTillWarehouse), QString::fromLatin1(SampleShop::kWarehouses[2]),
                                   QString::fromLatin1(SampleShop::kCostCenter), clock.today().toString(Qt::ISODate))))
                    .ok);
    }
};

// One screen: the reads its figures come from, how it opens, the figures it
// shows (any text that the server's answer decides), and how it is refreshed.
struct Screen
{
    QString name;
    QStringList functions;
    std::function<QCoro::Task<>(Env &, QWidget &)> open;
    std::function<QStringList(QWidget &)> figures;
    std::function<void(Env &, QWidget &)> refresh;
    QString role = QStringLiteral("Admin");
    QSize pageSize = {1600, 1000};
    // Done on the opened screen before its reads fail (a refresh row: after
    // its good read).
    std::function<void(Env &, QWidget &)> settle = {};
    // More to see on a first read that failed.
    std::function<void(Env &, QWidget &)> firstReadAlso = {};
    // Whether `settle` comes before a first read too (its other reads good).
    bool settleFirst = true;
    // A first read that fails beside others that succeed: what stands in its
    // place instead of a failed-read view.
    std::function<void(Env &, QWidget &)> firstReadInstead = {};
    // Texts beside the figures that no failed read of theirs decides (the
    // user's own rows, a figure of another read).
    QStringList otherTexts = {};
};

bool shown(const QWidget *w)
{
    return w && w->isVisible();
}

// The texts of the visible labels and buttons under `root`, and of the rows
// of its visible lists and tables (every role that holds text), outside the
// failure's own words.
QStringList visibleTexts(QWidget &root)
{
    QStringList out;
    const auto inNotice = [](QWidget *w) {
        for (QWidget *p = w; p; p = p->parentWidget())
            if (qobject_cast<ReadFailedView *>(p) || p->objectName() == QLatin1String("LastLoadNote"))
                return true;
        return false;
    };
    // Counts that come from reads of their own: the inventory's requests
    // waiting, the sales' excess cash entries and backdated invoices.
    static const QStringList otherReads{QStringLiteral("RequestBadge"), QStringLiteral("ExcessCashCount"),
                                        QStringLiteral("BackdatedToggle")};
    for (QLabel *l : root.findChildren<QLabel *>())
        if (shown(l) && !l->text().isEmpty() && !inNotice(l) && !otherReads.contains(l->objectName()))
            out << l->text();
    for (QAbstractButton *b : root.findChildren<QAbstractButton *>())
        if (shown(b) && !b->text().isEmpty() && !inNotice(b) && !otherReads.contains(b->objectName()))
            out << b->text();
    return out;
}

QStringList rowTexts(QAbstractItemView *view)
{
    QStringList out;
    QAbstractItemModel *m = view->model();
    if (!m)
        return out;
    for (int r = 0; r < m->rowCount(); ++r)
        for (int c = 0; c < m->columnCount(); ++c)
            for (int role : {int(Qt::DisplayRole), Qt::UserRole + 1, Qt::UserRole + 2, Qt::UserRole + 3, Qt::UserRole + 4,
                             Qt::UserRole + 5, Qt::UserRole + 6}) {
                const QVariant v = m->index(r, c).data(role);
                if (v.canConvert<QString>() && !v.toString().isEmpty())
                    out << QStringLiteral("%1:%2:%3").arg(r).arg(role).arg(v.toString());
            }
    return out;
}

// What a screen shows of the server's answer: its visible lists' rows and
// the visible labels that carry a figure.
QStringList shownFigures(QWidget &root)
{
    static const QRegularExpression figure(QStringLiteral("\\d"));
    // A period or a date is the screen's own choice, not a figure read.
    static const QRegularExpression date(QStringLiteral("\\b(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)\\b"));
    QStringList out;
    for (QAbstractItemView *v : root.findChildren<QAbstractItemView *>())
        if (shown(v) && !qobject_cast<QAbstractItemView *>(v->parentWidget()))
            out << rowTexts(v);
    for (const QString &t : visibleTexts(root))
        if (figure.match(t).hasMatch() && !date.match(t).hasMatch())
            out << t;
    return out;
}

// The words of a figure or a verdict that only a read could give.
QString claimIn(const QStringList &texts, const QStringList &others)
{
    static const QList<QRegularExpression> claims{
        QRegularExpression(QStringLiteral("UGX\\s*\\d")),
        QRegularExpression(QStringLiteral("\\d[\\d,]*(\\.\\d+)?\\s*UGX")),
        QRegularExpression(QStringLiteral("^[\\d,.]+$")),
        QRegularExpression(QStringLiteral("\\(\\d+\\)")),
        QRegularExpression(QStringLiteral("\\b\\d+ of \\d+")),
        QRegularExpression(QStringLiteral("\\b\\d+ (total|shown|items?|entr(y|ies)|customers?|transactions?|invoices?|"
                                          "requests?|transfers?|results?|posted|team members|backdated)\\b"),
                           QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral("^No\\b")),
        QRegularExpression(QStringLiteral("^Total: ")),
        QRegularExpression(QStringLiteral("all invoices are currently paid|make advance payment|^credit$|^payable$"),
                           QRegularExpression::CaseInsensitiveOption),
    };
    for (const QString &t : texts)
        for (const QRegularExpression &c : claims)
            if (c.match(t).hasMatch() && !others.contains(t))
                return t;
    return {};
}

// The note beside figures kept from the last load, when one is shown.
QWidget *lastLoadNote(QWidget &root)
{
    for (QWidget *w : root.findChildren<QWidget *>(QStringLiteral("LastLoadNote")))
        if (shown(w))
            return w;
    return nullptr;
}

template<typename T>
T *visibleChild(QWidget &root)
{
    for (T *w : root.findChildren<T *>())
        if (shown(w))
            return w;
    return nullptr;
}

void clickNamed(QWidget &root, const QString &name)
{
    for (QAbstractButton *b : root.findChildren<QAbstractButton *>(name))
        if (shown(b) && b->isEnabled()) {
            b->click();
            return;
        }
    QFAIL(qPrintable(QStringLiteral("no button ") + name));
}

QCoro::Task<> openAndClick(QCoro::Task<> opened, QWidget *page, QString button)
{
    if (auto *b = page->findChild<QAbstractButton *>(button))
        b->click();
    co_await std::move(opened);
}

QStringList namedListRows(QWidget &page, const QString &name)
{
    QStringList out;
    for (QAbstractItemView *v : page.findChildren<QAbstractItemView *>(name))
        if (shown(v))
            out << rowTexts(v);
    return out;
}

QStringList labelsNamed(QWidget &page, const QStringList &names)
{
    QStringList out;
    for (const QString &n : names)
        for (QWidget *w : page.findChildren<QWidget *>(n)) {
            if (!shown(w))
                continue;
            if (auto *l = qobject_cast<QLabel *>(w); l && !l->text().isEmpty())
                out << n + u'=' + l->text();
            else if (auto *b = qobject_cast<QAbstractButton *>(w); b && !b->text().isEmpty())
                out << n + u'=' + b->text();
        }
    return out;
}

// The sales sheet's figures: its lists and every amount and count it shows.
QStringList salesFigures(QWidget &page)
{
    auto *sheet = page.findChild<InvoicesBottomSheet *>();
    return sheet && !sheet->workspace().isLoading() ? shownFigures(*sheet) : QStringList();
}

// The item search of a request or transfer form: its list of items, and
// what the search offers for a letter typed in a new row.
QStringList itemSearch(QWidget &page)
{
    auto *form = page.findChild<StockFormDialog *>();
    if (!form || form->loader().isLoading())
        return {};
    QStringList out;
    for (const StockSelectItem &item : form->loader().stockItems())
        out << item.itemCode + u'=' + QString::number(item.availableStock);
    return out;
}

// A row typed into, whose suggestions list what the search offers.
QString suggestionFor(QWidget &page)
{
    auto *form = page.findChild<StockFormDialog *>();
    if (!form)
        return {};
    if (form->rows().rowCount() == 0)
        form->addNewItemRow();
    StockSuggestionModel *model = nullptr;
    for (StockSuggestionModel *m : form->findChildren<StockSuggestionModel *>())
        model = m;
    if (!model)
        return {};
    model->setFilter(QStringLiteral("a"));
    return model->rowCount() ? model->index(0).data().toString() : QString();
}

void staleCatalogueForm(Env &env, QWidget &page)
{
    // Stock moved meanwhile: the form reads the items anew as it opens.
    env.items->markStockChanged();
    if (auto *form = page.findChild<StockFormDialog *>())
        form->loader().loadStockData();
}

const QString kItems = QStringLiteral("item.get_item_details");
const QString kItemCount = QStringLiteral("item.get_item_count");

// Waits for `done` while the clock moves on (pages of rows, batches of
// balances and debounced searches come after its short pauses); a plain wait
// that ends when its time is up. It ends as soon as `done` holds: a long
// limit costs a healthy row nothing and keeps a busy machine from failing one.
bool waitFor(Env &env, const std::function<bool()> &done, int ms = 30000)
{
    return QTest::qWaitFor([&] {
        env.clock.advance(std::chrono::milliseconds(250));
        return done();
    }, ms);
}

using Opener = std::function<QCoro::Task<>(Env &, QWidget &)>;
using Figures = std::function<QStringList(QWidget &)>;
using Action = std::function<void(Env &, QWidget &)>;

Screen screen(const QString &name, const QStringList &functions, Opener open, Figures figures, Action refresh)
{
    Screen s;
    s.name = name;
    s.functions = functions;
    s.open = std::move(open);
    s.figures = std::move(figures);
    s.refresh = std::move(refresh);
    return s;
}

Action clicking(const QString &button)
{
    return [button](Env &, QWidget &page) { clickNamed(page, button); };
}

QList<Screen> screens()
{
    QList<Screen> out;
    const QString invoices = QStringLiteral("item_doc.purchase_invoice_repo.get_purchase_invoices_for_supplier");
    const QString balances = QStringLiteral("statement.customer_balance.get_party_outstandings_with_items_and_company");
    const QString owner = QString::fromLatin1(SalesWorkspaceApi::kOwnerSummary);
    const Opener dashboard = [](Env &env, QWidget &page) {
        return showManagementDashboard(env.auth->baseUrl(), &page, env.ctx, [] {});
    };
    const Opener sales = [](Env &env, QWidget &page) { return showInvoicesBottomSheet(&page, env.ctx); };
    const Opener balancesDialog = [](Env &env, QWidget &page) {
        // A few customers: their balances are read one by one.
        QList<SampleCustomer> &all = sampleCustomers(*env.backend).customers;
        all.resize(std::min<qsizetype>(all.size(), 6));
        return openCustomerBalancesDialog(&page, env.ctx);
    };
    const Action refreshSales = clicking(QStringLiteral("InvoicesRefresh"));

    out << screen(QStringLiteral("procurement invoices"), {invoices}, dashboard,
                  [](QWidget &page) { return namedListRows(page, QStringLiteral("InvoiceList")); },
                  clicking(QStringLiteral("RefreshButton")));
    out << screen(QStringLiteral("procurement supplier balances"), {balances},
                  [dashboard](Env &env, QWidget &page) {
                      return openAndClick(dashboard(env, page), &page, QStringLiteral("SuppliersTab"));
                  },
                  [](QWidget &page) { return namedListRows(page, QStringLiteral("SupplierList")); },
                  clicking(QStringLiteral("RefreshButton")));

    Screen statement = screen(
        QStringLiteral("supplier statement"), {QString::fromLatin1(SupplierStatement::kFunction)},
        [](Env &env, QWidget &page) {
            const QString supplier = SamplePurchasing::of(*env.backend).suppliers.value(0);
            return showSupplierStatementDialog(&page, env.ctx, supplier, env.auth->baseUrl(), {});
        },
        [](QWidget &page) {
            auto *d = page.findChild<SupplierStatementDialog *>();
            return d && !d->isLoading() ? shownFigures(*d) : QStringList();
        },
        clicking(QStringLiteral("StatementRefreshButton")));
    statement.firstReadAlso = [](Env &, QWidget &page) {
        // Nothing is known to be due or paid: no payment is offered, and no
        // advance on the word that every invoice is paid.
        auto *d = page.findChild<SupplierStatementDialog *>();
        QVERIFY(d);
        QVERIFY(!shown(d->payButton()));
        QCoro::Task<> asked = d->showPaySupplierDialog();
        QTest::qWait(50);
        for (QWidget *w : page.window()->findChildren<QWidget *>(QStringLiteral("AdvancePaymentDialog")))
            QVERIFY(!w->isVisible());
        QVERIFY(asked.isReady());
    };
    out << statement;

    out << screen(QStringLiteral("customer balances"), {QStringLiteral("customer.get_customer_details")}, balancesDialog,
                  [](QWidget &page) { return namedListRows(page, QStringLiteral("CustomerList")); },
                  clicking(QStringLiteral("RefreshListButton")));
    Screen customerStatement = screen(
        QStringLiteral("customer statement"), {QStringLiteral("statement.customer_balance.get_sales_invoice_details_and_payments")},
        balancesDialog,
        [](QWidget &page) {
            auto *d = page.findChild<CustomerBalancesDialog *>();
            if (!d || !d->isStatementMode() || d->isLoadingStatement())
                return QStringList();
            return shownFigures(*d->statementView());
        },
        clicking(QStringLiteral("RefreshStatementButton")));
    customerStatement.settle = [](Env &env, QWidget &page) {
        // The list is read, its balances too; then a customer is tapped.
        auto *d = page.findChild<CustomerBalancesDialog *>();
        QVERIFY(d);
        QVERIFY(waitFor(env, [d] { return !d->allCustomers().isEmpty() && !d->isRefreshing() && !d->allCustomers().first().partyName.isEmpty(); }));
        QTest::qWait(100);
        if (!d->isStatementMode())
            d->onCustomerTap(d->allCustomers().first());
    };
    out << customerStatement;

    out << screen(QStringLiteral("team view by cost centre"), {owner}, sales, salesFigures, refreshSales);
    Screen byUser = screen(QStringLiteral("team view by user"), {owner}, sales, salesFigures, refreshSales);
    byUser.role = QStringLiteral("Manager");
    byUser.settleFirst = false;
    byUser.settle = [](Env &env, QWidget &page) {
        // The cost centre opened on its members, once read.
        auto *sheet = page.findChild<InvoicesBottomSheet *>();
        QVERIFY(sheet);
        SalesWorkspace &ws = sheet->workspace();
        if (!waitFor(env, [&ws] { return !ws.isLoading() && !ws.costCenterSummaries().isEmpty(); }))
            return;
        ws.toggleExpanded(SalesWorkspace::Expandable::CostCenter, ws.costCenterSummaries().keys().first());
    };
    out << byUser;
    Screen compact = screen(QStringLiteral("compact sales records"), {owner}, sales, salesFigures, refreshSales);
    compact.pageSize = QSize(700, 1000);
    out << compact;
    // The team's balances count their excess cash: without it the records
    // are not read whole.
    out << screen(QStringLiteral("sales records' excess cash"), {QString::fromLatin1(SalesWorkspaceApi::kExcessCash)}, sales,
                  salesFigures, refreshSales);
    Screen backdatedCount = screen(QStringLiteral("sales records' backdated count"),
                                   {QString::fromLatin1(SalesWorkspaceApi::kBackdated)}, sales, salesFigures, refreshSales);
    backdatedCount.firstReadInstead = [](Env &env, QWidget &page) {
        // The records stand; the count that could not be read is not 0.
        auto *sheet = page.findChild<InvoicesBottomSheet *>();
        QVERIFY(sheet);
        QVERIFY(waitFor(env, [sheet] { return sheet->workspace().holdsFigures() && !sheet->workspace().isLoading(); }));
        QTest::qWait(200);
        auto *toggle = page.findChild<QPushButton *>(QStringLiteral("BackdatedToggle"));
        QVERIFY(shown(toggle));
        QCOMPARE(toggle->text().trimmed(), QStringLiteral("Backdated"));
    };
    out << backdatedCount;
    Screen summary = screen(QStringLiteral("compact sales summary"), {owner},
                            [sales](Env &env, QWidget &page) {
                                return openAndClick(sales(env, page), &page, QStringLiteral("CompactNavSummary"));
                            },
                            salesFigures, refreshSales);
    summary.pageSize = QSize(700, 1000);
    out << summary;

    out << screen(QStringLiteral("backdated invoices"), {QString::fromLatin1(SalesWorkspaceApi::kBackdated)},
                  [](Env &env, QWidget &page) -> QCoro::Task<> {
                      const QDate today = env.clock.today();
                      QPointer<CreatedOnReportDialog> d =
                          showCreatedOnReportDialog(&page, env.ctx, today.addDays(-30), today, std::nullopt);
                      while (d && d->isVisible())
                          co_await env.clock.delay(std::chrono::milliseconds(50));
                  },
                  [](QWidget &page) {
                      auto *d = page.findChild<CreatedOnReportDialog *>();
                      return d && !d->report().isLoading() ? shownFigures(*d) : QStringList();
                  },
                  clicking(QStringLiteral("BackdatedRefresh")));

    Screen itemwise = screen(QStringLiteral("item-wise report"), {owner}, sales,
                             [](QWidget &page) {
                                 QStringList out = salesFigures(page);
                                 for (QWidget *w : page.window()->findChildren<QWidget *>(QStringLiteral("ItemwiseReportPopup")))
                                     if (w->isVisible())
                                         out << QStringLiteral("report open");
                                 return out;
                             },
                             refreshSales);
    itemwise.firstReadAlso = [](Env &, QWidget &page) {
        // No report of records that could not be read.
        clickNamed(page, QStringLiteral("ItemWiseReportButton"));
        QTest::qWait(100);
        for (QWidget *w : page.window()->findChildren<QWidget *>(QStringLiteral("ItemwiseReportPopup")))
            QVERIFY2(!w->isVisible(), "a report of records that could not be read");
    };
    out << itemwise;

    out << screen(QStringLiteral("inventory"), {kItems, kItemCount},
                  [](Env &env, QWidget &page) { return showInventoryDialog(env.auth->baseUrl(), &page, env.ctx); },
                  [](QWidget &page) {
                      auto *d = page.findChild<InventoryDialog *>();
                      return d && !d->page()->state().isLoading() ? shownFigures(*d) : QStringList();
                  },
                  clicking(QStringLiteral("RefreshButton")));
    out << screen(QStringLiteral("stock ledger"), {QString::fromLatin1(StockLedgerService::kMovementsFunction)},
                  [](Env &env, QWidget &page) {
                      const MenuEntries::DateRange range = MenuEntries::stockLedgerRange(env.clock.now());
                      StockLedgerOptions options;
                      options.fromDate = range.from;
                      options.toDate = range.to;
                      return showStockLedgerDialog(env.auth->baseUrl(), &page, env.ctx, options);
                  },
                  [](QWidget &page) {
                      auto *d = page.findChild<StockLedgerPage *>();
                      return d && !d->state()->isLoading() ? shownFigures(*d) : QStringList();
                  },
                  clicking(QStringLiteral("StockLedgerRefresh")));
    out << screen(QStringLiteral("material requests"), {QString::fromLatin1(MaterialRequestService::kListFunction)},
                  [](Env &env, QWidget &page) { return showViewMaterialRequestsDialog(env.auth->baseUrl(), &page, env.ctx); },
                  [](QWidget &page) {
                      return namedListRows(page, QStringLiteral("RequestList")) + labelsNamed(page, {QStringLiteral("HeaderCounts")});
                  },
                  clicking(QStringLiteral("RefreshButton")));
    out << screen(QStringLiteral("material transfers"), {QString::fromLatin1(MaterialTransferService::kListFunction)},
                  [](Env &env, QWidget &page) { return showViewMaterialTransfersDialog(env.auth->baseUrl(), &page, env.ctx); },
                  [](QWidget &page) {
                      return namedListRows(page, QStringLiteral("TransferList")) + labelsNamed(page, {QStringLiteral("HeaderCounts")});
                  },
                  clicking(QStringLiteral("RefreshButton")));

    const auto noItemsClaimed = [](Env &, QWidget &page) {
        // The search over items that could not be read finds nothing to say "No items found" of.
        QCOMPARE(suggestionFor(page), QStringLiteral("Could not load items"));
    };
    Screen requestForm = screen(QStringLiteral("request form's item search"), {kItems, kItemCount},
                                [](Env &env, QWidget &page) { return showMaterialRequestDialog(env.auth->baseUrl(), &page, env.ctx); },
                                itemSearch, staleCatalogueForm);
    requestForm.firstReadAlso = noItemsClaimed;
    requestForm.otherTexts = {QStringLiteral("No items added")};
    out << requestForm;
    Screen transferForm = screen(QStringLiteral("transfer form's item search"), {kItems, kItemCount},
                                 [](Env &env, QWidget &page) { return showMaterialTransferDialog(env.auth->baseUrl(), &page, env.ctx); },
                                 itemSearch, staleCatalogueForm);
    transferForm.firstReadAlso = noItemsClaimed;
    transferForm.otherTexts = {QStringLiteral("No items added")};
    out << transferForm;

    out << screen(QStringLiteral("expenses"), {QString::fromLatin1(ExpenseService::kBranchExpensesFunction)},
                  [](Env &env, QWidget &page) {
                      return openAndClick(showExpenseBottomSheet(&page, env.ctx), &page, QStringLiteral("ViewTabButton"));
                  },
                  [](QWidget &page) { return namedListRows(page, QStringLiteral("PostedExpenseList")); },
                  clicking(QStringLiteral("ReloadExpenses")));
    return out;
}

void addRows()
{
    QTest::addColumn<int>("screen");
    QTest::addColumn<bool>("refresh");
    const QList<Screen> all = screens();
    for (int i = 0; i < all.size(); ++i) {
        QTest::addRow("%s, first read", qPrintable(all.at(i).name)) << i << false;
        QTest::addRow("%s, refresh", qPrintable(all.at(i).name)) << i << true;
    }
}

// The failure's own words: one plain sentence, never a page or an exception.
void checkPlain(const QString &reason)
{
    QVERIFY2(!reason.isEmpty(), "no reason given");
    for (const char *never : {"<html", "<body", "Exception", "exc_type", "frappe."})
        QVERIFY2(!reason.contains(QLatin1String(never), Qt::CaseInsensitive), qPrintable(reason));
}

// Closes what a row opened on `page` and lets its opening end.
void closeEverything(QWidget &page, const QCoro::Task<> &opened)
{
    for (QDialog *d : page.findChildren<QDialog *>())
        if (d->isVisible())
            d->reject();
    for (auto *sheet : page.findChildren<InvoicesBottomSheet *>())
        if (auto *close = sheet->findChild<QToolButton *>(QStringLiteral("InvoicesClose")))
            close->click();
    for (auto *w : page.findChildren<QWidget *>(QStringLiteral("CustomerBalancesSheet")))
        w->close();
    for (auto *w : page.findChildren<ExpenseBottomSheet *>())
        w->close();
    (void)QTest::qWaitFor([&opened] { return opened.isReady(); }, 10000);
}

void run(Loss loss)
{
    QFETCH(int, screen);
    QFETCH(bool, refresh);
    const Screen under = screens().at(screen);
    Env env(under.role);
    env.somethingToListToday();
    auto broken = std::make_shared<bool>(!refresh);
    QVERIFY2(ReadLosses::breakReads(env.server, under.functions, loss, broken), qPrintable(under.functions.join(u' ')));

    QWidget page;
    page.resize(under.pageSize);
    page.show();
    QCoro::Task<> opened = under.open(env, page);
    const auto closeAll = qScopeGuard([&] { closeEverything(page, opened); });

    if (!refresh) {
        if (under.settle && under.settleFirst) {
            *broken = false;
            under.settle(env, page);
            *broken = true;
        }
        if (under.firstReadInstead) {
            under.firstReadInstead(env, page);
            return;
        }
        QVERIFY2(waitFor(env, [&] { return visibleChild<ReadFailedView>(page) != nullptr; }),
                 qPrintable(under.name + QStringLiteral(": no failed read shown")));
        QTest::qWait(50);
        ReadFailedView *failed = visibleChild<ReadFailedView>(page);
        QVERIFY(failed);
        QVERIFY2(failed->titleLabel()->text().startsWith(QLatin1String("Could not load ")), qPrintable(failed->titleLabel()->text()));
        QVERIFY(shown(failed->retryButton()));
        QCOMPARE(failed->retryButton()->text(), QStringLiteral("Try Again"));
        checkPlain(failed->reasonLabel()->text());
        const QString claim = claimIn(visibleTexts(page), under.otherTexts);
        QVERIFY2(claim.isEmpty(), qPrintable(under.name + QStringLiteral(" shows \"") + claim + u'"'));
        const QStringList figures = under.figures(page);
        QVERIFY2(figures.isEmpty(), qPrintable(under.name + QStringLiteral(" shows ") + figures.join(QStringLiteral(" | "))));
        if (under.firstReadAlso)
            under.firstReadAlso(env, page);
        return;
    }

    // A good read first.
    if (under.settle)
        under.settle(env, page);
    QStringList before;
    QVERIFY2(waitFor(env, [&] { return !(before = under.figures(page)).isEmpty(); }),
             qPrintable(under.name + QStringLiteral(": nothing read")));
    // Settled: the figures no longer change.
    int same = 0;
    QVERIFY(waitFor(env, [&] {
        QTest::qWait(100);
        const QStringList now = under.figures(page);
        same = now == before ? same + 1 : 0;
        before = now;
        return same >= 2 && !before.isEmpty();
    }));
    QVERIFY(!lastLoadNote(page));

    *broken = true;
    under.refresh(env, page);
    QVERIFY2(waitFor(env, [&] { return lastLoadNote(page) != nullptr; }),
             qPrintable(under.name + QStringLiteral(": the figures kept are not marked as the last load's; shown: ")
                        + under.figures(page).join(QStringLiteral(" | "))));
    QTest::qWait(50);
    QWidget *note = lastLoadNote(page);
    QVERIFY(note);
    auto *title = note->findChild<QLabel *>(QStringLiteral("LastLoadTitle"));
    auto *reason = note->findChild<QLabel *>(QStringLiteral("LastLoadReason"));
    auto *retry = note->findChild<QPushButton *>(QStringLiteral("LastLoadRetry"));
    QVERIFY(title && reason && retry);
    QVERIFY2(title->text().contains(QLatin1String("from the last load")), qPrintable(title->text()));
    QVERIFY(shown(retry));
    QCOMPARE(retry->text(), QStringLiteral("Try Again"));
    checkPlain(reason->text());
    QVERIFY2(!visibleChild<ReadFailedView>(page), qPrintable(under.name + QStringLiteral(": the figures read were dropped")));
    const QStringList after = under.figures(page);
    QVERIFY2(after == before, qPrintable(QStringLiteral("before: ") + before.join(QStringLiteral(" | ")) + QStringLiteral("\nafter: ")
                                         + after.join(QStringLiteral(" | "))));
}

} // namespace

void TestFailedReads::aServerError_data()
{
    addRows();
}

void TestFailedReads::aServerError()
{
    run(Loss::ServerError);
}

void TestFailedReads::aGatewayPage_data()
{
    addRows();
}

void TestFailedReads::aGatewayPage()
{
    run(Loss::GatewayPage);
}

void TestFailedReads::aPageSentWith200_data()
{
    addRows();
}

void TestFailedReads::aPageSentWith200()
{
    run(Loss::PageWith200);
}

void TestFailedReads::aCutAnswer_data()
{
    addRows();
}

void TestFailedReads::aCutAnswer()
{
    run(Loss::CutAnswer);
}

void TestFailedReads::aFirstReadOnItsWay_data()
{
    QTest::addColumn<int>("screen");
    const QList<Screen> all = screens();
    for (int i = 0; i < all.size(); ++i)
        QTest::addRow("%s", qPrintable(all.at(i).name)) << i;
}

// Before the first answer has come there is nothing read to show: no count,
// amount or "No …" stands in its place while the screen waits.
void TestFailedReads::aFirstReadOnItsWay()
{
    QFETCH(int, screen);
    const Screen under = screens().at(screen);
    Env env(under.role);
    env.somethingToListToday();
    auto late = std::make_shared<bool>(true);
    for (const QString &function : under.functions) {
        QByteArray method = "GET";
        FakeHandler served = env.server.route(method, function);
        if (!served) {
            method = "POST";
            served = env.server.route(method, function);
        }
        QVERIFY2(served, qPrintable(function));
        env.server.onMethod(method, function, [served, late](const FakeRequest &req) {
            return *late ? served(req).after(2500) : served(req);
        });
    }

    QWidget page;
    page.resize(under.pageSize);
    page.show();
    QCoro::Task<> opened = under.open(env, page);
    const auto closeAll = qScopeGuard([&] { closeEverything(page, opened); });
    if (under.settle && under.settleFirst) {
        *late = false;
        under.settle(env, page);
        *late = true;
    }
    if (under.firstReadInstead) {
        under.firstReadInstead(env, page);
        return;
    }
    // The screen drawn and its other reads answered, the one read still out.
    QTest::qWait(400);
    const QString claim = claimIn(visibleTexts(page), under.otherTexts);
    QVERIFY2(claim.isEmpty(), qPrintable(under.name + QStringLiteral(" shows \"") + claim + QStringLiteral("\" before its read came")));
    const QStringList figures = under.figures(page);
    QVERIFY2(figures.isEmpty(), qPrintable(under.name + QStringLiteral(" shows ") + figures.join(QStringLiteral(" | "))));
}

QTEST_MAIN(TestFailedReads)
#include "tst_FailedReads.moc"
