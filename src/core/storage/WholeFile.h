#pragma once

#include <QByteArrayView>
#include <QString>

// Writes `bytes` as the whole of the file at `path`: into a new file beside
// it, which takes the old one's place only once every byte is on the disk
// (written, flushed, synced and counted); then the folder is synced, so that
// the new name itself survives a power cut (on Unix). A full disk can refuse
// the last bytes at the flush, after the writes were taken: then nothing is
// replaced and the old file stays as it was. False, with the reason in
// *error, when the file could not be written whole or its folder could not be
// synced (the new file may then be in place, but nothing says it will outlive
// a power cut); *diskFull then says whether that was for want of room on the
// disk.
bool writeWholeFile(const QString &path, QByteArrayView bytes, QString *error = nullptr, bool *diskFull = nullptr);

// Makes the folder at `path` with the folders above it that are missing, each
// synced into the folder that holds it (on Unix), so that a file written whole
// into it is not lost with its folder at a power cut. False when a folder
// could not be made or synced.
bool makeWholeFolder(const QString &path, QString *error = nullptr);
