#pragma once

// Shared set-up of the sale-completion tests: over the sample server's
// client end (ApiTestEnv), a throw-away preference store, the offline queue,
// the held sales and the checkout flow over a small catalogue.

#include "ApiTestEnv.h"
#include "FakeInternetProbe.h"
#include "RecordingNotifier.h"
#include "SampleInvoices.h"
#include "TestProfile.h"
#include "core/catalogue/ItemRecord.h"
#include "core/format/Json.h"
#include "core/pos/CheckoutFlow.h"
#include "core/pos/HeldSales.h"
#include "core/pos/InvoiceService.h"
#include "core/pos/PendingQueue.h"
#include "core/pos/PendingTransaction.h"
#include "core/pos/PosState.h"
#include "core/pos/SalesBeingPosted.h"

#include <QJsonArray>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QUuid>
#include <memory>

namespace SaleTest {

inline QString function()
{
    return QString::fromLatin1(InvoiceService::kFunction);
}

// A catalogue item with one or more units (name, factor, price).
inline ItemRecord item(const QString &code, const QString &name, qint64 stock,
                       const QList<std::tuple<QString, double, double>> &units, bool isStock = true)
{
    ItemRecord r;
    r.itemCode = code;
    r.itemName = name;
    r.itemGroup = QStringLiteral("Food");
    r.stock = stock;
    r.stockUom = std::get<0>(units.first());
    r.isStockItem = isStock;
    r.price = std::get<2>(units.first());
    for (const auto &[uom, factor, price] : units) {
        UomDetail u;
        u.uom = uom;
        u.conversionFactor = factor;
        u.price = price;
        r.uomDetails.append(u);
    }
    return r;
}

inline QList<ItemRecord> catalogue()
{
    return {item(QStringLiteral("SUG-1"), QStringLiteral("Sugar 1kg"), 500, {{QStringLiteral("Kg"), 1.0, 5000.0}}),
            item(QStringLiteral("SODA-1"), QStringLiteral("Soda 300ml"), 480,
                 {{QStringLiteral("Bottle"), 1.0, 1000.0}, {QStringLiteral("Crate"), 24.0, 22000.0}}),
            item(QStringLiteral("BAG-1"), QStringLiteral("Carrier bag"), 0, {{QStringLiteral("Pcs"), 1.0, 200.0}}, false),
            item(QStringLiteral("RICE-1"), QStringLiteral("Rice 1kg"), 300,
                 {{QStringLiteral("Kg"), 1.0, 4000.0}, {QStringLiteral("Half"), 0.5, 2000.0}})};
}

inline QJsonObject customer(const QString &name)
{
    QJsonObject c;
    c.insert(QStringLiteral("customer_name"), name);
    c.insert(QStringLiteral("name"), name);
    c.insert(QStringLiteral("mobile_no"), QStringLiteral("0772000000"));
    return c;
}

// A queued sale as the checkout stores it (one line, qty x rate).
inline QJsonObject queuedSale(const QString &pendingId, const QString &customerName = QStringLiteral("Nakato Grace"),
                              qint64 qty = 2, double rate = 5000)
{
    QJsonObject line;
    line.insert(QStringLiteral("item_code"), QStringLiteral("SUG-1"));
    line.insert(QStringLiteral("name"), QStringLiteral("Sugar 1kg"));
    line.insert(QStringLiteral("item_name"), QStringLiteral("Sugar 1kg"));
    line.insert(QStringLiteral("qty"), qty);
    line.insert(QStringLiteral("rate"), rate);
    line.insert(QStringLiteral("uom"), QStringLiteral("Kg"));
    line.insert(QStringLiteral("discountedRate"), rate);
    line.insert(QStringLiteral("discount_amount"), 0.0);
    QJsonObject payment;
    payment.insert(QStringLiteral("mode_of_payment"), QStringLiteral("Cash"));
    payment.insert(QStringLiteral("amount"), qty * rate);
    QJsonObject r;
    r.insert(QStringLiteral("pendingId"), pendingId);
    r.insert(QStringLiteral("customer_name"), customerName);
    r.insert(QStringLiteral("paid_amount"), qty * rate);
    r.insert(QStringLiteral("date"), QStringLiteral("2026-01-15T10:00:00.000"));
    r.insert(QStringLiteral("remarks"), pendingId);
    r.insert(QStringLiteral("items"), QJsonArray{line});
    r.insert(QStringLiteral("is_pos"), 1);
    r.insert(QStringLiteral("update_stock"), 1);
    r.insert(QStringLiteral("discount_amount"), 0.0);
    r.insert(QStringLiteral("payments"), QJsonArray{payment});
    r.insert(QStringLiteral("is_credit_sale"), false);
    r.insert(QStringLiteral("invoiceAmount"), qty * rate);
    r.insert(QStringLiteral("state"), QStringLiteral("pending"));
    r.insert(QStringLiteral("timestamp"), 1768467600000LL);
    r.insert(QStringLiteral("error"), QJsonValue::Null);
    r.insert(QStringLiteral("sales_person"), QStringLiteral("cashier@shop.test"));
    return r;
}

inline QString text(const QJsonObject &o)
{
    return PendingTransaction::encode(o);
}

// Makes the preference store refuse every write of one key (from any
// connection, also the workers'), until mended.
class StoreBreaker
{
public:
    StoreBreaker(const QString &file, const QString &key)
        : m_name(QStringLiteral("breaker-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
        , m_key(key)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(file);
        db.open();
    }
    ~StoreBreaker()
    {
        mend();
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    bool breakIt()
    {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        const QString key = QString(m_key).replace(QLatin1Char('\''), QLatin1String("''"));
        const bool a = q.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS refuse_insert BEFORE INSERT ON prefs "
                                             "WHEN NEW.key = '%1' BEGIN SELECT RAISE(ABORT, 'refused'); END")
                                  .arg(key));
        const bool b = q.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS refuse_update BEFORE UPDATE ON prefs "
                                             "WHEN NEW.key = '%1' BEGIN SELECT RAISE(ABORT, 'refused'); END")
                                  .arg(key));
        return a && b;
    }
    bool mend()
    {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        const bool a = q.exec(QStringLiteral("DROP TRIGGER IF EXISTS refuse_insert"));
        const bool b = q.exec(QStringLiteral("DROP TRIGGER IF EXISTS refuse_update"));
        return a && b;
    }

private:
    QString m_name;
    QString m_key;
};

// Everything a sale needs, built in dependency order and torn down in reverse.
struct Env : ApiTestEnv
{
    TestProfile profile;
    FakeInternetProbe probe;
    // The checkout's probe when a test sets one (before makeScreen()); else `probe`.
    InternetProbe *checkoutProbe = nullptr;
    RecordingNotifier notifier;
    std::unique_ptr<PendingQueue> queue;
    std::unique_ptr<SalesBeingPosted> posting; // the program's record of the sales being posted
    std::unique_ptr<PosState> state;
    std::unique_ptr<HeldSales> held;
    std::unique_ptr<CheckoutFlow> flow;
    QString defaultCustomer = QStringLiteral("Walk-in Customer");
    QJsonObject selectedCustomer = customer(QStringLiteral("Nakato Grace"));
    int cartClearedCalls = 0;
    QList<double> changeShown;
    QList<CheckoutPrintRequest> printed;
    std::optional<CheckoutResult> panelAnswer; // what the panel answers (nothing: cancelled)
    QList<CheckoutRequest> panelRequests;

    Env()
    {
        makeQueue();
        makeScreen();
    }

    // The selling screen: catalogue, held sales (read from the store) and the flow.
    void makeScreen()
    {
        state = std::make_unique<PosState>(&notifier);
        state->setItems(catalogue());
        if (!posting)
            posting = std::make_unique<SalesBeingPosted>(*profile.prefs, clock);
        held = std::make_unique<HeldSales>(*state, *profile.prefs, clock, &notifier, [this] { return defaultCustomer; },
                                           posting.get());
        held->loadHeldTransactionsFromPrefs({});
        flow = std::make_unique<CheckoutFlow>(*state, *queue, *held, checkoutProbe ? *checkoutProbe : probe, clock,
                                              &notifier);
        CheckoutFlow::Screen screen;
        screen.selectedCustomer = [this]() -> std::optional<CustomerRecord> {
            if (selectedCustomer.isEmpty())
                return std::nullopt;
            return CustomerRecord::fromJson(selectedCustomer);
        };
        screen.paymentModes = [] { return QStringList{QStringLiteral("Cash")}; };
        screen.defaultCustomer = [this] { return defaultCustomer; };
        screen.currentUser = [] { return QStringLiteral("cashier@shop.test"); };
        screen.userEmail = [] { return QStringLiteral("cashier@shop.test"); };
        screen.employeeName = [] { return QStringLiteral("Test Cashier"); };
        screen.cartCleared = [this] {
            ++cartClearedCalls;
            selectedCustomer = customer(defaultCustomer);
        };
        flow->setScreen(screen);
        flow->setShowChange([this](double change) { changeShown.append(change); });
        flow->setPrintReceipt([this](CheckoutPrintRequest r) -> QCoro::Task<bool> {
            printed.append(r);
            co_return true;
        });
        flow->setOpenPanel([this](CheckoutRequest r) -> QCoro::Task<std::optional<CheckoutResult>> {
            panelRequests.append(r);
            co_return panelAnswer;
        });
    }

    // The program stops (whatever is in flight is abandoned) and starts again
    // over the same stores.
    void restart()
    {
        flow.reset();
        held.reset();
        state.reset();
        posting.reset(); // nothing in memory survives: an answer still on its way settles nothing

        (void)QTest::qWaitFor([this] { return queue->isIdle(); }, 5000);
        makeQueue();
        makeScreen();
    }

    // The program stops: everything over the store goes, and the store is closed.
    void stop()
    {
        flow.reset();
        held.reset();
        state.reset();
        posting.reset();
        if (queue)
            (void)QTest::qWaitFor([this] { return queue->isIdle(); }, 5000);
        queue.reset();
        profile.prefs.reset();
    }
    // The program starts over its store, opening it as at a start (settling
    // what it holds against the kept copies).
    void start()
    {
        profile.prefs = TestProfile::open(profile.paths.preferencesFile());
        makeQueue();
        makeScreen();
    }
    void reopen()
    {
        stop();
        start();
    }

    ~Env()
    {
        // Writes behind the queue finish before the profile goes.
        if (queue)
            (void)QTest::qWaitFor([this] { return queue->isIdle(); }, 5000);
        flow.reset();
        held.reset();
        state.reset();
        posting.reset();
        queue.reset();
    }

    // A queue over the same store, as after a restart.
    void makeQueue()
    {
        queue = std::make_unique<PendingQueue>(*profile.prefs, api, probe, clock);
    }

    QStringList stored() const
    {
        return profile.prefs->getStringList(QString::fromLatin1(PendingTransaction::kStoreKey)).value_or(QStringList());
    }
    QStringList storedIds() const
    {
        QStringList ids;
        for (const QString &t : stored())
            if (const auto r = PendingTransaction::decode(t))
                ids.append(PendingTransaction::pendingIdOf(*r));
        return ids;
    }
    std::optional<QJsonObject> storedRecord(const QString &pendingId) const
    {
        for (const QString &t : stored())
            if (const auto r = PendingTransaction::decode(t); r && PendingTransaction::pendingIdOf(*r) == pendingId)
                return r;
        return std::nullopt;
    }
    void store(const QList<QJsonObject> &records)
    {
        QStringList texts;
        for (const QJsonObject &r : records)
            texts.append(text(r));
        profile.prefs->setStringList(QString::fromLatin1(PendingTransaction::kStoreKey), texts);
    }
    // Invoice posts the server received, as pendingIds in arrival order.
    QStringList postedIds() const
    {
        QStringList ids;
        for (const FakeRequest &r : server.requestsTo(function()))
            ids.append(Json::text(r.json().value(QLatin1String("pendingId"))));
        return ids;
    }

    // A confirmed panel paying `paid` in cash (0: credit sale).
    static CheckoutResult paying(QList<PaymentEntry> entries, double paid, const QJsonObject &customerRecord)
    {
        CheckoutResult r;
        r.paidAmount = paid;
        r.paymentEntries = std::move(entries);
        r.selectedCustomer = CustomerRecord::fromJson(customerRecord);
        r.isCreditSale = paid == 0.0;
        r.date = QDateTime(QDate(2026, 1, 15), QTime(10, 0));
        return r;
    }
    void answerPanelWithCash(double paid)
    {
        PaymentEntry e;
        e.mode = QStringLiteral("Cash");
        e.amount = paid;
        panelAnswer = paying({e}, paid, selectedCustomer);
    }
    // Puts `qty` of catalogue item `code` (first unit) into the cart.
    bool add(const QString &code, qint64 qty, int unit = 0)
    {
        const int i = state->indexOfItem(code);
        if (i < 0)
            return false;
        const ItemRecord item = state->items().at(i);
        return state->addToCart(item, item.uomDetails.at(unit), qty);
    }
    qint64 stockOf(const QString &code) const { return state->items().at(state->indexOfItem(code)).stock; }
};

} // namespace SaleTest
