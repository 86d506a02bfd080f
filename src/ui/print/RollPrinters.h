#pragma once

#include "core/documents/DocumentPrinter.h"
#include "ui/print/PrintDialogSeam.h"

#include <QPointer>
#include <QString>
#include <QWidget>

// Prints a roll document through the print dialog: the printer gets the roll
// page (70 mm wide, as long as the document, no margins) and the job name
// "Document"; the document, laid out before the dialog opened, is painted
// onto whatever printer the user chose.
class DialogDocumentPrinter final : public DocumentPrinter
{
public:
    DialogDocumentPrinter(PrintDialogSeam &dialog, QWidget *parent = nullptr);
    QCoro::Task<PrintOutcome> print(RollLayout layout) override;

private:
    PrintDialogSeam &m_dialog;
    QPointer<QWidget> m_parent;
};

// "Save as PDF": writes the document to a file with QPdfWriter.
class PdfFilePrinter final : public DocumentPrinter
{
public:
    explicit PdfFilePrinter(QString path);
    QCoro::Task<PrintOutcome> print(RollLayout layout) override;

private:
    QString m_path;
};
