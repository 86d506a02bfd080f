#include "StoreFaults.h"

#include <QByteArray>
#include <QMutex>
#include <QMutexLocker>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

// The writes of this process (the program's files, SQLite's pages) go through
// the functions below, which stand before the C library's own: while a folder
// has no room, a write that would make one of its files longer is refused.

namespace {

std::atomic<bool> g_full{false};
std::atomic<long long> g_room{0}; // the bytes the files may still grow by
std::atomic<int> g_syncsAtOnce{0};
char g_folder[4096]; // the folder without room, with a trailing '/'; set before g_full

// The folder syncs seen while a FolderSyncs is watching.
std::atomic<bool> g_watchingSyncs{false};
QMutex g_syncsLock;
QList<FolderSyncs::Sync> g_syncs;
QString g_failingFolder;

template <typename Fn>
Fn next(const char *name)
{
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

// The path an open file descriptor stands for; empty when it cannot be told.
QByteArray pathOf(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[4096];
    const ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0)
        return {};
    return QByteArray(path, n);
}

bool inFullFolder(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[4096];
    const ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0)
        return false;
    path[n] = '\0';
    return std::strncmp(path, g_folder, std::strlen(g_folder)) == 0;
}

// A sync of a folder, seen (with what the folder holds) and failed where asked.
// Nothing when `fd` is no folder or nobody watches.
std::optional<int> folderSync(int fd)
{
    if (!g_watchingSyncs.load(std::memory_order_acquire))
        return std::nullopt;
    struct stat st{};
    if (fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    const QByteArray path = pathOf(fd);
    FolderSyncs::Sync sync;
    sync.folder = QFile::decodeName(path);
    if (DIR *dir = opendir(path.constData())) {
        while (const dirent *e = readdir(dir)) {
            const QString name = QFile::decodeName(e->d_name);
            if (name != QLatin1String(".") && name != QLatin1String(".."))
                sync.names.append(name);
        }
        closedir(dir);
    }
    QMutexLocker locker(&g_syncsLock);
    sync.failed = !g_failingFolder.isEmpty() && sync.folder == g_failingFolder;
    g_syncs.append(sync);
    if (sync.failed)
        return EIO;
    return 0;
}

// Whether writing `count` bytes at `at` (-1: the file's current place) would
// make the file longer while its folder has no room.
bool wouldGrow(int fd, off_t at, size_t count)
{
    if (!g_full.load(std::memory_order_acquire) || count == 0 || !inFullFolder(fd))
        return false;
    struct stat st{};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if (at < 0) {
        const int flags = fcntl(fd, F_GETFL);
        at = (flags >= 0 && (flags & O_APPEND)) ? st.st_size : lseek(fd, 0, SEEK_CUR);
    }
    const long long growth = at < 0 ? 0 : static_cast<long long>(at + off_t(count) - st.st_size);
    if (growth <= 0)
        return false;
    // Taken from the room left, while there is enough of it.
    long long room = g_room.load(std::memory_order_acquire);
    while (room >= growth && !g_room.compare_exchange_weak(room, room - growth, std::memory_order_acq_rel)) {
    }
    return room < growth;
}

} // namespace

extern "C" {

ssize_t write(int fd, const void *buf, size_t count)
{
    static const auto real = next<ssize_t (*)(int, const void *, size_t)>("write");
    if (wouldGrow(fd, -1, count)) {
        errno = ENOSPC;
        return -1;
    }
    return real(fd, buf, count);
}

ssize_t pwrite64(int fd, const void *buf, size_t count, off64_t offset)
{
    static const auto real = next<ssize_t (*)(int, const void *, size_t, off64_t)>("pwrite64");
    if (wouldGrow(fd, offset, count)) {
        errno = ENOSPC;
        return -1;
    }
    return real(fd, buf, count, offset);
}

int fsync(int fd)
{
    static const auto real = next<int (*)(int)>("fsync");
    if (const std::optional<int> failure = folderSync(fd); failure && *failure != 0) {
        errno = *failure;
        return -1;
    }
    return g_syncsAtOnce.load(std::memory_order_acquire) > 0 ? 0 : real(fd);
}

int fdatasync(int fd)
{
    static const auto real = next<int (*)(int)>("fdatasync");
    return g_syncsAtOnce.load(std::memory_order_acquire) > 0 ? 0 : real(fd);
}

} // extern "C"

NoRoomLeft::NoRoomLeft(const QString &folder, qint64 room)
{
    const QByteArray path = QFile::encodeName(QFileInfo(folder).canonicalFilePath()) + '/';
    std::snprintf(g_folder, sizeof g_folder, "%s", path.constData());
    g_room.store(room, std::memory_order_release);
    g_full.store(true, std::memory_order_release);
}

void NoRoomLeft::fill()
{
    g_room.store(0, std::memory_order_release);
}

NoRoomLeft::~NoRoomLeft()
{
    g_full.store(false, std::memory_order_release);
}

SyncsReturnAtOnce::SyncsReturnAtOnce()
{
    g_syncsAtOnce.fetch_add(1, std::memory_order_acq_rel);
}

SyncsReturnAtOnce::~SyncsReturnAtOnce()
{
    g_syncsAtOnce.fetch_sub(1, std::memory_order_acq_rel);
}

FolderSyncs::FolderSyncs(const QString &failing)
{
    QMutexLocker locker(&g_syncsLock);
    g_syncs.clear();
    g_failingFolder = failing.isEmpty() ? QString() : QFileInfo(failing).canonicalFilePath();
    g_watchingSyncs.store(true, std::memory_order_release);
}

FolderSyncs::~FolderSyncs()
{
    g_watchingSyncs.store(false, std::memory_order_release);
    QMutexLocker locker(&g_syncsLock);
    g_syncs.clear();
    g_failingFolder.clear();
}

bool FolderSyncs::syncedHolding(const QString &folder, const QString &name) const
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    QMutexLocker locker(&g_syncsLock);
    for (const Sync &s : std::as_const(g_syncs))
        if (!s.failed && s.folder == canonical && s.names.contains(name))
            return true;
    return false;
}
