/*
 * Feeds small hand-built JSON records to the static functions of SalesRecordListModel and compares
 * entry names, header counts and header text with fixed results. The helpers build invoices,
 * payments and reference lists with just the fields a case needs, and names() reduces the
 * resulting entries to a list that also captures their order. The listing rules run as a data
 * table, while header, default and sorting checks have slots of their own. Only the last test
 * creates a model object, to watch its signals.
 */
#include "core/sales/SalesRecordListModel.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>

// The own sales list: which records become cards, in what order, and the
// counts of the content header.
class TestSalesRecordListModel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test pairs this slot with listedRecords() by the _data suffix and runs that test once for
    // each row added here, so the two must be renamed together.
    void listedRecords_data();
    void listedRecords();
    void headerCounts();
    void excessCashDefaults();
    void newestFirst();
    void sameRowsKeepTheModel();
};

namespace {

// A fixed clock, in local time, passed wherever the code under test needs the present. It keeps
// results independent of the day the tests run.
const QDateTime kNow(QDate(2026, 1, 15), QTime(10, 0));

// The total is a QJsonValue rather than a number so that a case can pass text such as "-2500".
QJsonObject invoice(const QString &name, const QJsonValue &total, int isReturn = 0)
{
    return {{"name", name}, {"grand_total", total}, {"is_return", isReturn}, {"posting_date", "2026-01-15"}};
}

QJsonObject payment(const QString &name, const QJsonObject &extra = {})
{
    QJsonObject p{{"name", name}, {"posting_date", "2026-01-15"}, {"paid_amount", 100}};
    // Inserting an existing key replaces its value, so a case can override a default as well as
    // add fields.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        p.insert(it.key(), it.value());
    return p;
}

QJsonArray refsTo(const QString &invoiceName)
{
    return QJsonArray{QJsonObject{{"reference_doctype", "Sales Invoice"}, {"reference_name", invoiceName}}};
}

// Keeps the order of the entries, so comparing the result checks sorting as well as membership.
QStringList names(const QList<SalesEntry> &entries)
{
    QStringList out;
    for (const SalesEntry &e : entries)
        out << e.name();
    return out;
}

} // namespace

void TestSalesRecordListModel::listedRecords_data()
{
    // Column names and types must match the QFETCH calls in listedRecords().
    QTest::addColumn<SalesRecordList>("invoices");
    QTest::addColumn<SalesRecordList>("payments");
    QTest::addColumn<QStringList>("listed");

    const SalesRecordList sale{invoice("S1", 5000)};
    // The total is positive here, so the flag alone must exclude the record. The next row does the
    // reverse: flag 0, with the sign alone excluding it.
    QTest::newRow("return flag") << SalesRecordList{invoice("R1", 2500, 1)} << SalesRecordList{} << QStringList{};
    QTest::newRow("negative total") << SalesRecordList{invoice("R2", -2500)} << SalesRecordList{} << QStringList{};
    QTest::newRow("negative total as text is a sale") << SalesRecordList{invoice("S2", "-2500")} << SalesRecordList{}
                                                      << QStringList{"S2"};
    QTest::newRow("refund") << sale << SalesRecordList{payment("P1", {{"is_refund", true}})} << QStringList{"S1"};
    QTest::newRow("outgoing") << sale << SalesRecordList{payment("P1", {{"payment_type", "Pay"}})} << QStringList{"S1"};
    QTest::newRow("internal transfer any case")
        << sale << SalesRecordList{payment("P1", {{"payment_type", "INTERNAL Transfer"}})} << QStringList{"S1"};
    QTest::newRow("no type is listed") << sale << SalesRecordList{payment("P1")} << QStringList{"S1", "P1"};
    QTest::newRow("paid against a listed sale")
        << sale << SalesRecordList{payment("P1", {{"references", refsTo("S1")}})} << QStringList{"S1"};
    QTest::newRow("own reference to a listed sale")
        << sale << SalesRecordList{payment("P1", {{"reference_name", "S1"}})} << QStringList{"S1"};
    QTest::newRow("paid against a sale not listed")
        << sale << SalesRecordList{payment("P1", {{"references", refsTo("S9")}})} << QStringList{"S1", "P1"};
    // R1 gets no card as a return, so it can't stand in for its payment: P1 must keep its own
    // card.
    QTest::newRow("paid against a return")
        << SalesRecordList{invoice("R1", -10, 1)} << SalesRecordList{payment("P1", {{"references", refsTo("R1")}})}
        << QStringList{"P1"};
}

void TestSalesRecordListModel::listedRecords()
{
    QFETCH(SalesRecordList, invoices);
    QFETCH(SalesRecordList, payments);
    QFETCH(QStringList, listed);
    QCOMPARE(names(SalesRecordListModel::ownEntries(invoices, payments, {}, kNow)), listed);
}

void TestSalesRecordListModel::headerCounts()
{
    const SalesRecordList invoices{invoice("S1", 5000), invoice("R1", -100, 1)};
    const SalesRecordList payments{
        payment("P1", {{"reference_name", "S1"}}),                         // no references: counted, yet no card
        payment("P2", {{"references", refsTo("S1")}}),                     // linked: not counted
        payment("P3", {{"references", QJsonArray{}}}),                     // empty list: counted
        payment("P4", {{"references", "S1"}, {"reference_name", "S1"}}),   // not a list: own reference links
        payment("P5", {{"references", refsTo("S9")}}),                     // counted
        payment("P6", {{"is_refund", true}}),                              // never
    };
    QCOMPARE(SalesRecordListModel::headerInvoiceCount(invoices), 1);
    // P1, P3 and P5 make the 3. Card and count rules differ for P1: its own reference_name removes
    // the card but not the count, because it has no references field at all.
    QCOMPARE(SalesRecordListModel::headerPaymentCount(invoices, payments), 3);
    QCOMPARE(SalesRecordListModel::headerLine(invoices, payments), QStringLiteral("1 invoice, 3 payments"));

    // A voided sale is listed but counted apart, as the status chips leave it out.
    SalesRecord voided = invoice("S2", 7000);
    // The two voided records use different spellings and letter case, and both must be recognised,
    // giving 2 cancelled while the invoice count stays at 1.
    voided.insert(QStringLiteral("status"), QStringLiteral("Cancelled"));
    SalesRecord spelt = invoice("S3", 7000);
    spelt.insert(QStringLiteral("status"), QStringLiteral("canceled"));
    const SalesRecordList withVoids = invoices + SalesRecordList{voided, spelt};
    QCOMPARE(SalesRecordListModel::headerInvoiceCount(withVoids), 1);
    QCOMPARE(SalesRecordListModel::headerCancelledCount(withVoids), 2);
    // The cancelled part appears only now; with no voided sale the line above went straight from
    // invoices to payments.
    QCOMPARE(SalesRecordListModel::headerLine(withVoids, payments), QStringLiteral("1 invoice, 2 cancelled, 3 payments"));
    // All three share one posting date, so this also pins the order of ties: invoices before
    // payments, then input order. The extra parentheses stop the macro from splitting the list at
    // its commas.
    QCOMPARE(names(SalesRecordListModel::ownEntries(invoices, payments, {}, kNow)), (QStringList{"S1", "P3", "P5"}));
}

void TestSalesRecordListModel::excessCashDefaults()
{
    // The first record lacks every field, the second has name and owner present but empty.
    // Defaults fill missing keys only, so the empty strings must survive.
    const QList<QJsonObject> excess{QJsonObject{}, QJsonObject{{"name", ""}, {"owner", ""}, {"posting_date", "2026-01-14"}}};
    const QList<SalesEntry> entries = SalesRecordListModel::ownEntries({}, {}, excess, kNow);
    QCOMPARE(entries.size(), 2);
    // The record without a date takes kNow, January 15, and so sorts ahead of the one dated
    // January 14. That is why index 0 is the filled one.
    const QJsonObject filled = entries.at(0).record.toJson();
    QCOMPARE(filled.value("name").toString(), QStringLiteral("Excess Cash"));
    QCOMPARE(filled.value("owner").toString(), QStringLiteral("Unknown"));
    QCOMPARE(filled.value("amount").toInt(), 0);
    QCOMPARE(filled.value("posting_date").toString(), QStringLiteral("2026-01-15 10:00:00.000000"));
    QCOMPARE(filled.value("_type").toString(), QStringLiteral("excess_cash"));
    QCOMPARE(entries.at(1).record.value("name").toString(), QString());
    QCOMPARE(entries.at(1).record.value("owner").toString(), QString());
}

void TestSalesRecordListModel::newestFirst()
{
    QJsonObject older = invoice("OLD", 10);
    older.insert("posting_date", "2026-01-10");
    QJsonObject unreadable = invoice("BAD", 10);
    // Text that can't be read as a date must neither drop the record nor lift it to the top; BAD
    // is expected last, below OLD.
    unreadable.insert("posting_date", "someday");
    QJsonObject timed = payment("LATE");
    timed.insert("posting_date", "2026-01-15 16:05:09");
    // The input is deliberately out of order and spans all three sources, so the dates must be
    // merged across them: JV of January 12 lands between TODAY and OLD. LATE leads TODAY on the
    // same day because it carries a time, 16:05:09.
    const QList<SalesEntry> entries = SalesRecordListModel::ownEntries(
        {older, unreadable, invoice("TODAY", 10)}, {timed}, {QJsonObject{{"name", "JV"}, {"posting_date", "2026-01-12"}}}, kNow);
    QCOMPARE(names(entries), (QStringList{"LATE", "TODAY", "JV", "OLD", "BAD"}));
}

void TestSalesRecordListModel::sameRowsKeepTheModel()
{
    SalesRecordListModel model;
    const QList<SalesEntry> entries = SalesRecordListModel::ownEntries({invoice("S1", 1)}, {}, {}, kNow);
    model.setEntries(entries);
    // The spies attach after the first setEntries(), so they count only what the second, identical
    // call emits.
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy relaid(&model, &QAbstractItemModel::layoutChanged);
    model.setEntries(entries);
    // Setting the same rows again must announce one layout change and no reset, since a reset
    // makes attached views drop their selection and current item.
    QCOMPARE(reset.count(), 0);
    QCOMPARE(relaid.count(), 1);
    QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("S1"));
}

// Supplies main() for this test program. The moc include after it is needed because a Q_OBJECT
// class is defined in a source file rather than a header.
QTEST_MAIN(TestSalesRecordListModel)
#include "tst_SalesRecordListModel.moc"
