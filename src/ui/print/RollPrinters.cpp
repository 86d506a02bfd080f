/*
 * Two ways to output a finished roll layout, one through a printer the user picks and one straight
 * to a PDF path, both reporting the result as a PrintOutcome.
 */
#include "ui/print/RollPrinters.h"

#include "core/platform/Logging.h"
#include "ui/style/Tones.h"

#include <QPrinter>

DialogDocumentPrinter::DialogDocumentPrinter(PrintDialogSeam &dialog, QWidget *parent)
    : m_dialog(dialog)
    , m_parent(parent)
{
    setColours(Palette::documentColours());
}

QCoro::Task<PrintOutcome> DialogDocumentPrinter::print(RollLayout layout)
{
    // Held by the coroutine, so the printer outlasts the wait for the dialog. Name and page are
    // set before the dialog opens on this same printer, and the layout is painted on it
    // afterwards.
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(layout.title());
    printer->setFullPage(true);
    printer->setPageLayout(layout.pageLayout());

    const bool accepted = co_await m_dialog.choosePrinter(*printer, m_parent);
    if (!accepted)
        co_return PrintOutcome::cancel();

    QString error;
    if (!layout.paintOn(*printer, &error))
        co_return PrintOutcome::failure(error);
    co_return PrintOutcome::done();
}

PdfFilePrinter::PdfFilePrinter(QString path)
    : m_path(std::move(path))
{
    setColours(Palette::documentColours());
}

QCoro::Task<PrintOutcome> PdfFilePrinter::print(RollLayout layout)
{
    QString error;
    if (!layout.writePdf(m_path, &error))
        co_return PrintOutcome::failure(error);
    qCInfo(lcPrint).noquote() << LogSym::Ok << "Saved" << m_path;
    co_return PrintOutcome::done();
}
