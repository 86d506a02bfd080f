/*
 * Checks how held and parked sales move between the cart, the in-memory held list and the
 * preferences store. A typical test fills a cart through Env, holds, parks or loads a sale, then
 * compares three things that must agree: the PosState lists, the shelf stock and the JSON read
 * straight from the store. Restarts are played either by Env::restart or by a second PosState and
 * HeldSales over the same preferences, so whatever survives must have come from the stored text.
 * Other tests make the store refuse writes, or plant damaged or older entries in it, and check
 * that no sale or stock is lost.
 */
#include "SaleTestEnv.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

using namespace SaleTest;

namespace {
// The one preferences key that holds the list. Tests read and overwrite it directly, so they see
// the stored text itself and not HeldSales' own view of it.
const QString kKey = QString::fromLatin1(HeldSales::kStoreKey);

// Reads the list past HeldSales. A missing key, text that does not parse and JSON that is not an
// array all come back as an empty array, so an empty result alone does not prove that an empty
// list was written; holdingAnEmptyCart therefore asks for the key itself.
QJsonArray storedList(Env &env)
{
    return QJsonDocument::fromJson(env.profile.prefs->getString(kKey).value_or(QString()).toUtf8()).array();
}
} // namespace

// Qt Test runs each private slot as a test, in the order declared. A slot ending in _data is not a
// test: it runs first and its rows each run the slot of the same name once. There is no shared
// setup, so each test builds its own Env and none depends on what another left behind.
class TestHeldSales : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void savedFormRoundTrip();
    void holdingAnEmptyCart();
    void storedCustomerName_data();
    void storedCustomerName();
    void parkedSaleKeepsItsReasonThroughARestart();
    void keptReasonsReadInTheCashiersWords_data();
    void keptReasonsReadInTheCashiersWords();
    void refusedStoreWriteIsAFailure_data();
    void refusedStoreWriteIsAFailure();
    void heldSaleKeepsItsIdThroughEveryRetry();
    void postInProgressIsStoredUntilItSettles();
    void loadGivesTheCartsStockBack();
    void loadWhenTheStoreRefusesKeepsTheSaleHeld();
    void clearAllGivesStockBack();
    void clearingASaleThatMayBeOnTheServer_data();
    void clearingASaleThatMayBeOnTheServer();
    void clearAllWhenTheStoreRefuses();
    void aSaleThatMayBeOnTheServerStaysSoWhenHeldAgain_data();
    void aSaleThatMayBeOnTheServerStaysSoWhenHeldAgain();
    void unreadableEntryHidesNothingAndSurvivesSaves();
    void unparsableTextIsSetAsideBeforeAnySave();
    void savingBeforeTheStartUpLoadKeepsStoredSales();
    void loadingBeforeTheStartUpLoadTakesTheChosenSale();
};

// Follows one sale from cart to store to a fresh screen and back to the cart. Stock is checked at
// every stop, because it must be taken exactly once however often the sale changes place.
void TestHeldSales::savedFormRoundTrip()
{
    Env env;
    // The third argument picks the unit by its place in the item's unit list. Unit 1 of SODA-1 is
    // a crate of 24, so 2 crates take 48 and leave 480 - 48 = 432.
    QVERIFY(env.add(QStringLiteral("SODA-1"), 2, 1)); // two crates: 48 bottles
    QVERIFY(env.add(QStringLiteral("SUG-1"), 3));
    env.state->setInvoiceDiscount(500);
    QCOMPARE(env.stockOf(QStringLiteral("SODA-1")), 480 - 48);
    // Taken before the hold, which empties the cart and resets the discount; the loaded cart must
    // come to this same total.
    const double total = env.state->calculateTotal();
    const QJsonObject grace = customer(QStringLiteral("Nakato Grace"));
    QVERIFY(env.held->holdTransaction(grace, true));
    QCOMPARE(env.notifier.lastMessage(), QStringLiteral("Transaction held successfully"));
    QVERIFY(env.state->isCartEmpty());
    QCOMPARE(env.state->invoiceDiscount(), 0.0);
    // Holding keeps the stock taken.
    QCOMPARE(env.stockOf(QStringLiteral("SODA-1")), 480 - 48);
    // The test clock moves only when told to, so this is still the very millisecond of the hold
    // and can be compared for equality below.
    const qint64 heldAt = env.clock.nowMs();

    // The saved form has exactly these keys, the customer as its name.
    const QJsonArray stored = storedList(env);
    QCOMPARE(stored.size(), 1);
    const QJsonObject o = stored.first().toObject();
    // The comparison is of the whole key list, so a new key written for an ordinary held sale
    // fails here. Keys such as error, pendingId and mayBeRecorded must stay out of a sale that was
    // never posted.
    QStringList keys = o.keys();
    keys.sort();
    QCOMPARE(keys, QStringList({QStringLiteral("customer"), QStringLiteral("invoice_discount"),
                                QStringLiteral("isCreditSale"), QStringLiteral("items"), QStringLiteral("timestamp"),
                                QStringLiteral("total")}));
    QCOMPARE(o.value(QLatin1String("customer")).toString(), QStringLiteral("Nakato Grace"));
    QCOMPARE(o.value(QLatin1String("timestamp")).toInteger(), heldAt);
    QCOMPARE(o.value(QLatin1String("items")).toArray().size(), 2);
    QVERIFY(o.value(QLatin1String("items")).toArray().first().toObject().value(QLatin1String("item")).isObject());

    // A restart: a fresh screen over the same store, with the cached customers.
    env.clock.advance(std::chrono::hours(1));
    // Nothing is carried over from env.state; only the preferences are shared. The clock has moved
    // on an hour, so the timestamp checked below can only match if it was read from the store and
    // not taken at load time.
    PosState state(&env.notifier);
    state.setItems(catalogue());
    HeldSales held(state, *env.profile.prefs, env.clock, &env.notifier, [] { return QStringLiteral("Walk-in"); });
    QJsonObject cached = grace;
    // The extra field shows where the customer came from. The store keeps only a name, so an
    // email_id on the loaded sale proves that the name was looked up in the cached list, past the
    // non-matching record placed first.
    cached.insert(QStringLiteral("email_id"), QStringLiteral("grace@example.test"));
    QCOMPARE(held.loadHeldTransactionsFromPrefs({customer(QStringLiteral("Other")), cached}), 1);
    // Loading recounts: the held lines take their stock again.
    QCOMPARE(state.items().at(state.indexOfItem(QStringLiteral("SODA-1"))).stock, 480 - 48);
    QCOMPARE(state.items().at(state.indexOfItem(QStringLiteral("SUG-1"))).stock, 500 - 3);

    const std::optional<HeldTransaction> back = held.loadHeldTransaction(0);
    QVERIFY(back);
    QCOMPARE(back->customer, cached); // the cached record itself
    QVERIFY(back->isCreditSale);
    QCOMPARE(back->invoiceDiscount, 500.0);
    QCOMPARE(back->timestamp, heldAt);
    QCOMPARE(state.cartItems().size(), 2);
    QCOMPARE(state.cartItems().at(0).uom.uom, QStringLiteral("Crate"));
    QCOMPARE(state.cartItems().at(0).quantity, 2);
    QCOMPARE(state.invoiceDiscount(), 500.0);
    QCOMPARE(state.calculateTotal(), total);
    // Still 432 after the load: the stock the held lines had taken now belongs to the cart lines.
    // Taking it again would give 384, and giving it back would give 480.
    QCOMPARE(state.items().at(state.indexOfItem(QStringLiteral("SODA-1"))).stock, 480 - 48);
    QVERIFY(state.heldTransactions().isEmpty());
    // Loading takes the sale off the stored list as well as the one in memory; otherwise the next
    // start would offer a sale that is already in the cart.
    QCOMPARE(storedList(env).size(), 0);
}

void TestHeldSales::holdingAnEmptyCart()
{
    Env env;
    QVERIFY(!env.held->holdTransaction(customer(QStringLiteral("A")), false));
    QCOMPARE(env.notifier.messages(), QStringList{QStringLiteral("Your cart is empty!")});
    // A refused hold must not touch the store at all, not even to write an empty list.
    QVERIFY(!env.profile.prefs->contains(kKey));
}

// The name to store is chosen in order: the customer's own name, else the default customer, else
// JSON null. The stored column is a QJsonValue so that null and an empty string count as different
// results.
void TestHeldSales::storedCustomerName_data()
{
    QTest::addColumn<QJsonObject>("customerRecord");
    QTest::addColumn<QString>("defaultCustomer");
    QTest::addColumn<QJsonValue>("stored");
    QTest::newRow("named") << customer(QStringLiteral("Okello")) << QStringLiteral("Walk-in") << QJsonValue(QStringLiteral("Okello"));
    QTest::newRow("none: the default") << QJsonObject() << QStringLiteral("Walk-in") << QJsonValue(QStringLiteral("Walk-in"));
    QTest::newRow("neither: null") << QJsonObject() << QString() << QJsonValue(QJsonValue::Null);
}

void TestHeldSales::storedCustomerName()
{
    QFETCH(QJsonObject, customerRecord);
    QFETCH(QString, defaultCustomer);
    QFETCH(QJsonValue, stored);
    Env env;
    // Set before the hold, since the default is needed when the sale is written.
    env.defaultCustomer = defaultCustomer;
    QVERIFY(env.add(QStringLiteral("SUG-1"), 1));
    QVERIFY(env.held->holdTransaction(customerRecord, false));
    QCOMPARE(storedList(env).first().toObject().value(QLatin1String("customer")), stored);

    // Read back: a name becomes a record holding only the name.
    PosState state;
    // The default customer is empty here and no cached customers are passed, so the record read
    // back can only be built from the stored value: a name gives a record with customer_name
    // alone, and null gives an empty record.
    HeldSales held(state, *env.profile.prefs, env.clock, nullptr, [] { return QString(); });
    held.loadHeldTransactionsFromPrefs({});
    const QJsonObject expected = stored.isString()
        ? QJsonObject{{QStringLiteral("customer_name"), stored.toString()}}
        : QJsonObject();
    QCOMPARE(state.heldTransactions().first().customer, expected);
}

// A parked sale is a held one that carries a failure reason and the id of its post. The test
// checks it in memory, in the stored JSON and after a fresh load, since losing the reason on the
// way would turn it into an ordinary held sale.
void TestHeldSales::parkedSaleKeepsItsReasonThroughARestart()
{
    Env env;
    QVERIFY(env.add(QStringLiteral("RICE-1"), 2));
    // The total, credit flag and id are handed in by the caller, and the 8000 must be stored as
    // given. The lines come from the cart, which is emptied as in a hold while the stock stays
    // taken: 300 - 2 = 298.
    env.held->saveCurrentCartToHeldTransactions(QStringLiteral("Customer is required"), 8000,
                                                customer(QStringLiteral("A")), true, QStringLiteral("1768467600000"));
    QVERIFY(env.state->isCartEmpty());
    QCOMPARE(env.stockOf(QStringLiteral("RICE-1")), 298);
    const HeldTransaction &h = env.state->heldTransactions().first();
    QCOMPARE(h.error, QStringLiteral("Customer is required"));
    QCOMPARE(h.pendingId, QStringLiteral("1768467600000"));
    QCOMPARE(h.items.first().extra.value(QLatin1String("print_name")).toString(), QStringLiteral("Rice 1kg"));
    const QJsonObject o = storedList(env).first().toObject();
    QCOMPARE(o.value(QLatin1String("error")).toString(), QStringLiteral("Customer is required"));
    QCOMPARE(o.value(QLatin1String("total")).toDouble(), 8000.0);
    QVERIFY(o.value(QLatin1String("isCreditSale")).toBool());

    // Read back at the next start, it is still a failed sale with its reason.
    PosState state;
    HeldSales reloaded(state, *env.profile.prefs, env.clock, nullptr, [] { return QString(); });
    QCOMPARE(reloaded.loadHeldTransactionsFromPrefs({}), 1);
    // isParked is asked of the reloaded sale, so it has to follow from what was stored and not
    // from a flag left in memory.
    QVERIFY(state.heldTransactions().first().isParked());
    QCOMPARE(state.heldTransactions().first().error, QStringLiteral("Customer is required"));
}

// What earlier versions kept as the reason of a parked sale reads in the
// cashier's words, as a queued sale's card gives the same failure; what is
// kept stays as it was, and the reasons that say the sale may be on the
// server still say so.
void TestHeldSales::keptReasonsReadInTheCashiersWords_data()
{
    // kept is the raw text in the store, reason is what the cashier reads, and mayBeRecorded is
    // what the load must conclude from the text. For example, "Server error: 500" alone becomes a
    // sentence with the code in it, but when words follow the code, only those words are shown.
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("mayBeRecorded");
    QTest::newRow("a bare status") << QStringLiteral("Server error: 500")
                                   << QStringLiteral("The server could not take the sale (error 500).") << false;
    QTest::newRow("a raised bare status") << QStringLiteral("Exception: Server error: 502")
                                          << QStringLiteral("The server could not take the sale (error 502).") << false;
    QTest::newRow("the server's exception") << QStringLiteral("frappe.exceptions.ValidationError: Customer is disabled")
                                            << QStringLiteral("Customer is disabled") << false;
    QTest::newRow("the server's words") << QStringLiteral("Customer is disabled") << QStringLiteral("Customer is disabled")
                                        << false;
    QTest::newRow("a status with the server's words")
        << QStringLiteral("Server error: 500 Insufficient stock for item Sugar 1kg")
        << QStringLiteral("Insufficient stock for item Sugar 1kg") << false;
    // With the prefix taken off nothing is left to show, so a general sentence stands in for an
    // empty reason.
    QTest::newRow("nothing after the exception")
        << QStringLiteral("Exception:") << QStringLiteral("An error occurred while processing your request.") << false;
    // These two texts are shown unchanged and are the rows that set mayBeRecorded: in both cases
    // the post may have reached the server without the answer being seen.
    QTest::newRow("no answer") << QString::fromLatin1(InvoiceAnswer::kLostAnswer)
                               << QString::fromLatin1(InvoiceAnswer::kLostAnswer) << true;
    QTest::newRow("closed during the post") << QString::fromLatin1(HeldSales::kClosedDuringPost)
                                            << QString::fromLatin1(HeldSales::kClosedDuringPost) << true;
}

void TestHeldSales::keptReasonsReadInTheCashiersWords()
{
    QFETCH(QString, kept);
    QFETCH(QString, reason);
    QFETCH(bool, mayBeRecorded);

    Env env;
    QVERIFY(env.add(QStringLiteral("SUG-1"), 2));
    QVERIFY(env.held->saveCurrentCartToHeldTransactions(kept, 10000, customer(QStringLiteral("A")), false,
                                                        QStringLiteral("1768467600000")));
    // As an earlier version kept it: the same list, without the marks added since.
    QJsonObject stored = storedList(env).first().toObject();
    // With the marks gone, the reloaded sale's mayBeRecorded has to be worked out from the reason
    // text, which is what differs between the rows.
    stored.remove(QStringLiteral("mayBeRecorded"));
    stored.remove(QStringLiteral("unansweredPostAt"));
    env.profile.prefs->setString(kKey, QString::fromUtf8(QJsonDocument(QJsonArray{stored}).toJson()));
    // The sale in memory still has its marks; only a restart makes the state come from the text
    // just written.
    env.restart();

    QCOMPARE(env.state->heldTransactions().size(), 1);
    const HeldTransaction held = env.state->heldTransactions().first();
    QCOMPARE(held.reason(), reason);
    QCOMPARE(held.mayBeRecorded, mayBeRecorded);
    // Saving after the load shows that the cashier's wording is made on reading only. If it
    // replaced the kept text, the raw reason would be lost from the store at the first save.
    QVERIFY(env.held->saveHeldTransactionsToPrefs());
    QCOMPARE(storedList(env).first().toObject().value(QLatin1String("error")).toString(), kept);
}

// The same broken store is met by both ways of writing a sale: holding the cart, and recording a
// post that is about to start.
void TestHeldSales::refusedStoreWriteIsAFailure_data()
{
    QTest::addColumn<bool>("park");
    QTest::newRow("hold") << false;
    QTest::newRow("park") << true;
}

void TestHeldSales::refusedStoreWriteIsAFailure()
{
    QFETCH(bool, park);
    Env env;
    QVERIFY(env.add(QStringLiteral("SUG-1"), 2));
    // Broken only after the cart is filled, so the write under test is the one that fails.
    StoreBreaker breaker(env.profile.paths.preferencesFile(), kKey);
    QVERIFY(breaker.breakIt());
    if (park) {
        // A post about to start is never sent when it cannot be stored first.
        HeldTransaction sale;
        // A copy of the lines; the cart itself is not taken, which is why the checks after the
        // branches hold for both rows.
        sale.items = env.state->cartItems();
        sale.pendingId = QStringLiteral("1768467600000");
        QVERIFY(!env.held->recordPostStarting(sale));
        // A failed record must leave no trace in memory either: an id still counted as posting
        // would stand for a post that never began.
        QVERIFY(!env.held->isPosting(sale.pendingId));
    } else {
        QVERIFY(!env.held->holdTransaction(customer(QStringLiteral("A")), false));
        QCOMPARE(env.notifier.messages().constLast(), QString::fromLatin1(HeldSales::kHoldFailed));
        // Checks every message, not just the last, so a success notice shown before the failure is
        // caught too.
        for (const QString &m : env.notifier.messages())
            QVERIFY(!m.contains(QLatin1String("successfully")));
    }
    // The cart is kept, with its stock.
    QCOMPARE(env.state->cartItems().size(), 1);
    // 500 - 2 = 498: the refused write neither gives the stock back nor takes it a second time.
    QCOMPARE(env.stockOf(QStringLiteral("SUG-1")), 498);
    QVERIFY(env.state->heldTransactions().isEmpty());
    QVERIFY(storedList(env).isEmpty());
}

// The pending id is what ties a retry to the first attempt, so it must outlive restarts, loads and
// holds, and must end with the cart it belongs to.
void TestHeldSales::heldSaleKeepsItsIdThroughEveryRetry()
{
    Env env;
    const QString id = QStringLiteral("1768467600000");
    QVERIFY(env.add(QStringLiteral("SUG-1"), 2));
    QVERIFY(env.held->saveCurrentCartToHeldTransactions(QStringLiteral("Server error: 502"), 10000,
                                                        customer(QStringLiteral("A")), false, id));
    QCOMPARE(storedList(env).first().toObject().value(QLatin1String("pendingId")).toString(), id);

    // A restart, a load, a hold, another restart, a load: still the same sale.
    for (int round = 0; round < 2; ++round) {
        // Each round starts from what the one before it stored. The second round therefore reads
        // an entry written by holdTransaction, not by the parking call above.
        PosState state(&env.notifier);
        state.setItems(catalogue());
        HeldSales held(state, *env.profile.prefs, env.clock, &env.notifier, [] { return QStringLiteral("Walk-in"); });
        QCOMPARE(held.loadHeldTransactionsFromPrefs({}), 1);
        QCOMPARE(state.heldTransactions().first().pendingId, id);
        QVERIFY(held.loadHeldTransaction(0));
        QCOMPARE(state.cartPendingId(), id);
        // holdTransaction is given no id. It can only get it from the cart, where the load put it,
        // so cartPendingId is the link that keeps the sale the same one.
        QVERIFY(held.holdTransaction(customer(QStringLiteral("A")), false));
        QCOMPARE(state.heldTransactions().first().pendingId, id);
    }
    // An emptied cart forgets it: what comes next is a new sale.
    PosState state(&env.notifier);
    state.setItems(catalogue());
    HeldSales held(state, *env.profile.prefs, env.clock, &env.notifier, [] { return QStringLiteral("Walk-in"); });
    QCOMPARE(held.loadHeldTransactionsFromPrefs({}), 1);
    QVERIFY(held.loadHeldTransaction(0));
    QCOMPARE(state.cartPendingId(), id);
    // Removes the only line, so the cart is empty for a moment. Adding the same item again must
    // not revive the id, or a new sale would pass for a retry of the old one.
    QVERIFY(state.removeFromCart(0));
    const ItemRecord sugar = state.items().at(state.indexOfItem(QStringLiteral("SUG-1")));
    QVERIFY(state.addToCart(sugar, sugar.uomDetails.first(), 1));
    QVERIFY(state.cartPendingId().isEmpty());
}

// A post is written to the store before it is sent and taken out by its id once it settles. If the
// program ends in between, the entry is what the next start finds.
void TestHeldSales::postInProgressIsStoredUntilItSettles()
{
    Env env;
    QVERIFY(env.add(QStringLiteral("SUG-1"), 2));
    HeldTransaction sale;
    // Copied, not taken: the cart keeps its lines until the outcome is known, so the sale must not
    // also appear in the held list of this session.
    sale.items = env.state->cartItems();
    sale.total = 10000;
    sale.customer = customer(QStringLiteral("Nakato Grace"));
    sale.pendingId = QStringLiteral("1768467600000");
    QVERIFY(env.held->recordPostStarting(sale));
    // Stored, not shown in this session (the cart still holds it).
    QVERIFY(env.state->heldTransactions().isEmpty());
    QCOMPARE(storedList(env).size(), 1);
    const QJsonObject o = storedList(env).first().toObject();
    // The reason is stored up front, while the post is still running, because a program that
    // closes in the middle gets no later chance to write it.
    QCOMPARE(o.value(QLatin1String("error")).toString(), QString::fromLatin1(HeldSales::kClosedDuringPost));
    QCOMPARE(o.value(QLatin1String("pendingId")).toString(), sale.pendingId);

    QVERIFY(env.held->recordPostSettled(sale.pendingId));
    QVERIFY(storedList(env).isEmpty());
}

// Loading replaces the cart, and the two sales are treated differently: lines thrown out of the
// cart return their stock, while lines coming in from the held list have already taken theirs.
void TestHeldSales::loadGivesTheCartsStockBack()
{
    Env env;
    QVERIFY(env.add(QStringLiteral("SUG-1"), 4));
    QVERIFY(env.held->holdTransaction(customer(QStringLiteral("A")), false));
    QVERIFY(env.add(QStringLiteral("SODA-1"), 1, 1)); // a crate now in the cart
    // One crate of 24: 480 - 24 = 456. The load below must bring this back to 480 and leave the
    // sugar at 500 - 4 = 496.
    QCOMPARE(env.stockOf(QStringLiteral("SODA-1")), 456);
    QVERIFY(env.held->loadHeldTransaction(0));
    // The crate left the cart as if removed; the sugar came back without a stock move.
    QCOMPARE(env.stockOf(QStringLiteral("SODA-1")), 480);
    QCOMPARE(env.stockOf(QStringLiteral("SUG-1")), 496);
    QCOMPARE(env.state->cartItems().size(), 1);
    QCOMPARE(env.state->cartItems().first().item.itemCode, QStringLiteral("SUG-1"));
    // The loaded line carries its own copy of the item, whose stock figure must match the shelf
    // and not be the one from before the sale.
    QCOMPARE(env.state->cartItems().first().item.stock, 496);
    QCOMPARE(env.notifier.lastMessage(), QStringLiteral("Transaction loaded successfully"));
    QVERIFY(!env.held->loadHeldTransaction(0)); // nothing left there
}

// The store refuses the write that takes a held sale off its list: the sale
// stays held in memory and in the store (it never reaches the cart, so it
// cannot be sold from there while the next start brings it back as held), the
// cart and the stock stay as they were, and the cashier is told so.
void TestHeldSales::loadWhenTheStoreRefusesKeepsTheSaleHeld()
{
    Env env;
    QVERIFY(env.add(QStringLiteral("SUG-1"), 2));
    QVERIFY(env.held->holdTransaction(customer(QStringLiteral("A")), false));
    QVERIFY(env.add(QStringLiteral("SODA-1"), 1)); // a sale under way in the cart
    StoreBreaker breaker(env.profile.paths.preferencesFile(), kKey);
    QVERIFY(breaker.breakIt());
    // Drops the messages from the hold, so the exact comparison below covers the failed load
    // alone.
    env.notifier.clear();

    QVERIFY(!env.held->loadHeldTransaction(0));
    QCOMPARE(env.notifier.messages(), QStringList{QString::fromLatin1(HeldSales::kLoadFailed)});
    QVERIFY(env.notifier.lastShown().options.isError);
    QCOMPARE(env.state->heldTransactions().size(), 1);
    QCOMPARE(storedList(env).size(), 1);
    QCOMPARE(env.state->cartItems().size(), 1);
    QCOMPARE(env.state->cartItems().first().item.itemCode, QStringLiteral("SODA-1"));
    QCOMPARE(env.stockOf(QStringLiteral("SUG-1")), 498);
    QCOMPARE(env.stockOf(QStringLiteral("SODA-1")), 479);

    // Once the store takes writes again, the sale loads, and a restart finds it gone.
    QVERIFY(breaker.mend());
    // The failed attempt left the sale at the same place in the list, so the same index works
    // again.
    QVERIFY(env.held->loadHeldTransaction(0));
    QCOMPARE(env.notifier.lastMessage(), QStringLiteral("Transaction loaded successfully"));
    QCOMPARE(env.state->cartItems().first().item.itemCode, QStringLiteral("SUG-1"));
    env.restart();
    QVERIFY(env.state->heldTransactions().isEmpty());
}

// Clears an ordinary held sale and a parked one together, with a unit larger than one and an item
// that keeps no stock, to show that exactly what was taken is returned.
void TestHeldSales::clearAllGivesStockBack()
{
    Env env;
    QVERIFY(env.add(QStringLiteral("SODA-1"), 2, 1));
    QVERIFY(env.add(QStringLiteral("BAG-1"), 5)); // not a stock item: nothing was taken
    QVERIFY(env.held->holdTransaction(customer(QStringLiteral("A")), false));
    // A half unit: factor 0.5 is 0 whole units, which would sell without
    // lowering the stock, so the unit cannot be sold at all.
    const qint64 riceBefore = env.stockOf(QStringLiteral("RICE-1"));
    QVERIFY(!env.add(QStringLiteral("RICE-1"), 3, 1));
    QCOMPARE(env.stockOf(QStringLiteral("RICE-1")), riceBefore);
    QVERIFY(env.add(QStringLiteral("SUG-1"), 2));
    // Parked with a plain reason that does not suggest the server has the sale, so its 2 units
    // come back like those of the cashier's own hold.
    env.held->saveCurrentCartToHeldTransactions(QStringLiteral("x"), 1, {}, false);
    const qint64 rice = env.stockOf(QStringLiteral("RICE-1"));
    QCOMPARE(env.state->heldTransactions().size(), 2);

    QVERIFY(env.held->clearAllHeldTransactions());
    QCOMPARE(env.stockOf(QStringLiteral("SODA-1")), 480);
    QCOMPARE(env.stockOf(QStringLiteral("SUG-1")), 500);
    QCOMPARE(env.stockOf(QStringLiteral("RICE-1")), rice);
    // The bag took nothing when sold, so it must stay at 0; returning its 5 units would invent
    // stock.
    QCOMPARE(env.stockOf(QStringLiteral("BAG-1")), 0);
    QVERIFY(env.state->heldTransactions().isEmpty());
    QCOMPARE(storedList(env).size(), 0);
}

// A held sale whose post got no answer may be on the server's books already:
// clearing it gives nothing back (also through later recounts) and says the
// shelf is out of date; any other held sale gives its stock back.
void TestHeldSales::clearingASaleThatMayBeOnTheServer_data()
{
    // kind steers the test body, partly by substring: "again" loads and stores the sale once more,
    // "refused" picks how, and "restarted" adds a restart. A new row's text has to be worded with
    // these matches in mind.
    QTest::addColumn<QString>("kind");
    // The sale takes 2 of 500. A shelf of 500 means that clearing gave them back, and 498 that
    // they stay taken because the server may have booked the sale.
    QTest::addColumn<qint64>("shelfAfter");
    QTest::addColumn<bool>("outOfDate");

    QTest::newRow("held by the cashier") << "held" << qint64(500) << false;
    QTest::newRow("refused by the server") << "refused" << qint64(500) << false;
    QTest::newRow("no answer came") << "no answer" << qint64(498) << true;
    QTest::newRow("stored mark, after a restart") << "marked, restarted" << qint64(498) << true;
    QTest::newRow("interrupted post stored without the mark") << "interrupted" << qint64(498) << true;
    QTest::newRow("no answer, loaded anyway and held again") << "no answer, held again" << qint64(498) << true;
    QTest::newRow("no answer, held again, after a restart") << "no answer, held again, restarted" << qint64(498) << true;
    QTest::newRow("no answer, loaded and refused again") << "no answer, refused again" << qint64(498) << true;
}

void TestHeldSales::clearingASaleThatMayBeOnTheServer()
{
    QFETCH(QString, kind);
    QFETCH(qint64, shelfAfter);
    QFETCH(bool, outOfDate);

    Env env;
    QVERIFY(env.add(QStringLiteral("SUG-1"), 2));
    if (kind == QLatin1String("held")) {
        QVERIFY(env.held->holdTransaction(customer(QStringLiteral("A")), false));
    } else if (kind == QLatin1String("interrupted")) {
        // As an older program stored a sale whose post never settled.
        QVERIFY(env.held->holdTransaction(customer(QStringLiteral("A")), false));
        QJsonArray stored = storedList(env);
        QJsonObject o = stored.first().toObject();
        // Only the reason is added, with no mayBeRecorded mark, so the load has to recognise the
        // interrupted post by its text.
        o.insert(QStringLiteral("error"), QString::fromLatin1(HeldSales::kClosedDuringPost));
        stored.replace(0, o);
        env.profile.prefs->setString(kKey, QString::fromUtf8(QJsonDocument(stored).toJson()));
        env.restart();
    } else {
        HeldTransaction sale;
        sale.pendingId = QStringLiteral("1768467600000");
        // The total is worked out before the next line empties the cart.
        sale.total = env.state->calculateTotal();
        sale.items = env.state->takeCartAfterSale();
        // An exact match, unlike the later contains check: "no answer, refused again" also holds
        // the word refused, yet its first post got no answer and must be marked.
        const bool noAnswer = kind != QLatin1String("refused");
        sale.error = noAnswer ? QString::fromLatin1(InvoiceAnswer::kTimedOut) : QStringLiteral("Stock of Sugar is not enough");
        sale.mayBeRecorded = noAnswer;
        QVERIFY(env.held->parkSale(sale));
        if (kind == QLatin1String("marked, restarted"))
            env.restart();
        if (kind.contains(QLatin1String("again"))) {
            // Loaded anyway: the sale in the cart is still the one that may be on the server.
            QVERIFY(env.held->loadHeldTransaction(0));
            QVERIFY(env.state->cartMayBeRecorded());
            QCOMPARE(env.state->cartPendingId(), sale.pendingId);
            // A refusal of the second post says nothing certain about the first, so the sale stays
            // marked even though the newest reason is a plain refusal.
            if (kind.contains(QLatin1String("refused")))
                QVERIFY(env.held->saveCurrentCartToHeldTransactions(QStringLiteral("Stock of Sugar is not enough"), sale.total,
                                                                    customer(QStringLiteral("A")), false,
                                                                    env.state->cartPendingId()));
            else
                QVERIFY(env.held->holdTransaction(customer(QStringLiteral("A")), false));
            // The mark leaves the cart together with the sale; left behind, it would fall on the
            // next customer's sale.
            QVERIFY(!env.state->cartMayBeRecorded());
            QCOMPARE(env.state->heldTransactions().first().pendingId, sale.pendingId);
            QVERIFY(storedList(env).first().toObject().value(QLatin1String("mayBeRecorded")).toBool());
            if (kind.contains(QLatin1String("restarted")))
                env.restart();
        }
    }
    QCOMPARE(env.state->heldTransactions().size(), 1);
    // However the sale got here, its 2 units are taken exactly once before the clearing: 500 - 2 =
    // 498.
    QCOMPARE(env.stockOf(QStringLiteral("SUG-1")), 498);

    // Started after all the setup, so the signals counted are those of the clearing itself.
    QSignalSpy told(env.held.get(), &HeldSales::stockOutOfDate);
    QVERIFY(env.held->clearAllHeldTransactions());
    QVERIFY(env.state->heldTransactions().isEmpty());
    QCOMPARE(env.stockOf(QStringLiteral("SUG-1")), shelfAfter);
    QCOMPARE(told.size(), outOfDate ? 1 : 0);
    // A recount before the next load (another held sale, a settled post) keeps it so.
    env.state->setHeldTransactions({});
    QCOMPARE(env.stockOf(QStringLiteral("SUG-1")), shelfAfter);
    // The next load shows the server's figure, whatever it is.
    env.state->setItems(catalogue());
    QCOMPARE(env.stockOf(QStringLiteral("SUG-1")), 500);
}

// Each row gives the parked sale's state, what happens to it in between, and the reason its card
// must show at the end.
void TestHeldSales::aSaleThatMayBeOnTheServerStaysSoWhenHeldAgain_data()
{
    QTest::addColumn<QString>("error");        // of the parked sale
    QTest::addColumn<bool>("noAnswer");        // its post got no answer
    QTest::addColumn<bool>("lineAdded");       // a line added in the cart before it is held again
    QTest::addColumn<bool>("restarted");       // a start after it was held again
    QTest::addColumn<QString>("reason");       // what its card says, held again

    const QString timedOut = QString::fromLatin1(InvoiceAnswer::kTimedOut);
    QTest::newRow("no answer") << timedOut << true << false << false << timedOut;
    QTest::newRow("no answer, a line added") << timedOut << true << true << false << timedOut;
    QTest::newRow("no answer, after a restart") << timedOut << true << false << true << timedOut;
    // Held again by an earlier version, which kept the mark alone.
    QTest::newRow("marked without its reason")
        << QString() << true << false << true
        << QStringLiteral("This sale may already be on the server: a post of it got no clear answer from the "
                          "server. Check the sales records before posting it again.");
    // A refusal says the server does not have it: held again, it is an ordinary held sale.
    QTest::newRow("refused") << QStringLiteral("Stock of Sugar is not enough") << false << false << true << QString();
}

// A held sale that may be on the server, loaded anyway and held again, is
// the same sale: marked, with its reason and the time of the sale, through
// a restart.
void TestHeldSales::aSaleThatMayBeOnTheServerStaysSoWhenHeldAgain()
{
    QFETCH(QString, error);
    QFETCH(bool, noAnswer);
    QFETCH(bool, lineAdded);
    QFETCH(bool, restarted);
    QFETCH(QString, reason);

    Env env;
    const QString id = QStringLiteral("1768467600000");
    QVERIFY(env.add(QStringLiteral("SUG-1"), 2));
    HeldTransaction sale;
    sale.pendingId = id;
    sale.customer = customer(QStringLiteral("A"));
    sale.total = env.state->calculateTotal();
    sale.items = env.state->takeCartAfterSale();
    sale.error = error;
    sale.mayBeRecorded = noAnswer;
    // 0 stands for no unanswered post, which is the case for the refused row.
    sale.unansweredPostAt = noAnswer ? env.clock.nowMs() : 0;
    QVERIFY(env.held->parkSale(sale));
    // The test sets no timestamp of its own, so the one the parked sale was given is read back
    // here for the comparison below.
    const qint64 soldAt = env.state->heldTransactions().first().timestamp;

    // Moves the clock well past the sale, so that the time of the sale and the time of holding it
    // again cannot be mistaken for each other.
    env.clock.advance(std::chrono::hours(26));
    QVERIFY(env.held->loadHeldTransaction(0));
    if (lineAdded)
        QVERIFY(env.add(QStringLiteral("SODA-1"), 1));
    QVERIFY(env.held->holdTransaction(customer(QStringLiteral("A")), false));
    const qint64 heldAgainAt = env.clock.nowMs();
    if (restarted)
        env.restart();

    QCOMPARE(env.state->heldTransactions().size(), 1);
    const HeldTransaction again = env.state->heldTransactions().first();
    QCOMPARE(again.pendingId, id);
    QCOMPARE(again.mayBeRecorded, noAnswer);
    // A marked sale keeps the time it was first made, which helps to find it in the sales records.
    // A refused one counts as newly held and takes the current time.
    QCOMPARE(again.timestamp, noAnswer ? soldAt : heldAgainAt);
    QCOMPARE(again.reason(), reason);
    QCOMPARE(again.items.size(), lineAdded ? 2 : 1);
    const QJsonObject stored = storedList(env).first().toObject();
    QCOMPARE(stored.value(QLatin1String("mayBeRecorded")).toBool(), noAnswer);
    QCOMPARE(stored.value(QLatin1String("timestamp")).toInteger(), again.timestamp);
    // For the row without a reason this expects an empty text although the card shows a full
    // sentence: that sentence is made on reading and is not stored. For the refused row the old
    // refusal is gone once the sale is held again.
    QCOMPARE(stored.value(QLatin1String("error")).toString(), noAnswer ? error : QString());
}

// The store has to accept the emptied list before memory or stock change. If stock were given back
// first, a failed write would leave the sale stored and its goods on the shelf too.
void TestHeldSales::clearAllWhenTheStoreRefuses()
{
    Env env;
    QVERIFY(env.add(QStringLiteral("SUG-1"), 2));
    QVERIFY(env.held->holdTransaction(customer(QStringLiteral("A")), false));
    StoreBreaker breaker(env.profile.paths.preferencesFile(), kKey);
    QVERIFY(breaker.breakIt());
    // Filled by the failed call; the notice must carry the same text after its fixed prefix.
    QString error;
    QVERIFY(!env.held->clearAllHeldTransactions(&error));
    QCOMPARE(env.notifier.lastMessage(), QStringLiteral("Error clearing transactions: ") + error);
    // Nothing given back, nothing dropped: memory and store still agree.
    QCOMPARE(env.state->heldTransactions().size(), 1);
    QCOMPARE(env.stockOf(QStringLiteral("SUG-1")), 498);
    QCOMPARE(storedList(env).size(), 1);
}

// Entries that cannot be read are counted and carried along untouched, so a later save writes them
// back where a plain rewrite of the readable sales would drop them.
void TestHeldSales::unreadableEntryHidesNothingAndSurvivesSaves()
{
    Env env;
    QVERIFY(env.add(QStringLiteral("SUG-1"), 1));
    QVERIFY(env.held->holdTransaction(customer(QStringLiteral("A")), false));
    QJsonArray list = storedList(env);
    const QJsonObject good = list.first().toObject();
    QJsonObject badLines = good;
    // The entry is an object like the good ones, but its only line is a number, so the damage
    // shows one level further down than in the bare 42.
    badLines.insert(QStringLiteral("items"), QJsonArray{7});
    // Bad entries sit between good ones, so a load that stops at the first bad entry would find 1
    // sale, not 2. The two good entries are identical and must still count as separate sales.
    list = QJsonArray{good, 42, badLines, good};
    env.profile.prefs->setString(kKey, QString::fromUtf8(QJsonDocument(list).toJson()));

    PosState state;
    state.setItems(catalogue());
    HeldSales held(state, *env.profile.prefs, env.clock, nullptr, [] { return QString(); });
    QCOMPARE(held.loadHeldTransactionsFromPrefs({}), 2);
    QCOMPARE(held.unreadableCount(), 2);
    QVERIFY(held.loadHeldTransaction(0));
    const QJsonArray after = storedList(env);
    // Of the four entries only the loaded sale has gone: one good sale, 42 and badLines remain.
    QCOMPARE(after.size(), 3);
    QVERIFY(after.contains(QJsonValue(42)));
    QVERIFY(after.contains(badLines));
    QVERIFY(held.clearAllHeldTransactions());
    // Clearing removes the readable sales only; the two unreadable entries stay, in their first
    // order.
    QCOMPARE(storedList(env), QJsonArray({42, badLines}));
}

// When the text as a whole does not parse there are no entries to carry along, so the raw text is
// kept under a key of its own. Without that, the next hold would write over the only copy.
void TestHeldSales::unparsableTextIsSetAsideBeforeAnySave()
{
    Env env;
    env.profile.prefs->setString(kKey, QStringLiteral("[{\"items\": [tru"));
    QCOMPARE(env.held->loadHeldTransactionsFromPrefs({}), 0);
    QVERIFY(env.add(QStringLiteral("SUG-1"), 1));
    QVERIFY(env.held->holdTransaction(customer(QStringLiteral("A")), false));
    QCOMPARE(storedList(env).size(), 1);
    // The exact text, and only once, although both a load and a save have happened since it was
    // stored.
    QCOMPARE(env.profile.prefs->getStringList(QString::fromLatin1(HeldSales::kUnreadableKey)).value_or(QStringList()),
             QStringList{QStringLiteral("[{\"items\": [tru")});
}

// The second HeldSales never gets its start-up load. Its first save must therefore take in the
// stored sales first, or a list with only the new sale would replace them.
void TestHeldSales::savingBeforeTheStartUpLoadKeepsStoredSales()
{
    Env env;
    QVERIFY(env.add(QStringLiteral("SUG-1"), 1));
    QVERIFY(env.held->holdTransaction(customer(QStringLiteral("Stored")), false));

    PosState state;
    state.setItems(catalogue());
    HeldSales held(state, *env.profile.prefs, env.clock, nullptr, [] { return QString(); });
    const ItemRecord rice = state.items().at(state.indexOfItem(QStringLiteral("RICE-1")));
    // Added through the second state directly, since env.add fills the cart of env's own screen.
    QVERIFY(state.addToCart(rice, rice.uomDetails.first(), 1));
    QVERIFY(held.holdTransaction(customer(QStringLiteral("New")), false));
    QCOMPARE(state.heldTransactions().size(), 2);
    const QJsonArray stored = storedList(env);
    QCOMPARE(stored.size(), 2);
    // Stored sales come before the new one, so the list stays in the order in which the sales were
    // held.
    QCOMPARE(stored.at(0).toObject().value(QLatin1String("customer")).toString(), QStringLiteral("Stored"));
    QCOMPARE(stored.at(1).toObject().value(QLatin1String("customer")).toString(), QStringLiteral("New"));
}

// A sale loaded before the start-up load has read the store is the one
// chosen, and the stored sales stay held and stored.
void TestHeldSales::loadingBeforeTheStartUpLoadTakesTheChosenSale()
{
    Env env;
    QVERIFY(env.add(QStringLiteral("SUG-1"), 1));
    QVERIFY(env.held->holdTransaction(customer(QStringLiteral("Stored")), false));

    PosState state;
    state.setItems(catalogue());
    HeldSales held(state, *env.profile.prefs, env.clock, nullptr, [] { return QString(); });
    const ItemRecord rice = state.items().at(state.indexOfItem(QStringLiteral("RICE-1")));
    QVERIFY(state.addToCart(rice, rice.uomDetails.first(), 1));
    HeldTransaction chosen;
    chosen.customer = customer(QStringLiteral("Chosen"));
    chosen.total = 4000;
    chosen.timestamp = env.clock.nowMs();
    chosen.items = state.takeCartAfterSale();
    // Put into the list in memory only, so the store does not know this sale and it sits at index
    // 0 when the load is asked for.
    state.appendHeldTransaction(chosen);

    // Index 0 must mean the sale shown there at the time of the call. The stored sale joins the
    // list during this call, and if the index were applied after that, it could pick "Stored"
    // instead.
    const std::optional<HeldTransaction> back = held.loadHeldTransaction(0);
    QVERIFY(back);
    QCOMPARE(back->customerName(), QStringLiteral("Chosen"));
    QCOMPARE(state.cartItems().size(), 1);
    QCOMPARE(state.cartItems().first().item.itemCode, QStringLiteral("RICE-1"));
    QCOMPARE(state.heldTransactions().size(), 1);
    QCOMPARE(state.heldTransactions().first().customerName(), QStringLiteral("Stored"));
    const QJsonArray stored = storedList(env);
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.at(0).toObject().value(QLatin1String("customer")).toString(), QStringLiteral("Stored"));
}

// Runs the tests with a core application, without a GUI. The moc file is included below because a
// class with Q_OBJECT that is declared in a .cpp file needs its generated code in the same file.
QTEST_GUILESS_MAIN(TestHeldSales)
#include "tst_HeldSales.moc"
