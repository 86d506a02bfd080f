#pragma once

#include <QFont>
#include <QString>

// The typefaces of the program: Inter everywhere (installed with the system),
// Poppins on the POS screen and Outfit in notifications (bundled, OFL).
namespace Fonts {

// Registers the bundled fonts with QFontDatabase; call once at start after the
// QApplication exists (later calls do nothing). False when a file could not be
// registered.
bool registerFonts();

// The family names as registered (the bundled files carry their own names).
QString outfitFamily();
QString poppinsFamily();
QString interFamily();

// Sizes in pixels (logical), as the screens are laid out.
QFont outfit(int pixelSize, QFont::Weight weight = QFont::Normal);
QFont poppins(int pixelSize, QFont::Weight weight = QFont::Normal);

} // namespace Fonts
