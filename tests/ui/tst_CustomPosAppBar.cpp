/*
 * Exercises the title bar of the program's window: who is signed in, role marks, clock, connection
 * dot, pending-request bubble, logout, window buttons and fit. A test builds a ShellTestEnv and
 * then a Host, which puts the bar above an empty page in a shown window and records the routes the
 * bar asks for. The environment must come first and outlive the Host, since the bar works on its
 * context. Its clock is moved by hand, so ticks, twenty-minute recounts and session expiry need no
 * real waiting, while replies and dialogs pass through the event loop and are waited for with
 * QTRY_ macros. Whether the counter ran is read from the requests the fake server has received.
 */
#include "HeldPress.h"
#include "ShellTestEnv.h"
#include "ui/shell/CustomPosAppBar.h"
#include "ui/shell/TitleBarParts.h"
#include "ui/app/MainWindow.h"
#include "ui/style/Fonts.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/ReadFailedView.h"
#include "core/transfers/MaterialRequestEvents.h"
#include "core/transfers/PendingRequestCounter.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace std::chrono_literals;

// Lets RoleGlyph be a column type in test data, which is stored through Qt's meta-type system. The
// macro has to stand outside every namespace.
Q_DECLARE_METATYPE(RoleGlyph)

namespace {

// Requests to this function are the evidence that the bar counted, or that it left counting alone.
const QString kCounterFunction = QString::fromLatin1(PendingRequestCounter::kFunction);

// A window like the program's: the bar above a page.
struct Host
{
    QWidget window;
    CustomPosAppBar *bar = nullptr;
    // The bar doesn't change pages itself but calls back with a route. They are kept in order, so
    // a test can compare the whole list and notice a second navigation.
    QStringList navigations;

    explicit Host(AppContext &ctx)
    {
        auto *col = new QVBoxLayout(&window);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
        // The callback captures this, so a Host has to stay where it was built; a copied or moved
        // one would leave it pointing at the old object.
        bar = new CustomPosAppBar(ctx, [this](const QString &route) { navigations << route; }, &window);
        col->addWidget(bar);
        // The page takes the stretch, which leaves the bar at its own height.
        col->addWidget(new QWidget(&window), 1);
        window.resize(1400, 700);
        window.show();
    }
};

// Looks among the window's children for a visible dialog of that name, and gives null if there is
// none. A closed dialog that still waits for deletion is passed over, so a null result means "not
// on screen" and not "destroyed".
QDialog *findDialog(QWidget &window, const char *name)
{
    const auto dialogs = window.findChildren<QDialog *>(QString::fromLatin1(name));
    for (QDialog *d : dialogs) {
        if (d->isVisible())
            return d;
    }
    return nullptr;
}

// Finds a button by its exact caption. The first match wins and null means no match, so the search
// should start from the dialog in question rather than the whole window.
QPushButton *button(QWidget *parent, const QString &text)
{
    const auto buttons = parent->findChildren<QPushButton *>();
    for (QPushButton *b : buttons) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

// Held until the part's own long-press timer has fired.
void longPress(QWidget *w)
{
    // The length comes from the gesture's own constant, so the tests follow if it is changed. A
    // failure is recorded and ends this helper, not the test that called it.
    QVERIFY(HeldPress::longPress(w, TitleBarParts::PressGesture::kLongPressMs));
}

} // namespace

class TestCustomPosAppBar : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void signedOutOrExpiredLooksSignedOut_data();
    void signedOutOrExpiredLooksSignedOut();
    void rolePresentation_data();
    void rolePresentation();
    void clockAndGreetingTick();
    void statusDotFollowsConnection();
    void signInOnTheSamePageStartsTheCounter();
    void longPressSignsOutKeepingAddressAndCustomerCaches();
    void cancelAndBarrierKeepTheSession();
    void bubbleTapOpensListAndLongPressShowsInfo();
    void requestChangesRecountAtOnce();
    void aCountThatCouldNotBeReadSaysSoAndReadsAgain_data();
    void aCountThatCouldNotBeReadSaysSoAndReadsAgain();
    void windowControlsFollowTheWindowState();
    void fitsTheWindowOfA1024By700Screen();
};

void TestCustomPosAppBar::signedOutOrExpiredLooksSignedOut_data()
{
    QTest::addColumn<bool>("expired");
    QTest::newRow("nobody signed in") << false;
    QTest::newRow("administrator whose session expired") << true;
}

// An expired session must look like no session at all. The second row is the telling one: its user
// is an administrator, who would otherwise have a role chip, a tinted bar and a bubble.
void TestCustomPosAppBar::signedOutOrExpiredLooksSignedOut()
{
    QFETCH(bool, expired);
    ShellTestEnv env;
    if (expired) {
        env.signIn(QStringLiteral("Admin"));
        // Moves past twelve hours before the bar is built, so the bar starts out with a session
        // that has already run out.
        env.clock.advance(12h + 1s);
    }
    Host host(env.ctx);
    // Time for a counter that had wrongly started to send its request; the count of 0 below would
    // otherwise prove little.
    QTest::qWait(50);
    env.clock.advance(1s); // the bar redraws with the clock

    CustomPosAppBar *bar = host.bar;
    QCOMPARE(bar->greetingText(), QStringLiteral("Not Logged In"));
    QVERIFY(!bar->isGreetingBold());
    QCOMPARE(bar->statusDotColor(), QRgb(0xFFF5A623));
    QCOMPARE(bar->avatarColor(), QRgb(0xFF64748B));
    QCOMPARE(bar->avatarGlyph(), RoleGlyph::User);
    QVERIFY(bar->roleChipText().isEmpty());
    QVERIFY(!bar->isRequestBubbleShown());
    QCOMPARE(bar->backgroundColor(), QColor(Qt::white));
    QCOMPARE(env.requestsTo(kCounterFunction), 0);

    longPress(bar->avatar());
    // The dialog would open through the event loop, so its absence counts only after a short wait.
    QTest::qWait(50);
    QVERIFY(!findDialog(host.window, "LogoutDialog"));
}

// The backgrounds can be checked by hand. For the administrator's 0xF5A623, green is 166, and 255
// - 0.08 x 89 = 247.9, which rounds to 248; red and blue give 254 and 237 the same way. "ADMIN" in
// capitals also shows that the role is recognised whatever its case, while the chip has its own
// spelling.
void TestCustomPosAppBar::rolePresentation_data()
{
    QTest::addColumn<QString>("userType");
    QTest::addColumn<QString>("chip");
    QTest::addColumn<uint>("avatar");
    QTest::addColumn<RoleGlyph>("glyph");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<bool>("bubble");
    // 8 % of the role colour over white.
    QTest::newRow("administrator") << "ADMIN" << "Admin" << 0xFFF5A623u << RoleGlyph::Admin << QColor(254, 248, 237) << true;
    QTest::newRow("manager") << "Manager" << "Manager" << 0xFF0284C7u << RoleGlyph::Manager << QColor(235, 245, 251) << false;
    QTest::newRow("team member") << "Cashier" << "" << 0xFFF5A623u << RoleGlyph::User << QColor(Qt::white) << false;
}

// QTEST compares a value with the named column of the current row by itself, which is why just the
// user type and the bubble flag are fetched here.
void TestCustomPosAppBar::rolePresentation()
{
    QFETCH(QString, userType);
    QFETCH(bool, bubble);
    ShellTestEnv env;
    env.signIn(userType);
    Host host(env.ctx);
    CustomPosAppBar *bar = host.bar;

    QCOMPARE(bar->greetingText(), QStringLiteral("Good Morning, Jane"));
    QVERIFY(bar->isGreetingBold());
    QCOMPARE(bar->statusDotColor(), QRgb(0xFF2E7D32));
    QTEST(bar->roleChipText(), "chip");
    QTEST(uint(bar->avatarColor()), "avatar");
    QTEST(bar->avatarGlyph(), "glyph");
    QTEST(bar->backgroundColor(), "background");

    if (bubble) {
        // The sample day holds three pending requests (Pending, pending, PENDING).
        QTRY_VERIFY(bar->isRequestBubbleShown() && !bar->counter().isLoading());
        QCOMPARE(bar->requestBubbleText(), QStringLiteral("3"));
        // Both ends of the range are the same day, so the bubble counts today's requests and no
        // older ones.
        const FakeRequest req = env.server.firstRequestTo(kCounterFunction);
        QCOMPARE(req.queryValue(QStringLiteral("from_date")), QStringLiteral("2026-01-15"));
        QCOMPARE(req.queryValue(QStringLiteral("to_date")), QStringLiteral("2026-01-15"));
        QCOMPARE(env.requestsTo(kCounterFunction), 1);
        // Every 20 minutes after that.
        env.clock.advance(20min);
        // One more request and not several: the first count and the one after twenty minutes make
        // 2.
        QTRY_COMPARE(env.requestsTo(kCounterFunction), 2);
    } else {
        // Without the bubble there must be no counting either. The first wait covers a count at
        // start-up and the clock step covers the periodic one.
        QTest::qWait(100);
        env.clock.advance(20min);
        QTest::qWait(50);
        QVERIFY(!bar->isRequestBubbleShown());
        QCOMPARE(env.requestsTo(kCounterFunction), 0);
    }
}

// Starts one second before noon, so the steps land exactly on the two borders of the greeting. The
// comparisons need no waiting because the bar redraws while the clock is being advanced.
void TestCustomPosAppBar::clockAndGreetingTick()
{
    ShellTestEnv env(QDateTime(QDate(2026, 1, 5), QTime(11, 59, 59)));
    env.signIn(QStringLiteral("Cashier"), QStringLiteral("Okello Peter"), QStringLiteral("okello.p@shop.test"));
    Host host(env.ctx);
    CustomPosAppBar *bar = host.bar;
    QCOMPARE(bar->dateText(), QStringLiteral("Monday, Jan 5"));
    QCOMPARE(bar->timeText(), QStringLiteral("11:59 AM"));
    // The greeting uses just the first word of the full name "Okello Peter".
    QCOMPARE(bar->greetingText(), QStringLiteral("Good Morning, Okello"));

    env.clock.advance(1s);
    QCOMPARE(bar->timeText(), QStringLiteral("12:00 PM"));
    QCOMPARE(bar->greetingText(), QStringLiteral("Good Afternoon, Okello"));
    // From 12:00:00 this reaches 16:59:59, the last second of the afternoon. The next step gives
    // 17:00:00 and the evening greeting.
    env.clock.advance(5h - 1s);
    QCOMPARE(bar->greetingText(), QStringLiteral("Good Afternoon, Okello"));
    env.clock.advance(1s);
    QCOMPARE(bar->timeText(), QStringLiteral("5:00 PM"));
    QCOMPARE(bar->greetingText(), QStringLiteral("Good Evening, Okello"));
}

// Needs somebody signed in: with nobody there the dot is amber, as the signed-out test shows, and
// green for a working line would not appear.
void TestCustomPosAppBar::statusDotFollowsConnection()
{
    ShellTestEnv env;
    env.signIn(QStringLiteral("Manager"));
    Host host(env.ctx);
    env.connectivity.setConnected(false);
    QCOMPARE(host.bar->statusDotColor(), QRgb(0xFFE53935));
    env.connectivity.setConnected(true);
    QCOMPARE(host.bar->statusDotColor(), QRgb(0xFF2E7D32));
}

// Here the bar exists before the session does, so it has to react to the sign-in and can't rely on
// what it read when it was built.
void TestCustomPosAppBar::signInOnTheSamePageStartsTheCounter()
{
    ShellTestEnv env;
    Host host(env.ctx);
    QTest::qWait(50);
    QVERIFY(!host.bar->isRequestBubbleShown());
    env.signIn(QStringLiteral("admin"));
    QTRY_VERIFY(host.bar->isRequestBubbleShown() && !host.bar->counter().isLoading());
    QCOMPARE(host.bar->requestBubbleText(), QStringLiteral("3"));
    // Exactly one request: signing in must not start the counter twice.
    QCOMPARE(env.requestsTo(kCounterFunction), 1);
}

// Logging out clears what belongs to the user and keeps what belongs to the till. The preferences
// are planted after the sign-in, so nothing done while signing in can have altered them.
void TestCustomPosAppBar::longPressSignsOutKeepingAddressAndCustomerCaches()
{
    ShellTestEnv env;
    env.signIn(QStringLiteral("Admin"));
    PreferenceStore &prefs = *env.profile.prefs;
    prefs.setString(QStringLiteral("cached_customers_light_v3"), QStringLiteral("[{\"name\":\"C-1\"}]"));
    prefs.setString(QStringLiteral("cached_balances_light_v3"), QStringLiteral("{\"C-1\":1200}"));
    // This key carries the user's name, which sets it apart from the two customer caches above: it
    // must go while they stay.
    prefs.setString(QStringLiteral("cached_items_") + QString::fromLatin1(SampleBackend::kDemoUser), QStringLiteral("[]"));
    Host host(env.ctx);

    longPress(host.bar->avatar());
    QDialog *dialog = nullptr;
    // The macro evaluates its condition again and again, so the assignment inside it repeats the
    // search until a dialog turns up and leaves the pointer ready for use. The extra parentheses
    // mark the assignment as intended.
    QTRY_VERIFY((dialog = findDialog(host.window, "LogoutDialog")));
    QVERIFY(dialog->findChildren<QLabel *>().size() >= 2);
    bool asks = false;
    for (QLabel *l : dialog->findChildren<QLabel *>())
        asks = asks || l->text() == QStringLiteral("Are you sure you want to logout?");
    QVERIFY(asks);

    QPushButton *logout = button(dialog, QStringLiteral("Logout"));
    QVERIFY(logout);
    QTest::mouseClick(logout, Qt::LeftButton);
    // Comparing with a list of one route also rules out a second navigation.
    QTRY_COMPARE(host.navigations, QStringList{QStringLiteral("/login")});
    QTRY_VERIFY(!findDialog(host.window, "LogoutDialog"));

    QVERIFY(!env.auth->isLoggedIn());
    QVERIFY(env.auth->cachedUsers().isEmpty());
    QVERIFY(!prefs.contains(QStringLiteral("fullName")));
    QVERIFY(!prefs.contains(QStringLiteral("cached_users")));
    // Waited for, unlike the checks before it, because this cache may be removed after the route
    // has been requested.
    QTRY_VERIFY(!prefs.contains(QStringLiteral("cached_items_") + QString::fromLatin1(SampleBackend::kDemoUser)));
    QVERIFY(env.creds.values().isEmpty());
    // What stays: the server address and the customer caches.
    QCOMPARE(env.auth->baseUrl(), env.server.baseUrl());
    // The address is checked in memory and in its file, as the file is what a later start could
    // read. A missing value becomes an empty string and fails the comparison.
    QCOMPARE(env.addressFile.load().value_or(QString()), env.server.baseUrl());
    QCOMPARE(prefs.getString(QStringLiteral("cached_customers_light_v3")).value_or(QString()),
             QStringLiteral("[{\"name\":\"C-1\"}]"));
    QCOMPARE(prefs.getString(QStringLiteral("cached_balances_light_v3")).value_or(QString()),
             QStringLiteral("{\"C-1\":1200}"));
    // The bar that stays on screen until the page goes greets nobody.
    QCOMPARE(host.bar->greetingText(), QStringLiteral("Not Logged In"));
}

// Goes through the ways of not logging out: a short tap, the Cancel button and a click beside the
// card. After all three the session must stand and no route may have been asked for.
void TestCustomPosAppBar::cancelAndBarrierKeepTheSession()
{
    ShellTestEnv env;
    env.signIn(QStringLiteral("Manager"));
    Host host(env.ctx);

    QTest::mouseClick(host.bar->avatar(), Qt::LeftButton); // a tap does nothing
    // Its release stopped the long press: nothing is left to fire.
    const QTimer *pressTimer = HeldPress::timerOf(host.bar->avatar(), TitleBarParts::PressGesture::kLongPressMs);
    QVERIFY(pressTimer);
    // An idle timer proves that no dialog can follow from the tap, and saves waiting out a whole
    // long press to see that nothing happens.
    QVERIFY(!pressTimer->isActive());
    QCoreApplication::processEvents();
    QVERIFY(!findDialog(host.window, "LogoutDialog"));

    longPress(host.bar->avatar());
    QDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = findDialog(host.window, "LogoutDialog")));
    QTest::mouseClick(button(dialog, QStringLiteral("Cancel")), Qt::LeftButton);
    // The first dialog must be off the screen before the second long press, or the next search
    // could find it again.
    QTRY_VERIFY(!findDialog(host.window, "LogoutDialog"));

    longPress(host.bar->avatar());
    QTRY_VERIFY((dialog = findDialog(host.window, "LogoutDialog")));
    // The dialog widget covers the barrier as well as the card, so a point near its corner lies
    // outside the card while the click still goes to the dialog.
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5)); // on the barrier
    QTRY_VERIFY(!findDialog(host.window, "LogoutDialog"));

    QVERIFY(env.auth->isLoggedIn());
    QVERIFY(host.navigations.isEmpty());
}

void TestCustomPosAppBar::bubbleTapOpensListAndLongPressShowsInfo()
{
    ShellTestEnv env;
    env.signIn(QStringLiteral("Admin"));
    Host host(env.ctx);
    // The first count has to be finished before anything else happens, as the request total of 2
    // further down rests on it.
    QTRY_VERIFY(host.bar->isRequestBubbleShown() && !host.bar->counter().isLoading());

    // Long press: the info dialog with the count; "Refresh Now" closes it at once.
    longPress(host.bar->requestBubble());
    QDialog *info = nullptr;
    QTRY_VERIFY((info = findDialog(host.window, "RequestCountDialog")));
    auto *number = info->findChild<QLabel *>(QStringLiteral("CountNumber"));
    QVERIFY(number);
    QCOMPARE(number->text(), QStringLiteral("3"));
    // Replaces the three requests with a single pending one, so a changed number proves a new
    // read. The delay keeps the counter loading long enough for the check after the click to see
    // it.
    env.server.onMethod("GET", kCounterFunction, [](const FakeRequest &) {
        QJsonObject message;
        message.insert(QStringLiteral("data"), QJsonArray{QJsonObject{{QStringLiteral("status"), QStringLiteral("Pending")}}});
        return FakeResponse::message(message).after(200);
    });
    QTest::mouseClick(button(info, QStringLiteral("Refresh Now")), Qt::LeftButton);
    // Not waited for: the dialog has to be gone when the click returns, although the answer is
    // still on its way.
    QVERIFY(!info->isVisible());
    QVERIFY(host.bar->counter().isLoading()); // the bubble spins until the answer
    QTRY_VERIFY(!host.bar->counter().isLoading());
    QCOMPARE(host.bar->requestBubbleText(), QStringLiteral("1"));
    // The count at start-up and the one from the button. Opening the info dialog must not add a
    // third.
    QCOMPARE(env.requestsTo(kCounterFunction), 2);

    // Tap: the list of material requests.
    QTest::mouseClick(host.bar->requestBubble(), Qt::LeftButton);
    QDialog *list = nullptr;
    QTRY_VERIFY((list = findDialog(host.window, "ViewMaterialRequestsDialog")));
    QTest::mouseClick(button(list, QStringLiteral("Close")), Qt::LeftButton);
    QTRY_VERIFY(!findDialog(host.window, "ViewMaterialRequestsDialog"));
}

void TestCustomPosAppBar::aCountThatCouldNotBeReadSaysSoAndReadsAgain_data()
{
    QTest::addColumn<int>("loss");
    // A gateway's page in the server's place, or a sign-in page sent with 200.
    QTest::newRow("504 page") << 504;
    QTest::newRow("200 page") << 200;
}

// The count's dialog over a count that could not be read says so, never "0"
// nor "No pending requests", and Try Again reads it anew within the dialog.
void TestCustomPosAppBar::aCountThatCouldNotBeReadSaysSoAndReadsAgain()
{
    QFETCH(int, loss);
    ShellTestEnv env;
    // The normal handler is kept so that the replacement can pass requests on to it once the fault
    // is over.
    const FakeHandler served = env.server.route("GET", kCounterFunction);
    QVERIFY(served);
    // The handler captures by value, so a plain bool would be copied and couldn't be changed
    // afterwards. The shared pointer gives the test and the handler one common flag.
    auto broken = std::make_shared<bool>(true);
    env.server.onMethod("GET", kCounterFunction, [served, broken, loss](const FakeRequest &req) {
        if (!*broken)
            return served(req);
        return FakeResponse::raw("<html><body><h1>Gateway</h1></body></html>", "text/html", loss);
    });
    env.signIn(QStringLiteral("Admin"));
    Host host(env.ctx);
    // Not loading is also true before the first read begins, so the request count is part of the
    // condition. The bubble must show even though its count failed.
    QTRY_VERIFY(host.bar->isRequestBubbleShown() && env.requestsTo(kCounterFunction) >= 1
                && !host.bar->counter().isLoading());

    longPress(host.bar->requestBubble());
    QDialog *info = nullptr;
    QTRY_VERIFY((info = findDialog(host.window, "RequestCountDialog")));
    // Searches anew at each call, since the failure view may be hidden or replaced after a retry.
    const auto failedView = [info]() -> ReadFailedView * {
        for (ReadFailedView *v : info->findChildren<ReadFailedView *>())
            if (v->isVisible())
                return v;
        return nullptr;
    };
    ReadFailedView *failed = failedView();
    QVERIFY(failed);
    QCOMPARE(failed->titleLabel()->text(), QStringLiteral("Could not load pending requests"));
    QVERIFY(!failed->reasonLabel()->text().isEmpty());
    // The reply was a web page in both rows, and its markup must not end up in the text shown to
    // the user.
    QVERIFY2(!failed->reasonLabel()->text().contains(QLatin1String("<html"), Qt::CaseInsensitive),
             qPrintable(failed->reasonLabel()->text()));
    // Hidden labels are left out: the count label may exist with "0" in it as long as nobody can
    // see it.
    for (QLabel *l : info->findChildren<QLabel *>())
        QVERIFY2(!(l->isVisible() && (l->text() == QStringLiteral("0") || l->text() == QStringLiteral("No pending requests"))),
                 qPrintable(l->text()));

    // Later reads are measured against this figure and not a fixed number, because a failed read
    // might have been repeated already.
    const int readsBefore = env.requestsTo(kCounterFunction);
    *broken = false;
    QTest::mouseClick(failed->retryButton(), Qt::LeftButton);
    // Both halves are needed. Before the retry has started the counter isn't loading either, and
    // the wait would end too early.
    QTRY_VERIFY(env.requestsTo(kCounterFunction) > readsBefore && !host.bar->counter().isLoading());
    QVERIFY(info->isVisible());
    // The dialog stays open and swaps its content, so the failure view is waited out before the
    // number is looked at.
    QTRY_VERIFY(!failedView());
    auto *number = info->findChild<QLabel *>(QStringLiteral("CountNumber"));
    QVERIFY(number && number->isVisible());
    QCOMPARE(number->text(), QStringLiteral("3"));
    QCOMPARE(host.bar->requestBubbleText(), QStringLiteral("3"));
    QTest::mouseClick(button(info, QStringLiteral("Close")), Qt::LeftButton);
    QTRY_VERIFY(!findDialog(host.window, "RequestCountDialog"));
}

// A request created, approved or stopped anywhere: the bubble counts again at
// once instead of showing a stale number for up to 20 minutes.
void TestCustomPosAppBar::requestChangesRecountAtOnce()
{
    ShellTestEnv env;
    env.signIn(QStringLiteral("Admin"));
    Host host(env.ctx);
    QTRY_VERIFY(host.bar->isRequestBubbleShown() && !host.bar->counter().isLoading());
    QCOMPARE(host.bar->requestBubbleText(), QStringLiteral("3"));
    const int counts = env.requestsTo(kCounterFunction);
    env.server.onMethod("GET", kCounterFunction, [](const FakeRequest &) {
        QJsonObject message;
        message.insert(QStringLiteral("data"), QJsonArray{QJsonObject{{QStringLiteral("status"), QStringLiteral("Pending")}}});
        return FakeResponse::message(message);
    });
    // The test's clock isn't moved, so the recount can come from this notice alone and not from
    // the twenty-minute timer.
    env.ctx.materialRequests.notifyChanged();
    QTRY_COMPARE(host.bar->requestBubbleText(), QStringLiteral("1"));
    // One change leads to one request, added to however many had been made before.
    QCOMPARE(env.requestsTo(kCounterFunction), counts + 1);
}

// Covers both directions: the button changes the window, and the window's state changes the
// button. The glyph follows the real state, so it stays right when something else maximises the
// window.
void TestCustomPosAppBar::windowControlsFollowTheWindowState()
{
    ShellTestEnv env;
    Host host(env.ctx);
    // State changes are handled by the window system, which has to have the window on screen
    // before they can be relied on.
    QVERIFY(QTest::qWaitForWindowExposed(&host.window));
    CustomPosAppBar *bar = host.bar;
    // maximiseButton() returns a more general type. The cast is unchecked, so it holds as long as
    // the bar builds this control as a WindowButton.
    auto *max = static_cast<TitleBarParts::WindowButton *>(bar->maximiseButton());
    QVERIFY(!bar->isMaximised());
    QVERIFY(!max->showsRestoreGlyph());

    QTest::mouseClick(max, Qt::LeftButton);
    // The click merely asks for the change; the window system answers later, and the bar can
    // follow only then.
    QTRY_VERIFY(host.window.isMaximized());
    QTRY_VERIFY(bar->isMaximised());
    QVERIFY(max->showsRestoreGlyph());
    QTest::mouseClick(max, Qt::LeftButton);
    QTRY_VERIFY(!host.window.isMaximized());
    QTRY_VERIFY(!max->showsRestoreGlyph());

    // Maximised by other means: the control follows, and its next tap restores.
    host.window.showMaximized();
    QTRY_VERIFY(max->showsRestoreGlyph());
    QTest::mouseClick(max, Qt::LeftButton);
    QTRY_VERIFY(!host.window.isMaximized());

    QTest::mouseClick(bar->closeButton(), Qt::LeftButton);
    QTRY_VERIFY(!host.window.isVisible());
}

// An administrator's bar (bubble and role chip shown) in the window of a
// 1024 x 700 screen: nothing overlaps, and everything keeps its whole size
// but the greeting, which is cut at its end if it must give way.
void TestCustomPosAppBar::fitsTheWindowOfA1024By700Screen()
{
    // The program's fonts, the longest date and greeting the bar shows.
    QVERIFY(Fonts::registerFonts());
    // Gives "Wednesday, Sep 30" and "Good Afternoon", both long texts. As an administrator is
    // signed in, the chip and the bubble take their share of the width too.
    ShellTestEnv env(QDateTime(QDate(2026, 9, 30), QTime(15, 0)));
    env.signIn(QStringLiteral("Admin"), QStringLiteral("Demo Cashier"));
    Host host(env.ctx);
    // Held at that size, as the program's window is.
    host.window.setFixedSize(MainWindow::windowPixelsFor(QSize(1024, 700)));
    // The bubble appears when counting starts, but its text settles with the answer, so both are
    // waited for before measuring.
    QTRY_VERIFY(host.bar->isRequestBubbleShown() && !host.bar->counter().isLoading());
    QTRY_COMPARE(host.bar->width(), 973);
    QVERIFY(!host.bar->roleChipText().isEmpty());

    QList<QWidget *> parts;
    // Direct children alone are compared. A label inside a composite part lies within its parent
    // and would look like an overlap.
    for (QWidget *w : host.bar->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (w->isVisible())
            parts << w;
    // Sorted from left to right, so comparing neighbours is enough to find an overlap anywhere in
    // the row.
    std::sort(parts.begin(), parts.end(), [](QWidget *a, QWidget *b) { return a->x() < b->x(); });
    // Guards the loop below, which would pass without testing anything if the parts were hidden or
    // missing.
    QVERIFY(parts.size() >= 10);
    // A part whose text was read late (a count, the line's state) is laid out
    // again on the next pass: measured once the bar has settled.
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(parts.cbegin(), parts.cend(),
                                         [](QWidget *w) {
                                             // The elided label is exempt, being the one part
                                             // allowed to fall below its preferred width.
                                             return qobject_cast<ElidedLabel *>(w) || w->width() >= w->sizeHint().width();
                                         }),
                             30000);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        QWidget *w = parts.at(i);
        const QString name = QString::fromLatin1(w->metaObject()->className());
        QVERIFY2(host.bar->rect().contains(w->geometry()), qPrintable(name));
        // QRect::right() is x + width - 1, so parts that touch still pass: one at 0 with width 10
        // ends at 9, and the next may start at 10.
        if (i > 0)
            QVERIFY2(parts.at(i - 1)->geometry().right() < w->x(), qPrintable(name));
        if (auto *label = qobject_cast<ElidedLabel *>(w)) {
            // The first line as it would be drawn at the present width; value(0) gives an empty
            // string if there is none, which then fails the check.
            const QString shown = label->lines(label->width()).value(0);
            // Two outcomes are accepted: the full text, or its beginning followed by the ellipsis
            // U+2026. chopped(1) takes that one character off before the comparison, so a text cut
            // in the middle or at its start would fail.
            QVERIFY2(shown == label->text() || (shown.endsWith(QChar(0x2026)) && label->text().startsWith(shown.chopped(1))),
                     qPrintable(shown));
            QVERIFY(shown.size() > 8); // still says who is signed in
        } else {
            QVERIFY2(w->width() >= w->sizeHint().width(), qPrintable(name));
        }
    }
}

// As widget headers are in use, this main() creates a QApplication and then runs every private
// slot above as a test, the _data ones supplying the rows.
QTEST_MAIN(TestCustomPosAppBar)
#include "tst_CustomPosAppBar.moc"
