#include "SaleTestEnv.h"

#include <QtTest>
#include <qcorotask.h>

using namespace SaleTest;
using Kind = CheckoutOutcome::Kind;

namespace {

enum class Server { Accepts, Refuses, Drops, Silent };
enum class Store { Works, RefusesQueue };

PaymentEntry pay(const QString &mode, double amount, const QString &reference = {})
{
    PaymentEntry e;
    e.mode = mode;
    e.amount = amount;
    e.referenceNo = reference;
    return e;
}

} // namespace

Q_DECLARE_METATYPE(Server)
Q_DECLARE_METATYPE(Store)
Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(QList<PaymentEntry>)

class TestCheckoutFlow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void outcomes_data();
    void outcomes();
    void refusedBeforeThePanel_data();
    void refusedBeforeThePanel();
    void cancelledPanelChangesNothing();
    void panelIsOpenedWithTheCart();
    void oneCheckoutAtATime();
    void parkedSaleComesBackAndGoesThrough();
    void printFailureDoesNotUndoTheSale();
};

// ---------------------------------------------------------------- the outcome table

void TestCheckoutFlow::outcomes_data()
{
    QTest::addColumn<bool>("online");
    QTest::addColumn<Server>("server");
    QTest::addColumn<Store>("store");
    QTest::addColumn<QList<PaymentEntry>>("payments");
    QTest::addColumn<double>("paid");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("messageIsError");
    QTest::addColumn<QList<double>>("changeDialog");
    QTest::addColumn<bool>("cartCleared");
    QTest::addColumn<int>("held");
    QTest::addColumn<int>("queued");
    QTest::addColumn<int>("printed");

    // The cart: 2 sugar at 5,000 = 10,000.
    const QString done = QStringLiteral("Transaction completed successfully!");
    QTest::newRow("online, exact") << true << Server::Accepts << Store::Works << QList<PaymentEntry>{pay("Cash", 10000)}
                                   << 10000.0 << Kind::Posted << done << false << QList<double>{} << true << 0 << 0 << 1;
    QTest::newRow("online, with change")
        << true << Server::Accepts << Store::Works
        << QList<PaymentEntry>{pay("Cash", 7000), pay("MTN Mobile Money", 5000, "MM123")} << 12000.0 << Kind::Posted
        << done << false << QList<double>{2000.0} << true << 0 << 0 << 1;
    QTest::newRow("credit") << true << Server::Accepts << Store::Works << QList<PaymentEntry>{pay("Cash", 0)} << 0.0
                            << Kind::Posted << QStringLiteral("Credit sale completed successfully!") << false
                            << QList<double>{} << true << 0 << 0 << 1;
    QTest::newRow("refused: parked")
        << true << Server::Refuses << Store::Works << QList<PaymentEntry>{pay("Cash", 10000)} << 10000.0 << Kind::Parked
        << QStringLiteral("Insufficient Stock: 5.0 units of \"Sugar 1kg\" are needed in warehouse \"Stores - NX\" to "
                          "complete this transaction.")
        << true << QList<double>{} << true << 1 << 0 << 0;
    QTest::newRow("transport error: parked")
        << true << Server::Drops << Store::Works << QList<PaymentEntry>{pay("Cash", 10000)} << 10000.0 << Kind::Parked
        << QString() << true << QList<double>{} << true << 1 << 0 << 0;
    QTest::newRow("offline: queued") << false << Server::Accepts << Store::Works
                                     << QList<PaymentEntry>{pay("Cash", 10000)} << 10000.0 << Kind::Queued
                                     << QStringLiteral("Transaction saved locally. Will be synced when online.") << false
                                     << QList<double>{} << true << 0 << 1 << 1;
    QTest::newRow("offline with change: queued, no dialog")
        << false << Server::Accepts << Store::Works << QList<PaymentEntry>{pay("Cash", 12500)} << 12500.0
        << Kind::Queued << QStringLiteral("Transaction saved locally. Change: UGX 2,500") << false << QList<double>{}
        << true << 0 << 1 << 1;
    QTest::newRow("queue write fails: cart kept")
        << false << Server::Accepts << Store::RefusesQueue << QList<PaymentEntry>{pay("Cash", 10000)} << 10000.0
        << Kind::Failed << QStringLiteral("An error occurred: The sale could not be saved on this computer") << true
        << QList<double>{} << false << 0 << 0 << 0;
}

void TestCheckoutFlow::outcomes()
{
    QFETCH(bool, online);
    QFETCH(Server, server);
    QFETCH(Store, store);
    QFETCH(QList<PaymentEntry>, payments);
    QFETCH(double, paid);
    QFETCH(Kind, kind);
    QFETCH(QString, message);
    QFETCH(bool, messageIsError);
    QFETCH(QList<double>, changeDialog);
    QFETCH(bool, cartCleared);
    QFETCH(int, held);
    QFETCH(int, queued);
    QFETCH(int, printed);

    Env env;
    env.probe.setOnline(online);
    if (server == Server::Refuses) {
        env.server.onMethod("POST", function(), [](const FakeRequest &) {
            QJsonObject m;
            m.insert(QStringLiteral("error"), QStringLiteral("<p>5.0 units of Item Sugar 1kg<br> needed in "
                                                             "Warehouse Stores - NX</p>"));
            return FakeResponse::message(m, 417);
        });
    } else if (server == Server::Drops) {
        env.server.onMethod("POST", function(), [](const FakeRequest &) { return FakeResponse::drop(); });
    }
    std::unique_ptr<StoreBreaker> breaker;
    if (store == Store::RefusesQueue) {
        breaker = std::make_unique<StoreBreaker>(env.profile.paths.preferencesFile(),
                                                 QString::fromLatin1(PendingTransaction::kStoreKey));
        QVERIFY(breaker->breakIt());
    }
    QVERIFY(env.add(QStringLiteral("SUG-1"), 2));
    const QJsonObject grace = env.selectedCustomer;
    env.panelAnswer = Env::paying(payments, paid, grace);

    const CheckoutOutcome out = QCoro::waitFor(env.flow->checkout());

    QCOMPARE(out.kind, kind);
    QCOMPARE(out.pendingId.size(), 13);
    if (!message.isEmpty())
        QCOMPARE(out.message, message);
    QCOMPARE(env.notifier.lastShown().message, out.message);
    QCOMPARE(env.notifier.lastShown().options.isError, messageIsError);
    QCOMPARE(env.changeShown, changeDialog);
    QCOMPARE(env.state->isCartEmpty(), cartCleared);
    QCOMPARE(env.cartClearedCalls, cartCleared ? 1 : 0);
    QCOMPARE(env.state->heldTransactions().size(), held);
    QCOMPARE(env.queue->count(), queued);
    QCOMPARE(env.printed.size(), printed);
    QVERIFY(!env.flow->isProcessingCheckout());
    // The stock the sale took stays taken whatever became of it.
    QCOMPARE(env.stockOf(QStringLiteral("SUG-1")), 498);

    switch (kind) {
    case Kind::Posted: {
        const QJsonObject body = env.server.lastRequestTo(function()).json();
        QCOMPARE(body.value(QLatin1String("pendingId")).toString(), out.pendingId);
        const bool credit = paid == 0.0;
        QCOMPARE(body.value(QLatin1String("is_credit_sale")).toBool(), credit);
        QCOMPARE(body.value(QLatin1String("is_pos")).toInt(), credit ? 0 : 1);
        QCOMPARE(body.value(QLatin1String("paid_amount")).toDouble(), credit ? 0.0 : 10000.0);
        QCOMPARE(body.value(QLatin1String("payments")).toArray().size(), credit ? 0 : payments.size());
        // The receipt shows the fiscal data of the answer and the amount tendered.
        QVERIFY(!env.printed.first().record.value(QLatin1String("fiscal_document_number")).toString().isEmpty());
        QCOMPARE(env.printed.first().tendered, paid);
        QCOMPARE(env.printed.first().total, 10000.0);
        QCOMPARE(env.selectedCustomer.value(QLatin1String("customer_name")).toString(), env.defaultCustomer);
        break;
    }
    case Kind::Parked: {
        const HeldTransaction &h = env.state->heldTransactions().first();
        QCOMPARE(h.error, out.message);
        QVERIFY(!h.error.isEmpty());
        QCOMPARE(h.pendingId, out.pendingId);
        QCOMPARE(h.customer, grace);
        QCOMPARE(h.total, 10000.0);
        QCOMPARE(h.items.size(), 1);
        // The error stays on screen until closed.
        QVERIFY(env.notifier.lastShown().options.sticky);
        QCOMPARE(env.queue->count(), 0); // a failed post is never queued
        break;
    }
    case Kind::Queued: {
        const QJsonObject r = *env.storedRecord(out.pendingId);
        QCOMPARE(r.value(QLatin1String("state")).toString(), QStringLiteral("pending"));
        QCOMPARE(r.value(QLatin1String("timestamp")).toInteger(), env.clock.nowMs());
        QCOMPARE(r.value(QLatin1String("paid_amount")).toDouble(), 10000.0);
        QCOMPARE(env.printed.first().record.value(QLatin1String("pendingId")).toString(), out.pendingId);
        QCOMPARE(env.printed.first().tendered, paid);
        QCOMPARE(env.server.requestsTo(function()).size(), 0);
        break;
    }
    case Kind::Failed:
        QCOMPARE(env.state->cartItems().size(), 1);
        QVERIFY(env.storedIds().isEmpty());
        QCOMPARE(env.selectedCustomer, grace);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- before the panel

void TestCheckoutFlow::refusedBeforeThePanel_data()
{
    QTest::addColumn<bool>("cart");
    QTest::addColumn<bool>("customer");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty cart") << false << true << QStringLiteral("Your cart is empty!");
    QTest::newRow("no customer") << true << false << QStringLiteral("Please select a customer!");
}

void TestCheckoutFlow::refusedBeforeThePanel()
{
    QFETCH(bool, cart);
    QFETCH(bool, customer);
    QFETCH(QString, message);
    Env env;
    if (cart)
        QVERIFY(env.add(QStringLiteral("SUG-1"), 1));
    if (!customer)
        env.selectedCustomer = {};
    const CheckoutOutcome out = QCoro::waitFor(env.flow->checkout());
    QCOMPARE(out.kind, Kind::Refused);
    QCOMPARE(env.notifier.messages(), QStringList{message});
    QCOMPARE(env.notifier.firstShown().options.durationMs, 2000);
    QVERIFY(env.panelRequests.isEmpty());
}

void TestCheckoutFlow::cancelledPanelChangesNothing()
{
    Env env;
    QVERIFY(env.add(QStringLiteral("SUG-1"), 1));
    const CheckoutOutcome out = QCoro::waitFor(env.flow->checkout());
    QCOMPARE(out.kind, Kind::Cancelled);
    QCOMPARE(env.state->cartItems().size(), 1);
    QCOMPARE(env.probe.checks(), 0);
    QVERIFY(env.notifier.messages().isEmpty());
}

void TestCheckoutFlow::panelIsOpenedWithTheCart()
{
    Env env;
    QVERIFY(env.add(QStringLiteral("SODA-1"), 2, 1));
    env.selectedCustomer = QJsonObject{{QStringLiteral("name"), QStringLiteral("C-1")}};
    QCoro::waitFor(env.flow->checkout());
    QCOMPARE(env.panelRequests.size(), 1);
    const CheckoutPanelRequest &r = env.panelRequests.first();
    QCOMPARE(r.totalAmount, 44000.0);
    QCOMPARE(r.customerName, QStringLiteral("Unknown Customer"));
    QCOMPARE(r.defaultCustomer, env.defaultCustomer);
    QCOMPARE(r.employeeName, QStringLiteral("Test Cashier"));
    QCOMPARE(r.invoiceId, QString::number(env.clock.nowMs()));
    QCOMPARE(r.cartItems.size(), 1);
    const QJsonObject line = r.cartItems.first();
    QVERIFY(!line.contains(QLatin1String("discountedRate")));
    QCOMPARE(line.value(QLatin1String("uom")).toString(), QStringLiteral("Crate"));
    QCOMPARE(line.value(QLatin1String("quantity")).toInt(), 2);
    QCOMPARE(line.value(QLatin1String("totalPrice")).toDouble(), 44000.0);
}

void TestCheckoutFlow::oneCheckoutAtATime()
{
    Env env;
    env.server.onMethod("POST", function(), [](const FakeRequest &) {
        QJsonObject m;
        m.insert(QStringLiteral("status"), QStringLiteral("success"));
        return FakeResponse::message(m).after(100);
    });
    QVERIFY(env.add(QStringLiteral("SUG-1"), 2));
    env.answerPanelWithCash(10000);
    QCoro::Task<CheckoutOutcome> first = env.flow->checkout();
    QVERIFY(env.flow->isProcessingCheckout());
    const CheckoutOutcome second = QCoro::waitFor(env.flow->checkout());
    QCOMPARE(second.kind, Kind::Refused);
    QCOMPARE(QCoro::waitFor(first).kind, Kind::Posted);
    QCOMPARE(env.server.requestsTo(function()).size(), 1);
    QCOMPARE(env.panelRequests.size(), 1);
}

void TestCheckoutFlow::parkedSaleComesBackAndGoesThrough()
{
    Env env;
    env.server.onMethod("POST", function(), [](const FakeRequest &) { return FakeResponse::json({}, 502); });
    QVERIFY(env.add(QStringLiteral("SUG-1"), 2));
    env.answerPanelWithCash(10000);
    QCOMPARE(QCoro::waitFor(env.flow->checkout()).kind, Kind::Parked);
    QCOMPARE(env.state->heldTransactions().first().error, QStringLiteral("Server error: 502"));

    // The cashier loads it back and checks out again once the server answers.
    env.backend = std::make_unique<SampleBackend>(env.server);
    const std::optional<HeldTransaction> back = env.held->loadHeldTransaction(0);
    QVERIFY(back);
    env.selectedCustomer = back->customer;
    env.clock.advance(std::chrono::seconds(5));
    env.answerPanelWithCash(10000);
    const CheckoutOutcome out = QCoro::waitFor(env.flow->checkout());
    QCOMPARE(out.kind, Kind::Posted);
    QCOMPARE(env.stockOf(QStringLiteral("SUG-1")), 498);
    QVERIFY(env.state->heldTransactions().isEmpty());
}

void TestCheckoutFlow::printFailureDoesNotUndoTheSale()
{
    Env env;
    env.flow->setPrintReceipt([](CheckoutPrintRequest) -> QCoro::Task<bool> { co_return false; });
    env.probe.setOnline(false);
    QVERIFY(env.add(QStringLiteral("SUG-1"), 1));
    env.answerPanelWithCash(5000);
    const CheckoutOutcome out = QCoro::waitFor(env.flow->checkout());
    QCOMPARE(out.kind, Kind::Queued);
    QVERIFY(!out.printed);
    QVERIFY(env.state->isCartEmpty());
    QCOMPARE(env.queue->count(), 1);
}

QTEST_GUILESS_MAIN(TestCheckoutFlow)
#include "tst_CheckoutFlow.moc"
