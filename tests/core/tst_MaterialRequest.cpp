/*
 * Checks material requests end to end: JSON records are read into MaterialRequest values, shown
 * through the list model's filter and groups, turned into an approval body and sent through
 * MaterialRequestService. Small builders make the JSON, and a fixed clock stands in for the
 * current time, so fallback dates can be compared exactly. The later tests talk to a fake HTTP
 * server whose handlers must be registered before the service call that needs them. Table-driven
 * tests take their rows from the function of the same name ending in _data, and the tests share no
 * state beyond the constant clock.
 */
#include "ApiTestEnv.h"
#include "LogCapture.h"
#include "SampleMaterialRequests.h"
#include "SampleMaterialTransfers.h"
#include "SampleShop.h"
#include "core/transfers/MaterialRequest.h"
#include "core/transfers/MaterialRequestApproval.h"
#include "core/transfers/MaterialRequestListModel.h"
#include "core/transfers/MaterialRequestService.h"
#include "core/transfers/QuantityTotal.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>
#include <qcorotask.h>

namespace {

// Handed to the parser as the current time, so a record without a usable date gets exactly this
// value. The literal date 2026-12-13 in several tests is the same day on purpose: moving this
// constant past it would, for example, push the undated MR-0004 out of the range in
// filterBySearchAndDay.
const QDateTime kNow(QDate(2026, 12, 13), QTime(9, 30));

// Undefined and Null mean different things here: Undefined leaves the key out of the object, while
// Null is written as a JSON null. That lets a test exercise both a missing and a null quantity or
// name through one helper.
QJsonObject line(const QString &code, const QJsonValue &qty, const QJsonValue &name = QJsonValue::Undefined)
{
    QJsonObject o;
    o.insert(QStringLiteral("item_code"), code);
    if (!name.isUndefined())
        o.insert(QStringLiteral("item_name"), name);
    if (!qty.isUndefined())
        o.insert(QStringLiteral("qty"), qty);
    return o;
}

// An Undefined status or an empty date leaves its key out, which is how tests reach the parser's
// defaults. The items key is written even when the list is empty, and no schedule_date is set, so
// that field falls back to the reading time. The owner is the same for all records, which the
// search test relies on.
QJsonObject requestJson(const QString &name, const QJsonValue &status, const QString &date,
                        const QJsonArray &items = {})
{
    QJsonObject o;
    o.insert(QStringLiteral("name"), name);
    if (!status.isUndefined())
        o.insert(QStringLiteral("status"), status);
    if (!date.isEmpty())
        o.insert(QStringLiteral("transaction_date"), date);
    o.insert(QStringLiteral("owner"), QStringLiteral("clerk@shop.test"));
    o.insert(QStringLiteral("items"), items);
    return o;
}

// For records that are expected to be readable. An unreadable one ends the whole test program
// through qFatal instead of failing one test, so tests of rejected input call
// MaterialRequest::fromJson directly and look at the empty optional.
MaterialRequest request(const QJsonObject &json)
{
    std::optional<MaterialRequest> r = MaterialRequest::fromJson(json, kNow);
    if (!r)
        qFatal("request not readable");
    return *r;
}

// Wraps the rows as message.data, the nesting that MaterialRequestParse::of reads. Rows placed
// directly under a top-level data key would count as no rows at all, as the "no message" case in
// answerShapes_data shows.
QJsonDocument answer(const QJsonArray &rows)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("message"), QJsonObject{{QStringLiteral("data"), rows}}}});
}

} // namespace

// Qt Test runs the private slots in the order declared and skips those ending in _data, which it
// calls first to fill the table for the slot they are named after. Renaming one of such a pair
// without the other leaves the test without its rows.
class TestMaterialRequest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void statusRules_data();
    void statusRules();
    void readsRecordsWithDefaults();
    void datesParseOrFallBackToNow_data();
    void datesParseOrFallBackToNow();
    void answerShapes_data();
    void answerShapes();
    void totalQuantityTruncatesEachLine();
    void filterBySearchAndDay();
    void groupsKeepServerOrderAndSectionsToggle();
    void approvalRules();
    void approvalKeysQuantitiesByLine();
    void approvalSourceIsNeverTheTarget();
    void quantitiesOfDifferentUnitsAreNeverAdded_data();
    void quantitiesOfDifferentUnitsAreNeverAdded();
    void warehousesKeepOnlyStockHolding();

    void fetchSendsRangeAndTokenCredentials();
    void fetchFailures_data();
    void fetchFailures();
    void actionOutcomes_data();
    void actionOutcomes();
    void sampleBackendApprovesAndStops();
    void silentServerTimesOut();
};

// Group and kind are separate results: several statuses share the group Other but keep a kind of
// their own. Both are stored as int, and statusRules casts the actual values the same way before
// comparing.
void TestMaterialRequest::statusRules_data()
{
    QTest::addColumn<QJsonValue>("status");
    QTest::addColumn<QString>("display");
    QTest::addColumn<Tone>("tone");
    QTest::addColumn<int>("group");
    QTest::addColumn<bool>("approve");
    QTest::addColumn<bool>("stop");
    QTest::addColumn<int>("kind");
    using G = MaterialRequestGroup;
    using K = MaterialRequestStatusKind;
    // A missing status and a null one must both read as Draft, with both actions allowed. They are
    // separate rows because requestJson leaves the key out for the first and writes a null for the
    // second.
    QTest::newRow("missing is draft") << QJsonValue(QJsonValue::Undefined) << "DRAFT" << Tone::Muted << int(G::Draft) << true << true << int(K::Draft);
    QTest::newRow("null is draft") << QJsonValue(QJsonValue::Null) << "DRAFT" << Tone::Muted << int(G::Draft) << true << true << int(K::Draft);
    QTest::newRow("Submitted") << QJsonValue("Submitted") << "SUBMITTED" << Tone::Info << int(G::Submitted) << true << true << int(K::Submitted);
    QTest::newRow("PENDING") << QJsonValue("PENDING") << "PENDING" << Tone::Warning << int(G::Pending) << true << true << int(K::Pending);
    // The status is matched without trimming. With its leading blank, " Pending" is upper-cased
    // for display but matches no known status, so it lands in Other and allows neither approval
    // nor stopping. Case, by contrast, does not matter, as the "PENDING" row shows.
    QTest::newRow("leading blank") << QJsonValue(" Pending") << " PENDING" << Tone::Muted << int(G::Other) << false << false << int(K::Other);
    QTest::newRow("Ordered") << QJsonValue("Ordered") << "ORDERED" << Tone::Positive << int(G::Ordered) << false << false << int(K::Ordered);
    QTest::newRow("Received") << QJsonValue("Received") << "RECEIVED" << Tone::Positive << int(G::Received) << false << false << int(K::Received);
    QTest::newRow("Stopped") << QJsonValue("Stopped") << "STOPPED" << Tone::Negative << int(G::Stopped) << false << false << int(K::Stopped);
    QTest::newRow("Cancelled") << QJsonValue("Cancelled") << "CANCELLED" << Tone::Negative << int(G::Cancelled) << false << false << int(K::Cancelled);
    // The two partial statuses are the cases where the two permissions differ: approval is no
    // longer possible, but the rest of the request can still be stopped. They also show group and
    // kind parting ways, as both fall in Other with their own kind.
    QTest::newRow("Partially Ordered") << QJsonValue("Partially Ordered") << "PARTIALLY ORDERED" << Tone::Warning << int(G::Other) << false << true << int(K::PartiallyOrdered);
    QTest::newRow("partially received") << QJsonValue("partially received") << "PARTIALLY RECEIVED" << Tone::Warning << int(G::Other) << false << true << int(K::PartiallyReceived);
    QTest::newRow("Issued") << QJsonValue("Issued") << "ISSUED" << Tone::Positive << int(G::Other) << false << false << int(K::Issued);
    QTest::newRow("Transferred") << QJsonValue("Transferred") << "TRANSFERRED" << Tone::Positive << int(G::Other) << false << false << int(K::Transferred);
    QTest::newRow("unknown") << QJsonValue("Material Transfer") << "MATERIAL TRANSFER" << Tone::Muted << int(G::Other) << false << false << int(K::Other);
    // A status sent as a JSON number does not make the record unreadable. It is turned into text
    // and then treated like any unknown status.
    QTest::newRow("number as text") << QJsonValue(12) << "12" << Tone::Muted << int(G::Other) << false << false << int(K::Other);
}

void TestMaterialRequest::statusRules()
{
    QFETCH(QJsonValue, status);
    QFETCH(QString, display);
    QFETCH(Tone, tone);
    QFETCH(int, group);
    QFETCH(bool, approve);
    QFETCH(bool, stop);
    QFETCH(int, kind);
    const MaterialRequest r = request(requestJson(QStringLiteral("MR-1"), status, QStringLiteral("2026-12-13")));
    QCOMPARE(r.statusDisplay(), display);
    QCOMPARE(r.statusTone(), tone);
    QCOMPARE(int(r.group()), group);
    QCOMPARE(r.canApprove(), approve);
    QCOMPARE(r.canStop(), stop);
    QCOMPARE(int(r.statusKind()), kind);
    // Exactly one status test holds for the seven named groups, none for Other.
    const int tests = r.isDraft() + r.isSubmitted() + r.isPending() + r.isOrdered() + r.isReceived() + r.isStopped()
        + r.isCancelled();
    // Each bool adds 0 or 1, so a status accepted by two tests would give 2 and fail here just as
    // one accepted by none would. For "Partially Ordered" the sum must be 0, since its group is
    // Other.
    QCOMPARE(tests, group == int(MaterialRequestGroup::Other) ? 0 : 1);
}

// Covers what a record may leave out and what makes it unreadable. The first half reads one record
// with gaps, the second feeds broken quantities and item lists straight to the parsers.
void TestMaterialRequest::readsRecordsWithDefaults()
{
    QJsonObject json = requestJson(QStringLiteral("MR-7"), QStringLiteral("Pending"), QStringLiteral("2026-12-13"),
                                   QJsonArray{line(QStringLiteral("SUGAR"), 2.5), line(QStringLiteral("RICE"), 3,
                                                                                        QStringLiteral("Rice 5kg"))});
    // Qt's JSON containers hand out copies, so changing a nested line takes three steps: take the
    // line out and change it, put it back in the array, then put the array back in the request.
    // Leaving out either write-back would lose the cost center.
    QJsonObject first = json.value(QStringLiteral("items")).toArray().at(0).toObject();
    first.insert(QStringLiteral("cost_center"), QStringLiteral("Main - NS"));
    QJsonArray items = json.value(QStringLiteral("items")).toArray();
    items.replace(0, first);
    json.insert(QStringLiteral("items"), items);
    // A number where text is expected is accepted and read as its digits, here "42".
    json.insert(QStringLiteral("company"), 42);
    const MaterialRequest r = request(json);
    QCOMPARE(r.company, QStringLiteral("42"));
    // The request itself carries no cost_center in this JSON, so the value must have been taken
    // from its first line.
    QCOMPARE(r.costCenter, QStringLiteral("Main - NS"));
    QCOMPARE(r.scheduleDate, kNow); // missing: the moment of reading
    QCOMPARE(r.items.size(), 2);
    QCOMPARE(r.items.at(0).itemName, QStringLiteral("SUGAR")); // no item_name: the code
    QCOMPARE(r.items.at(0).uom, QStringLiteral("pcs"));
    QCOMPARE(r.items.at(1).itemName, QStringLiteral("Rice 5kg"));
    QCOMPARE(r.items.at(1).qty, 3.0);

    // qty: missing or null is 0, numeric text fails the record.
    QCOMPARE(MaterialRequestLine::fromJson(line(QStringLiteral("A"), QJsonValue::Null))->qty, 0.0);
    QString error;
    // The optional second argument receives the reason when a line is refused. Text is not
    // converted even when it looks like a number, so "5" fails while a null quantity above reads
    // as 0.
    QVERIFY(!MaterialRequestLine::fromJson(line(QStringLiteral("A"), QStringLiteral("5")), &error));
    QVERIFY(!error.isEmpty());
    // The same object is reused with three values for items. A text fails, and so does a list
    // holding something other than an object, but null passes and gives an empty list.
    QJsonObject badItems = requestJson(QStringLiteral("MR-8"), QStringLiteral("Draft"), {});
    badItems.insert(QStringLiteral("items"), QStringLiteral("none"));
    QVERIFY(!MaterialRequest::fromJson(badItems, kNow));
    badItems.insert(QStringLiteral("items"), QJsonArray{QStringLiteral("x")});
    QVERIFY(!MaterialRequest::fromJson(badItems, kNow));
    badItems.insert(QStringLiteral("items"), QJsonValue::Null);
    QVERIFY(MaterialRequest::fromJson(badItems, kNow)->items.isEmpty());
}

// Expected values without an offset are local times, as the parser is expected to read the
// server's dates. The last three rows all fall back to the moment of reading instead of failing
// the record.
void TestMaterialRequest::datesParseOrFallBackToNow_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QDateTime>("expected");
    QTest::newRow("day") << QJsonValue("2026-12-01") << QDateTime(QDate(2026, 12, 1), QTime(0, 0));
    QTest::newRow("date-time") << QJsonValue("2026-12-01T14:05:00") << QDateTime(QDate(2026, 12, 1), QTime(14, 5));
    // The server's form has a blank in place of the T and six decimals. QDateTime holds
    // milliseconds, so .123456 becomes 123 ms and the last three digits are dropped.
    QTest::newRow("server form") << QJsonValue("2026-12-01 14:05:00.123456")
                                 << QDateTime(QDate(2026, 12, 1), QTime(14, 5, 0, 123));
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << kNow;
    QTest::newRow("not a date") << QJsonValue("yesterday") << kNow;
    // February has no 30th day. The parser must refuse it and use the fallback, not roll over to 2
    // March.
    QTest::newRow("impossible day") << QJsonValue("2026-02-30") << kNow;
}

void TestMaterialRequest::datesParseOrFallBackToNow()
{
    QFETCH(QJsonValue, value);
    QFETCH(QDateTime, expected);
    // The empty date makes requestJson leave out transaction_date, so the "missing" row needs no
    // further change and the other rows put their own value in.
    QJsonObject json = requestJson(QStringLiteral("MR-1"), QStringLiteral("Draft"), {});
    if (!value.isUndefined())
        json.insert(QStringLiteral("transaction_date"), value);
    QCOMPARE(request(json).transactionDate, expected);
}

// Separates answers that merely hold nothing from answers of the wrong shape. A missing or null
// message, or a message without data, is a success with zero rows; a value of the wrong type is a
// failure.
void TestMaterialRequest::answerShapes_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("count");
    QTest::newRow("two rows") << QByteArray(R"({"message":{"data":[{"name":"A"},{"name":"B","items":[]}]}})") << true << 2;
    QTest::newRow("empty message") << QByteArray(R"({"message":{}})") << true << 0;
    QTest::newRow("no message") << QByteArray(R"({"data":[{"name":"A"}]})") << true << 0;
    QTest::newRow("null message") << QByteArray(R"({"message":null})") << true << 0;
    QTest::newRow("message a text") << QByteArray(R"({"message":"oops"})") << false << 0;
    QTest::newRow("data an object") << QByteArray(R"({"message":{"data":{}}})") << false << 0;
    // One bad row fails the whole answer. The expected count is 0 although the first row, A, could
    // be read by itself, so a caller does not get a partial list that looks complete.
    QTest::newRow("row not an object") << QByteArray(R"({"message":{"data":[{"name":"A"},3]}})") << false << 0;
    // The failure starts three levels down, in a line's quantity, and must travel up through its
    // line and its request to the whole answer.
    QTest::newRow("qty as text") << QByteArray(R"({"message":{"data":[{"name":"A","items":[{"item_code":"X","qty":"5"}]}]}})") << false << 0;
    QTest::newRow("top level a list") << QByteArray(R"([])") << false << 0;
}

void TestMaterialRequest::answerShapes()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, ok);
    QFETCH(int, count);
    const MaterialRequestParse parsed = MaterialRequestParse::of(QJsonDocument::fromJson(body), kNow);
    QCOMPARE(parsed.ok, ok);
    QCOMPARE(parsed.requests.size(), count);
    // The error text and the flag must agree: a success leaves the text empty, and a failure has
    // to say something.
    QCOMPARE(parsed.error.isEmpty(), ok);
}

// Truncation goes toward zero, so -1.7 counts as -1. Rounding down would make it -2 and the total
// 2 instead of 3. A request without lines totals 0.
void TestMaterialRequest::totalQuantityTruncatesEachLine()
{
    const MaterialRequest r = request(requestJson(
        QStringLiteral("MR"), QStringLiteral("Draft"), {},
        QJsonArray{line(QStringLiteral("A"), 2.5), line(QStringLiteral("B"), 2.5), line(QStringLiteral("C"), -1.7)}));
    QCOMPARE(r.totalQuantity(), 3); // 2 + 2 - 1
    QCOMPARE(request(requestJson(QStringLiteral("MR"), QStringLiteral("Draft"), {})).totalQuantity(), 0);
}

// The day range and the search text apply together, and filtering changes what is shown while the
// loaded list stays complete.
void TestMaterialRequest::filterBySearchAndDay()
{
    MaterialRequestListModel model;
    QList<MaterialRequest> loaded;
    loaded << request(requestJson(QStringLiteral("MR-0001"), QStringLiteral("Pending"), QStringLiteral("2026-12-13"),
                                  QJsonArray{line(QStringLiteral("SUGAR-1KG"), 10)}))
           << request(requestJson(QStringLiteral("MR-0002"), QStringLiteral("Draft"), QStringLiteral("2026-12-14T08:00:00")))
           << request(requestJson(QStringLiteral("MR 0003"), QStringLiteral("Draft"), QStringLiteral("2026-12-01"),
                                  QJsonArray{line(QStringLiteral("X"), 1, QStringLiteral("Cooking Oil"))}))
           << request(requestJson(QStringLiteral("MR-0004"), QStringLiteral("Draft"), {})); // dated now
    // The times are chosen to get in the way if they were compared. MR 0003 is at midnight on the
    // first day, before the start's 23:00, and MR-0004 is at 09:30 on the last day, after the
    // end's 00:00, yet both must stay.
    model.setDateRange(QDateTime(QDate(2026, 12, 1), QTime(23, 0)), QDateTime(QDate(2026, 12, 13), QTime(0, 0)));
    model.setLoadedRequests(loaded);
    // The day after the range end is dropped; times of day play no part.
    QStringList names;
    for (const MaterialRequest &r : model.shownRequests())
        names << r.name;
    QCOMPARE(names, (QStringList{"MR-0001", "MR 0003", "MR-0004"}));
    // The request outside the range is hidden, not discarded, so all four are still loaded.
    QCOMPARE(model.loadedRequests().size(), 4);

    // Sets the text, runs the filter and then collects the names in the order shown. The query set
    // by one call is replaced by the next, while the day range set earlier stays in force
    // throughout.
    const auto shownFor = [&](const QString &text) {
        model.setSearchQuery(text);
        model.filterRequests();
        QStringList out;
        for (const MaterialRequest &r : model.shownRequests())
            out << r.name;
        return out;
    };
    // These searches reach different fields and ignore case: "sugar" matches an item code,
    // "COOKING" an item name, "CLERK@" the owner and "mr " the request's own name.
    QCOMPARE(shownFor(QStringLiteral("sugar")), QStringList{"MR-0001"});
    QCOMPARE(shownFor(QStringLiteral("COOKING")), QStringList{"MR 0003"});
    // All four loaded requests have this owner, but the result is 3 because MR-0002 is still
    // outside the day range.
    QCOMPARE(shownFor(QStringLiteral("CLERK@")).size(), 3);
    QCOMPARE(shownFor(QStringLiteral("mr ")), QStringList{"MR 0003"}); // the trailing blank counts
    QCOMPARE(shownFor(QStringLiteral("nothing")), QStringList{});
}

// The model is a flat list of rows in which a section header is followed by its requests while the
// section is expanded. A group without requests gets no header.
void TestMaterialRequest::groupsKeepServerOrderAndSectionsToggle()
{
    MaterialRequestListModel model;
    model.setDateRange(QDateTime(kNow.date(), QTime(0, 0)), QDateTime(kNow.date(), QTime(23, 59, 59)));
    QList<MaterialRequest> loaded;
    // Names come from the list's size before each append, giving MR-0 to MR-4 in loading order.
    // The empty date dates them all at kNow, inside the range set above.
    for (const char *s : {"Pending", "Draft", "pending", "Partially Received", "Stopped"})
        loaded << request(requestJson(QStringLiteral("MR-%1").arg(loaded.size()), QString::fromLatin1(s), {}));
    model.setLoadedRequests(loaded);
    QCOMPARE(model.groupCount(MaterialRequestGroup::Pending), 2);
    // "Pending" and "pending" fall in the same group, as MR-0 and MR-2. Within the group they keep
    // the order in which they were loaded, so index 1 is MR-2.
    QCOMPARE(model.groupRequests(MaterialRequestGroup::Pending).at(1).name, QStringLiteral("MR-2"));
    QCOMPARE(model.groupCount(MaterialRequestGroup::Other), 1);
    // Rows: Draft header + 1, Pending header + 2, Stopped header + 1, Other header + 1.
    QCOMPARE(model.rowCount(), 9);
    QVERIFY(model.isHeader(0));
    QCOMPARE(model.groupAt(0), MaterialRequestGroup::Draft);
    // Row 0 is the Draft header, row 1 is MR-1, row 2 the Pending header, and so row 3 is MR-0.
    // Sections follow the order of the groups, not that of loading, where Pending came first.
    QCOMPARE(model.requestAt(3)->name, QStringLiteral("MR-0"));
    QCOMPARE(model.groupAt(model.rowCount() - 1), MaterialRequestGroup::Other);

    // Collapsing hides the section's two requests but keeps its header, so 9 rows become 7.
    model.toggleSection(QStringLiteral("pending"));
    QCOMPARE(model.rowCount(), 7);
    QVERIFY(!model.isExpanded(MaterialRequestGroup::Pending));
    // Section keys are exact and in lower case. A key that matches no section is ignored, so
    // neither call may open Pending again or change the number of rows.
    model.toggleSection(QStringLiteral("Pending")); // not a key
    model.toggleSection(QStringLiteral("bogus"));
    QCOMPARE(model.rowCount(), 7);
    // A refresh keeps the flag.
    model.setLoadedRequests(loaded);
    QVERIFY(!model.isExpanded(MaterialRequestGroup::Pending));
    QCOMPARE(model.rowCount(), 7);
}

// The approval form holds one text field per request line. This test pins how fields are filled,
// limited while typing and checked before sending, including which problem is told when there are
// several.
void TestMaterialRequest::approvalRules()
{
    using namespace MaterialRequestApproval;
    const MaterialRequest r = request(requestJson(
        QStringLiteral("MR-9"), QStringLiteral("Pending"), {},
        QJsonArray{line(QStringLiteral("A"), 2.7), line(QStringLiteral("B"), 0.5)}));
    // Starting values are the requested quantities cut down to whole numbers, so 2.7 becomes "2"
    // and 0.5 becomes "0". The same whole number is the line's upper limit.
    QStringList fields = initialFields(r);
    QCOMPARE(fields, (QStringList{"2", "0"}));
    // The result is a replacement text, given when the typed number is above the limit. No value
    // means the field stays as typed, which includes text that is not a number and an empty field:
    // those are left for check to report.
    QCOMPARE(clampedText(QStringLiteral("5"), 2), std::optional<QString>(QStringLiteral("2")));
    QCOMPARE(clampedText(QStringLiteral("1"), 2), std::nullopt);
    QCOMPARE(clampedText(QStringLiteral("abc"), 2), std::nullopt);
    QCOMPARE(clampedText(QString(), 2), std::nullopt);

    // The missing warehouse is told before any quantity, although line B already holds an unusable
    // 0 at this point.
    QCOMPARE(check(r, fields, QString()), std::optional<QString>(QStringLiteral("Please select a source warehouse")));
    QCOMPARE(check(r, fields, QStringLiteral("WH")),
             std::optional<QString>(QStringLiteral("Quantity for B must be greater than 0")));
    // The limit for B is its 0.5 cut to 0. A 0 is refused as too small and a 1 as too large, so
    // the message changes from one to the other.
    fields[1] = QStringLiteral("1");
    QCOMPARE(check(r, fields, QStringLiteral("WH")), std::optional<QString>(QStringLiteral("Quantity for B cannot exceed 0")));
    // Both lines are wrong now, as B still holds 1 over a limit of 0. Lines are checked in order
    // and the first problem is returned, so the message names A.
    fields[0] = QString();
    QCOMPARE(check(r, fields, QStringLiteral("WH")),
             std::optional<QString>(QStringLiteral("Quantity for A must be greater than 0")));
    // Blanks around the digits are allowed. Anything that is not a plain whole number reads as 0,
    // as the calls further down show for an exponent and a minus sign, so 0 also stands for
    // unreadable.
    QCOMPARE(readWhole(QStringLiteral(" 3 ")), 3);
    QCOMPARE(readWhole(QStringLiteral("2.5")), 0);
    // What is no whole quantity is told as what it is, never taken as 0, 2 or 25.
    for (const auto &[typed, told] : {std::pair{"2.5", "Quantity for A must be a whole number"},
                                      std::pair{"1e3", "Quantity for A is not a plain number"},
                                      std::pair{"abc", "Quantity for A is not a plain number"},
                                      std::pair{"-1", "Quantity for A must be greater than 0"}}) {
        // B's 0 would be refused too, but A comes first, so the message that comes back is the one
        // about the typed text.
        fields = QStringList{QString::fromLatin1(typed), QStringLiteral("0")};
        QCOMPARE(check(r, fields, QStringLiteral("WH")), std::optional<QString>(QString::fromLatin1(told)));
    }
    QCOMPARE(readWhole(QStringLiteral("1e3")), 0);
    QCOMPARE(readWhole(QStringLiteral("-1")), 0);
    // This is the shorter text about a single field, without the item's name. An empty result
    // means the field has no problem.
    QCOMPARE(fieldProblem(QStringLiteral("2.5")), QStringLiteral("Whole numbers only"));
    QCOMPARE(fieldProblem(QStringLiteral("3")), QString());
    // More digits than a quantity has is above any limit.
    QCOMPARE(clampedText(QStringLiteral("123456789012345678901"), 2), std::optional<QString>(QStringLiteral("2")));
}

// One item on two lines in two units (5 Box and 10 Nos): each line keeps its
// own field, limit and unit. The server takes one number per item and applies
// it to each of the item's lines, so lines of one item holding different
// numbers cannot travel as they are: what can is the smallest on each line.
void TestMaterialRequest::approvalKeysQuantitiesByLine()
{
    using namespace MaterialRequestApproval;
    // B is placed between the two lines of A, so the lines of one item are not neighbours. Fields
    // belong to line positions, 0 and 2 for A and 1 for B, and grouping by item must still find
    // both.
    QJsonObject boxes = line(QStringLiteral("A"), 5);
    boxes.insert(QStringLiteral("uom"), QStringLiteral("Box"));
    QJsonObject pieces = line(QStringLiteral("A"), 10);
    pieces.insert(QStringLiteral("uom"), QStringLiteral("Nos"));
    QJsonObject other = line(QStringLiteral("B"), 4);
    other.insert(QStringLiteral("uom"), QStringLiteral("Nos"));
    const MaterialRequest r =
        request(requestJson(QStringLiteral("MR-9"), QStringLiteral("Pending"), {}, QJsonArray{boxes, other, pieces}));
    QStringList fields = initialFields(r);
    QCOMPARE(fields, (QStringList{"5", "4", "10"}));
    QCOMPARE(check(r, fields, QStringLiteral("WH")), std::nullopt); // 10 Nos is within its own line's 10
    // A's limit is 5 on this line even though its other line allows 10, so 6 is refused here.
    fields[0] = QStringLiteral("6");
    QCOMPARE(check(r, fields, QStringLiteral("WH")), std::optional<QString>(QStringLiteral("Quantity for A cannot exceed 5")));
    fields[0] = QStringLiteral("3");
    fields[2] = QStringLiteral("8");

    const QList<SplitItem> split = splitItems(r, fields);
    QCOMPARE(split.size(), 1);
    QCOMPARE(split.first().itemCode, QStringLiteral("A"));
    QCOMPARE(split.first().lines, (QList<int>{0, 2}));
    QCOMPARE(split.first().carried, 3);
    const QString message = splitMessage(r, fields, split);
    QVERIFY2(message.contains(QStringLiteral("A is on 2 lines with different quantities (3 BOX, 8 NOS); "
                                             "it can go as 3 on each line (3 BOX, 3 NOS).")),
             qPrintable(message));
    // Writes the carried number into both of A's fields and leaves B's 4 alone. Running the split
    // check on the result must find nothing more, which shows that one correction is enough.
    const QStringList carried = carriedFields(r, fields);
    QCOMPARE(carried, (QStringList{"3", "4", "3"}));
    QVERIFY(splitItems(r, carried).isEmpty());

    // Every approved item, one member each, never more than any of its lines approved.
    const QJsonObject b = body(r, QStringLiteral("Stores - NS"), QDate(2026, 12, 13), carried);
    QCOMPARE(b.value(QStringLiteral("material_request_name")).toString(), QStringLiteral("MR-9"));
    QCOMPARE(b.value(QStringLiteral("source_warehouse")).toString(), QStringLiteral("Stores - NS"));
    QCOMPARE(b.value(QStringLiteral("posting_date")).toString(), QStringLiteral("2026-12-13"));
    // Quantities are sent as JSON numbers under the item code, so A's two lines become one member.
    QCOMPARE(b.value(QStringLiteral("item_quantities")).toObject(),
             (QJsonObject{{QStringLiteral("A"), 3}, {QStringLiteral("B"), 4}}));
    // QJsonObject returns its keys sorted, so the expected list is alphabetical. Comparing the
    // whole list also catches an extra member in the body.
    QCOMPARE(b.keys(), (QStringList{"item_quantities", "material_request_name", "posting_date", "source_warehouse"}));
    // Gives the same object from the uncorrected fields 3, 4 and 8, so itemQuantities takes the
    // smallest number itself and does not depend on carriedFields having run first.
    QCOMPARE(itemQuantities(r, fields), b.value(QStringLiteral("item_quantities")).toObject());
    // Equal numbers on the lines of one item travel as they are.
    QVERIFY(splitItems(r, QStringList{"5", "4", "5"}).isEmpty());

    // A request without lines still gives a usable body, with no quantities in it.
    const QJsonObject empty = body(request(requestJson(QStringLiteral("E"), QStringLiteral("Draft"), {})), QStringLiteral("W"),
                                   QDate(2026, 1, 1), {});
    QVERIFY(empty.value(QStringLiteral("item_quantities")).toObject().isEmpty());
}

// The warehouse a request asks the stock to go to cannot be the one it leaves.
void TestMaterialRequest::approvalSourceIsNeverTheTarget()
{
    using namespace MaterialRequestApproval;
    // The target is set on the line, as the JSON has no warehouse on the request itself. The same
    // name as source is refused, a different one passes with the starting quantities.
    QJsonObject a = line(QStringLiteral("A"), 2);
    a.insert(QStringLiteral("warehouse"), QStringLiteral("Stores - NS"));
    const MaterialRequest r = request(requestJson(QStringLiteral("MR-3"), QStringLiteral("Pending"), {}, QJsonArray{a}));
    QCOMPARE(check(r, initialFields(r), QStringLiteral("Stores - NS")),
             std::optional<QString>(QStringLiteral("Source and target warehouses cannot be the same")));
    QCOMPARE(check(r, initialFields(r), QStringLiteral("Main Store - NS")), std::nullopt);
    const auto warehouse = [](const QString &name) { return MaterialRequestWarehouse{name, name, {}}; };
    QStringList offered;
    // The choices offered leave out the target, so the refusal above should not come up from a
    // normal selection. The remaining warehouses keep their order.
    for (const MaterialRequestWarehouse &w :
         sourceOptions(r, {warehouse(QStringLiteral("Stores - NS")), warehouse(QStringLiteral("Main Store - NS")),
                           warehouse(QStringLiteral("Shop Floor - NS"))}))
        offered << w.name;
    QCOMPARE(offered, (QStringList{"Main Store - NS", "Shop Floor - NS"}));
}

using Quantities = QList<QPair<double, QString>>;

// Quantities are summed per unit, and the units are joined with a plus sign in the order they
// first appear. The unit's name is shown when there is more than one; a single unit gives the bare
// number, and no lines give "0".
void TestMaterialRequest::quantitiesOfDifferentUnitsAreNeverAdded_data()
{
    QTest::addColumn<Quantities>("quantities");
    QTest::addColumn<QString>("text");
    using Q = Quantities;
    QTest::newRow("none") << Q{} << "0";
    QTest::newRow("one unit") << Q{{10, "Nos"}, {8, "Nos"}} << "18";
    QTest::newRow("two units") << Q{{10, "Pcs"}, {5, "Dozen"}} << "10 Pcs + 5 Dozen";
    // The two Box lines are added although Nos stands between them: 5 + 2 = 7, and Box comes first
    // because it was seen first.
    QTest::newRow("per unit, in first order") << Q{{5, "Box"}, {4, "Nos"}, {2, "Box"}} << "7 Box + 4 Nos";
    // Fractions are kept while adding: 346.5 + 19.5 = 366. MaterialRequest::totalQuantity cuts
    // each line first and would give 346 + 19 = 365 for the same lines.
    QTest::newRow("fractions add up as shown") << Q{{346.5, "Pcs"}, {19.5, "Pcs"}} << "366";
    QTest::newRow("a fraction in one unit") << Q{{2.9, "Btl"}, {1, "Box"}, {0.1, "Btl"}} << "3 Btl + 1 Box";
    QTest::newRow("a fraction alone") << Q{{2.7, "Pcs"}} << "2.7";
}

void TestMaterialRequest::quantitiesOfDifferentUnitsAreNeverAdded()
{
    // QFETCH is a macro, so the comma inside QPair<double, QString> would be taken as separating
    // its arguments. The Quantities alias avoids that.
    QFETCH(Quantities, quantities);
    QFETCH(QString, text);
    QCOMPARE(QuantityTotal::text(quantities), text);
    // The same rows are then sent through JSON and a whole request, so that totalQuantityText must
    // agree with the helper. All lines share one item code, as the units decide what is added and
    // the item does not.
    QJsonArray lines;
    for (const auto &[qty, uom] : quantities) {
        QJsonObject l = line(QStringLiteral("A"), qty);
        l.insert(QStringLiteral("uom"), uom);
        lines.append(l);
    }
    QCOMPARE(request(requestJson(QStringLiteral("MR-1"), QStringLiteral("Pending"), {}, lines)).totalQuantityText(), text);
}

// A warehouse is kept when is_group is the number 0, and 0.0 is the same JSON number. A group, a
// row without the field and a row with the text "0" are all dropped, leaving two of the five.
void TestMaterialRequest::warehousesKeepOnlyStockHolding()
{
    const QJsonArray rows = QJsonDocument::fromJson(R"([
        {"name":"All - NS","warehouse_name":"All Warehouses","is_group":1},
        {"name":"Stores - NS","warehouse_name":"Stores","is_group":0},
        {"name":"Shop - NS","is_group":0.0},
        {"name":"Loose - NS"},
        {"name":"Text - NS","is_group":"0"}
    ])").array();
    const QList<MaterialRequestWarehouse> kept = MaterialRequestWarehouse::stockHolding(rows);
    QCOMPARE(kept.size(), 2);
    QCOMPARE(kept.at(0).name, QStringLiteral("Stores - NS"));
    QCOMPARE(kept.at(0).label, QStringLiteral("Stores"));
    // Without a warehouse_name the record's name serves as the label.
    QCOMPARE(kept.at(1).label, QStringLiteral("Shop - NS"));
}

// ---------------------------------------------------------------- server calls

namespace {

// A fresh environment for each test that needs one, with the clock at kNow and without the sample
// data, so a test registers the answers it wants. The key, secret and session id are recognisable
// values that the header checks look for.
struct Server : ApiTestEnv
{
    Server()
        : ApiTestEnv(Setup{.now = kNow, .sampleBackend = false})
    {
        // The .invalid domain is reserved and does not resolve, so a service that used the
        // session's address instead of the one passed to it would fail its calls.
        session.base = QStringLiteral("http://session.invalid"); // the opener's address is used instead
        session.creds = {QStringLiteral("key-A1"), QStringLiteral("secret-B2"), QStringLiteral("sid-C3")};
    }
    // Returns a new service aimed at this server. A test that wants other credentials sets
    // session.creds before calling it, as sampleBackendApprovesAndStops does.
    MaterialRequestService service() { return MaterialRequestService(api, session, server.baseUrl()); }
};

} // namespace

void TestMaterialRequest::fetchSendsRangeAndTokenCredentials()
{
    Server s;
    s.server.onMethod("GET", QString::fromLatin1(MaterialRequestService::kListFunction), [](const FakeRequest &) {
        return FakeResponse::json(answer(QJsonArray{requestJson(QStringLiteral("MR-1"), QStringLiteral("Pending"),
                                                                QStringLiteral("2026-12-13"))})
                                      .object());
    });
    const MaterialRequestService service = s.service();
    // The service methods are coroutines. waitFor runs an event loop until the result is there, so
    // the following checks can be written in plain order.
    const MaterialRequestFetch got =
        QCoro::waitFor(service.fetchMaterialRequests(QDate(2026, 12, 1), QDate(2026, 12, 13), kNow));
    QVERIFY(got.ok);
    QCOMPARE(got.requests.size(), 1);
    const FakeRequest req = s.server.requestsTo(QString::fromLatin1(MaterialRequestService::kListFunction)).at(0);
    // The dates go out as query values in ISO form, without a time of day.
    QCOMPARE(req.queryValue(QStringLiteral("from_date")), QStringLiteral("2026-12-01"));
    QCOMPARE(req.queryValue(QStringLiteral("to_date")), QStringLiteral("2026-12-13"));
    // The key and secret travel joined by a colon in one header, and the session id goes along as
    // a cookie. Both are sent with the same request.
    QCOMPARE(req.header("authorization"), QByteArray("token key-A1:secret-B2"));
    QCOMPARE(req.header("cookie"), QByteArray("sid=sid-C3"));
    QCOMPARE(req.header("content-type"), QByteArray("application/json"));
}

// An empty text column means the wording is left open: fetchFailures then asks for a failed result
// with some error text.
void TestMaterialRequest::fetchFailures_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text");
    // The body is a perfectly good empty list, so this row shows that the HTTP status decides
    // before the body is looked at.
    QTest::newRow("status 500") << 500 << QByteArray(R"({"message":{"data":[]}})")
                                << "Exception: Failed to load material requests";
    QTest::newRow("not JSON") << 200 << QByteArray("<html>") << QString();
    QTest::newRow("qty as text") << 200 << QByteArray(R"({"message":{"data":[{"items":[{"qty":"5"}]}]}})") << QString();
}

void TestMaterialRequest::fetchFailures()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, text);
    Server s;
    // The handler refers to body and status in this function. They are declared before the server,
    // so they are still alive whenever it answers.
    s.server.onMethod("GET", QString::fromLatin1(MaterialRequestService::kListFunction),
                      [&](const FakeRequest &) { return FakeResponse::raw(body, "application/json", status); });
    const MaterialRequestService service = s.service();
    const MaterialRequestFetch got = QCoro::waitFor(service.fetchMaterialRequests(kNow.date(), kNow.date(), kNow));
    QVERIFY(!got.ok);
    QVERIFY(!got.errorText.isEmpty());
    if (!text.isEmpty())
        QCOMPARE(got.errorText, text);
}

// Sorts the server's answers into yes, no and neither, with the same rows for approving and
// stopping. A no carries the server's words or a fallback; neither carries a warning that the
// action may have been done.
void TestMaterialRequest::actionOutcomes_data()
{
    QTest::addColumn<bool>("approve");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");
    for (bool approve : {true, false}) {
        const QString fallback = approve ? QStringLiteral("Exception: Failed to approve request")
                                         : QStringLiteral("Exception: Failed to stop request");
        const char *tag = approve ? "approve" : "stop";
        QTest::addRow("%s success", tag) << approve << 200 << QByteArray(R"({"message":{"status":"success"}})") << true << QString();
        QTest::addRow("%s refusal", tag) << approve << 200 << QByteArray(R"({"message":{"status":"error","message":"Not allowed"}})") << false << "Exception: Not allowed";
        // "Failed" is a clear no even without a message, so the fallback text is used and not the
        // warning.
        QTest::addRow("%s failed without words", tag) << approve << 200 << QByteArray(R"({"message":{"status":"Failed"}})") << false << fallback;
        // Neither yes nor no (another word, a status garbled on the way or
        // missing): it may have been done, and it is not offered again.
        const QString what = approve ? QStringLiteral("approval") : QStringLiteral("stop");
        const QString neither = QStringLiteral("The server's answer said neither yes nor no. The %1 may "
                                               "have been recorded: check the material requests before retrying.").arg(what);
        // Success is matched in its exact lower-case form. A capital letter makes the answer
        // unclear, while a refusal is recognised in several spellings: "error", "Error" and
        // "Failed" all count as no.
        QTest::addRow("%s capital Success", tag) << approve << 200 << QByteArray(R"({"message":{"status":"Success"}})") << false << neither;
        QTest::addRow("%s garbled status", tag) << approve << 200 << QByteArray(R"({"message":{"status":"succ\ufffdss"}})") << false << neither;
        QTest::addRow("%s no status", tag) << approve << 200 << QByteArray(R"({"message":{"message":"done"}})") << false << neither;
        QTest::addRow("%s no message", tag) << approve << 200 << QByteArray(R"({})") << false << neither;
        // The HTTP error outweighs the success in the body and counts as a plain no, so the result
        // does not carry the warning.
        QTest::addRow("%s status 417", tag) << approve << 417 << QByteArray(R"({"message":{"status":"success"}})") << false << fallback;
        // The server's own JSON of another shape, or empty, says neither.
        QTest::addRow("%s message a list", tag) << approve << 200 << QByteArray(R"({"message":[]})") << false << neither;
        QTest::addRow("%s message a number", tag) << approve << 200 << QByteArray(R"({"message":1})") << false << neither;
        QTest::addRow("%s message empty", tag) << approve << 200 << QByteArray(R"({"message":{}})") << false << neither;
        // A no in any of the server's words, told in its own.
        QTest::addRow("%s status Error", tag) << approve << 200 << QByteArray(R"({"message":{"status":"Error","message":"Closed"}})") << false << "Exception: Closed";
        QTest::addRow("%s success false", tag) << approve << 200 << QByteArray(R"({"message":{"success":false,"message":"Closed"}})") << false << "Exception: Closed";
        // A sign of failure wins over a success status in the same answer, whether it stands
        // beside the status or, in the next row, at the top level.
        QTest::addRow("%s error beside success", tag) << approve << 200 << QByteArray(R"({"message":{"status":"success","error":"Closed"}})") << false << "Exception: Closed";
        // The exception's class name is cut off and the part after it is told, so
        // "frappe.exceptions.ValidationError: Closed" becomes "Exception: Closed".
        QTest::addRow("%s exception at the top", tag) << approve << 200 << QByteArray(R"({"message":{"status":"success"},"exception":"frappe.exceptions.ValidationError: Closed"})") << false << "Exception: Closed";
    }
}

void TestMaterialRequest::actionOutcomes()
{
    QFETCH(bool, approve);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, ok);
    QFETCH(QString, text);
    Server s;
    const QString function = QString::fromLatin1(approve ? MaterialRequestService::kApproveFunction
                                                         : MaterialRequestService::kStopFunction);
    s.server.onMethod("POST", function,
                      [&](const FakeRequest &) { return FakeResponse::raw(body, "application/json", status); });
    const MaterialRequestService service = s.service();
    QJsonObject approval;
    approval.insert(QStringLiteral("material_request_name"), QStringLiteral("MR-1"));
    // Approval sends a body built by the caller, while stopping takes the name and builds its own.
    // Both must arrive with the name under material_request_name, as checked below.
    const MaterialRequestOutcome got = approve ? QCoro::waitFor(service.approveRequest(approval))
                                               : QCoro::waitFor(service.stopRequest(QStringLiteral("MR-1")));
    QCOMPARE(got.ok, ok);
    if (!ok)
        QVERIFY(!got.errorText.isEmpty());
    if (!text.isEmpty())
        QCOMPARE(got.errorText, text);
    // The expected flag is derived from the wording of the expected text. If the warning is
    // reworded in the table, this phrase has to change with it.
    QCOMPARE(got.mayBeRecorded, text.contains(QLatin1String("may have been recorded")));
    const FakeRequest req = s.server.requestsTo(function).at(0);
    QCOMPARE(req.header("authorization"), QByteArray("token key-A1:secret-B2"));
    QCOMPARE(req.json().value(QStringLiteral("material_request_name")).toString(), QStringLiteral("MR-1"));
}

// Plays a whole sequence against the sample backend: a refused approval, a good one, repeated
// actions on the finished request, then a stop of another request. The steps build on each other,
// so their order matters.
void TestMaterialRequest::sampleBackendApprovesAndStops()
{
    // Created before the server and the service, so the log covers all the calls up to the check
    // at the end.
    LogCapture log;
    Server s;
    // The sample requests are given the same day that the list is fetched for, so the fetch below
    // has something to find.
    SampleBackend backend(s.server, ApiTestEnv::sampleWith(QStringLiteral("material_requests_date"), kNow.date()));
    s.session.creds = ApiTestEnv::demoCredentials();
    const MaterialRequestService service = s.service();
    MaterialRequestFetch list = QCoro::waitFor(service.fetchMaterialRequests(kNow.date(), kNow.date(), kNow));
    QVERIFY(list.ok);
    QVERIFY(!list.requests.isEmpty());
    const MaterialRequest first = list.requests.first();
    QVERIFY(first.canApprove());

    // The request asks for stock in the till's warehouse: that warehouse
    // cannot give it, another one can.
    QCOMPARE(first.items.first().warehouse, QString::fromLatin1(SampleShop::kTillWarehouse));
    const QString store = QStringLiteral("Main Store - NS");
    // A reference into the backend's state, so transfers made by later calls show up here. The
    // count is saved first because the checks compare against it and do not assume an empty start.
    SampleMaterialTransfers &transfers = backend.state<SampleMaterialTransfers>();
    const qsizetype made = transfers.made.size();
    // Built with body directly, without MaterialRequestApproval::check, which would already refuse
    // this source. That way the refusal has to come from the backend.
    const QJsonObject toItself = MaterialRequestApproval::body(first, QString::fromLatin1(SampleShop::kTillWarehouse), kNow.date(),
                                                               MaterialRequestApproval::initialFields(first));
    QVERIFY(!QCoro::waitFor(service.approveRequest(toItself)).ok);
    // A refused approval must leave nothing behind: no new transfer, and the request's status as
    // it was when fetched.
    QCOMPARE(transfers.made.size(), made);
    QCOMPARE(SampleMaterialRequests::of(backend).find(first.name).value(QStringLiteral("status")).toString(), first.status);

    const QJsonObject body = MaterialRequestApproval::body(first, store, kNow.date(),
                                                           MaterialRequestApproval::initialFields(first));
    QVERIFY(QCoro::waitFor(service.approveRequest(body)).ok);
    // One approval makes one transfer, from the chosen store to the warehouse the request named.
    QCOMPARE(transfers.made.size(), made + 1);
    const QJsonObject moved = transfers.made.last().toObject().value(QStringLiteral("items")).toArray().first().toObject();
    QCOMPARE(moved.value(QStringLiteral("s_warehouse")).toString(), store);
    QCOMPARE(moved.value(QStringLiteral("t_warehouse")).toString(), QString::fromLatin1(SampleShop::kTillWarehouse));
    // initialFields cuts quantities to whole numbers, so the sample's first line needs a whole
    // quantity for the amount sent to equal the amount requested.
    QCOMPARE(moved.value(QStringLiteral("qty")).toDouble(), first.items.first().qty);
    QCOMPARE(SampleMaterialRequests::of(backend).find(first.name).value(QStringLiteral("status")).toString(),
             QStringLiteral("Transferred"));
    // Neither action applies to a transferred request any more.
    QVERIFY(!QCoro::waitFor(service.approveRequest(body)).ok);
    const MaterialRequestOutcome stop = QCoro::waitFor(service.stopRequest(first.name));
    QVERIFY(!stop.ok);
    QVERIFY(stop.errorText.startsWith(QStringLiteral("Exception: ")));

    // Uses the second request because the first is finished by now. The name comes from the list
    // fetched before the approval.
    const QString second = list.requests.at(1).name;
    QVERIFY(QCoro::waitFor(service.stopRequest(second)).ok);
    // Fetched again because the earlier list is a copy from before the changes. The stopped
    // request must still be listed and at the same place, index 1.
    list = QCoro::waitFor(service.fetchMaterialRequests(kNow.date(), kNow.date(), kNow));
    QCOMPARE(list.requests.at(1).status, QStringLiteral("Stopped"));
    QCOMPARE(log.findLeak({QString::fromLatin1(SampleBackend::kApiKey), QString::fromLatin1(SampleBackend::kApiSecret),
                           QString::fromLatin1(SampleBackend::kSessionId)}),
             QString());
}

// The fake server takes the requests and does not answer. For reading calls a plain timeout
// message will do, but for approving and stopping the client cannot know whether the action went
// through, and the text must say so.
void TestMaterialRequest::silentServerTimesOut()
{
    Server s;
    for (const char *fn : {MaterialRequestService::kListFunction, "stock_transfers.warehouses.get_warehouses"})
        s.server.onMethod("GET", QString::fromLatin1(fn), [](const FakeRequest &) { return FakeResponse::silence(); });
    for (const char *fn : {MaterialRequestService::kApproveFunction, MaterialRequestService::kStopFunction})
        s.server.onMethod("POST", QString::fromLatin1(fn), [](const FakeRequest &) { return FakeResponse::silence(); });
    MaterialRequestService service = s.service();
    // Short limits, so calls that get no answer end in a fraction of a second instead of holding
    // up the run.
    service.setTimeouts({std::chrono::milliseconds(200), std::chrono::milliseconds(300)});

    const MaterialRequestFetch list = QCoro::waitFor(service.fetchMaterialRequests(QDate(2026, 12, 1), QDate(2026, 12, 13), kNow));
    QVERIFY(!list.ok);
    QCOMPARE(list.errorText, apiErrorText(ApiError::Timeout));
    const MaterialRequestWarehouseFetch warehouses = QCoro::waitFor(service.fetchWarehouses());
    QVERIFY(!warehouses.ok);
    QCOMPARE(warehouses.errorText, apiErrorText(ApiError::Timeout));

    const MaterialRequestOutcome approved = QCoro::waitFor(service.approveRequest(QJsonObject{{"material_request", "MR-1"}}));
    QVERIFY(!approved.ok);
    // The warning differs from the one for an unclear answer in its first sentence, but gives the
    // same advice: look at the requests before trying again.
    QCOMPARE(approved.errorText, QStringLiteral("The server did not answer in time. The approval may have been recorded: "
                                                "check the material requests before retrying."));
    const MaterialRequestOutcome stopped = QCoro::waitFor(service.stopRequest(QStringLiteral("MR-1")));
    QVERIFY(!stopped.ok);
    QCOMPARE(stopped.errorText, QStringLiteral("The server did not answer in time. The stop may have been recorded: "
                                               "check the material requests before retrying."));
    // One request for each action means a timeout is not followed by a silent retry. A repeat
    // could carry out the action a second time if the first had gone through.
    QCOMPARE(s.server.requestsTo(QString::fromLatin1(MaterialRequestService::kApproveFunction)).size(), 1);
    QCOMPARE(s.server.requestsTo(QString::fromLatin1(MaterialRequestService::kStopFunction)).size(), 1);
}

// Builds a main function with a QCoreApplication, so the tests run without a display but still
// have the event loop that the network calls need. The .moc include below is required because the
// class with Q_OBJECT is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestMaterialRequest)
#include "tst_MaterialRequest.moc"
