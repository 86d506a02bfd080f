/*
 * Tests booking excess cash, from the typed amount to the journal entry shown afterwards. Amounts
 * and dates are checked first. Posts then go through the real API object to a local fake server,
 * whose answers are replaced to act out refusals, unclear replies, lost connections and silence.
 * The recurring rule is that a post which may have reached the server must tell the user so,
 * because repeating it could book the cash twice. The last part reads entry details, where the
 * cost centre depends on the order in which the server wrote the account rows.
 */
#include "ApiTestEnv.h"
#include "SampleSalesRecords.h"
#include "core/format/JsonMemberOrder.h"
#include "core/sales/ExcessCash.h"
#include "core/expenses/ExcessCashJournal.h"
#include "core/expenses/ExcessCashPost.h"

#include <QJsonArray>
#include <QtTest>
#include <memory>
#include <qcorotask.h>

namespace {

// With no centre given the member is left out altogether, which differs from a JSON null or an
// empty text; the cost-centre tests use all three.
QJsonObject row(const QString &account, const QJsonValue &center = QJsonValue::Undefined)
{
    QJsonObject r;
    r.insert(QStringLiteral("account"), account);
    if (!center.isUndefined())
        r.insert(QStringLiteral("cost_center"), center);
    return r;
}

using OrderMap = QHash<QString, QStringList>;

// Text that is not a JSON object gives an empty object, not an error.
QJsonObject parse(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

// init() and cleanup() run around each test function and again around each row of its table, so
// server handlers and session changes made by one row do not reach the next.
class TestExcessCashPost : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void amountCheck_data();
    void amountCheck();
    void formatCurrency_data();
    void formatCurrency();
    void postsToTheSampleServer();
    void answers_data();
    void answers();
    void transportFailures();
    void silentServerTimesOut();
    void startingDate_data();
    void startingDate();

    void costCenter_data();
    void costCenter();
    void formatDate_data();
    void formatDate();
    void detailsFallbacksAndRows();
    void accountsMapInTheServersOrder();
    void memberOrderReader_data();
    void memberOrderReader();

private:
    // Blocks the test until the coroutine has finished by running an event loop, which the network
    // traffic needs. Uses the default timeout; silentServerTimesOut() calls the function directly
    // to pass its own.
    ExcessCashPost::Outcome post(double amount, QDate day)
    {
        return QCoro::waitFor(ExcessCashPost::post(m_env->api, amount, day));
    }

    // Owns the session, the API object, the fake server and its sample data for one run. Null
    // outside init() and cleanup().
    std::unique_ptr<ApiTestEnv> m_env;
};

void TestExcessCashPost::init()
{
    m_env = std::make_unique<ApiTestEnv>();
}

void TestExcessCashPost::cleanup()
{
    m_env.reset();
}

void TestExcessCashPost::amountCheck_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("error");
    // Compared only for accepted input; the 0.0 in the refused rows is a filler.
    QTest::addColumn<double>("amount");
    const QString missing = QString::fromUtf8(ExcessCashPost::kAmountMissing);
    const QString invalid = QString::fromUtf8(ExcessCashPost::kAmountInvalid);
    QTest::newRow("empty") << "" << missing << 0.0;
    QTest::newRow("spaces") << "   " << missing << 0.0;
    // Refused, not read as 1000 or cut off to 1.
    QTest::newRow("thousands separator") << "1,000" << invalid << 0.0;
    QTest::newRow("zero") << "0" << invalid << 0.0;
    QTest::newRow("negative") << "-5" << invalid << 0.0;
    QTest::newRow("words") << "ten" << invalid << 0.0;
    QTest::newRow("infinite") << "inf" << invalid << 0.0;
    QTest::newRow("whole") << "1000" << QString() << 1000.0;
    // Spaces around the number are ignored, yet a text of nothing but spaces counts as missing,
    // not invalid.
    QTest::newRow("fraction, padded") << " 1000.50 " << QString() << 1000.5;
}

void TestExcessCashPost::amountCheck()
{
    QFETCH(QString, typed);
    QFETCH(QString, error);
    QFETCH(double, amount);
    const ExcessCashPost::AmountCheck check = ExcessCashPost::checkAmount(typed);
    QCOMPARE(check.error, error);
    QCOMPARE(check.ok(), error.isEmpty());
    // The amount is optional and may be dereferenced only when the check passed.
    if (check.ok())
        QCOMPARE(*check.amount, amount);
}

void TestExcessCashPost::formatCurrency_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("text");
    // Values that are no number show as plain "0". Undefined is an absent member, while the
    // default QJsonValue in the next row is a JSON null.
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << "0";
    QTest::newRow("null") << QJsonValue() << "0";
    QTest::newRow("flag") << QJsonValue(true) << "0";
    // Text holding a number is formatted like the number itself: thousands are grouped, and a
    // fraction is filled up to two digits.
    QTest::newRow("numeric text with cents") << QJsonValue(QStringLiteral("15000.5")) << "15,000.50";
    QTest::newRow("other text") << QJsonValue(QStringLiteral("abc")) << "0";
    // A whole amount is shown without decimals.
    QTest::newRow("million") << QJsonValue(1234567.0) << "1,234,567";
    QTest::newRow("cents") << QJsonValue(20000.75) << "20,000.75";
    QTest::newRow("negative with cents") << QJsonValue(-2.5) << "-2.50";
}

void TestExcessCashPost::formatCurrency()
{
    QFETCH(QJsonValue, value);
    QFETCH(QString, text);
    QCOMPARE(ExcessCashPost::formatCurrency(value), text);
}

void TestExcessCashPost::postsToTheSampleServer()
{
    const QDate day(2026, 1, 15);
    const ExcessCashPost::Outcome outcome = post(1000.5, day);
    QVERIFY(outcome.posted());
    // The entry's name comes from the server's answer, and the amount is formatted as in
    // formatCurrency().
    QCOMPARE(outcome.notificationText(),
             QStringLiteral("Excess cash posted successfully!\nJV: ACC-JV-2026-00101\nAmount: UGX 1,000.50"));
    QCOMPARE(outcome.notificationMs(), 5000);

    const QList<FakeRequest> requests = m_env->server.requests();
    // One post must make exactly one request, since each may book an entry.
    QCOMPARE(requests.size(), 1);
    const FakeRequest &req = requests.first();
    QCOMPARE(req.method, QByteArray("POST"));
    QVERIFY(req.path.endsWith(QLatin1String("custom_api.journal_entry.post_excess_cash")));
    // The request carries two proofs of identity: Basic authorization and the session id in a
    // header of its own.
    QVERIFY(req.header("authorization").startsWith("Basic "));
    QCOMPARE(req.header("sidtoken"), QByteArray(SampleBackend::kSessionId));
    QCOMPARE(req.header("content-type"), QByteArray("application/json"));
    // The amount is sent as a JSON number and the day as ISO text without a time. Comparing whole
    // objects also rules out extra members.
    QCOMPARE(req.json(), parse(R"({"excess_cash": 1000.5, "posting_date": "2026-01-15"})"));

    // The booked entry joins the excess-cash list of the sales records.
    const QList<QJsonObject> listed = sampleSalesRecords(*m_env->backend).excessCash;
    // The new entry is expected at the end of the list.
    QCOMPARE(listed.last().value(QLatin1String("name")).toString(), QStringLiteral("ACC-JV-2026-00101"));
    QCOMPARE(listed.last().value(QLatin1String("amount")).toDouble(), 1000.5);
}

void TestExcessCashPost::answers_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("posted");
    QTest::addColumn<QString>("text");
    // A true success member is enough to count as posted; the missing name becomes N/A and the
    // missing amount 0.
    QTest::newRow("posted without name and amount") << 200 << QByteArray(R"({"message": {"success": true}})") << true
                                                    << "Excess cash posted successfully!\nJV: N/A\nAmount: UGX 0";
    // A name that is not text is treated like a missing one, while the numeric amount of 50 is
    // used.
    QTest::newRow("numbers in place of texts")
        << 200 << QByteArray(R"({"message": {"success": true, "journal_entry": -1, "amount": 50}})") << true
        << "Excess cash posted successfully!\nJV: N/A\nAmount: UGX 50";
    // Without a readable reason the user gets the general failure text.
    QTest::newRow("refused, a number in place of the text")
        << 200 << QByteArray(R"({"message": {"success": false, "message": -1}})") << false << "Failed to post excess cash";
    QTest::newRow("refused with text") << 200 << QByteArray(R"({"message": {"success": false, "message": "Closed period"}})")
                                       << false << "Closed period";
    // A no in any other of the server's words, also beside a yes.
    QTest::newRow("refused by status Error") << 200 << QByteArray(R"({"message": {"status": "Error", "message": "Closed period"}})")
                                             << false << "Closed period";
    // The error member outweighs success: true and the entry name, so a contradictory answer is
    // not reported as posted.
    QTest::newRow("refused by error beside success")
        << 200 << QByteArray(R"({"message": {"success": true, "journal_entry": "JV-1", "error": "Closed period"}})") << false
        << "Closed period";
    // The exception's class name before the colon is cut off, leaving "Closed period".
    QTest::newRow("refused by an exception") << 200 << QByteArray(R"({"exception": "frappe.exceptions.ValidationError: Closed period"})")
                                             << false << "Closed period";
    // The server's own answer that says neither yes nor no (its success
    // member garbled on the way, of another kind, or missing): the entry may
    // have been booked.
    const QString neither = QStringLiteral("The server's answer said neither yes nor no. The "
                                           "excess cash may have been recorded: check the excess-cash entries before retrying.");
    // Only a real JSON boolean counts: the text "true" is neither yes nor no.
    QTest::newRow("success as text") << 200 << QByteArray(R"({"message": {"success": "true", "journal_entry": "JV-1"}})")
                                     << false << neither;
    QTest::newRow("success garbled") << 200 << QByteArray(R"({"message": {"success": "tr\ufffde", "journal_entry": "JV-1"}})")
                                     << false << neither;
    QTest::newRow("success missing") << 200 << QByteArray(R"({"message": {"journal_entry": "JV-1"}})") << false << neither;
    QTest::newRow("message is text") << 200 << QByteArray(R"({"message": "done"})") << false << neither;
    QTest::newRow("message is empty") << 200 << QByteArray(R"({"message": {}})") << false << neither;
    // The success member is not looked for inside a list.
    QTest::newRow("message is a list") << 200 << QByteArray(R"({"message": [{"success": true}]})") << false << neither;
    QTest::newRow("message is a number") << 200 << QByteArray(R"({"message": 1})") << false << neither;
    QTest::newRow("no message") << 200 << QByteArray(R"({"data": 1})") << false << neither;
    // The status decides before the body is looked at, so success: true in a 500 answer does not
    // count.
    QTest::newRow("server error, body unread") << 500 << QByteArray(R"({"message": {"success": true}})") << false
                                               << "Server error: 500";
    // Answered, but not readably: the entry may have been booked.
    QTest::newRow("not JSON") << 200 << QByteArray("<html>oops</html>") << false
                              << QStringLiteral("The server's answer could not be read. The excess cash may have been "
                                                "recorded: check the excess-cash entries before retrying.");
}

void TestExcessCashPost::answers()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, posted);
    QFETCH(QString, text);
    // The handler answers posts to this endpoint in place of the sample server, with the row's
    // status and body sent as they are.
    m_env->server.onMethod("POST", QStringLiteral("journal_entry.post_excess_cash"), [status, body](const FakeRequest &) {
        return FakeResponse::raw(body, "application/json", status);
    });
    const ExcessCashPost::Outcome outcome = post(50, QDate(2026, 1, 15));
    QCOMPARE(outcome.posted(), posted);
    // The flag is checked against the wording, so a text that warns of a possible booking must
    // contain this phrase, and the other texts must not.
    QCOMPARE(outcome.mayBeRecorded(), text.contains(QLatin1String("may have been recorded")));
    QCOMPARE(outcome.notificationText(), text);
    // Success stays on screen for 5000 ms, any other outcome for 4000 ms.
    QCOMPARE(outcome.notificationMs(), posted ? 5000 : 4000);
}

void TestExcessCashPost::transportFailures()
{
    // With no server address there is nowhere to send the post, so the text names the missing
    // setting and carries no warning about a recorded entry.
    m_env->session.base.clear();
    QCOMPARE(post(50, QDate(2026, 1, 15)).notificationText(),
             QStringLiteral("Error: Exception: Base URL not configured. Please set up server URL first."));

    // Restores the address so that the next post does reach the server, which then closes the
    // connection without answering.
    m_env->session.base = m_env->server.baseUrl();
    m_env->server.onMethod("POST", QStringLiteral("journal_entry.post_excess_cash"),
                           [](const FakeRequest &) { return FakeResponse::drop(); });
    const ExcessCashPost::Outcome dropped = post(50, QDate(2026, 1, 15));
    QCOMPARE(dropped.kind, ExcessCashPost::Outcome::Kind::Failed);
    // The post went out: the entry may be on the server although no answer came.
    QCOMPARE(dropped.notificationText(),
             QStringLiteral("The connection was lost before the server answered. The excess cash may have been "
                            "recorded: check the excess-cash entries before retrying."));
}

void TestExcessCashPost::silentServerTimesOut()
{
    // The server takes the request but does not reply, so only the client's own timeout can end
    // the wait.
    m_env->server.onMethod("POST", QStringLiteral("journal_entry.post_excess_cash"),
                           [](const FakeRequest &) { return FakeResponse::silence(); });
    QElapsedTimer t;
    t.start();
    const ExcessCashPost::Outcome r =
        QCoro::waitFor(ExcessCashPost::post(m_env->api, 50, QDate(2026, 1, 15), std::chrono::milliseconds(300)));
    // Far above the 300 ms asked for, to allow for slow machines, but low enough to show that the
    // given timeout was used.
    QVERIFY(t.elapsed() < 5000);
    QCOMPARE(r.kind, ExcessCashPost::Outcome::Kind::Failed);
    // Tells a timeout apart from other failures, which share the kind Failed.
    QVERIFY(r.timedOut);
    QCOMPARE(r.notificationText(), QStringLiteral("The server did not answer in time. The excess cash may have been "
                                                  "recorded: check the excess-cash entries before retrying."));
    // A timed-out post is not sent again automatically: the first may have been booked, and a
    // second could double it.
    QCOMPARE(m_env->server.requestsTo(QStringLiteral("journal_entry.post_excess_cash")).size(), 1);
}

void TestExcessCashPost::startingDate_data()
{
    QTest::addColumn<QDateTime>("initial");
    QTest::addColumn<QDateTime>("start");
    const QDateTime now(QDate(2026, 1, 15), QTime(10, 0));
    QTest::newRow("earlier day kept") << QDateTime(QDate(2026, 1, 10), QTime(9, 0)) << QDateTime(QDate(2026, 1, 10), QTime(9, 0));
    // 23:00 is thirteen hours after "now" but on the same day; days are compared, not moments, so
    // it is kept.
    QTest::newRow("later today kept") << QDateTime(QDate(2026, 1, 15), QTime(23, 0)) << QDateTime(QDate(2026, 1, 15), QTime(23, 0));
    // Just past the end of today, so it is replaced by the full current moment, 10:00 included,
    // not by today's midnight.
    QTest::newRow("tomorrow becomes now") << QDateTime(QDate(2026, 1, 16), QTime(0, 0)) << now;
    // A default QDateTime is invalid and stands for no starting value.
    QTest::newRow("none becomes now") << QDateTime() << now;
}

void TestExcessCashPost::startingDate()
{
    QFETCH(QDateTime, initial);
    QFETCH(QDateTime, start);
    QCOMPARE(ExcessCashPost::startingDate(initial, QDateTime(QDate(2026, 1, 15), QTime(10, 0))), start);
}

void TestExcessCashPost::costCenter_data()
{
    QTest::addColumn<QJsonValue>("accounts");
    QTest::addColumn<QString>("center");
    // Builds the accounts value as a JSON array, in which the rows keep the order given here.
    auto list = [](std::initializer_list<QJsonObject> rows) {
        QJsonArray a;
        for (const QJsonObject &r : rows)
            a.append(r);
        return QJsonValue(a);
    };
    // Rows are read in order and the first that yields a centre ends the search. This one has no
    // cost_center, but its account contains "Cash", so cutting " Cash - KV" leaves "Main" and
    // Branch A is not reached.
    QTest::newRow("cash row stops before a later centre")
        << list({row(QStringLiteral("Main Cash - KV")), row(QStringLiteral("Sales - KV"), QStringLiteral("Branch A"))})
        << "Main";
    // An empty centre counts as none and "Debtors" is no cash account, so the first row gives
    // nothing. In the second the stated centre wins over the name, which would have given "Main".
    QTest::newRow("empty centre skipped")
        << list({row(QStringLiteral("Debtors - KV"), QStringLiteral("")),
                 row(QStringLiteral("Main Cash - KV"), QStringLiteral("Branch A"))})
        << "Branch A";
    QTest::newRow("cash account without suffix") << list({row(QStringLiteral("Cash In Hand"))}) << "Cash In Hand";
    // "Cash" is followed by another word here, so only " - KV" goes and the rest of the name
    // stays.
    QTest::newRow("only the suffix removed") << list({row(QStringLiteral("Excess Cash Income - KV"))})
                                             << "Excess Cash Income";
    // The search for "Cash" is case-sensitive, so "petty cash" does not match and no row yields a
    // centre.
    QTest::newRow("lower-case cash") << list({row(QStringLiteral("petty cash - KV")), row(QStringLiteral("Bank"))})
                                     << "N/A";
    QTest::newRow("null centre") << list({row(QStringLiteral("Sales"), QJsonValue())}) << "N/A";
    QTest::newRow("empty list") << list({}) << "N/A";
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << "N/A";
    QTest::newRow("text") << QJsonValue(QStringLiteral("Cash")) << "N/A";
    // A map's rows are read like a list's. QJsonObject sorts its keys, so "a" gives nothing, "b"
    // gives "Till" from its account name, and "c" is not reached.
    QJsonObject map;
    map.insert(QStringLiteral("a"), row(QStringLiteral("Debtors - KV")));
    map.insert(QStringLiteral("b"), row(QStringLiteral("Till Cash - KV"), QStringLiteral("")));
    map.insert(QStringLiteral("c"), row(QStringLiteral("Sales"), QStringLiteral("Branch B")));
    QTest::newRow("map of rows") << QJsonValue(map) << "Till";
    QJsonObject broken;
    // A value that is no object is passed over and does not stop the search.
    broken.insert(QStringLiteral("x"), 5);
    broken.insert(QStringLiteral("y"), row(QStringLiteral("Sales"), QStringLiteral("Branch C")));
    QTest::newRow("map with a value that is no row") << QJsonValue(broken) << "Branch C";
}

void TestExcessCashPost::costCenter()
{
    QFETCH(QJsonValue, accounts);
    QFETCH(QString, center);
    QCOMPARE(ExcessCashJournal::extractCostCenter(accounts), center);
}

void TestExcessCashPost::formatDate_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("date") << QJsonValue(QStringLiteral("2025-03-05")) << "05 Mar 2025";
    QTest::newRow("date-time") << QJsonValue(QStringLiteral("2025-12-31T23:10:00")) << "31 Dec 2025";
    // The space in place of the T and the six-digit fraction do not matter, as only the day is
    // shown.
    QTest::newRow("server date-time") << QJsonValue(QStringLiteral("2025-12-31 23:10:00.123456")) << "31 Dec 2025";
    // Text that is no date is shown unchanged, so the user still sees what the server sent; N/A is
    // for a missing value.
    QTest::newRow("unreadable") << QJsonValue(QStringLiteral("yesterday")) << "yesterday";
    QTest::newRow("empty") << QJsonValue(QStringLiteral("")) << "";
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << "N/A";
}

void TestExcessCashPost::formatDate()
{
    QFETCH(QJsonValue, value);
    QFETCH(QString, text);
    QCOMPARE(ExcessCashJournal::formatDate(value), text);
}

void TestExcessCashPost::detailsFallbacksAndRows()
{
    // An empty object must give a complete set of fallbacks, so the view can show any entry.
    const ExcessCashJournal::Details bare = ExcessCashJournal::read(QJsonObject());
    QCOMPARE(bare.title, QStringLiteral("Excess Cash"));
    QCOMPARE(bare.journalEntry, QStringLiteral("N/A"));
    QCOMPARE(bare.postedBy, QStringLiteral("Unknown"));
    QCOMPARE(bare.postingDate, QStringLiteral("N/A"));
    QCOMPARE(bare.costCenter, QStringLiteral("N/A"));
    QCOMPARE(bare.amount, 0.0);
    QVERIFY(bare.accounts.isEmpty());

    // Mixes the forms the server may send: numbers as text, empty texts, null members, a row
    // without an account and an empty row.
    const ExcessCashJournal::Details d = ExcessCashJournal::read(parse(R"({
        "name": "ACC-JV-7", "owner": "", "posting_date": "", "amount": "2500.5",
        "accounts": [
            {"account": "Excess Cash - KV", "credit": 2500, "debit": 0, "account_currency": "UGX"},
            {"against_account": "Sales", "credit": 40},
            {"account": "Main Cash - KV", "debit": "7", "against_account": null},
            {}
        ]})"));
    QCOMPARE(d.title, QStringLiteral("ACC-JV-7"));
    QCOMPARE(d.postedBy, QString());    // empty texts are shown as they are
    QCOMPARE(d.postingDate, QString());
    QCOMPARE(d.amount, 2500.5);
    // Taken from the first row: "Excess Cash - KV" without " Cash - KV".
    QCOMPARE(d.costCenter, QStringLiteral("Excess"));
    QCOMPARE(d.accounts.size(), 4);
    // A credit leg (debit 0) shows its credit, in red.
    QCOMPARE(d.accounts[0].amount, QJsonValue(2500));
    QVERIFY(!d.accounts[0].isDebit);
    QCOMPARE(d.accounts[0].currency, std::optional<QString>(QStringLiteral("UGX")));
    // A row without an account name is kept under a fallback, and with no debit member its credit
    // of 40 is shown.
    QCOMPARE(d.accounts[1].account, QStringLiteral("Unknown Account"));
    QCOMPARE(d.accounts[1].amount, QJsonValue(40));
    // A missing currency stays unset, not an empty text, so the two can be told apart.
    QVERIFY(!d.accounts[1].currency);
    // A null counterpart is treated like a missing one.
    QCOMPARE(d.accounts[2].againstAccount, QStringLiteral("N/A"));
    // The debit "7" is text but still makes this a debit row.
    QVERIFY(d.accounts[2].isDebit);
    // Even an empty row is listed, with an amount of 0.
    QCOMPARE(d.accounts[3].amount, QJsonValue(0));

    // Rows given as a map feed the cost centre but no account rows.
    const ExcessCashJournal::Details m =
        ExcessCashJournal::read(parse(R"({"accounts": {"r": {"account": "Sales", "cost_center": "Branch A"}}})"));
    QCOMPARE(m.costCenter, QStringLiteral("Branch A"));
    QVERIFY(m.accounts.isEmpty());
}

void TestExcessCashPost::accountsMapInTheServersOrder()
{
    // The server writes the rows' keys out of alphabetical order: "zeta" first.
    // Sorted, "alpha" would come first and name another cost centre.
    const QByteArray body = R"({"message": {"success": true, "total_records": 2, "groups": [
        {"user": "a@x", "total_excess_cash": 300, "entries": [
            {"name": "ACC-JV-1", "amount": 100, "accounts": {
                "zeta": {"account": "Till Cash - KV", "cost_center": ""},
                "alpha": {"account": "Sales - KV", "cost_center": "Branch A"}}},
            {"name": "ACC-JV-2", "amount": 200, "accounts": {
                "b\u0022x": {"account": "Debtors - KV"},
                "a": {"account": "Cash In Hand"},
                "0": {"account": "Sales", "cost_center": "Branch Z"}}}]}]}})";
    // Parsing into QJsonObject sorts the keys and loses the server's order, which is why the raw
    // bytes are kept and used again below.
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    QVERIFY(doc.isObject());
    std::optional<ExcessCashResult> result = ExcessCash::parse(doc.object().value(QLatin1String("message")), std::nullopt);
    QVERIFY(result);
    QCOMPARE(result->entries.size(), 2);
    // Without the server's order the sorted keys pick the wrong row.
    QCOMPARE(ExcessCashJournal::read(result->entries.at(0)).costCenter, QStringLiteral("Branch A"));
    // Must run before read(): it takes the order of the keys from the raw body and stores it with
    // the entries, which it changes in place.
    ExcessCashJournal::keepAccountsOrder(result->entries, body);
    // In the server's order "zeta" comes first; its centre is empty, so the account "Till Cash -
    // KV" gives "Till".
    QCOMPARE(ExcessCashJournal::read(result->entries.at(0)).costCenter, QStringLiteral("Till"));
    // The order is b"x, a, 0: "Debtors" yields nothing, then "Cash In Hand" is taken. Sorted, "0"
    // would come first and give "Branch Z". The escaped quote in the first key checks that keys
    // are unescaped before they are matched.
    QCOMPARE(ExcessCashJournal::read(result->entries.at(1)).costCenter, QStringLiteral("Cash In Hand"));
    QVERIFY(ExcessCashJournal::read(result->entries.at(0)).accounts.isEmpty()); // a map shows no account rows
}

void TestExcessCashPost::memberOrderReader_data()
{
    using Map = OrderMap;
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<Map>("orders");
    // The name may come after the accounts, and escapes are decoded in names and keys alike. The
    // inner accounts object has no name beside it and adds nothing, and the brace inside the text
    // "}" must not close the object.
    QTest::newRow("nested and escaped")
        << QByteArray(R"( [ {"accounts": {"c": 1, "a\n": [ {"accounts": {"q":1}} ], "b": {"x": "}"}}, "name": "J\u00e9"} ] )")
        << Map{{QString::fromUtf8("J\xc3\xa9"), {QStringLiteral("c"), QStringLiteral("a\n"), QStringLiteral("b")}}};
    QTest::newRow("list rows and no name are skipped")
        << QByteArray(R"({"a": {"name": "L", "accounts": [1]}, "b": {"accounts": {"k": 1}}})") << Map{};
    // An empty map is still recorded, with an empty list, unlike an owner whose accounts are a
    // list.
    QTest::newRow("empty map") << QByteArray(R"({"name": "E", "accounts": {}})") << Map{{QStringLiteral("E"), {}}};
    // With two owners of one name an order could not be matched to the right one, so neither is
    // kept.
    QTest::newRow("a name met twice is dropped")
        << QByteArray(R"([{"name": "D", "accounts": {"b": 1, "a": 2}}, {"name": "D", "accounts": {"a": 1}}])") << Map{};
    // Broken input yields nothing at all, not even the key "b" that was already read.
    QTest::newRow("truncated") << QByteArray(R"({"name": "T", "accounts": {"b": 1, "a": )") << Map{};
    // The object itself is complete, but text after the end makes the whole input invalid.
    QTest::newRow("trailing garbage") << QByteArray(R"({"name": "G", "accounts": {"b": 1}} x)") << Map{};
    // 300 nested arrays must end in an empty result, not in a crash.
    QTest::newRow("too deep") << QByteArray(300, '[') + QByteArray(300, ']') << Map{};
}

void TestExcessCashPost::memberOrderReader()
{
    QFETCH(QByteArray, json);
    // The alias is needed because the comma in QHash<QString, QStringList> would split the macro's
    // arguments.
    QFETCH(OrderMap, orders);
    // The first name is the member whose keys are listed in written order; the second is the
    // member beside it whose text identifies the owner.
    QCOMPARE(JsonMemberOrder::keysByOwner(json, QStringLiteral("accounts"), QStringLiteral("name")), orders);
}

// No GUI application is needed, but the core application this macro creates is, since the network
// calls depend on its event handling.
QTEST_GUILESS_MAIN(TestExcessCashPost)
#include "tst_ExcessCashPost.moc"
