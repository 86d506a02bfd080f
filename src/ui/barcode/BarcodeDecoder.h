#pragma once

#include <QImage>
#include <QString>
#include <optional>

// Reads a one-dimensional barcode (EAN-13, EAN-8, UPC, Code-128, Code-39,
// Code-93, ITF, Codabar, DataBar) from a picture: the picture is reduced to
// its luminance and handed to ZXing. Safe to call from a worker thread.
namespace BarcodeDecoder {

// The text of the first barcode found, nothing when there is none.
std::optional<QString> decode(const QImage &image);

} // namespace BarcodeDecoder
