/*
 * Follows a supplier statement from request to display. A request goes through the real API client
 * to a fake server; the other tests start from JSON text, which SupplierStatement::readMessage
 * checks, filters and sorts, working out paid and outstanding amounts on the way. Searches and
 * list models then refer to invoices and payments by their position in that sorted statement, not
 * in the JSON. SupplierLedger::process merges both lists into dated rows with a running balance,
 * which the ledger model turns into text. The tests keep a statement alive for as long as a model
 * shows it.
 */
#include "ApiTestEnv.h"
#include "core/purchasing/SupplierLedger.h"
#include "core/purchasing/SupplierStatement.h"
#include "core/purchasing/SupplierStatementModels.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>
#include <qcorotask.h>

namespace {

QJsonObject obj(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

// Entries that are not objects become empty ones, and text that does not parse gives an empty
// list, so a broken literal shows up as missing rows.
QList<QJsonObject> objs(const QByteArray &json)
{
    QList<QJsonObject> out;
    for (const QJsonValue &v : QJsonDocument::fromJson(json).array())
        out.append(v.toObject());
    return out;
}

// Reduces a list to one member per object, which lets an expected order be written as a plain list
// of names. A member that is missing or not a string appears as empty text.
QStringList names(const QList<QJsonObject> &list, const char *key)
{
    QStringList out;
    for (const QJsonObject &o : list)
        out << o.value(QLatin1String(key)).toString();
    return out;
}

// For tests whose input has to be readable. The QCOMPARE and QVERIFY macros leave a function with
// a plain return, which does not fit one that returns a statement, so a failure here ends the
// whole test program with the reader's reason.
SupplierStatement readOk(const QByteArray &message)
{
    QString error;
    const auto s = SupplierStatement::readMessage(QJsonDocument::fromJson(message).object(), &error);
    if (!s)
        qFatal("statement not read: %s", qPrintable(error));
    return *s;
}

// Collects the display text of one column from top to bottom. Blank cells stay in as empty
// strings, so the position in the list is the row number.
QStringList column(const SupplierLedgerModel &m, int c)
{
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r)
        out << m.index(r, c).data().toString();
    return out;
}

} // namespace

// The _data slots supply the rows for the slots they are named after; the remaining tests hold
// their input themselves.
class TestSupplierStatement : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void request();
    void separation_data();
    void separation();
    void strictReading_data();
    void strictReading();
    void invoiceOrder();
    void paymentOrder();
    void search();
    void invoiceCards();
    void namesOfAnotherKindAreNotShown();
    void ledger_data();
    void ledger();
    void ledgerOrderAndNotes();
    void ledgerModel();
    void fileName_data();
    void fileName();
};

void TestSupplierStatement::request()
{
    ApiTestEnv env(ApiTestEnv::Setup{.sampleBackend = false, .clientSession = false});
    // An empty object is a sufficient answer, as this test looks at what was sent and not at what
    // came back.
    env.server.onMethod("GET", QString::fromLatin1(SupplierStatement::kFunction),
                        [](const FakeRequest &) { return FakeResponse::message(QJsonObject{}); });
    ApiRequest req = SupplierStatement::request(env.server.baseUrl(), {QStringLiteral("k"), QStringLiteral("s"), QStringLiteral("sid1")},
                                                QStringLiteral("Mukwano & Sons Ltd"), QDateTime(QDate(2026, 1, 1), QTime(0, 0)),
                                                QDateTime(QDate(2026, 1, 15), QTime(23, 30)));
    // Has to be checked before the send below, which moves the request away.
    QCOMPARE(req.timeout, std::chrono::milliseconds(30000));
    const ApiReply reply = QCoro::waitFor(env.api.send(std::move(req)));
    QVERIFY(reply.ok());
    const QList<FakeRequest> sent = env.server.requests();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].queryValue(QStringLiteral("supplier")), QStringLiteral("Mukwano & Sons Ltd"));
    // An ampersand left bare in the query would end the supplier parameter early and start another
    // one. The server must get the full name back, and the raw query must not contain the
    // character as it was typed.
    QVERIFY(!sent[0].rawQuery.contains(QLatin1String("& ")));
    QCOMPARE(sent[0].queryValue(QStringLiteral("from_date")), QStringLiteral("2026-01-01"));
    // The range ends at 23:30 on the 15th, yet only the calendar date is sent, without a time and
    // without moving to the next day.
    QCOMPARE(sent[0].queryValue(QStringLiteral("to_date")), QStringLiteral("2026-01-15"));
    QCOMPARE(sent[0].header("authorization"), QByteArray("token k:s"));
    QCOMPARE(sent[0].header("cookie"), QByteArray("sid=sid1"));
}

// Paid and outstanding are worked out from the status, not copied. "Paid" means the full total, so
// the sent 3 becomes 500 with 0 left. "Partly Paid" is the one status here that uses the sent
// amount: 500 - 200 = 300. Unpaid, overdue and missing statuses count as nothing paid, even when
// the server sends 200 or 500.
void TestSupplierStatement::separation_data()
{
    QTest::addColumn<QByteArray>("invoice");
    QTest::addColumn<bool>("listed");
    QTest::addColumn<double>("paid");
    QTest::addColumn<double>("outstanding");

    QTest::newRow("paid") << QByteArray(R"({"status":"Paid","total_amount":500,"paid_amount":3})") << true << 500.0 << 0.0;
    QTest::newRow("unpaid with server paid") << QByteArray(R"({"status":"Unpaid","total_amount":500,"paid_amount":200})") << true
                                             << 0.0 << 500.0;
    QTest::newRow("overdue") << QByteArray(R"({"status":"Overdue","total_amount":500,"paid_amount":200})") << true << 0.0 << 500.0;
    QTest::newRow("partly paid") << QByteArray(R"({"status":"Partly Paid","total_amount":500,"paid_amount":200})") << true
                                 << 200.0 << 300.0;
    QTest::newRow("partly paid, no paid") << QByteArray(R"({"status":"partly paid","total_amount":500})") << true << 0.0 << 500.0;
    QTest::newRow("no status") << QByteArray(R"({"total_amount":500,"paid_amount":500})") << true << 0.0 << 500.0;
    // An invoice whose total is zero or absent is left out of the statement. A negative total, as
    // in the last row, is kept and stays negative in the outstanding amount.
    QTest::newRow("zero total") << QByteArray(R"({"status":"Unpaid","total_amount":0})") << false << 0.0 << 0.0;
    QTest::newRow("no total") << QByteArray(R"({"status":"Unpaid"})") << false << 0.0 << 0.0;
    QTest::newRow("negative total") << QByteArray(R"({"status":"Return","total_amount":-100})") << true << 0.0 << -100.0;
}

void TestSupplierStatement::separation()
{
    QFETCH(QByteArray, invoice);
    QFETCH(bool, listed);
    QFETCH(double, paid);
    QFETCH(double, outstanding);
    // The three payments are the same for every row: those of 0 and -5 must be dropped, leaving
    // P2. Unlike invoices, payments are kept only when they are above zero.
    const SupplierStatement s = readOk("{\"purchase_invoice_data\":[" + invoice + R"(],"payments":[
        {"payment_entry_name":"P0","paid_amount":0},{"payment_entry_name":"P1","paid_amount":-5},
        {"payment_entry_name":"P2","paid_amount":10}]})");
    QCOMPARE(s.invoices.size(), listed ? 1 : 0);
    QCOMPARE(names(s.payments, "payment_entry_name"), QStringList{QStringLiteral("P2")});
    // Rows that expect no invoice have no element 0 to look at.
    if (listed) {
        QCOMPARE(s.invoices[0].value(QStringLiteral("paid_amount")).toDouble(), paid);
        QCOMPARE(s.invoices[0].value(QStringLiteral("outstanding")).toDouble(), outstanding);
    }
}

// An amount may be a number, null or absent, but a number sent as text makes the whole statement
// unreadable, at the top level as well as inside an invoice or a payment. One bad entry is not
// skipped quietly, since totals without it would be wrong.
void TestSupplierStatement::strictReading_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<bool>("ok");
    QTest::newRow("empty object") << QByteArray("{}") << true;
    QTest::newRow("numbers and nulls") << QByteArray(R"({"balance_brought_forward":-300,"outstanding_amount":null})") << true;
    QTest::newRow("text total") << QByteArray(R"({"grand_total_amount":"1500"})") << false;
    QTest::newRow("list not a list") << QByteArray(R"({"payments":{"a":1}})") << false;
    QTest::newRow("invoice text amount") << QByteArray(R"({"purchase_invoice_data":[{"total_amount":"500"}]})") << false;
    QTest::newRow("payment text amount") << QByteArray(R"({"payments":[{"paid_amount":"5"}]})") << false;
    QTest::newRow("message not an object") << QByteArray(R"([1])") << false;
}

void TestSupplierStatement::strictReading()
{
    QFETCH(QByteArray, message);
    QFETCH(bool, ok);
    QString error;
    const QJsonDocument doc = QJsonDocument::fromJson(message);
    // A document holding a list would give an empty object if asked for one, and that is valid
    // input, as the first row shows. The list is therefore passed on as a list, so that its
    // refusal is really tested.
    const QJsonValue m = doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
    const auto s = SupplierStatement::readMessage(m, &error);
    QCOMPARE(bool(s), ok);
    // The error text is part of the contract: it is filled when reading fails and stays empty when
    // it succeeds.
    QCOMPARE(error.isEmpty(), ok);

    // A reply that failed at HTTP level is refused without a message to read. Its text must
    // replace whatever the first half of the test left in the same variable.
    ApiReply refused;
    refused.error = ApiError::HttpStatus;
    refused.httpStatus = 502;
    QVERIFY(!SupplierStatement::read(refused, &error));
    QCOMPARE(error, QStringLiteral("Exception: Failed to load statement: 502"));
}

// Unpaid invoices come first whatever the case of the status, then partly paid, then paid, with
// the missing status and overdue at the end. Among the unpaid the newest date leads, and on the
// same date the larger amount, so 300 precedes 100. The two of 300 keep the order in which they
// were sent. Those without a usable date follow the dated ones, again by amount: 7000 before 5000.
void TestSupplierStatement::invoiceOrder()
{
    const SupplierStatement s = readOk(R"({"purchase_invoice_data":[
        {"invoice_name":"paid","status":"Paid","total_amount":1,"posting_date":"2026-01-10"},
        {"invoice_name":"unpaid-old","status":"Unpaid","total_amount":900,"posting_date":"2026-01-02"},
        {"invoice_name":"overdue","status":"Overdue","total_amount":1,"posting_date":"2026-01-10"},
        {"invoice_name":"nostatus","total_amount":1,"posting_date":"2026-01-11"},
        {"invoice_name":"unpaid-undated","status":"Unpaid","total_amount":5000},
        {"invoice_name":"partly","status":"Partly Paid","total_amount":1,"posting_date":"2026-01-10"},
        {"invoice_name":"unpaid-new-small","status":"unpaid","total_amount":100,"posting_date":"2026-01-09"},
        {"invoice_name":"unpaid-new-big","status":"Unpaid","total_amount":300,"posting_date":"2026-01-09"},
        {"invoice_name":"unpaid-bad-date","status":"Unpaid","total_amount":7000,"posting_date":"soon"},
        {"invoice_name":"unpaid-new-big-2","status":"Unpaid","total_amount":300,"posting_date":"2026-01-09"}]})");
    QCOMPARE(names(s.invoices, "invoice_name"),
             (QStringList{"unpaid-new-big", "unpaid-new-big-2", "unpaid-new-small", "unpaid-old", "unpaid-bad-date",
                          "unpaid-undated", "partly", "paid", "nostatus", "overdue"}));
}

// Newest first, with equal dates left in the order sent. A date in another format counts as no
// date: read as 31 January, "bad" would have come first, but it stays between the two undated
// payments where it was sent.
void TestSupplierStatement::paymentOrder()
{
    const SupplierStatement s = readOk(R"({"payments":[
        {"payment_entry_name":"undated-1","paid_amount":1},
        {"payment_entry_name":"old","paid_amount":1,"posting_date":"2026-01-01"},
        {"payment_entry_name":"bad","paid_amount":1,"posting_date":"31/01/2026"},
        {"payment_entry_name":"new","paid_amount":1,"posting_date":"2026-01-12"},
        {"payment_entry_name":"new-2","paid_amount":1,"posting_date":"2026-01-12"},
        {"payment_entry_name":"undated-2","paid_amount":1,"posting_date":""}]})");
    QCOMPARE(names(s.payments, "payment_entry_name"), (QStringList{"new", "new-2", "old", "undated-1", "bad", "undated-2"}));
}

void TestSupplierStatement::search()
{
    const SupplierStatement s = readOk(R"({"purchase_invoice_data":[
        {"invoice_name":"PINV-INV-00121","status":"Unpaid","total_amount":1,"posting_date":"2026-01-03"},
        {"invoice_name":"PINV-2","status":"Unpaid","total_amount":1,"posting_date":"2026-01-02","remarks":"see inv-0012 too"},
        {"invoice_name":"PINV-3","status":"Unpaid","total_amount":1,"posting_date":"2026-01-01"}],
        "payments":[{"payment_entry_name":"PAY-INV-0012","paid_amount":5},{"payment_entry_name":"PAY-2","paid_amount":5,
        "particulars":"x"}]})");
    // The needle is trimmed and its case ignored. It matches anywhere in the text, so it finds the
    // longer number ending in 00121, and it also finds the second invoice through its remarks. The
    // results are positions in the sorted statement, which here equals the order sent because the
    // dates already run from new to old.
    StatementSearch r = StatementSearch::run(s, QStringLiteral("  INV-0012 "));
    QCOMPARE(r.invoices, (QList<int>{0, 1}));
    QCOMPARE(r.payments, (QList<int>{0}));
    // An empty search is no filter and lists every invoice and payment.
    r = StatementSearch::run(s, QString());
    QCOMPARE(r.invoices.size(), 3);
    QCOMPARE(r.payments.size(), 2);
    QVERIFY(StatementSearch::run(s, QStringLiteral("zzz")).invoices.isEmpty());
}

// Covers the fallbacks of a card: a missing invoice number, date, item code, unit or rate gets a
// substitute text, so an incomplete invoice still fills its card.
void TestSupplierStatement::invoiceCards()
{
    const SupplierStatement s = readOk(R"({"purchase_invoice_data":[
        {"status":"Partly Paid","total_amount":500,"paid_amount":200,"posting_date":"2026-01-03",
         "items":[{"item_code":"SUGAR","qty":2.5,"rate":4200,"amount":10500},{"qty":1},{"qty":1e30}]},
        {"invoice_name":"P","status":"Paid","total_amount":500},
        {"invoice_name":"Q","status":"Unpaid","total_amount":1e30}]})");
    SupplierInvoiceListModel m;
    // The positions choose which invoices are shown and in what order. Sorting gives Q, the partly
    // paid one and P, so {1, 2, 0} puts the partly paid invoice in row 0, P in row 1 and Q in row
    // 2. The date passed along is shown for invoices that have none, as P does below.
    m.setRows(&s, {1, 2, 0}, QDate(2026, 1, 15)); // the unpaid Q comes first in the statement
    const QModelIndex a = m.index(0);
    QCOMPARE(a.data(SupplierInvoiceListModel::TitleRole).toString(), QStringLiteral("No Invoice Number"));
    QCOMPARE(a.data(SupplierInvoiceListModel::StatusChipRole).toString(), QStringLiteral("PARTIAL"));
    QCOMPARE(a.data(SupplierInvoiceListModel::OutstandingRole).toDouble(), 300.0);
    QCOMPARE(a.data(SupplierInvoiceListModel::OutstandingTextRole).toString(), QStringLiteral("Outstanding: UGX 300"));
    QCOMPARE(a.data(SupplierInvoiceListModel::DateTextRole).toString(), QStringLiteral("03 Jan 2026"));
    const auto items = a.data(SupplierInvoiceListModel::ItemsRole).value<QList<QStringList>>();
    // The quantity keeps its fraction: 2.5 × 4,200 reads as 10,500.
    QCOMPARE(items.value(0), (QStringList{"SUGAR", "2.5", "EA", "4,200", "10,500"}));
    QCOMPARE(items.value(1), (QStringList{"No Item", "1", "EA", "0", "0"}));
    // A quantity beyond what a whole number holds is written out plainly.
    QCOMPARE(items.value(2).value(1), QStringLiteral("1000000000000000000000000000000"));
    const QModelIndex b = m.index(1);
    QCOMPARE(b.data(SupplierInvoiceListModel::StatusChipRole).toString(), QStringLiteral("PAID"));
    QCOMPARE(b.data(SupplierInvoiceListModel::OutstandingRole).toDouble(), 0.0);
    QCOMPARE(b.data(SupplierInvoiceListModel::DateTextRole).toString(), QStringLiteral("15 Jan 2026"));
    // The double nearest to 1e30 is not exactly that number, and an amount of money is written
    // with all the digits it really holds. The quantity above uses the shortest digits that stand
    // for the same double, hence its row of zeros.
    QCOMPARE(m.index(2).data(SupplierInvoiceListModel::OutstandingTextRole).toString(),
             QStringLiteral("Outstanding: UGX 1,000,000,000,000,000,019,884,624,838,656"));
    m.toggleExpanded(0);
    QVERIFY(a.data(SupplierInvoiceListModel::ExpandedRole).toBool());
    // Row 0 shows the same invoice as before, so its collapse comes from setRows itself. The index
    // is fetched anew, as one taken before the rows were replaced must not be used again.
    m.setRows(&s, {1}, QDate(2026, 1, 15));
    QVERIFY(!m.index(0).data(SupplierInvoiceListModel::ExpandedRole).toBool());
}

// Invoice and payment numbers, notes and item codes sent as numbers are shown
// as missing on the cards and in the ledger, never "-1"; each row keeps its
// own figures.
void TestSupplierStatement::namesOfAnotherKindAreNotShown()
{
    // The invoices differ in their totals, 500 and 300, because with unusable names that is the
    // one thing that tells them apart below.
    const SupplierStatement s = readOk(R"({"purchase_invoice_data":[
        {"invoice_name":-1,"remarks":7,"status":"Unpaid","total_amount":500,"posting_date":"2026-01-03",
         "items":[{"item_code":-1,"uom":2,"qty":1,"rate":500,"amount":500}]},
        {"invoice_name":-2,"status":"Unpaid","total_amount":300,"posting_date":"2026-01-04"}],
        "payments":[{"payment_entry_name":-1,"voucher_no":-5,"particulars":9,"paid_amount":200,"posting_date":"2026-01-05"}]})");
    SupplierInvoiceListModel invoices;
    invoices.setRows(&s, {0, 1}, QDate(2026, 1, 15));
    for (int row : {0, 1})
        QCOMPARE(invoices.index(row).data(SupplierInvoiceListModel::TitleRole).toString(), QStringLiteral("No Invoice Number"));
    QJsonObject first;
    // Sorting puts the newer invoice of 300 first, so the one with the items is looked up by its
    // total and not by position.
    for (const QJsonObject &inv : s.invoices)
        if (inv.value("total_amount").toDouble() == 500)
            first = inv;
    QCOMPARE(SupplierInvoiceListModel::itemRows(first).value(0), (QStringList{"No Item", "1", "EA", "500", "500"}));
    SupplierPaymentListModel payments;
    payments.setRows(&s, {0}, QDate(2026, 1, 15));
    QCOMPARE(payments.index(0).data(SupplierPaymentListModel::TitleRole).toString(), QStringLiteral("No Payment Number"));
    QCOMPARE(payments.index(0).data(SupplierPaymentListModel::ParticularsRole).toString(), QString());

    // Rows are written as reference, credit and debit. The references are empty, yet the three
    // rows remain in date order: an invoice goes to the credit side and a payment to the debit
    // side, and voucher_no does not fill in when it is a number too.
    const SupplierLedger l = SupplierLedger::process(std::nullopt, s.invoices, s.payments);
    QStringList rows;
    for (const SupplierLedgerRow &r : l.transactions)
        rows << QStringLiteral("%1|%2|%3").arg(r.reference).arg(r.credit).arg(r.debit);
    QCOMPARE(rows, (QStringList{"|500|0", "|300|0", "|0|200"}));
}

// Invoices lower the balance and payments raise it, so a negative figure is what is owed to the
// supplier. Each row lists the types and the running balance after every ledger row, starting from
// 0.
void TestSupplierStatement::ledger_data()
{
    QTest::addColumn<QByteArray>("invoices");
    QTest::addColumn<QByteArray>("payments");
    QTest::addColumn<QStringList>("types");
    QTest::addColumn<QList<double>>("balances");

    QTest::newRow("total only") << QByteArray(R"([{"invoice_name":"A","total_amount":500,"posting_date":"2026-01-02"}])")
                                << QByteArray("[]") << QStringList{"PURCHASE INVOICE"} << QList<double>{-500};
    // The two totals are added, 500 + 200 = 700, instead of one being preferred. In the next row
    // they cancel to 0, and the invoice then gives no row at all, not even for the 500 marked as
    // paid.
    QTest::newRow("both totals") << QByteArray(R"([{"invoice_name":"A","total_amount":500,"invoice_total":200}])")
                                 << QByteArray("[]") << QStringList{"PURCHASE INVOICE"} << QList<double>{-700};
    QTest::newRow("zero sum, paid ignored") << QByteArray(R"([{"invoice_name":"A","total_amount":500,"invoice_total":-500,
                                                "is_paid":1,"paid_amount":500}])") << QByteArray("[]") << QStringList{}
                                            << QList<double>{};
    // An invoice paid on the spot gives two rows, which take the balance to -500 and back to 0. It
    // needs the number 1 in is_paid and a paid amount other than 0: the text "1" or an amount of 0
    // leaves the invoice row alone.
    QTest::newRow("paid at purchase") << QByteArray(R"([{"invoice_name":"A","total_amount":500,"is_paid":1,"paid_amount":500}])")
                                      << QByteArray("[]") << QStringList{"PURCHASE INVOICE", "PAYMENT ENTRY"}
                                      << QList<double>{-500, 0};
    QTest::newRow("is_paid as text") << QByteArray(R"([{"invoice_name":"A","total_amount":500,"is_paid":"1","paid_amount":500}])")
                                     << QByteArray("[]") << QStringList{"PURCHASE INVOICE"} << QList<double>{-500};
    QTest::newRow("paid zero") << QByteArray(R"([{"invoice_name":"A","total_amount":500,"is_paid":1,"paid_amount":0}])")
                               << QByteArray("[]") << QStringList{"PURCHASE INVOICE"} << QList<double>{-500};
    // The payment of 0 is skipped, and the "50" sent as text is counted, giving 200 + 50 = 250.
    // The ledger is more lenient here than the statement reader, which refuses a text amount. A
    // payment without a mode is labelled as cash.
    QTest::newRow("payments") << QByteArray("[]")
                              << QByteArray(R"([{"payment_entry_name":"P1","paid_amount":200,"mode_of_payment":"Bank"},
                                   {"payment_entry_name":"P2","paid_amount":0},{"payment_entry_name":"P3","paid_amount":"50"}])")
                              << QStringList{"PAYMENT ENTRY (Bank)", "PAYMENT ENTRY (Cash)"} << QList<double>{200, 250};
    QTest::newRow("a number in place of the mode")
        << QByteArray("[]") << QByteArray(R"([{"payment_entry_name":"P1","paid_amount":200,"mode_of_payment":-1}])")
        << QStringList{"PAYMENT ENTRY (Cash)"} << QList<double>{200};
}

void TestSupplierStatement::ledger()
{
    QFETCH(QByteArray, invoices);
    QFETCH(QByteArray, payments);
    QFETCH(QStringList, types);
    QFETCH(QList<double>, balances);
    const SupplierLedger l = SupplierLedger::process(std::nullopt, objs(invoices), objs(payments));
    QStringList gotTypes;
    QList<double> gotBalances;
    for (const SupplierLedgerRow &r : l.transactions) {
        gotTypes << r.type;
        gotBalances << r.balance;
    }
    QCOMPARE(gotTypes, types);
    QCOMPARE(gotBalances, balances);
    QCOMPARE(l.openingBalance, 0.0);
}

void TestSupplierStatement::ledgerOrderAndNotes()
{
    // Opening 1,000, an invoice of 600, a later payment of 200.
    SupplierLedger l = SupplierLedger::process(obj(R"({"balance_brought_forward":1000})"),
                                               objs(R"([{"invoice_name":"A","total_amount":600,"posting_date":"2026-01-02"}])"),
                                               objs(R"([{"payment_entry_name":"P","paid_amount":200,"posting_date":"2026-01-05"}])"));
    QCOMPARE(l.transactions.size(), 2);
    QCOMPARE(l.transactions[0].balance, 400.0);
    QCOMPARE(l.transactions[1].balance, 600.0);
    QCOMPARE(l.closingBalance, 600.0);
    QCOMPARE(l.outstandingBalance, 0.0);
    QCOMPARE(l.totalPurchases, 600.0);
    QCOMPARE(l.totalPayments, 200.0);
    QCOMPARE(SupplierLedger::supplierNote(l.closingBalance), QStringLiteral("Note: Supplier owes you 600 UGX"));

    // With no opening balance the same invoice ends at -600. The outstanding balance is the same
    // figure with its sign turned, and the note changes direction; a balance of exactly 0 gets no
    // note.
    l = SupplierLedger::process(std::nullopt, objs(R"([{"invoice_name":"A","total_amount":600}])"), {});
    QCOMPARE(l.closingBalance, -600.0);
    QCOMPARE(l.outstandingBalance, 600.0);
    QCOMPARE(SupplierLedger::supplierNote(l.closingBalance), QStringLiteral("Note: You owe supplier 600 UGX"));
    QCOMPARE(SupplierLedger::supplierNote(0.0), QString());

    // Date order, undated last, and building order within a date: the invoice,
    // its paid-at-purchase row, then payments.
    l = SupplierLedger::process(std::nullopt,
                                objs(R"([{"invoice_name":"U","total_amount":1},
                                    {"invoice_name":"B","total_amount":10,"posting_date":"2026-01-05","is_paid":1,"paid_amount":4},
                                    {"invoice_name":"A","total_amount":20,"posting_date":"2026-01-03"}])"),
                                objs(R"([{"payment_entry_name":"P-late","paid_amount":5,"posting_date":"2026-01-05 09:00:00"},
                                    {"payment_entry_name":"P-same","paid_amount":6,"posting_date":"2026-01-05"},
                                    {"payment_entry_name":"P-bad","paid_amount":7,"posting_date":"bad"}])"));
    QStringList refs;
    for (const SupplierLedgerRow &r : l.transactions)
        refs << r.reference;
    QCOMPARE(refs, (QStringList{"A", "B", "Against B", "P-same", "P-late", "U", "P-bad"}));
    // The 4 paid together with invoice B counts as a payment beside the three separate ones, so
    // the total is 22 and not 18.
    QCOMPARE(l.totalPayments, 4.0 + 5 + 6 + 7);
    QCOMPARE(l.totalPurchases, 31.0);
}

// The model adds rows of its own around the transactions: the opening balance first, then the
// totals and the closing balance at the end.
void TestSupplierStatement::ledgerModel()
{
    SupplierLedgerModel m;
    m.setLedger(SupplierLedger::process(obj(R"({"balance_brought_forward":1000})"),
                                        objs(R"([{"invoice_name":"A","total_amount":600,"posting_date":"2026-01-02"}])"),
                                        objs(R"([{"payment_entry_name":"P","paid_amount":200,"posting_date":"2026-01-05"}])")));
    QCOMPARE(column(m, SupplierLedgerModel::TypeColumn),
             (QStringList{"OPENING BALANCE", "PURCHASE INVOICE", "PAYMENT ENTRY (Cash)", "TOTALS", "CLOSING BALANCE"}));
    QCOMPARE(column(m, SupplierLedgerModel::DebitColumn), (QStringList{"", "", "200 UGX", "200 UGX", ""}));
    QCOMPARE(column(m, SupplierLedgerModel::CreditColumn), (QStringList{"", "600 UGX", "", "600 UGX", ""}));
    // Balances are shown with the opposite sign to the one the ledger keeps: 1000 in the
    // supplier's debt to the buyer appears as -1,000, and an amount owed to the supplier is
    // positive. A change of sign on either side has to be matched on the other.
    QCOMPARE(column(m, SupplierLedgerModel::BalanceColumn),
             (QStringList{"-1,000 UGX", "-400 UGX", "-600 UGX", "", "-600 UGX"}));
    QCOMPARE(column(m, SupplierLedgerModel::DateColumn), (QStringList{"", "02/01/26", "05/01/26", "", ""}));

    // Without transactions the totals row is left out, and opening and closing show the same
    // figure.
    m.setLedger(SupplierLedger::process(obj(R"({"balance_brought_forward":-250})"), {}, {}));
    QCOMPARE(column(m, SupplierLedgerModel::TypeColumn), (QStringList{"OPENING BALANCE", "CLOSING BALANCE"}));
    QCOMPARE(column(m, SupplierLedgerModel::BalanceColumn), (QStringList{"250 UGX", "250 UGX"}));

    // A negative invoice: no credit text, yet it raises the balance and lowers the total.
    m.setLedger(SupplierLedger::process(std::nullopt, objs(R"([{"invoice_name":"R","total_amount":-300}])"), {}));
    // The ledger balance becomes 0 - (-300) = 300, which the display turns into -300. The opening
    // row is present even though no opening balance was given.
    QCOMPARE(column(m, SupplierLedgerModel::CreditColumn), (QStringList{"", "", "-300 UGX", ""}));
    QCOMPARE(column(m, SupplierLedgerModel::BalanceColumn), (QStringList{"0 UGX", "-300 UGX", "", "-300 UGX"}));
}

// Each unsuitable character becomes one underscore, so the length of the name is kept and
// neighbouring ones are not merged.
void TestSupplierStatement::fileName_data()
{
    QTest::addColumn<QString>("supplier");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "Nile Breweries" << "Nile Breweries_Supplier_Statement_20260101_to_20260115.pdf";
    // Of the two leading dots only the first is replaced. Together with the slashes this leaves
    // "_._etc_pass_wd", a single file name with no directory part.
    QTest::newRow("separators") << "../etc/pass\\wd" << "_._etc_pass_wd_Supplier_Statement_20260101_to_20260115.pdf";
    QTest::newRow("reserved") << "A<B>C:D\"E|F?G*H" << "A_B_C_D_E_F_G_H_Supplier_Statement_20260101_to_20260115.pdf";
    // The NUL is joined in as a QChar, since a plain C string would end there and the rest would
    // not be tested. The final 0x7f becomes an underscore next to the one that starts the suffix,
    // hence the two in a row.
    QTest::newRow("control and NUL") << (QStringLiteral("X") + QChar(0) + QStringLiteral("Y\nZ") + QChar(0x7f)) << "X_Y_Z__Supplier_Statement_20260101_to_20260115.pdf";
    QTest::newRow("leading dot") << ".hidden" << "_hidden_Supplier_Statement_20260101_to_20260115.pdf";
    QTest::newRow("accents kept") << "Café & Co" << "Café & Co_Supplier_Statement_20260101_to_20260115.pdf";
}

void TestSupplierStatement::fileName()
{
    QFETCH(QString, supplier);
    QFETCH(QString, expected);
    // The range ends at 23:59:59, but the name carries just the two dates as year, month and day
    // without separators.
    QCOMPARE(SupplierLedger::fileName(supplier, QDateTime(QDate(2026, 1, 1), QTime(0, 0)),
                                      QDateTime(QDate(2026, 1, 15), QTime(23, 59, 59))),
             expected);
}

// No display is needed, although list and ledger models are tested: they are read through their
// data alone, without a view.
QTEST_GUILESS_MAIN(TestSupplierStatement)
#include "tst_SupplierStatement.moc"
