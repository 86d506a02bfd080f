#include "ProfileFiles.h"
#include "StoreFaults.h"
#include "core/platform/ProfileClaim.h"
#include "core/platform/ProfileLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <qcorotask.h>

using namespace std::chrono_literals;

namespace {

// A lock file as QLockFile writes it: process number, program name,
// computer, machine id and boot id, one a line.
void writeLock(const QString &file, qint64 pid, const QString &program, const QString &host = QSysInfo::machineHostName(),
               const QByteArray &machineId = QSysInfo::machineUniqueId())
{
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    if (pid >= 0)
        f.write(QByteArray::number(pid) + '\n' + program.toUtf8() + '\n' + host.toUtf8() + '\n' + machineId + '\n'
                + QSysInfo::bootUniqueId() + '\n');
    f.close();
}

// Dates the file back, as a lock left by an earlier run is.
void ageFile(const QString &file)
{
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadWrite));
    const QDateTime old = QDateTime::currentDateTime().addSecs(-600);
    QVERIFY(f.setFileTime(old, QFileDevice::FileModificationTime));
}

// A process number nobody uses any more.
qint64 deadPid()
{
    QProcess p;
    p.start(QStringLiteral("true"), {});
    p.waitForStarted();
    const qint64 pid = p.processId();
    p.waitForFinished();
    return pid;
}

QString ownProgramName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

struct Profile
{
    QTemporaryDir dir;
    QTemporaryDir run;
    QString root() const { return dir.filePath(QStringLiteral("profile")); }
    QString lockFile() const { return QDir(root()).filePath(QStringLiteral("nuvex_pos.lock")); }
};

} // namespace

class TestProfileClaim : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void firstTakesTheProfileAndReleasesItAtTheEnd();
    void heldProfileIsLeftAsItIs();
    void leftLockIsTakenOver_data();
    void leftLockIsTakenOver();
    void freshUnlockedFileIsNotTakenAtOnce();
    void lockOfAnotherComputerIsRespected_data();
    void lockOfAnotherComputerIsRespected();
    void unwritableProfileGoesOnWithoutLock();
    void secondClaimAsksTheOwnerToComeForward();
    void ownerThatDoesNotAnswerIsAlreadyOpen_data();
    void ownerThatDoesNotAnswerIsAlreadyOpen();
    void ownerThatListensLateIsAsked();
    void claimTakesTheProfileWhenItsOwnerEndsMeanwhile();
    void aRemovedLockFileLeavesTheProfileToItsOwner_data();
    void aRemovedLockFileLeavesTheProfileToItsOwner();
    void twoProfilesHaveTheirOwnChannels();
};

void TestProfileClaim::firstTakesTheProfileAndReleasesItAtTheEnd()
{
    Profile p;
    {
        ProfileLock lock(p.root());
        QCOMPARE(lock.tryAcquire(), ProfileLock::State::Owned);
        QVERIFY(lock.isOwned());
        QVERIFY(!lock.tookOver());
        QVERIFY(QFileInfo::exists(p.lockFile()));
    }
    QVERIFY(!QFileInfo::exists(p.lockFile()));
    ProfileLock again(p.root());
    QCOMPARE(again.tryAcquire(), ProfileLock::State::Owned);
    QVERIFY(!again.tookOver());
}

void TestProfileClaim::heldProfileIsLeftAsItIs()
{
    Profile p;
    ProfileLock owner(p.root());
    QCOMPARE(owner.tryAcquire(), ProfileLock::State::Owned);
    // Long held: age alone never frees it.
    ageFile(p.lockFile());
    const ProfileFiles::Snapshot before = ProfileFiles::snapshot(p.root());
    ProfileLock second(p.root());
    QCOMPARE(second.tryAcquire(), ProfileLock::State::InUse);
    QCOMPARE(second.tryAcquire(), ProfileLock::State::InUse);
    QCOMPARE(second.holderPid(), QCoreApplication::applicationPid());
    QVERIFY(!second.heldElsewhere());
    QCOMPARE(ProfileFiles::snapshot(p.root()), before);
    QVERIFY(owner.isOwned());
}

void TestProfileClaim::leftLockIsTakenOver_data()
{
    QTest::addColumn<int>("kind");
    // The program ended (a kill, a crash): its number is free.
    QTest::newRow("its program is gone") << 0;
    // Its number now belongs to another program (this test).
    QTest::newRow("its number runs another program") << 1;
    // Its number now belongs to another run of the same program, on another
    // profile: only the free system lock tells.
    QTest::newRow("its number runs the same program") << 2;
    // The crash came between making the file and writing it.
    QTest::newRow("an empty lock file") << 3;
}

void TestProfileClaim::leftLockIsTakenOver()
{
    QFETCH(int, kind);
    Profile p;
    QVERIFY(QDir().mkpath(p.root()));
    qint64 pid = 0;
    switch (kind) {
    case 0:
        pid = deadPid();
        writeLock(p.lockFile(), pid, QStringLiteral("nuvex_pos"));
        break;
    case 1:
        pid = QCoreApplication::applicationPid();
        writeLock(p.lockFile(), pid, QStringLiteral("nuvex_pos"));
        break;
    case 2:
        pid = QCoreApplication::applicationPid();
        writeLock(p.lockFile(), pid, ownProgramName());
        break;
    case 3:
        writeLock(p.lockFile(), -1, {});
        break;
    }
    ageFile(p.lockFile());
    ProfileLock lock(p.root());
    QCOMPARE(lock.tryAcquire(), ProfileLock::State::Owned);
    QVERIFY(lock.tookOver());
    QCOMPARE(lock.tookOverFrom(), pid);
    // The file is this program's now.
    ProfileLock other(p.root());
    QCOMPARE(other.tryAcquire(), ProfileLock::State::InUse);
    QCOMPARE(other.holderPid(), QCoreApplication::applicationPid());
}

void TestProfileClaim::freshUnlockedFileIsNotTakenAtOnce()
{
    // A start that has just made the file may not have locked it yet.
    Profile p;
    QVERIFY(QDir().mkpath(p.root()));
    writeLock(p.lockFile(), -1, {});
    ProfileLock lock(p.root());
    QCOMPARE(lock.tryAcquire(), ProfileLock::State::InUse);
    QVERIFY(QFileInfo::exists(p.lockFile()));
    QCOMPARE(QFileInfo(p.lockFile()).size(), 0);
    ageFile(p.lockFile());
    QCOMPARE(lock.tryAcquire(), ProfileLock::State::Owned);
}

void TestProfileClaim::lockOfAnotherComputerIsRespected_data()
{
    QTest::addColumn<QString>("host");
    QTest::newRow("another name") << "till-2";
    // Two tills named alike: the machine id tells them apart.
    QTest::newRow("the same name") << QSysInfo::machineHostName();
}

void TestProfileClaim::lockOfAnotherComputerIsRespected()
{
    // A data folder shared over the network: that computer's program is not
    // ours to judge, however old its lock.
    QFETCH(QString, host);
    Profile p;
    QVERIFY(QDir().mkpath(p.root()));
    writeLock(p.lockFile(), deadPid(), QStringLiteral("nuvex_pos"), host, "another-machine");
    ageFile(p.lockFile());
    const ProfileFiles::Snapshot before = ProfileFiles::snapshot(p.root());
    ProfileClaim claim(p.root(), p.run.path());
    QCOMPARE(QCoro::waitFor(claim.claim(5s)), ProfileClaim::Outcome::OpenElsewhere);
    QCOMPARE(claim.lock().holderHost(), host);
    QCOMPARE(ProfileFiles::snapshot(p.root()), before);
}

void TestProfileClaim::unwritableProfileGoesOnWithoutLock()
{
    // Nothing can be written there, so two programs cannot lose each other's
    // writes: the program goes on, as it did before there was a lock.
    Profile p;
    QVERIFY(QDir().mkpath(p.root()));
    Unwritable unwritable;
    unwritable.folders << p.root();
    QVERIFY(unwritable.lock());
    ProfileClaim claim(p.root(), p.run.path());
    QCOMPARE(QCoro::waitFor(claim.claim(5s)), ProfileClaim::Outcome::OwnerWithoutLock);
    QVERIFY(!claim.lock().error().isEmpty());
    QVERIFY(!claim.isListening());
    QVERIFY(!QFileInfo::exists(p.lockFile()));
}

void TestProfileClaim::secondClaimAsksTheOwnerToComeForward()
{
    Profile p;
    ProfileClaim first(p.root(), p.run.path());
    QCOMPARE(QCoro::waitFor(first.claim(5s)), ProfileClaim::Outcome::Owner);
    QVERIFY(first.isListening());
    QSignalSpy asked(&first, &ProfileClaim::comeForwardAsked);
    const ProfileFiles::Snapshot before = ProfileFiles::snapshot(p.root());

    ProfileClaim second(p.root(), p.run.path());
    QCOMPARE(second.channelName(), first.channelName());
    QCOMPARE(QCoro::waitFor(second.claim(5s)), ProfileClaim::Outcome::HandedOver);
    QCOMPARE(asked.size(), 1);
    QVERIFY(!second.isListening());
    QCOMPARE(ProfileFiles::snapshot(p.root()), before);
    QVERIFY(first.lock().isOwned());
}

void TestProfileClaim::ownerThatDoesNotAnswerIsAlreadyOpen_data()
{
    QTest::addColumn<QString>("channel");
    QTest::newRow("no channel") << "none";
    QTest::newRow("a channel that says nothing") << "silent";
    QTest::newRow("a channel that answers something else") << "other";
}

void TestProfileClaim::ownerThatDoesNotAnswerIsAlreadyOpen()
{
    QFETCH(QString, channel);
    Profile p;
    ProfileLock owner(p.root());
    QCOMPARE(owner.tryAcquire(), ProfileLock::State::Owned);
    ProfileClaim second(p.root(), p.run.path());
    QLocalServer server;
    QList<QLocalSocket *> peers;
    if (channel != QLatin1String("none")) {
        QVERIFY(server.listen(second.channelName()));
        QObject::connect(&server, &QLocalServer::newConnection, &server, [&] {
            while (QLocalSocket *peer = server.nextPendingConnection()) {
                peers << peer;
                if (channel == QLatin1String("other"))
                    QObject::connect(peer, &QLocalSocket::readyRead, peer, [peer] { peer->write("hello\n"); });
            }
        });
    }
    const ProfileFiles::Snapshot before = ProfileFiles::snapshot(p.root());
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(QCoro::waitFor(second.claim(400ms)), ProfileClaim::Outcome::AlreadyOpen);
    QVERIFY(timer.elapsed() >= 400);
    QCOMPARE(ProfileFiles::snapshot(p.root()), before);
    if (channel != QLatin1String("none"))
        QVERIFY(!peers.isEmpty());
}

void TestProfileClaim::ownerThatListensLateIsAsked()
{
    // Two starts at once: the second asks before the first listens.
    Profile p;
    ProfileLock owner(p.root());
    QCOMPARE(owner.tryAcquire(), ProfileLock::State::Owned);
    ProfileClaim second(p.root(), p.run.path());
    QLocalServer server;
    int asked = 0;
    QObject::connect(&server, &QLocalServer::newConnection, &server, [&] {
        while (QLocalSocket *peer = server.nextPendingConnection()) {
            QObject::connect(peer, &QLocalSocket::readyRead, peer, [peer, &asked] {
                if (peer->readLine() == ProfileClaim::kRequest) {
                    ++asked;
                    peer->write(ProfileClaim::kAnswer);
                }
            });
        }
    });
    QTimer::singleShot(300ms, &server, [&] { QVERIFY(server.listen(second.channelName())); });
    QCOMPARE(QCoro::waitFor(second.claim(5s)), ProfileClaim::Outcome::HandedOver);
    QCOMPARE(asked, 1);
}

void TestProfileClaim::claimTakesTheProfileWhenItsOwnerEndsMeanwhile()
{
    // A start while the open program is closing: it no longer listens, and
    // the profile is free a moment later.
    Profile p;
    auto owner = std::make_unique<ProfileLock>(p.root());
    QCOMPARE(owner->tryAcquire(), ProfileLock::State::Owned);
    ProfileClaim second(p.root(), p.run.path());
    QTimer::singleShot(150ms, &second, [&owner] { owner.reset(); });
    QCOMPARE(QCoro::waitFor(second.claim(5s)), ProfileClaim::Outcome::Owner);
    QVERIFY(second.lock().isOwned());
    QVERIFY(second.isListening());
}

void TestProfileClaim::aRemovedLockFileLeavesTheProfileToItsOwner_data()
{
    QTest::addColumn<bool>("answers"); // the owner answers on its channel, else it listens and says nothing

    QTest::newRow("the owner answers") << true;
    QTest::newRow("the owner says nothing") << false;
}

// The lock file was removed while its program runs: a second claim asks the
// channel before it takes the profile, so that program keeps the profile,
// and the second start makes no lock and touches nothing.
void TestProfileClaim::aRemovedLockFileLeavesTheProfileToItsOwner()
{
    QFETCH(bool, answers);
    Profile p;
    std::optional<ProfileClaim> first;
    std::optional<ProfileLock> owner;
    QLocalServer silent;
    if (answers) {
        first.emplace(p.root(), p.run.path());
        QCOMPARE(QCoro::waitFor(first->claim(5s)), ProfileClaim::Outcome::Owner);
    } else {
        owner.emplace(p.root());
        QCOMPARE(owner->tryAcquire(), ProfileLock::State::Owned);
        QVERIFY(silent.listen(ProfileClaim(p.root(), p.run.path()).channelName()));
    }
    QVERIFY(QFile::remove(p.lockFile()));
    std::optional<QSignalSpy> asked;
    if (first)
        asked.emplace(&*first, &ProfileClaim::comeForwardAsked);
    const ProfileFiles::Snapshot before = ProfileFiles::snapshot(p.root());

    ProfileClaim second(p.root(), p.run.path());
    QCOMPARE(QCoro::waitFor(second.claim(answers ? 5s : 400ms)),
             answers ? ProfileClaim::Outcome::HandedOver : ProfileClaim::Outcome::AlreadyOpen);
    QVERIFY(!second.lock().isOwned());
    QVERIFY(!second.isListening());
    QCOMPARE(ProfileFiles::snapshot(p.root()), before);
    if (first) {
        QCOMPARE(asked->size(), 1);
        QVERIFY(first->isListening());
    }
}

void TestProfileClaim::twoProfilesHaveTheirOwnChannels()
{
    Profile a;
    QTemporaryDir other;
    ProfileClaim first(a.root(), a.run.path());
    ProfileClaim second(other.filePath(QStringLiteral("profile")), a.run.path());
    QCOMPARE(QCoro::waitFor(first.claim(5s)), ProfileClaim::Outcome::Owner);
    QCOMPARE(QCoro::waitFor(second.claim(5s)), ProfileClaim::Outcome::Owner);
    QVERIFY(first.channelName() != second.channelName());
    QVERIFY(first.isListening());
    QVERIFY(second.isListening());
}

QTEST_GUILESS_MAIN(TestProfileClaim)
#include "tst_ProfileClaim.moc"
