#pragma once

#include <QColor>

// The colours of the printed documents (statements, receipts, the sales
// summary). The core holds no colour of its own: whoever asks for a document
// hands these in, filled from the program's palette; tests fill their own.
// An invalid colour paints nothing where it fills and the default ink where
// it writes.
struct DocumentColours
{
    QColor secondaryText;       // remarks, closing sentence, footers, page numbers
    QColor strongSecondaryText; // a receipt's payment entry line
    QColor border;              // frames and rules of the statements
    QColor headingFill;         // a statement's table heading
    QColor totalsFill;          // a statement's totals row; a roll table's heading
    QColor tableHeaderFill;     // the expense receipt's and the summary's invoice tables
    QColor owing;               // "You owe the supplier this amount"
    QColor owed;                // "Supplier owes you this amount"
    // The sales summary report.
    QColor reportAccent;
    QColor reportAccentTint;
    QColor reportText;
    QColor reportFaint;
    QColor reportRule;
};
