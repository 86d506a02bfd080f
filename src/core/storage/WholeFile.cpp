#include "core/storage/WholeFile.h"

#include <QFileInfo>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <unistd.h>
#endif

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
        return refuse(QString::fromLocal8Bit(std::strerror(why)), why == ENOSPC || why == EDQUOT);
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
    return true;
}
