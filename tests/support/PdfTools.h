#pragma once

#include <QByteArray>
#include <QSizeF>
#include <QString>
#include <QStringList>

// Reading a written PDF back through poppler-utils (pdfinfo, pdftotext),
// which scripts/install-deps installs.
namespace PdfTools {

bool available();
// What a program printed, or a null text when it failed.
QString run(const QString &program, const QStringList &args);
// The text in its layout, as pdftotext gives it.
QString text(const QString &pdf);
// Every non-empty text line, blanks collapsed.
QStringList lines(const QString &pdf);
int pageCount(const QString &pdf);
// The base names of the fonts the PDF uses (pdffonts), subset tags dropped.
QStringList fontNames(const QString &pdf);
// The first page's size in points.
QSizeF pageSizePt(const QString &pdf);
// Writes the bytes to the path; false when that fails or there are none.
bool write(const QString &path, const QByteArray &bytes);
// Writes the bytes and reads them back: the text lines (none when writing
// failed), and the page count and first page's size when asked for.
QStringList writeAndRead(const QString &path, const QByteArray &bytes, int *pages = nullptr, QSizeF *size = nullptr);

} // namespace PdfTools
