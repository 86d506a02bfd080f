/*
 * Drives the team view over a workspace that loads its data from a test server. Env seeds the
 * sample records, opens the workspace for one user and shows the view; tests then click rows or
 * call the workspace, let the event loop turn, and read the result from the rows of the view's
 * model. What is open is asked of the workspace, while the model's rows show what came of it.
 * Redraws are gathered, so a check right after a change would still see the old rows.
 */
#include "ApiTestEnv.h"
#include "RecordingNotifier.h"
#include "SampleSalesRecords.h"
#include "core/sales/SalesWorkspace.h"
#include "core/sales/TeamRowModel.h"
#include "ui/sales/TeamView.h"

#include <QLabel>
#include <QListView>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QtTest>
#include <memory>

// The team view over a workspace loaded from the sample backend: the ranked
// cost centres, a manager's scope, opening cards, and search results.
class TestSalesTeamView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void adminRankingAndOpening();
    void stateSurvivesReload();
    void managerScope_data();
    void managerScope();
    void searchReplacesList();
    void recordTaps();
    void usersKeepTheReportOrder();
    void noUsers();
    void percentagesAreWholeNumbers();
    void rowsFollowTheWidth();
};

namespace {

using Kind = TeamRow::Kind;
const QString kDemo = QString::fromLatin1(SampleBackend::kDemoUser);
const QString kAmina = QStringLiteral("amina@nuvex.test");
const QString kOkello = QStringLiteral("okello@nuvex.test");
const QString kMain = QStringLiteral("Main - NS");
const QString kRoad = QStringLiteral("Kampala Road - NS");

// One signed-in user with a loaded view. The view is built on the workspace, and the workspace on
// the notifier here and on the api and clock of the base, so the order of the members matters.
struct Env : ApiTestEnv
{
    RecordingNotifier notifier;
    std::unique_ptr<SalesWorkspace> ws;
    std::unique_ptr<SalesTeamView> view;

    explicit Env(const QString &email, const QString &type, const QString &centre = {})
    {
        session.user = email;
        // Seeding comes before the workspace opens, as that is when the data is loaded. The
        // records are dated from the test clock's today.
        sampleSalesRecords(*backend).seedDemo(clock.today());
        ws = std::make_unique<SalesWorkspace>(api, clock, notifier);
        view = std::make_unique<SalesTeamView>(*ws);
        view->resize(900, 1400);
        view->show();
        QCoro::waitFor(ws->open(SalesIdentity{email, QStringLiteral("Someone"), type, centre}));
        settle();
    }
    // Takes down the view before the workspace it was built on, and both while the notifier, api
    // and clock still exist.
    ~Env()
    {
        view.reset();
        ws.reset();
    }

    void settle()
    {
        // Both conditions are needed: the server may be idle between two requests of one load, and
        // the workspace is done only when it says so. After 5 seconds the check fails.
        QVERIFY(QTest::qWaitFor([&] { return server.inFlight() == 0 && !ws->isLoading(); }, 5000));
        QTest::qWait(1); // the gathered redraw
    }
    // Refers to the model's live list, so it follows every redraw. A test that needs an earlier
    // state has to copy it.
    const QList<TeamRow> &rows() const { return view->model().rows(); }
    // Keeps the order of the rows, so comparing the result checks the ranking as well as the
    // contents.
    QStringList titlesOf(Kind kind) const
    {
        QStringList out;
        for (const TeamRow &r : rows())
            if (r.kind == kind)
                out << r.title;
        return out;
    }
    QStringList recordsOf(Kind kind) const
    {
        QStringList out;
        for (const TeamRow &r : rows())
            if (r.kind == kind)
                out << r.record.value(QStringLiteral("name")).toString();
        return out;
    }
    // An empty key matches the first row of that kind. Without a match the result is -1, which
    // tap() rejects.
    int find(Kind kind, const QString &key) const
    {
        for (int i = 0; i < rows().size(); ++i)
            if (rows().at(i).kind == kind && (rows().at(i).key == key || key.isEmpty()))
                return i;
        return -1;
    }
    // Taps a row like a user would, at `at` within it (its centre by default).
    void tap(int row, std::optional<QPoint> at = std::nullopt)
    {
        QVERIFY(row >= 0);
        QListView *list = view->listView();
        // Taken before scrolling only to compare heights; its position may be out of date once the
        // list has scrolled.
        const QRect r = list->visualRect(list->model()->index(row, 0));
        list->scrollTo(list->model()->index(row, 0));
        // Read again after scrollTo(), as the row may now lie elsewhere in the viewport and the
        // click needs the new place.
        const QRect shown = list->visualRect(list->model()->index(row, 0));
        QVERIFY(shown.height() == r.height());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at ? shown.topLeft() + *at : shown.center());
        QTest::qWait(1);
    }
    // Sums up the visible page as one string: "list", "loading", or the title and message of the
    // empty page joined by " | ". Tests can then compare the page and its wording in one step.
    QString page() const
    {
        auto *stack = view->findChild<QStackedWidget *>();
        QWidget *current = stack->currentWidget();
        if (current == view->listView())
            return QStringLiteral("list");
        if (current->findChild<QWidget *>(QStringLiteral("teamLoading")))
            return QStringLiteral("loading");
        return view->findChild<QLabel *>(QStringLiteral("teamEmptyTitle"))->text() + QStringLiteral(" | ")
               + view->findChild<QLabel *>(QStringLiteral("teamEmptyMessage"))->text();
    }
};

} // namespace

void TestSalesTeamView::adminRankingAndOpening()
{
    Env env(QStringLiteral("boss@nuvex.test"), QStringLiteral("Admin"));
    QCOMPARE(env.page(), QStringLiteral("list"));
    // Main (two sellers) ahead of Kampala Road (one seller less expenses plus excess cash).
    QCOMPARE(env.titlesOf(Kind::CostCenter), (QStringList{kMain, kRoad}));
    // A reference into the model's rows, used only up to the first tap, because a redraw may
    // replace the list behind it.
    const TeamRow &road = env.rows().at(env.find(Kind::CostCenter, kRoad));
    QCOMPARE(road.rank, 2);
    QCOMPARE(road.amount, QStringLiteral("UGX 240,000"));
    QVERIFY(road.showBars);
    QCOMPARE(env.rows().size(), 2); // everything starts closed

    env.tap(env.find(Kind::CostCenter, kMain));
    QVERIFY(env.ws->isExpanded(SalesWorkspace::Expandable::CostCenter, kMain));
    // Opening Main puts its summary in row 1, the user count in row 2 and then the user tiles, all
    // ahead of Kampala Road.
    QCOMPARE(env.rows().at(1).kind, Kind::CenterSummary);
    QCOMPARE(env.rows().at(1).badges.constFirst().label, QStringLiteral("Net Balance"));
    QCOMPARE(env.rows().at(2).amount, QStringLiteral("2 users"));
    QCOMPARE(env.titlesOf(Kind::UserTile), (QStringList{"Amina Nakato", QString::fromLatin1(SampleBackend::kDemoFullName)}));

    // The demo user's tile opens to its sections, in order.
    env.tap(env.find(Kind::UserTile, kDemo));
    QCOMPARE(env.titlesOf(Kind::Section),
             (QStringList{"Invoices (2)", "Payments (1)", "Returns (1) - Total: UGX 10,000",
                          "Excess Cash Entries (1) - Total: UGX 20,000"}));
    // The cards agree with the counts in the section titles: two invoices, one return and one
    // excess cash entry.
    QCOMPARE(env.recordsOf(Kind::SaleCard), (QStringList{"ACC-SINV-2026-10001", "ACC-SINV-2026-10002"}));
    QCOMPARE(env.recordsOf(Kind::ReturnCard), QStringList{"ACC-SINV-2026-10006"});
    QCOMPARE(env.recordsOf(Kind::ExcessCard), QStringList{"ACC-JV-2026-00011"});

    // A payment's references line opens its allocations; the row grows.
    const int payment = env.find(Kind::PaymentCard, {});
    // The empty key above picks the first payment card. Its height is noted while closed, to
    // compare with after the tap.
    const int before = env.view->listView()->visualRect(env.view->model().index(payment)).height();
    const QRect rowRect = env.view->listView()->visualRect(env.view->model().index(payment));
    // Aims 20 pixels above the row's bottom edge, where the references line is; the centre of the
    // card, tap()'s default, is not that line.
    env.tap(payment, QPoint(rowRect.width() / 2, rowRect.height() - 20));
    QVERIFY(env.ws->isExpanded(SalesWorkspace::Expandable::Payment, QStringLiteral("ACC-PAY-2026-20001")));
    // The same row index still holds, since the allocations open inside the payment's own row and
    // add none above it.
    QVERIFY(env.rows().at(payment).open);
    QVERIFY(env.view->listView()->visualRect(env.view->model().index(payment)).height() > before);

    // Okello's only claim needs the expenses line tapped once more.
    env.tap(env.find(Kind::CostCenter, kRoad));
    env.tap(env.find(Kind::UserTile, kOkello));
    QVERIFY(env.titlesOf(Kind::ExpensesToggle).contains(QStringLiteral("Expenses (1) - Total: UGX 15,000")));
    // The title already gives the number and total of the claims, while the claims themselves are
    // still closed.
    QVERIFY(env.recordsOf(Kind::ExpenseCard).isEmpty());
    env.tap(env.find(Kind::ExpensesToggle, kOkello));
    QCOMPARE(env.recordsOf(Kind::ExpenseCard), QStringList{"HR-EXP-2026-00031"});

    // Tapping an open cost centre closes it, user tiles and all.
    env.tap(env.find(Kind::CostCenter, kMain));
    QVERIFY(!env.ws->isExpanded(SalesWorkspace::Expandable::CostCenter, kMain));
    // Closing Main takes its two tiles away but leaves Kampala Road open, so only Okello's tile is
    // left.
    QCOMPARE(env.titlesOf(Kind::UserTile), QStringList{"Okello Peter"});
    QCOMPARE(env.rows().constFirst().kind, Kind::CostCenter);
    QCOMPARE(env.rows().at(1).kind, Kind::CostCenter);
}

void TestSalesTeamView::stateSurvivesReload()
{
    Env env(QStringLiteral("boss@nuvex.test"), QStringLiteral("Admin"));
    env.tap(env.find(Kind::CostCenter, kRoad));
    env.tap(env.find(Kind::UserTile, kOkello));
    // Compared with the count after the reload: the same number means that the centre and the tile
    // came back open.
    const int rowsOpen = int(env.rows().size());

    // While loading, the indicator replaces the whole content.
    env.ws->refresh();
    // Polled, because the page changes with a later redraw and not within refresh() itself.
    QTRY_COMPARE(env.page(), QStringLiteral("loading"));
    env.settle();
    QCOMPARE(env.page(), QStringLiteral("list"));
    QCOMPARE(int(env.rows().size()), rowsOpen);
    QVERIFY(env.find(Kind::ExpensesToggle, kOkello) >= 0);

    // Switching the view closes everything.
    env.ws->toggleAdminSalesView();
    env.settle();
    // The second switch returns to the team view; two rows then mean just the two closed cost
    // centres.
    env.ws->toggleAdminSalesView();
    env.settle();
    QCOMPARE(env.rows().size(), 2);
}

void TestSalesTeamView::managerScope_data()
{
    // The expected text is in the form that page() returns. A centre that has no summary reads the
    // same as having no centre at all.
    QTest::addColumn<QString>("centre");
    QTest::addColumn<QString>("expected");
    QTest::newRow("own cost centre") << kRoad << QStringLiteral("list");
    QTest::newRow("no cost centre") << QString() << QStringLiteral("No Cost Centers | No cost centers available for your view");
    QTest::newRow("cost centre without a summary")
        << QStringLiteral("Gulu - NS") << QStringLiteral("No Cost Centers | No cost centers available for your view");
}

void TestSalesTeamView::managerScope()
{
    QFETCH(QString, centre);
    QFETCH(QString, expected);
    Env env(QStringLiteral("manager@nuvex.test"), QStringLiteral("Manager"), centre);
    QCOMPARE(env.page(), expected);
    if (expected != QLatin1String("list"))
        return;
    QCOMPARE(env.titlesOf(Kind::CostCenter), QStringList{kRoad});
    // Ranked among the centres in view: Kampala Road is second for an admin but first for its own
    // manager.
    QCOMPARE(env.rows().constFirst().rank, 1);

    // Search results still cover every loaded user.
    env.ws->filterInvoicesBySearch(QStringLiteral("ACC-SINV"));
    QTest::qWait(1);
    // All six invoices, though the list itself showed one centre only: the search is not limited
    // to the manager's scope.
    QCOMPARE(env.recordsOf(Kind::InvoiceCard).size(), 6);
}

void TestSalesTeamView::searchReplacesList()
{
    Env env(QStringLiteral("boss@nuvex.test"), QStringLiteral("Admin"));
    env.tap(env.find(Kind::CostCenter, kMain));
    // A copy, not a reference, as the search is about to replace the model's rows.
    const QList<TeamRow> openRows = env.rows();

    // Item names match too, the status filter does not apply, returns never show.
    env.ws->filterInvoices(QStringLiteral("Paid"));
    env.ws->filterInvoicesBySearch(QStringLiteral("Milk"));
    QTest::qWait(1);
    QCOMPARE(env.page(), QStringLiteral("list"));
    QCOMPARE(env.recordsOf(Kind::InvoiceCard), QStringList{"ACC-SINV-2026-10001"});
    // The only row is the match, so the cost centres have left the list while the search is on.
    QCOMPARE(env.rows().size(), 1);

    env.ws->filterInvoicesBySearch(QStringLiteral("Kato"));
    QTest::qWait(1);
    QCOMPARE(env.recordsOf(Kind::InvoiceCard), QStringList{"ACC-SINV-2026-10002"});

    env.ws->filterInvoicesBySearch(QStringLiteral("nothing like it"));
    QTest::qWait(1);
    QCOMPARE(env.page(), QStringLiteral("No invoices found | No invoices match your search: \"nothing like it\""));

    // Clearing the search brings the cost centres back as they were left.
    env.ws->filterInvoices(QStringLiteral("All"));
    // An empty search text is what ends the search.
    env.ws->filterInvoicesBySearch(QString());
    QTest::qWait(1);
    QCOMPARE(env.page(), QStringLiteral("list"));
    QCOMPARE(env.rows().size(), openRows.size());
    // The centre's summary in row 1 shows that Main is still open, not only that the row count
    // happens to agree.
    QCOMPARE(env.rows().at(1).kind, Kind::CenterSummary);
}

void TestSalesTeamView::recordTaps()
{
    Env env(QStringLiteral("boss@nuvex.test"), QStringLiteral("Admin"));
    // Part of an invoice number is enough, and it leaves a single row, so row 0 can be tapped
    // below.
    env.ws->filterInvoicesBySearch(QStringLiteral("10201"));
    QTest::qWait(1);
    QCOMPARE(env.recordsOf(Kind::InvoiceCard), QStringList{"ACC-SINV-2026-10201"});

    // The record goes to the listener.
    QSignalSpy activated(env.view.get(), &SalesTeamView::recordActivated);
    env.tap(0);
    QCOMPARE(activated.size(), 1);
    // The first argument of the first emission, unpacked to the entry that was tapped.
    const auto entry = activated.constFirst().constFirst().value<SalesEntry>();
    QCOMPARE(entry.kind, SalesEntry::Kind::Invoice);
    QCOMPARE(entry.name(), QStringLiteral("ACC-SINV-2026-10201"));
}

void TestSalesTeamView::usersKeepTheReportOrder()
{
    Env env(QStringLiteral("boss@nuvex.test"), QStringLiteral("Admin"));
    // The report names Zed before Amy: the order the server wrote is kept.
    const QString day = env.clock.today().toString(Qt::ISODate);
    // Writes one user's part of the report as text. The first arg() call fills %1 to %3 together,
    // and the next two fill the lowest numbers left, %4 with the total and %5 with the day, so
    // their order matters. The single invoice is fully paid, so sales, paid and net are all the
    // same total.
    const auto entry = [&day](const char *user, const char *name, const char *invoice, int total) {
        return QStringLiteral(R"("%1":{"full_name":"%2","total_sales":%4,"total_paid_sales":%4,"total_credit_sales":0,
            "total_payments":0,"total_expenses":0,"total_returns":0,"net_sales":%4,"payments":[],"expenses":[],
            "sales":[{"name":"%3","customer":"Walk-in","owner":"%1","posting_date":"%5","grand_total":%4,
                      "paid_amount":%4,"outstanding_amount":0,"is_return":0,"status":"Paid","items":[]}]})")
            .arg(QLatin1String(user), QLatin1String(name), QLatin1String(invoice))
            .arg(total)
            .arg(day);
    };
    // Joined as text on purpose: a QJsonObject keeps its keys sorted and would put amy before zed,
    // which is the very order the test must tell apart. The closing braces end the data, the
    // message and the whole reply.
    const QByteArray body = (QStringLiteral(R"({"message":{"status":"success","data":{)")
                             + entry("zed@nuvex.test", "Zed Zulu", "Z-1", 5000) + u','
                             + entry("amy@nuvex.test", "Amy Apio", "A-1", 3000) + QStringLiteral("}}}"))
                                .toUtf8();
    // Replaces the reply for the owner summary only; other requests are still answered from the
    // sample records.
    env.server.onMethod("GET", QString::fromLatin1(SalesWorkspaceApi::kOwnerSummary),
                        [body](const FakeRequest &) { return FakeResponse::raw(body, "application/json"); });
    env.ws->refresh();
    env.settle();
    const QStringList order{"zed@nuvex.test", "amy@nuvex.test"};
    QStringList summaries;
    for (const UserSummary &s : env.ws->userSummaries())
        summaries << s.email;
    // Just the first two are compared, since the sample records can add further users behind them.
    QCOMPARE(summaries.mid(0, 2), order); // users with only excess cash follow
    // The invoices above name no cost centre, and both users are therefore gathered under
    // "Unknown".
    QCOMPARE(env.ws->costCenterSummaries().value(QStringLiteral("Unknown")).users, order);
    env.tap(env.find(Kind::CostCenter, QStringLiteral("Unknown")));
    QCOMPARE(env.titlesOf(Kind::UserTile), (QStringList{"Zed Zulu", "Amy Apio"}));
}

void TestSalesTeamView::noUsers()
{
    Env env(QStringLiteral("boss@nuvex.test"), QStringLiteral("Admin"));
    sampleSalesRecords(*env.backend).clear();
    env.ws->refresh();
    env.settle();
    QCOMPARE(env.page(), QStringLiteral("No users found | No team members available"));
    // With the same empty data, the message now speaks of the filter. Nothing is loaded for this,
    // so one turn of the event loop is enough.
    env.ws->filterInvoices(QStringLiteral("Paid"));
    QTest::qWait(1);
    QCOMPARE(env.page(), QStringLiteral("No users found | No users have paid invoices"));
}

void TestSalesTeamView::percentagesAreWholeNumbers()
{
    QCOMPARE(TeamRow::percentText(41.6), QStringLiteral("42%"));
    // Rounds to zero and must not show a minus sign.
    QCOMPARE(TeamRow::percentText(-0.4), QStringLiteral("0%"));
    // A share of a total near zero can be beyond any whole number.
    QCOMPARE(TeamRow::percentText(1e30), QStringLiteral("0%"));
    // What is not complete never reads complete, nor what has started as nothing.
    QCOMPARE(TeamRow::percentText(99.6), QStringLiteral("99%"));
    // Plain rounding would give 0% here and 100% for 99.6 above.
    QCOMPARE(TeamRow::percentText(0.3), QStringLiteral("1%"));
    QCOMPARE(TeamRow::percentText(100.0), QStringLiteral("100%"));
}

// Cards whose badges wrap grow taller when the list narrows, as when its
// scroll bar comes: the rows are laid out again, one below the other.
void TestSalesTeamView::rowsFollowTheWidth()
{
    Env env(QStringLiteral("boss@nuvex.test"), QStringLiteral("Admin"));
    env.tap(env.find(Kind::CostCenter, kMain));
    QListView *list = env.view->listView();
    // True when every row begins right below the one before. QRect::bottom() is the last line
    // inside, hence the + 1: a row from 0 with height 60 ends at 59, and the next starts at 60.
    const auto stacked = [&env, list] {
        for (int i = 1; i < env.rows().size(); ++i)
            if (list->visualRect(env.view->model().index(i)).top() != list->visualRect(env.view->model().index(i - 1)).bottom() + 1)
                return false;
        return true;
    };
    QTRY_VERIFY(stacked());
    const int tile = env.find(Kind::UserTile, kDemo);
    // The tile's height at the full width of 900, the baseline for the check at 360.
    const int wide = list->visualRect(env.view->model().index(tile)).height();
    env.view->resize(360, env.view->height()); // narrower only
    QVERIFY(QTest::qWaitFor(stacked, 1000));
    // The tile's badges now need more lines, so its row must have grown and not merely stayed in
    // step with the others.
    QVERIFY(list->visualRect(env.view->model().index(tile)).height() > wide);
}

QTEST_MAIN(TestSalesTeamView)
#include "tst_SalesTeamView.moc"
