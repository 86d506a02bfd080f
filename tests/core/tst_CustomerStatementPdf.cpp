/*
 * Builds customer statements from fixed figures, renders them to PDF, reads the text back and
 * compares it with the expected lines. Each test slot gets its document from the free helpers and
 * passes it to textOf, which waits for the bytes and has PdfTools write and read the file. Qt Test
 * runs initTestCase first, and a skip there skips the remaining tests, so they can count on a
 * valid directory and the PDF tools.
 */
#include "core/accounts/CustomerStatementPdf.h"

#include "PdfTools.h"
#include "TestDocumentColours.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <qcorotask.h>

namespace {


// The balance is passed in, not worked out from debit and credit, so a caller must supply figures
// that agree. Every row carries the same date and a cost centre, which lets a test check that the
// cost centre stays off the page.
StatementLedgerRow row(const QString &no, double debit, double credit, double balance,
                       const QString &remarks = {}, const QString &type = QStringLiteral("Sales Invoice"))
{
    StatementLedgerRow r;
    r.date = QStringLiteral("2025-01-15");
    r.voucherType = type;
    r.voucherNo = no;
    r.remarks = remarks;
    r.costCenter = QStringLiteral("Main - L");
    r.debit = debit;
    r.credit = credit;
    r.balance = balance;
    return r;
}

// The 2750 and 1250 stay fixed whatever the rows hold, which is why a statement without rows still
// closes at -2,750.
CustomerStatementPdf statement(QList<StatementLedgerRow> rows, double opening = 4000, double outstanding = 0)
{
    return CustomerStatementPdf(QStringLiteral("Zed Kiosk"), QDateTime(QDate(2025, 1, 1), QTime(0, 0)),
                                QDateTime(QDate(2025, 1, 31), QTime(23, 59, 59)), opening, 2750, 0, 1250,
                                std::move(rows), outstanding, QDate(2025, 2, 3), TestDocumentColours::make());
}

} // namespace

class TestCustomerStatementPdf : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void onePageStatement();
    void emptyStatement();
    void multiPageTable();

private:
    // Writes the document and gives pdftotext's lines (blanks collapsed) and the page count.
    QStringList textOf(const CustomerStatementPdf &pdf, const QString &name, int *pages = nullptr, QSizeF *size = nullptr);
    // Holds the PDFs and removes them when the test object goes. Each test passes its own file
    // name, so one output does not overwrite another.
    QTemporaryDir m_dir;
};

void TestCustomerStatementPdf::initTestCase()
{
    QVERIFY(m_dir.isValid());
    if (!PdfTools::available())
        QSKIP("poppler-utils is not installed (scripts/install-deps installs it)");
}

QStringList TestCustomerStatementPdf::textOf(const CustomerStatementPdf &pdf, const QString &name, int *pages, QSizeF *size)
{
    // waitFor runs an event loop until the coroutine from generate() finishes, so the slots can
    // stay plain functions.
    return PdfTools::writeAndRead(m_dir.filePath(name), QCoro::waitFor(pdf.generate()), pages, size);
}

void TestCustomerStatementPdf::onePageStatement()
{
    int pages = 0;
    QSizeF size;
    const QStringList lines = textOf(statement({row(QStringLiteral("SINV-0001"), 0, 1250, 2750, QStringLiteral("Paid at counter")),
                                                row(QStringLiteral("SINV-0002"), 500, 0, 3250, QStringLiteral("null"))},
                                               4000, 0),
                                     QStringLiteral("one.pdf"), &pages, &size);
    QCOMPARE(pages, 1);
    // A4 in points, 210 x 297 mm at 72 points per inch, with less than one point of rounding
    // allowed.
    QVERIFY2(qAbs(size.width() - 595.28) < 1 && qAbs(size.height() - 841.89) < 1, qPrintable(QString::number(size.width())));
    const QString all = lines.join(u'\n');
    for (const QString &expected :
         {QStringLiteral("CUSTOMER STATEMENT"), QStringLiteral("Statement Period: Statement Date:"),
          QStringLiteral("01 Jan 2025 - 31 Jan 2025 03 Feb 2025"), QStringLiteral("Customer Name: Zed Kiosk"),
          QStringLiteral("Opening Balance: UGX 4,000"), QStringLiteral("Total Payments: UGX 1,250"),
          QStringLiteral("Outstanding Amount: UGX 0"), QStringLiteral("DATE VOUCHER TYPE VOUCHER NO DEBIT CREDIT BALANCE"),
          QStringLiteral("OPENING BALANCE -4,000"),
          // An empty DEBIT cell, the credit, then the owed balance with its leading minus.
          QStringLiteral("15/01/25 Sales Invoice SINV-0001 1,250 -2,750"), QStringLiteral("Paid at counter"),
          QStringLiteral("15/01/25 Sales Invoice SINV-0002 500 -3,250"), QStringLiteral("TOTALS 500 1,250"),
          QStringLiteral("CLOSING BALANCE -2,750"), QStringLiteral("UGX 0"),
          QStringLiteral("This statement is a summary of your account activity. Please review carefully."),
          QStringLiteral("Page 1 of 1")})
        QVERIFY2(lines.contains(expected) || all.contains(expected), qPrintable(expected + QStringLiteral("\n---\n") + all));
    // The second row's remarks are the literal word "null", which must be left out like an empty
    // remark.
    QVERIFY(!all.contains(QStringLiteral("null")));
    QVERIFY(!all.contains(QStringLiteral("Main - L"))); // the cost centre is not printed
}

void TestCustomerStatementPdf::emptyStatement()
{
    int pages = 0;
    // The summary keeps the opening sign while the table turns it round: -1234 gives "UGX -1,234"
    // above and "1,234" in the table. An outstanding 300 is printed as -300.
    const QStringList lines = textOf(statement({}, -1234, 300), QStringLiteral("empty.pdf"), &pages);
    QCOMPARE(pages, 1);
    for (const QString &expected : {QStringLiteral("Opening Balance: UGX -1,234"), QStringLiteral("OPENING BALANCE 1,234"),
                                    QStringLiteral("TOTALS 0 0"), QStringLiteral("CLOSING BALANCE -2,750"),
                                    QStringLiteral("Outstanding Amount: UGX -300"), QStringLiteral("Page 1 of 1")})
        QVERIFY2(lines.contains(expected), qPrintable(expected + QStringLiteral("\n---\n") + lines.join(u'\n')));
}

void TestCustomerStatementPdf::multiPageTable()
{
    QList<StatementLedgerRow> rows;
    // Every third row has a remark, so row heights differ across page breaks. The debits add up to
    // 120 x 100 = 12,000.
    for (int i = 1; i <= 120; ++i)
        rows << row(QStringLiteral("SINV-%1").arg(i, 4, 10, QChar(u'0')), 100, 0, 4000 + 100 * i,
                    i % 3 ? QString() : QStringLiteral("Remark %1").arg(i), QStringLiteral("Payment Entry"));
    int pages = 0;
    const QStringList lines = textOf(statement(rows), QStringLiteral("many.pdf"), &pages);
    QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
    // The column header is printed once for the whole table, not again on later pages.
    QCOMPARE(lines.count(QStringLiteral("DATE VOUCHER TYPE VOUCHER NO DEBIT CREDIT BALANCE")), 1);
    for (int n = 1; n <= pages; ++n)
        QVERIFY(lines.contains(QStringLiteral("Page %1 of %2").arg(n).arg(pages)));
    QCOMPARE(lines.count(QStringLiteral("CUSTOMER SUMMARY")), 1);
    // Every row made it, in order, and the totals come after the last.
    int last = -1;
    for (int i = 1; i <= 120; ++i) {
        const QString no = QStringLiteral("SINV-%1").arg(i, 4, 10, QChar(u'0'));
        const auto it = std::find_if(lines.begin(), lines.end(), [&](const QString &l) { return l.contains(no); });
        QVERIFY2(it != lines.end(), qPrintable(no));
        // Strictly greater, so two vouchers sharing one line would fail too.
        QVERIFY(int(it - lines.begin()) > last);
        last = int(it - lines.begin());
    }
    // A missing totals line gives -1, which fails as well because last is at least 0 here.
    QVERIFY(lines.indexOf(QStringLiteral("TOTALS 12,000 0")) > last);
}

QTEST_MAIN(TestCustomerStatementPdf)
#include "tst_CustomerStatementPdf.moc"
