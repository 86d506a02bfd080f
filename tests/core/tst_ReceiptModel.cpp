/*
 * Checks the path from sale data to printed receipt without a printer. JSON from checkout, queued
 * sales, server answers and sales records is turned into a PharmacyReceipt, a document builder
 * turns that into blocks, and Roll::describeContent turns the blocks into one line of text each.
 * Tests of the layout compare those lines, while tests of the earlier steps compare the receipt's
 * fields. Test rows start from small fixture functions that return fresh values, so a row can
 * change its copy without touching another. The print time is passed in, which keeps the expected
 * texts the same on any day.
 */
#include "core/documents/PrintInvoice.h"
#include "core/documents/PrintReceipt.h"
#include "core/api/ApiClient.h"
#include "core/format/Json.h"
#include "core/pos/InvoiceService.h"
#include "core/pos/ReceiptPrintData.h"
#include "core/sales/SalesRecordActions.h"
#include "TestDocumentColours.h"

#include <QJsonArray>
#include <QtTest>

// The data tables keep these types in their columns and QFETCH reads them back, which needs them
// known to the meta-type system. The macro specialises a Qt template, so these lines belong at
// global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(PharmacyReceipt)
Q_DECLARE_METATYPE(CompanyInfo)
Q_DECLARE_METATYPE(PaymentReceipt)

namespace {

// Stands in for the clock in each document built here. It is a day later than the date of
// fiscalSale(), so a "Date:" row that wrongly took the print time would show 15/01/2026 instead of
// 14/01/2026.
const QDateTime kPrintedAt(QDate(2026, 1, 15), QTime(10, 0));

CompanyInfo lakeside()
{
    CompanyInfo c;
    c.companyName = QStringLiteral("Lakeside Supermarket Ltd");
    c.address = QStringLiteral("Plot 12, Kampala Road");
    c.mobileNos = QStringLiteral("+256 700 123456");
    c.domain = QStringLiteral("https://lakeside.test");
    return c;
}

// Takes the company by value, so the caller's copy stays as it was. The whole title list is
// replaced by a single entry for "Sales Invoice", the document type whose title decides between
// receipt and order slip.
CompanyInfo withTitle(CompanyInfo c, const QString &title)
{
    c.docInfo = {DocInfoEntry{QStringLiteral("Sales Invoice"), title, {}}};
    return c;
}

// The amounts agree with each other: 2 x 5,900 = 11,800 in total, 10,000 net + 1,800 VAT = 11,800,
// and 12,000 paid - 11,800 = 200 change. A test that alters one of them has to adjust the others
// it prints; the rows that change the paid amount also set the change.
PharmacyReceipt fiscalSale()
{
    PharmacyReceipt r;
    r.items = {ReceiptLine{QStringLiteral("Sugar 1kg"), 2, 5900, QStringLiteral("Kg")}};
    r.customerName = QStringLiteral("José Müller");
    r.date = QDateTime(QDate(2026, 1, 14), QTime(9, 0));
    r.invoiceNumber = QStringLiteral("1768467600000");
    r.paidAmount = 12000;
    r.totalAmount = 11800;
    r.changeAmount = 200;
    r.status = QStringLiteral("Paid");
    r.paymentMethod = QStringLiteral("Cash");
    r.servedBy = QStringLiteral("Demo Cashier");
    r.antifakeCode = QStringLiteral("40012");
    r.fiscalDocumentNumber = QStringLiteral("325099");
    r.qrCode = QStringLiteral("https://efris.test/v?x=1");
    // The members are given by position: category, rate as a fraction, tax, gross, net. Gross and
    // net are both plain numbers, so swapping them would still compile and only show up as wrong
    // "Gross Amount" and "Net Amount" rows.
    r.taxDetails = QList<TaxDetail>{TaxDetail{QStringLiteral("Standard"), 0.18, 1800, 11800, 10000}};
    // The same text as the invoice number, yet it is expected as a row of its own: remarks are not
    // dropped for repeating the number.
    r.remarks = QStringLiteral("1768467600000");
    return r;
}

// Leaves lines, payment method, paid amount and the fiscal members at their defaults. The total of
// 25,000 stands without any line behind it, so a document that added up the lines instead of using
// totalAmount would fail.
PharmacyReceipt creditSale()
{
    PharmacyReceipt r;
    r.customerName = QStringLiteral("Okello Peter");
    r.date = QDateTime(QDate(2026, 1, 15), QTime(8, 0));
    r.invoiceNumber = QStringLiteral("ACC-SINV-2025-00012");
    r.totalAmount = 25000;
    r.status = QStringLiteral("Unpaid");
    r.servedBy = QStringLiteral("Demo Cashier");
    return r;
}

// Each block becomes one string: its kind, with size, weight and alignment for texts, then its
// cells joined by " | ". Tests compare these strings whole, so spacing, capitals and number format
// all count.
QStringList content(const PharmacyReceipt &r, const CompanyInfo &c)
{
    return Roll::describeContent(PrintInvoice::buildDocument(r, c, kPrintedAt, TestDocumentColours::make()).blocks);
}

// The date is ready-made text here, unlike the QDateTime of a sale. The document name matters for
// its last part: "ACC-PAY-2025-00012" is expected to print as receipt number 00012.
PaymentReceipt payment()
{
    PaymentReceipt p;
    p.customerName = QStringLiteral("Lakeside Stores");
    p.date = QStringLiteral("15/01/2026 10:00");
    p.modeOfPayment = QStringLiteral("Mobile Money");
    p.paymentDocumentName = QStringLiteral("ACC-PAY-2025-00012");
    p.receivedBy = QStringLiteral("Demo Cashier");
    p.amount = 150000;
    return p;
}

} // namespace

// Qt Test runs each private slot as a test and pairs it by name with the slot ending in "_data",
// which fills its table first. Renaming one of a pair without the other leaves the test without
// its rows.
class TestReceiptModel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void layouts_data();
    void layouts();
    void rows_data();
    void rows();
    void receiptLines_data();
    void receiptLines();
    void taxRowsFromServerValues();

    void printData_data();
    void printData();
    void reprintCarriesWhatTheRecordHolds();
    void fiscalMembersThatAreNotTextAreNotPrinted_data();
    void fiscalMembersThatAreNotTextAreNotPrinted();
    void namesThatAreNotTextAreNotPrinted_data();
    void namesThatAreNotTextAreNotPrinted();

    void paymentReceipt_data();
    void paymentReceipt();
};

// Whole documents: which blocks, in which order, with which texts.
void TestReceiptModel::layouts_data()
{
    // Values are streamed into a row in the order of these columns, and their types must match the
    // column types. QFETCH later finds a column by its name, so the variables in layouts() have to
    // be called the same.
    QTest::addColumn<PharmacyReceipt>("receipt");
    QTest::addColumn<CompanyInfo>("company");
    QTest::addColumn<QStringList>("expected");

    // The longest form: the status and the payment method appear in capitals, the rate 0.18 as
    // "18%", and the single VAT row has no heading for its category. The company has no slogan, so
    // the closing line is the default one.
    QTest::newRow("receipt with company header and fiscal data")
        << fiscalSale() << lakeside()
        << QStringList{
               "text 14b center: Lakeside Supermarket Ltd",
               "text 9 center: Plot 12, Kampala Road",
               "text 9 center: Tel: +256 700 123456",
               "text 9 center: Email: info@lakeside.test",
               "rule 0.5",
               "servedby Served By: | Demo Cashier | PAID",
               "text 14b center: SALES RECEIPT",
               "detail Invoice No: | 1768467600000",
               "detail Date: | 14/01/2026",
               "detail Customer: | José Müller",
               "detail Remarks: | 1768467600000",
               "detail FDN: | 325099",
               "detail VCode: | 40012",
               "table ITEM DETAILS | AMOUNT",
               "row Sugar 1kg / UOM: Kg  Rate: 5,900 / Qty: 2 | UGX 11,800",
               "pair Gross Amount: | UGX 11,800",
               "pair Net Amount: | UGX 10,000",
               "pair VAT (18%): | UGX 1,800",
               "rule 0.5",
               "pair GRAND TOTAL: | UGX 11,800",
               "rule 0.5",
               "pair Payment Method: | CASH",
               "pair Paid Amount: | UGX 12,000",
               "pair Change: | UGX 200",
               "rule 0.3",
               "qr https://efris.test/v?x=1",
               "text 12b center: Thank you for your patronage",
               "text 9 center: Printed: 15/01/2026 10:00",
           };

    // Switching the header off removes the company's name and contact lines, but the slogan still
    // replaces the default closing line at the foot.
    CompanyInfo plain;
    plain.showHeader = QStringLiteral("No");
    plain.slogan = QStringLiteral("Fresh every day");
    // Blocks without data are left out entirely: no item table, no VAT rows, no payment method and
    // no QR code. The paid amount is printed even at zero, and the outstanding amount follows as
    // 25,000 - 0 = 25,000.
    QTest::newRow("credit sale, no header, no lines, no fiscal data")
        << creditSale() << plain
        << QStringList{
               "servedby Served By: | Demo Cashier | UNPAID",
               "text 14b center: SALES RECEIPT",
               "detail Invoice No: | ACC-SINV-2025-00012",
               "detail Date: | 15/01/2026",
               "detail Customer: | Okello Peter",
               "pair GRAND TOTAL: | UGX 25,000",
               "rule 0.5",
               "pair Paid Amount: | UGX 0",
               "pair Outstanding: | UGX 25,000",
               "rule 0.3",
               "text 12b center: Fresh every day",
               "text 9 center: Printed: 15/01/2026 10:00",
           };

    // The title "Order" selects another layout, not just another heading: the number is labelled
    // "Order No", the table has separate quantity and unit columns, and the "Served By" row and
    // the payment rows are gone although 12,000 was paid. The VAT rows and the QR code stay.
    QTest::newRow("order slip (title in any case, printed as stored)")
        << fiscalSale() << withTitle(lakeside(), QStringLiteral("Order"))
        << QStringList{
               "text 14b center: Lakeside Supermarket Ltd",
               "text 9 center: Plot 12, Kampala Road",
               "text 9 center: Tel: +256 700 123456",
               "text 9 center: Email: info@lakeside.test",
               "rule 0.5",
               "text 16b center: Order",
               "rule 0.5",
               "detail Order No: | 1768467600000",
               "detail Date: | 14/01/2026",
               "detail Customer: | José Müller",
               "detail Remarks: | 1768467600000",
               "detail FDN: | 325099",
               "detail VCode: | 40012",
               "table S.No | ITEM NAME | QTY | UOM",
               "row 1 | Sugar 1kg | 2 | Kg",
               "pair Gross Amount: | UGX 11,800",
               "pair Net Amount: | UGX 10,000",
               "pair VAT (18%): | UGX 1,800",
               "rule 0.5",
               "pair GRAND TOTAL: | UGX 11,800",
               "rule 0.5",
               "qr https://efris.test/v?x=1",
               "text 12b center: *** THANK YOU ***",
               "text 9 center: Printed: 15/01/2026 10:00",
           };

    // Built from the company with the slogan "Fresh every day", which is expected nowhere on the
    // slip: an order slip closes with its own thanks. The capitals in "ORDER" check that the
    // layout is chosen regardless of case.
    CompanyInfo orderNoHeader = withTitle(plain, QStringLiteral("ORDER"));
    QTest::newRow("order slip without header or lines")
        << creditSale() << orderNoHeader
        << QStringList{
               "text 16b center: ORDER",
               "rule 0.5",
               "detail Order No: | ACC-SINV-2025-00012",
               "detail Date: | 15/01/2026",
               "detail Customer: | Okello Peter",
               "pair GRAND TOTAL: | UGX 25,000",
               "rule 0.5",
               "text 12b center: *** THANK YOU ***",
               "text 9 center: Printed: 15/01/2026 10:00",
           };
}

void TestReceiptModel::layouts()
{
    QFETCH(PharmacyReceipt, receipt);
    QFETCH(CompanyInfo, company);
    QFETCH(QStringList, expected);
    // Compares the full list, so a missing, extra or moved block fails as well as a changed text.
    // A new block in the sales document therefore needs its line in each table row above that
    // would show it.
    QCOMPARE(content(receipt, company), expected);
}

// Single rules: lines that must, or must not, be on the document.
void TestReceiptModel::rows_data()
{
    // Each row names only the lines that matter to its rule, so an unrelated layout change does
    // not break it. Full order and completeness are left to layouts().
    QTest::addColumn<PharmacyReceipt>("receipt");
    QTest::addColumn<CompanyInfo>("company");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");

    // With more than one VAT row, each gets its category as a heading, which a single row does
    // not. The new total is the sum of both gross amounts: 11,800 + 3,000 = 14,800.
    PharmacyReceipt severalRows = fiscalSale();
    severalRows.taxDetails = QList<TaxDetail>{TaxDetail{QStringLiteral("Standard"), 0.18, 1800, 11800, 10000},
                                              TaxDetail{QStringLiteral("Exempt"), 0.0, 0, 3000, 3000}};
    severalRows.totalAmount = 14800;
    QTest::newRow("several VAT rows: each row and the grand total")
        << severalRows << lakeside()
        << QStringList{"text 9b left: Standard", "pair VAT (18%): | UGX 1,800", "text 9b left: Exempt",
                       "pair Gross Amount: | UGX 3,000", "pair VAT (0%): | UGX 0", "pair GRAND TOTAL: | UGX 14,800"}
        << QStringList{};

    // Goes through fromJson because the rule lies in reading the values: "11800.00" as text still
    // counts as 11,800, while the missing rate and tax amount become 0.
    PharmacyReceipt noRate = fiscalSale();
    noRate.taxDetails = QList<TaxDetail>{TaxDetail::fromJson(QJsonObject{{"grossAmount", "11800.00"}})};
    QTest::newRow("VAT row without a rate, amounts as text")
        << noRate << lakeside() << QStringList{"pair VAT (0%): | UGX 0", "pair Gross Amount: | UGX 11,800"}
        << QStringList{};

    // As a percentage this rate would be 1e32, which no integer type can hold. The expected result
    // is 0%, not whatever a conversion out of range would give.
    PharmacyReceipt hugeRate = fiscalSale();
    hugeRate.taxDetails = QList<TaxDetail>{TaxDetail::fromJson(QJsonObject{{"taxRate", 1e30}, {"grossAmount", 11800}})};
    QTest::newRow("VAT rate beyond any percentage")
        << hugeRate << lakeside() << QStringList{"pair VAT (0%): | UGX 0"} << QStringList{};

    // A list that is present but empty differs from no list at all, which the credit sale covers.
    // Both must print the grand total without a gross amount.
    PharmacyReceipt emptyTax = fiscalSale();
    emptyTax.taxDetails = QList<TaxDetail>{};
    QTest::newRow("empty VAT list: grand total only")
        << emptyTax << lakeside() << QStringList{"pair GRAND TOTAL: | UGX 11,800"}
        << QStringList{"pair Gross Amount: | UGX 11,800"};

    // Paid equals total, so both differences are zero, and zero change or zero outstanding gets no
    // row.
    PharmacyReceipt exact = fiscalSale();
    exact.paidAmount = 11800;
    exact.changeAmount = 0;
    QTest::newRow("paid in full, no change") << exact << lakeside() << QStringList{"pair Paid Amount: | UGX 11,800"}
                                             << QStringList{"pair Change: | UGX 0", "pair Outstanding: | UGX 0"};

    // The receipt carries no outstanding amount of its own here; the row is worked out as 11,800 -
    // 5,000 = 6,800.
    PharmacyReceipt partial = fiscalSale();
    partial.paidAmount = 5000;
    partial.changeAmount = 0;
    partial.status = QStringLiteral("Partial");
    QTest::newRow("part paid: outstanding")
        << partial << lakeside()
        << QStringList{"servedby Served By: | Demo Cashier | PARTIAL", "pair Outstanding: | UGX 6,800"} << QStringList{};

    // The first line has only a price, so name, quantity and unit fall back to "Unknown Item", 1
    // and "PCS". The second prints its quantity 2.5 cut to 2, but its amount uses the full
    // quantity: 2.5 x 1,000 = 2,500. The total of 999.5 rounds up to 1,000 and is taken as given,
    // although the lines add up to 4,000.
    PharmacyReceipt odd = creditSale();
    odd.items = {ReceiptLine::fromJson(QJsonObject{{"price", 1500}}),
                 ReceiptLine::fromJson(QJsonObject{{"name", "Bread"}, {"quantity", 2.5}, {"price", 1000}, {"uom", "Loaf"}})};
    odd.totalAmount = 999.5;
    QTest::newRow("line fallbacks, cut quantity, rounding half away")
        << odd << lakeside()
        << QStringList{"row Unknown Item / UOM: PCS  Rate: 1,500 / Qty: 1 | UGX 1,500",
                       "row Bread / UOM: Loaf  Rate: 1,000 / Qty: 2 | UGX 2,500", "pair GRAND TOTAL: | UGX 1,000"}
        << QStringList{};

    // The tab in the customer's name is printed as a space, since it would upset the row. The tab
    // at the end of the QR text must stay, because the code has to carry exactly the text it was
    // given.
    PharmacyReceipt named = fiscalSale();
    named.customerName = QStringLiteral("Ssempala Ĳssel Nakato\tJr");
    named.remarks = QStringLiteral("Crème brûlée order");
    named.salesPerson = QStringLiteral("Atim Ruth");
    named.qrCode = QStringLiteral("https://efris.test/v?n=José&x=1\t");
    named.fiscalDocumentNumber = QStringLiteral("FDN-ÄØ-1");
    QTest::newRow("letters kept; fiscal data and QR never altered")
        << named << lakeside()
        << QStringList{"detail Customer: | Ssempala Ĳssel Nakato Jr", "detail Remarks: | Crème brûlée order",
                       "detail Sales Person: | Atim Ruth", "detail FDN: | FDN-ÄØ-1",
                       "qr https://efris.test/v?n=José&x=1\t"}
        << QStringList{};

    // Covers both ways a text can be missing: an optional that holds an empty string, and one that
    // holds nothing at all (the antifake code). Neither may leave a label with nothing behind it.
    PharmacyReceipt noQr = fiscalSale();
    noQr.qrCode = QString();
    noQr.antifakeCode.reset();
    noQr.fiscalDocumentNumber = QString();
    noQr.remarks = QString();
    QTest::newRow("empty optional texts drop their rows")
        << noQr << lakeside() << QStringList{}
        << QStringList{"qr ", "detail FDN: | ", "detail VCode: | 40012", "detail Remarks: | "};

    // "N/A" in the phone field counts as no phone. With neither e-mail nor domain there is nothing
    // to build an address from, so that line must go too.
    CompanyInfo bare;
    bare.companyName = QStringLiteral("Corner Shop");
    bare.mobileNos = QStringLiteral("N/A");
    QTest::newRow("no phone (N/A) and neither e-mail nor domain")
        << fiscalSale() << bare << QStringList{"text 14b center: Corner Shop"}
        << QStringList{"text 9 center: Tel: N/A", "text 9 center: Email: N/A"};

    // A sale paid in several modes prints each mode with its amount, from the
    // till and from a reprint of the sales records alike; one mode stays one row.
    const QJsonArray split{QJsonObject{{"mode_of_payment", "Cash"}, {"amount", 20000}},
                           QJsonObject{{"mode_of_payment", "Mobile Money"}, {"amount", 8800}}};
    // The mode rows come under a heading that has no amount, and the paid amount is their sum:
    // 20,000 + 8,800 = 28,800. The three sources below share this list, so they cannot drift apart
    // in how they print a split payment.
    const QStringList splitRows{"text 10b left: Payment Method:", "pair CASH | UGX 20,000",
                                "pair MOBILE MONEY | UGX 8,800", "pair Paid Amount: | UGX 28,800"};
    // Holds just a customer name; the number, payments, total and amount paid reach fromCheckout
    // as arguments.
    const QJsonObject sale{{"customer_name", "Nakato Grace"}};
    QTest::newRow("split payment after checkout: one row per mode")
        << ReceiptPrintData::toReceipt(ReceiptPrintData::fromCheckout(sale, "1772", split, 28800, 28800), "Demo Cashier",
                                       kPrintedAt)
        << lakeside() << splitRows << QStringList{"pair Payment Method: | CASH"};
    // A queued sale carries its total and paid amount inside the record instead of as arguments.
    // The joined form "CASH, MOBILE MONEY" must not appear, as it would hide how much was paid in
    // each mode.
    QTest::newRow("split payment of a queued sale")
        << ReceiptPrintData::toReceipt(ReceiptPrintData::fromPendingTransaction(QJsonObject{
                                           {"pendingId", "1772"}, {"invoiceAmount", 28800}, {"paid_amount", 28800},
                                           {"payments", split}}),
                                       "Demo Cashier", kPrintedAt)
        << lakeside() << splitRows << QStringList{"pair Payment Method: | CASH, MOBILE MONEY"};
    // Sales records keep the modes under "payment_entries", not "payments". The function returns
    // an optional that is dereferenced while the table is being filled, so the record here has to
    // be one it accepts.
    QTest::newRow("split payment reprinted from the sales records")
        << *SalesRecordActions::reprintReceipt(QJsonObject{{"name", "ACC-SINV-7"}, {"grand_total", 28800},
                                                           {"paid_amount", 28800}, {"payment_entries", split}},
                                               kPrintedAt)
        << lakeside() << splitRows << QStringList{"pair Payment Method: | CASH"};
    // Takes only the cash part of the split, with total and paid amount lowered to 20,000 to
    // match. With one mode, its amount would only repeat the paid amount, so the row with both
    // mode and amount must be missing.
    QTest::newRow("one payment line: the mode on one row")
        << ReceiptPrintData::toReceipt(ReceiptPrintData::fromCheckout(sale, "1773", QJsonArray{split.first()}, 20000,
                                                                      20000),
                                       "Demo Cashier", kPrintedAt)
        << lakeside() << QStringList{"pair Payment Method: | CASH", "pair Paid Amount: | UGX 20,000"}
        << QStringList{"pair CASH | UGX 20,000"};

    PharmacyReceipt backdated = fiscalSale();
    backdated.date = QDateTime(QDate(2025, 12, 28), QTime(17, 30));
    QTest::newRow("the date is the sale's; printed is now")
        << backdated << lakeside()
        << QStringList{"detail Date: | 28/12/2025", "text 9 center: Printed: 15/01/2026 10:00"} << QStringList{};
}

// The lines are compared as whole strings, not as parts. When the wording of a block changes, its
// texts in the "absent" lists have to change with it, because an old wording is absent in any case
// and checks nothing.
void TestReceiptModel::rows()
{
    QFETCH(PharmacyReceipt, receipt);
    QFETCH(CompanyInfo, company);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    const QStringList lines = content(receipt, company);
    for (const QString &p : present)
        QVERIFY2(lines.contains(p), qPrintable(p + QStringLiteral("\nnot in:\n") + lines.join(u'\n')));
    for (const QString &a : absent)
        QVERIFY2(!lines.contains(a), qPrintable(a));
}

// The rows fix which key wins when several are present: "item_name" before "name" for the name,
// and "selected_uom", then "stock_uom", then "uom" for the unit. Numbers given as text are read as
// numbers.
void TestReceiptModel::receiptLines_data()
{
    QTest::addColumn<QJsonObject>("map");
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("quantity");
    QTest::addColumn<double>("price");
    QTest::addColumn<QString>("uom");

    QTest::newRow("all keys") << QJsonObject{{"item_name", "Milk"}, {"name", "x"}, {"quantity", 3}, {"price", 2500},
                                             {"selected_uom", "Crate"}, {"stock_uom", "Nos"}, {"uom", "Btl"}}
                              << "Milk" << 3.0 << 2500.0 << "Crate";
    QTest::newRow("name, stock unit") << QJsonObject{{"name", "Salt"}, {"stock_uom", "Pkt"}, {"uom", "Btl"}} << "Salt" << 1.0
                                      << 0.0 << "Pkt";
    QTest::newRow("nothing") << QJsonObject{} << "Unknown Item" << 1.0 << 0.0 << "PCS";
    QTest::newRow("numbers as text") << QJsonObject{{"quantity", "4"}, {"price", "1500.50"}, {"uom", "Kg"}}
                                     << "Unknown Item" << 4.0 << 1500.5 << "Kg";
}

void TestReceiptModel::receiptLines()
{
    QFETCH(QJsonObject, map);
    QFETCH(QString, name);
    QFETCH(double, quantity);
    QFETCH(double, price);
    QFETCH(QString, uom);
    const ReceiptLine l = ReceiptLine::fromJson(map);
    QCOMPARE(l.itemName, name);
    QCOMPARE(l.quantity, quantity);
    QCOMPARE(l.price, price);
    QCOMPARE(l.uom, uom);
    // Writes the line out and reads it back: the unit must be stored under a key that fromJson
    // looks at, or a saved line would return with the fallback "PCS".
    QCOMPARE(ReceiptLine::fromJson(l.toJson()).uom, uom);
}

// Three elements go in and two come out: the plain text is skipped, while the empty object is kept
// as a row of zeros. "0.18" and "11800.00" are read as numbers, but "1,800" is not one because of
// its comma and gives 0. The size is compared first, since a failed QCOMPARE leaves the test
// before t[1] is read.
void TestReceiptModel::taxRowsFromServerValues()
{
    const QJsonArray rows{QJsonObject{{"taxCategory", "Standard"}, {"taxRate", "0.18"}, {"grossAmount", "11800.00"},
                                      {"netAmount", 10000}, {"taxAmount", "1,800"}},
                          QString("not a row"), QJsonObject{}};
    const QList<TaxDetail> t = TaxDetail::listFromJson(rows);
    QCOMPARE(t.size(), 2);
    QCOMPARE(t[0].taxRate, 0.18);
    QCOMPARE(t[0].grossAmount, 11800.0);
    QCOMPARE(t[0].netAmount, 10000.0);
    QCOMPARE(t[0].taxAmount, 0.0); // not a number
    QCOMPARE(t[1].grossAmount, 0.0);
}

// From a sale (after checkout, or a queued record) to what the receipt prints.
void TestReceiptModel::printData_data()
{
    // The first column holds data that has already been through fromCheckout or
    // fromPendingTransaction, so each row checks that step together with toReceipt. The last row
    // passes its data directly.
    QTest::addColumn<QJsonObject>("data");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("method");
    QTest::addColumn<double>("paid");
    QTest::addColumn<double>("change");
    QTest::addColumn<QString>("invoice");

    const QJsonObject cashLine{{"mode_of_payment", "Cash"}, {"amount", 50000}};
    const QJsonObject sale{{"customer_name", "Nakato Grace"}, {"date", "2026-01-14T09:05:03.007"},
                           {"cartItems", QJsonArray{QJsonObject{{"name", "Rice"}, {"quantity", 1}, {"price", 50000}}}}};

    // The last two arguments are the total and the money handed over. The receipt shows the full
    // 60,000 as paid and 60,000 - 50,000 = 10,000 as change.
    QTest::newRow("overpaid after checkout: tendered printed, change")
        << ReceiptPrintData::fromCheckout(sale, "1768", QJsonArray{cashLine}, 50000, 60000) << "Paid" << "Cash" << 60000.0
        << 10000.0 << "1768";
    // Without any payment line the method stays empty here, whereas a queued credit sale further
    // down falls back to "Cash". The two sources differ on purpose in this table, so aligning one
    // with the other breaks a row.
    QTest::newRow("credit sale after checkout: Unpaid, no method")
        << ReceiptPrintData::fromCheckout(sale, "1769", QJsonArray{}, 50000, 0) << "Unpaid" << "" << 0.0 << 0.0 << "1769";
    // The mobile money line is put first so that the result shows the order deciding, not the
    // larger amount: 30,000 comes before 50,000.
    QTest::newRow("two payment lines: the first mode")
        << ReceiptPrintData::fromCheckout(sale, "1770",
                                          QJsonArray{QJsonObject{{"mode_of_payment", "Mobile Money"}, {"amount", 30000}},
                                                     cashLine},
                                          80000, 80000)
        << "Paid" << "Mobile Money" << 80000.0 << 0.0 << "1770";
    // Paying 50,000 of 80,000 gives the status "Partial" and a change of 0, not -30,000.
    QTest::newRow("part paid after checkout")
        << ReceiptPrintData::fromCheckout(sale, "1771", QJsonArray{cashLine}, 80000, 50000) << "Partial" << "Cash"
        << 50000.0 << 0.0 << "1771";
    // Once the server has named the invoice, that name replaces the pending id "1772" on the
    // receipt.
    QJsonObject posted = sale;
    posted.insert("invoice_name", "ACC-SINV-2026-00001");
    QTest::newRow("posted after checkout: the server's name")
        << ReceiptPrintData::fromCheckout(posted, "1772", QJsonArray{cashLine}, 50000, 50000) << "Paid" << "Cash" << 50000.0
        << 0.0 << "ACC-SINV-2026-00001";

    // The record's paid amount is no more than the invoice amount, so what the customer handed
    // over cannot be recovered from it and the change has to be 0.
    const QJsonObject queued{{"pendingId", "1768"}, {"customer_name", "Nakato Grace"}, {"invoiceAmount", 50000},
                             {"paid_amount", 50000}, {"payments", QJsonArray{cashLine}}};
    QTest::newRow("queued record holds the capped amount: no change")
        << ReceiptPrintData::fromPendingTransaction(queued) << "Paid" << "Cash" << 50000.0 << 0.0 << "1768";
    QJsonObject retried = queued;
    retried.insert("invoice_name", "ACC-SINV-2026-00002");
    QTest::newRow("queued record posted by a retry: the server's name")
        << ReceiptPrintData::fromPendingTransaction(retried) << "Paid" << "Cash" << 50000.0 << 0.0 << "ACC-SINV-2026-00002";
    // Has no "pendingId" and no "invoice_name", which leaves nothing to number the receipt by;
    // "N/A" is expected then.
    const QJsonObject queuedCredit{{"customer_name", "Okello"}, {"invoiceAmount", 50000}, {"paid_amount", 0},
                                   {"payments", QJsonArray{}}};
    QTest::newRow("queued credit sale: Unpaid, Cash, N/A")
        << ReceiptPrintData::fromPendingTransaction(queuedCredit) << "Unpaid" << "Cash" << 0.0 << 0.0 << "N/A";
    // The server's wording "Partly Paid" is turned into the receipt's own "Partial". All other
    // members are missing, so the rest of the row shows the fallbacks of toReceipt.
    QTest::newRow("server statuses") << QJsonObject{{"paymentStatus", "Partly Paid"}} << "Partial" << "Cash" << 0.0 << 0.0
                                     << "N/A";
}

void TestReceiptModel::printData()
{
    QFETCH(QJsonObject, data);
    QFETCH(QString, status);
    QFETCH(QString, method);
    QFETCH(double, paid);
    QFETCH(double, change);
    QFETCH(QString, invoice);
    const PharmacyReceipt r = ReceiptPrintData::toReceipt(data, QStringLiteral("Demo Cashier"), kPrintedAt);
    QCOMPARE(r.status, status);
    QCOMPARE(r.paymentMethod, method);
    QCOMPARE(r.paidAmount, paid);
    QCOMPARE(r.changeAmount, change);
    QCOMPARE(r.invoiceNumber, invoice);
    QCOMPARE(r.servedBy, "Demo Cashier");
}

// Follows one record through three states: posted with fiscal data, still offline without it, and
// freshly checked out. The later two start from the first record, so a difference in the result
// comes from the members changed in between.
void TestReceiptModel::reprintCarriesWhatTheRecordHolds()
{
    // A queued sale just posted by a retry: it now holds fiscal data.
    QJsonObject record{
        {"pendingId", "1768467600000"},
        {"customer_name", "Nakato Grace"},
        {"date", "2025-12-28T17:30:00.000"},
        {"invoiceAmount", 11800},
        {"paid_amount", 11800},
        {"remarks", "1768467600000: late entry"},
        {"sales_person", "atim@shop.test"},
        {"payments", QJsonArray{QJsonObject{{"mode_of_payment", "Cash"}, {"amount", 11800}}}},
        {"items", QJsonArray{QJsonObject{{"item_code", "SUG-1"}, {"item_name", "Sugar 1kg"}, {"qty", 2}, {"rate", 5900},
                                         {"uom", "Kg"}},
                             QJsonObject{{"item_code", "EGG"}, {"qty", "x"}, {"price", "300"}}}},
        {"antifake_code", "40012"},
        {"fiscal_document_number", "325099"},
        {"qr_code", "https://efris.test/v?x=1"},
        {"tax_details", QJsonArray{QJsonObject{{"taxRate", 0.18}, {"grossAmount", 11800}}}},
    };
    // The last argument turns a stored user id into the name to print. It returns unknown ids
    // unchanged, so "Atim Ruth" below proves that the sales person's id was passed through it.
    const PharmacyReceipt r = ReceiptPrintData::toReceipt(
        ReceiptPrintData::fromPendingTransaction(record), QStringLiteral("Demo Cashier"), kPrintedAt,
        [](const QString &user) { return user == QLatin1String("atim@shop.test") ? QStringLiteral("Atim Ruth") : user; });
    // The "-" makes an unset optional fail as an ordinary text difference, where reading it
    // directly would be undefined.
    QCOMPARE(r.fiscalDocumentNumber.value_or("-"), "325099");
    QCOMPARE(r.antifakeCode.value_or("-"), "40012");
    QCOMPARE(r.qrCode.value_or("-"), "https://efris.test/v?x=1");
    QVERIFY(r.taxDetails.has_value());
    QCOMPARE(r.taxDetails->size(), 1);
    QCOMPARE(r.remarks.value_or("-"), "1768467600000: late entry");
    QCOMPARE(r.salesPerson.value_or("-"), "Atim Ruth");
    QCOMPARE(r.date, QDateTime(QDate(2025, 12, 28), QTime(17, 30)));
    QCOMPARE(r.items.size(), 2);
    QCOMPARE(r.items[0].itemName, "Sugar 1kg");
    QCOMPARE(r.items[0].quantity, 2.0);
    QCOMPARE(r.items[0].price, 5900.0);
    // The second item has no name, so its item code is printed. Its quantity "x" is not a number
    // and becomes 1, the price is read from "price" because "rate" is missing, and the text "300"
    // counts as 300.
    QCOMPARE(r.items[1].itemName, "EGG");
    QCOMPARE(r.items[1].quantity, 1.0);
    QCOMPARE(r.items[1].price, 300.0);
    QCOMPARE(r.items[1].uom, "PCS");

    // Queued offline, never posted: no fiscal rows at all; empty remarks and
    // a sales person who is the cashier are not printed.
    QJsonObject offline = record;
    for (const char *k : {"antifake_code", "fiscal_document_number", "qr_code", "tax_details"})
        offline.remove(QLatin1String(k));
    offline.insert("remarks", "");
    offline.insert("sales_person", "cashier@shop.test");
    // This lookup answers every id with the cashier's name, so the sales person and the cashier
    // come out the same and the sales person must be left off.
    const PharmacyReceipt o = ReceiptPrintData::toReceipt(
        ReceiptPrintData::fromPendingTransaction(offline), QStringLiteral("Demo Cashier"), kPrintedAt,
        [](const QString &) { return QStringLiteral("Demo Cashier"); });
    // The optionals must be unset, not merely empty, so that nothing further on can take them for
    // fiscal data.
    QVERIFY(!o.fiscalDocumentNumber && !o.antifakeCode && !o.qrCode && !o.taxDetails);
    QVERIFY(!o.remarks);
    QVERIFY(!o.salesPerson);

    // After checkout the posting date is printed too, not the time of printing.
    const QJsonObject afterCheckout =
        ReceiptPrintData::fromCheckout(record, QStringLiteral("1768467600000"), QJsonArray(), 11800, 11800);
    QCOMPARE(ReceiptPrintData::toReceipt(afterCheckout, QString(), kPrintedAt).date,
             QDateTime(QDate(2025, 12, 28), QTime(17, 30)));
    // An empty cashier name is replaced by "Unknown", so the "Served By" row is not left blank.
    QCOMPARE(ReceiptPrintData::toReceipt(afterCheckout, QString(), kPrintedAt).servedBy, "Unknown");
}

void TestReceiptModel::fiscalMembersThatAreNotTextAreNotPrinted_data()
{
    // The columns hold QJsonValue so that the kind of each value survives up to the code under
    // test; a text column would already have converted it. The two rows together cover numbers, a
    // flag, a list and an object.
    QTest::addColumn<QJsonValue>("fdn");
    QTest::addColumn<QJsonValue>("code");
    QTest::addColumn<QJsonValue>("qr");
    QTest::newRow("numbers") << QJsonValue(-1) << QJsonValue(1e30) << QJsonValue(5);
    QTest::newRow("flag, list and object") << QJsonValue(true) << QJsonValue(QJsonArray{QStringLiteral("40012")})
                                           << QJsonValue(QJsonObject{{"url", "https://x"}});
}

// Sends the same odd values along three ways to a receipt: the server's answer to a posted sale, a
// stored queue record and the sales records. Each reads the members from a different place, so
// each has to refuse values that are not text.
void TestReceiptModel::fiscalMembersThatAreNotTextAreNotPrinted()
{
    QFETCH(QJsonValue, fdn);
    QFETCH(QJsonValue, code);
    QFETCH(QJsonValue, qr);
    const QJsonObject fiscal{{"fiscal_document_number", fdn}, {"antifake_code", code}, {"qr_code", qr}};
    // What the receipt holds and prints of the codes.
    const auto codes = [](const PharmacyReceipt &r) {
        // Collects the codes both from the receipt's members and from the printed lines, matched
        // by how the lines begin. An empty list therefore means that nothing is held and nothing
        // is printed, not even a label with some converted value.
        QStringList out;
        for (const std::optional<QString> &held : {r.fiscalDocumentNumber, r.antifakeCode, r.qrCode})
            if (held)
                out << *held;
        for (const QString &line : content(r, CompanyInfo()))
            if (line.startsWith(QLatin1String("detail FDN")) || line.startsWith(QLatin1String("detail VCode"))
                || line.startsWith(QLatin1String("qr")))
                out << line;
        return out;
    };

    // The answer to a posted sale, printed after checkout.
    ApiReply answer;
    answer.httpStatus = 200;
    answer.json = QJsonDocument(QJsonObject{{"message", QJsonObject{{"status", "success"}, {"invoice", fiscal}}}});
    answer.isJson = true;
    // The odd codes must not turn the answer into a failure: the server has reported success, so
    // the sale counts as posted.
    const InvoicePostResult posted = InvoiceAnswer::parse(answer);
    QVERIFY(posted.ok);
    QJsonObject record{{"pendingId", "1768467600000"}, {"customer_name", "Nakato Grace"}, {"invoiceAmount", 500}};
    posted.fiscal.applyTo(record);
    QCOMPARE(codes(ReceiptPrintData::toReceipt(
                 ReceiptPrintData::fromCheckout(record, "1768467600000", QJsonArray(), 500, 500), "Demo Cashier", kPrintedAt)),
             QStringList());

    // A queued sale whose stored record holds them, and a reprint from the sales records.
    QJsonObject stored = record;
    // Puts the raw values straight into the record, past the parsing of the answer. What keeps
    // them off the receipt now must be the reading of the stored record.
    for (auto it = fiscal.begin(); it != fiscal.end(); ++it)
        stored.insert(it.key(), it.value());
    QCOMPARE(codes(ReceiptPrintData::toReceipt(ReceiptPrintData::fromPendingTransaction(stored), "Demo Cashier",
                                               kPrintedAt)),
             QStringList());
    QJsonObject invoice = fiscal;
    invoice.insert("name", "ACC-SINV-2026-00001");
    invoice.insert("grand_total", 500);
    const std::optional<PharmacyReceipt> reprint = SalesRecordActions::reprintReceipt(invoice, kPrintedAt);
    QVERIFY(reprint);
    QCOMPARE(codes(*reprint), QStringList());
    QVERIFY(!reprint->taxDetails); // no codes: no fallback VAT row either
}

void TestReceiptModel::namesThatAreNotTextAreNotPrinted_data()
{
    // One value is used in every text position of the test, so each row covers a single JSON kind
    // throughout. The list and the object contain a plausible invoice name, which must not be dug
    // out of them.
    QTest::addColumn<QJsonValue>("odd"); // as the sale's name, its tax category and the texts of a reprint
    QTest::newRow("negative number") << QJsonValue(-1);
    QTest::newRow("large number") << QJsonValue(1e30);
    QTest::newRow("flag") << QJsonValue(true);
    QTest::newRow("list") << QJsonValue(QJsonArray{QStringLiteral("ACC-SINV-2026-00001")});
    QTest::newRow("object") << QJsonValue(QJsonObject{{"name", "ACC-SINV-2026-00001"}});
}

void TestReceiptModel::namesThatAreNotTextAreNotPrinted()
{
    QFETCH(QJsonValue, odd);
    // Joins the lines into one text, so that a search also finds the value in the middle of a
    // line.
    const auto printed = [](const PharmacyReceipt &r) { return content(r, CompanyInfo()).join(u'\n'); };
    // What printing the value as text would show.
    const QString oddText = Json::anyText(odd);
    // Every string contains the empty string, so an empty value here would make the "does not
    // contain" checks below fail for the wrong reason.
    QVERIFY(!oddText.isEmpty());

    // The answer to a posted sale, with a tax row per category.
    const QJsonArray rows{QJsonObject{{"taxCategory", odd}, {"taxRate", 0.18}, {"grossAmount", 1180}, {"taxAmount", 180},
                                      {"netAmount", 1000}},
                          QJsonObject{{"taxCategory", "Exempt"}, {"taxRate", 0}, {"grossAmount", 200}, {"netAmount", 200}}};
    // Two tax rows are needed, because categories are printed as headings only when there are
    // several. The invoice amount used below is the sum of their gross amounts: 1,180 + 200 =
    // 1,380.
    ApiReply answer;
    answer.httpStatus = 200;
    answer.json = QJsonDocument(QJsonObject{
        {"message", QJsonObject{{"status", "success"},
                                {"invoice", QJsonObject{{"name", odd}, {"fiscal_document_number", "325099"}}},
                                {"ura_response", QJsonObject{{"taxDetails", rows}}}}}});
    answer.isJson = true;
    const InvoicePostResult posted = InvoiceAnswer::parse(answer);
    QVERIFY(posted.ok);
    QCOMPARE(posted.invoiceName, QString());
    QJsonObject record{{"pendingId", "1768467600000"}, {"customer_name", "Nakato Grace"}, {"invoiceAmount", 1380}};
    posted.fiscal.applyTo(record);
    // The member must be missing altogether. A stored "invoice_name" takes the place of the
    // pending id when the receipt is numbered.
    QVERIFY(!record.contains("invoice_name"));

    // Printed after checkout: the sale goes by its pending id, the odd category is no heading.
    const QString afterCheckout = printed(ReceiptPrintData::toReceipt(
        ReceiptPrintData::fromCheckout(record, "1768467600000", QJsonArray(), 1380, 1380), "Demo Cashier", kPrintedAt));
    QVERIFY2(afterCheckout.contains(QStringLiteral("detail Invoice No: | 1768467600000")), qPrintable(afterCheckout));
    // Shows that category headings were printed at all; without it, the next check could pass
    // simply because there were no headings.
    QVERIFY2(afterCheckout.contains(QStringLiteral("Exempt")), qPrintable(afterCheckout));
    QVERIFY2(!afterCheckout.contains(oddText), qPrintable(afterCheckout));

    // A queued sale whose record holds such a name.
    QJsonObject queued = record;
    // Stores the odd name directly, as the parsed answer above would not have written it. The
    // reading of the record must then pass over it and use the pending id.
    queued.insert("invoice_name", odd);
    const QString fromQueue = printed(
        ReceiptPrintData::toReceipt(ReceiptPrintData::fromPendingTransaction(queued), "Demo Cashier", kPrintedAt));
    QVERIFY2(fromQueue.contains(QStringLiteral("detail Invoice No: | 1768467600000")), qPrintable(fromQueue));

    // A reprint from the sales records: every text of another kind prints what a missing one does.
    QJsonObject invoice{{"grand_total", 500}, {"name", odd}, {"customer", odd}, {"status", odd}, {"owner", odd},
                        {"payment_entries", QJsonArray{QJsonObject{{"mode_of_payment", odd}, {"amount", 500}}}},
                        {"items", QJsonArray{QJsonObject{{"item_name", odd}, {"uom", odd}, {"qty", 1}, {"rate", 500}}}}};
    // The amounts are proper numbers, so the record is still accepted and only its texts have to
    // fall back.
    const std::optional<PharmacyReceipt> reprint = SalesRecordActions::reprintReceipt(invoice, kPrintedAt);
    QVERIFY(reprint);
    QCOMPARE(reprint->invoiceNumber, QStringLiteral("N/A"));
    QCOMPARE(reprint->customerName, QStringLiteral("Unknown Customer"));
    QCOMPARE(reprint->status, QStringLiteral("Unknown"));
    QCOMPARE(reprint->servedBy, QStringLiteral("System"));
    QCOMPARE(reprint->paymentMethod, QStringLiteral("Cash"));
    QCOMPARE(reprint->items.first().itemName, QStringLiteral("Unknown Item"));
    // A reprint falls back to "Nos" for the unit, while ReceiptLine::fromJson on its own gives
    // "PCS".
    QCOMPARE(reprint->items.first().uom, QStringLiteral("Nos"));
    // The members compared above are not all that is printed, so the whole document is searched
    // once more for the odd value.
    const QString reprinted = printed(*reprint);
    QVERIFY2(!reprinted.contains(oddText), qPrintable(reprinted));
}

void TestReceiptModel::paymentReceipt_data()
{
    QTest::addColumn<PaymentReceipt>("receipt");
    QTest::addColumn<CompanyInfo>("company");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");

    // The receipt number is the part of the document name after the last dash, while the full name
    // is printed separately. The company has no titles set, which gives the badge "SALES RECEIPT".
    PaymentReceipt withRef = payment();
    withRef.referenceNo = QStringLiteral("MM-7781");
    QTest::newRow("amount, mode in capitals, reference")
        << withRef << lakeside()
        << QStringList{"text 14b center: UGX 150,000", "pair Payment Mode: | MOBILE MONEY", "pair Reference: | MM-7781",
                       "detail Receipt No: | 00012", "text 8 left: Payment Entry: ACC-PAY-2025-00012",
                       "badge SALES RECEIPT"}
        << QStringList{};
    QTest::newRow("no reference") << payment() << lakeside() << QStringList{}
                                  << QStringList{"pair Reference: | ", "text 10b left: Remarks:"};

    // The amount and the name in a sentence of this form are replaced by those of the receipt:
    // "UGX 150" becomes "UGX 150,000" and "Walk-in" becomes "Lakeside Stores". The next row shows
    // that any other wording is left alone.
    PaymentReceipt remarks = payment();
    remarks.particulars = QStringLiteral("Amount UGX 150 received from Walk-in");
    QTest::newRow("particulars rewritten")
        << remarks << lakeside()
        << QStringList{"text 10 left: Amount UGX 150,000 received from Lakeside Stores"} << QStringList{};
    PaymentReceipt plainRemarks = payment();
    plainRemarks.particulars = QStringLiteral("Paid for December");
    QTest::newRow("particulars kept") << plainRemarks << lakeside() << QStringList{"text 10 left: Paid for December"}
                                      << QStringList{};

    // Payment receipts keep cents, with two digits: 2500.6 prints as 2,500.60, and whole amounts
    // print without any. This differs from the sales receipt, where 999.5 is rounded to 1,000.
    PaymentReceipt balance = payment();
    balance.outstandingBalance = 2500.6;
    QTest::newRow("positive balance") << balance << lakeside() << QStringList{"text 11b center: UGX 2,500.60"} << QStringList{};
    PaymentReceipt cents = payment();
    cents.amount = 1500.5;
    cents.particulars = QStringLiteral("Amount UGX 1500 received from Walk-in");
    QTest::newRow("amount with cents")
        << cents << lakeside()
        << QStringList{"text 14b center: UGX 1,500.50", "text 10 left: Amount UGX 1,500.50 received from Lakeside Stores"}
        << QStringList{};
    // Only a positive balance is printed. The heading is what must be missing here and in the
    // negative case, as it would appear with any amount.
    PaymentReceipt zero = payment();
    zero.outstandingBalance = 0;
    QTest::newRow("zero balance") << zero << lakeside() << QStringList{}
                                  << QStringList{"text 11b center: Outstanding Balance:"};
    PaymentReceipt negative = payment();
    negative.outstandingBalance = -10;
    QTest::newRow("negative balance") << negative << lakeside() << QStringList{}
                                      << QStringList{"text 11b center: Outstanding Balance:"};

    PaymentReceipt pay = payment();
    pay.paymentDocumentName = QStringLiteral("PAY-1768467600000");
    // A title for "Payment Entry" is used for the badge as it is stored, without capitals.
    CompanyInfo voucher = lakeside();
    voucher.docInfo = {DocInfoEntry{QStringLiteral("Payment Entry"), QStringLiteral("Payment Voucher"), {}}};
    QTest::newRow("payment title; generated name")
        << pay << voucher
        << QStringList{"badge Payment Voucher", "detail Receipt No: | 1768467600000",
                       "text 8 left: Payment Entry: PAY-1768467600000"}
        << QStringList{};
    // A sales title that is present but empty leads to "PAYMENT RECEIPT", whereas no title entry
    // at all leads to "SALES RECEIPT" in the first row.
    QTest::newRow("empty sales title") << payment() << withTitle(lakeside(), QString())
                                       << QStringList{"badge PAYMENT RECEIPT"} << QStringList{};

    // The slogan belongs to the header on this document and disappears with it, unlike on the
    // sales receipt, where it stands at the foot. The lower-case "no" works like the "No" used
    // earlier.
    CompanyInfo noHeader = lakeside();
    noHeader.showHeader = QStringLiteral("no");
    noHeader.slogan = QStringLiteral("Fresh");
    QTest::newRow("header off") << payment() << noHeader << QStringList{} << QStringList{"text 9i center: Fresh"};
    CompanyInfo slogan = lakeside();
    slogan.slogan = QStringLiteral("Fresh");
    QTest::newRow("slogan in the header") << payment() << slogan << QStringList{"text 9i center: Fresh"} << QStringList{};
}

void TestReceiptModel::paymentReceipt()
{
    QFETCH(PaymentReceipt, receipt);
    QFETCH(CompanyInfo, company);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    const QStringList lines = Roll::describeContent(PrintReceipt::buildDocument(receipt, company, kPrintedAt, TestDocumentColours::make()).blocks);
    for (const QString &p : present)
        QVERIFY2(lines.contains(p), qPrintable(p + QStringLiteral("\nnot in:\n") + lines.join(u'\n')));
    for (const QString &a : absent)
        QVERIFY2(!lines.contains(a), qPrintable(a));
    // With the header off nothing may stand before the "Received By" row. This also catches header
    // lines that no "absent" list names.
    if (!company.showCompanyHeader())
        QCOMPARE(lines.first(), "servedby Received By: | Demo Cashier");
}

// Unlike QTEST_GUILESS_MAIN, this starts a GUI application when the Qt GUI module is linked. The
// moc file has to be included below because the class with Q_OBJECT is declared in a source file,
// not in a header.
QTEST_MAIN(TestReceiptModel)
#include "tst_ReceiptModel.moc"
