#include "core/storage/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_UNIX
QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Puts the folder's own record (the names it holds) on the disk: a name
// renamed or made in it is otherwise only in memory, and a power cut can take
// it back. A file system that has no such record to sync says so (EINVAL):
// the file's own sync is then all it offers.
bool syncFolder(const QString &folder, QString *error, bool *noRoom)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int failure = fd < 0 ? errno : 0;
    if (fd >= 0) {
        int rc = 0;
        do {
            rc = ::fsync(fd);
        } while (rc != 0 && errno == EINTR);
        if (rc != 0)
            failure = errno;
        ::close(fd);
    }
    if (failure == 0 || failure == EINVAL || failure == EOPNOTSUPP)
        return true;
    if (error)
        *error = QStringLiteral("the folder %1 could not be synced: %2").arg(QDir::toNativeSeparators(folder), errorText(failure));
    if (noRoom)
        *noRoom = failure == ENOSPC || failure == EDQUOT;
    return false;
}
#endif

} // namespace

bool writeWholeFile(const QString &path, QByteArrayView bytes, QString *error, bool *diskFull)
{
    if (diskFull)
        *diskFull = false;
    QSaveFile file(path);
    const auto refuse = [&file, error, diskFull](const QString &why, bool noRoom) {
        file.cancelWriting();
        if (error)
            *error = why;
        if (diskFull)
            *diskFull = noRoom;
        return false;
    };
    // Qt reports a write the disk had no room for as a resource error.
    const auto noRoom = [&file] { return file.error() == QFileDevice::ResourceError; };
    if (!file.open(QIODevice::WriteOnly))
        return refuse(file.errorString(), noRoom());
    // QSaveFile puts its file in place even when the flush inside its commit
    // failed: the flush is asked here, and what the file holds counted.
    if (file.write(bytes.data(), bytes.size()) != bytes.size() || !file.flush())
        return refuse(file.errorString(), noRoom());
    // Fewer bytes than were taken: the disk refused the rest.
    if (file.size() != bytes.size())
        return refuse(QStringLiteral("only %1 of %2 bytes reached the disk").arg(file.size()).arg(bytes.size()), true);
#ifdef Q_OS_UNIX
    // On the disk before it takes the old file's place (the commit's own sync
    // does not say whether it worked). A disk that keeps its blocks for later
    // says only here that it has none left.
    if (::fsync(file.handle()) != 0) {
        const int why = errno;
        return refuse(errorText(why), why == ENOSPC || why == EDQUOT);
    }
#endif
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        if (diskFull)
            *diskFull = noRoom();
        return false;
    }
    const qint64 onDisk = QFileInfo(path).size();
    if (onDisk != bytes.size()) {
        if (error)
            *error = QStringLiteral("%1 holds %2 of the %3 bytes written").arg(path).arg(onDisk).arg(bytes.size());
        return false;
    }
#ifdef Q_OS_UNIX
    // The file is whole under its name; the name is not on the disk before its folder is.
    if (!syncFolder(QFileInfo(path).absolutePath(), error, diskFull))
        return false;
#endif
    return true;
}

bool makeWholeFolder(const QString &path, QString *error)
{
    const QString folder = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // The folders that are missing, the outermost first.
    QStringList missing;
    for (QString at = folder; !QFileInfo(at).isDir(); at = QFileInfo(at).absolutePath()) {
        missing.prepend(at);
        if (QFileInfo(at).absolutePath() == at)
            break;
    }
    for (const QString &made : std::as_const(missing)) {
        if (!QDir().mkdir(made) && !QFileInfo(made).isDir()) {
            if (error)
                *error = QStringLiteral("the folder %1 cannot be made").arg(QDir::toNativeSeparators(made));
            return false;
        }
#ifdef Q_OS_UNIX
        if (!syncFolder(QFileInfo(made).absolutePath(), error, nullptr))
            return false;
#endif
    }
    return true;
}
