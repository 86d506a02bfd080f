#pragma once

#include <QPointer>
#include <QWidget>
#include <qcorotask.h>

class QPrinter;

// The system print dialog, behind a seam that tests answer. The dialog sets
// up the printer; true means the user chose to print.
class PrintDialogSeam
{
public:
    virtual ~PrintDialogSeam() = default;
    virtual QCoro::Task<bool> choosePrinter(QPrinter &printer, QPointer<QWidget> parent) = 0;
};

// QPrintDialog, opened with open() and awaited through its finished signal.
class SystemPrintDialog final : public PrintDialogSeam
{
public:
    QCoro::Task<bool> choosePrinter(QPrinter &printer, QPointer<QWidget> parent) override;
};
