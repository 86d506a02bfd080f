/*
 * Checks how the JSON of an invoice is turned into amounts, currency text, return and backdating
 * flags, a status tone and fiscal tax figures. The invoices are written as JSON literals and most
 * checks run from tables, with many rows giving a value of the wrong type or none. For the fiscal
 * part, parseEfrisData turns an invoice into an EfrisData, from which the tax rows, the headline
 * and the buyer details are then read. taxRows enters that path halfway by filling the EfrisData
 * itself. The slots share no state.
 */
#include "LogCapture.h"
#include "core/format/Json.h"
#include "core/sales/InvoiceFigures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace InvoiceFigures;

namespace {

// Text that does not parse gives an empty object and no error. A slip in a literal therefore looks
// like an invoice without keys, which matters for rows that expect false or 0.
QJsonObject obj(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// A return reduced to its grand_total, the one key the amounts test gives it. The rows pass
// negative totals.
QJsonObject withTotal(const QJsonValue &total)
{
    QJsonObject o;
    o.insert(QStringLiteral("grand_total"), total);
    return o;
}

} // namespace

// Each QFETCH in a test must match a column of its _data slot in name and type; a mismatch shows
// only at run time.
class TestInvoiceFigures : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void amounts_data();
    void amounts();
    void formatCurrency_data();
    void formatCurrency();
    void returnInvoice_data();
    void returnInvoice();
    void backdated_data();
    void backdated();
    void statusTone_data();
    void statusTone();
    void efrisFallbacks_data();
    void efrisFallbacks();
    void taxRows_data();
    void taxRows();
    void headline();
    void buyerDetailsDefaultToEmptyTexts();
};

// The columns hang together: adjusted is the grand total less the returned sum, and adjusted less
// the paid amount is outstanding when positive and refund due when negative.
void TestInvoiceFigures::amounts_data()
{
    QTest::addColumn<QJsonObject>("invoice");
    QTest::addColumn<QList<double>>("returnTotals");
    QTest::addColumn<double>("returned");
    QTest::addColumn<double>("adjusted");
    QTest::addColumn<double>("refundDue");
    QTest::addColumn<double>("outstanding");

    QTest::newRow("part paid") << obj(R"({"grand_total":100000,"paid_amount":40000})") << QList<double>{} << 0.0
                               << 100000.0 << 0.0 << 60000.0;
    // Returned is counted as a positive sum, 30000 + 80000 = 110000, which leaves 100000 - 110000
    // = -10000. With 40000 paid, 40000 + 10000 = 50000 is due back and nothing is outstanding.
    QTest::newRow("returns beyond paid") << obj(R"({"grand_total":100000,"paid_amount":40000})")
                                         << QList<double>{-30000, -80000} << 110000.0 << -10000.0 << 50000.0 << 0.0;
    QTest::newRow("settled exactly") << obj(R"({"grand_total":5000,"paid_amount":5000})") << QList<double>{} << 0.0
                                     << 5000.0 << 0.0 << 0.0;
    // Text with a thousands comma is not read as a number, so nothing counts as paid and the full
    // 30000 is outstanding. Plain decimal text in the next row is read: 30000 - 25000.5 = 4999.5.
    QTest::newRow("comma text paid is 0") << obj(R"({"grand_total":30000,"paid_amount":"25,000"})")
                                          << QList<double>{} << 0.0 << 30000.0 << 0.0 << 30000.0;
    QTest::newRow("decimal text paid") << obj(R"({"grand_total":30000,"paid_amount":"25000.50"})")
                                       << QList<double>{} << 0.0 << 30000.0 << 0.0 << 4999.5;
    // A boolean must not turn into 1, which would leave 9 outstanding.
    QTest::newRow("boolean paid is 0") << obj(R"({"grand_total":10,"paid_amount":true})") << QList<double>{} << 0.0
                                       << 10.0 << 0.0 << 10.0;
    QTest::newRow("nothing given") << QJsonObject() << QList<double>{} << 0.0 << 0.0 << 0.0 << 0.0;
}

void TestInvoiceFigures::amounts()
{
    QFETCH(QJsonObject, invoice);
    QFETCH(QList<double>, returnTotals);
    QFETCH(double, returned);
    QFETCH(double, adjusted);
    QFETCH(double, refundDue);
    QFETCH(double, outstanding);
    QList<QJsonObject> returns;
    for (double t : returnTotals)
        returns.append(withTotal(t));
    const Amounts a = InvoiceFigures::amounts(invoice, returns);
    QCOMPARE(a.returned, returned);
    QCOMPARE(a.adjusted, adjusted);
    QCOMPARE(a.refundDue, refundDue);
    QCOMPARE(a.outstanding, outstanding);
    // An invoice is either owed on or owed back, never both at once; at an exact settlement both
    // are 0.
    QVERIFY(!(a.refundDue > 0 && a.outstanding > 0));
}

// Whole amounts have no decimals and all others have exactly two. Whatever cannot be read as a
// number is shown as "0", not as empty text.
void TestInvoiceFigures::formatCurrency_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing") << QJsonValue(QJsonValue::Null) << "0";
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << "0";
    QTest::newRow("not a number") << QJsonValue(QStringLiteral("abc")) << "0";
    // To the cent, as the workspace shows the same invoice.
    QTest::newRow("a fraction") << QJsonValue(1234567.5) << "1,234,567.50";
    // 1234567.505 has no exact binary form, yet the half cent must still round up to .51.
    QTest::newRow("a fraction of a cent") << QJsonValue(1234567.505) << "1,234,567.51";
    QTest::newRow("negative") << QJsonValue(-1500) << "-1,500";
    QTest::newRow("numeric text") << QJsonValue(QStringLiteral("25000.50")) << "25,000.50";
}

void TestInvoiceFigures::formatCurrency()
{
    QFETCH(QJsonValue, value);
    QFETCH(QString, text);
    QCOMPARE(InvoiceFigures::formatCurrency(value), text);
}

// Any one sign is enough: the flag, a negative total or the status. Flag and total count only as
// JSON numbers, so "1" and "-5" as text do not make a return, although amounts() does read a paid
// amount given as text.
void TestInvoiceFigures::returnInvoice_data()
{
    QTest::addColumn<QJsonObject>("invoice");
    QTest::addColumn<bool>("isReturn");
    QTest::newRow("flag 1") << obj(R"({"is_return":1})") << true;
    QTest::newRow("flag text 1") << obj(R"({"is_return":"1"})") << false;
    QTest::newRow("negative total") << obj(R"({"grand_total":-5})") << true;
    QTest::newRow("negative total text") << obj(R"({"grand_total":"-5"})") << false;
    QTest::newRow("status RETURNED") << obj(R"({"status":"RETURNED"})") << true;
    QTest::newRow("status Return") << obj(R"({"status":"Return"})") << true;
    // The status has to match as a whole. A search for "returned" inside it would wrongly take a
    // partly returned sale for a return.
    QTest::newRow("partially returned") << obj(R"({"status":"Partially Returned","grand_total":10})") << false;
    QTest::newRow("plain sale") << obj(R"({"status":"Paid","grand_total":10,"is_return":0})") << false;
}

void TestInvoiceFigures::returnInvoice()
{
    QFETCH(QJsonObject, invoice);
    QFETCH(bool, isReturn);
    QCOMPARE(isReturnInvoice(invoice), isReturn);
}

// Only the calendar days of posting and creation are compared, and a difference in either
// direction counts. A date that is missing or unreadable gives false.
void TestInvoiceFigures::backdated_data()
{
    QTest::addColumn<QJsonObject>("invoice");
    QTest::addColumn<bool>("backdated");
    // Nearly a full day lies between midnight and this creation time, but the day is the same. The
    // microseconds after the seconds must not keep the date from being read.
    QTest::newRow("same day, late hour") << obj(R"({"posting_date":"2024-03-01","creation":"2024-03-01 23:59:10.123456"})")
                                         << false;
    QTest::newRow("created next day") << obj(R"({"posting_date":"2024-03-01","creation":"2024-03-02 00:00:01"})") << true;
    QTest::newRow("posted after creation") << obj(R"({"posting_date":"2024-03-05","creation":"2024-03-02T10:00:00"})")
                                           << true;
    QTest::newRow("empty creation") << obj(R"({"posting_date":"2024-03-01","creation":""})") << false;
    QTest::newRow("unreadable creation") << obj(R"({"posting_date":"2024-03-01","creation":"yesterday"})") << false;
    QTest::newRow("no posting date") << obj(R"({"creation":"2024-03-02 00:00:01"})") << false;
}

void TestInvoiceFigures::backdated()
{
    QFETCH(QJsonObject, invoice);
    QFETCH(bool, backdated);
    QCOMPARE(isBackdatedInvoice(invoice), backdated);
}

void TestInvoiceFigures::statusTone_data()
{
    QTest::addColumn<QString>("status");
    // The tone is passed as int, so a mismatch is reported as a number and the enum needs no
    // meta-type registration.
    QTest::addColumn<int>("tone");
    QTest::newRow("paid") << "Paid" << int(Tone::Positive);
    // The status is matched without regard to case.
    QTest::newRow("partly paid any case") << "pARTLY pAID" << int(Tone::Caution);
    QTest::newRow("overdue") << "Overdue" << int(Tone::Alert);
    QTest::newRow("partially returned") << "Partially Returned" << int(Tone::Warning);
    QTest::newRow("returned") << "Returned" << int(Tone::Accent);
    QTest::newRow("missing") << QString() << int(Tone::Subdued);
    QTest::newRow("other") << "Draft" << int(Tone::Subdued);
}

void TestInvoiceFigures::statusTone()
{
    QFETCH(QString, status);
    QFETCH(int, tone);
    QCOMPARE(int(InvoiceFigures::statusTone(status)), tone);
}

// The fiscal column stands for both the flag and the presence of content. The placeholder column
// marks rows where the content is made up of an empty taxDetails because a code shows the invoice
// to be fiscal but main_content is of no use.
void TestInvoiceFigures::efrisFallbacks_data()
{
    QTest::addColumn<QJsonObject>("invoice");
    QTest::addColumn<bool>("fiscal");
    QTest::addColumn<bool>("placeholder");
    QTest::addColumn<int>("logLines");
    QTest::newRow("empty object text with FDN") << obj(R"({"main_content":"{}","fiscal_document_number":"FDN1"})")
                                               << true << true << 0;
    // A list is valid JSON but not an object, so it is logged like a parse failure. The empty
    // object in the row above is not logged.
    QTest::newRow("list text with FDN") << obj(R"({"main_content":"[1,2]","fiscal_document_number":"FDN1"})") << true
                                        << true << 1;
    QTest::newRow("bad JSON with QR") << obj(R"({"main_content":"{oops","qr_code":"https://x"})") << true << true << 1;
    // Same broken text as above but without a code: the failure is still logged, and the invoice
    // does not count as fiscal.
    QTest::newRow("bad JSON alone") << obj(R"({"main_content":"{oops"})") << false << false << 1;
    QTest::newRow("nothing fiscal") << obj(R"({"qr_code":""})") << false << false << 0;
    // Numbers and lists in the code fields are ignored rather than converted to text; otherwise -1
    // would make the invoice fiscal.
    QTest::newRow("codes that are not text")
        << obj(R"({"fiscal_document_number":-1,"antifake_code":1e30,"qr_code":[1]})") << false << false << 0;
    QTest::newRow("content object") << obj(R"({"main_content":{"summary":{"grossAmount":118}}})") << true << false
                                    << 0;
    QTest::newRow("content text") << obj(R"({"main_content":"{\"taxDetails\":[]}"})") << true << false << 0;
}

void TestInvoiceFigures::efrisFallbacks()
{
    QFETCH(QJsonObject, invoice);
    QFETCH(bool, fiscal);
    QFETCH(bool, placeholder);
    QFETCH(int, logLines);
    // Has to exist before parseEfrisData runs, so that the messages counted at the end are
    // captured.
    LogCapture log;
    const EfrisData e = parseEfrisData(invoice);
    QCOMPARE(e.hasEfrisData, fiscal);
    QCOMPARE(e.content.has_value(), fiscal);
    if (placeholder) {
        // Placeholder rows are also fiscal rows, and the check above leaves the test when there is
        // no content, so reading through e.content is valid here.
        QCOMPARE(e.content->keys(), QStringList{QStringLiteral("taxDetails")});
        QVERIFY(taxDetails(e).isEmpty());
    }
    QCOMPARE(log.lines().filter(QStringLiteral("Failed to parse EFRIS main_content: ")).size(), logLines);
}

void TestInvoiceFigures::taxRows_data()
{
    QTest::addColumn<QJsonObject>("content");
    QTest::addColumn<QString>("expected"); // rate:tax:gross:net:category per row, ";"-joined

    // The two goods at "0.18" merge into one row: net 1000 + 500 = 1500, tax 180 + 90 = 270, gross
    // 1770, with the category taken from the first. The third has neither tax nor category, which
    // gives 0 and "Standard".
    const char *goods = R"([{"taxRate":"0.18","total":"1000","tax":"180","goodsCategoryName":"Food"},
                            {"taxRate":"0.18","total":500,"tax":90},
                            {"taxRate":"0","total":"200"}])";
    QTest::newRow("goods grouped by rate text")
        << obj(QByteArray(R"({"goodsDetails":)").append(goods).append('}').constData())
        << "0.18:270:1770:1500:Food;0:0:200:200:Standard";
    QTest::newRow("taxDetails not a list falls to goods")
        << obj(QByteArray(R"({"taxDetails":{"a":1},"goodsDetails":)").append(goods).append('}').constData())
        << "0.18:270:1770:1500:Food;0:0:200:200:Standard";
    // Goods are grouped by the text of the rate, not by its value. "0.18" and "0.180" stay two
    // rows even though both print as 0.18.
    QTest::newRow("rate texts differ in writing")
        << obj(R"({"goodsDetails":[{"taxRate":"0.18","total":1,"tax":1},{"taxRate":"0.180","total":1,"tax":1}]})")
        << "0.18:1:2:1:Standard;0.18:1:2:1:Standard";
    QTest::newRow("a category name that is not text reads as missing")
        << obj(R"({"goodsDetails":[{"taxRate":"0.18","total":1,"tax":1,"goodsCategoryName":-1}]})")
        << "0.18:1:2:1:Standard";
    // A taxDetails list takes precedence over the goods and its figures are passed on as they are,
    // so the goods line of 5 leaves no trace.
    QTest::newRow("taxDetails list as given")
        << obj(R"({"taxDetails":[{"taxCategory":"A","taxRate":"0.18","taxAmount":"18","grossAmount":118,"netAmount":100}],
                   "goodsDetails":[{"taxRate":"0","total":5}]})")
        << "0.18:18:118:100:A";
    QTest::newRow("summary zero") << obj(R"({"summary":{"taxAmount":0,"grossAmount":"0","netAmount":0}})") << "";
    // One non-zero figure in the summary is enough for a row, with rate 0.18 and "Standard" filled
    // in. Tax and net stay 0 and are not worked out from the 118.
    QTest::newRow("summary gross only") << obj(R"({"summary":{"grossAmount":"118"}})") << "0.18:0:118:0:Standard";
    QTest::newRow("nothing usable") << obj(R"({"buyerDetails":{}})") << "";
}

void TestInvoiceFigures::taxRows()
{
    QFETCH(QJsonObject, content);
    QFETCH(QString, expected);
    EfrisData e;
    e.content = content;
    e.hasEfrisData = true;
    QStringList rows;
    // The category is filled in last, so a percent sign in its text cannot be taken for one of the
    // place markers. Numbers are printed with six significant digits, so larger figures in new
    // rows would come out in exponent form.
    for (const TaxDetail &t : taxDetails(e))
        rows << QStringLiteral("%1:%2:%3:%4:%5")
                    .arg(t.taxRate)
                    .arg(t.taxAmount)
                    .arg(t.grossAmount)
                    .arg(t.netAmount)
                    .arg(t.taxCategory);
    QCOMPARE(rows.join(u';'), expected);
}

void TestInvoiceFigures::headline()
{
    const QJsonObject invoice =
        obj(R"({"grand_total":1180,"main_content":{"taxDetails":[
                {"taxRate":"0.18","taxAmount":"180","grossAmount":"1180","netAmount":"1000"},
                {"taxRate":"0","taxAmount":0,"grossAmount":50,"netAmount":50}]}})");
    // The strip is expected to hold the figures of the first row, not sums over both rows, which
    // would be 1230 gross and 1050 net. The label turns the rate 0.18 into 18%.
    const FiscalHeadline h = fiscalHeadline(invoice, parseEfrisData(invoice));
    QVERIFY(h.showTaxStrip);
    QCOMPARE(h.vatLabel, QStringLiteral("VAT (18%)"));
    QCOMPARE(h.stripGross, 1180.0);
    QCOMPARE(h.stripTax, 180.0);
    QCOMPARE(h.stripNet, 1000.0);
    QCOMPARE(h.net, 1000.0);

    // Fiscal without rows: the sidebar falls back to the invoice total.
    const QJsonObject bare = obj(R"({"grand_total":"2500","antifake_code":"123"})");
    // The antifake code alone makes this invoice fiscal, with content that has no tax rows. Gross
    // comes from the total given as text, and with a VAT of 0 the net is the same 2500.
    const FiscalHeadline b = fiscalHeadline(bare, parseEfrisData(bare));
    QVERIFY(!b.showTaxStrip);
    QCOMPARE(b.gross, 2500.0);
    QCOMPARE(b.vat, 0.0);
    QCOMPARE(b.net, 2500.0);
}

void TestInvoiceFigures::buyerDetailsDefaultToEmptyTexts()
{
    const QJsonObject withBuyer = obj(R"({"main_content":{"buyerDetails":{"buyerNinBrn":"1000023"}}})");
    QCOMPARE(buyerDetails(parseEfrisData(withBuyer)).value(QLatin1String("buyerNinBrn")).toString(),
             QStringLiteral("1000023"));
    const QJsonObject none = buyerDetails(EfrisData{});
    // Without content the four keys are still there. The size has to be checked, because
    // toString() on a missing key gives an empty text too and the next line would pass without
    // them.
    QCOMPARE(none.size(), 4);
    QCOMPARE(none.value(QLatin1String("buyerNinBrn")).toString(), QString());
}

// Runs without a GUI application, so nothing here may depend on widgets or a display.
QTEST_GUILESS_MAIN(TestInvoiceFigures)
#include "tst_InvoiceFigures.moc"
