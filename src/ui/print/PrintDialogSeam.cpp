/*
 * Shows the print dialog for the caller's printer and reports whether it was accepted.
 */
#include "ui/print/PrintDialogSeam.h"

#include "ui/widgets/DialogAwait.h"

#include <QPrintDialog>
#include <QPrinter>

QCoro::Task<bool> SystemPrintDialog::choosePrinter(QPrinter &printer, QPointer<QWidget> parent)
{
    QPointer<QPrintDialog> dialog = new QPrintDialog(&printer, parent.data());
    // Only the result is needed after closing, so the dialog may delete itself. The caller must
    // keep printer alive until the wait ends.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Print"));
    dialog->setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog->open();
    // Also ends when the dialog goes away with its window.
    const int result = co_await awaitDialog(dialog.data());
    co_return result == QDialog::Accepted;
}
