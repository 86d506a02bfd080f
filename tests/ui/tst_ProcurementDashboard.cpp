// The procurement dashboard on screen, and a purchase recorded from the side
// menu through the three steps against the sample server.
#include "TestDisplays.h"
#include "WholeNames.h"
#include "Animations.h"
#include "RecordingNotifier.h"
#include "SamplePurchasing.h"
#include "ShellTestEnv.h"
#include "ui/purchasing/ManagementDashboard.h"
#include "ui/purchasing/PayPurchaseInvoiceDialog.h"
#include "ui/purchasing/SupplierStatementDialog.h"
#include "ui/purchasing/NewPurchaseScreen.h"
#include "core/format/Cents.h"
#include "core/purchasing/ProcurementModels.h"
#include "core/purchasing/ProcurementState.h"
#include "core/purchasing/SupplierPayment.h"
#include "core/purchasing/SupplierStatementModels.h"
#include "ui/purchasing/PurchaseInvoiceDetail.h"
#include "ui/purchasing/ProcurementDelegates.h"
#include "ui/app/MainWindow.h"
#include "ui/purchasing/PurchaseItemsStep.h"
#include "core/purchasing/PurchaseLinesModel.h"
#include "ui/shell/MenuDrawer.h"
#include "ui/widgets/DateRangePicker.h"
#include "ui/style/Fonts.h"

#include <QAbstractProxyModel>
#include <QComboBox>
#include <QCompleter>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

namespace {

// Bad JSON is not reported: the parser then yields a null document and this an empty object, so a
// slip in a test's literal shows up later as missing fields, not as a failure here.
QJsonObject obj(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// Looks through all descendants of the window and passes over hidden ones, so a dialog that was
// closed but not yet deleted counts as gone. The null result lets the QTRY_ macros poll this both
// for a dialog to appear and for it to go.
QDialog *visibleDialog(QWidget &window, const char *name)
{
    for (QDialog *d : window.findChildren<QDialog *>(QString::fromLatin1(name)))
        if (d->isVisible())
            return d;
    return nullptr;
}

// For widgets that must exist already. A wrong name ends the whole test program through qFatal
// instead of failing one test, which is why callers use the result without a null check. To wait
// for a widget still to come, poll with findChild or visibleDialog instead.
template <typename T>
T *child(QWidget *parent, const char *name)
{
    T *w = parent->findChild<T *>(QString::fromLatin1(name));
    if (!w)
        qFatal("no child %s", name);
    return w;
}

// visualRect answers in viewport coordinates, so the click goes to the viewport and not to the
// view itself. Nothing scrolls first: the row has to exist and its centre has to lie in the
// visible part of the list.
void clickRow(QListView *view, int row)
{
    const QRect r = view->visualRect(view->model()->index(row, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
}

// These method names are the keys under which the tests count the requests the sample server
// received and replace its handlers, so one spelling serves both.
const QString kInvoices = QStringLiteral("item_doc.purchase_invoice_repo.get_purchase_invoices_for_supplier");
const QString kPost = QStringLiteral("stock.purchase_order.create_purchase_invoices_updated");
const QString kBalances = QStringLiteral("statement.customer_balance.get_party_outstandings_with_items_and_company");
// The two notices are compared whole, so any change of wording on the dashboard has to be made
// here too.
const QString kInvoicesFailed = QStringLiteral("Could not refresh the invoices. The server answered with an error (HTTP 500). "
                                               "Try again; if it keeps happening, tell the administrator. The figures shown "
                                               "are from the last load.");
const QString kBalancesFailed = QStringLiteral("Could not refresh the supplier balances. The server answered with an error "
                                               "(HTTP 500). Try again; if it keeps happening, tell the administrator. The "
                                               "figures shown are from the last load.");

} // namespace

// Qt Test runs each test slot once for every row that the slot of the same name ending in _data
// adds. Every test that opens a window builds its own environment and sample server, so a payment
// booked or a route replaced in one row cannot reach the next.
class TestProcurementDashboard : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void formatDate_data();
    void formatDate();
    void detailPanel_data();
    void detailPanel();
    void lineQuantityAsBought_data();
    void lineQuantityAsBought();
    void supplierRanking();
    void opensOnCurrentMonthAndSelectsFirst();
    void lineUnitsAndFiguresShowWhole_data();
    void lineUnitsAndFiguresShowWhole();
    void invoiceNumbersReadWhole_data();
    void invoiceNumbersReadWhole();
    void searchFiltersBothTabs();
    void payAndStatementGoThroughTheDoors();
    void refreshThatFailsSaysSo_data();
    void refreshThatFailsSaysSo();
    void periodThatFailsToLoadSaysSo();
    void reloadAfterPayment_data();
    void reloadAfterPayment();
    void statementPaymentReachesTheDashboard_data();
    void statementPaymentReachesTheDashboard();
    void statementFollowsAPaymentWhoseAnswerWasLost_data();
    void statementFollowsAPaymentWhoseAnswerWasLost();
    void purchaseFromTheMenu();
};

// Besides a plain date the rows fix three edges: empty text stays empty, the time of day is
// dropped, and text that is not a date comes back unchanged.
void TestProcurementDashboard::formatDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("empty") << "" << "";
    QTest::newRow("date") << "2026-01-05" << "05 Jan 2026";
    QTest::newRow("date-time") << "2026-12-31T23:10:00" << "31 Dec 2026";
    QTest::newRow("other text") << "next week" << "next week";
}

void TestProcurementDashboard::formatDate()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(PurchaseInvoice::formatDate(text), shown);
}

// An empty pay text stands for no pay button at all, and the other columns say which parts of the
// panel are visible for that invoice.
void TestProcurementDashboard::detailPanel_data()
{
    QTest::addColumn<QByteArray>("invoice");
    QTest::addColumn<bool>("outstandingShown");
    QTest::addColumn<QString>("pay"); // empty: no pay button
    QTest::addColumn<bool>("paidShown");
    QTest::addColumn<QString>("due");
    // 1000 less the 400 paid leaves 600, which both the outstanding box and the pay button have to
    // show.
    QTest::newRow("unpaid, part paid") << QByteArray(R"({"invoice_name": "PINV-1", "grand_total": 1000, "paid_amount": 400, "status": "Unpaid",
                                                       "posting_date": "2026-01-03", "due_date": "2026-02-03"})")
                                       << true << "Pay UGX 600" << true << "Due: 03 Feb 2026";
    // The status decides here and not the sum: 1000 less 400 would leave 600, yet an invoice
    // marked Paid shows neither an outstanding box nor a pay button, while the amount paid stays
    // visible.
    QTest::newRow("paid") << QByteArray(R"({"invoice_name": "PINV-1", "grand_total": 1000, "paid_amount": 400, "status": "Paid",
                                          "posting_date": "2026-01-03", "due_date": "2026-02-03"})")
                          << false << "" << true << "Due: 03 Feb 2026";
    // Two fields are left out on purpose. Without paid_amount nothing counts as paid, so the full
    // 500 is owed and the paid label is hidden; without due_date the posting date of 4 January is
    // shown as the due date.
    QTest::newRow("no due date, nothing paid") << QByteArray(R"({"invoice_name": "PINV-2", "grand_total": 500, "status": "Unpaid",
                                                               "posting_date": "2026-01-04"})")
                                               << true << "Pay UGX 500" << false << "Due: 04 Jan 2026";
    // Total less paid is what is owed, to the cent: 1,000.50 - 400.25.
    QTest::newRow("cents") << QByteArray(R"({"invoice_name": "PINV-3", "grand_total": 1000.5, "paid_amount": 400.25,
                                           "status": "Unpaid", "posting_date": "2026-01-04"})")
                           << true << "Pay UGX 600.25" << true << "Due: 04 Jan 2026";
}

void TestProcurementDashboard::detailPanel()
{
    QFETCH(QByteArray, invoice);
    QFETCH(bool, outstandingShown);
    QFETCH(QString, pay);
    QFETCH(bool, paidShown);
    QFETCH(QString, due);
    // The panel is shown before anything is checked because isVisible is false for every child of
    // a window that is not itself shown.
    PurchaseInvoiceDetail panel;
    panel.resize(800, 700);
    panel.show();
    QVERIFY(child<QWidget>(&panel, "EmptyDetailPanel")->isVisible());
    QJsonObject inv = obj(invoice.constData());
    // The line is added here so that all rows share it. It has no uom, which is what the unit
    // check further down relies on.
    inv.insert("items", QJsonArray{obj(R"({"item_name": "Rice", "qty": 2.5, "rate": 1200, "amount": 3000})")});
    panel.showInvoice(inv);
    QCOMPARE(child<QWidget>(&panel, "OutstandingBox")->isVisible(), outstandingShown);
    // The first 8 characters of the pay text are "Pay UGX ", so "Pay UGX 600.25" leaves "600.25"
    // and the box is expected to read "UGX 600.25". Box and button are thus held to the same
    // amount.
    if (outstandingShown)
        QCOMPARE(child<QLabel>(&panel, "OutstandingAmount")->text(),
                 QStringLiteral("UGX ") + (pay.isEmpty() ? QString() : pay.mid(8)));
    QCOMPARE(panel.payButton()->isVisible(), !pay.isEmpty());
    if (!pay.isEmpty())
        QCOMPARE(panel.payButton()->text(), pay);
    QCOMPARE(child<QLabel>(&panel, "AmountPaid")->isVisible(), paidShown);
    QCOMPARE(child<QLabel>(&panel, "DetailDue")->text(), due);
    QCOMPARE(child<QLabel>(&panel, "LineCount")->text(), QStringLiteral("1 item"));
    const QAbstractItemModel *lines = panel.lineTable()->model();
    // Columns 2, 3 and 4 are the quantity, unit and price. The quantity keeps its half, the price
    // is grouped by thousands, and a line that names no unit reads PCS.
    QCOMPARE(lines->index(0, 2).data().toString(), QStringLiteral("2.5"));
    QCOMPARE(lines->index(0, 3).data().toString(), QStringLiteral("PCS"));
    QCOMPARE(lines->index(0, 4).data().toString(), QStringLiteral("1,200"));
    // Taking the invoice away must also take the pay button away, or the button would go on
    // offering a payment for an invoice no longer shown.
    panel.showInvoice(std::nullopt);
    QVERIFY(!panel.payButton()->isVisible());
}

// A line reads QTY × PRICE = TOTAL: the quantity keeps its fraction, written
// plainly and with no more digits than it has, and the total its cents.
void TestProcurementDashboard::lineQuantityAsBought_data()
{
    // The line is given as JSON, so the quantities reach the model as the doubles a server answer
    // would bring.
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("row"); // QTY x PRICE = TOTAL
    QTest::newRow("half") << QByteArray(R"({"qty": 0.5, "rate": 1248, "amount": 624})") << "0.5 x 1,248 = 624";
    // 2.9 has no exact binary form, so this row catches a quantity written with stray digits. The
    // total 8,821.8 gets two decimals because it has cents, while the whole totals in the other
    // rows get none.
    QTest::newRow("2.9") << QByteArray(R"({"qty": 2.9, "rate": 3042, "amount": 8821.8})") << "2.9 x 3,042 = 8,821.80";
    QTest::newRow("whole") << QByteArray(R"({"qty": 12, "rate": 500, "amount": 6000})") << "12 x 500 = 6,000";
    // A negative quantity keeps its sign and its fraction, and so does the negative total.
    QTest::newRow("returned") << QByteArray(R"({"qty": -2.7, "rate": 100, "amount": -270})") << "-2.7 x 100 = -270";
    // 1e21 lies far above the largest 64-bit integer, about 9.2e18, so this row fails if the
    // quantity or the total goes through an integer on its way to text. It also rules out exponent
    // notation, and shows that totals are grouped by thousands while quantities are not.
    QTest::newRow("beyond whole numbers") << QByteArray(R"({"qty": 1e21, "rate": 1, "amount": 1e21})")
                                          << "1000000000000000000000 x 1 = 1,000,000,000,000,000,000,000";
}

void TestProcurementDashboard::lineQuantityAsBought()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, row);
    // The model is tested alone, without a panel, and its three cells are joined into one string
    // so that a failure prints the whole sum.
    InvoiceLinesModel m;
    m.setLines(QJsonArray{obj(line.constData())});
    QCOMPARE(m.index(0, InvoiceLinesModel::Qty).data().toString() + QStringLiteral(" x ")
                 + m.index(0, InvoiceLinesModel::Price).data().toString() + QStringLiteral(" = ")
                 + m.index(0, InvoiceLinesModel::Total).data().toString(),
             row);
}

void TestProcurementDashboard::supplierRanking()
{
    SupplierRankModel m;
    const QList<Supplier> suppliers{{"a", "Alpha"}, {"b", "Beta"}, {"c", "Gamma"}};
    // The balances are chosen to tell orders apart: by size regardless of sign the order is 2000,
    // 500, 0, which puts Beta first, whereas a plain descending sort would put Alpha first and
    // Beta last.
    const QHash<QString, double> balances{{"Alpha", 500}, {"Beta", -2000}, {"Gamma", 0}};
    m.setSuppliers(suppliers, balances, {});
    // Writes one row as rank, name, balance and kind, so that a single comparison covers four
    // roles. "Credit" here only means that PayableRole is false, which is why a supplier with a
    // zero balance reads Credit too.
    auto row = [&m](int r) {
        return QStringLiteral("%1 %2 %3 %4")
            .arg(m.index(r).data(SupplierRankModel::RankRole).toInt())
            .arg(m.index(r).data(SupplierRankModel::NameRole).toString())
            .arg(m.index(r).data(SupplierRankModel::BalanceRole).toDouble())
            .arg(m.index(r).data(SupplierRankModel::PayableRole).toBool() ? "Payable" : "Credit");
    };
    QCOMPARE(m.rowCount(), 3);
    QCOMPARE(row(0), QStringLiteral("1 Beta -2000 Credit"));
    QCOMPARE(row(1), QStringLiteral("2 Alpha 500 Payable"));
    QCOMPARE(row(2), QStringLiteral("3 Gamma 0 Credit"));
    // The search ignores case, and ranks are given before it is applied: Gamma is now row 0 of the
    // model but still carries rank 3.
    m.setSuppliers(suppliers, balances, "gam");
    QCOMPARE(m.rowCount(), 1);
    QCOMPARE(row(0), QStringLiteral("3 Gamma 0 Credit")); // keeps its place in the whole ranking
}

// The order of the members matters. They are destroyed from the last to the first, so the
// dashboard goes before the window it was given as parent, and both go before the environment
// whose server and context the dashboard uses.
struct Fixture
{
    ShellTestEnv env;
    QWidget window;
    std::unique_ptr<ManagementDashboard> dashboard;

    // The constructor signs in and shows the window but leaves the dashboard unopened, so a test
    // can still change the sample data before the first load.
    explicit Fixture(int width = 1400, int height = 900)
    {
        env.clock.setAutoAdvance(true);
        env.signIn(QStringLiteral("Admin"));
        window.resize(width, height);
        window.show();
    }

    // Opens the dashboard and waits up to 5 seconds for the first invoices. The result of the wait
    // is dropped on purpose: after a timeout the content is returned all the same and the calling
    // test fails in its own checks. The wait does not ask about the balances, so a test that needs
    // them settled waits for that itself.
    ManagementDashboardContent *open()
    {
        dashboard = std::make_unique<ManagementDashboard>(env.server.baseUrl(), &window, env.ctx, [] {});
        dashboard->open();
        ManagementDashboardContent *c = dashboard->content();
        (void)QTest::qWaitFor([c] { return !c->state().isLoading() && c->invoiceModel()->rowCount() > 0; }, 5000);
        return c;
    }
};

// The statement of `supplier`, opened from the dashboard's supplier list and
// loaded; null when it did not open.
SupplierStatementDialog *openStatement(Fixture &f, ManagementDashboardContent *c, const QString &supplier)
{
    // The supplier list sits behind its own tab, and its rows can only be clicked once that tab is
    // in front.
    QTest::mouseClick(child<QPushButton>(c, "SuppliersTab"), Qt::LeftButton);
    // The row is looked up by name because the list is ranked by balance, so a supplier's row
    // depends on the sample figures. If the name is not there nothing is clicked, and the wait
    // below runs out and gives null.
    for (int r = 0; r < c->supplierModel()->rowCount(); ++r)
        if (c->supplierModel()->index(r).data(SupplierRankModel::NameRole).toString() == supplier)
            clickRow(c->supplierList(), r);
    SupplierStatementDialog *sd = nullptr;
    // The dialog is visible before its statement has arrived, so the wait also asks for the end of
    // loading and for a statement. The test of sd comes first because the lookup gives null until
    // the dialog is there. The cast relies on the object name alone.
    if (!QTest::qWaitFor([&] {
            sd = static_cast<SupplierStatementDialog *>(visibleDialog(f.window, "SupplierStatementDialog"));
            return sd && !sd->isLoading() && sd->statement();
        }, 5000))
        return nullptr;
    return sd;
}

void TestProcurementDashboard::opensOnCurrentMonthAndSelectsFirst()
{
    Fixture f;
    ManagementDashboardContent *c = f.open();
    // The environment's clock stands in January 2026, so the current month is the same whenever
    // the test is run.
    QCOMPARE(child<QPushButton>(c, "RangeButton")->text(), QStringLiteral("01 Jan - 31 Jan"));
    // The first request is the one made on opening. Its dates show that the server was asked for
    // the period written on the button, and not for everything with a filter applied afterwards.
    const QList<QPair<QString, QString>> query = f.env.server.requestsTo(kInvoices).first().query;
    QVERIFY(query.contains({QStringLiteral("from_date"), QStringLiteral("2026-01-01")}));
    QVERIFY(query.contains({QStringLiteral("to_date"), QStringLiteral("2026-01-31")}));
    QCOMPARE(c->invoiceModel()->rowCount(), 3);
    // The newest invoice is selected and shown.
    QCOMPARE(c->state().selectedInvoice()->value("invoice_name").toString(), QStringLiteral("ACC-PINV-2026-00011"));
    QVERIFY(c->invoiceModel()->index(0).data(PurchaseInvoiceListModel::SelectedRole).toBool());
    QCOMPARE(child<QLabel>(c, "DetailName")->text(), QStringLiteral("ACC-PINV-2026-00011"));
    // The details are compared straight after the click with no wait, so choosing a row has to
    // update the panel at once from the invoices already loaded.
    clickRow(c->invoiceList(), 2);
    QCOMPARE(child<QLabel>(c, "DetailName")->text(), QStringLiteral("ACC-PINV-2026-00009"));
    // An invisible pay button is told apart from an empty panel by the name checked just before.
    QVERIFY(!c->detail()->payButton()->isVisible()); // paid in full
    QVERIFY(c->invoiceModel()->index(2).data(PurchaseInvoiceListModel::SelectedRole).toBool());
}

void TestProcurementDashboard::lineUnitsAndFiguresShowWhole_data()
{
    addDisplayRows();
}

// An invoice bought by the dozen and the carton: every unit chip has room for
// its whole name, and the table's columns fit the panel.
void TestProcurementDashboard::lineUnitsAndFiguresShowWhole()
{
    QFETCH(QSize, display);
    // The rows give display sizes, and the application itself turns them into the window size, so
    // the test measures the widths the program would really have.
    const QSize window = MainWindow::windowPixelsFor(display);
    Fixture f(window.width(), window.height());
    ManagementDashboardContent *c = f.open();
    QJsonObject inv = obj(R"({"invoice_name": "ACC-PINV-2026-00012", "grand_total": 40362000, "status": "Unpaid",
                             "posting_date": "2026-01-03"})");
    // The units differ in length on purpose, as a chip is as wide as its text. The amounts agree
    // with the invoice: 5,121,600 + 35,237,400 + 3,000 = 40,362,000, and those long figures
    // compete with the unit column for width.
    inv.insert("items", QJsonArray{obj(R"({"item_name": "Geisha Bathing Soap 225g", "qty": 12, "uom": "Dozen", "rate": 426800, "amount": 5121600})"),
                                   obj(R"({"item_name": "Weetabix Rice 25kg", "qty": 11, "uom": "Carton", "rate": 3203400, "amount": 35237400})"),
                                   obj(R"({"item_name": "Salt", "qty": 3, "uom": "Kg", "rate": 1000, "amount": 3000})")});
    c->detail()->showInvoice(inv);
    QTableView *table = c->detail()->lineTable();
    QTRY_VERIFY(table->isVisible() && table->width() > 0);
    QHeaderView *heads = table->horizontalHeader();
    // Once the dialog has opened to its size.
    QTRY_VERIFY2(heads->length() <= table->viewport()->width(),
                 qPrintable(QStringLiteral("%1 of %2").arg(heads->length()).arg(table->viewport()->width())));
    const QAbstractItemModel *lines = table->model();
    for (int r = 0; r < lines->rowCount(); ++r) {
        const QString unit = lines->index(r, InvoiceLinesModel::Uom).data().toString();
        // The column must be at least 4 pixels wider than the chip. Each row is checked because
        // the widest unit decides whether the column is wide enough, and the message names the
        // unit that failed.
        QVERIFY2(heads->sectionSize(InvoiceLinesModel::Uom) >= UomChipDelegate::chipWidth(unit) + 4,
                 qPrintable(QStringLiteral("%1: %2 of %3").arg(unit).arg(heads->sectionSize(InvoiceLinesModel::Uom)).arg(UomChipDelegate::chipWidth(unit) + 4)));
    }
}

void TestProcurementDashboard::invoiceNumbersReadWhole_data()
{
    // A row width of 0 tests the row as the list has laid it out. Any other width has the delegate
    // paint the row off screen at that width, which reaches sizes the window would not give.
    QTest::addColumn<QSize>("display");
    QTest::addColumn<int>("rowWidth"); // 0: as the list lays it out
    QTest::newRow("1024 x 700") << QSize(1024, 700) << 0;
    QTest::newRow("1600 x 1000") << QSize(1600, 1000) << 0;
    // Narrower than the number and the total together, even set smaller.
    QTest::newRow("narrow row") << QSize(1024, 700) << 240;
}

// A purchase invoice's number is what the list is read by: every row paints
// it whole beside the largest totals a shop's purchases reach, clear of the
// total, the supplier and the date, however narrow the list; the row is as
// tall as it asks, a line taller where the number needs a line of its own.
void TestProcurementDashboard::invoiceNumbersReadWhole()
{
    QFETCH(QSize, display);
    QFETCH(int, rowWidth);
    // The fonts are registered before any window is built, since text widths depend on them and
    // another font could hide or invent an overlap.
    QVERIFY(Fonts::registerFonts());
    const QSize window = MainWindow::windowPixelsFor(display);
    Fixture f(window.width(), window.height());
    // The shop's invoices one digit further in their series, of a large shop's totals.
    QJsonArray &invoices = SamplePurchasing::of(*f.env.backend).invoices;
    // The loop edits the server's own array through the reference, before the dashboard first
    // loads. An element is read out as a copy, so it must be stored back at the end or the change
    // is lost. ACC-PINV-2026-00011 becomes ACC-PINV-2026-000011, and total and paid grow by the
    // same factor, so the share already paid stays the same.
    for (qsizetype i = 0; i < invoices.size(); ++i) {
        QJsonObject inv = invoices.at(i).toObject();
        inv.insert("invoice_name", inv.value("invoice_name").toString().replace("-2026-", "-2026-0"));
        inv.insert("supplier", "Mukwano Industries (Uganda) Limited");
        inv.insert("grand_total", inv.value("grand_total").toDouble() * 300);
        inv.insert("paid_amount", inv.value("paid_amount").toDouble() * 300);
        invoices[i] = inv;
    }
    ManagementDashboardContent *c = f.open();
    QListView *list = c->invoiceList();
    QCOMPARE(list->model()->rowCount(), 3);
    // While the dashboard is still opening its width changes, and row heights measured then would
    // belong to a width that no longer holds.
    QTRY_VERIFY(!Animations::running(f.dashboard.get()));
    // Laid out at the width of the opened dashboard, each row as tall as it asks.
    QTRY_VERIFY(list->isVisible() && list->viewport()->width() > 0);
    // The height the row asks for at a width.
    const auto asked = [list](const QModelIndex &index, int width) {
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, width, 1);
        return list->itemDelegate()->sizeHint(option, index).height();
    };
    // Compares the height the list gave each row with the height the delegate asks for at the
    // present width. It is polled because a view lays out its items later than the resize that
    // calls for it.
    const auto laidOut = [&] {
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            const QModelIndex index = list->model()->index(row, 0);
            if (list->visualRect(index).height() != asked(index, list->viewport()->width()))
                return false;
        }
        return true;
    };
    QTRY_VERIFY(laidOut());
    for (int row = 0; row < 3; ++row) {
        const QModelIndex index = list->model()->index(row, 0);
        const QString name = index.data(PurchaseInvoiceListModel::NameRole).toString();
        QList<PaintedItem> painted = paintedRow(list, index);
        // Only the size of the row is taken and its position set to the origin, so that the bounds
        // of rows further down start at 0, 0 as well.
        QRect rect(QPoint(0, 0), list->visualRect(index).size());
        // For the narrow row the bounds, the height and the painted items are all made anew at 240
        // pixels. Keeping the list's height would leave out the extra line that the delegate asks
        // for when the number needs one.
        if (rowWidth > 0) {
            rect = QRect(0, 0, rowWidth, asked(index, rowWidth));
            QStyleOptionViewItem option;
            option.rect = rect;
            option.state = QStyle::State_Enabled;
            painted = paintedItems(rect.size(), [&](QPainter &p) { list->itemDelegate()->paint(&p, option, index); });
        }
        // Number and total are each checked against everything painted in the row. The helper
        // returns an empty string when all is well and otherwise the text shown as the failure.
        for (const QString &whole : {name, Cents::ugx(index.data(PurchaseInvoiceListModel::TotalRole).toDouble())}) {
            const QString problem = wholeNameProblem(painted, rect, whole);
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
        }
    }
}

void TestProcurementDashboard::searchFiltersBothTabs()
{
    Fixture f;
    ManagementDashboardContent *c = f.open();
    // Real key presses are sent, so the filter has to follow the typing; nothing is pressed
    // afterwards to start the search.
    QTest::keyClicks(child<QLineEdit>(c, "InvoiceSearch"), "nile");
    QCOMPARE(c->invoiceModel()->rowCount(), 1);
    QTest::mouseClick(child<QPushButton>(c, "SuppliersTab"), Qt::LeftButton);
    // Both tabs share one search text: "nile" was typed among the invoices and is already in the
    // supplier field when that tab opens.
    QCOMPARE(child<QLineEdit>(c, "SupplierSearch")->text(), QStringLiteral("nile"));
    QCOMPARE(c->supplierModel()->rowCount(), 1);
    // The only supplier left still has rank 2, its place among all suppliers.
    QCOMPARE(c->supplierModel()->index(0).data(SupplierRankModel::RankRole).toInt(), 2);
    QCOMPARE(child<QLabel>(c, "ResultsLine")->text(), QStringLiteral("1 result found"));
    // The period applies to invoices and not to balances, so its button is hidden on the supplier
    // tab.
    QVERIFY(!child<QPushButton>(c, "RangeButton")->isVisible());
    // A text that matches nothing must show the notice for an empty list and hide the result
    // count. The same text then empties the invoice list once the other tab is back.
    child<QLineEdit>(c, "SupplierSearch")->setText("zzz");
    QVERIFY(child<QWidget>(c, "NoSuppliers")->isVisible());
    QVERIFY(!child<QLabel>(c, "ResultsLine")->isVisible());
    QTest::mouseClick(child<QPushButton>(c, "PurchasesTab"), Qt::LeftButton);
    QVERIFY(child<QWidget>(c, "NoInvoices")->isVisible());
    QVERIFY(child<QLabel>(c, "DetailName")->isVisible()); // the selection stays shown
}

void TestProcurementDashboard::payAndStatementGoThroughTheDoors()
{
    Fixture f;
    ManagementDashboardContent *c = f.open();
    clickRow(c->invoiceList(), 1); // ACC-PINV-2026-00010, partly paid
    QCOMPARE(c->detail()->payButton()->text(), QStringLiteral("Pay UGX 320,000"));
    QTest::mouseClick(c->detail()->payButton(), Qt::LeftButton);
    // The assignment stands inside the polled expression, so each try looks the dialog up again
    // and the pointer is set when the wait succeeds. The extra parentheses mark the assignment as
    // intended.
    QDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = visibleDialog(f.window, "PayPurchaseInvoiceDialog")));
    auto *amount = dialog->findChild<QLineEdit *>(QStringLiteral("PaymentAmountField"));
    QVERIFY(amount);
    QCOMPARE(amount->text().toDouble(), 320000.0); // the invoice's outstanding amount
    dialog->reject();
    QTRY_VERIFY(!visibleDialog(f.window, "PayPurchaseInvoiceDialog"));
    QTest::mouseClick(child<QPushButton>(c, "SuppliersTab"), Qt::LeftButton);
    // The first row is used whoever it is, since only the opening of a statement is tested here.
    clickRow(c->supplierList(), 0);
    QTRY_VERIFY((dialog = visibleDialog(f.window, "SupplierStatementDialog")));
    dialog->reject();
    QTRY_VERIFY(!visibleDialog(f.window, "SupplierStatementDialog"));
}

void TestProcurementDashboard::refreshThatFailsSaysSo_data()
{
    QTest::addColumn<QSize>("display");
    QTest::addColumn<QString>("failing"); // the reload that fails, or none
    QTest::addColumn<QString>("told");
    // Each of the two display sizes gets the same three cases, and the size is put in the row's
    // name so that a failure tells which one broke.
    for (const QSize display : {QSize(1024, 700), QSize(1600, 1000)}) {
        const QString at = QStringLiteral(" at %1 x %2").arg(display.width()).arg(display.height());
        QTest::newRow(qPrintable("both reload" + at)) << display << QString() << QString();
        QTest::newRow(qPrintable("invoices fail" + at)) << display << kInvoices << kInvoicesFailed;
        QTest::newRow(qPrintable("balances fail" + at)) << display << kBalances << kBalancesFailed;
    }
}

// The header's refresh: a reload that fails is told, and the invoices and
// balances shown stay as they were.
void TestProcurementDashboard::refreshThatFailsSaysSo()
{
    QFETCH(QSize, display);
    QFETCH(QString, failing);
    QFETCH(QString, told);
    Fixture f(display.width(), display.height());
    ManagementDashboardContent *c = f.open();
    // The copies taken next are the measure for "unchanged" later on, so the balances must have
    // arrived as well, which opening the dashboard does not wait for.
    QTRY_VERIFY(!c->state().isLoading() && !c->state().isLoadingBalances());
    const QList<PurchaseInvoiceRecord> invoices = c->state().invoices();
    const QHash<QString, double> balances = c->state().supplierBalances();
    QVERIFY(!invoices.isEmpty() && !balances.isEmpty());
    // What the server would answer now differs: a failed reload must not
    // pass for it, nor clear what is shown.
    auto &data = SamplePurchasing::of(*f.env.backend);
    // With the server's balances emptied, old and new answers can be told apart: after a good
    // reload the dashboard has no balances, after a failed one it still has the old ones.
    data.balances = QJsonArray{};
    // The failing answer is put in place only after the first load, so the dashboard has figures
    // it could wrongly clear.
    if (!failing.isEmpty())
        f.env.server.onMethod("GET", failing, [](const FakeRequest &) { return FakeResponse::json(QJsonObject(), 500); });
    f.env.notifier.clear();
    // Counted before the click, because just after it the loading flags may still be false from
    // the first load. A wait on the flags alone could end before the reload has begun.
    const qsizetype asked = f.env.server.requestsTo(kBalances).size();
    auto *refresh = child<QToolButton>(c, "RefreshButton");
    QVERIFY(refresh->isVisible());
    QTest::mouseClick(refresh, Qt::LeftButton);
    QTRY_VERIFY(f.env.server.requestsTo(kBalances).size() > asked && !c->state().isLoadingBalances()
                && !c->state().isLoadingInvoices());
    QTRY_VERIFY(refresh->isVisible());
    if (told.isEmpty()) {
        QVERIFY(f.env.notifier.messages().isEmpty());
        QVERIFY(c->state().supplierBalances().isEmpty()); // the server's new answer
        return;
    }
    // The list must match exactly, so the request that succeeded may not add a notice of its own.
    QTRY_COMPARE(f.env.notifier.messages(), QStringList{told});
    QVERIFY(f.env.notifier.lastShown().options.isError);
    QCOMPARE(c->state().invoices(), invoices);
    // Balances are compared only when their own request failed. When the invoices fail, the
    // balance request is still answered, and its answer is now the emptied list.
    if (failing == kBalances)
        QCOMPARE(c->state().supplierBalances(), balances);
    QVERIFY(c->invoiceModel()->rowCount() > 0);
}

// A period whose invoices do not load says so; the list keeps what it had.
void TestProcurementDashboard::periodThatFailsToLoadSaysSo()
{
    Fixture f(1024, 700);
    ManagementDashboardContent *c = f.open();
    QTRY_VERIFY(!c->state().isLoading());
    const QList<PurchaseInvoiceRecord> invoices = c->state().invoices();
    // Replaced after the first load, so the list holds the current month's invoices when the next
    // period fails.
    f.env.server.onMethod("GET", kInvoices, [](const FakeRequest &) { return FakeResponse::json(QJsonObject(), 500); });
    f.env.notifier.clear();
    QTest::mouseClick(child<QPushButton>(c, "RangeButton"), Qt::LeftButton);
    CustomDateRangePicker *picker = nullptr;
    // The picker is looked up by type below the window and polled for, because it is not sure to
    // exist as soon as the click returns.
    QTRY_VERIFY((picker = f.window.findChild<CustomDateRangePicker *>()) != nullptr);
    QTest::mouseClick(picker->findChild<QPushButton *>(QStringLiteral("chip_LastMonth")), Qt::LeftButton);
    QTest::mouseClick(picker->findChild<QPushButton *>(QStringLiteral("applyButton")), Qt::LeftButton);
    QTRY_COMPARE(f.env.notifier.messages().size(), 1);
    // The period in the notice must be written just as on the range button. The button's text is
    // read after the failure, so notice and button have to agree even though the list still holds
    // the earlier invoices.
    QCOMPARE(f.env.notifier.lastMessage(),
             QStringLiteral("Could not load the invoices of %1. The server answered with an error (HTTP 500). Try again; "
                            "if it keeps happening, tell the administrator. The list still shows the invoices loaded before.")
                 .arg(child<QPushButton>(c, "RangeButton")->text()));
    QVERIFY(f.env.notifier.lastShown().options.isError);
    QCOMPARE(c->state().invoices(), invoices);
}

void TestProcurementDashboard::reloadAfterPayment_data()
{
    // The column "after" lists only what the dashboard adds. The payment's own notice is the same
    // in every row and is put in front of it in the comparison.
    QTest::addColumn<QString>("failing"); // the reload that fails, or none
    QTest::addColumn<QStringList>("after"); // told after the payment's own notice
    QTest::newRow("both reload") << QString() << QStringList();
    QTest::newRow("invoices fail") << kInvoices << QStringList{kInvoicesFailed};
    QTest::newRow("balances fail") << kBalances << QStringList{kBalancesFailed};
}

void TestProcurementDashboard::reloadAfterPayment()
{
    QFETCH(QString, failing);
    QFETCH(QStringList, after);
    Fixture f;
    ManagementDashboardContent *c = f.open();
    QTRY_VERIFY(!c->state().isLoading());
    clickRow(c->invoiceList(), 1); // ACC-PINV-2026-00010, partly paid
    // Set after the first load and before the payment, so the payment itself succeeds and only the
    // reload that follows it meets the error.
    if (!failing.isEmpty())
        f.env.server.onMethod("GET", failing, [](const FakeRequest &) { return FakeResponse::json(QJsonObject(), 500); });
    QTest::mouseClick(c->detail()->payButton(), Qt::LeftButton);
    QDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = visibleDialog(f.window, "PayPurchaseInvoiceDialog")));
    // A payment method has to be chosen before paying, and any will do here. constFirst needs at
    // least one chip to exist.
    QTest::mouseClick(dialog->findChildren<QPushButton *>(QStringLiteral("MethodChip")).constFirst(), Qt::LeftButton);
    // Taken just before paying, so that only a request made after the payment can satisfy the wait
    // below.
    const qsizetype balancesAsked = f.env.server.requestsTo(kBalances).size();
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("PayButton")), Qt::LeftButton);
    // The reload follows the payment.
    QTRY_VERIFY(f.env.server.requestsTo(kBalances).size() > balancesAsked);
    // The balances answer after the invoices: wait for both.
    QTRY_VERIFY(!c->state().isLoading() && !c->state().isLoadingInvoices() && !c->state().isLoadingBalances());
    // A short pause lets a late or repeated notice arrive, which the exact comparison would
    // otherwise miss.
    QTest::qWait(50);
    // The dialog's own notice of the payment is its one success; the
    // dashboard tells only a reload that failed.
    QCOMPARE(f.env.notifier.messages(), QStringList{QStringLiteral("Payment of UGX 320,000 processed successfully!")} + after);
    // The last notice is an error exactly when a reload was made to fail, which also fixes the
    // order: the payment's success comes first and the failed reload after it.
    QCOMPARE(f.env.notifier.lastShown().options.isError, !failing.isEmpty());
}

void TestProcurementDashboard::statementPaymentReachesTheDashboard_data()
{
    QTest::addColumn<bool>("balancesFailOnce");
    QTest::newRow("balances reload") << false;
    QTest::newRow("failed balance reload, then refresh") << true;
}

// Paid from the supplier's statement: the dashboard behind it shows the
// supplier's new balance at once, or, when that reload failed, after its
// refresh; never the old one until it is opened again.
void TestProcurementDashboard::statementPaymentReachesTheDashboard()
{
    // In both rows the payment itself goes through; what differs is whether the dashboard's
    // balance reload after it is answered.
    QFETCH(bool, balancesFailOnce);
    Fixture f;
    ManagementDashboardContent *c = f.open();
    QTRY_VERIFY(!c->state().isLoading());
    const QString nile = QStringLiteral("Nile Breweries");
    QCOMPARE(c->state().supplierBalances().value(nile), 264000.0);
    // This flag is captured by reference, so the test can make the balance route fail and work
    // again without replacing the handler a second time.
    bool failing = false;
    // The shop's own handler is fetched before it is replaced, because the new one passes requests
    // on to it. The balance after the payment is therefore worked out by the sample server and not
    // written into the test.
    const FakeHandler balances = f.env.server.route("GET", kBalances);
    f.env.server.onMethod("GET", kBalances, [&failing, balances](const FakeRequest &req) {
        return failing ? FakeResponse::json(QJsonObject(), 500) : balances(req);
    });
    failing = balancesFailOnce;

    SupplierStatementDialog *sd = openStatement(f, c, nile);
    QVERIFY(sd);
    QDialog *statement = sd;
    QVERIFY2(sd->payButton()->text().startsWith(QStringLiteral("Pay Supplier")), qPrintable(sd->payButton()->text()));
    QTest::mouseClick(sd->payButton(), Qt::LeftButton);
    PayPurchaseInvoiceDialog *pay = nullptr;
    QTRY_VERIFY((pay = f.window.findChild<PayPurchaseInvoiceDialog *>()));
    // The amount offered is read from the dialog instead of being fixed, and the balance expected
    // at the end is worked out from it.
    const double paid = pay->amountField()->text().toDouble();
    QVERIFY(paid > 0);
    const int balanceLoads = f.env.server.requestsTo(kBalances).size();
    pay->selectMethod(0);
    QTest::mouseClick(pay->payButton(), Qt::LeftButton);
    QTRY_VERIFY(f.env.server.requestsTo(kBalances).size() > balanceLoads && !c->state().isLoadingBalances());

    // Reads the balance from the list's model, as the state could be right while the list still
    // showed the old figure. The -1 for a supplier that is not listed equals none of the balances
    // expected here.
    const auto shown = [&] {
        for (int r = 0; r < c->supplierModel()->rowCount(); ++r)
            if (c->supplierModel()->index(r).data(SupplierRankModel::NameRole).toString() == nile)
                return c->supplierModel()->index(r).data(SupplierRankModel::BalanceRole).toDouble();
        return -1.0;
    };
    if (balancesFailOnce) {
        QCOMPARE(shown(), 264000.0); // nothing newer came
        QTRY_COMPARE(f.env.notifier.lastMessage(), kBalancesFailed);
        // The route is made to work again before the refresh, and the statement is closed first so
        // that the dashboard's button can be reached.
        failing = false;
        statement->reject();
        QTRY_VERIFY(!visibleDialog(f.window, "SupplierStatementDialog"));
        QTest::mouseClick(child<QToolButton>(c, "RefreshButton"), Qt::LeftButton);
        // One request after the payment was the failed reload, so the refresh has to bring a
        // second. With 1 load counted before the payment, the failed reload makes it 2 and the
        // wait ends at 3.
        QTRY_VERIFY(f.env.server.requestsTo(kBalances).size() > balanceLoads + 1 && !c->state().isLoadingBalances());
    }
    QCOMPARE(c->state().supplierBalances().value(nile), 264000.0 - paid);
    QCOMPARE(shown(), 264000.0 - paid);
}

void TestProcurementDashboard::statementFollowsAPaymentWhoseAnswerWasLost_data()
{
    // The flag chooses the way the payment is made and with it the server function called: one for
    // a single invoice, the other for a payment to the supplier as a whole.
    QTest::addColumn<bool>("oneInvoice"); // the card's "Pay Now", else the amount due
    QTest::addColumn<double>("paid");
    QTest::addColumn<QString>("status");  // the invoice's chip once the statement has followed
    // 1,000 paid on the invoice turns its chip to PARTIAL and leaves 263,000 due. In the other row
    // the full 264,000 brings the amount due to 0, but the chip stays UNPAID because the money is
    // not set against that invoice.
    QTest::newRow("part of one invoice") << true << 1000.0 << QStringLiteral("PARTIAL");
    QTest::newRow("the amount due") << false << 264000.0 << QStringLiteral("UNPAID"); // a payment on account
}

// The server books a payment made from the open statement but its answer is
// lost: the statement and the dashboard behind it both show the books as the
// server now holds them, so that neither invites paying the same money again;
// the payment dialog closes rather than offer it again, the warning naming
// the payment stays, and the payment went out once.
void TestProcurementDashboard::statementFollowsAPaymentWhoseAnswerWasLost()
{
    QFETCH(bool, oneInvoice);
    QFETCH(double, paid);
    QFETCH(QString, status);
    Fixture f;
    ManagementDashboardContent *c = f.open();
    QTRY_VERIFY(!c->state().isLoading());
    const QString nile = QStringLiteral("Nile Breweries");
    SupplierStatementDialog *sd = openStatement(f, c, nile);
    QVERIFY(sd);
    // Kept as a number and not read again later, because the statement is loaded anew after the
    // payment.
    const double dueBefore = sd->statement()->amountDueToSupplier();
    QCOMPARE(dueBefore, 264000.0);
    QCOMPARE(sd->filteredPaymentCount(), 0);

    const QString function = QString::fromLatin1(oneInvoice ? SupplierPayment::kInvoiceFunction : SupplierPayment::kDirectFunction);
    const FakeHandler shop = f.env.server.route("POST", function);
    // Without the shop's own handler nothing would be booked and the later checks would fail for
    // the wrong reason, so its presence is checked first.
    QVERIFY(shop);
    // The real handler runs for its effect on the books and its response is thrown away. The
    // connection then drops, so the client cannot tell whether the payment was made.
    f.env.server.onMethod("POST", function, [shop](const FakeRequest &req) {
        shop(req); // booked
        return FakeResponse::drop();
    });
    if (oneInvoice) {
        QCOMPARE(sd->invoiceModel()->rowCount(), 1);
        // The dialog is opened by a direct call for the one invoice. The coroutine is started but
        // not awaited, since it goes on only when the dialog is finished with, and that is left to
        // the steps below.
        QCoro::Task<> paying = sd->showPayInvoiceDialog(sd->invoiceModel()->invoiceAt(0));
        Q_UNUSED(paying);
    } else {
        QTest::mouseClick(sd->payButton(), Qt::LeftButton);
    }
    // A QPointer turns null when its dialog is deleted, so the later check may ask about the
    // dialog whether it was merely hidden or already destroyed.
    QPointer<PayPurchaseInvoiceDialog> pay;
    QTRY_VERIFY((pay = f.window.findChild<PayPurchaseInvoiceDialog *>()));
    pay->selectMethod(0);
    if (oneInvoice) {
        // The field already holds an amount. Selecting it first makes the typed digits replace
        // that amount instead of being added to it.
        pay->amountField()->selectAll();
        QTest::keyClicks(pay->amountField(), QStringLiteral("1000"));
    }
    // An amount that cannot be read counts as 0 and fails here. For the payment on account nothing
    // was typed, so this also checks that the dialog offers the full 264,000 by itself.
    QCOMPARE(pay->amount().value_or(0), paid);
    f.env.notifier.clear();
    QTest::mouseClick(pay->payButton(), Qt::LeftButton);

    // The dialog has to close although no answer came, since leaving it open would offer the same
    // payment a second time.
    QTRY_VERIFY(!pay || !pay->isVisible());
    const QString what = QStringLiteral("Payment of ") + Cents::ugx(paid) + QStringLiteral(" to ") + nile;
    // Told at once, and it stands until the cashier has checked and closes it.
    QTRY_COMPARE(f.env.notifier.stood().size(), 1);
    const QString told = f.env.notifier.stood().constFirst();
    QVERIFY2(told.startsWith(what) && told.endsWith(QString::fromLatin1(SupplierPayment::kAnswerLost)), qPrintable(told));
    QVERIFY(f.env.notifier.untilClosedTexts().contains(told));
    // The wait accepts any smaller amount due, and the exact figure is compared afterwards, so a
    // wrong amount fails with both values printed instead of running into a timeout.
    QTRY_VERIFY(!sd->isLoading() && sd->statement()->amountDueToSupplier() < dueBefore);
    QCOMPARE(sd->statement()->amountDueToSupplier(), dueBefore - paid);
    QCOMPARE(sd->filteredPaymentCount(), 1);
    QCOMPARE(sd->invoiceModel()->index(0).data(SupplierInvoiceListModel::StatusChipRole).toString(), status);
    // The dashboard has its own copy of the balances and loads it separately from the statement,
    // so it gets a wait of its own.
    QTRY_COMPARE(c->state().supplierBalances().value(nile), 264000.0 - paid);
    QTRY_VERIFY(!c->state().isLoading());
    // One request in all: the client may not send the payment again after the lost answer, because
    // the server has already booked the first.
    QCOMPARE(f.env.server.requestsTo(function).size(), 1);
    // Told once: nothing else calls it failed or done.
    QCOMPARE(f.env.notifier.messages(), QStringList{told});
    // The notice is a warning and not an error, as the payment may well have gone through, and
    // here it did.
    QVERIFY(f.env.notifier.firstShown().options.warning && !f.env.notifier.firstShown().options.isError);
    QCOMPARE(f.env.notifier.stood(), QStringList{told});
}

void TestProcurementDashboard::purchaseFromTheMenu()
{
    // The environment is built by hand because this test opens the dashboard from the side menu,
    // whereas Fixture would create it directly.
    ShellTestEnv env;
    env.clock.setAutoAdvance(true);
    env.signIn(QStringLiteral("Manager"));
    QWidget window;
    window.resize(1400, 900);
    window.show();
    MenuDrawer *menu = MenuDrawer::open(&window, env.ctx, 0, MenuDrawer::Actions{});
    QTest::mouseClick(menu->entry(QStringLiteral("Procurement")), Qt::LeftButton);
    QDialog *dash = nullptr;
    QTRY_VERIFY((dash = visibleDialog(window, "ManagementDashboard")));
    auto *c = static_cast<ManagementDashboard *>(dash)->content();
    // The items must be loaded too, since the purchase below searches them by name. The count of 3
    // is what the new invoice is measured against at the end.
    QTRY_VERIFY_WITH_TIMEOUT(!c->state().isLoading() && c->invoiceModel()->rowCount() == 3 && !c->state().items().isEmpty(), 5000);
    QCOMPARE(c->state().supplierBalances().value("Nile Breweries"), 264000.0);

    QTest::mouseClick(child<QPushButton>(c, "NewPurchaseButton"), Qt::LeftButton);
    QDialog *d = nullptr;
    QTRY_VERIFY((d = visibleDialog(window, "NewPurchaseScreen")));
    auto *screen = static_cast<NewPurchaseScreen *>(d);
    // The main button stays disabled on each step until the step has what it needs: here a
    // supplier, on the next step a line, and on the last a complete payment once the purchase is
    // marked as paid.
    QVERIFY(!screen->mainButton()->isEnabled());
    auto *options = child<QListWidget>(screen, "SupplierOptions");
    QTest::keyClicks(child<QLineEdit>(screen, "SupplierSearch"), "nile");
    // With a single match left, the click on row 0 is sure to hit the supplier meant.
    QCOMPARE(options->count(), 1);
    QTest::mouseClick(options->viewport(), Qt::LeftButton, {}, options->visualItemRect(options->item(0)).center());
    QCOMPARE(screen->selectedSupplier()->name, QStringLiteral("Nile Breweries"));
    QTest::mouseClick(screen->mainButton(), Qt::LeftButton);
    QCOMPARE(screen->currentStep(), 1);
    QVERIFY(!screen->mainButton()->isEnabled());

    QTest::mouseClick(child<QPushButton>(screen, "AddItem"), Qt::LeftButton);
    PurchaseLineEditor *editor = nullptr;
    // The editor is polled for because it need not exist as soon as the click on the add button
    // returns.
    QTRY_VERIFY((editor = screen->itemsStep()->editorAt(0)));
    QTest::keyClicks(editor->searchField(), "soda");
    QCompleter *completer = editor->completer();
    QTRY_VERIFY(completer->popup()->isVisible());
    QCOMPARE(completer->completionModel()->rowCount(), 1);
    // The suggestion list is a popup with its own viewport, so the click goes there, placed by the
    // position of the first completion.
    QTest::mouseClick(completer->popup()->viewport(), Qt::LeftButton, {},
                      completer->popup()->visualRect(completer->completionModel()->index(0, 0)).center());
    QCOMPARE(screen->lines().line(0).itemCode, QStringLiteral("SODA-500"));
    QCOMPARE(screen->lines().line(0).uom, QStringLiteral("bottle"));
    // Setting the index from code does not emit activated, which a combo box sends only when the
    // user picks an entry. It is emitted by hand so that the editor reacts as it would to a real
    // choice.
    editor->unitSelector()->setCurrentIndex(editor->unitSelector()->findData("crate"));
    Q_EMIT editor->unitSelector()->activated(editor->unitSelector()->currentIndex());
    // Changing the unit must change the price as well: the field now holds the price of a crate.
    QCOMPARE(editor->rateField()->text(), QStringLiteral("26400"));
    // One press takes the quantity from 1 to 2, and 2 x 26,400 = 52,800. The line's label writes
    // that without grouping and with one decimal, while the summary on the next step groups it.
    QTest::mouseClick(editor->plusButton(), Qt::LeftButton);
    QCOMPARE(editor->amountLabel()->text(), QStringLiteral("UGX 52800.0"));
    QVERIFY(screen->mainButton()->isEnabled());
    QTest::mouseClick(screen->mainButton(), Qt::LeftButton);
    QCOMPARE(screen->currentStep(), 2);
    QCOMPARE(child<QLabel>(screen, "SummaryTotal")->text(), QStringLiteral("52,800"));

    QTest::mouseClick(child<QPushButton>(screen, "PaidToggle"), Qt::LeftButton);
    // Marking the purchase as paid makes the step incomplete again, until a method and an amount
    // are given.
    QVERIFY(!screen->mainButton()->isEnabled());
    for (QPushButton *chip : screen->findChildren<QPushButton *>("ModeChip"))
        if (chip->text() == QStringLiteral("Cash"))
            QTest::mouseClick(chip, Qt::LeftButton);
    // 60,000 is more than the total of 52,800, so the step must warn and keep the button disabled
    // even with a method chosen.
    QTest::keyClicks(child<QLineEdit>(screen, "AmountField"), "60000");
    QVERIFY(child<QLabel>(screen, "AmountExceeds")->isVisible());
    QVERIFY(!screen->mainButton()->isEnabled());
    // setText replaces the old amount, whereas typing would add the new digits to the 60000
    // already in the field.
    child<QLineEdit>(screen, "AmountField")->setText("20000");
    QVERIFY(screen->mainButton()->isEnabled());
    env.notifier.clear();
    // Counted before submitting, so that the wait below is met only by the reload that the
    // purchase sets off.
    const qsizetype balancesAsked = env.server.requestsTo(kBalances).size();
    QTest::mouseClick(screen->mainButton(), Qt::LeftButton);

    QTRY_VERIFY_WITH_TIMEOUT(!visibleDialog(window, "NewPurchaseScreen"), 5000);
    // The dashboard reloads; the purchase is the one success told.
    QTRY_VERIFY_WITH_TIMEOUT(env.server.requestsTo(kBalances).size() > balancesAsked, 5000);
    // The balances answer after the invoices: wait for both.
    QTRY_VERIFY(!c->state().isLoading() && !c->state().isLoadingInvoices() && !c->state().isLoadingBalances());
    QTest::qWait(50);
    QCOMPARE(env.notifier.messages(), QStringList{QStringLiteral("Purchase order created successfully!")});
    QCOMPARE(env.server.requestsTo(kPost).size(), 1);
    const QJsonObject body = env.server.requestsTo(kPost).first().json();
    QCOMPARE(body.value("supplier").toString(), QStringLiteral("Nile Breweries"));
    // The posting date comes from the environment's clock and not from the computer's date.
    QCOMPARE(body.value("posting_date").toString(), QStringLiteral("2026-01-15"));
    // The arrays are compared whole, so a missing, extra or misnamed field fails as well. The line
    // is sent as 2 crates at the crate's price and not converted to bottles.
    QCOMPARE(body.value("items_json").toArray(),
             QJsonDocument::fromJson(R"([{"item_code": "SODA-500", "qty": 2, "rate": 26400, "uom": "crate"}])").array());
    QCOMPARE(body.value("payments").toArray(),
             QJsonDocument::fromJson(R"([{"amount": 20000, "mode_of_payment": "Cash"}])").array());

    // The reloaded dashboard shows the new invoice and the supplier's new balance.
    QCOMPARE(c->invoiceModel()->rowCount(), 4);
    QCOMPARE(c->invoiceModel()->index(0).data(PurchaseInvoiceListModel::NameRole).toString(), QStringLiteral("ACC-PINV-2026-00012"));
    // 264,000 owed before, plus 52,800 bought, less 20,000 paid at once, makes 296,800.
    QCOMPARE(c->state().supplierBalances().value("Nile Breweries"), 264000.0 + 52800 - 20000);
    clickRow(c->invoiceList(), 0);
    // This counts only the new invoice: 52,800 less 20,000 leaves 32,800 to pay.
    QCOMPARE(c->detail()->payButton()->text(), QStringLiteral("Pay UGX 32,800"));
    QTest::mouseClick(child<QToolButton>(c, "CloseButton"), Qt::LeftButton);
    QTRY_VERIFY(!visibleDialog(window, "ManagementDashboard"));
}

// The macro supplies main with the application object that widgets need. The moc file is included
// after it because the test class is declared in this source file and not in a header, and without
// it the Q_OBJECT parts would not link.
QTEST_MAIN(TestProcurementDashboard)
#include "tst_ProcurementDashboard.moc"
