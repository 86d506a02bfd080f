#pragma once

#include "core/documents/DocumentColours.h"
#include "core/documents/RollLayout.h"

#include <QString>
#include <qcorotask.h>

struct PrintOutcome
{
    enum class Status { Printed, Cancelled, Failed };
    Status status = Status::Failed;
    QString error; // for Failed: "Print failed: " and the cause

    bool printed() const { return status == Status::Printed; }
    bool cancelled() const { return status == Status::Cancelled; }
    bool failed() const { return status == Status::Failed; }

    static PrintOutcome done() { return {Status::Printed, {}}; }
    static PrintOutcome cancel() { return {Status::Cancelled, {}}; }
    static PrintOutcome failure(const QString &cause) { return {Status::Failed, QStringLiteral("Print failed: ") + cause}; }
};

// Where a finished document goes: the system print dialog in the program, a
// PDF file, or a test's recorder. It reports whether something was printed,
// so that a cancelled dialog is never announced as a printed receipt.
class DocumentPrinter
{
public:
    virtual ~DocumentPrinter() = default;
    virtual QCoro::Task<PrintOutcome> print(RollLayout layout) = 0;

    // The colours of the documents built for this printer.
    const DocumentColours &colours() const { return m_colours; }
    void setColours(const DocumentColours &colours) { m_colours = colours; }

private:
    DocumentColours m_colours;
};
