#pragma once

#include <QByteArrayView>
#include <QString>

// Writes `bytes` as the whole of the file at `path`: into a new file beside
// it, which takes the old one's place only once every byte is on the disk
// (written, flushed, synced and counted). A full disk can refuse the last
// bytes at the flush, after the writes were taken: then nothing is replaced
// and the old file stays as it was. False, with the reason in *error, when
// the file could not be written whole; *diskFull then says whether that was
// for want of room on the disk.
bool writeWholeFile(const QString &path, QByteArrayView bytes, QString *error = nullptr, bool *diskFull = nullptr);
