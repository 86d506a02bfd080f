/*
 * Checks which user types make an administrator or a manager, and the role text shown for each.
 * roles() signs tokens with the row's user type into an AuthProvider built on test doubles, then
 * expects the static PermissionHelper answers and the provider's own to agree.
 */
#include "FakeConnectivity.h"
#include "ManualClock.h"
#include "MemoryCredentialStore.h"
#include "TestProfile.h"
#include "core/api/ApiClient.h"
#include "core/session/AuthProvider.h"
#include "core/session/PermissionHelper.h"
#include "core/storage/ServerAddressFile.h"

#include <QNetworkAccessManager>
#include <QtTest>
#include <qcorotask.h>

class TestPermissionHelper : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void roles_data();
    void roles();
};

void TestPermissionHelper::roles_data()
{
    QTest::addColumn<QString>("userType");
    QTest::addColumn<bool>("admin");
    QTest::addColumn<bool>("manager");
    QTest::addColumn<QString>("display");
    QTest::newRow("ADMIN") << "ADMIN" << true << false << "Admin";
    QTest::newRow("admin") << "admin" << true << false << "Admin";
    QTest::newRow("Manager") << "Manager" << false << true << "Manager";
    QTest::newRow("MANAGER") << "MANAGER" << false << true << "Manager";
    // Case is ignored, but blanks are not trimmed and the whole word must match, so "manager " and
    // "Administrator" both end up as a plain "User".
    QTest::newRow("manager with a trailing blank") << "manager " << false << false << "User";
    QTest::newRow("admin with a leading blank") << " admin" << false << false << "User";
    QTest::newRow("absent") << "" << false << false << "User";
    QTest::newRow("other role") << "Cashier" << false << false << "User";
    QTest::newRow("administrator") << "Administrator" << false << false << "User";
}

void TestPermissionHelper::roles()
{
    QFETCH(QString, userType);
    QFETCH(bool, admin);
    QFETCH(bool, manager);
    QFETCH(QString, display);

    // Locals are destroyed in reverse order, so auth, declared last, goes before the parts it was
    // built from. Keep it last.
    TestProfile profile;
    ManualClock clock;
    MemoryCredentialStore creds;
    QNetworkAccessManager nam;
    ApiClient api(nam, clock);
    FakeConnectivity connectivity;
    ServerAddressFile addressFile(profile.paths, clock);
    AuthProvider auth(*profile.prefs, creds, addressFile, api, connectivity, clock, nullptr);

    SessionTokens t;
    // Fixed fillers; only userType differs between rows.
    t.apiKey = QStringLiteral("k");
    t.apiSecret = QStringLiteral("s");
    t.sid = QStringLiteral("sid");
    t.fullName = QStringLiteral("Some One");
    t.userType = userType;
    // Runs the event loop until the tokens are taken over; the roles are read only after that.
    QCoro::waitFor(auth.setTokens(t));

    QCOMPARE(PermissionHelper::isAdmin(auth), admin);
    QCOMPARE(PermissionHelper::isManager(auth), manager);
    QCOMPARE(auth.isAdmin(), admin);
    QCOMPARE(auth.isManager(), manager);
    QCOMPARE(auth.isAdminOrManager(), admin || manager);
    QCOMPARE(auth.userRoleDisplay(), display);
}

QTEST_GUILESS_MAIN(TestPermissionHelper)
#include "tst_PermissionHelper.moc"
