#include "ui/print/FileShareSeam.h"

#include "ui/widgets/DialogAwait.h"

#include <QDir>
#include <QFileDialog>
#include <QSaveFile>
#include <QStandardPaths>
#include <stdexcept>

bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

QCoro::Task<bool> SaveFileDialogShare::share(QByteArray bytes, QString fileName, QPointer<QWidget> parent)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QPointer<QFileDialog> dialog = new QFileDialog(parent, QStringLiteral("Save PDF"), QDir(folder).filePath(fileName),
                                                   QStringLiteral("PDF files (*.pdf)"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDefaultSuffix(QStringLiteral("pdf"));
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->open();
    const int result = co_await awaitDialog(dialog);
    if (!dialog)
        co_return false;
    const QStringList chosen = dialog->selectedFiles();
    dialog->deleteLater();
    if (result != QDialog::Accepted || chosen.isEmpty())
        co_return false;
    QString error;
    if (!writeFileAtomically(chosen.constFirst(), bytes, &error))
        throw std::runtime_error(error.toStdString());
    co_return true;
}
