/*
 * Checks how stock transfer records are read from JSON, narrowed down in a list model and
 * downloaded over HTTP. Small helpers build the JSON rows, which go either straight into the
 * parser or through a fake server, the service and the model. The fixed moment kNow stands in for
 * the current time on both paths, so the results do not depend on the day of the run. Each
 * download test builds its own server, registers its answer before the first fetch and waits for
 * the coroutine to end before it looks at the model and the notices.
 */
#include "ApiTestEnv.h"
#include "LogCapture.h"
#include "RecordingNotifier.h"
#include "core/transfers/MaterialTransfer.h"
#include "core/transfers/MaterialTransferListModel.h"
#include "core/transfers/MaterialTransferService.h"

#include <QJsonArray>
#include <QtTest>
#include <qcorotask.h>

namespace {

// Records without a date take this moment, and a new model starts with this day as its range. The
// day is repeated as literal text in several tests, so a change here has to be made there too.
const QDateTime kNow(QDate(2026, 12, 13), QTime(9, 30));

// Builds one item line. A missing name leaves the key out while an empty one is written, because
// the reader treats the two differently; warehouses are simply left out when empty.
QJsonObject line(const QString &code, const QJsonValue &qty, const QString &from = {}, const QString &to = {},
                 const QJsonValue &name = QJsonValue::Undefined)
{
    QJsonObject o;
    o.insert(QStringLiteral("item_code"), code);
    // Null is not undefined, so a null quantity is written into the line as null instead of being
    // left out.
    if (!qty.isUndefined())
        o.insert(QStringLiteral("qty"), qty);
    if (!from.isEmpty())
        o.insert(QStringLiteral("s_warehouse"), from);
    if (!to.isEmpty())
        o.insert(QStringLiteral("t_warehouse"), to);
    if (!name.isUndefined())
        o.insert(QStringLiteral("item_name"), name);
    return o;
}

// An empty posting date leaves the key out, which makes the reader fall back to the moment it is
// given. The creation time is not written here, so a test that needs one inserts it itself.
QJsonObject transferJson(const QString &name, const QString &postingDate, const QJsonArray &items = {})
{
    QJsonObject o;
    o.insert(QStringLiteral("name"), name);
    if (!postingDate.isEmpty())
        o.insert(QStringLiteral("posting_date"), postingDate);
    o.insert(QStringLiteral("owner"), QStringLiteral("keeper@shop.test"));
    o.insert(QStringLiteral("items"), items);
    return o;
}

MaterialTransfer transfer(const QJsonObject &json)
{
    std::optional<MaterialTransfer> t = MaterialTransfer::fromJson(json, kNow);
    // QVERIFY cannot be used in a function that returns a value, as it leaves with a bare return.
    // qFatal ends the whole run instead, before an empty optional could be dereferenced.
    if (!t)
        qFatal("transfer not readable");
    return *t;
}

// Wraps the rows the way the parser accepts them: message.status must be exactly "success" in
// lower case, and the rows sit in message.data.
QJsonObject successAnswer(const QJsonArray &rows)
{
    QJsonObject message;
    message.insert(QStringLiteral("status"), QStringLiteral("success"));
    message.insert(QStringLiteral("data"), rows);
    QJsonObject o;
    o.insert(QStringLiteral("message"), message);
    return o;
}

// Keeps the order of the list, so a comparison with the result checks the order of the records as
// well as which ones are there.
QStringList names(const QList<MaterialTransfer> &list)
{
    QStringList out;
    for (const MaterialTransfer &t : list)
        out << t.name;
    return out;
}

// Test environment for downloads, new for each test. The built-in sample backend stays off, so the
// only answers are those a test registers; the notices of a fetch gather in notifier.
struct Server : ApiTestEnv
{
    RecordingNotifier notifier;
    Server()
        : ApiTestEnv(Setup{.now = kNow, .sampleBackend = false})
    {
        // The .invalid ending is reserved and never resolves, so a request that took this address
        // would fail instead of reaching a host.
        session.base = QStringLiteral("http://session.invalid"); // the opener's address is used instead
        // Three different texts, so a check can tell which one went where: the first two form the
        // authorization header, the third the session cookie.
        session.creds = {QStringLiteral("key-A1"), QStringLiteral("secret-B2"), QStringLiteral("sid-C3")};
    }
    MaterialTransferService service() { return MaterialTransferService(api, session, server.baseUrl()); }
    // waitFor runs an event loop until the download is over, so a test can check the model and the
    // notices on the very next line.
    void fetch(MaterialTransferListModel &model) { QCoro::waitFor(model.fetchMaterialTransfers(service(), &notifier, clock)); }
};

// Handlers and request look-ups use the service's own constant, so they follow along if the
// function it calls is renamed.
const QString kFunction = QString::fromLatin1(MaterialTransferService::kListFunction);

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data is not a test itself: it fills
// the table for the slot of the same name, which then runs once per row.
class TestMaterialTransfer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readsRecordsWithDefaults();
    void totalKeepsUnitsApart();
    void answerShapes_data();
    void answerShapes();
    void filterBySearchAndDay_data();
    void filterBySearchAndDay();

    void fetchSendsDaysAndTokenCredentials();
    void fetchFailures_data();
    void fetchFailures();
    void latestDownloadWins();
    void goneModelDropsTheAnswer();
    void sampleBackendListsTheRange();
    void silentServerTimesOut();
};

void TestMaterialTransfer::readsRecordsWithDefaults()
{
    QJsonObject json = transferJson(QStringLiteral("STE-1"), QStringLiteral("2025-03-05"),
                                    QJsonArray{line(QStringLiteral("SUGAR"), 2.9, QStringLiteral("Stores"),
                                                    QStringLiteral("Shop")),
                                               line(QStringLiteral("RICE"), 1.5, QStringLiteral("Other"),
                                                    QStringLiteral("Else"), QStringLiteral("")),
                                               line(QStringLiteral("SALT"), QJsonValue::Null)});
    // The reader has to accept a blank between date and time as well as microseconds; the
    // formatted text stops at the minute, 17:08.
    json.insert(QStringLiteral("creation"), QStringLiteral("2025-03-04 17:08:09.123456"));
    // Sent as a number on purpose: the field is a text and must come out as "42".
    json.insert(QStringLiteral("custom_cost_center"), 42);
    const MaterialTransfer t = transfer(json);
    // The JSON names no entry type, so this is the reader's default.
    QCOMPARE(t.stockEntryType, QStringLiteral("Material Transfer"));
    QCOMPARE(t.customCostCenter, QStringLiteral("42"));
    // A missing posting time stays empty; unlike the dates, it is not filled from kNow.
    QCOMPARE(t.postingTime, QString());
    QCOMPARE(t.formattedPostingDate(), QStringLiteral("05 Mar 2025"));
    QCOMPARE(t.formattedCreation(), QStringLiteral("04 Mar 2025 17:08"));
    QCOMPARE(t.items.size(), 3);
    QCOMPARE(t.items.at(0).itemName, QStringLiteral("SUGAR")); // no item_name: the code
    QCOMPARE(t.items.at(1).itemName, QString());             // an empty name stays empty
    // None of the lines names a unit, so the default one applies.
    QCOMPARE(t.items.at(0).uom, QStringLiteral("pcs"));
    QCOMPARE(t.items.at(2).qty, 0.0);
    // Only the first line counts for the warehouses; each quantity is cut first.
    QCOMPARE(t.sourceWarehouse(), QStringLiteral("Stores"));
    QCOMPARE(t.targetWarehouse(), QStringLiteral("Shop"));
    // 2.9 is cut to 2, 1.5 to 1 and the null counts 0, which makes 3. Cutting only the sum, 4.4,
    // would give 4.
    QCOMPARE(t.totalQuantity(), 3);

    // A null in place of the items reads as no lines at all, so the record is still valid and the
    // warehouses fall back to "N/A".
    const MaterialTransfer bare = transfer(QJsonObject{{QStringLiteral("items"), QJsonValue::Null}});
    QCOMPARE(bare.postingDate, kNow);
    QCOMPARE(bare.creation, kNow);
    QCOMPARE(bare.sourceWarehouse(), QStringLiteral("N/A"));
    QCOMPARE(bare.targetWarehouse(), QStringLiteral("N/A"));
    QCOMPARE(bare.totalQuantity(), 0);
}

// Two kinds of failure are told apart. A status other than success gives "API Error" with the
// server's message or "Unknown error"; a wrong JSON type gives a "FormatException" that names the
// item or the record where it can.
void TestMaterialTransfer::answerShapes_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("count"); // -1: the answer fails
    QTest::addColumn<QString>("error");
    QTest::newRow("two rows") << QByteArray(R"({"message":{"status":"success","count":2,"data":[{"name":"A"},{"name":"B","items":[]}]}})") << 2 << QString();
    QTest::newRow("empty data") << QByteArray(R"({"message":{"status":"success","data":[]}})") << 0 << QString();
    QTest::newRow("no data") << QByteArray(R"({"message":{"status":"success"}})") << 0 << QString();
    // Neither the record's name nor the line's quantity is required; only a value of the wrong
    // type makes the answer fail.
    QTest::newRow("qty missing") << QByteArray(R"({"message":{"status":"success","data":[{"items":[{"item_code":"X"}]}]}})") << 1 << QString();
    QTest::newRow("no message") << QByteArray(R"({"data":[]})") << -1 << "Exception: API Error: Unknown error";
    // The status is compared with its case, so a capital letter is enough to turn the answer into
    // a failure.
    QTest::newRow("Success") << QByteArray(R"({"message":{"status":"Success","data":[]}})") << -1 << "Exception: API Error: Unknown error";
    QTest::newRow("refused") << QByteArray(R"({"message":{"status":"error","message":"No access"}})") << -1 << "Exception: API Error: No access";
    // Text is not converted, even when it holds a number. The message names the item by its code.
    QTest::newRow("qty as text") << QByteArray(R"({"message":{"status":"success","data":[{"items":[{"item_code":"X","qty":"5"}]}]}})") << -1 << "FormatException: qty of item X is not a number";
    QTest::newRow("items a text") << QByteArray(R"({"message":{"status":"success","data":[{"name":"A","items":"x"}]}})") << -1 << "FormatException: items of A is not a list";
    QTest::newRow("line not object") << QByteArray(R"({"message":{"status":"success","data":[{"name":"A","items":[1]}]}})") << -1 << "FormatException: a line of A is not an object";
    // One bad row fails the whole answer: the valid record A in front of it is not kept.
    QTest::newRow("row not object") << QByteArray(R"({"message":{"status":"success","data":[{"name":"A"},3]}})") << -1 << "FormatException: a transfer is not an object";
    QTest::newRow("data an object") << QByteArray(R"({"message":{"status":"success","data":{}}})") << -1 << "FormatException: data is not a list";
    // A message of the wrong type is a format error, whereas a missing one counts as an API error
    // without a reason.
    QTest::newRow("message a text") << QByteArray(R"({"message":"oops"})") << -1 << "FormatException: message is not an object";
}

void TestMaterialTransfer::answerShapes()
{
    QFETCH(QByteArray, body);
    QFETCH(int, count);
    QFETCH(QString, error);
    const MaterialTransferParse parsed = MaterialTransferParse::of(QJsonDocument::fromJson(body), kNow);
    QCOMPARE(parsed.ok, count >= 0);
    // For the failing rows qMax turns -1 into 0, so a failed answer must also carry no transfers.
    QCOMPARE(parsed.transfers.size(), qMax(count, 0));
    QCOMPARE(parsed.errorText, error);
}

void TestMaterialTransfer::filterBySearchAndDay_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<QStringList>("shown");
    const QDate d1(2026, 12, 1);
    const QDate d13(2026, 12, 13);
    const QDate d12(2026, 12, 12);
    // STE-3 is dated the 14th and never shows. STE-4 has no date and takes kNow, so it is there
    // while the range reaches the 13th and drops out when it ends on the 12th.
    QTest::newRow("all of the range") << QString() << d1 << d13 << QStringList{"abc", "STE-2", "STE-4"};
    QTest::newRow("range before today") << QString() << d1 << d12 << QStringList{"abc", "STE-2"};
    // Item names are searched in all lines, here the third one of STE-2.
    QTest::newRow("item name of third line") << "cooking" << d1 << d13 << QStringList{"STE-2"};
    // Warehouses are searched in the first line only. "Back Room" stands in the second line of
    // STE-2, so nothing is found.
    QTest::newRow("source of second line") << "back room" << d1 << d13 << QStringList{};
    QTest::newRow("first line's source") << "main stores" << d1 << d13 << QStringList{"STE-2"};
    // The search sees the placeholder that a transfer without lines shows for its warehouses.
    QTest::newRow("n/a without lines") << "N/A" << d1 << d13 << QStringList{"STE-4"};
    // The search text is not trimmed, so the blank has to match too and "abc" is not found.
    QTest::newRow("leading blank") << " abc" << d1 << d13 << QStringList{};
    // Case does not matter. All four records have the same owner, so here only the days narrow the
    // list.
    QTest::newRow("owner") << "KEEPER@" << d1 << d12 << QStringList{"abc", "STE-2"};
}

void TestMaterialTransfer::filterBySearchAndDay()
{
    QFETCH(QString, search);
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QFETCH(QStringList, shown);
    QList<MaterialTransfer> loaded;
    // The dates come in both forms, with a T and with a blank between day and time. STE-2 lies at
    // 23:30, so it only shows on its last day if the range covers that day to its end.
    loaded << transfer(transferJson(QStringLiteral("abc"), QStringLiteral("2026-12-01T08:00:00"),
                                  QJsonArray{line(QStringLiteral("D"), 1, QStringLiteral("Shop"), QStringLiteral("Yard"))}))
           << transfer(transferJson(QStringLiteral("STE-2"), QStringLiteral("2026-12-12 23:30:00"),
                                    QJsonArray{line(QStringLiteral("A"), 1, QStringLiteral("Main Stores"),
                                                    QStringLiteral("Shop")),
                                               line(QStringLiteral("B"), 1, QStringLiteral("Back Room"),
                                                    QStringLiteral("Shop")),
                                               line(QStringLiteral("C"), 1, {}, {}, QStringLiteral("Cooking Oil"))}))
           << transfer(transferJson(QStringLiteral("STE-3"), QStringLiteral("2026-12-14")))
           << transfer(transferJson(QStringLiteral("STE-4"), {})); // dated at the moment of reading
    // Range and search are set before the list arrives, so setTransfers has to apply both to the
    // new records.
    MaterialTransferListModel model(kNow);
    model.setDateRange(QDateTime(first, QTime(0, 0)), QDateTime(last, QTime(23, 59, 59)));
    model.setSearchQuery(search);
    model.setTransfers(loaded);
    QCOMPARE(names(model.filteredTransfers()), shown);
    QCOMPARE(model.rowCount(), shown.size());
    // The filter only hides records; the full list keeps all four.
    QCOMPARE(model.transfers().size(), 4);
}

// ---------------------------------------------------------------- downloads

void TestMaterialTransfer::fetchSendsDaysAndTokenCredentials()
{
    Server s;
    // The answer is the same whatever days are asked for, and STE-0 lies outside them, so hiding
    // it is left to the model.
    s.server.onMethod("GET", kFunction, [](const FakeRequest &) {
        return FakeResponse::json(successAnswer(QJsonArray{transferJson(QStringLiteral("STE-1"), QStringLiteral("2026-12-13")),
                                                           transferJson(QStringLiteral("STE-0"), QStringLiteral("2026-11-30"))}));
    });
    // Has to exist before the fetch, so that it sees what is logged while the request is built and
    // answered.
    LogCapture log;
    MaterialTransferListModel model(kNow);
    // A new model counts as loading before the first fetch has even begun.
    QVERIFY(model.isLoading());
    model.setDateRange(QDateTime(QDate(2026, 12, 1), QTime(0, 0)), QDateTime(kNow.date(), QTime(23, 59, 59)));
    s.fetch(model);
    QVERIFY(!model.isLoading());
    // Both received count; the local day check hides the one outside the range.
    QCOMPARE(model.transfers().size(), 2);
    QCOMPARE(names(model.filteredTransfers()), QStringList{"STE-1"});
    QCOMPARE(s.notifier.messages(), QStringList{"Loaded 2 transfers"});
    QCOMPARE(s.notifier.shown().at(0).options.isError, false);
    QCOMPARE(s.notifier.shown().at(0).options.durationMs, 2000);

    const FakeRequest req = s.server.requestsTo(kFunction).at(0);
    // Only the days are sent, without the times of the range.
    QCOMPARE(req.queryValue(QStringLiteral("from_date")), QStringLiteral("2026-12-01"));
    QCOMPARE(req.queryValue(QStringLiteral("to_date")), QStringLiteral("2026-12-13"));
    QCOMPARE(req.header("authorization"), QByteArray("token key-A1:secret-B2"));
    QCOMPARE(req.header("cookie"), QByteArray("sid=sid-C3"));
    QCOMPARE(req.header("content-type"), QByteArray("application/json"));
    // None of the three credentials may turn up in the log, although all of them went out in the
    // headers.
    QVERIFY(log.findLeak({QStringLiteral("key-A1"), QStringLiteral("secret-B2"), QStringLiteral("sid-C3")}).isEmpty());
}

// An empty message means that the exact wording is left open and only its beginning is checked.
void TestMaterialTransfer::fetchFailures_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");
    // The person is told the HTTP status, but not the reason in the body.
    QTest::newRow("403") << 403 << QByteArray(R"({"exc":"denied"})")
                         << QStringLiteral("Could not load the transfers. The server answered with an error (HTTP 403). Try "
                                           "again; if it keeps happening, tell the administrator.");
    // The HTTP status is fine but the envelope is missing. The notice words this for a person and
    // does not show the parser's "Exception: API Error" text.
    QTest::newRow("no message") << 200 << QByteArray(R"({})")
                                << "Could not load the transfers. The server's answer could not be read. Try again; if it "
                                   "keeps happening, tell the administrator.";
    QTest::newRow("not JSON") << 200 << QByteArray("<html>") << QString();
}

void TestMaterialTransfer::fetchFailures()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    Server s;
    bool first = true;
    s.server.onMethod("GET", kFunction, [&](const FakeRequest &) {
        // exchange hands back the old value and clears the flag: the first request succeeds and
        // fills the list, and later ones get the failure of the table row.
        if (std::exchange(first, false))
            return FakeResponse::json(successAnswer(QJsonArray{transferJson(QStringLiteral("STE-1"), {})}));
        return FakeResponse::raw(body, "application/json", status);
    });
    MaterialTransferListModel model(kNow);
    s.fetch(model);
    // Drops the notice of the successful first fetch, so that the one counted below belongs to the
    // failure.
    s.notifier.clear();
    s.fetch(model);
    QVERIFY(!model.isLoading());
    // The earlier list stays.
    QCOMPARE(names(model.filteredTransfers()), QStringList{"STE-1"});
    QCOMPARE(s.notifier.shown().size(), 1);
    const RecordingNotifier::Shown shown = s.notifier.shown().at(0);
    QVERIFY(shown.options.isError);
    // An error stays twice as long as the notice of a successful load, which has 2000.
    QCOMPARE(shown.options.durationMs, 4000);
    // The fixed beginning is 30 characters long, so a size above 35 means that some reason follows
    // it.
    if (message.isEmpty())
        QVERIFY(shown.message.startsWith(QStringLiteral("Could not load the transfers. ")) && shown.message.size() > 35);
    else
        QCOMPARE(shown.message, message);
}

void TestMaterialTransfer::latestDownloadWins()
{
    Server s;
    // The older range answers last.
    s.server.onMethod("GET", kFunction, [](const FakeRequest &req) {
        // The first fetch runs with the new model's own range, which starts on the 13th; the
        // second starts on the 1st. That is how the handler tells them apart.
        const bool older = req.queryValue(QStringLiteral("from_date")) == QStringLiteral("2026-12-13");
        FakeResponse r = FakeResponse::json(successAnswer(QJsonArray{
            transferJson(older ? QStringLiteral("OLD") : QStringLiteral("NEW"), QStringLiteral("2026-12-13"))}));
        return older ? r.after(300) : r;
    });
    MaterialTransferListModel model(kNow);
    // A QCoro task starts running when it is called, not when it is awaited, so this request takes
    // the old range before the next line changes it.
    QCoro::Task<> older = model.fetchMaterialTransfers(s.service(), &s.notifier, s.clock);
    model.setDateRange(QDateTime(QDate(2026, 12, 1), QTime(0, 0)), QDateTime(kNow.date(), QTime(23, 59, 59)));
    QCoro::Task<> newer = model.fetchMaterialTransfers(s.service(), &s.notifier, s.clock);
    QCoro::waitFor(std::move(newer));
    // The overtaken download is awaited too. Otherwise the checks could run before its late answer
    // had a chance to replace the list.
    QCoro::waitFor(std::move(older));
    QCOMPARE(s.server.requestsTo(kFunction).size(), 2);
    QCOMPARE(names(model.transfers()), QStringList{"NEW"});
    // The overtaken download must stay silent as well, so there is a single notice, in the
    // singular.
    QCOMPARE(s.notifier.messages(), QStringList{"Loaded 1 transfer"});
}

void TestMaterialTransfer::goneModelDropsTheAnswer()
{
    Server s;
    s.server.onMethod("GET", kFunction, [](const FakeRequest &) {
        return FakeResponse::json(successAnswer(QJsonArray{})).after(100);
    });
    // Made with new so that it can be deleted while its own download is still waiting for the
    // answer.
    auto *model = new MaterialTransferListModel(kNow);
    QCoro::Task<> task = model->fetchMaterialTransfers(s.service(), &s.notifier, s.clock);
    delete model;
    // The coroutine resumes after the model is gone. It has to notice that, touch nothing of the
    // model and still come to its end.
    QCoro::waitFor(std::move(task));
    QVERIFY(s.notifier.shown().isEmpty());
}

// Quantities of different units are never added: one total per unit.
void TestMaterialTransfer::totalKeepsUnitsApart()
{
    QJsonObject box = line(QStringLiteral("A"), 1);
    box.insert(QStringLiteral("uom"), QStringLiteral("Box"));
    QJsonObject nos = line(QStringLiteral("A"), 6);
    nos.insert(QStringLiteral("uom"), QStringLiteral("Nos"));
    QJsonObject more = line(QStringLiteral("B"), 2.7);
    more.insert(QStringLiteral("uom"), QStringLiteral("Nos"));
    // The box stands between the two Nos lines, so equal units have to be brought together even
    // when they are not neighbours.
    const MaterialTransfer t = transfer(transferJson(QStringLiteral("STE-1"), QStringLiteral("2026-12-13"), {nos, box, more}));
    // Each with its fraction: 6 + 2.7 Nos.
    QCOMPARE(t.totalQuantityText(), QStringLiteral("8.7 Nos + 1 Box"));
    // With a single unit the text is the bare number, without the unit's name.
    QCOMPARE(transfer(transferJson(QStringLiteral("STE-2"), QStringLiteral("2026-12-13"), {nos, more})).totalQuantityText(),
             QStringLiteral("8.7"));
}

void TestMaterialTransfer::sampleBackendListsTheRange()
{
    Server s;
    // Attached by hand because Server switches the built-in one off; its transfers are dated
    // relative to kNow's day.
    SampleBackend backend(s.server, ApiTestEnv::sampleWith(QStringLiteral("material_transfers_date"), kNow.date()));
    // Has to come before the fetch, since it replaces the credentials that Server set.
    s.session.creds = ApiTestEnv::demoCredentials();
    MaterialTransferListModel model(kNow);
    s.fetch(model);
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.data(model.index(0), MaterialTransferListModel::SourceWarehouseRole).toString(),
             QStringLiteral("Stores - NS"));
    QCOMPARE(model.data(model.index(1), MaterialTransferListModel::TotalQuantityRole).toLongLong(), 2);
    // One day more at the front brings in a third transfer, which comes last in the list.
    model.setDateRange(QDateTime(kNow.date().addDays(-1), QTime(0, 0)), QDateTime(kNow.date(), QTime(23, 59, 59)));
    s.fetch(model);
    QCOMPARE(model.rowCount(), 3);
    // transferAt returns a pointer; the row count checked just above ends the test before a
    // missing row could be dereferenced.
    QCOMPARE(model.transferAt(2)->totalQuantity(), 34);
    QCOMPARE(model.transferAt(2)->formattedCreation().right(5), QStringLiteral("16:05"));
}

void TestMaterialTransfer::silentServerTimesOut()
{
    Server s;
    s.server.onMethod("GET", kFunction, [](const FakeRequest &) { return FakeResponse::silence(); });
    MaterialTransferService service = s.service();
    // Set on a named service, as the timeout must belong to the very object that sends the
    // request. The short time keeps the test quick.
    service.setReadTimeout(std::chrono::milliseconds(300));
    // The service is called without a model. A timeout comes back as a result with ok unset and a
    // text, not as an exception.
    const MaterialTransferFetch got =
        QCoro::waitFor(service.fetchMaterialTransfers(QDate(2026, 1, 1), QDate(2026, 1, 15), s.clock.now()));
    QVERIFY(!got.ok);
    QCOMPARE(got.errorText, apiErrorText(ApiError::Timeout));
}

// Starts a core application without a display; it provides the event loop that sockets and timers
// need. The .moc include below is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestMaterialTransfer)
#include "tst_MaterialTransfer.moc"
