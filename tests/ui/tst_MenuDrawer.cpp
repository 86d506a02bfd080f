#include "SampleCompany.h"
#include "ShellTestEnv.h"
#include "ui/shell/MenuDrawer.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

struct Calls
{
    QStringList actions;
    QStringList opened; // "<entry> <base URL>"
    StockLedgerOptions ledger;
    std::function<void()> savedCallback;
};

MenuDrawer::Actions recordingActions(Calls &calls)
{
    MenuDrawer::Actions a;
    a.onPosDashboard = [&calls] { calls.actions << QStringLiteral("pos"); };
    a.onSalesReport = [&calls] { calls.actions << QStringLiteral("sales"); };
    a.onExpenses = [&calls] { calls.actions << QStringLiteral("expenses"); };
    a.onLogout = [&calls] { calls.actions << QStringLiteral("logout"); };
    return a;
}

QCoro::Task<> noDialog()
{
    co_return;
}

MenuDrawer::Openers recordingOpeners(Calls &calls)
{
    MenuDrawer::Openers o;
    o.managementDashboard = [&calls](QString base, QWidget *, AppContext &, std::function<void()> onUpdate) {
        calls.opened << QStringLiteral("procurement ") + base;
        if (onUpdate)
            onUpdate();
        return noDialog();
    };
    o.inventory = [&calls](QString base, QWidget *, AppContext &) {
        calls.opened << QStringLiteral("inventory ") + base;
        return noDialog();
    };
    o.stockLedger = [&calls](QString base, QWidget *, AppContext &, StockLedgerOptions options) {
        calls.opened << QStringLiteral("ledger ") + base;
        calls.ledger = options;
        return noDialog();
    };
    o.companySettings = [&calls](QString base, QWidget *, AppContext &, std::function<void()> onSaved) {
        calls.opened << QStringLiteral("settings ") + base;
        calls.savedCallback = onSaved;
        return noDialog();
    };
    return o;
}

// The selling page stand-in that the menu slides over.
struct Page
{
    QWidget window;
    explicit Page()
    {
        window.resize(1200, 760);
        window.show();
    }
};

QDialog *visibleDialog(QWidget &window, const char *name)
{
    for (QDialog *d : window.findChildren<QDialog *>(QString::fromLatin1(name))) {
        if (d->isVisible())
            return d;
    }
    return nullptr;
}

} // namespace

class TestMenuDrawer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void entriesPerRole_data();
    void entriesPerRole();
    void pendingSalesBadge_data();
    void pendingSalesBadge();
    void entriesCallTheirActions();
    void systemEntriesOpenTheirScreens();
    void withoutServerAddressNothingOpens();
    void defaultOpenerOpensProcurementDashboard();
    void profileAndCompanyFallbacks();
    void refreshAndSavedSettingsRedrawTheHeader();
    void barrierAndEscapeClose();
};

void TestMenuDrawer::entriesPerRole_data()
{
    QTest::addColumn<QString>("userType");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QString>("headerRole");
    QTest::addColumn<QString>("profileRole");
    const QStringList main{"POS Dashboard", "Sales Report", "Expense Management"};
    QTest::newRow("administrator") << "Admin"
                                   << main + QStringList{"Procurement", "Inventory", "Stock Ledger", "Company Settings", "Sign Out"}
                                   << "Admin" << "Administrator";
    QTest::newRow("manager") << "MANAGER" << main + QStringList{"Procurement", "Inventory", "Company Settings", "Sign Out"}
                             << "Manager" << "Manager";
    QTest::newRow("team member") << "Cashier" << main + QStringList{"Sign Out"} << "User" << "Team Member";
}

void TestMenuDrawer::entriesPerRole()
{
    QFETCH(QString, userType);
    ShellTestEnv env;
    env.signIn(userType);
    Page page;
    Calls calls;
    MenuDrawer *menu = MenuDrawer::open(&page.window, env.ctx, 0, recordingActions(calls));
    QTEST(menu->entryLabels(), "labels");
    QCOMPARE(menu->hasSystemSection(), userType != QLatin1String("Cashier"));
    QTEST(menu->headerRoleText(), "headerRole");
    QTEST(menu->profileRoleText(), "profileRole");
    QCOMPARE(menu->panel()->width(), MenuDrawer::kWidth);

    // A change of role redraws the open menu.
    env.signIn(QStringLiteral("Cashier"));
    QTRY_COMPARE(menu->entryLabels(), (QStringList{"POS Dashboard", "Sales Report", "Expense Management", "Sign Out"}));
}

void TestMenuDrawer::pendingSalesBadge_data()
{
    QTest::addColumn<int>("pending");
    QTest::addColumn<QString>("badge");
    QTest::newRow("none") << 0 << "";
    QTest::newRow("7") << 7 << "7";
    QTest::newRow("99") << 99 << "99";
    QTest::newRow("100") << 100 << "99+";
    QTest::newRow("250") << 250 << "99+";
}

void TestMenuDrawer::pendingSalesBadge()
{
    QFETCH(int, pending);
    ShellTestEnv env;
    env.signIn(QStringLiteral("Cashier"));
    Page page;
    Calls calls;
    MenuDrawer *menu = MenuDrawer::open(&page.window, env.ctx, 3, recordingActions(calls));
    QCOMPARE(menu->badgeOf(QStringLiteral("Sales Report")), QStringLiteral("3"));
    menu->setPendingCount(pending);
    QFETCH(QString, badge);
    QTRY_COMPARE(menu->badgeOf(QStringLiteral("Sales Report")), badge);
    QVERIFY(menu->badgeOf(QStringLiteral("POS Dashboard")).isEmpty());
}

void TestMenuDrawer::entriesCallTheirActions()
{
    ShellTestEnv env;
    env.signIn(QStringLiteral("Admin"));
    Page page;
    Calls calls;
    QPointer<MenuDrawer> menu = MenuDrawer::open(&page.window, env.ctx, 0, recordingActions(calls));
    for (const char *label : {"Sales Report", "Expense Management", "Sign Out", "POS Dashboard"})
        QTest::mouseClick(menu->entry(QString::fromLatin1(label)), Qt::LeftButton);
    QCOMPARE(calls.actions, (QStringList{"sales", "expenses", "logout", "pos"}));
    QVERIFY(menu); // the menu asks nothing and closes only when its page says so

    QSignalSpy closed(menu.data(), &MenuDrawer::closed);
    menu->closeMenu();
    QTRY_VERIFY(!menu);
    QCOMPARE(closed.size(), 1);
}

void TestMenuDrawer::systemEntriesOpenTheirScreens()
{
    ShellTestEnv env(QDateTime(QDate(2026, 3, 31), QTime(10, 0)));
    env.signIn(QStringLiteral("Admin"));
    Page page;
    Calls calls;
    QPointer<MenuDrawer> menu = MenuDrawer::open(&page.window, env.ctx, 0, recordingActions(calls));
    menu->setOpeners(recordingOpeners(calls));
    const QString base = env.server.baseUrl();
    for (const char *label : {"Procurement", "Inventory", "Stock Ledger", "Company Settings"})
        QTest::mouseClick(menu->entry(QString::fromLatin1(label)), Qt::LeftButton);
    QCOMPARE(calls.opened, (QStringList{"procurement " + base, "inventory " + base, "ledger " + base, "settings " + base}));
    QCOMPARE(calls.ledger.fromDate, std::optional<QDateTime>(QDateTime(QDate(2026, 3, 1), QTime(10, 0))));
    QCOMPARE(calls.ledger.toDate, std::optional<QDateTime>(QDateTime(QDate(2026, 3, 31), QTime(10, 0))));
    QVERIFY(!calls.ledger.initialItemCode.has_value());
    QVERIFY(menu && !menu->isClosing());
    QVERIFY(calls.actions.isEmpty());
    QVERIFY(env.notifier.messages().isEmpty());
}

void TestMenuDrawer::withoutServerAddressNothingOpens()
{
    ShellTestEnv env;
    env.signIn(QStringLiteral("Admin"));
    QFile::remove(env.addressFile.filePath());
    QCoro::waitFor(env.auth->checkLoginState());
    QVERIFY(!env.auth->isBaseUrlConfigured());
    Page page;
    Calls calls;
    MenuDrawer *menu = MenuDrawer::open(&page.window, env.ctx, 0, recordingActions(calls));
    menu->setOpeners(recordingOpeners(calls));
    QTest::mouseClick(menu->entry(QStringLiteral("Inventory")), Qt::LeftButton);
    QTRY_COMPARE(env.notifier.messages(),
                 QStringList{"Error opening inventory: Base URL not configured. Please set up server URL first."});
    QCOMPARE(env.notifier.firstShown().options.durationMs, 3000);
    QVERIFY(env.notifier.firstShown().options.isError);
    QVERIFY(calls.opened.isEmpty());
}

void TestMenuDrawer::defaultOpenerOpensProcurementDashboard()
{
    ShellTestEnv env;
    env.signIn(QStringLiteral("Manager"));
    Page page;
    Calls calls;
    QPointer<MenuDrawer> menu = MenuDrawer::open(&page.window, env.ctx, 0, recordingActions(calls));
    QTest::mouseClick(menu->entry(QStringLiteral("Procurement")), Qt::LeftButton);
    QDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = visibleDialog(page.window, "ManagementDashboard")));
    QTest::mouseClick(dialog->findChild<QToolButton *>(QStringLiteral("CloseButton")), Qt::LeftButton);
    QTRY_VERIFY(!visibleDialog(page.window, "ManagementDashboard"));
    QVERIFY(menu && !menu->isClosing()); // back to the menu
}

void TestMenuDrawer::profileAndCompanyFallbacks()
{
    ShellTestEnv env;
    env.setServerAddress();
    Page page;
    Calls calls;
    MenuDrawer *menu = MenuDrawer::open(&page.window, env.ctx, 0, recordingActions(calls));
    // Nobody signed in and no company record yet.
    MenuEntries::MenuView v = menu->currentView();
    QCOMPARE(v.companyName, MenuEntries::placeholderCompanyName());
    QCOMPARE(v.badgeLetter, QStringLiteral("N"));
    QCOMPARE(v.userName, QStringLiteral("User"));
    QCOMPARE(v.avatarLetter, QStringLiteral("U"));
    QVERIFY(menu->footerText().contains(QStringLiteral("UGX")));
    QVERIFY(menu->footerText().contains(QStringLiteral("v" POS_VERSION)));
    QVERIFY(menu->footerText().contains(QStringLiteral("2026 ") + MenuEntries::placeholderCompanyName()));
    QVERIFY(!menu->hasSystemSection());

    CompanyInfo record;
    record.companyName = QStringLiteral("Kampala Fresh Mart");
    record.abbr = QStringLiteral("kfm");
    record.currency = QStringLiteral("KES");
    env.company.setCurrentCompany(record);
    QTRY_COMPARE(menu->currentView().companyName, QStringLiteral("Kampala Fresh Mart"));
    QCOMPARE(menu->currentView().badgeLetter, QStringLiteral("K"));
    QVERIFY(menu->footerText().contains(QStringLiteral("KES")));
}

void TestMenuDrawer::refreshAndSavedSettingsRedrawTheHeader()
{
    ShellTestEnv env;
    env.signIn(QStringLiteral("Admin"));
    Page page;
    Calls calls;
    MenuDrawer *menu = MenuDrawer::open(&page.window, env.ctx, 0, recordingActions(calls));
    menu->setOpeners(recordingOpeners(calls));
    QSignalSpy authChanged(env.auth.get(), &AuthProvider::changed);

    QTest::mouseClick(menu->refreshButton(), Qt::LeftButton);
    QTRY_COMPARE(menu->currentView().companyName, QString::fromLatin1(SampleCompanyState::kCompanyName));
    QCOMPARE(env.notifier.firstMessage(), QStringLiteral("Refreshing company information..."));
    QVERIFY(!env.notifier.firstShown().options.isError);
    QCOMPARE(env.notifier.firstShown().options.durationMs, 2000);
    // Under way, not yet a success; the outcome takes the same toast.
    QVERIFY(env.notifier.firstShown().options.inProgress);
    QTRY_VERIFY(env.notifier.lastMessage().startsWith(QStringLiteral("Company information refreshed successfully!")));
    QVERIFY(!env.notifier.lastShown().options.inProgress);
    QCOMPARE(env.notifier.lastShown().options.work, env.notifier.firstShown().options.work);
    QTRY_VERIFY(authChanged.size() >= 1); // the session's listeners (the title bar) redraw too

    // A save in the company settings: the header follows without reopening.
    QTest::mouseClick(menu->entry(QStringLiteral("Company Settings")), Qt::LeftButton);
    QVERIFY(calls.savedCallback);
    QJsonObject saved = SampleCompanyState::defaultRecord();
    saved.insert(QStringLiteral("company_name"), QStringLiteral("Renamed Stores Ltd"));
    QVERIFY(QCoro::waitFor(env.database.saveCompanyInfo(saved)).ok);
    calls.savedCallback();
    QTRY_COMPARE(menu->currentView().companyName, QStringLiteral("Renamed Stores Ltd"));
}

void TestMenuDrawer::barrierAndEscapeClose()
{
    ShellTestEnv env;
    env.signIn(QStringLiteral("Cashier"));
    Page page;
    Calls calls;
    QPointer<MenuDrawer> menu = MenuDrawer::open(&page.window, env.ctx, 0, recordingActions(calls));
    QTRY_COMPARE(menu->panel()->x(), 0); // slid in
    QTest::mouseClick(menu.data(), Qt::LeftButton, {}, QPoint(MenuDrawer::kWidth + 100, 300));
    QTRY_VERIFY(!menu);

    menu = MenuDrawer::open(&page.window, env.ctx, 0, recordingActions(calls));
    QTRY_COMPARE(menu->panel()->x(), 0);
    QTest::mouseClick(menu->panel(), Qt::LeftButton, {}, QPoint(100, 300)); // on the sheet: stays
    QTest::qWait(300);
    QVERIFY(menu);
    QTest::keyClick(menu.data(), Qt::Key_Escape);
    QTRY_VERIFY(!menu);
    QVERIFY(calls.actions.isEmpty());
}

QTEST_MAIN(TestMenuDrawer)
#include "tst_MenuDrawer.moc"
