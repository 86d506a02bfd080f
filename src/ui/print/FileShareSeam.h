#pragma once

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcorotask.h>

// Where a finished file goes for the user to keep or pass on. A desktop has no
// share sheet: the program asks where to save it; tests record what they get.
class FileShareSeam
{
public:
    virtual ~FileShareSeam() = default;
    // Completes once the user is done with it: true when the file was saved or
    // passed on, false when the user cancelled (not an error); throws
    // std::runtime_error when the file could not be written.
    virtual QCoro::Task<bool> share(QByteArray bytes, QString fileName, QPointer<QWidget> parent) = 0;
};

// A save-file dialog, opened with open() and awaited, suggesting `fileName` in
// the documents folder; the file is written whole or not at all.
class SaveFileDialogShare final : public FileShareSeam
{
public:
    QCoro::Task<bool> share(QByteArray bytes, QString fileName, QPointer<QWidget> parent) override;
};
