#pragma once

// What a till's disk can do to its stores, for tests: folders and files that
// cannot be written, and a disk with no room left.

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QProcess>
#include <QStringList>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

// Makes folders and files unwritable, also for root (whom file modes do not
// stop): the immutable attribute. Undone when it goes.
struct Unwritable
{
    QStringList folders;
    QStringList files;
    bool asRoot = ::geteuid() == 0;
    bool locked = false;

    bool lock()
    {
        locked = true;
        if (asRoot)
            return QProcess::execute(QStringLiteral("chattr"), QStringList{QStringLiteral("+i")} + files + folders) == 0;
        bool ok = true;
        for (const QString &file : files)
            ok = QFile::setPermissions(file, QFile::ReadOwner) && ok;
        for (const QString &folder : folders)
            ok = QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner) && ok;
        return ok;
    }
    void unlock()
    {
        if (!locked)
            return;
        locked = false;
        if (asRoot)
            QProcess::execute(QStringLiteral("chattr"), QStringList{QStringLiteral("-i")} + files + folders);
        for (const QString &folder : folders)
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        for (const QString &file : files)
            QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    }
    ~Unwritable() { unlock(); }
};

// A full disk for this process: no file may grow, also for root (file modes
// do not stop root, a size limit does). The signal that would end the process
// is ignored, so that a write fails as on a full disk.
struct FullDisk
{
    rlimit before{};
    void (*handler)(int) = nullptr;

    FullDisk()
    {
        getrlimit(RLIMIT_FSIZE, &before);
        handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit full = before;
        full.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &full);
    }
    ~FullDisk()
    {
        setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, handler);
    }
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;
};

// A disk with no room left under one folder, for this process: what a file
// there already holds can be written over, but no file there grows (a write
// past its end fails with "No space left on device"), as on a full disk that
// has no block to give. Files elsewhere are untouched. Undone when it goes.
// With `room`, the files there may first grow by that many bytes in all (a
// little room a closed program gave back), until fill().
class NoRoomLeft
{
public:
    explicit NoRoomLeft(const QString &folder, qint64 room = 0);
    ~NoRoomLeft();
    // The room left is taken (by other writers): nothing grows from now on.
    void fill();
    NoRoomLeft(const NoRoomLeft &) = delete;
    NoRoomLeft &operator=(const NoRoomLeft &) = delete;
};

// Syncs of this process that return at once, as on a disk held in memory:
// what is written still reaches the files, but no write waits for the disk
// to confirm it. For tests that start a till many times and prove nothing of
// a power cut, so that they wait on their own work, not on a busy disk.
// Undone when it goes.
class SyncsReturnAtOnce
{
public:
    SyncsReturnAtOnce();
    ~SyncsReturnAtOnce();
    SyncsReturnAtOnce(const SyncsReturnAtOnce &) = delete;
    SyncsReturnAtOnce &operator=(const SyncsReturnAtOnce &) = delete;
};

// The syncs of folders of this process, as a power cut would judge them: each
// is seen with the names its folder held when it was synced (a name that is
// not on the disk before its folder was synced holding it may be lost). With
// `failing`, the syncs of that folder fail (EIO), as on a disk that cannot
// confirm them. Undone when it goes.
class FolderSyncs
{
public:
    explicit FolderSyncs(const QString &failing = {});
    ~FolderSyncs();
    FolderSyncs(const FolderSyncs &) = delete;
    FolderSyncs &operator=(const FolderSyncs &) = delete;

    struct Sync
    {
        QString folder; // canonical
        QStringList names;
        bool failed = false;
    };
    // Whether the folder was synced, with success, while it held the name.
    bool syncedHolding(const QString &folder, const QString &name) const;
};
