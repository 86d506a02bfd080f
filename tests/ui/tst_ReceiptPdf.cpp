/*
 * Checks roll receipts at three points: the PDF written straight from a layout, the same document
 * sent through a print dialog, and what the screen reports after a print attempt. The PDF tests
 * build a layout from fixed sale and company data, write it into a shared temporary directory and
 * read it back with outside tools and a barcode reader, so they judge the page itself. The
 * reporting tests put a scripted printer and a recording notifier around ReceiptPrinting, then
 * compare its result, its messages and the print count it stores. initTestCase() runs first and
 * skips the whole class when pdftotext cannot be found.
 */
#define ZX_USE_UTF8
#include "PdfTools.h"
#include "FixedSession.h"
#include "ManualClock.h"
#include "RecordingNotifier.h"
#include "TestProfile.h"
#include "core/company/CompanyHolder.h"
#include "core/documents/PrintInvoice.h"
#include "core/documents/PrintReceipt.h"
#include "ui/widgets/PrintConfirmationDialog.h"
#include "ui/pos/ReceiptPrinting.h"
#include "ui/print/RollPrinters.h"
#include "core/storage/DatabaseHelper.h"
#include "ui/style/Tones.h"

#include <QDialog>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <ZXing/ReadBarcode.h>
#include <qcorotimer.h>
#include <qcorotask.h>

namespace {

// Serves as "now", passed to the document builders or through the manual clock, so the printed
// footer can be compared as fixed text. It lies one day after the date of fiscalSale(), so mixing
// up the sale date and the print date would show.
const QDateTime kPrintedAt(QDate(2026, 1, 15), QTime(10, 0));
// Repeats the fiscal number and the antifake code of fiscalSale(). The characters #, ?, & and =
// have to survive the way to paper and back unchanged.
const QString kQr = QStringLiteral(
    "https://efris.ura.go.ug/site_mobile/#/invoiceValidation?invoiceNo=325012345678&antiFakeCode=83920174655");

// The name, phone and slogan are looked up word for word in the printed lines, so a change here
// needs the same change in saleReceiptPdf().
CompanyInfo lakeside()
{
    CompanyInfo c;
    c.companyName = QStringLiteral("Lakeside Supermarket Ltd");
    c.address = QStringLiteral("Plot 12, Kampala Road");
    c.mobileNos = QStringLiteral("+256 700 123456");
    c.email = QStringLiteral("info@lakeside.test");
    c.slogan = QStringLiteral("Fresh every day");
    return c;
}

// The sums agree with each other: 2 x 5900 + 1 x 3500 = 15300, and 20000 paid leaves 4700 change.
// Keep them in step when editing, because the expected lines quote the total, the payment and the
// change. The accented names check that text beyond ASCII reaches the page.
PharmacyReceipt fiscalSale()
{
    PharmacyReceipt r;
    r.items = {ReceiptLine{QStringLiteral("Sugar 1kg"), 2, 5900, QStringLiteral("Kg")},
               ReceiptLine{QStringLiteral("Crème fraîche"), 1, 3500, QStringLiteral("Cup")}};
    r.customerName = QStringLiteral("José Müller");
    r.date = QDateTime(QDate(2026, 1, 14), QTime(9, 0));
    r.invoiceNumber = QStringLiteral("ACC-SINV-2026-00012");
    r.paidAmount = 20000;
    r.totalAmount = 15300;
    r.changeAmount = 4700;
    r.status = QStringLiteral("Paid");
    r.paymentMethod = QStringLiteral("Cash");
    r.servedBy = QStringLiteral("Demo Cashier");
    r.antifakeCode = QStringLiteral("83920174655");
    r.fiscalDocumentNumber = QStringLiteral("325012345678");
    r.qrCode = kQr;
    // The rate is a fraction: 0.18 of 10000 is 1800, and together they make the 11800 of the sugar
    // line. The exempt entry has no tax, so its last two values are both 3500, and it prints as
    // "VAT (0%)".
    r.taxDetails = QList<TaxDetail>{TaxDetail{QStringLiteral("Standard"), 0.18, 1800, 11800, 10000},
                                    TaxDetail{QStringLiteral("Exempt"), 0.0, 0, 3500, 3500}};
    // A remark that itself starts with digits and a colon is expected on paper whole, with nothing
    // cut off at the colon.
    r.remarks = QStringLiteral("1768467600000: late entry");
    return r;
}

using PdfTools::pageSizePt;
using PdfTools::run;

// Turns the PDF into a 300 dpi picture. With -singlefile the tool writes one page and adds no page
// number, so the result is found at pngBase plus ".png". If that file cannot be loaded the
// returned image is null.
QImage render(const QString &pdf, const QString &pngBase)
{
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, pngBase});
    return QImage(pngBase + QStringLiteral(".png"));
}

// Gives the raw bytes of the code rather than its text, so the comparison with the UTF-8 payload
// is exact. An image without a readable code gives an empty array.
QByteArray decodeQr(const QImage &image)
{
    // The reader is told to expect one brightness byte per pixel, hence the conversion. The view
    // only points into these pixels, so this image has to live until the reading is done.
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    // QImage pads each line to a multiple of four bytes: a page 827 pixels wide has lines of 828
    // bytes. Without the line length each row would be read one byte further off than the row
    // before.
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                static_cast<int>(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    if (!result.isValid())
        return QByteArray();
    // The bytes belong to the result. The QByteArray below copies them, so the returned value
    // stays good after the result is gone.
    const auto &bytes = result.bytes();
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// Matches part of a line, so a label and value are found even if other text shares their line.
bool hasLine(const QStringList &lines, const QString &needle)
{
    for (const QString &l : lines)
        if (l.contains(needle))
            return true;
    return false;
}

// The print dialog as a test answers it: accepted (printing to a PDF file) or cancelled.
class ScriptedPrintDialog final : public PrintDialogSeam
{
public:
    // Set before printing starts. With false the printer is left as it came and the caller gets
    // the refusal.
    bool accept = true;
    QString outputFile;
    int asked = 0;
    // Read before the answer is given, so it shows the name the document already had when the
    // dialog was asked.
    QString docName;

    // Finishes without suspending. Accepting only switches the caller's printer to PDF output and
    // names the file; the painting is left to the code under test, which is how its result ends up
    // in a readable file.
    QCoro::Task<bool> choosePrinter(QPrinter &printer, QPointer<QWidget>) override
    {
        ++asked;
        docName = printer.docName();
        if (accept) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(outputFile);
        }
        co_return accept;
    }
};

// A printer that answers as scripted and keeps what it was given.
class RecordingPrinter final : public DocumentPrinter
{
public:
    // Success by default, so a test that is not about the outcome need not set it.
    PrintOutcome answer = PrintOutcome::done();
    QList<QStringList> printed; // texts of each document, in order

    // Stores the document before giving the answer, whatever that answer is. A cancelled or failed
    // print therefore still leaves its texts in the list to be checked.
    QCoro::Task<PrintOutcome> print(RollLayout layout) override
    {
        QStringList texts;
        // Text operations are kept in their order in the layout and other kinds are passed over,
        // so these tests see words only.
        for (const auto &op : layout.ops())
            if (op.kind == RollLayout::Op::Kind::Text)
                texts << op.text;
        printed << texts;
        co_return answer;
    }
};

} // namespace

// Qt Test runs the private slots in the order of declaration, and repeats a slot that has a _data
// partner once for each row.
class TestReceiptPdf : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void saleReceiptPdf();
    void paymentReceiptPdf();
    void printDialogPaintsTheSameLayout();
    void printDialogCancelled();

    void printOutcomeIsReported_data();
    void printOutcomeIsReported();
    void reprintCountsOnlyWhatWasPrinted_data();
    void reprintCountsOnlyWhatWasPrinted();
    void printQuestion();
    void noNotificationAfterTheScreenIsGone();

private:
    // Shared by the tests and removed with this object. Each test writes under a file name of its
    // own, so a leftover from one cannot satisfy another.
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }
};

void TestReceiptPdf::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The tool counts as missing only if running it gave a null result and it is also not on the
    // search path. A skip at this point skips all tests of the class, including those that write
    // no PDF.
    if (run(QStringLiteral("pdftotext"), {QStringLiteral("-v")}).isNull() && QStandardPaths::findExecutable("pdftotext").isEmpty())
        QSKIP("poppler-utils is not installed (scripts/install-deps installs it)");
}

void TestReceiptPdf::saleReceiptPdf()
{
    const QString pdf = path(QStringLiteral("sale.pdf"));
    const RollLayout layout(PrintInvoice::buildDocument(fiscalSale(), lakeside(), kPrintedAt, Palette::documentColours()));
    QString error;
    QVERIFY2(layout.writePdf(pdf, &error), qPrintable(error));

    // 70 mm wide (PDF pages are whole points: 198 pt is 69.85 mm), as long as the content.
    const QSizeF size = pageSizePt(pdf);
    QVERIFY(size.isValid());
    // Points become millimetres by 25.4 / 72. A width of 198 pt gives 69.85 and 199 pt gives
    // 70.20, both within 0.3 of 70, while 197 pt gives 69.50 and fails.
    QVERIFY2(qAbs(size.width() * 25.4 / 72.0 - 70.0) < 0.3, qPrintable(QString::number(size.width())));
    // The page height is the layout's height rounded up to a whole point, so the end of the
    // content is not cut off.
    QCOMPARE(size.height(), std::ceil(layout.pageHeightPt()));
    // The comparison above would also hold for an almost empty receipt, since both sides would
    // shrink together. This bound catches that.
    QVERIFY(size.height() > 400);

    const QStringList lines = PdfTools::lines(pdf);
    for (const QString &expected :
         {QStringLiteral("Lakeside Supermarket Ltd"), QStringLiteral("Tel: +256 700 123456"),
          QStringLiteral("Served By:"), QStringLiteral("PAID"), QStringLiteral("SALES RECEIPT"),
          QStringLiteral("Invoice No: ACC-SINV-2026-00012"), QStringLiteral("Date: 14/01/2026"), QStringLiteral("Customer: José Müller"),
          QStringLiteral("Remarks: 1768467600000: late entry"), QStringLiteral("FDN: 325012345678"),
          QStringLiteral("VCode: 83920174655"), QStringLiteral("ITEM DETAILS AMOUNT"), QStringLiteral("Crème fraîche"),
          QStringLiteral("VAT (18%): UGX 1,800"), QStringLiteral("VAT (0%): UGX 0"), QStringLiteral("Gross Amount: UGX 3,500"),
          QStringLiteral("GRAND TOTAL: UGX 15,300"), QStringLiteral("Payment Method: CASH"),
          QStringLiteral("Paid Amount: UGX 20,000"), QStringLiteral("Change: UGX 4,700"), QStringLiteral("Fresh every day"),
          QStringLiteral("Printed: 15/01/2026 10:00")})
        QVERIFY2(hasLine(lines, expected), qPrintable(expected + QStringLiteral("\n--- not in:\n") + lines.join(u'\n')));
    // The sale is paid in full, 20000 against 15300, so no line about an open balance may appear.
    QVERIFY(!hasLine(lines, QStringLiteral("Outstanding:")));
    // Only the bundled face, so that the text reads the same on every machine.
    const QStringList fonts = PdfTools::fontNames(pdf);
    // Needed because the loop below would pass without checking a thing if the list were empty.
    QVERIFY(!fonts.isEmpty());
    for (const QString &f : fonts)
        QVERIFY2(f.startsWith(QLatin1String("Poppins")), qPrintable(fonts.join(u',')));

    // The QR code on the paper carries the payload exactly.
    const QImage page = render(pdf, path(QStringLiteral("sale")));
    QVERIFY(!page.isNull());
    // 70 mm / 25.4 x 300 is about 827 pixels. The page is really 198 pt wide, which gives 198 x
    // 300 / 72 = 825, so the tolerance of 2 is just enough.
    QVERIFY2(qAbs(page.width() - 827) <= 2, qPrintable(QString::number(page.width()))); // 70 mm at 300 dpi
    QCOMPARE(decodeQr(page), kQr.toUtf8());
}

void TestReceiptPdf::paymentReceiptPdf()
{
    PaymentReceipt p;
    p.customerName = QStringLiteral("Lakeside Stores");
    // A fraction is expected with two decimals, "2,500.60", while the whole amount of 150000 below
    // prints without any.
    p.outstandingBalance = 2500.6;
    p.date = QStringLiteral("15/01/2026 10:00");
    p.modeOfPayment = QStringLiteral("Mobile Money");
    // The expected "Receipt No: 00012" is the part after the last hyphen; the full name is
    // expected as well, in the payment entry line.
    p.paymentDocumentName = QStringLiteral("ACC-PAY-2026-00012");
    p.receivedBy = QStringLiteral("Demo Cashier");
    p.amount = 150000;
    p.referenceNo = QStringLiteral("MM-7781");
    const QString pdf = path(QStringLiteral("payment.pdf"));
    QVERIFY(RollLayout(PrintReceipt::buildDocument(p, lakeside(), kPrintedAt, Palette::documentColours())).writePdf(pdf));
    QVERIFY(qAbs(pageSizePt(pdf).width() * 25.4 / 72.0 - 70.0) < 0.3);
    // Read as one text: a long value may wrap under its label on the narrow
    // roll, a document number after one of its hyphens.
    QString text;
    // A line that follows a hyphen is joined without a space, so "ACC-PAY-" and "2026-00012"
    // become one number again. Other lines are joined with a space, so "Payment Mode:" followed by
    // "MOBILE MONEY" reads as the expected text.
    for (const QString &line : PdfTools::lines(pdf))
        text += (text.isEmpty() || text.endsWith(u'-') ? QString() : QStringLiteral(" ")) + line;
    for (const QString &expected :
         {QStringLiteral("Received By:"), QStringLiteral("SALES RECEIPT"), QStringLiteral("Receipt No: 00012"),
          QStringLiteral("Payment Entry: ACC-PAY-2026-00012"), QStringLiteral("AMOUNT PAID:"), QStringLiteral("UGX 150,000"),
          QStringLiteral("Payment Mode: MOBILE MONEY"), QStringLiteral("Reference: MM-7781"),
          QStringLiteral("Outstanding Balance: UGX 2,500.60"), QStringLiteral("THANK YOU FOR YOUR PAYMENT")})
        QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral("\n--- not in:\n") + text));
}

void TestReceiptPdf::printDialogPaintsTheSameLayout()
{
    ScriptedPrintDialog dialog;
    dialog.outputFile = path(QStringLiteral("printed.pdf"));
    DialogDocumentPrinter printer(dialog);
    // Runs the event loop until the printing coroutine has ended, so the file is complete before
    // it is read below.
    const PrintOutcome outcome =
        QCoro::waitFor(PrintInvoice::printPharmacyReceipt(printer, fiscalSale(), lakeside(), kPrintedAt));
    QVERIFY2(outcome.printed(), qPrintable(outcome.error));
    QCOMPARE(dialog.asked, 1);
    QCOMPARE(dialog.docName, QStringLiteral("Document"));

    const QSizeF size = pageSizePt(dialog.outputFile);
    QVERIFY(qAbs(size.width() * 25.4 / 72.0 - 70.0) < 0.3);
    // Built again from the same sale, company and time. The dialog's output has to be as long as
    // this layout, which ties the two ways of printing together without a fixed height in the
    // test.
    const RollLayout layout(PrintInvoice::buildDocument(fiscalSale(), lakeside(), kPrintedAt, Palette::documentColours()));
    QCOMPARE(size.height(), std::ceil(layout.pageHeightPt()));
    const QStringList lines = PdfTools::lines(dialog.outputFile);
    QVERIFY(hasLine(lines, QStringLiteral("Customer: José Müller")));
    QVERIFY(hasLine(lines, QStringLiteral("GRAND TOTAL: UGX 15,300")));
    QCOMPARE(decodeQr(render(dialog.outputFile, path(QStringLiteral("printed")))), kQr.toUtf8());
}

void TestReceiptPdf::printDialogCancelled()
{
    ScriptedPrintDialog dialog;
    dialog.accept = false;
    // A path is given although the dialog refuses, so that the test knows where a file would have
    // turned up.
    dialog.outputFile = path(QStringLiteral("cancelled.pdf"));
    DialogDocumentPrinter printer(dialog);
    const PrintOutcome outcome =
        QCoro::waitFor(PrintInvoice::printPharmacyReceipt(printer, fiscalSale(), lakeside(), kPrintedAt));
    // Cancelling is an outcome of its own, apart from success and failure; the callers rely on
    // that to stay silent.
    QVERIFY(outcome.cancelled());
    QVERIFY(!QFile::exists(dialog.outputFile));
}

void TestReceiptPdf::printOutcomeIsReported_data()
{
    // The status travels through the table as a plain int and is cast back to the enum in the
    // test.
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("printed");
    QTest::addColumn<QStringList>("notes");
    QTest::newRow("printed") << int(PrintOutcome::Status::Printed) << true
                             << QStringList{"Invoice printed successfully"};
    QTest::newRow("cancelled: no claim of printing") << int(PrintOutcome::Status::Cancelled) << false << QStringList{};
    QTest::newRow("failed") << int(PrintOutcome::Status::Failed) << false << QStringList{"Error printing invoice!"};
}

void TestReceiptPdf::printOutcomeIsReported()
{
    QFETCH(int, status);
    QFETCH(bool, printed);
    QFETCH(QStringList, notes);

    TestProfile profile;
    ManualClock clock(kPrintedAt);
    DatabaseHelper db(profile.paths, clock);
    CompanyHolder company(db);
    company.setCurrentCompany(lakeside());
    FixedSession session;
    session.name = QStringLiteral("Demo Cashier");
    RecordingNotifier notifier;
    RecordingPrinter printer;
    // Each row carries this error text, yet no expected message contains it: a failure is reported
    // to the user only as "Error printing invoice!".
    printer.answer = PrintOutcome{PrintOutcome::Status(status), QStringLiteral("Print failed: no paper")};
    QWidget screen;
    // Declared last so that it is destroyed first. It is tied to the screen as its parent, and a
    // parent that went first would try to delete an object living on the stack.
    ReceiptPrinting printing(printer, notifier, company, session, clock, &screen);

    // The time of day with its milliseconds has to be understood and dropped, as the receipt is
    // expected to show only 14/01/2026.
    const QJsonObject sale{{"customer_name", "José Müller"},
                           {"date", "2026-01-14T09:05:03.007"},
                           {"remarks", "1768: late entry"},
                           {"sales_person", "atim@shop.test"},
                           {"fiscal_document_number", "325099"},
                           {"antifake_code", "40012"},
                           {"qr_code", "https://efris.test/v?x=1"},
                           {"cartItems", QJsonArray{QJsonObject{{"name", "Rice"}, {"quantity", 1}, {"price", 50000}}}}};
    const QJsonArray payments{QJsonObject{{"mode_of_payment", "Cash"}, {"amount", 50000}}};
    // The sale comes to 1 x 50000 and 60000 is handed over, which is where the expected "UGX
    // 60,000" and "UGX 10,000" change come from.
    const bool result = QCoro::waitFor(
        printing.printInvoiceWithDetails(sale, QStringLiteral("1768"), payments, 50000, 60000));
    QCOMPARE(result, printed);
    QCOMPARE(notifier.messages(), notes);
    for (const auto &s : notifier.shown())
        QCOMPARE(s.options.durationMs, 2000);

    // One document in each row, the cancelled and failed ones too, because the recording printer
    // stores before it answers.
    QCOMPARE(printer.printed.size(), 1);
    const QStringList texts = printer.printed.first();
    // Here a text must equal an entry completely, unlike in hasLine(). A value therefore has to be
    // a text operation of its own, separate from its label.
    for (const QString &t : {QStringLiteral("Demo Cashier"), QStringLiteral("14/01/2026"), QStringLiteral("José Müller"),
                             QStringLiteral("325099"), QStringLiteral("40012"), QStringLiteral("1768: late entry"),
                             QStringLiteral("atim@shop.test"), QStringLiteral("UGX 60,000"), QStringLiteral("UGX 10,000"),
                             QStringLiteral("PAID")})
        QVERIFY2(texts.contains(t), qPrintable(t + QStringLiteral(" not in ") + texts.join(u'|')));
}

void TestReceiptPdf::reprintCountsOnlyWhatWasPrinted_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("stores");
    QTest::addColumn<int>("writes");
    QTest::addColumn<QStringList>("notes");
    QTest::newRow("printed") << int(PrintOutcome::Status::Printed) << true << 1
                             << QStringList{"Invoice printed successfully"};
    // The paper is out although saving failed, so the success message stays and a second message
    // tells of the count.
    QTest::newRow("printed, count not saved")
        << int(PrintOutcome::Status::Printed) << false << 1
        << QStringList{"Invoice printed successfully", "Error printing invoice: the print count could not be saved"};
    QTest::newRow("cancelled") << int(PrintOutcome::Status::Cancelled) << true << 0 << QStringList{};
    QTest::newRow("failed") << int(PrintOutcome::Status::Failed) << true << 0 << QStringList{"Error printing invoice!"};
}

void TestReceiptPdf::reprintCountsOnlyWhatWasPrinted()
{
    QFETCH(int, status);
    QFETCH(bool, stores);
    QFETCH(int, writes);
    QFETCH(QStringList, notes);

    TestProfile profile;
    ManualClock clock(kPrintedAt);
    DatabaseHelper db(profile.paths, clock);
    CompanyHolder company(db);
    FixedSession session;
    RecordingNotifier notifier;
    RecordingPrinter printer;
    printer.answer = PrintOutcome{PrintOutcome::Status(status), QStringLiteral("Print failed: x")};
    ReceiptPrinting printing(printer, notifier, company, session, clock, nullptr);
    QList<QJsonObject> written;
    // Takes the place of the transaction store: it notes the record and then answers as the row
    // says. It writes into a local list by reference, so that list has to outlive the printing
    // call.
    printing.setUpdateTransactionInPrefs([&written, stores](QJsonObject record) -> QCoro::Task<bool> {
        written << record;
        co_return stores;
    });

    const QJsonObject record{{"pendingId", "1768"}, {"customer_name", "Nakato"}, {"print_count", 2},
                             {"invoiceAmount", 5000}, {"paid_amount", 5000}, {"fiscal_document_number", "325099"},
                             {"items", QJsonArray{QJsonObject{{"item_name", "Salt"}, {"qty", 1}, {"rate", 5000}}}}};
    const bool printed = QCoro::waitFor(printing.printPendingTransaction(record));
    // The result speaks of the paper alone. It is true even in the row where the count could not
    // be saved.
    QCOMPARE(printed, status == int(PrintOutcome::Status::Printed));
    QCOMPARE(written.size(), writes);
    // The record starts at 2, so one printed copy stores 3. The condition keeps first() from being
    // called on an empty list in the cancelled and failed rows.
    if (writes)
        QCOMPARE(written.first().value("print_count").toInt(), 3);
    QCOMPARE(notifier.messages(), notes);
    // A reprint after a retry carries the fiscal data the record holds.
    QVERIFY(printer.printed.first().contains(QStringLiteral("325099")));
}

void TestReceiptPdf::printQuestion()
{
    TestProfile profile;
    ManualClock clock(kPrintedAt);
    DatabaseHelper db(profile.paths, clock);
    CompanyHolder company(db);
    FixedSession session;
    RecordingNotifier notifier;
    RecordingPrinter printer;
    QWidget screen;
    screen.show();
    ReceiptPrinting printing(printer, notifier, company, session, clock, &screen);
    // Has no print count, which is taken as 0: the first copy printed below reports 1.
    const QJsonObject record{{"pendingId", "1768"}, {"invoiceAmount", 100}, {"paid_amount", 100}};

    // The pointer turns null when the dialog is destroyed, which lets the test wait for its
    // deletion and not merely for it to be hidden.
    QPointer<PrintConfirmationDialog> no = printing.showPrintConfirmationDialog(record);
    QVERIFY(no);
    QVERIFY(no->isVisible());
    QCOMPARE(no->titleLabel()->text(), QStringLiteral("Print Receipt"));
    QCOMPARE(no->questionLabel()->text(),
             QStringLiteral("Transaction completed successfully. Would you like to print the receipt?"));
    QTest::mouseClick(no->noButton(), Qt::LeftButton);
    QTRY_VERIFY(!no);
    QCOMPARE(printer.printed.size(), 0);

    // Set up before the button is pressed, so the signal cannot slip by. The printing may still be
    // running when the click returns, hence the waiting comparison below.
    QSignalSpy printedSpy(&printing, &ReceiptPrinting::transactionPrinted);
    QPointer<PrintConfirmationDialog> yes = printing.showPrintConfirmationDialog(record);
    QTest::mouseClick(yes->printButton(), Qt::LeftButton);
    QTRY_COMPARE(printedSpy.size(), 1);
    QCOMPARE(printer.printed.size(), 1);
    QCOMPARE(printedSpy.first().first().toJsonObject().value("print_count").toInt(), 1);
    QTRY_VERIFY(!yes);
}

void TestReceiptPdf::noNotificationAfterTheScreenIsGone()
{
    // A printer whose dialog stays open until the test lets it go.
    class GatedPrinter final : public DocumentPrinter
    {
    public:
        QCoro::Task<PrintOutcome> print(RollLayout) override
        {
            // The pause is what leaves the print pending when the screen is destroyed. Without it
            // the print call would be over before the test got that far.
            co_await QCoro::sleepFor(std::chrono::milliseconds(50));
            co_return PrintOutcome::done();
        }
    };

    TestProfile profile;
    ManualClock clock(kPrintedAt);
    DatabaseHelper db(profile.paths, clock);
    CompanyHolder company(db);
    FixedSession session;
    RecordingNotifier notifier;
    GatedPrinter printer;
    auto screen = std::make_unique<QWidget>();
    // Created with plain new because the screen owns it and deletes it. A second owner would
    // delete it twice.
    auto *printing = new ReceiptPrinting(printer, notifier, company, session, clock, screen.get());
    const QJsonObject data{{"invoiceNumber", "1768"}, {"totalAmount", 100}, {"paidAmount", 100}};
    // The coroutine starts at once and runs as far as the printer's pause, so it is already
    // waiting when the next line removes the screen.
    auto task = printing->printInvoice(data);
    screen.reset(); // the screen closes while the dialog is open, taking the printing with it
    // The task is held apart from the deleted object and still ends. It reports true, since the
    // document was printed, but the user gets no message.
    QCOMPARE(QCoro::waitFor(std::move(task)), true);
    QCOMPARE(notifier.messages(), QStringList());
}

// Supplies main() with a QApplication, which the widgets in these tests need.
QTEST_MAIN(TestReceiptPdf)
#include "tst_ReceiptPdf.moc"
