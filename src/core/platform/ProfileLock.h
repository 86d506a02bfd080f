#pragma once

#include <QLockFile>
#include <QString>

// One program at a time owns a profile (the application data folder): its
// store, database, kept copies and configuration file are written by that
// program alone. The owner holds the lock file `nuvex_pos.lock` in the
// profile open while it runs; a lock left by a program that ended without
// releasing it (a crash, a kill, a power cut) is taken over at the next start.
//
// A lock counts as left behind when the program it names is gone, when its
// process number now belongs to another program (Qt compares the names), or,
// on Unix, when nobody holds the file's system lock any more: the kernel drops
// that with its holder, so a number reused by another NUVEX POS, or a lock
// file cut short by a crash, does not keep the profile shut.
class ProfileLock
{
public:
    enum class State {
        Owned,      // this program holds the profile
        InUse,      // another program holds it
        Unlockable, // no lock can be made there (a read-only folder, a full disk)
    };

    explicit ProfileLock(QString profileRoot);

    // One attempt; takes over a lock left behind. Creates the profile folder
    // when missing. Touches nothing in the profile while its owner runs.
    State tryAcquire();
    bool isOwned() const { return m_lock.isLocked(); }

    QString profileRoot() const { return m_root; }
    QString filePath() const { return m_lock.fileName(); }
    // Why the profile could not be locked (Unlockable).
    QString error() const { return m_error; }
    // The holder as the lock names it (InUse): its process number (0 when the
    // file does not say) and its computer (empty when unknown).
    qint64 holderPid() const { return m_holderPid; }
    QString holderHost() const { return m_holderHost; }
    // Held by a program on another computer that shares the folder.
    bool heldElsewhere() const;
    // This program's lock replaced one left behind; the process number that
    // one named (0 when it named none).
    bool tookOver() const { return m_tookOver; }
    qint64 tookOverFrom() const { return m_tookOverFrom; }

    // A file younger than this is never taken as left behind on the system
    // lock alone: its maker may not have locked it yet.
    static constexpr int kSettleMs = 2000;

private:
    void readHolder();
    bool heldByLiveProgram() const;

    QString m_root;
    QLockFile m_lock;
    QString m_error;
    qint64 m_holderPid = 0;
    QString m_holderHost;
    QByteArray m_holderMachine;
    bool m_tookOver = false;
    qint64 m_tookOverFrom = 0;
};
