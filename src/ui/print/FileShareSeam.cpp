/*
 * Asks for a target path in a save dialog, waits without blocking the event loop, and writes the
 * bytes there.
 */
#include "ui/print/FileShareSeam.h"

#include "core/storage/WholeFile.h"

#include "ui/widgets/DialogAwait.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>
#include <stdexcept>

QCoro::Task<bool> SaveFileDialogShare::share(QByteArray bytes, QString fileName, QPointer<QWidget> parent)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QPointer<QFileDialog> dialog = new QFileDialog(parent, QStringLiteral("Save PDF"), QDir(folder).filePath(fileName),
                                                   QStringLiteral("PDF files (*.pdf)"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDefaultSuffix(QStringLiteral("pdf"));
    // The dialog must survive its closing, because selectedFiles() is read afterwards;
    // deleteLater() then disposes of it.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->open();
    const int result = co_await awaitDialog(dialog);
    // Null when the dialog was destroyed during the wait, for instance with its parent; that
    // counts as a cancel.
    if (!dialog)
        co_return false;
    const QStringList chosen = dialog->selectedFiles();
    dialog->deleteLater();
    if (result != QDialog::Accepted || chosen.isEmpty())
        co_return false;
    QString error;
    if (!writeWholeFile(chosen.constFirst(), bytes, &error))
        throw std::runtime_error(error.toStdString());
    co_return true;
}
