/*
 * Checks that one profile is served by one running program at a time: a later start brings the
 * window of the program that is open forward and ends, or says that it is already open. The first
 * two tests drive ProfileGuard and ProfileLock inside the test process. The others launch whole
 * programs with ProgramRun on a ProgramHome and judge them by log lines, exit codes and snapshots
 * of the profile's files. Where a snapshot is used, it is taken after pause() and compared before
 * resume(), since the first program could otherwise write to the profile in between.
 */
#include "ApiTestEnv.h"
#include "ProfileFiles.h"
#include "ProgramRun.h"
#include "SaleTestEnv.h"
#include "StoredSecrets.h"
#include "core/platform/AppPaths.h"
#include "core/platform/Clock.h"
#include "core/platform/ProfileLock.h"
#include "core/pos/KeptSales.h"
#include "core/storage/CredentialStore.h"
#include "core/storage/PreferenceStore.h"
#include "core/storage/ServerAddressFile.h"
#include "ui/app/MainWindow.h"
#include "ui/app/ProfileGuard.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>
#include <qcorotask.h>

using namespace std::chrono_literals;

namespace {

// These are fragments of log lines, matched as substrings. A change to the wording in the program
// has to be repeated here, or the waits run into their timeouts.
const QString kOwns = QStringLiteral("is this program's");
const QString kWindowShown = QStringLiteral("[ok] Window");
const QString kAsking = QStringLiteral("asking it to come forward");
const QString kCameForward = QStringLiteral("The program that is open came forward; this start ends");
const QString kBroughtForward = QStringLiteral("Another start on this profile: bringing the window forward");
const QString kAlreadyOpen = QStringLiteral("NUVEX POS is already open on this computer");

// The lock file lies directly in the profile root, so tests can check that it exists or remove it
// without asking the program.
QString lockFileOf(const ProgramHome &home)
{
    return QDir(home.profileRoot()).filePath(QStringLiteral("nuvex_pos.lock"));
}

// What a run logged about its start (its "Main" lines), for a failure's message.
QString startLines(ProgramRun &run)
{
    QStringList lines = run.log().split(QLatin1Char('\n')).filter(QStringLiteral("Main: ["));
    return lines.join(QStringLiteral(" / "));
}

// A program started on `home` that shows its window.
bool startShown(ProgramRun &run)
{
    // False when the program does not start or when the log line does not come in time. Waiting
    // for the window matters: by then the start is complete, so a pause or a second start meets a
    // program that is fully up.
    return run.start() && run.waitForLog(kWindowShown);
}

} // namespace

class TestOneProgramPerProfile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void handOverBringsTheMinimisedWindowBack();
    void ownerThatDoesNotAnswerIsToldAsAlreadyOpen();
    void secondStartHandsOverAndTouchesNothing();
    void secondStartWithoutAnswerSaysAlreadyOpen();
    void lockOfAKilledProgramIsTakenOver();
    void aRemovedLockFileStillHandsOver();
    void twoProfilesRunSideBySide();
    void twoStartsSendEachQueuedSaleOnce();
};

void TestOneProgramPerProfile::handOverBringsTheMinimisedWindowBack()
{
    QTemporaryDir profile;
    // The runtime folder is kept apart from the profile. Both guards get the same pair of folders,
    // which is what makes them rivals for one profile.
    QTemporaryDir run;
    QStringList told;
    // Both guards report through this one list, so an empty list at the end shows that neither
    // told the user anything.
    const auto tell = [&told](const QString &text, const QString &) { told << text; };
    ProfileGuard first(profile.path(), tell, run.path());
    QVERIFY(first.claim(5s));

    MainWindow window;
    window.resize(800, 600);
    window.showReady();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // A second window takes the focus first. Without it the window under test might still count as
    // active, and the last check would prove nothing.
    QWidget other;
    other.resize(300, 200);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    window.showMinimized();
    QTRY_VERIFY(window.isMinimized());

    ProfileGuard second(profile.path(), tell, run.path());
    // A claim that returns false means this start must not go on; the exit code then says why.
    // Here 0 means that the owner answered and came forward.
    QVERIFY(!second.claim(5s));
    QCOMPARE(second.exitCode(), 0);
    QVERIFY(told.isEmpty());
    // Window state changes arrive through the event loop, so this is retried instead of checked
    // once.
    QTRY_VERIFY(!window.isMinimized());
    QVERIFY(window.isVisible());
    QTRY_VERIFY(window.isActiveWindow());
}

void TestOneProgramPerProfile::ownerThatDoesNotAnswerIsToldAsAlreadyOpen()
{
    QTemporaryDir profile;
    QTemporaryDir run;
    // The lock is taken directly, with no ProfileGuard around it. The profile therefore has an
    // owner, but none that answers a request to come forward.
    ProfileLock owner(profile.path());
    QCOMPARE(owner.tryAcquire(), ProfileLock::State::Owned);
    QStringList told;
    ProfileGuard second(profile.path(), [&told](const QString &text, const QString &) { told << text; }, run.path());
    // No answer will come, so the wait is kept short; the claim gives up after it and reports the
    // exit code 1.
    QVERIFY(!second.claim(300ms));
    QCOMPARE(second.exitCode(), 1);
    QCOMPARE(told, QStringList{QStringLiteral("NUVEX POS is already open on this computer.")});
    QVERIFY(owner.isOwned());
}

void TestOneProgramPerProfile::secondStartHandsOverAndTouchesNothing()
{
    ProgramHome home;
    ProgramRun first(home);
    QVERIFY(startShown(first));
    // Held still while the second start runs, so that whatever changes in
    // the profile is the second start's doing.
    first.pause();
    const ProfileFiles::Snapshot before = ProfileFiles::snapshot(home.profileRoot());
    // Guards against an empty comparison: the snapshot must really hold the preferences database,
    // or two snapshots that missed it would also be equal.
    QVERIFY(!before.filter(QRegularExpression(QStringLiteral("^Data/nuvex_pos_prefs\\.db "))).isEmpty());

    ProgramRun second(home);
    QVERIFY(second.start());
    // Waits for either outcome. A second start that wrongly opens its window ends the wait at
    // once, and the check on the log below then fails with its start lines.
    QVERIFY(QTest::qWaitFor([&] { return second.log().contains(kAsking) || second.log().contains(kWindowShown); }, 30000));
    // Compared while the first program is still paused; after resume() it may write to the profile
    // itself.
    QCOMPARE(ProfileFiles::snapshot(home.profileRoot()), before);
    QVERIFY2(second.log().contains(kAsking), qPrintable(startLines(second)));
    first.resume();

    // The second start can end only after resume(), because it is waiting for an answer that the
    // paused program cannot give.
    QVERIFY(second.waitForExit());
    QCOMPARE(second.exitCode(), 0);
    QVERIFY2(second.log().contains(kCameForward), qPrintable(startLines(second)));
    QVERIFY(first.waitForLog(kBroughtForward));
    QVERIFY(first.waitForLog(QStringLiteral("Window brought forward")));
    QVERIFY(first.isRunning());
    // The second start set up none of the stores.
    QVERIFY(!second.log().contains(QStringLiteral("SQLite ready")));
    QVERIFY(!second.log().contains(QStringLiteral("cached customers")));
    QVERIFY(QFileInfo::exists(lockFileOf(home)));
}

void TestOneProgramPerProfile::secondStartWithoutAnswerSaysAlreadyOpen()
{
    ProgramHome home;
    ProgramRun first(home);
    QVERIFY(startShown(first));
    first.pause();
    const ProfileFiles::Snapshot before = ProfileFiles::snapshot(home.profileRoot());

    ProgramRun second(home);
    QVERIFY(second.start());
    // The first program stays paused here, so the second start's wait for an answer runs out and
    // it falls back to the message.
    QVERIFY(second.waitForLog(kAlreadyOpen));
    // The message stands until the user closes it; the profile is as it was.
    QVERIFY(second.isRunning());
    QCOMPARE(ProfileFiles::snapshot(home.profileRoot()), before);
    // The open message keeps this process alive, so it is ended by force before the third start.
    second.killHard();

    // The program that is open carries on, and answers the next start.
    first.resume();
    ProgramRun third(home);
    QVERIFY(third.start());
    QVERIFY(third.waitForExit());
    QCOMPARE(third.exitCode(), 0);
    QVERIFY(first.isRunning());
}

void TestOneProgramPerProfile::lockOfAKilledProgramIsTakenOver()
{
    ProgramHome home;
    // Kept outside the block because the log check further down needs the number after the killed
    // run is gone.
    qint64 killedPid = 0;
    {
        ProgramRun killed(home);
        QVERIFY(startShown(killed));
        killedPid = killed.pid();
        killed.killHard();
    }
    // A killed program has no chance to tidy up. The file it leaves is the very case under test,
    // so its presence is checked before the next start.
    QVERIFY(QFileInfo::exists(lockFileOf(home)));

    ProgramRun next(home);
    QVERIFY(startShown(next));
    QVERIFY(next.log().contains(kOwns));
    QVERIFY2(next.log().contains(QStringLiteral("Took over the profile from program %1").arg(killedPid)),
             qPrintable(startLines(next)));
    // It answers on the channel the killed one left behind.
    ProgramRun another(home);
    QVERIFY(another.start());
    QVERIFY(another.waitForExit());
    QCOMPARE(another.exitCode(), 0);
    QVERIFY(next.waitForLog(kBroughtForward));
    QVERIFY(next.isRunning());
}

// The lock file is removed while the program runs: a second start still
// finds that program on the profile's channel, brings it forward and ends,
// making no lock of its own and opening none of the stores.
void TestOneProgramPerProfile::aRemovedLockFileStillHandsOver()
{
    ProgramHome home;
    ProgramRun first(home);
    QVERIFY(startShown(first));
    QVERIFY(QFile::remove(lockFileOf(home)));

    ProgramRun second(home);
    QVERIFY(second.start());
    // Ends on exit or on a shown window, so a start that wrongly opens fails on the next check
    // without using up the whole timeout.
    QVERIFY(QTest::qWaitFor([&] { return !second.isRunning() || second.log().contains(kWindowShown); }, 30000));
    QVERIFY2(!second.log().contains(kWindowShown), qPrintable(startLines(second)));
    QVERIFY(second.waitForExit());
    QCOMPARE(second.exitCode(), 0);
    QVERIFY2(second.log().contains(QStringLiteral("came forward; this start ends")), qPrintable(startLines(second)));
    QVERIFY(first.waitForLog(kBroughtForward));
    QVERIFY(first.isRunning());
    QVERIFY(!second.log().contains(QStringLiteral("SQLite ready")));
    // The file was removed above and must still be absent: neither the program that is open nor
    // the second start has made a new one.
    QVERIFY(!QFileInfo::exists(lockFileOf(home)));
}

void TestOneProgramPerProfile::twoProfilesRunSideBySide()
{
    // One user, two profiles (two data folders), one runtime folder.
    ProgramHome one;
    ProgramHome two;
    // With a shared runtime folder, only the profile can tell the two programs' channels apart. If
    // the channel depended on the folder alone, the second program would ask the first to come
    // forward.
    two.runtimeDir = one.runtimeDir;
    ProgramRun a(one);
    ProgramRun b(two);
    QVERIFY(startShown(a));
    QVERIFY(startShown(b));
    QVERIFY(a.log().contains(kOwns));
    QVERIFY(b.log().contains(kOwns));
    QVERIFY(a.isRunning());
    QVERIFY(b.isRunning());
    QVERIFY(!b.log().contains(kAsking));
}

void TestOneProgramPerProfile::twoStartsSendEachQueuedSaleOnce()
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        QFAIL("No D-Bus session: run the tests through scripts/test, which starts a Secret Service");
    ApiTestEnv server;
    ProgramHome home;
    // A till signed in on the sample shop, with two sales queued while it was offline.
    {
        // The stores live in this block so that they are closed before the two programs open the
        // same files.
        SystemClock clock;
        AppPaths paths(home.profileRoot());
        ServerAddressFile addressFile(paths, clock);
        QVERIFY(addressFile.save(server.server.baseUrl()));
        PreferenceStore prefs(paths.preferencesFile(), keptValues());
        prefs.setString(QStringLiteral("fullName"), QString::fromLatin1(SampleBackend::kDemoFullName));
        prefs.setString(QStringLiteral("userEmail"), QString::fromLatin1(SampleBackend::kDemoUser));
        prefs.setBool(QStringLiteral("is_logged_in"), true);
        // Six hours ahead of the real time, so the session does not run out during the test.
        prefs.setString(QStringLiteral("tokenExpiry"),
                        QDateTime::currentDateTime().addSecs(6 * 3600).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
        QVERIFY(prefs.setStringList(QString::fromLatin1(PendingTransaction::kStoreKey),
                                    {SaleTest::text(SaleTest::queuedSale(QStringLiteral("1001"))),
                                     SaleTest::text(SaleTest::queuedSale(QStringLiteral("1002")))}));
    }
    KeychainCredentialStore keychain;
    const AppPaths paths(home.profileRoot());
    // Removes the stored secrets however the test ends, since a failed QVERIFY returns early. The
    // programs are declared later and so are destroyed before this runs.
    const auto forget = qScopeGuard([&keychain, &paths, &server] {
        QCoro::waitFor(keychain.remove(secretsKey(paths, server.server.baseUrl())));
    });
    QVERIFY(storeSecrets(keychain, paths, server.server.baseUrl(), ApiTestEnv::demoCredentials(),
                         QString::fromLatin1(SampleBackend::kDemoUser), QString::fromLatin1(SampleBackend::kDemoFullName)));

    // Two starts at once, as a double click on the icon makes them.
    ProgramRun a(home);
    ProgramRun b(home);
    QVERIFY(a.start());
    QVERIFY(b.start());
    // Either start may win the race, so the wait is for whichever ends first.
    QVERIFY2(QTest::qWaitFor([&] { return !a.isRunning() || !b.isRunning(); }, 30000),
             qPrintable(startLines(a) + QStringLiteral(" | ") + startLines(b)));
    // The roles are assigned by who is still running. Should both have ended, open refers to b and
    // the last check of the test fails.
    ProgramRun &ended = a.isRunning() ? b : a;
    ProgramRun &open = a.isRunning() ? a : b;
    QVERIFY(ended.waitForExit());
    QCOMPARE(ended.exitCode(), 0);
    // Started at the same moment, the second may look before the first has
    // written its lock file: it then finds the first on its channel instead.
    QVERIFY2(ended.log().contains(QStringLiteral("came forward; this start ends")), qPrintable(startLines(ended)));
    QVERIFY(!ended.log().contains(QStringLiteral("Syncing pending transactions")));

    // The program that is open sends the queue, each sale once.
    QVERIFY2(open.waitForLog(QStringLiteral("Sync run: 2 succeeded, 0 failed"), 60000), qPrintable(startLines(open)));
    const QList<FakeRequest> posts = server.server.requestsTo(SaleTest::function());
    QStringList sent;
    for (const FakeRequest &r : posts)
        sent << Json::text(r.json().value(QLatin1String("pendingId")));
    // Sorted because the order of sending is not under test. A sale sent twice would still show,
    // as 1001, 1001, 1002 differs from the expected pair.
    sent.sort();
    QCOMPARE(sent, (QStringList{QStringLiteral("1001"), QStringLiteral("1002")}));
    QVERIFY(open.isRunning());
}

QTEST_MAIN(TestOneProgramPerProfile)
#include "tst_OneProgramPerProfile.moc"
