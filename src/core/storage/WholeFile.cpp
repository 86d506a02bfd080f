#include "core/storage/WholeFile.h"

#include <QFileInfo>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <unistd.h>
#endif

bool writeWholeFile(const QString &path, QByteArrayView bytes, QString *error)
{
    QSaveFile file(path);
    const auto refuse = [&file, error](const QString &why) {
        file.cancelWriting();
        if (error)
            *error = why;
        return false;
    };
    if (!file.open(QIODevice::WriteOnly))
        return refuse(file.errorString());
    // QSaveFile puts its file in place even when the flush inside its commit
    // failed: the flush is asked here, and what the file holds counted.
    if (file.write(bytes.data(), bytes.size()) != bytes.size() || !file.flush())
        return refuse(file.errorString());
    if (file.size() != bytes.size())
        return refuse(QStringLiteral("only %1 of %2 bytes reached the disk").arg(file.size()).arg(bytes.size()));
#ifdef Q_OS_UNIX
    // On the disk before it takes the old file's place (the commit's own sync
    // does not say whether it worked).
    if (::fsync(file.handle()) != 0)
        return refuse(QString::fromLocal8Bit(std::strerror(errno)));
#endif
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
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
