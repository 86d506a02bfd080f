#include "SaleTestEnv.h"
#include "SampleSalesRecords.h"
#include "UnsureSaleAnswers.h"

#include "core/api/ServerPingProbe.h"

#include "core/format/Sentences.h"
#include "core/pos/ItemListModel.h"
#include "core/pos/PendingTransaction.h"
#include "core/pos/BarcodeScanHandler.h"
#include "core/pos/ReceiptPrintData.h"
#include "core/pos/SaleStanding.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>
#include <qcorotask.h>

using namespace SaleTest;
using Kind = CheckoutOutcome::Kind;

namespace {

enum class Server { Accepts, Refuses, Fails, Drops, Silent };
enum class Store { Works, RefusesQueue };

// The server's answer to a sale, `ms` late: accepted, or refused for want of sugar.
FakeResponse saleAnswer(bool accepted, int ms)
{
    QJsonObject m;
    m.insert(QStringLiteral("status"), accepted ? QStringLiteral("success") : QStringLiteral("error"));
    if (!accepted)
        m.insert(QStringLiteral("error"), QStringLiteral("Stock of Sugar is not enough"));
    return FakeResponse::message(m).after(ms);
}

// `_server_messages` as the server writes it: a JSON text of a list of JSON
// texts, each with a `message`.
QString serverMessages(const QString &message)
{
    const QJsonObject shown{{QStringLiteral("message"), message}};
    const QJsonArray list{QString::fromUtf8(QJsonDocument(shown).toJson(QJsonDocument::Compact))};
    return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

// How the server fails a sale's post, by name; "refused by the shop" is the
// sample shop's own refusal, "lost answer" books the sale with the shop and
// closes the connection before answering.
FakeHandler failing(const QString &failure, const FakeHandler &shop)
{
    const auto answer = [](int status, const QJsonObject &body) {
        return [status, body](const FakeRequest &) { return FakeResponse::json(body, status); };
    };
    if (failure == QLatin1String("HTTP 500"))
        return answer(500, {});
    if (failure == QLatin1String("417 with the server's message"))
        return answer(417, {{QStringLiteral("message"),
                             QJsonObject{{QStringLiteral("error"),
                                          QStringLiteral("<p>Customer <b>Nakato Grace</b> is disabled</p>")}}}});
    if (failure == QLatin1String("503 with a text message"))
        return answer(503, {{QStringLiteral("message"), QStringLiteral("Posting is paused for the stock count")}});
    if (failure == QLatin1String("_server_messages"))
        return answer(417, {{QStringLiteral("message"), QJsonObject()},
                            {QStringLiteral("_server_messages"),
                             serverMessages(QStringLiteral("The posting date is in a closed period"))}});
    if (failure == QLatin1String("refused by the shop"))
        return [](const FakeRequest &) {
            return SampleBackend::refused(QStringLiteral("ValidationError"), QStringLiteral("Customer is disabled"));
        };
    if (failure == QLatin1String("exception"))
        return answer(500, {{QStringLiteral("message"), QJsonValue::Null},
                            {QStringLiteral("exception"),
                             QStringLiteral("frappe.exceptions.ValidationError: The posting date is in a closed period")}});
    if (failure == QLatin1String("exc"))
        return answer(500, {{QStringLiteral("exc_type"), QStringLiteral("ValidationError")},
                            {QStringLiteral("exc"), QStringLiteral("[\"Traceback (most recent call last): ...\"]")}});
    if (failure == QLatin1String("refused with status 200"))
        return [](const FakeRequest &) { return saleAnswer(false, 0); };
    if (failure == QLatin1String("lost answer"))
        return [shop](const FakeRequest &req) {
            shop(req);
            return FakeResponse::drop();
        };
    if (UnsureSaleAnswers::kinds().contains(failure))
        return [shop, failure](const FakeRequest &req) { return UnsureSaleAnswers::answer(failure, shop(req)); };
    if (OwnAnswers::refusals().contains(failure))
        return [failure](const FakeRequest &) { return OwnAnswers::refusal(failure); };
    return {};
}

// What the selling page has stand about the held sales of `state` with the
// text `text`, read as the page reads it; none when nothing says it.
std::optional<StandingItem> standsAboutHeld(Env &env, PosState &state, HeldSales &held, const QString &text)
{
    SaleStanding standing(env.probe, *env.queue);
    standing.setHeld(&state, &held);
    for (const StandingItem &i : standing.standingItems())
        if (i.text == text)
            return i;
    qWarning().noquote() << "standing:" << [&] {
        QStringList texts;
        for (const StandingItem &i : standing.standingItems())
            texts << i.text;
        return texts.join(u'|');
    }();
    return std::nullopt;
}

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
    void failedPostReadsAsTheQueuedCardSaysIt_data();
    void failedPostReadsAsTheQueuedCardSaysIt();
    void refusedBeforeThePanel_data();
    void refusedBeforeThePanel();
    void cancelledPanelChangesNothing();
    void panelIsOpenedWithTheCart();
    void oneCheckoutAtATime();
    void parkedSaleComesBackAndGoesThrough();
    void saleThatMayBeOnTheServerKeepsTheMarkWhenRefused();
    void saleThatMayBeOnTheServerKeepsTheMarkWhenQueued();
    void cartIsLockedWhileTheSaleIsPosted_data();
    void cartIsLockedWhileTheSaleIsPosted();
    void answerAfterTheScreenWentSettlesTheStoredSale_data();
    void answerAfterTheScreenWentSettlesTheStoredSale();
    void stoppedDuringThePostIsFoundInHeldSales();
    void saleNotPostedWhenItCannotBeStoredFirst();
    void queuedSalesLowerTheStockAfterAReload();
    void offlineSalesDoNotWaitForTheLineToBeCheckedAgain();
    void printFailureDoesNotUndoTheSale();
    void splitPaymentIsBookedPerMode_data();
    void splitPaymentIsBookedPerMode();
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
        << QStringLiteral("Sale for Nakato Grace, UGX 10,000, held 15/01/2026 10:00: Insufficient Stock: 5.0 units of "
                          "\"Sugar 1kg\" are needed in warehouse \"Stores - NS\" to complete this transaction. It was "
                          "kept in Held sales.")
        << true << QList<double>{} << true << 1 << 0 << 0;
    QTest::newRow("server error: parked, in the cashier's words")
        << true << Server::Fails << Store::Works << QList<PaymentEntry>{pay("Cash", 10000)} << 10000.0 << Kind::Parked
        << QStringLiteral("Sale for Nakato Grace, UGX 10,000, held 15/01/2026 10:00: The server could not take the "
                          "sale (error 500). It was kept in Held sales.")
        << true << QList<double>{} << true << 1
        << 0 << 0;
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
                                                             "Warehouse Stores - NS</p>"));
            return FakeResponse::message(m, 417);
        });
    } else if (server == Server::Fails) {
        env.server.onMethod("POST", function(), [](const FakeRequest &) { return FakeResponse::json(QJsonObject(), 500); });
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
    if (kind == Kind::Parked) {
        // Told where what stands is shown (below), never as a toast.
        for (const RecordingNotifier::Shown &shown : env.notifier.shown())
            QVERIFY2(!shown.message.startsWith(QStringLiteral("Sale for ")), qPrintable(shown.message));
    } else {
        QCOMPARE(env.notifier.lastShown().message, out.message);
        QCOMPARE(env.notifier.lastShown().options.isError, messageIsError);
    }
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
        // The card gives the server's reason; the cashier is told which sale it was and where it went.
        QVERIFY2(out.message.startsWith(QStringLiteral("Sale for Nakato Grace, UGX 10,000, held 15/01/2026 10:00: ")),
                 qPrintable(out.message));
        QVERIFY2(out.message.endsWith(Sentences::join(h.reason(), QStringLiteral("It was kept in Held sales."))),
                 qPrintable(out.message));
        QVERIFY(!h.error.isEmpty());
        if (server == Server::Drops) {
            // Read by the server, never answered: sent once, and said so.
            QCOMPARE(env.server.requestsTo(function()).size(), 1);
            QCOMPARE(h.error, QString::fromLatin1(InvoiceAnswer::kLostAnswer));
        }
        // Only a post that got no answer may be on the server's books; a
        // refusal or a failed answer is not.
        QCOMPARE(h.mayBeRecorded, server == Server::Drops);
        QCOMPARE(h.pendingId, out.pendingId);
        QCOMPARE(h.customer, grace);
        QCOMPARE(h.total, 10000.0);
        QCOMPARE(h.items.size(), 1);
        // It stands, in the outcome's words, as long as the sale is held: a
        // refusal as a failure, a sale that may be on the server as a warning.
        {
            const std::optional<StandingItem> stands = standsAboutHeld(env, *env.state, *env.held, out.message);
            QVERIFY(stands);
            QCOMPARE(stands->tone, h.mayBeRecorded ? StandingItem::Tone::Warning : StandingItem::Tone::Failure);
            QVERIFY(stands->closable);
        }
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

// ---------------------------------------------------------------- the reason of a failed post

// However the post of a sale fails, the cashier reads the same reason on its
// card in Held sales, in what stands about it once parked, and on the card of
// a queued sale the same failure stopped: the server's own words, or what
// went wrong, never the names of statuses and exceptions.
void TestCheckoutFlow::failedPostReadsAsTheQueuedCardSaysIt_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("reason");

    const QString status = QStringLiteral("The server could not take the sale (error %1).");
    QTest::newRow("HTTP 500") << QStringLiteral("HTTP 500") << status.arg(500);
    QTest::newRow("417 with the server's message")
        << QStringLiteral("417 with the server's message") << QStringLiteral("Customer Nakato Grace is disabled");
    QTest::newRow("503 with a text message")
        << QStringLiteral("503 with a text message") << QStringLiteral("Posting is paused for the stock count");
    QTest::newRow("_server_messages")
        << QStringLiteral("_server_messages") << QStringLiteral("The posting date is in a closed period");
    QTest::newRow("refused by the shop") << QStringLiteral("refused by the shop") << status.arg(417);
    QTest::newRow("exception") << QStringLiteral("exception")
                               << QStringLiteral("The posting date is in a closed period");
    QTest::newRow("exc") << QStringLiteral("exc") << status.arg(500);
    QTest::newRow("refused with status 200")
        << QStringLiteral("refused with status 200") << QStringLiteral("Stock of Sugar is not enough");
    // The server's no with status 200 in any of the words its functions use.
    for (const QString &refusal : OwnAnswers::refusals())
        QTest::newRow(qPrintable(refusal)) << refusal << OwnAnswers::kRefusal;
    QTest::newRow("transport failure")
        << QStringLiteral("transport failure") << QStringLiteral("The server refused the connection. (Connection refused)");
    QTest::newRow("lost answer") << QStringLiteral("lost answer") << QString::fromLatin1(InvoiceAnswer::kLostAnswer);
    // Neither the server's yes nor its no: a gateway is named by its status, never by its page.
    for (const QString &unsure : UnsureSaleAnswers::kinds())
        QTest::newRow(qPrintable(unsure)) << unsure << UnsureSaleAnswers::reason(unsure);
}

void TestCheckoutFlow::failedPostReadsAsTheQueuedCardSaysIt()
{
    QFETCH(QString, failure);
    QFETCH(QString, reason);

    Env env;
    const FakeHandler shop = env.server.route("POST", function());
    QVERIFY(shop);
    QTcpServer nobody;
    if (failure == QLatin1String("transport failure")) {
        // Nothing listens where the till posts: the connection is refused.
        QVERIFY(nobody.listen(QHostAddress::LocalHost));
        const quint16 port = nobody.serverPort();
        nobody.close();
        env.session.base = QStringLiteral("http://127.0.0.1:%1").arg(port);
    } else {
        const FakeHandler fails = failing(failure, shop);
        QVERIFY(fails);
        env.server.onMethod("POST", function(), fails);
    }

    // Parked: the post at checkout fails.
    QVERIFY(env.add(QStringLiteral("SUG-1"), 2));
    env.answerPanelWithCash(10000);
    const CheckoutOutcome parked = QCoro::waitFor(env.flow->checkout());
    QCOMPARE(parked.kind, Kind::Parked);
    const QString heldCard = env.state->heldTransactions().first().reason();
    // Held as refused, or as a sale that may be on the server: as the answer said.
    const bool unsure = reason.contains(QLatin1String("may have been recorded"));
    QCOMPARE(env.state->heldTransactions().first().mayBeRecorded, unsure);
    // What stands about the parked sale.
    const QString notice = parked.message;
    QVERIFY(standsAboutHeld(env, *env.state, *env.held, notice));

    // Queued: a sale taken offline meets the same failure when the queue posts it.
    env.clock.advance(std::chrono::seconds(5));
    env.probe.setOnline(false);
    QVERIFY(env.add(QStringLiteral("SUG-1"), 2));
    env.answerPanelWithCash(10000);
    const CheckoutOutcome queued = QCoro::waitFor(env.flow->checkout());
    QCOMPARE(queued.kind, Kind::Queued);
    env.probe.setOnline(true);
    const PendingSyncSummary run = QCoro::waitFor(env.queue->syncPendingTransactions());
    QCOMPARE(run.succeeded, 0);
    const std::optional<QJsonObject> record = env.queue->record(queued.pendingId);
    QVERIFY(record);
    const QString queuedCard = PendingTransaction::reason(*record);
    QCOMPARE(PendingTransaction::mayBeRecorded(*record), unsure);
    QCOMPARE(run.failed, unsure ? 0 : 1);

    QCOMPARE(queuedCard, reason);
    QCOMPARE(heldCard, reason);
    QCOMPARE(notice,
             Sentences::join(QStringLiteral("Sale for Nakato Grace, UGX 10,000, held 15/01/2026 10:00: ") + reason,
                             QStringLiteral("It was kept in Held sales.")));
    for (const QString &text : {heldCard, notice, queuedCard})
        for (const char *technical : {"server error", "exception", "error:", "http", "traceback"})
            QVERIFY2(!text.contains(QLatin1String(technical), Qt::CaseInsensitive), qPrintable(text));

    // The parked sale's card reads the same after a restart, from what was kept.
    env.restart();
    QCOMPARE(env.state->heldTransactions().first().reason(), reason);
    QCOMPARE(PendingTransaction::reason(*env.queue->record(queued.pendingId)), reason);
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
    const CheckoutRequest &r = env.panelRequests.first();
    QCOMPARE(r.totalAmount, 44000.0);
    QCOMPARE(r.customerName, QStringLiteral("Unknown Customer"));
    QVERIFY(r.customer.has_value());
    QCOMPARE(r.customer->raw, env.selectedCustomer);
    QCOMPARE(r.defaultCustomer, env.defaultCustomer);
    QCOMPARE(r.employeeName, QStringLiteral("Test Cashier"));
    QCOMPARE(r.userEmail, QStringLiteral("cashier@shop.test"));
    QCOMPARE(r.modesOfPayment, QStringList{QStringLiteral("Cash")});
    QCOMPARE(r.invoiceId, QString::number(env.clock.nowMs()));
    QCOMPARE(r.cartItems.size(), 1);
    const CheckoutLine &line = r.cartItems.first();
    const CartItem &cart = env.state->cartItems().first();
    QCOMPARE(line.name, cart.item.itemName);
    QCOMPARE(line.itemCode, QStringLiteral("SODA-1"));
    QCOMPARE(line.uom, QStringLiteral("Crate"));
    QCOMPARE(line.quantity, 2.0);
    QCOMPARE(line.price, cart.discountedRate);
    QCOMPARE(line.totalPrice, 44000.0);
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
    env.server.onMethod("POST", function(), [](const FakeRequest &) { return FakeResponse::json(QJsonObject(), 500); });
    QVERIFY(env.add(QStringLiteral("SUG-1"), 2));
    env.answerPanelWithCash(10000);
    QCOMPARE(QCoro::waitFor(env.flow->checkout()).kind, Kind::Parked);
    QCOMPARE(env.state->heldTransactions().first().error, QStringLiteral("Server error: 500"));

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
    // The retry is the same sale: the server sees one identity (and remarks) twice.
    const QList<FakeRequest> posts = env.server.requestsTo(function());
    QCOMPARE(posts.size(), 2);
    QCOMPARE(posts.at(1).json().value("pendingId").toString(), posts.at(0).json().value("pendingId").toString());
    QCOMPARE(posts.at(1).json().value("remarks").toString(), posts.at(0).json().value("remarks").toString());
    QCOMPARE(out.pendingId, posts.at(0).json().value("pendingId").toString());
    // The next cart is a new sale.
    QVERIFY(env.state->cartPendingId().isEmpty());
    QVERIFY(env.add(QStringLiteral("SUG-1"), 1));
    env.answerPanelWithCash(5000);
    env.clock.advance(std::chrono::seconds(5));
    QVERIFY(QCoro::waitFor(env.flow->checkout()).pendingId != out.pendingId);
}

// A sale whose post got no answer, loaded anyway and refused this time, may
// still be on the server from the first post: it is parked with the mark.
void TestCheckoutFlow::saleThatMayBeOnTheServerKeepsTheMarkWhenRefused()
{
    Env env;
    env.server.onMethod("POST", function(), [](const FakeRequest &) { return FakeResponse::drop(); });
    QVERIFY(env.add(QStringLiteral("SUG-1"), 2));
    env.answerPanelWithCash(10000);
    QCOMPARE(QCoro::waitFor(env.flow->checkout()).kind, Kind::Parked);
    QVERIFY(env.state->heldTransactions().first().mayBeRecorded);

    env.server.onMethod("POST", function(), [](const FakeRequest &) { return saleAnswer(false, 0); });
    const std::optional<HeldTransaction> back = env.held->loadHeldTransaction(0);
    QVERIFY(back);
    env.selectedCustomer = back->customer;
    env.clock.advance(std::chrono::seconds(5));
    env.answerPanelWithCash(10000);
    const CheckoutOutcome out = QCoro::waitFor(env.flow->checkout());
    QCOMPARE(out.kind, Kind::Parked);
    QCOMPARE(out.pendingId, back->pendingId);
    QCOMPARE(env.state->heldTransactions().size(), 1);
    const HeldTransaction &parked = env.state->heldTransactions().first();
    QCOMPARE(parked.error, QStringLiteral("Stock of Sugar is not enough"));
    QVERIFY(parked.mayBeRecorded);
    env.restart();
    QVERIFY(env.state->heldTransactions().first().mayBeRecorded);
}

// The same sale loaded anyway and checked out with the line down: queued, it
// still may be on the server, so no sync posts it before the cashier checks.
void TestCheckoutFlow::saleThatMayBeOnTheServerKeepsTheMarkWhenQueued()
{
    Env env;
    // The sample shop books the sale, and its answer is lost.
    const FakeHandler shop = env.server.route("POST", function());
    QVERIFY(shop);
    int booked = 0;
    env.server.onMethod("POST", function(), [shop, &booked](const FakeRequest &req) {
        if (shop(req).status == 200)
            ++booked;
        return FakeResponse::drop();
    });
    QVERIFY(env.add(QStringLiteral("SUG-1"), 2));
    env.answerPanelWithCash(10000);
    QCOMPARE(QCoro::waitFor(env.flow->checkout()).kind, Kind::Parked);
    QCOMPARE(env.server.requestsTo(function()).size(), 1);
    QCOMPARE(booked, 1);

    const std::optional<HeldTransaction> back = env.held->loadHeldTransaction(0);
    QVERIFY(back && back->mayBeRecorded);
    env.selectedCustomer = back->customer;
    env.clock.advance(std::chrono::seconds(5));
    env.probe.setOnline(false);
    env.answerPanelWithCash(10000);
    const CheckoutOutcome out = QCoro::waitFor(env.flow->checkout());
    QCOMPARE(out.kind, Kind::Queued);
    QCOMPARE(out.pendingId, back->pendingId);
    QVERIFY2(out.message.contains(QLatin1String("may already be on the server")), qPrintable(out.message));
    const std::optional<QJsonObject> queued = env.queue->record(back->pendingId);
    QVERIFY(queued);
    QVERIFY(PendingTransaction::mayBeRecorded(*queued));
    QVERIFY(!PendingTransaction::reason(*queued).isEmpty());

    // Back online, the sync leaves it for the cashier: the server sees one post.
    env.server.onMethod("POST", function(), shop);
    env.probe.setOnline(true);
    const PendingSyncSummary summary = QCoro::waitFor(env.queue->syncPendingTransactions());
    QCOMPARE(summary.awaitingCheck, 1);
    QCOMPARE(summary.succeeded, 0);
    QCOMPARE(env.server.requestsTo(function()).size(), 1);
    env.restart();
    QVERIFY(PendingTransaction::mayBeRecorded(*env.queue->record(back->pendingId)));
}

void TestCheckoutFlow::cartIsLockedWhileTheSaleIsPosted_data()
{
    QTest::addColumn<bool>("accepted");
    QTest::newRow("accepted") << true;
    QTest::newRow("refused") << false;
}

void TestCheckoutFlow::cartIsLockedWhileTheSaleIsPosted()
{
    QFETCH(bool, accepted);
    Env env;
    env.server.onMethod("POST", function(), [accepted](const FakeRequest &) { return saleAnswer(accepted, 300); });
    QVERIFY(env.add(QStringLiteral("RICE-1"), 1));
    QVERIFY(env.held->holdTransaction(customer(QStringLiteral("A")), false));
    QVERIFY(env.add(QStringLiteral("SUG-1"), 2));
    ItemListModel grid(*env.state);
    QSignalSpy repainted(&grid, &QAbstractItemModel::dataChanged);
    env.answerPanelWithCash(10000);
    QCoro::Task<CheckoutOutcome> running = env.flow->checkout();
    QTRY_COMPARE(env.server.requestsTo(function()).size(), 1);

    // The next customer's items, Clear, Hold, Load and scanning all wait.
    QVERIFY(env.state->isCartLocked());
    QVERIFY(!env.add(QStringLiteral("SODA-1"), 1));
    QVERIFY(!env.state->increaseQuantity(0));
    QVERIFY(!env.state->removeFromCart(0));
    env.state->clearCart();
    QVERIFY(!env.held->holdTransaction(customer(QStringLiteral("B")), false));
    QVERIFY(!env.held->loadHeldTransaction(0));
    BarcodeScanHandler scanner(*env.state, &env.notifier);
    QCOMPARE(scanner.handleBarcodeScan(QStringLiteral("SODA-1")).outcome, BarcodeScanHandler::Outcome::Refused);
    QCOMPARE(env.state->cartItems().size(), 1);
    QCOMPARE(env.state->heldTransactions().size(), 1);

    repainted.clear();
    const CheckoutOutcome out = QCoro::waitFor(running);
    QCOMPARE(out.kind, accepted ? Kind::Posted : Kind::Parked);
    QVERIFY(!env.state->isCartLocked());
    QVERIFY(env.state->isCartEmpty());
    QCOMPARE(env.stockOf(QStringLiteral("SODA-1")), 480);
    QCOMPARE(env.stockOf(QStringLiteral("SUG-1")), 498);
    // The grid's card loses its cart badge (and is told so).
    QVERIFY(!repainted.isEmpty());
    for (int row = 0; row < grid.rowCount(); ++row)
        QCOMPARE(grid.data(grid.index(row, 0), ItemListModel::CartQuantityRole).toLongLong(), 0);
    if (!accepted) {
        // The parked sale is the posted one, line for line.
        QCOMPARE(env.state->heldTransactions().size(), 2);
        const HeldTransaction &parked = env.state->heldTransactions().last();
        QCOMPARE(parked.items.size(), 1);
        QCOMPARE(parked.items.first().item.itemCode, QStringLiteral("SUG-1"));
        QCOMPARE(parked.items.first().quantity, 2);
        QCOMPARE(parked.pendingId, out.pendingId);
        QVERIFY2(out.message.endsWith(QStringLiteral(": Stock of Sugar is not enough. It was kept in Held sales.")),
                 qPrintable(out.message));
    }
}

void TestCheckoutFlow::answerAfterTheScreenWentSettlesTheStoredSale_data()
{
    QTest::addColumn<Server>("server");
    QTest::addColumn<bool>("nextScreen"); // the next cashier's screen is open when the answer comes

    QTest::newRow("posted, nobody signed in") << Server::Accepts << false;
    QTest::newRow("posted, the next cashier signed in") << Server::Accepts << true;
    QTest::newRow("refused, nobody signed in") << Server::Refuses << false;
    QTest::newRow("refused, the next cashier signed in") << Server::Refuses << true;
    QTest::newRow("no answer, nobody signed in") << Server::Drops << false;
    QTest::newRow("no answer, the next cashier signed in") << Server::Drops << true;
}

void TestCheckoutFlow::answerAfterTheScreenWentSettlesTheStoredSale()
{
    QFETCH(Server, server);
    QFETCH(bool, nextScreen);

    Env env;
    const bool accepted = server == Server::Accepts;
    env.server.onMethod("POST", function(), [server](const FakeRequest &) {
        return server == Server::Drops ? FakeResponse::drop().after(500) : saleAnswer(server == Server::Accepts, 500);
    });
    QSignalSpy stockLeft(env.posting.get(), &SalesBeingPosted::stockLeftWithoutItsScreen);
    QVERIFY(env.add(QStringLiteral("SUG-1"), 2));
    env.answerPanelWithCash(10000);
    QCoro::Task<CheckoutOutcome> running = env.flow->checkout();
    QTRY_COMPARE(env.server.requestsTo(function()).size(), 1);
    const QString id = env.postedIds().first();

    // The cashier signs out before the answer: the screen closes its held sales and goes.
    env.held->close();
    env.flow.reset();
    env.held.reset();
    env.state.reset();
    if (nextScreen) {
        env.makeScreen();
        // Not shown while it is posted: nobody can load it and post it again.
        QVERIFY(env.state->heldTransactions().isEmpty());
    }
    QTRY_VERIFY(running.isReady());
    // No shelf took a sale that reached the server (or may have) off its
    // figures: whoever shows stock is told to fetch the server's.
    QCOMPARE(stockLeft.size(), server == Server::Refuses ? 0 : 1);

    // What the next start finds, and what the open screen shows.
    PosState next;
    next.setItems(catalogue());
    HeldSales held(next, *env.profile.prefs, env.clock, &env.notifier, [] { return QStringLiteral("Walk-in"); });
    QList<const PosState *> screens{&next};
    if (nextScreen)
        screens.append(env.state.get());
    if (accepted) {
        QCOMPARE(held.loadHeldTransactionsFromPrefs({}), 0);
        // The server has the sale: its stock is counted once, by the server.
        for (const PosState *s : screens) {
            QVERIFY(s->heldTransactions().isEmpty());
            QCOMPARE(s->items().at(s->indexOfItem(QStringLiteral("SUG-1"))).stock, 500);
        }
        for (const auto &shown : env.notifier.shown())
            QVERIFY2(!shown.options.isError, qPrintable(shown.message));
        return;
    }
    const QString error = server == Server::Drops ? QString::fromLatin1(InvoiceAnswer::kLostAnswer)
                                                  : QStringLiteral("Stock of Sugar is not enough");
    QCOMPARE(held.loadHeldTransactionsFromPrefs({}), 1);
    for (const PosState *s : screens) {
        QCOMPARE(s->heldTransactions().size(), 1);
        const HeldTransaction h = s->heldTransactions().first();
        QCOMPARE(h.pendingId, id);
        // What happened, not "the program closed".
        QCOMPARE(h.error, error);
        // Only a sale that got no answer may be on the server's books.
        QCOMPARE(h.mayBeRecorded, server == Server::Drops);
        QCOMPARE(s->items().at(s->indexOfItem(QStringLiteral("SUG-1"))).stock, 498);
    }
    // Its screen has gone: told as it passes, long enough to read.
    const auto &last = env.notifier.shown().constLast();
    QVERIFY(last.options.isError);
    QVERIFY(!last.options.sticky);
    QCOMPARE(last.options.durationMs, 8000);
    // Named as its card in Held sales names it.
    QCOMPARE(last.message, Sentences::join(QStringLiteral("Sale for Nakato Grace, UGX 10,000, held %1: ")
                                               .arg(QDateTime::fromMSecsSinceEpoch(next.heldTransactions().first().timestamp)
                                                        .toString(QStringLiteral("dd/MM/yyyy HH:mm")))
                                               + error,
                                           QStringLiteral("It was kept in Held sales.")));
    // And the sale stands, in the same words, wherever the held sales are shown next.
    QVERIFY(standsAboutHeld(env, next, held, last.message));
    if (nextScreen)
        QVERIFY(standsAboutHeld(env, *env.state, *env.held, last.message));
}

void TestCheckoutFlow::stoppedDuringThePostIsFoundInHeldSales()
{
    // The server stores the sale, but the program stops before the answer.
    Env env;
    env.server.onMethod("POST", function(), [](const FakeRequest &) {
        QJsonObject m;
        m.insert(QStringLiteral("status"), QStringLiteral("success"));
        return FakeResponse::message(m).after(200);
    });
    QVERIFY(env.add(QStringLiteral("SUG-1"), 2));
    env.answerPanelWithCash(10000);
    QCoro::Task<CheckoutOutcome> running = env.flow->checkout();
    QTRY_COMPARE(env.server.requestsTo(function()).size(), 1);
    QCOMPARE(env.queue->invoices().postsInFlight().size(), 1);
    const QString id = env.postedIds().first();
    QVERIFY(env.queue->invoices().postsInFlight().first().startsWith(id));
    env.restart();

    // The next start.
    QCOMPARE(env.state->heldTransactions().size(), 1);
    const HeldTransaction h = env.state->heldTransactions().first();
    QCOMPARE(h.error, QString::fromLatin1(HeldSales::kClosedDuringPost));
    QVERIFY(h.mayBeRecorded);
    QCOMPARE(h.pendingId, id);
    QCOMPARE(h.items.size(), 1);
    QCOMPARE(env.stockOf(QStringLiteral("SUG-1")), 498);
    // Loaded and checked out again, it goes under the same id.
    QVERIFY(env.held->loadHeldTransaction(0));
    QCOMPARE(env.state->cartPendingId(), id);
}

void TestCheckoutFlow::saleNotPostedWhenItCannotBeStoredFirst()
{
    Env env;
    StoreBreaker breaker(env.profile.paths.preferencesFile(), QString::fromLatin1(HeldSales::kStoreKey));
    QVERIFY(breaker.breakIt());
    QVERIFY(env.add(QStringLiteral("SUG-1"), 2));
    env.answerPanelWithCash(10000);
    const CheckoutOutcome out = QCoro::waitFor(env.flow->checkout());
    QCOMPARE(out.kind, Kind::Failed);
    QCOMPARE(out.message, QStringLiteral("An error occurred: ") + QString::fromLatin1(PendingQueue::kSaveFailed));
    QVERIFY(env.server.requestsTo(function()).isEmpty());
    QCOMPARE(env.state->cartItems().size(), 1);
    QVERIFY(!env.state->isCartLocked());
    QVERIFY(!env.flow->isProcessingCheckout());
}

void TestCheckoutFlow::queuedSalesLowerTheStockAfterAReload()
{
    Env env;
    env.probe.setOnline(false);
    QVERIFY(env.add(QStringLiteral("SODA-1"), 2, 1)); // two crates: 48 bottles
    env.answerPanelWithCash(44000);
    QCOMPARE(QCoro::waitFor(env.flow->checkout()).kind, Kind::Queued);
    QCOMPARE(env.stockOf(QStringLiteral("SODA-1")), 480 - 48);
    // A catalogue reload brings the server's stock, which has not seen the sale.
    env.state->setQueuedSaleLines(env.queue->records());
    env.state->setItems(catalogue());
    QCOMPARE(env.stockOf(QStringLiteral("SODA-1")), 480 - 48);
    // Once synced, the queue is empty and the server's stock is the truth.
    env.queue->acceptPosted(env.queue->records().first().value("pendingId").toString());
    env.state->setQueuedSaleLines(env.queue->records());
    env.state->setItems(catalogue());
    QCOMPARE(env.stockOf(QStringLiteral("SODA-1")), 480);
}

// The line is down: the first sale waits for the server check and is queued;
// the next ones are queued without asking again. Once the server answers its
// check again, the next sale is posted.
void TestCheckoutFlow::offlineSalesDoNotWaitForTheLineToBeCheckedAgain()
{
    Env env;
    const QString pingPath = QString::fromLatin1(ServerPingProbe::kPath);
    const FakeHandler answers = env.server.route("GET", pingPath);
    QVERIFY(answers);
    // The line drops what is sent: the check never gets its answer.
    env.server.on("GET", pingPath, [](const FakeRequest &) { return FakeResponse::drop(); });
    ServerPingProbe ping(env.api, env.clock);
    env.checkoutProbe = &ping;
    env.makeScreen();
    const auto pings = [&] { return env.server.requestsTo(pingPath).size(); };
    const auto sell = [&env] {
        if (!env.add(QStringLiteral("SUG-1"), 1))
            return Kind::Refused;
        env.answerPanelWithCash(5000);
        return QCoro::waitFor(env.flow->checkout()).kind;
    };

    QCOMPARE(sell(), Kind::Queued);
    const int checked = pings();
    QVERIFY(checked > 0);
    // Moments later: queued without a check of its own.
    env.clock.advance(std::chrono::seconds(4));
    QCOMPARE(sell(), Kind::Queued);
    QCOMPARE(pings(), checked);
    QCOMPARE(env.queue->count(), 2);
    QVERIFY(env.server.requestsTo(function()).isEmpty());

    // The line returns; the watch finds the server at its next look.
    env.server.on("GET", pingPath, answers);
    env.clock.advance(ServerPingProbe::kWatchInterval);
    QTRY_VERIFY(ping.reachability().isOnline());
    QCOMPARE(sell(), Kind::Posted);
    QCOMPARE(env.server.requestsTo(function()).size(), 1);
    QCOMPARE(env.queue->count(), 2); // the queued ones go with the next sync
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

// A split payment with change, through the sample server's own sale route:
// the invoice it stores books each mode with the money that came in by it
// (the change handed back comes off the cash), and the receipt lists the same.
void TestCheckoutFlow::splitPaymentIsBookedPerMode_data()
{
    QTest::addColumn<QList<PaymentEntry>>("payments");
    QTest::addColumn<QList<double>>("booked");

    // The cart: 2 sugar at 5,000 = 10,000.
    QTest::newRow("change less than the cash")
        << QList<PaymentEntry>{pay("Cash", 5000), pay("Mobile Money", 4000, "MM-77"), pay("Bank", 4000, "BK-9")}
        << QList<double>{2000, 4000, 4000};
    QTest::newRow("change more than the cash")
        << QList<PaymentEntry>{pay("Cash", 1000), pay("Mobile Money", 6000, "MM-77"), pay("Bank", 6000, "BK-9")}
        << QList<double>{0, 5000, 5000};
}

void TestCheckoutFlow::splitPaymentIsBookedPerMode()
{
    QFETCH(QList<PaymentEntry>, payments);
    QFETCH(QList<double>, booked);

    Env env;
    QVERIFY(env.add(QStringLiteral("SUG-1"), 2));
    double tendered = 0.0;
    for (const PaymentEntry &p : payments)
        tendered += p.amount;
    env.panelAnswer = Env::paying(payments, tendered, env.selectedCustomer);

    const CheckoutOutcome out = QCoro::waitFor(env.flow->checkout());
    QCOMPARE(out.kind, Kind::Posted);
    QCOMPARE(env.changeShown, QList<double>{tendered - 10000.0});

    // As the server stored it.
    const QString name = out.record.value(QLatin1String("invoice_name")).toString();
    QVERIFY(!name.isEmpty());
    QJsonObject stored;
    for (const auto &user : sampleSalesRecords(*env.backend).users)
        for (const QJsonObject &sale : user.sales)
            if (sale.value(QLatin1String("name")).toString() == name)
                stored = sale;
    QVERIFY2(!stored.isEmpty(), qPrintable(name));
    QCOMPARE(stored.value(QLatin1String("paid_amount")).toDouble(), 10000.0);
    const QJsonArray storedPayments = stored.value(QLatin1String("payments")).toArray();
    QCOMPARE(storedPayments.size(), payments.size());
    for (qsizetype i = 0; i < payments.size(); ++i) {
        const QJsonObject p = storedPayments.at(i).toObject();
        QCOMPARE(p.value(QLatin1String("mode_of_payment")).toString(), payments.at(i).mode);
        QCOMPARE(p.value(QLatin1String("amount")).toDouble(), booked.at(i));
    }

    // The receipt: the same lines, the amount tendered and the change.
    QCOMPARE(env.printed.size(), 1);
    const CheckoutPrintRequest &print = env.printed.first();
    const PharmacyReceipt receipt =
        ReceiptPrintData::toReceipt(ReceiptPrintData::fromCheckout(print.record, print.pendingId, print.payments,
                                                                   print.total, print.tendered, print.cart),
                                    QStringLiteral("Test Cashier"), env.clock.now());
    QCOMPARE(receipt.payments.size(), payments.size());
    for (qsizetype i = 0; i < payments.size(); ++i) {
        QCOMPARE(receipt.payments.at(i).mode, payments.at(i).mode);
        QCOMPARE(receipt.payments.at(i).amount, booked.at(i));
    }
    QCOMPARE(receipt.paidAmount, tendered);
    QCOMPARE(receipt.changeAmount, tendered - 10000.0);
}

QTEST_GUILESS_MAIN(TestCheckoutFlow)
#include "tst_CheckoutFlow.moc"
