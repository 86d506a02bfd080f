#pragma once

#include "core/reports/SalesSummary.h"
#include "core/documents/DocumentColours.h"

#include <QByteArray>
#include <QDateTime>
#include <QPageLayout>
#include <QString>

class QPagedPaintDevice;
class QPainter;

// The sales summary on A4 portrait pages with 2 cm margins: the title, the
// period and the time it was made, the four overall figures, a table with a
// row per user and, in the own view, a table of each user's invoices. Rows
// that do not fit go on to further pages (a table's header row repeated), and
// every page ends with "Page n of m".
class SalesSummaryDocument
{
public:
    SalesSummaryDocument(SalesSummaryInputs inputs, QDateTime generatedAt, DocumentColours colours);

    static constexpr double kMarginPt = 56.69; // 2 cm
    // A4 portrait with the 2 cm margins.
    static QPageLayout pageLayout();

    // Sets the device's page to pageLayout() and paints the page. The error
    // text is set when painting cannot start or finish.
    bool paintOn(QPagedPaintDevice &device, QString *error = nullptr) const;
    // The finished PDF file; empty when it could not be painted.
    QByteArray toPdf() const;
    // The pages of the last painting.
    int pageCount() const { return m_pageCount; }

    // "Jan 05, 2025".
    static QString periodDate(const QDateTime &dt);
    // The "Date" cell: a "yyyy-MM-dd" posting date as "05 Jan 2025"; a text
    // that reads as no date stands as it is; none gives "N/A".
    static QString invoiceDate(const QJsonValue &postingDate);

private:
    // Paints every page (a new page of `device` at each break; none given: a
    // dry run) and answers how many there were. `pageCount` 0: no page footers.
    int paint(QPainter &painter, QPagedPaintDevice *device, int pageCount) const;

    SalesSummaryInputs m_inputs;
    QDateTime m_generatedAt;
    DocumentColours m_colours;
    mutable int m_pageCount = 0;
};
