#pragma once

#include <QString>

// The typeface of the printed documents (statements, receipts, summaries):
// Poppins, bundled with the program, so that a document comes out the same on
// every machine whatever fonts it has installed.
namespace DocumentFonts {

// Registers the bundled faces on first use (a QGuiApplication must exist) and
// gives their family name.
QString family();

} // namespace DocumentFonts
