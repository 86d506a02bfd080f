#pragma once

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

// What a profile folder holds, to show that something left it as it was:
// every file and folder below it (hidden ones too) with its size, its time of
// change and a digest of its content, one line each, sorted.
namespace ProfileFiles {

using Snapshot = QStringList;

inline Snapshot snapshot(const QString &root)
{
    Snapshot lines;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir base(root);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        QString line = base.relativeFilePath(info.filePath());
        if (info.isDir()) {
            line += QStringLiteral("/");
        } else {
            QByteArray digest;
            QFile f(info.filePath());
            if (f.open(QIODevice::ReadOnly)) {
                QCryptographicHash hash(QCryptographicHash::Sha1);
                hash.addData(&f);
                digest = hash.result().toHex();
            }
            line += QStringLiteral(" %1 bytes, changed %2, %3")
                        .arg(info.size())
                        .arg(info.lastModified().toMSecsSinceEpoch())
                        .arg(QString::fromLatin1(digest));
        }
        lines << line;
    }
    lines.sort();
    return lines;
}

} // namespace ProfileFiles
