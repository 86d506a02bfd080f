/*
 * Renders SalesSummaryDocument to a PDF and checks the text read back from it, so the tests see
 * what a reader of the page would see. ownView supplies a small set of inputs, which the tests
 * change before they build the document. textOf then writes the file into a temporary folder and
 * returns its lines, in which a table row is one line with single blanks between the cells.
 * Expected texts therefore depend on the column order as well as on the values.
 */
#include "core/reports/SalesSummaryDocument.h"
#include "core/format/Json.h"

#include "PdfTools.h"
#include "TestDocumentColours.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A fixed time, because it is printed in the heading and the current time would make that line
// unpredictable.
const QDateTime kGenerated(QDate(2025, 1, 12), QTime(9, 30));


QList<QJsonObject> list(const char *json)
{
    QList<QJsonObject> out;
    for (const QJsonValue &v : QJsonDocument::fromJson(QByteArray(json)).array())
        out.append(v.toObject());
    return out;
}

SalesRecordList records(const QList<QJsonObject> &maps)
{
    return SalesRecordList(maps.cbegin(), maps.cend());
}

// One user and one week. The key in the map must equal the user's e-mail, or the document would
// find no invoices for that user.
SalesSummaryInputs ownView(const QList<QJsonObject> &invoices)
{
    SalesSummaryInputs in;
    in.startDate = QDateTime(QDate(2025, 1, 5), QTime(0, 0));
    in.endDate = QDateTime(QDate(2025, 1, 11), QTime(23, 59, 59));
    in.users = list(R"([{"email": "ann@shop.test", "full_name": "Ann Mukasa"}])");
    in.invoicesByUser[QStringLiteral("ann@shop.test")] = records(invoices);
    in.isTeamView = false;
    return in;
}

// These add up to 2000 - 500 + 1234567 = 1236067 with 234567 outstanding, so 1001500 is paid, or
// 81.0%. The second lacks a customer and the third a number, date and status, to bring out the
// fallback texts.
const char *kAnnInvoices = R"([
    {"name": "SINV-0001", "customer": "Zed Kiosk", "posting_date": "2025-01-05", "status": "Paid",
     "grand_total": 2000, "outstanding_amount": 0},
    {"name": "SINV-0002", "posting_date": "2025-01-06", "status": "Return", "grand_total": -500,
     "return_against": "SINV-0001"},
    {"customer": "Walk-in", "grand_total": 1234567, "outstanding_amount": 234567}
])";

} // namespace

class TestSalesSummaryPdf : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void ownViewPage();
    void ownViewWithoutInvoices();
    void teamViewEndsWithUserTable();
    void longListContinuesOnFurtherPages();
    void voidedInvoiceIsMarkedAndLeftOut();
    void namesThatAreNotTextAreNotPrinted_data();
    void namesThatAreNotTextAreNotPrinted();

private:
    // Writes the document; pdftotext's lines (blanks collapsed), the page count and size.
    QStringList textOf(const SalesSummaryDocument &doc, const QString &name, int *pages = nullptr, QSizeF *size = nullptr);
    // Removed with its files when the test object is destroyed. A file name used again, as for the
    // rows of a data-driven test, replaces the earlier file.
    QTemporaryDir m_dir;
};

// Qt Test runs this before the other tests, and a skip here skips all of them.
void TestSalesSummaryPdf::initTestCase()
{
    QVERIFY(m_dir.isValid());
    if (!PdfTools::available())
        QSKIP("poppler-utils is not installed (scripts/install-deps installs it)");
}

QStringList TestSalesSummaryPdf::textOf(const SalesSummaryDocument &doc, const QString &name, int *pages, QSizeF *size)
{
    return PdfTools::writeAndRead(m_dir.filePath(name), doc.toPdf(), pages, size);
}

void TestSalesSummaryPdf::ownViewPage()
{
    int pages = 0;
    QSizeF size;
    const SalesSummaryDocument doc(ownView(list(kAnnInvoices)), kGenerated, TestDocumentColours::make());
    const QStringList lines = textOf(doc, QStringLiteral("own.pdf"), &pages, &size);
    QCOMPARE(pages, 1);
    // A4 in points, with a tolerance of one point for rounding.
    QVERIFY2(qAbs(size.width() - 595.28) < 1 && qAbs(size.height() - 841.89) < 1, qPrintable(QString::number(size.width())));
    const QString all = lines.join(u'\n');
    for (const QString &expected :
         {QStringLiteral("SALES SUMMARY REPORT"),
          QStringLiteral("Period: Jan 05, 2025 - Jan 11, 2025 Generated: Jan 12, 2025 09:30"),
          QStringLiteral("Total Sales Total Paid Total Credit Invoices"),
          QStringLiteral("UGX 1,236,067 UGX 1,001,500 UGX 234,567 3"), QStringLiteral("SALES BREAKDOWN BY USER"),
          QStringLiteral("User Invoices Total Sales Paid Credit Payment %"),
          QStringLiteral("Ann Mukasa 3 UGX 1,236,067 UGX 1,001,500 UGX 234,567 81.0%"),
          QStringLiteral("User: Ann Mukasa"), QStringLiteral("Invoice No Customer Date Status Amount"),
          QStringLiteral("SINV-0001 Zed Kiosk 05 Jan 2025 Paid UGX 2,000"),
          // A return prints its negative amount and the status as derived; absent texts fall back.
          QStringLiteral("SINV-0002 Unknown 06 Jan 2025 Return UGX -500"),
          QStringLiteral("N/A Walk-in N/A Unknown UGX 1,234,567")})
        QVERIFY2(lines.contains(expected), qPrintable(expected + QStringLiteral("\n---\n") + all));
    // The document's own count must agree with the pages found in the file.
    QCOMPARE(doc.pageCount(), 1);
    QCOMPARE(lines.last(), QStringLiteral("Page 1 of 1"));
}

void TestSalesSummaryPdf::ownViewWithoutInvoices()
{
    const QStringList lines = textOf(SalesSummaryDocument(ownView({}), kGenerated, TestDocumentColours::make()), QStringLiteral("empty.pdf"));
    const QString all = lines.join(u'\n');
    // The user keeps a row of zeros in the breakdown, with 0.0% where there is nothing to divide
    // by; only the section with the invoice list is left out.
    QVERIFY2(lines.contains(QStringLiteral("Ann Mukasa 0 UGX 0 UGX 0 UGX 0 0.0%")), qPrintable(all));
    QVERIFY(!all.contains(QStringLiteral("User: ")));
    QVERIFY(!all.contains(QStringLiteral("Invoice No")));
}

void TestSalesSummaryPdf::teamViewEndsWithUserTable()
{
    SalesSummaryInputs in = ownView(list(kAnnInvoices));
    in.isTeamView = true;
    // This user has no full name, so the row shows the part of the e-mail before the at sign.
    in.users.append(QJsonDocument::fromJson(R"({"email": "bob@shop.test"})").object());
    in.invoicesByUser[QStringLiteral("bob@shop.test")] = records(list(R"([{"name": "SINV-0100", "grand_total": 12000}])"));
    const QStringList lines = textOf(SalesSummaryDocument(in, kGenerated, TestDocumentColours::make()), QStringLiteral("team.pdf"));
    const QString all = lines.join(u'\n');
    QVERIFY2(lines.contains(QStringLiteral("bob 1 UGX 12,000 UGX 12,000 UGX 0 100.0%")), qPrintable(all));
    QCOMPARE(lines.last(), QStringLiteral("Page 1 of 1"));
    // The footer is the last line, so the one before it must be the last user row: nothing follows
    // the table in the team view.
    QVERIFY(lines.at(lines.size() - 2).startsWith(QStringLiteral("bob ")));
    QVERIFY(!all.contains(QStringLiteral("Invoice No")));
    QVERIFY(!all.contains(QStringLiteral("SINV-0100")));

    // No users: the header row alone and zero figures.
    in.users.clear();
    const QStringList none = textOf(SalesSummaryDocument(in, kGenerated, TestDocumentColours::make()), QStringLiteral("none.pdf"));
    QCOMPARE(none.at(none.size() - 2), QStringLiteral("User Invoices Total Sales Paid Credit Payment %"));
    // The three are total, paid and credit. The map still holds invoices, but without listed users
    // none of them count.
    QVERIFY2(none.join(u'\n').count(QStringLiteral("UGX 0")) == 3, qPrintable(none.join(u'\n')));
}

void TestSalesSummaryPdf::longListContinuesOnFurtherPages()
{
    QList<QJsonObject> invoices;
    for (int i = 1; i <= 120; ++i) {
        QJsonObject o;
        // Padding to four digits keeps one number from being the start of another, which the count
        // of each name below relies on.
        o.insert(QStringLiteral("name"), QStringLiteral("SINV-%1").arg(i, 4, 10, QLatin1Char('0')));
        o.insert(QStringLiteral("grand_total"), 100);
        invoices.append(o);
    }
    int pages = 0;
    const SalesSummaryDocument doc(ownView(invoices), kGenerated, TestDocumentColours::make());
    const QStringList lines = textOf(doc, QStringLiteral("long.pdf"), &pages);
    // With three or more pages there is one that is neither first nor last, so the repeated header
    // and the footer are tested there as well.
    QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
    QCOMPARE(doc.pageCount(), pages);
    const QString all = lines.join(u'\n');
    // Every row is printed once, in order.
    int last = 0;
    for (int i = 1; i <= 120; ++i) {
        const QString name = QStringLiteral("SINV-%1").arg(i, 4, 10, QLatin1Char('0'));
        QCOMPARE(all.count(name + u' '), 1);
        const int at = int(all.indexOf(name));
        // Starting from 0 also requires some text before the first invoice, which the headings
        // provide.
        QVERIFY(at > last);
        last = at;
    }
    // Each page says where it stands; a continued table repeats its header.
    for (int n = 1; n <= pages; ++n)
        QVERIFY2(lines.contains(QStringLiteral("Page %1 of %2").arg(n).arg(pages)), qPrintable(all));
    QCOMPARE(lines.last(), QStringLiteral("Page %1 of %1").arg(pages));
    // One header per page, the first included: the list begins on page one and still has a part on
    // the last page.
    QCOMPARE(all.count(QStringLiteral("Invoice No Customer Date Status Amount")), pages);
    QVERIFY(!all.contains(QStringLiteral("could not be shown")));
}

// The values are valid JSON but not strings. Each must be treated as if the field were missing,
// and not be turned into text.
void TestSalesSummaryPdf::namesThatAreNotTextAreNotPrinted_data()
{
    QTest::addColumn<QJsonValue>("odd"); // as an invoice's number, customer and status, and the user's name
    QTest::newRow("negative number") << QJsonValue(-1);
    QTest::newRow("whole number") << QJsonValue(135600);
    QTest::newRow("flag") << QJsonValue(true);
    QTest::newRow("list") << QJsonValue(QJsonArray{QStringLiteral("ACC-SINV-2026-00006")});
}

void TestSalesSummaryPdf::namesThatAreNotTextAreNotPrinted()
{
    QFETCH(QJsonValue, odd);
    QJsonObject invoice{{"posting_date", "2025-01-05"}, {"grand_total", 2000}, {"outstanding_amount", 0}};
    // The same value goes into all three text fields, and below into the user's name, so one page
    // covers every place.
    for (const char *key : {"name", "customer", "status"})
        invoice.insert(QLatin1String(key), odd);
    SalesSummaryInputs in = ownView({invoice});
    in.users.first().insert(QStringLiteral("full_name"), odd);
    const QStringList lines = textOf(SalesSummaryDocument(in, kGenerated, TestDocumentColours::make()), QStringLiteral("odd.pdf"));
    const QString all = lines.join(u'\n');
    // Each prints what it prints when it is missing: the name falls back on the e-mail.
    for (const QString &expected : {QStringLiteral("ann 1 UGX 2,000 UGX 2,000 UGX 0 100.0%"), QStringLiteral("User: ann"),
                                    QStringLiteral("N/A Unknown 05 Jan 2025 Unknown UGX 2,000")})
        QVERIFY2(lines.contains(expected), qPrintable(expected + QStringLiteral("\n---\n") + all));
    // The value must not appear anywhere on the page. A new row therefore needs a value whose text
    // the page does not print for another reason, as it does the invoice count 1.
    QVERIFY2(!all.contains(Json::anyText(odd)), qPrintable(all));
}

void TestSalesSummaryPdf::voidedInvoiceIsMarkedAndLeftOut()
{
    QList<QJsonObject> invoices = list(kAnnInvoices);
    // Placed between two invoices that count, so the figures must skip it while the list still
    // prints it.
    invoices.insert(1, QJsonObject{{"name", "ACC-SINV-2026-00006"}, {"customer", "Zed Kiosk"}, {"posting_date", "2025-01-05"},
                                   {"status", "Cancelled"}, {"grand_total", 135600}, {"outstanding_amount", 0}});
    const QStringList lines =
        textOf(SalesSummaryDocument(ownView(invoices), kGenerated, TestDocumentColours::make()), QStringLiteral("void.pdf"));
    // Used for counting and for messages. The search below joins the lines with blanks instead, so
    // a text that wraps onto a second line is still found.
    const QString all = lines.join(u'\n');
    // The figures leave it out and say what the count holds; its row says it is not counted.
    for (const QString &expected :
         {QStringLiteral("UGX 1,236,067 UGX 1,001,500 UGX 234,567 3"), QStringLiteral("incl. 1 return, 1 cancelled not counted"),
          QStringLiteral("Ann Mukasa 3 UGX 1,236,067 UGX 1,001,500 UGX 234,567 81.0%"),
          QStringLiteral("ACC-SINV-2026-00006 Zed Kiosk 05 Jan 2025 Cancelled UGX 135,600"), QStringLiteral("(not counted)")})
        QVERIFY2(lines.join(u' ').contains(expected), qPrintable(expected + QStringLiteral("\n---\n") + all));
    // Once in the note under the count and once at the invoice's row.
    QCOMPARE(all.count(QStringLiteral("not counted")), 2);
    const qsizetype row = lines.indexOf(QStringLiteral("ACC-SINV-2026-00006 Zed Kiosk 05 Jan 2025 Cancelled UGX 135,600"));
    // The marker must come directly below its own row, or it could be read as belonging to another
    // invoice.
    QVERIFY2(row >= 0 && lines.at(row + 1) == QStringLiteral("(not counted)"), qPrintable(all));
}

// Unlike the guiless main of the other two tests, this one can create a GUI application object,
// which Qt's font classes need.
QTEST_MAIN(TestSalesSummaryPdf)
#include "tst_SalesSummaryPdf.moc"
