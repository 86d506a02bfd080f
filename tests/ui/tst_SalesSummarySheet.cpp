/*
 * Checks the sales summary panel from its input records through to the text on its tiles, the
 * painted rows of its breakdown list and the PDF it prints. The records come from teamInputs(),
 * and the expected strings are worked out from its totals, so a changed amount there shifts the
 * figures in several tests. Some tests build the sheet directly, others go through the opener,
 * whose task ends once the panel is closed. A test print dialog, a manual clock and a recording
 * notifier make printing, the time stamp and messages predictable. Every test gets its own window
 * from init() and loses it in cleanup().
 */
#include "CardReach.h"
#include "Animations.h"
#include "AppTestEnv.h"
#include "PaintedText.h"
#include "PdfTools.h"
#include "core/format/Json.h"
#include "core/AppContext.h"
#include "ManualClock.h"
#include "RecordingNotifier.h"
#include "TestDisplays.h"
#include "UnderNotice.h"
#include "ui/app/MainWindow.h"
#include "ui/print/PrintDialogSeam.h"
#include "core/reports/SalesSummaryBreakdownModel.h"
#include "ui/reports/SalesSummarySheet.h"
#include "ui/shell/CustomNotification.h"
#include "ui/shell/NotificationCard.h"
#include "ui/shell/NotificationOverlay.h"
#include "ui/style/Palette.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QListView>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>
#include <qcorosignal.h>
#include <qcorotask.h>

// Opens when the test lets the print dialog finish.
class Gate : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void opened();
};

namespace {

// Answers the print dialog: prints to a PDF file, or cancels; waits for the gate when given one.
class TestPrintDialog final : public PrintDialogSeam
{
public:
    QString outputFile;
    bool accept = true;
    Gate *gate = nullptr;
    // Raised before the wait on the gate, so a test can see that the dialog was asked while it is
    // still open.
    int asked = 0;
    QString docName;
    // Holds the page layout the sheet had set before this class touched the printer, so it shows
    // the sheet's own default.
    QPageLayout initialLayout;

    // Records what the sheet prepared, waits if there is a gate, and only then sets the printer
    // up. The printer is a reference used again after the wait, so the caller must keep it alive
    // until the task ends.
    QCoro::Task<bool> choosePrinter(QPrinter &printer, QPointer<QWidget>) override
    {
        ++asked;
        docName = printer.docName();
        initialLayout = printer.pageLayout();
        if (gate)
            co_await qCoro(gate, &Gate::opened);
        // The PDF output is set even when the answer will be a refusal. A file that is missing
        // afterwards therefore means that the sheet did not print, not that it had nowhere to
        // print to.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(outputFile);
        // Read after the gate has opened, so a test could still change the answer while the dialog
        // waits.
        const bool answer = accept;
        co_return answer;
    }
};

// Turns a JSON array of objects into a list in the same order. Text that does not parse gives an
// empty list, and an entry that is not an object becomes an empty object, so a typo in a fixture
// shows up as missing data rather than as a parse error.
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

// A week with two listed users. Ann's three invoices add up to 60,000 + 10,000 - 500 = 69,500, of
// which 10,000 is outstanding; Bob has neither a full name nor invoices.
SalesSummaryInputs teamInputs()
{
    SalesSummaryInputs in;
    in.startDate = QDateTime(QDate(2025, 1, 5), QTime(0, 0));
    // The last second of the day, so the range covers 5 to 11 January with both ends included,
    // which makes 7 days.
    in.endDate = QDateTime(QDate(2025, 1, 11), QTime(23, 59, 59));
    in.users = list(R"([{"email": "ann@shop.test", "full_name": "Ann Mukasa"}, {"email": "bob@shop.test"}])");
    in.invoicesByUser[QStringLiteral("ann@shop.test")] = records(list(R"([
        {"name": "SINV-0001", "customer": "Zed Kiosk", "posting_date": "2025-01-05", "status": "Paid",
         "grand_total": 60000, "outstanding_amount": 0},
        {"name": "SINV-0002", "status": "Unpaid", "grand_total": 10000, "outstanding_amount": 10000},
        {"name": "SINV-0003", "status": "Return", "grand_total": -500, "return_against": "SINV-0001"}])"));
    // This address is not among the users above. If it were counted, total sales would read
    // 168,500 instead of 69,500.
    in.invoicesByUser[QStringLiteral("gone@shop.test")] = records(list(R"([{"grand_total": 99000}])"));
    in.isTeamView = true;
    return in;
}

// Reads a figure by object name. A label gives its own text, while a tile gives the text of the
// label called "Value" inside it. A name that is not found yields a "<missing ...>" text, so the
// comparison fails with the name in its message instead of crashing on a null pointer.
QString value(QWidget *root, const QString &name)
{
    QObject *found = root->findChild<QObject *>(name);
    if (auto *l = qobject_cast<QLabel *>(found))
        return l->text();
    QLabel *tileValue = found ? found->findChild<QLabel *>(QStringLiteral("Value")) : nullptr;
    return tileValue ? tileValue->text() : QStringLiteral("<missing %1>").arg(name);
}

// Takes the user's position, not the row: open cards push later ones down, and cardRow() accounts
// for that. With Ann's three invoices listed, Bob (user 1) is at row 4. Nothing is scrolled here,
// so the card has to be within the viewport already.
void tapCard(SalesSummaryBottomSheet &sheet, int userIndex)
{
    QListView *view = sheet.breakdownView();
    const QRect r = view->visualRect(sheet.breakdownModel()->index(sheet.breakdownModel()->cardRow(userIndex)));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
}

} // namespace

class TestSalesSummarySheet : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void openerSizesPanelAndBackCloses_data();
    void openerSizesPanelAndBackCloses();
    void figuresAndInsights();
    void noUsers();
    void cardsOpenToListInvoices();
    void voidedInvoiceIsMarkedAndLeftOut();
    void namesThatAreNotTextAreNotShown_data();
    void namesThatAreNotTextAreNotShown();
    void printShowsProgressAndWritesOnePage();
    void cancelledPrintSaysNothing();
    void failedPrintIsReported();
    void whatStandsLeavesTheUserCardsInSight_data();
    void whatStandsLeavesTheUserCardsInSight();

private:
    std::unique_ptr<QWidget> m_window;
    // The morning after the summarised week. The printed "Generated" stamp is expected to show
    // exactly this time.
    ManualClock m_clock{QDateTime(QDate(2025, 1, 12), QTime(9, 30))};
    RecordingNotifier m_notifier;
    AppTestEnv m_env;
    // Built from the three members above, so it has to stay declared after them: members are
    // initialised in the order of declaration.
    AppContext m_app = m_env.contextWith({.clock = &m_clock, .notifier = &m_notifier});
};

// Qt Test runs this before each test function and each data row. The notifier is a member that
// outlives single tests, so messages left by an earlier one have to be cleared for the checks on
// an empty or single message to hold.
void TestSalesSummarySheet::init()
{
    m_notifier.clear();
    m_window = std::make_unique<QWidget>();
    m_window->resize(1300, 800);
    m_window->show();
}

// The window goes here, while the context the sheets were given still exists. Left to the
// destructor it would go last, after m_app, because it is declared first.
void TestSalesSummarySheet::cleanup()
{
    m_window.reset();
}

// The panel's share of the window shrinks as the window grows: 95% at 800, 900 and 1200 (760, 855,
// 1140), 90% at 1400 (1260) and 60% at 1600 (960). The layout turns wide somewhere between 800 and
// 900.
void TestSalesSummarySheet::openerSizesPanelAndBackCloses_data()
{
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<int>("panelWidth");
    QTest::addColumn<bool>("wide");
    QTest::newRow("1600") << 1600 << 960 << true;
    QTest::newRow("1400") << 1400 << 1260 << true;
    QTest::newRow("1200") << 1200 << 1140 << true;
    QTest::newRow("900") << 900 << 855 << true;
    QTest::newRow("800") << 800 << 760 << false;
}

void TestSalesSummarySheet::openerSizesPanelAndBackCloses()
{
    QFETCH(int, windowWidth);
    m_window->resize(windowWidth, 800);
    SalesSummaryInputs in = teamInputs();
    // The task has to be kept, since its end is how the opener tells that the panel was closed.
    QCoro::Task<> task = showSalesSummaryBottomSheet(m_window.get(), m_app, in.endDate, true, in.startDate,
                                                     in.invoicesByUser, in.users);
    QCoreApplication::processEvents();
    auto *sheet = m_window->findChild<SalesSummaryBottomSheet *>();
    QVERIFY(sheet);
    QTEST(sheet->sheetWidth(), "panelWidth");
    QTEST(sheet->isWideLayout(), "wide");
    QCOMPARE(sheet->findChild<QLabel *>(QStringLiteral("SalesSummaryRange"))->text(),
             QStringLiteral("05 Jan 2025 - 11 Jan 2025"));
    // A click beside the panel does not close it.
    QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(5, 5));
    QCoreApplication::processEvents();
    // A finished task here would mean that the click beside the panel had closed it.
    QVERIFY(!task.isReady());
    QTest::mouseClick(sheet->findChild<QPushButton *>(QStringLiteral("BackButton")), Qt::LeftButton);
    QCoro::waitFor(task);
    // Polled, because the sheet may be deleted a little later than the task finishes.
    QTRY_VERIFY(!m_window->findChild<SalesSummaryBottomSheet *>());
}

void TestSalesSummarySheet::figuresAndInsights()
{
    SalesSummaryBottomSheet sheet(m_app, m_window.get(), teamInputs(), 1000);
    // Bob has no invoices and "gone@" is no listed user: neither adds anything.
    QCOMPARE(value(&sheet, QStringLiteral("TotalSalesTile")), QStringLiteral("UGX 69,500"));
    // Sales less what is outstanding: 69,500 - 10,000 = 59,500. The return has no outstanding
    // amount in its record and counts as owing nothing.
    QCOMPARE(value(&sheet, QStringLiteral("TotalPaidTile")), QStringLiteral("UGX 59,500"));
    QCOMPARE(value(&sheet, QStringLiteral("TotalCreditTile")), QStringLiteral("UGX 10,000"));
    QCOMPARE(value(&sheet, QStringLiteral("InvoicesTile")), QStringLiteral("3"));
    // The return is one of the three invoices counted above, not a fourth.
    QCOMPARE(value(&sheet, QStringLiteral("InvoicesNote")), QStringLiteral("incl. 1 return"));
    QCOMPARE(value(&sheet, QStringLiteral("PeriodDays")), QStringLiteral("7 days"));
    // 69,500 over 7 days is 9,928.571, shown to two decimals; the 3 invoices over 7 days below are
    // 0.43, shown to one.
    QCOMPARE(value(&sheet, QStringLiteral("AvgSalesPerDay")), QStringLiteral("UGX 9,928.57"));
    QCOMPARE(value(&sheet, QStringLiteral("AvgInvoicesPerDay")), QStringLiteral("0.4"));
    // Paid over total sales: 59,500 / 69,500 = 0.8561.
    QCOMPARE(value(&sheet, QStringLiteral("CollectionRate")), QStringLiteral("85.6%"));
    // Bob is in this count although he has no invoices. With the user list emptied, as in
    // noUsers(), it drops to 0 even though the invoices are still there.
    QCOMPARE(value(&sheet, QStringLiteral("UsersWithActivity")), QStringLiteral("2 users with activity"));
    QCOMPARE(sheet.findChild<QStackedWidget *>()->currentWidget(), static_cast<QWidget *>(sheet.breakdownView()));
}

void TestSalesSummarySheet::noUsers()
{
    // Only the users are removed; the invoices stay in the map. The zeros below show that the
    // totals are gathered by listed user.
    SalesSummaryInputs in = teamInputs();
    in.users.clear();
    SalesSummaryBottomSheet sheet(m_app, m_window.get(), in, 1000);
    QCOMPARE(value(&sheet, QStringLiteral("TotalSalesTile")), QStringLiteral("UGX 0"));
    QCOMPARE(value(&sheet, QStringLiteral("InvoicesTile")), QStringLiteral("0"));
    // There are no sales to divide by here, and the rate still has to read as a plain zero.
    QCOMPARE(value(&sheet, QStringLiteral("CollectionRate")), QStringLiteral("0.0%"));
    QCOMPARE(value(&sheet, QStringLiteral("AvgSalesPerDay")), QStringLiteral("UGX 0"));
    QCOMPARE(value(&sheet, QStringLiteral("AvgInvoicesPerDay")), QStringLiteral("0.0"));
    QCOMPARE(value(&sheet, QStringLiteral("UsersWithActivity")), QStringLiteral("0 users with activity"));
    QCOMPARE(sheet.findChild<QStackedWidget *>()->currentWidget()->objectName(), QStringLiteral("NoUsersPlaceholder"));
}

void TestSalesSummarySheet::cardsOpenToListInvoices()
{
    auto *sheet = new SalesSummaryBottomSheet(m_app, m_window.get(), teamInputs(), 1000);
    sheet->open();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QTRY_VERIFY(!Animations::running(sheet)); // the slide-in is over
    SalesSummaryBreakdownModel *model = sheet->breakdownModel();
    QCOMPARE(model->rowCount(), 2);

    tapCard(*sheet, 0);
    QVERIFY(sheet->isUserExpanded(QStringLiteral("ann@shop.test")));
    // Two cards plus Ann's three invoices. Her rows follow her card directly, as rows 1 to 3,
    // which moves Bob's card from row 1 to row 4.
    QCOMPARE(model->rowCount(), 5);
    QCOMPARE(model->row(1).kind, SalesSummaryBreakdownModel::Kind::Invoice);
    // A row holds only the invoice's index; the record itself is looked up with the user's index,
    // 0 for Ann. Row 3 is her last invoice, hence SINV-0003.
    QCOMPARE(model->invoice(0, model->row(3).invoiceIndex).value(QStringLiteral("name")).toString(),
             QStringLiteral("SINV-0003"));
    QVERIFY(model->row(3).lastInGroup);

    // A user without invoices toggles but lists nothing; any number of cards stay open.
    tapCard(*sheet, 1);
    QVERIFY(sheet->isUserExpanded(QStringLiteral("bob@shop.test")));
    QCOMPARE(model->rowCount(), 5);

    tapCard(*sheet, 0);
    QVERIFY(!sheet->isUserExpanded(QStringLiteral("ann@shop.test")));
    QCOMPARE(model->rowCount(), 2);
    delete sheet;
}

// What the breakdown list paints as text for one of its rows.
QList<PaintedItem> rowItems(SalesSummaryBottomSheet &sheet, int row)
{
    // Runs the list's own delegate on a single row and collects what it draws. The option takes
    // font and palette from the viewport and its rectangle from the list's layout, so the row is
    // painted at the place and width it has on screen.
    QListView *view = sheet.breakdownView();
    QStyleOptionViewItem option;
    option.initFrom(view->viewport());
    option.rect = view->visualRect(sheet.breakdownModel()->index(row));
    return paintedItems(view->viewport()->size(), [&](QPainter &p) {
        view->itemDelegate()->paint(&p, option, sheet.breakdownModel()->index(row));
    });
}

QStringList rowTexts(SalesSummaryBottomSheet &sheet, int row)
{
    QStringList out;
    for (const PaintedItem &item : rowItems(sheet, row))
        out << item.text;
    return out;
}

void TestSalesSummarySheet::voidedInvoiceIsMarkedAndLeftOut()
{
    SalesSummaryInputs in = teamInputs();
    // Added last, so it becomes row 4 once Ann's card is open. Were it counted, total sales would
    // read 205,100.
    in.invoicesByUser[QStringLiteral("ann@shop.test")].append(SalesRecord(QJsonObject{
        {"name", "SINV-0004"}, {"customer", "Zed Kiosk"}, {"status", "Cancelled"}, {"grand_total", 135600},
        {"outstanding_amount", 0}}));
    auto *sheet = new SalesSummaryBottomSheet(m_app, m_window.get(), in, 1000);
    sheet->open();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // The figures leave it out and say so.
    QCOMPARE(value(sheet, QStringLiteral("TotalSalesTile")), QStringLiteral("UGX 69,500"));
    QCOMPARE(value(sheet, QStringLiteral("InvoicesTile")), QStringLiteral("3"));
    QCOMPARE(value(sheet, QStringLiteral("InvoicesNote")), QStringLiteral("incl. 1 return, 1 cancelled not counted"));
    QVERIFY(sheet->findChild<QLabel *>(QStringLiteral("InvoicesNote"))->isVisible());
    // The card's own count has to agree with the tile: 3, not the 4 that will be listed.
    QCOMPARE(rowTexts(*sheet, 0).filter(QStringLiteral(" inv")), QStringList{QStringLiteral("3 inv")});

    // Its row is listed with its status, its amount struck through and in no paid green.
    tapCard(*sheet, 0);
    // Two cards and all four invoices: the cancelled one is missing from the sums but not from the
    // list.
    QCOMPARE(sheet->breakdownModel()->rowCount(), 6);
    const QList<PaintedItem> row = rowItems(*sheet, 4);
    // Gives the first painted text that matches exactly, or an empty item. That is why the invoice
    // number is compared with itself below: an absent text would come back empty and fail.
    const auto find = [&row](const QString &text) {
        for (const PaintedItem &item : row)
            if (item.text == text)
                return item;
        return PaintedItem{};
    };
    QCOMPARE(find(QStringLiteral("INV-SINV-0004")).text, QStringLiteral("INV-SINV-0004"));
    const PaintedItem amount = find(QStringLiteral("UGX 135,600"));
    QVERIFY(amount.font.strikeOut());
    QVERIFY(amount.colour != QColor::fromRgba(Palette::green));
    QCOMPARE(find(QStringLiteral("Cancelled")).colour, amount.colour);
    // A counted sale's amount is not struck through.
    bool counted = false;
    for (const PaintedItem &item : rowItems(*sheet, 1))
        counted = counted || (item.text == QStringLiteral("UGX 60,000") && !item.font.strikeOut());
    QVERIFY(counted);
    delete sheet;
}

void TestSalesSummarySheet::namesThatAreNotTextAreNotShown_data()
{
    QTest::addColumn<QJsonValue>("odd"); // as an invoice's number and customer, and the user's name
    QTest::newRow("negative number") << QJsonValue(-1);
    // The list holds a text that looks like a real invoice number, so code that reached into the
    // list for a name would be caught.
    QTest::newRow("list") << QJsonValue(QJsonArray{QStringLiteral("ACC-SINV-2026-00006")});
}

void TestSalesSummarySheet::namesThatAreNotTextAreNotShown()
{
    QFETCH(QJsonValue, odd);
    SalesSummaryInputs in = teamInputs();
    in.users = {QJsonObject{{"email", "ann@shop.test"}, {"full_name", odd}}};
    in.invoicesByUser[QStringLiteral("ann@shop.test")] = records(
        {QJsonObject{{"name", odd}, {"customer", odd}, {"status", "Paid"}, {"grand_total", 2000}, {"outstanding_amount", 0}}});
    auto *sheet = new SalesSummaryBottomSheet(m_app, m_window.get(), in, 1000);
    sheet->open();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    tapCard(*sheet, 0);
    QCOMPARE(sheet->breakdownModel()->rowCount(), 2);
    // The value written out as text, which is what would appear if it were converted without
    // checking its type.
    const QString oddText = Json::anyText(odd);

    // The card goes by the e-mail; the row prints what it prints for a missing number and customer.
    const QStringList card = rowTexts(*sheet, 0);
    // With no usable full name, the card shows the part of the address before the @ and its first
    // letter as the initial.
    QVERIFY2(card.contains(QStringLiteral("ann")) && card.contains(QStringLiteral("A")), qPrintable(card.join(u'|')));
    const QStringList row = rowTexts(*sheet, 1);
    QVERIFY2(row.contains(QStringLiteral("INV-")) && row.contains(QStringLiteral("Unknown")), qPrintable(row.join(u'|')));
    // Looks for the odd text anywhere inside each painted string, so it is also found behind a
    // prefix such as "INV-".
    for (const QString &t : card + row)
        QVERIFY2(!t.contains(oddText), qPrintable(t));
    // The model must not hand out the odd value as display text either, not just leave it
    // unpainted.
    QCOMPARE(sheet->breakdownModel()->index(1).data().toString(), QString());
    delete sheet;
}

void TestSalesSummarySheet::printShowsProgressAndWritesOnePage()
{
    if (!PdfTools::available())
        QSKIP("poppler-utils is not installed");
    QTemporaryDir dir;
    Gate gate;
    TestPrintDialog dialog;
    dialog.outputFile = dir.filePath(QStringLiteral("summary.pdf"));
    // Holds the print at the dialog, so the state in between can be looked at before it goes on.
    // Gate and dialog are declared before the sheet, so they outlive it.
    dialog.gate = &gate;
    SalesSummaryBottomSheet sheet(m_app, m_window.get(), teamInputs(), 1000);
    sheet.setPrintDialog(&dialog);
    QSignalSpy finished(&sheet, &SalesSummaryBottomSheet::printFinished);
    auto *button = sheet.findChild<QPushButton *>(QStringLiteral("PrintReportButton"));

    QTest::mouseClick(button, Qt::LeftButton);
    // The click runs the print up to the closed gate before it returns, so the busy state is
    // already there without waiting.
    QVERIFY(sheet.isPrinting());
    QCOMPARE(button->text(), QStringLiteral("PRINTING..."));
    QVERIFY(!button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton); // ignored while printing
    QCOMPARE(dialog.asked, 1);
    QCOMPARE(dialog.docName, QStringLiteral("Document"));
    QCOMPARE(dialog.initialLayout.pageSize().id(), QPageSize::A4);

    Q_EMIT gate.opened();
    QTRY_COMPARE(finished.size(), 1);
    QVERIFY(!sheet.isPrinting());
    QCOMPARE(button->text(), QStringLiteral("PRINT REPORT"));
    QVERIFY(button->isEnabled());
    QVERIFY(m_notifier.messages().isEmpty());

    QCOMPARE(PdfTools::pageCount(dialog.outputFile), 1);
    // Line breaks and column gaps are folded into single spaces, so a table row can be matched as
    // one string.
    const QString all = PdfTools::text(dialog.outputFile).simplified();
    QVERIFY2(all.contains(QStringLiteral("Generated: Jan 12, 2025 09:30")), qPrintable(all));
    // Name, invoice count, sales, paid, credit and collection rate, the same figures as on the
    // tiles.
    QVERIFY(all.contains(QStringLiteral("Ann Mukasa 3 UGX 69,500 UGX 59,500 UGX 10,000 85.6%")));
    QVERIFY(!all.contains(QStringLiteral("Invoice No"))); // team view
}

void TestSalesSummarySheet::cancelledPrintSaysNothing()
{
    QTemporaryDir dir;
    TestPrintDialog dialog;
    dialog.accept = false;
    dialog.outputFile = dir.filePath(QStringLiteral("never.pdf"));
    SalesSummaryBottomSheet sheet(m_app, m_window.get(), teamInputs(), 1000);
    sheet.setPrintDialog(&dialog);
    QCoro::waitFor(sheet.printSalesSummary());
    QCOMPARE(dialog.asked, 1);
    QVERIFY(!sheet.isPrinting());
    // The dialog did pass this file name to the printer before it refused, so nothing was painted
    // after the refusal.
    QVERIFY(!QFile::exists(dialog.outputFile));
    QVERIFY(m_notifier.messages().isEmpty());
}

void TestSalesSummarySheet::failedPrintIsReported()
{
    TestPrintDialog dialog;
    // The folder does not exist, so the printer cannot open its output file, although the dialog
    // was accepted.
    dialog.outputFile = QStringLiteral("/nonexistent-folder/for/sure/summary.pdf");
    SalesSummaryBottomSheet sheet(m_app, m_window.get(), teamInputs(), 1000);
    sheet.setPrintDialog(&dialog);
    QSignalSpy finished(&sheet, &SalesSummaryBottomSheet::printFinished);
    QCoro::waitFor(sheet.printSalesSummary());
    // The signal also comes when printing fails, and the button must be usable again for another
    // try.
    QCOMPARE(finished.size(), 1);
    QVERIFY(!sheet.isPrinting());
    QVERIFY(sheet.findChild<QPushButton *>(QStringLiteral("PrintReportButton"))->isEnabled());
    QCOMPARE(m_notifier.messages().size(), 1);
    // Only the prefix is fixed; the rest of the text is left open.
    QVERIFY2(m_notifier.firstMessage().startsWith(QStringLiteral("Print failed: ")),
             qPrintable(m_notifier.firstMessage()));
    QVERIFY(m_notifier.firstShown().options.isError);
}

void TestSalesSummarySheet::whatStandsLeavesTheUserCardsInSight_data()
{
    addDisplayRows();
}

// What stands, told along the window's bottom, lies over nothing of the
// summary: "Sales by User" and its cards are read whole, and a click on a card
// opens it rather than landing on the line.
void TestSalesSummarySheet::whatStandsLeavesTheUserCardsInSight()
{
    QFETCH(QSize, display);
    StatusLine *line = standTallestNotice(m_window.get(), m_notifier, display);
    QVERIFY(line);
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // Measured in the window's coordinates, which the checks below use too, and before the sheet
    // opens.
    const QRect noticeArea = areaIn(line, m_window.get());
    SalesSummaryInputs in = teamInputs();
    QCoro::Task<> task = showSalesSummaryBottomSheet(m_window.get(), m_app, in.endDate, true, in.startDate,
                                                     in.invoicesByUser, in.users);
    auto *sheet = m_window->findChild<SalesSummaryBottomSheet *>();
    QVERIFY(sheet);
    auto *panel = sheet->findChild<QWidget *>(QStringLiteral("SalesSummaryPanel"));
    // QRect::right() is the last column inside the rectangle, so a panel flush with the edge of a
    // 1300 wide window ends at 1299.
    QTRY_COMPARE(panel->geometry().right(), m_window->width() - 1); // slid in
    QTRY_COMPARE(widgetsUnder(sheet, m_window.get(), noticeArea), QStringList());
    auto *byUser = sheet->findChild<QWidget *>(QStringLiteral("SalesByUser"));
    QVERIFY(byUser && byUser->isVisible());
    QVERIFY(!noticeArea.intersects(shownIn(byUser, m_window.get())));

    QListView *view = sheet->breakdownView();
    const QRect card = view->visualRect(sheet->breakdownModel()->index(sheet->breakdownModel()->cardRow(0)));
    const QPoint pos = view->viewport()->mapTo(m_window.get(), card.center());
    // childAt() gives the topmost widget at that point, so anything lying over the card would be
    // returned instead of the viewport.
    QCOMPARE(m_window->childAt(pos), view->viewport());
    // Sent to the window rather than to the viewport as in tapCard(): Qt then picks the receiving
    // widget by position, as for a real click, and a covering widget would take it.
    QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, {}, pos);
    QVERIFY(sheet->isUserExpanded(QStringLiteral("ann@shop.test")));
    // Saves a picture for looking at only when the variable is set; the result of the test does
    // not depend on it.
    if (const QString dir = qEnvironmentVariable("POS_SCREENSHOT_DIR"); !dir.isEmpty())
        m_window->grab().save(dir + QStringLiteral("/sales-summary-pinned-notice-%1x%2.png").arg(display.width()).arg(display.height()));

    // Closes the panel so that the opener's task can finish before its locals and the window go
    // away.
    QTest::mouseClick(sheet->findChild<QPushButton *>(QStringLiteral("BackButton")), Qt::LeftButton);
    QCoro::waitFor(task);
}

QTEST_MAIN(TestSalesSummarySheet)
#include "tst_SalesSummarySheet.moc"
