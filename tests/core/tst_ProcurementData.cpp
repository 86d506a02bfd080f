/*
 * Checks how purchasing records are read from JSON, sorted and filtered, and how ProcurementState
 * loads, caches and reloads them. The record tests call the parsing and comparison functions
 * directly on small JSON literals. The state tests build an Env, which joins a fake server, a
 * settings profile and a fixed clock, then alter the sample data or a server handler, run a
 * coroutine to its end with QCoro::waitFor, and compare the state, the stored settings and the
 * requests the server saw. Sample data has to be changed before the load that is meant to see it,
 * and cached settings have to be written before the state reads them.
 */
#include "ApiTestEnv.h"
#include "LogCapture.h"
#include "SamplePurchasing.h"
#include "TestProfile.h"
#include "core/purchasing/ProcurementState.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>
#include <qcorotask.h>

namespace {

// The fixed clock and the sample data both hang on this date. The default invoice range follows
// from it too: 15 January 2026 gives 2026-01-01 to 2026-01-31, which
// openLoadsEverythingWithTokenCredentials compares with the query sent.
const QDate kToday(2026, 1, 15);
const QString kModes = QStringLiteral("payment_entry.mode_of_payment");
const QString kSuppliers = QStringLiteral("stock.items_supplier.fetch_items_and_suppliers");
const QString kInvoices = QStringLiteral("item_doc.purchase_invoice_repo.get_purchase_invoices_for_supplier");
const QString kBalances = QStringLiteral("statement.customer_balance.get_party_outstandings_with_items_and_company");

// Text that does not parse, or whose root is not an object, gives an empty object instead of an
// error. A typo in a literal therefore shows up as missing fields in the test, not as a parse
// failure.
QJsonObject obj(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// An invoice without invoice_name yields an empty string, so the result keeps the length and order
// of the input and can be compared position by position.
QStringList names(const QList<PurchaseInvoiceRecord> &invoices)
{
    QStringList out;
    for (const auto &inv : invoices)
        out << inv.value(QStringLiteral("invoice_name")).toString();
    return out;
}

// Holds all that a ProcurementState under test works with. Tests declare it before the state, so
// the state is destroyed first.
struct Env : ApiTestEnv
{
    TestProfile profile;

    Env()
        : ApiTestEnv(QDateTime(kToday, QTime(10, 0)), sampleWith(QStringLiteral("purchasing_date"), kToday))
    {
        // Points the session at an address other than the fake server. A state that used it
        // instead of the address passed by make() would load nothing, and the tests that expect
        // sample data would fail.
        session.base = QStringLiteral("http://127.0.0.1:1"); // the opener's address wins
    }

    // Builds a state without loading anything, for tests that call single load steps themselves.
    // An empty baseUrl stands for the fake server.
    std::unique_ptr<ProcurementState> make(const QString &baseUrl = {})
    {
        ProcurementState::Services services{api, session, *profile.prefs, clock};
        return std::make_unique<ProcurementState>(services, baseUrl.isEmpty() ? server.baseUrl() : baseUrl);
    }

    // Waits until open() has run to its end, so the returned state has already finished its first
    // load and its request counts can be compared.
    std::unique_ptr<ProcurementState> opened(const QString &baseUrl = {})
    {
        auto state = make(baseUrl);
        QCoro::waitFor(state->open());
        return state;
    }

    // Writes the supplier cache as an earlier run would have left it: one JSON text per supplier,
    // plus the write time. The time keeps its milliseconds because supplierCacheRule compares the
    // stored string exactly.
    void cacheSuppliers(const QDateTime &writtenAt, const QStringList &elements)
    {
        profile.prefs->setStringList(QLatin1String(ProcurementState::kCachedSuppliersKey), elements);
        profile.prefs->setString(QLatin1String(ProcurementState::kLastSupplierFetchTimeKey), writtenAt.toString(Qt::ISODateWithMs));
    }
};

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. The initial order of the slots does not matter, because each state test
// makes its own Env.
class TestProcurementData : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void purchaseItemFromJson_data();
    void purchaseItemFromJson();
    void supplierAndInvoiceHelpers();
    void sortOrder_data();
    void sortOrder();
    void sortIsStrictWeakOrder();
    void selectionAfterReload_data();
    void selectionAfterReload();
    void openLoadsEverythingWithTokenCredentials();
    void supplierCacheRule_data();
    void supplierCacheRule();
    void cachesServeWhenServerUnreachable();
    void repliesOfOtherShapes();
    void staleInvoiceReplyIsDropped();
    void refreshAfterPaymentReloadsSelection();
    void failedReloadIsLoggedAndNamed_data();
    void failedReloadIsLoggedAndNamed();
};

void TestProcurementData::purchaseItemFromJson_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("uom");
    QTest::addColumn<QStringList>("units");
    QTest::addColumn<QString>("probeUnit");
    QTest::addColumn<int>("probeFactor");
    QTest::addColumn<double>("rate");

    // Nothing usable is given, so the defaults show: the item code serves as name, "pcs" as unit,
    // and the rate "abc" reads as 0. Asking for a unit the item does not have gives factor 1.
    QTest::newRow("no name, no units") << QByteArray(R"({"valuation_rate": "abc"})") << "X1" << "pcs" << QStringList{"pcs"}
                                       << "box" << 1 << 0.0;
    // A rate sent as text is still read as a number. The only listed unit becomes the item's own
    // unit although its factor is not 1, and the factor of the item's own unit is expected to be
    // 1.
    QTest::newRow("factor truncated") << QByteArray(R"({"item_name": "Rice", "valuation_rate": "12.5",
        "uom_conversion_details": [{"uom": "bag", "conversion_factor": 2.9}]})")
                                      << "Rice" << "bag" << QStringList{"bag"} << "bag" << 1 << 12.5;
    // The unit with factor 1 becomes the item's unit and moves to the front, though "box" is
    // listed first. "box" appears twice, with 24 and 12; it is listed once and the first factor,
    // 24, holds.
    QTest::newRow("stock unit is factor one") << QByteArray(R"({"item_name": "Soda", "valuation_rate": 900,
        "uom_conversion_details": [{"uom": "box", "conversion_factor": 24}, {"uom": "pcs", "conversion_factor": 1},
                                   {"uom": "box", "conversion_factor": 12}]})")
                                              << "Soda" << "pcs" << QStringList{"pcs", "box"} << "box" << 24 << 900.0;
    // "tray" has no factor and counts as 1, which makes it the item's unit, while "egg" keeps its
    // 30.
    QTest::newRow("missing factor is one") << QByteArray(R"({"uom_conversion_details": [{"uom": "tray"}, {"uom": "egg", "conversion_factor": 30}]})")
                                           << "X1" << "tray" << QStringList{"tray", "egg"} << "egg" << 30 << 0.0;
}

void TestProcurementData::purchaseItemFromJson()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, name);
    QFETCH(QString, uom);
    QFETCH(QStringList, units);
    QFETCH(QString, probeUnit);
    QFETCH(int, probeFactor);
    QFETCH(double, rate);
    const auto item = PurchaseItem::fromJson(QStringLiteral("X1"), obj(json.constData()));
    QVERIFY(item);
    QCOMPARE(item->itemCode, QStringLiteral("X1"));
    QCOMPARE(item->itemName, name);
    QCOMPARE(item->uom, uom);
    QCOMPARE(item->getAvailableUOMs(), units);
    QCOMPARE(item->getConversionFactor(probeUnit), probeFactor);
    // Holds for every row: whatever unit is picked as the item's own converts to itself with
    // factor 1.
    QCOMPARE(item->getConversionFactor(uom), 1);
    QCOMPARE(item->valuationRate, rate);

    QString error;
    // A conversion factor sent as text rejects the whole item and fills the error, unlike the
    // valuation rate, where text is accepted.
    QVERIFY(!PurchaseItem::fromJson(QStringLiteral("X2"), obj(R"({"uom_conversion_details": [{"uom": "box", "conversion_factor": "6"}]})"), &error));
    QVERIFY(!error.isEmpty());
    // A value that is not an object is rejected as well, and the error argument may be left out.
    QVERIFY(!PurchaseItem::fromJson(QStringLiteral("X3"), QJsonValue(5)));
}

void TestProcurementData::supplierAndInvoiceHelpers()
{
    // The supplier's name falls back to its id when supplier_name is absent. The next line has a
    // numeric id, 7, which is read as the text "7".
    QCOMPARE(Supplier::fromJson(obj(R"({"name": "SUP-1"})")), (Supplier{"SUP-1", "SUP-1"}));
    QCOMPARE(Supplier::fromJson(obj(R"({"name": 7, "supplier_name": "Nile"})")), (Supplier{"7", "Nile"}));
    QCOMPARE(Supplier::fromJson(obj("{}")), (Supplier{}));
    // Guards the round trip the supplier cache depends on: what toJson writes, fromJson must read
    // back unchanged.
    QCOMPARE(Supplier::fromJson(Supplier{"a", "b"}.toJson()), (Supplier{"a", "b"}));

    const PurchaseInvoiceRecord inv = obj(R"({"invoice_name": "PINV-1", "grand_total": 1000, "paid_amount": 250, "status": "PAID", "x": 1})");
    QCOMPARE(PurchaseInvoice::outstanding(inv), 750.0);
    // Paid is decided by the status, in any letter case, and not by the amounts: this invoice
    // still has 1000 - 250 = 750 outstanding.
    QVERIFY(PurchaseInvoice::isPaid(inv));
    QVERIFY(!PurchaseInvoice::isPaid(obj(R"({"grand_total": 5})")));
    // An absent paid_amount counts as 0, so the full 5 is outstanding.
    QCOMPARE(PurchaseInvoice::outstanding(obj(R"({"grand_total": 5})")), 5.0);
    const QJsonObject map = PurchaseInvoice::paymentDialogMap(inv);
    QCOMPARE(map.value("outstanding_amount").toDouble(), 750.0);
    // QJsonObject::value returns an undefined value for a missing key, and isNull is false for
    // that. The check therefore proves that the key is present and holds null. Fields the dialog
    // has no use for, such as "x", are left out.
    QVERIFY(map.value("supplier_name").isNull());
    QVERIFY(!map.contains("x"));

    const QList<PurchaseInvoiceRecord> list{obj(R"({"invoice_name": "PINV-7", "supplier_name": "Nile"})"),
                                            obj(R"({"supplier_name": "Kampala pinv"})"), obj(R"({"invoice_name": "OTHER"})")};
    // The search ignores case and looks at both the invoice name and the supplier name. The second
    // hit matches by its supplier "Kampala pinv" and has no invoice name, hence the empty string.
    QCOMPARE(names(PurchaseInvoice::filtered(list, "pinv")), (QStringList{"PINV-7", ""}));
    QCOMPARE(names(PurchaseInvoice::filtered(list, "nile")), QStringList{"PINV-7"});
    QCOMPARE(PurchaseInvoice::filtered(list, {}).size(), 3);
}

// The rows pin the sort keys in turn: dated before undated, later date first, higher trailing
// number first, numbered before unnumbered, then names as text in descending order.
void TestProcurementData::sortOrder_data()
{
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<int>("expected"); // <0: a first, 0: equal, >0: b first
    QTest::newRow("later date first") << QByteArray(R"({"invoice_name": "X-1", "posting_date": "2026-01-02"})")
                                      << QByteArray(R"({"invoice_name": "X-9", "posting_date": "2026-01-01"})") << -1;
    // The time of day counts, so 10:00 comes before 09:00 of the same day.
    QTest::newRow("date-time read") << QByteArray(R"({"posting_date": "2026-01-01T09:00:00"})")
                                    << QByteArray(R"({"posting_date": "2026-01-01T10:00:00"})") << 1;
    // The trailing number is compared as a number, so 10 beats 9; as text, "P-9" would rank above
    // "P-10".
    QTest::newRow("-10 before -9") << QByteArray(R"({"invoice_name": "P-9", "posting_date": "2026-01-01"})")
                                   << QByteArray(R"({"invoice_name": "P-10", "posting_date": "2026-01-01"})") << 1;
    // Only the number counts once both names have one. The prefixes A and B and the leading zeros
    // make no difference, so the two are equal.
    QTest::newRow("-2 equals -0002") << QByteArray(R"({"invoice_name": "A-2"})") << QByteArray(R"({"invoice_name": "B-0002"})") << 0;
    QTest::newRow("names as text") << QByteArray(R"({"invoice_name": "ABC"})") << QByteArray(R"({"invoice_name": "ABD"})") << 1;
    // A date that cannot be read counts as no date. It puts P-3 behind the dated P-2 in spite of
    // its higher number.
    QTest::newRow("unread date after dated") << QByteArray(R"({"invoice_name": "P-3", "posting_date": "soon"})")
                                             << QByteArray(R"({"invoice_name": "P-2", "posting_date": "2026-01-05"})") << 1;
    QTest::newRow("absent date after dated") << QByteArray(R"({"invoice_name": "Z-9"})")
                                             << QByteArray(R"({"invoice_name": "A-1", "posting_date": "2020-01-01"})") << 1;
    // An unreadable date and an absent one are the same to the comparison, so the numbers decide
    // and 12 comes before 3.
    QTest::newRow("both undated: by number") << QByteArray(R"({"invoice_name": "P-3", "posting_date": "soon"})")
                                             << QByteArray(R"({"invoice_name": "P-12"})") << 1;
    QTest::newRow("numbered before unnumbered") << QByteArray(R"({"invoice_name": "A-5"})") << QByteArray(R"({"invoice_name": "M"})") << -1;
}

void TestProcurementData::sortOrder()
{
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(int, expected);
    const int got = PurchaseInvoice::compare(obj(a.constData()), obj(b.constData()));
    // Only the sign of the result is compared, since callers may rely on nothing more.
    QCOMPARE(got < 0 ? -1 : (got > 0 ? 1 : 0), expected);
    // Swapping the arguments must flip the sign. A comparison that broke this would make the sort
    // result depend on the input order.
    const int back = PurchaseInvoice::compare(obj(b.constData()), obj(a.constData()));
    QCOMPARE(back < 0 ? -1 : (back > 0 ? 1 : 0), -expected);
}

// Every triple of a mixed set is ordered consistently, so a stable sort is
// well defined: no cycle (a before b before c before a) and a transitive "equal".
void TestProcurementData::sortIsStrictWeakOrder()
{
    // Mixes dated and undated, numbered and unnumbered, and nameless invoices, because cycles tend
    // to appear where different rules decide neighbouring pairs. B-0002 and A-2 are equal: both
    // lack a readable date and have number 2.
    const QList<QJsonObject> set{
        obj(R"({"invoice_name": "Z-1", "posting_date": "2026-01-02"})"), obj(R"({"invoice_name": "A-5", "posting_date": "2026-01-02"})"),
        obj(R"({"invoice_name": "M", "posting_date": "2026-01-02"})"),   obj(R"({"invoice_name": "AA", "posting_date": "2026-01-02"})"),
        obj(R"({"invoice_name": "B-0002"})"),                             obj(R"({"invoice_name": "A-2", "posting_date": "never"})"),
        obj(R"({"invoice_name": "Q"})"),                                  obj(R"({"invoice_name": "P-7", "posting_date": "2026-01-09"})"),
        obj(R"({"posting_date": "2026-01-02"})")};
    auto less = [](const QJsonObject &a, const QJsonObject &b) { return PurchaseInvoice::compare(a, b) < 0; };
    for (const auto &a : set) {
        QVERIFY(!less(a, a));
        for (const auto &b : set)
            for (const auto &c : set) {
                if (less(a, b) && less(b, c))
                    QVERIFY(less(a, c));
                // Two invoices are equal when neither comes before the other. If a equals b and b
                // equals c, then a must equal c.
                if (!less(a, b) && !less(b, a) && !less(b, c) && !less(c, b))
                    QVERIFY(!less(a, c) && !less(c, a));
            }
    }
    // P-7 leads by its date, 5 comes before 1 within 2 January, and M before AB-like names follows
    // from descending text. The equal pair B-0002 and A-2 keeps its input order, which shows that
    // the sort is stable.
    QCOMPARE(names(PurchaseInvoice::sorted(set)),
             (QStringList{"P-7", "A-5", "Z-1", "M", "AA", "", "B-0002", "A-2", "Q"}));
}

void TestProcurementData::openLoadsEverythingWithTokenCredentials()
{
    Env env;
    // A reference to the backend's own data, so the changes below reach the server's replies. They
    // must come before the state is opened.
    auto &data = SamplePurchasing::of(*env.backend);
    // The server's own supplier_name gives way to the group's key.
    QJsonObject odd = SamplePurchasing::invoice("Nile Breweries", "ACC-PINV-2026-00012", "2026-01-03", 1000, 0, "Unpaid");
    odd.insert("supplier_name", "Someone Else");
    data.invoices.append(odd);
    // Dated outside January, so it must not appear among the four invoices expected below.
    data.invoices.append(SamplePurchasing::invoice("Nile Breweries", "ACC-PINV-2025-00001", "2025-12-20", 5, 0, "Unpaid"));
    // A balance row added after the sample's own rows; the lookup below must return its 7.
    QJsonObject dup;
    dup.insert("supplier_name", "Nile Breweries");
    dup.insert("balance", 7);
    data.balances.append(dup);

    auto state = env.opened(env.server.baseUrl());
    QVERIFY(!state->isLoading());
    QVERIFY(!state->isLoadingInvoices());

    // Each request is expected to carry both the API token and the session cookie.
    const QByteArray expectedAuth = QByteArray("token ") + SampleBackend::kApiKey + ':' + SampleBackend::kApiSecret;
    for (const QString &f : {kModes, kSuppliers, kInvoices, kBalances}) {
        const auto reqs = env.server.requestsTo(f);
        // Opening asks for each of the four lists exactly once.
        QCOMPARE(reqs.size(), 1);
        QCOMPARE(reqs.first().header("Authorization"), expectedAuth);
        QCOMPARE(reqs.first().header("Cookie"), QByteArray("sid=") + SampleBackend::kSessionId);
    }
    const FakeRequest inv = env.server.firstRequestTo(kInvoices);
    QCOMPARE(inv.queryValue("from_date"), QStringLiteral("2026-01-01"));
    QCOMPARE(inv.queryValue("to_date"), QStringLiteral("2026-01-31"));

    QCOMPARE(state->paymentModes(), (QStringList{"Cash", "Mobile Money", "Bank Transfer", "Cheque", "Credit Card"}));
    QCOMPARE(state->paymentModeMaps().first().value("name").toString(), QStringLiteral("Cash"));
    QCOMPARE(state->suppliers().size(), 3);
    QCOMPARE(state->suppliers().first(), (Supplier{"Kampala Wholesalers", "Kampala Wholesalers"}));
    QCOMPARE(state->items().size(), 3);
    // Balances are found by the supplier's name, not its id: the id "x" matches nothing, yet 7 is
    // found. An unknown name gives 0.
    QCOMPARE(state->balanceOf(Supplier{"x", "Nile Breweries"}), 7.0);
    QCOMPARE(state->balanceOf(Supplier{"x", "Unknown Ltd"}), 0.0);

    QCOMPARE(state->invoices().size(), 4);
    for (const auto &i : state->invoices())
        if (i.value("invoice_name") == QJsonValue("ACC-PINV-2026-00012"))
            QCOMPARE(i.value("supplier_name").toString(), QStringLiteral("Nile Breweries"));
    // 00012 has the highest number but stands third, because its date of 3 January is compared
    // first.
    QCOMPARE(names(state->sortedInvoices()),
             (QStringList{"ACC-PINV-2026-00011", "ACC-PINV-2026-00010", "ACC-PINV-2026-00012", "ACC-PINV-2026-00009"}));
    // Opening selects the first invoice of the sorted list.
    QVERIFY(state->selectedInvoice());
    QCOMPARE(state->selectedInvoice()->value("invoice_name").toString(), QStringLiteral("ACC-PINV-2026-00011"));

    // One search text filters both invoices and suppliers, regardless of case.
    state->setSearchText("KAMPALA");
    QCOMPARE(state->filteredInvoices().size(), 2);
    QCOMPARE(state->filteredSuppliers().size(), 1);

    // Caches written for the next opening.
    const auto cached = env.profile.prefs->getString(ProcurementState::kCachedInvoicesKey);
    QVERIFY(cached);
    QCOMPARE(QJsonDocument::fromJson(cached->toUtf8()).array().size(), 4);
    QCOMPARE(env.profile.prefs->getStringList(ProcurementState::kCachedSuppliersKey)->size(), 3);
    // The stored time comes from the test clock, not the system clock, so it can be compared
    // exactly.
    QCOMPARE(env.profile.prefs->getString(ProcurementState::kLastSupplierFetchTimeKey),
             std::optional<QString>(QStringLiteral("2026-01-15T10:00:00.000")));
}

// A cache is kept only while it is younger than 24 hours and not empty. 23 * 60 = 1380 minutes is
// below the limit of 1440, exactly 1440 is already too old, and an empty cache is rewritten even
// after 10 minutes.
void TestProcurementData::supplierCacheRule_data()
{
    QTest::addColumn<int>("ageMinutes");
    QTest::addColumn<bool>("emptyCache");
    QTest::addColumn<bool>("rewritten");
    QTest::newRow("23 hours") << 23 * 60 << false << false;
    QTest::newRow("exactly 24 hours") << 24 * 60 << false << true;
    QTest::newRow("fresh but empty") << 10 << true << true;
}

void TestProcurementData::supplierCacheRule()
{
    QFETCH(int, ageMinutes);
    QFETCH(bool, emptyCache);
    QFETCH(bool, rewritten);
    Env env;
    const QDateTime writtenAt = env.clock.now().addSecs(-60 * ageMinutes);
    env.cacheSuppliers(writtenAt, emptyCache ? QStringList{} : QStringList{R"({"name": "OLD", "supplier_name": "Old Supplier"})"});
    SamplePurchasing::of(*env.backend).suppliers.clear(); // an empty list empties the tab

    auto state = env.make();
    QCoro::waitFor(state->loadCachedSuppliers());
    QCOMPARE(state->suppliers().size(), emptyCache ? 0 : 1);
    QCOMPARE(state->isCacheValid(), ageMinutes < 24 * 60);
    QCoro::waitFor(state->fetchSuppliersAndItems());
    // The server's reply replaces the list shown even when the stored cache is still fresh; the
    // age rule governs only the writing of the cache.
    QVERIFY(state->suppliers().isEmpty());
    // The list is empty afterwards if it was rewritten with the empty reply or was empty before.
    // The row "fresh but empty" can therefore only be told apart by the stored time, checked next.
    QCOMPARE(env.profile.prefs->getStringList(ProcurementState::kCachedSuppliersKey)->isEmpty(), rewritten || emptyCache);
    const QString time = *env.profile.prefs->getString(ProcurementState::kLastSupplierFetchTimeKey);
    QCOMPARE(time == writtenAt.toString(Qt::ISODateWithMs), !rewritten);
}

void TestProcurementData::cachesServeWhenServerUnreachable()
{
    Env env;
    // Three days is past the 24-hour limit, yet the cache is still shown when there is nothing
    // better. The two entries that are not JSON objects are dropped without losing the good one.
    env.cacheSuppliers(env.clock.now().addDays(-3), {R"({"name": "S1", "supplier_name": "Supplier One"})", "not json", "[1]"});
    env.profile.prefs->setString(ProcurementState::kCachedInvoicesKey, R"([{"invoice_name": "C-1", "supplier_name": "S"}])");

    auto state = env.opened(QStringLiteral("http://127.0.0.1:1"));
    QVERIFY(!state->isLoading());
    QCOMPARE(state->suppliers(), (QList<Supplier>{{"S1", "Supplier One"}}));
    QCOMPARE(names(state->invoices()), QStringList{"C-1"});
    // Without any answer the payment modes fall back to the built-in list, whereas an HTTP error
    // leaves them as they are; see repliesOfOtherShapes.
    QCOMPARE(state->paymentModes(), ProcurementState::fallbackPaymentModes());
    QVERIFY(state->items().isEmpty());
    // Invoices that come from the cache are shown but none is selected.
    QVERIFY(!state->selectedInvoice());

    // A time that does not read loads neither time nor suppliers.
    env.profile.prefs->setString(ProcurementState::kLastSupplierFetchTimeKey, "yesterday");
    auto again = env.make();
    QCoro::waitFor(again->loadCachedSuppliers());
    QVERIFY(again->suppliers().isEmpty());
    QVERIFY(!again->lastSupplierFetchTime());

    // Cached invoices that are not a list of objects are ignored.
    env.profile.prefs->setString(ProcurementState::kCachedInvoicesKey, R"([{"invoice_name": "C-1"}, 3])");
    // The single 3 discards the whole invoice list, while a bad entry in the supplier cache costs
    // only itself.
    QCoro::waitFor(again->loadCachedInvoices());
    QVERIFY(again->invoices().isEmpty());
}

void TestProcurementData::repliesOfOtherShapes()
{
    Env env;
    // Made but not opened, so the payment modes start empty and each fetch below can be judged
    // alone.
    auto state = env.make();
    env.profile.prefs->setString(ProcurementState::kCachedInvoicesKey, R"([{"invoice_name": "C-1"}])");
    QCoro::waitFor(state->loadCachedInvoices());

    // Non-200 answers change nothing, also not the modes.
    env.server.onMethod("GET", kModes, [](const FakeRequest &) { return FakeResponse::message(QJsonArray{}, 500); });
    env.server.onMethod("GET", kInvoices, [](const FakeRequest &) { return FakeResponse::message(QJsonObject{}, 403); });
    QCoro::waitFor(state->fetchPaymentModes());
    QCoro::waitFor(state->fetchInvoices());
    QVERIFY(state->paymentModes().isEmpty());
    QCOMPARE(names(state->invoices()), QStringList{"C-1"});
    QVERIFY(!state->isLoadingInvoices());

    // An empty mode list is no mode at all; no message falls back.
    env.server.onMethod("GET", kModes, [](const FakeRequest &) { return FakeResponse::message(QJsonArray{}); });
    QCoro::waitFor(state->fetchPaymentModes());
    QVERIFY(state->paymentModes().isEmpty());
    // This reply has no "message" at all, unlike the empty list above, and that is what brings in
    // the fallback modes.
    env.server.onMethod("GET", kModes, [](const FakeRequest &) { return FakeResponse::json(QJsonObject{}); });
    QCoro::waitFor(state->fetchPaymentModes());
    QCOMPARE(state->paymentModes(), ProcurementState::fallbackPaymentModes());

    // 200 without message: empty list, empty cache; a group without invoices adds none.
    env.server.onMethod("GET", kInvoices, [](const FakeRequest &) { return FakeResponse::json(QJsonObject{}); });
    QCoro::waitFor(state->fetchInvoices());
    QVERIFY(state->invoices().isEmpty());
    QCOMPARE(*env.profile.prefs->getString(ProcurementState::kCachedInvoicesKey), QStringLiteral("[]"));
    env.server.onMethod("GET", kInvoices, [](const FakeRequest &) {
        return FakeResponse::message(obj(R"({"A": {}, "B": {"invoices": [{"invoice_name": "B-1"}]}})"));
    });
    QCoro::waitFor(state->fetchInvoices());
    QCOMPARE(names(state->invoices()), QStringList{"B-1"});

    // Suppliers come before items: a bad item keeps the new suppliers and the old items.
    env.server.onMethod("GET", kSuppliers, [](const FakeRequest &) {
        // Suppliers may be bare values: "N1" and 5 each serve as id and name. Item "B" is not an
        // object, which fails the item list as a whole, so the good item "A" is not taken over
        // either.
        return FakeResponse::message(obj(R"({"suppliers": ["N1", 5], "items": {"A": {"item_name": "Ok"}, "B": 3}})"));
    });
    QCoro::waitFor(state->fetchSuppliersAndItems());
    QCOMPARE(state->suppliers(), (QList<Supplier>{{"N1", "N1"}, {"5", "5"}}));
    QVERIFY(state->items().isEmpty());
}

void TestProcurementData::staleInvoiceReplyIsDropped()
{
    Env env;
    auto state = env.make();
    // Names the invoice after the requested start date, so the test can tell which of the two
    // replies is shown.
    env.server.onMethod("GET", kInvoices, [](const FakeRequest &req) {
        const QString from = req.queryValue("from_date");
        QJsonObject group;
        group.insert("invoices", QJsonArray{QJsonObject{{"invoice_name", "FROM-" + from}}});
        QJsonObject message;
        message.insert("S", group);
        FakeResponse r = FakeResponse::message(message);
        if (from == QStringLiteral("2026-01-01"))
            r.delayMs = 400; // the first range answers last
        return r;
    });
    auto first = state->fetchInvoices();
    // Makes sure the first request has reached the server before the range changes; otherwise the
    // two requests might not overlap.
    QTRY_COMPARE(env.server.requestsTo(kInvoices).size(), 1);
    // Changing the range starts a fetch of its own, which the next line waits for.
    state->setDateRange(QDateTime(QDate(2025, 12, 1), QTime(0, 0)), QDateTime(QDate(2025, 12, 31), QTime(0, 0)));
    QTRY_COMPARE(names(state->invoices()), QStringList{"FROM-2025-12-01"});
    // The first reply is still held back by its 400 ms delay, so loading has to stay true although
    // the newer range is already shown.
    QVERIFY(state->isLoadingInvoices());
    QCoro::waitFor(std::move(first));
    QCOMPARE(names(state->invoices()), QStringList{"FROM-2025-12-01"});
    QVERIFY(!state->isLoadingInvoices());
    // The late reply must not reach the cache either, or the next opening would show the wrong
    // range.
    QCOMPARE(QJsonDocument::fromJson(env.profile.prefs->getString(ProcurementState::kCachedInvoicesKey)->toUtf8())
                 .array().first().toObject().value("invoice_name").toString(),
             QStringLiteral("FROM-2025-12-01"));
}

void TestProcurementData::refreshAfterPaymentReloadsSelection()
{
    Env env;
    auto state = env.opened();
    const auto sorted = state->sortedInvoices();
    state->selectInvoice(sorted.at(1)); // ACC-PINV-2026-00010, partly paid
    QVERIFY(!PurchaseInvoice::isPaid(*state->selectedInvoice()));

    auto &data = SamplePurchasing::of(*env.backend);
    for (int i = 0; i < data.invoices.size(); ++i) {
        QJsonObject inv = data.invoices.at(i).toObject();
        if (inv.value("invoice_name") == QJsonValue("ACC-PINV-2026-00010")) {
            inv.insert("paid_amount", 420000);
            inv.insert("status", "Paid");
            // toObject returned a copy, so the changed invoice has to be put back into the array.
            data.invoices.replace(i, inv);
        }
    }
    // With no balances left on the server, the state's balances must become empty, which shows
    // that a refresh replaces them and does not merge.
    data.balances = QJsonArray{};
    QCoro::waitFor(state->refreshData());
    // The selection is carried over by invoice name but holds the newly loaded record, so it now
    // reads as paid.
    QCOMPARE(state->selectedInvoice()->value("invoice_name").toString(), QStringLiteral("ACC-PINV-2026-00010"));
    QVERIFY(PurchaseInvoice::isPaid(*state->selectedInvoice()));
    QVERIFY(state->supplierBalances().isEmpty());
    QCOMPARE(env.server.requestsTo(kSuppliers).size(), 1); // suppliers load only at opening
}

// Each row refuses one of the two reloads and gives the text expected in the log and the longer
// text meant for the user.
void TestProcurementData::failedReloadIsLoggedAndNamed_data()
{
    QTest::addColumn<QString>("function");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("logged");
    QTest::addColumn<QString>("named");
    QTest::newRow("balances refused") << kBalances << 500
                                      << "Error fetching supplier balances: the server answered HTTP 500"
                                      << "Could not refresh the supplier balances. The server answered with an error (HTTP 500). "
                                         "Try again; if it keeps happening, tell the administrator.";
    QTest::newRow("invoices refused") << kInvoices << 403 << "Error fetching invoices: the server answered HTTP 403"
                                      << "Could not refresh the invoices. The server answered with an error (HTTP 403). Try "
                                         "again; if it keeps happening, tell the administrator.";
}

// A reload the server refuses is logged with its status and named for the
// user; what was shown stays, and the next reload that loads clears it.
void TestProcurementData::failedReloadIsLoggedAndNamed()
{
    QFETCH(QString, function);
    QFETCH(int, status);
    QFETCH(QString, logged);
    QFETCH(QString, named);
    Env env;
    auto state = env.opened();
    QCOMPARE(state->reloadFailureText(), QString());
    // Copies taken before the failure, to prove that a refused reload leaves the old values in
    // place.
    const QHash<QString, double> balances = state->supplierBalances();
    const QList<PurchaseInvoiceRecord> invoices = state->invoices();
    // Keeps the original handler so that the server can answer normally again further down.
    const FakeHandler served = env.server.route("GET", function);
    env.server.onMethod("GET", function, [status](const FakeRequest &) { return FakeResponse::json(QJsonObject(), status); });
    // Has to exist before the refresh, so that the message is captured.
    LogCapture log;
    QVERIFY(!QCoro::waitFor(state->refreshData()));
    QVERIFY2(log.contains(logged), qPrintable(log.text()));
    QCOMPARE(state->reloadFailureText(), named);
    QCOMPARE(state->supplierBalances(), balances);
    QCOMPARE(state->invoices(), invoices);
    env.server.onMethod("GET", function, served);
    QVERIFY(QCoro::waitFor(state->refreshData()));
    QCOMPARE(state->reloadFailureText(), QString());
}

// "paid" raises the paid amount to 420000, which takes the outstanding sum from 320000 to 0. An
// empty "selected" means that no invoice may be selected afterwards.
void TestProcurementData::selectionAfterReload_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<double>("outstanding");
    QTest::newRow("kept") << "none" << "ACC-PINV-2026-00010" << 320000.0;
    QTest::newRow("replaced") << "paid" << "ACC-PINV-2026-00010" << 0.0;
    QTest::newRow("gone") << "removed" << "" << 0.0;
}

void TestProcurementData::selectionAfterReload()
{
    QFETCH(QString, change);
    QFETCH(QString, selected);
    QFETCH(double, outstanding);
    Env env;
    auto state = env.opened();
    state->selectInvoice(state->sortedInvoices().at(1));
    QCOMPARE(state->selectedInvoice()->value("invoice_name").toString(), QStringLiteral("ACC-PINV-2026-00010"));
    auto &data = SamplePurchasing::of(*env.backend);
    for (int i = 0; i < data.invoices.size(); ++i) {
        QJsonObject inv = data.invoices.at(i).toObject();
        if (inv.value("invoice_name") != QJsonValue("ACC-PINV-2026-00010"))
            continue;
        if (change == "removed") {
            data.invoices.removeAt(i);
        } else if (change == "paid") {
            inv.insert("paid_amount", 420000);
            inv.insert("status", "Paid");
            data.invoices.replace(i, inv);
        }
        // Stops after the one match, so the loop does not go on over an array that removeAt has
        // just shortened.
        break;
    }
    QCoro::waitFor(state->fetchInvoices());
    if (selected.isEmpty()) {
        // When the selected invoice is gone, the selection is cleared and does not move to another
        // invoice.
        QVERIFY(!state->selectedInvoice());
    } else {
        QCOMPARE(state->selectedInvoice()->value("invoice_name").toString(), selected);
        QCOMPARE(PurchaseInvoice::outstanding(*state->selectedInvoice()), outstanding);
    }
}

// Provides a QCoreApplication without a GUI, which is enough for the event loop that the
// coroutines and network requests need. The moc include below is required because the Q_OBJECT
// class is defined in a source file.
QTEST_GUILESS_MAIN(TestProcurementData)
#include "tst_ProcurementData.moc"
