/*
 * Renders supplier statements to PDF, reads the text back and compares it with the expected lines.
 * Each test builds ledger rows with row(), passes them to a SupplierStatementPdf and waits for its
 * asynchronous generate(); textOf() then hands the bytes to PdfTools, which returns the text lines
 * and, on request, the page count and page size. The files go to one temporary directory shared by
 * the tests, and a manual clock fixes the statement date. initTestCase() must pass first, because
 * a failure or a skip there keeps Qt Test from running the other slots.
 */
#include "core/accounts/SupplierStatementPdf.h"

#include "ManualClock.h"
#include "PdfTools.h"
#include "TestDocumentColours.h"

#include <QTemporaryDir>
#include <QtTest>
#include <qcorotask.h>
#include <stdexcept>

namespace {

SupplierLedgerRow row(const QString &date, const QString &type, const QString &reference, double debit, double credit,
                      double balance, const QString &remarks = {})
{
    // The balance is stored as given and not worked out from debit and credit, so each test must
    // supply a running balance that fits its rows.
    SupplierLedgerRow r;
    r.date = date;
    r.type = type;
    r.reference = reference;
    r.debit = debit;
    r.credit = credit;
    r.balance = balance;
    r.remarks = remarks;
    return r;
}

// What the caller sees of a failed generate(): its message, or "" on success.
QCoro::Task<QString> failureOf(const SupplierStatementPdf &pdf)
{
    // This coroutine keeps only a reference to the statement, so the caller must keep that object
    // alive until the task has finished.
    QString message;
    try {
        // The await has to stand inside the try block: an exception thrown in generate() is
        // rethrown here, when its result is taken. The bytes themselves are not needed.
        QByteArray bytes = co_await pdf.generate();
    } catch (const std::runtime_error &e) {
        // The text is copied into a QString because the exception object is gone once the handler
        // ends. Exceptions of types not derived from std::runtime_error pass through to whoever
        // waits on the task.
        message = QString::fromUtf8(e.what());
    }
    co_return message;
}

// The period runs to the last second of 31 January; the statement prints just the two dates, "01
// Jan 2025 - 31 Jan 2025".
const DateRange kJanuary{QDateTime(QDate(2025, 1, 1), QTime(0, 0)), QDateTime(QDate(2025, 1, 31), QTime(23, 59, 59))};

} // namespace

class TestSupplierStatementPdf : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void onePageStatement();
    void closingBalance_data();
    void closingBalance();
    void multiPageTable();
    void rowTallerThanPageFails();
    void drawsWithBundledFontsOnly();

private:
    // pages and size are optional results; a test that leaves them out passes null pointers on to
    // PdfTools.
    QStringList textOf(const SupplierStatementPdf &pdf, const QString &name, int *pages = nullptr, QSizeF *size = nullptr);
    QTemporaryDir m_dir;
    // Read as the statement date, this prints "03 Feb 2025", whatever day the test runs.
    ManualClock m_clock{QDateTime(QDate(2025, 2, 3), QTime(9, 30))};
};

void TestSupplierStatementPdf::initTestCase()
{
    QVERIFY(m_dir.isValid());
    if (!PdfTools::available())
        QSKIP("poppler-utils is not installed (scripts/install-deps installs it)");
}

QStringList TestSupplierStatementPdf::textOf(const SupplierStatementPdf &pdf, const QString &name, int *pages, QSizeF *size)
{
    // waitFor() runs an event loop until the coroutine is done, which turns the asynchronous call
    // into a plain one for the tests.
    return PdfTools::writeAndRead(m_dir.filePath(name), QCoro::waitFor(pdf.generate()), pages, size);
}

void TestSupplierStatementPdf::onePageStatement()
{
    // The balances follow previous + debit - credit from the opening -2000: -2000 - 5000 = -7000,
    // then -7000 + 3000 = -4000. The last two rows hold odd input and leave the balance at -4000.
    const QList<SupplierLedgerRow> rows = {
        row(QStringLiteral("2025-01-05"), QStringLiteral("PURCHASE INVOICE"), QStringLiteral("PINV-0001"), 0, 5000, -7000),
        row(QStringLiteral("2025-01-06"), QStringLiteral("PAYMENT ENTRY (Cash)"), QStringLiteral("Against PINV-0001"), 3000,
            0, -4000, QStringLiteral("Paid at the door")),
        row(QStringLiteral("not a date"), QStringLiteral("PAYMENT ENTRY"), QStringLiteral("ACC-PAY-0002"), 0, 0, -4000,
            QStringLiteral("null")),
        row(QString(), QStringLiteral("PAYMENT ENTRY"), QStringLiteral("ACC-PAY-0003"), -50, 0, -4000),
    };
    int pages = 0;
    QSizeF size;
    // The four amounts are opening, closing, total purchases and total payments. The given
    // payments of 3000 differ on purpose from the debit sum of the rows, 3000 - 50 = 2950, so the
    // test can tell which figure is printed where.
    const QStringList lines = textOf(SupplierStatementPdf(QStringLiteral("Acme Supplies"), kJanuary, -2000, -4000, 5000,
                                                          3000, rows, m_clock, TestDocumentColours::make()),
                                     QStringLiteral("one.pdf"), &pages, &size);
    QCOMPARE(pages, 1);
    // This is A4 in points, 210 by 297 mm at 72 points to the inch, with less than one point of
    // tolerance for rounding.
    QVERIFY2(qAbs(size.width() - 595.28) < 1 && qAbs(size.height() - 841.89) < 1, qPrintable(QString::number(size.width())));
    const QString all = lines.join(u'\n');
    // contains() on the list compares whole lines, so a stray extra cell makes a match fail; the
    // order of the lines is not checked here. The long voucher type wraps, which puts "(Cash)" on
    // a second line together with the remark.
    for (const QString &expected :
         {QStringLiteral("SUPPLIER STATEMENT"), QStringLiteral("Statement Period: Statement Date:"),
          QStringLiteral("01 Jan 2025 - 31 Jan 2025 03 Feb 2025"), QStringLiteral("SUPPLIER SUMMARY"),
          QStringLiteral("Supplier Name: Acme Supplies"),
          // The summary prints the opening balance plainly, the table with the ledger's sign rule.
          QStringLiteral("Opening Balance: UGX -2,000"), QStringLiteral("Total Purchases: UGX 5,000"),
          QStringLiteral("Total Payments: UGX 3,000"), QStringLiteral("Outstanding Amount: UGX 4,000"),
          QStringLiteral("DATE VOUCHER TYPE VOUCHER NO / REMARKS DEBIT CREDIT BALANCE"),
          QStringLiteral("OPENING BALANCE 2,000"),
          QStringLiteral("05/01/25 PURCHASE INVOICE PINV-0001 5,000 7,000"),
          QStringLiteral("06/01/25 PAYMENT ENTRY Against PINV-0001 3,000 4,000"),
          QStringLiteral("(Cash) Paid at the door"),
          // An unreadable or missing date and a zero or negative amount leave their cells empty.
          QStringLiteral("PAYMENT ENTRY ACC-PAY-0002 4,000"), QStringLiteral("PAYMENT ENTRY ACC-PAY-0003 4,000"),
          // The sums come from the rows (the negative debit included), not from the totals given.
          QStringLiteral("TOTALS 2,950 5,000"), QStringLiteral("CLOSING BALANCE 4,000"),
          QStringLiteral("This statement is a summary of your account activity. Please review carefully."),
          QStringLiteral("Page 1 of 1")})
        QVERIFY2(lines.contains(expected), qPrintable(expected + QStringLiteral("\n---\n") + all));
    // The third row has the word "null" as its remark; it must count as no remark at all.
    QVERIFY(!all.contains(QStringLiteral("null")));
}

void TestSupplierStatementPdf::closingBalance_data()
{
    // A positive balance means the supplier owes money. The table and the outstanding amount print
    // the sign reversed, so 1500 becomes -1,500, while the opening balance in the summary keeps
    // its sign.
    QTest::addColumn<double>("opening");
    QTest::addColumn<double>("closing");
    QTest::addColumn<QStringList>("expected");
    // No rows: the table still has its heading, opening, totals and closing rows.
    QTest::newRow("supplier owes") << 2000.0 << 1500.0
                                   << QStringList{QStringLiteral("Opening Balance: UGX 2,000"), QStringLiteral("OPENING BALANCE -2,000"),
                                                  QStringLiteral("Outstanding Amount: UGX -1,500"), QStringLiteral("CLOSING BALANCE -1,500"),
                                                  QStringLiteral("UGX -1,500"), QStringLiteral("Note: Supplier owes you this amount")};
    QTest::newRow("owed to supplier") << -1500.0 << -1500.0
                                      << QStringList{QStringLiteral("Opening Balance: UGX -1,500"), QStringLiteral("OPENING BALANCE 1,500"),
                                                     QStringLiteral("Outstanding Amount: UGX 1,500"), QStringLiteral("CLOSING BALANCE 1,500"),
                                                     QStringLiteral("UGX 1,500"), QStringLiteral("Note: You owe the supplier this amount")};
    // Reversing the sign of 0.0 gives -0.0 in floating point, so this row also makes sure that no
    // "-0" is printed.
    QTest::newRow("settled") << 0.0 << 0.0
                             << QStringList{QStringLiteral("Opening Balance: UGX 0"), QStringLiteral("OPENING BALANCE 0"),
                                            QStringLiteral("Outstanding Amount: UGX 0"), QStringLiteral("CLOSING BALANCE 0"),
                                            QStringLiteral("UGX 0"), QStringLiteral("Note: Account is fully settled")};
}

void TestSupplierStatementPdf::closingBalance()
{
    QFETCH(double, opening);
    QFETCH(double, closing);
    QFETCH(QStringList, expected);
    int pages = 0;
    const QStringList lines = textOf(SupplierStatementPdf(QStringLiteral("Acme"), kJanuary, opening, closing, 0, 0, {}, m_clock, TestDocumentColours::make()),
                                     QStringLiteral("closing.pdf"), &pages);
    QCOMPARE(pages, 1);
    // With no rows both sums print as 0, although a zero amount in a ledger row leaves its cell
    // empty.
    expected << QStringLiteral("TOTALS 0 0") << QStringLiteral("Page 1 of 1");
    for (const QString &e : expected)
        QVERIFY2(lines.contains(e), qPrintable(e + QStringLiteral("\n---\n") + lines.join(u'\n')));
    // count() looks for equal lines, so the summary's "Outstanding Amount: UGX ..." is not
    // counted.
    QCOMPARE(lines.count(QStringLiteral("Outstanding Amount:")), 1); // the closing block's own label line
}

void TestSupplierStatementPdf::multiPageTable()
{
    QList<SupplierLedgerRow> rows;
    // The number is padded to four digits so that no reference is part of another: "PINV-1" would
    // also be found in "PINV-10". Every third row has a remark, which mixes rows of different
    // content across the page breaks.
    for (int i = 1; i <= 120; ++i)
        rows << row(QStringLiteral("2025-01-10"), QStringLiteral("PURCHASE INVOICE"),
                    QStringLiteral("PINV-%1").arg(i, 4, 10, QChar(u'0')), 0, 100, -100.0 * i,
                    i % 3 ? QString() : QStringLiteral("Remark %1").arg(i));
    int pages = 0;
    const QStringList lines = textOf(SupplierStatementPdf(QStringLiteral("Acme"), kJanuary, 0, -12000, 12000, 0, rows, m_clock, TestDocumentColours::make()),
                                     QStringLiteral("many.pdf"), &pages);
    QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
    // The column heading is printed once for the whole table and is not repeated on later pages.
    QCOMPARE(lines.count(QStringLiteral("DATE VOUCHER TYPE VOUCHER NO / REMARKS DEBIT CREDIT BALANCE")), 1);
    for (int n = 1; n <= pages; ++n)
        QVERIFY(lines.contains(QStringLiteral("Page %1 of %2").arg(n).arg(pages)));
    int last = -1;
    for (int i = 1; i <= 120; ++i) {
        const QString no = QStringLiteral("PINV-%1").arg(i, 4, 10, QChar(u'0'));
        const auto it = std::find_if(lines.begin(), lines.end(), [&](const QString &l) { return l.contains(no); });
        QVERIFY2(it != lines.end(), qPrintable(no));
        // The strict comparison demands ledger order and a line of its own for each invoice.
        QVERIFY(int(it - lines.begin()) > last);
        last = int(it - lines.begin());
    }
    // indexOf() gives -1 for a missing line, which also fails here because last is at least 0 by
    // now.
    QVERIFY(lines.indexOf(QStringLiteral("TOTALS 0 12,000")) > last);
    QVERIFY(lines.indexOf(QStringLiteral("Note: You owe the supplier this amount")) > last);
}

void TestSupplierStatementPdf::rowTallerThanPageFails()
{
    // A row that cannot fit on one page must not be cut off silently.
    const QString huge = QStringList(400, QStringLiteral("long remark")).join(u' ');
    // The remark of 800 words is the only unusual value. The statement is a named object because
    // failureOf() refers to it while it runs.
    const SupplierStatementPdf pdf(QStringLiteral("Acme"), kJanuary, 0, 0, 0, 0,
                                   {row(QStringLiteral("2025-01-10"), QStringLiteral("PAYMENT ENTRY"), QStringLiteral("P-1"), 1, 0,
                                        0, huge)},
                                   m_clock, TestDocumentColours::make());
    // Only the presence of a message is required, not its wording.
    QVERIFY(!QCoro::waitFor(failureOf(pdf)).isEmpty());
}

// The text must not depend on which fonts the machine has (a Helvetica
// stand-in such as Nimbus Sans changes what pdftotext reads): only the
// bundled face may be embedded.
void TestSupplierStatementPdf::drawsWithBundledFontsOnly()
{
    // Sixty rows carry the text over a page break, and the accented remarks need glyphs outside
    // ASCII, where a font fallback would be likely to show.
    QList<SupplierLedgerRow> rows;
    for (int i = 1; i <= 60; ++i)
        rows << row(QStringLiteral("2025-01-10"), QStringLiteral("PAYMENT ENTRY (Bank)"), QStringLiteral("PAY-%1").arg(i), 50, 0, 50.0 * i,
                    QStringLiteral("Ref café %1").arg(i));
    const QString path = m_dir.filePath(QStringLiteral("fonts.pdf"));
    // The temporary statement lives to the end of this full expression, so it outlasts the wait
    // for generate().
    QVERIFY(PdfTools::write(path, QCoro::waitFor(SupplierStatementPdf(QStringLiteral("Société Générale"), kJanuary, 0, 3000, 0,
                                                                         3000, rows, m_clock, TestDocumentColours::make())
                                                     .generate())));
    const QStringList fonts = PdfTools::fontNames(path);
    // Without this check an empty font list would let the loop below pass without testing
    // anything.
    QVERIFY(!fonts.isEmpty());
    for (const QString &f : fonts)
        QVERIFY2(f.startsWith(QLatin1String("Poppins")), qPrintable(fonts.join(u',')));
    const QStringList lines = PdfTools::lines(path);
    QVERIFY(lines.contains(QStringLiteral("Supplier Name: Société Générale")));
    const int pages = PdfTools::pageCount(path);
    QVERIFY(pages >= 2);
    for (int n = 1; n <= pages; ++n)
        QVERIFY(lines.contains(QStringLiteral("Page %1 of %2").arg(n).arg(pages)));
}

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_MAIN(TestSupplierStatementPdf)
#include "tst_SupplierStatementPdf.moc"
