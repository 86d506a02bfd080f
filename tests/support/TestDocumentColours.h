/*
 * Builds one fixed set of document colours from plain RGB values, with no file, palette or state
 * behind it, so every call gives an equal value.
 */
#pragma once

#include "core/documents/DocumentColours.h"

// Document colours for the core tests, which do not link the ui palette.
namespace TestDocumentColours {

inline DocumentColours make()
{
    DocumentColours c;
    c.secondaryText = QColor(0x75, 0x75, 0x75);
    c.strongSecondaryText = QColor(0x42, 0x42, 0x42);
    c.border = QColor(0x9E, 0x9E, 0x9E);
    c.headingFill = QColor(0xE0, 0xE0, 0xE0);
    c.totalsFill = QColor(0xF5, 0xF5, 0xF5);
    c.tableHeaderFill = QColor(0xEE, 0xEE, 0xEE);
    c.owing = QColor(0xD3, 0x2F, 0x2F);
    c.owed = QColor(0x38, 0x8E, 0x3C);
    c.reportAccent = QColor(0x21, 0x96, 0xF3);
    c.reportAccentTint = QColor(0xE3, 0xF2, 0xFD);
    c.reportText = QColor(0x61, 0x61, 0x61);
    // Same grey as `border`, as `reportRule` is the same as `headingFill`: a colour found in a
    // painting does not tell these apart.
    c.reportFaint = QColor(0x9E, 0x9E, 0x9E);
    c.reportRule = QColor(0xE0, 0xE0, 0xE0);
    return c;
}

} // namespace TestDocumentColours
