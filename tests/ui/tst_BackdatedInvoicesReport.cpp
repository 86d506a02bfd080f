/*
 * Drives the backdated-sales dialog end to end against a fake server with its clock pinned to one
 * day. A test first fills the per-user sample sales or replaces the reply of the report's GET
 * method, then opens the dialog and spins the event loop until loading ends. What is on screen is
 * flattened into short strings and compared with the expected order. The sales must be in place
 * before the dialog opens, because opening it starts the fetch. Clicked cards reach the test
 * through a replaced detail opener, except where the real popup is under test.
 */
#include "SampleSalesRecords.h"
#include "ShellTestEnv.h"
#include "ui/reports/BackdatedInvoicesDialog.h"
#include "ui/reports/BackdatedInvoicesList.h"
#include "ui/invoices/InvoiceDetailPopup.h"
#include "core/reports/BackdatedInvoicesReport.h"
#include "ui/style/AppStyle.h"

#include <QAbstractButton>
#include <QToolButton>
#include <QJsonArray>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Every date in the tests derives from this day: init() sets the clock to it at 9:00, and the
// report range starts seven days earlier, which is why the subtitle is expected to read 03 Mar
// 2026.
const QDate kToday(2026, 3, 10);

// A sale created today but posted `daysBack` days earlier: backdated.
QJsonObject sale(const QString &name, const QString &costCenter, double total, int daysBack = 2,
                 const QString &assignedTo = QString())
{
    // With the default daysBack of 2 the posting date is 2026-03-08 while the creation time is
    // 2026-03-10 08:15, before the 9:00 test clock. Half the total counts as paid, so 1000 gives
    // 500.
    QJsonObject s{{QStringLiteral("name"), name},
                  {QStringLiteral("customer"), QStringLiteral("Kato Traders")},
                  {QStringLiteral("cost_center"), costCenter},
                  {QStringLiteral("grand_total"), total},
                  {QStringLiteral("paid_amount"), total / 2},
                  {QStringLiteral("status"), QStringLiteral("Partly Paid")},
                  {QStringLiteral("posting_date"), kToday.addDays(-daysBack).toString(Qt::ISODate)},
                  {QStringLiteral("creation"), kToday.toString(Qt::ISODate) + QStringLiteral(" 08:15:00")}};
    // The key is left out altogether when no user is given. When present, it moves the sale to
    // that user's group, whichever user's sales list holds it.
    if (!assignedTo.isEmpty())
        s.insert(QStringLiteral("custom_user"), assignedTo);
    // The five lines always add up to 5 x 2 x 100 = 1000, whatever total was passed, so no check
    // may expect the items to match grand_total.
    QJsonArray items;
    for (int i = 0; i < 5; ++i)
        items.append(QJsonObject{{QStringLiteral("item_name"), QStringLiteral("Item %1").arg(i)},
                                 {QStringLiteral("qty"), 2},
                                 {QStringLiteral("rate"), 100}});
    s.insert(QStringLiteral("items"), items);
    s.insert(QStringLiteral("remarks"), QStringLiteral("Entered late"));
    return s;
}

// Flattens the visible entries, top to bottom, into "kind:identity" strings. Group tiles carry an
// empty row and are named by their key, as in "cc:Annex"; sales are named by their record, as in
// "card:S1".
QStringList listed(const CreatedOnReportDialog &d)
{
    QStringList out;
    const BackdatedEntriesModel *m = d.entries();
    for (int i = 0; i < m->rowCount(); ++i) {
        const auto *e = m->entryAt(i);
        // Indexed by the numeric value of the entry's kind, so the order here must follow that
        // enum, and a new kind needs its own text here.
        const char *kind[] = {"cc", "user", "card", "compact"};
        out << QString::fromLatin1(kind[int(e->kind)]) + u':'
                   + (e->row.isEmpty() ? e->key : e->row.value(QLatin1String("name")).toString());
    }
    return out;
}

} // namespace

// Qt Test runs init() and cleanup() around each test and around each data row of layouts(), so no
// sales, requests or opened rows carry over.
class TestBackdatedInvoicesReport : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void layouts_data();
    void layouts();
    void tilesOpenAndCardsOpenTheDetail();
    void detailOffersNoActions();
    void errorsAndRetry();
    void refreshShowsLoadingAndDisablesItself();
    void closingWhileFetchingIsHarmless();

private:
    // Without an email the report is opened for no particular user;
    // refreshShowsLoadingAndDisablesItself() is the one that passes one.
    CreatedOnReportDialog *open(std::optional<QString> userEmail = std::nullopt);
    void waitLoaded(CreatedOnReportDialog *d);

    // Declared before the window so that, even without cleanup(), the window and the dialogs on it
    // would be destroyed first.
    std::unique_ptr<ShellTestEnv> m_env;
    std::unique_ptr<QWidget> m_window;
    // The rows handed to the detail opener, in click order.
    QList<QJsonObject> m_opened;
};

void TestBackdatedInvoicesReport::init()
{
    m_env = std::make_unique<ShellTestEnv>(QDateTime(kToday, QTime(9, 0)));
    m_env->clock.setAutoAdvance(true);
    m_env->signIn(QStringLiteral("Admin"));
    // Drops the stock sample data, so that counts, totals and groups come from the test's own
    // sales alone.
    sampleSalesRecords(*m_env->backend).clear();
    m_window = std::make_unique<QWidget>();
    m_window->resize(1200, 900);
    m_window->show();
    m_opened.clear();
}

void TestBackdatedInvoicesReport::cleanup()
{
    // The window goes first: a failed check leaves a test before its reject(), and the dialog then
    // still open was built on m_env->ctx.
    m_window.reset();
    m_env.reset();
}

// Opens the report over the last seven days and swaps its detail opener for one that records the
// row, so a card click brings up no popup. The pointer is not owned by the caller, as the dialog
// deletes itself after closing.
CreatedOnReportDialog *TestBackdatedInvoicesReport::open(std::optional<QString> userEmail)
{
    CreatedOnReportDialog *d =
        showCreatedOnReportDialog(m_window.get(), m_env->ctx, kToday.addDays(-7), kToday, std::move(userEmail));
    d->setDetailOpener([this](const QJsonObject &row) { m_opened << row; });
    return d;
}

void TestBackdatedInvoicesReport::waitLoaded(CreatedOnReportDialog *d)
{
    // On a timeout this marks the test as failed but returns from this helper only; the caller
    // carries on to its next check.
    QTRY_VERIFY(!d->report().isLoading());
}

void TestBackdatedInvoicesReport::layouts_data()
{
    QTest::addColumn<QStringList>("users"); // "email|cost centre|total" per sale
    QTest::addColumn<QStringList>("expected"); // entries of the list
    QTest::addColumn<QString>("costCenterLine");
    QTest::addColumn<QString>("summary");

    // The second sale is negative. It counts towards the two invoices and gets its own card, but
    // the total stays 1,000 rather than 700.
    QTest::newRow("one cost centre, one user: full cards")
        << QStringList{"amina@shop.test|Main|1000", "amina@shop.test|Main|-300"} << QStringList{"card:S1", "card:S2"}
        << QString() << QStringLiteral("2 Backdated Invoices\nTotal: UGX 1,000");
    // With a single cost centre that level is left out and the list starts at the users, whose
    // sales stay hidden until a tile is clicked.
    QTest::newRow("one cost centre, two users: closed user tiles")
        << QStringList{"amina@shop.test|Main|1000", "bob@shop.test|Main|2500"}
        << QStringList{"user:amina@shop.test", "user:bob@shop.test"} << QString()
        << QStringLiteral("2 Backdated Invoices\nTotal: UGX 3,500");
    // Main is added first but holds 1000 against Annex's 2500, so the expected order can only come
    // from sorting by amount.
    QTest::newRow("two cost centres: larger sales first")
        << QStringList{"amina@shop.test|Main|1000", "bob@shop.test|Annex|2500"} << QStringList{"cc:Annex", "cc:Main"}
        << QStringLiteral("2 cost centers affected")
        << QStringLiteral("2 Backdated Invoices\nTotal: UGX 3,500\n2 cost centers affected");
}

void TestBackdatedInvoicesReport::layouts()
{
    QFETCH(QStringList, users);
    QFETCH(QStringList, expected);
    QFETCH(QString, costCenterLine);
    QFETCH(QString, summary);
    SampleSalesRecordsState &state = sampleSalesRecords(*m_env->backend);
    int n = 0;
    for (const QString &row : users) {
        const QStringList f = row.split(u'|');
        state.users[f[0]].fullName = f[0].section(u'@', 0, 0).toUpper();
        // The counter runs across all users, so sales are named S1, S2 in row order. Indexing by
        // email creates the user on first use and appends to the same one afterwards.
        state.users[f[0]].sales.append(sale(QStringLiteral("S%1").arg(++n), f[1], f[2].toDouble()));
    }
    CreatedOnReportDialog *d = open();
    waitLoaded(d);
    QCOMPARE(d->bodyState(), CreatedOnReportDialog::Body::Content);
    QCOMPARE(listed(*d), expected);
    QCOMPARE(d->costCentersLineText(), costCenterLine);
    QCOMPARE(d->summaryText(), summary);
    // The badge counts sales, not people: the first data row has one user but expects 2.
    QCOMPARE(d->titleBadgeText(), QString::number(users.size()));
    QCOMPARE(d->subtitleText(), QStringLiteral("Created: 03 Mar 2026"));
    QVERIFY(!d->footerLoadingShown());
    // Every kind of entry paints without trouble.
    QVERIFY(!d->grab().isNull());
    d->reject();
}

void TestBackdatedInvoicesReport::tilesOpenAndCardsOpenTheDetail()
{
    SampleSalesRecordsState &state = sampleSalesRecords(*m_env->backend);
    // A2 is stored under amina but assigned to bob. Annex therefore totals 500 + 4000 = 4500, all
    // bob's, and Main keeps amina's 1000, which puts Annex on top.
    state.users[QStringLiteral("amina@shop.test")].sales = {
        sale(QStringLiteral("A1"), QStringLiteral("Main"), 1000),
        sale(QStringLiteral("A2"), QStringLiteral("Annex"), 500, 2, QStringLiteral("bob@shop.test"))};
    state.users[QStringLiteral("bob@shop.test")].sales = {sale(QStringLiteral("B1"), QStringLiteral("Annex"), 4000)};
    CreatedOnReportDialog *d = open();
    waitLoaded(d);
    QCOMPARE(listed(*d), (QStringList{"cc:Annex", "cc:Main"}));

    QListView *view = d->listView();
    // The rectangle is looked up at each click because opening a tile shifts the rows below it.
    // Row numbers thus refer to the list as it stands after the previous click.
    const auto click = [&](int row) {
        const QRect r = view->visualRect(d->entries()->index(row));
        QVERIFY(r.isValid());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
    };
    click(0); // Annex holds only bob's rows (B1, and A2 assigned to him)
    QCOMPARE(listed(*d), (QStringList{"cc:Annex", "user:bob@shop.test", "cc:Main"}));
    click(1); // bob's tile shows his whole group, rows of other cost centres included
    QCOMPARE(listed(*d), (QStringList{"cc:Annex", "user:bob@shop.test", "compact:A2", "compact:B1", "cc:Main"}));
    QVERIFY(!d->grab().isNull());
    // Row 2 is now compact:A2, below the two opened tiles.
    click(2);
    QCOMPARE(m_opened.size(), 1);
    QCOMPARE(m_opened.first().value(QLatin1String("name")).toString(), QStringLiteral("A2"));
    // sale() does not write this key; the row that reaches the opener names the assigned user, not
    // amina, whose list held the sale.
    QCOMPARE(m_opened.first().value(QLatin1String("actual_owner")).toString(), QStringLiteral("bob@shop.test"));

    // A refresh rebuilds the groups with every tile closed.
    d->refreshButton()->click();
    QTRY_VERIFY(!d->report().isRefreshing());
    QCOMPARE(listed(*d), (QStringList{"cc:Annex", "cc:Main"}));
    d->reject();
}

void TestBackdatedInvoicesReport::detailOffersNoActions()
{
    sampleSalesRecords(*m_env->backend).users[QStringLiteral("amina@shop.test")].sales = {
        sale(QStringLiteral("A1"), QStringLiteral("Main"), 1000)};
    // Calls the show function directly instead of open(), which would replace the detail opener
    // and keep the real popup from appearing.
    CreatedOnReportDialog *d =
        showCreatedOnReportDialog(m_window.get(), m_env->ctx, kToday.addDays(-7), kToday, std::nullopt);
    waitLoaded(d);
    QListView *view = d->listView();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(d->entries()->index(0)).center());
    QPointer<InvoiceDetailPopup> popup;
    // The inner parentheses keep the assignment a single macro argument, and the search repeats
    // until the popup exists under the window.
    QTRY_VERIFY((popup = m_window->findChild<InvoiceDetailPopup *>()));
    QCOMPARE(popup->invoice().value(QLatin1String("name")).toString(), QStringLiteral("A1"));

    // The report only inspects: no action button that could only refuse.
    for (const char *name : {"VoidButton", "PayNowButton", "PrintButton", "ReturnButton"})
        QVERIFY2(!popup->findChild<QPushButton *>(QLatin1String(name)), name);
    QVERIFY(!popup->findChild<QWidget *>(QStringLiteral("ActionsCard")));
    // Finding this button by name shows that the popup is built, so the missing ones above are not
    // merely late.
    QVERIFY(popup->findChild<QPushButton *>(QStringLiteral("CloseButton")));
    popup->reject();
    d->reject();
}

void TestBackdatedInvoicesReport::errorsAndRetry()
{
    const QString function = QStringLiteral("reports.combined_user_report.created_to_with_diff_posting_date");
    // Replaces the sample backend's reply for this method. The expected message speaks of the
    // status 500, and the "boom" in the body does not reach the user.
    m_env->server.onMethod("GET", function, [](const FakeRequest &) {
        return FakeResponse::json(QJsonObject{{QStringLiteral("exc"), QStringLiteral("boom")}}, 500);
    });
    // In the program's look, as the application installs it.
    AppStyle::install(*qApp);
    // The style sheet belongs to the whole application, so it is cleared even when a check returns
    // early; otherwise later tests would run with it.
    const auto plainLook = qScopeGuard([] { qApp->setStyleSheet(QString()); });
    CreatedOnReportDialog *d = open();
    waitLoaded(d);
    QCOMPARE(d->bodyState(), CreatedOnReportDialog::Body::Error);
    QCOMPARE(d->errorText(), QStringLiteral("The server answered with an error (HTTP 500). Try again; if it keeps happening, "
                                            "tell the administrator."));
    // Retry stands as tall as the program's other buttons, well taller than its text, not as a thin strip.
    QPushButton *retry = d->retryButton();
    QTRY_VERIFY(retry->isVisible());
    // Both bounds must hold: text 16 pixels high is satisfied by 36, while text 24 pixels high
    // needs 40.
    QVERIFY2(retry->height() >= 36 && retry->height() >= retry->fontMetrics().height() + 16,
             qPrintable(QString::number(retry->height())));
    QVERIFY(retry->width() >= retry->fontMetrics().horizontalAdvance(retry->text()) + 32);
    // The refresh beside the title is the program's round button: its corners
    // show the header behind it, not a square system button's frame.
    QAbstractButton *refresh = d->refreshButton();
    QWidget *header = refresh->parentWidget();
    // Grabbing the header paints the button along with it. One pixel inside the button's top left
    // corner lies outside a round shape, so it should match the header sampled 3 pixels above the
    // button's top edge.
    const QColor corner = header->grab(QRect(refresh->pos() + QPoint(1, 1), QSize(1, 1))).toImage().pixelColor(0, 0);
    const QColor behind = header->grab(QRect(refresh->x() + refresh->width() / 2, refresh->y() - 3, 1, 1)).toImage().pixelColor(0, 0);
    QVERIFY2(corner == behind || corner.alpha() == 0, qPrintable(corner.name() + u' ' + behind.name()));

    // Takes the place of the failing handler before Retry is clicked; a success with an empty data
    // object must show the empty state, not an error.
    m_env->server.onMethod("GET", function, [](const FakeRequest &) {
        return FakeResponse::message(QJsonObject{{QStringLiteral("status"), QStringLiteral("success")},
                                                 {QStringLiteral("data"), QJsonObject()}});
    });
    d->retryButton()->click();
    waitLoaded(d);
    QCOMPARE(d->bodyState(), CreatedOnReportDialog::Body::Empty);
    QCOMPARE(d->titleBadgeText(), QStringLiteral("0"));
    // One failed request and one from the click: the dialog does not retry by itself.
    QCOMPARE(m_env->requestsTo(function), 2);
    d->reject();
}

void TestBackdatedInvoicesReport::refreshShowsLoadingAndDisablesItself()
{
    sampleSalesRecords(*m_env->backend).users[QStringLiteral("amina@shop.test")].sales = {
        sale(QStringLiteral("A1"), QStringLiteral("Main"), 1000)};
    CreatedOnReportDialog *d = open(QStringLiteral("amina@shop.test"));
    waitLoaded(d);
    QCOMPARE(listed(*d), QStringList{"card:A1"});

    const QString function = QStringLiteral("reports.combined_user_report.created_to_with_diff_posting_date");
    // Installed after the first load, so it affects the refresh alone. The delay keeps the request
    // in flight while the loading state is checked.
    m_env->server.onMethod("GET", function, [](const FakeRequest &) {
        return FakeResponse::message(QJsonObject{{QStringLiteral("status"), QStringLiteral("success")},
                                                 {QStringLiteral("data"), QJsonObject()}})
            .after(300);
    });
    d->refreshButton()->click();
    // These checks follow the click without running the event loop, so the answer cannot have
    // arrived in between.
    QVERIFY(d->report().isRefreshing());
    QVERIFY(!d->refreshButton()->isEnabled());
    QCOMPARE(d->bodyState(), CreatedOnReportDialog::Body::Loading);
    QVERIFY(d->footerLoadingShown());
    d->refreshButton()->click(); // disabled: no second request
    QTRY_VERIFY(!d->report().isRefreshing());
    QVERIFY(d->refreshButton()->isEnabled());
    QCOMPARE(d->bodyState(), CreatedOnReportDialog::Body::Empty);
    // The opening fetch plus one refresh; had the second click gone through, this would be 3.
    QCOMPARE(m_env->requestsTo(function), 2);
    d->reject();
}

void TestBackdatedInvoicesReport::closingWhileFetchingIsHarmless()
{
    const QString function = QStringLiteral("reports.combined_user_report.created_to_with_diff_posting_date");
    m_env->server.onMethod("GET", function, [](const FakeRequest &) {
        return FakeResponse::message(QJsonObject{{QStringLiteral("status"), QStringLiteral("success")},
                                                 {QStringLiteral("data"), QJsonObject()}})
            .after(200);
    });
    // A guarded pointer, since the dialog's own deletion is what the test waits for.
    QPointer<CreatedOnReportDialog> d = open();
    QCOMPARE(d->bodyState(), CreatedOnReportDialog::Body::Loading);
    // A click outside the card closes the dialog; it deletes itself.
    QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(5, 5));
    QTRY_VERIFY(!d);
    // Waits longer than the reply's delay of 200, so the late answer comes due while the dialog is
    // already gone.
    QTest::qWait(300);
}

QTEST_MAIN(TestBackdatedInvoicesReport)
#include "tst_BackdatedInvoicesReport.moc"
