/*
 * Checks the picture, reduces it to greyscale, lets ZXing read it and returns the text. The macro
 * has to stand before the ZXing headers, as it makes text() yield the UTF-8 std::string used here.
 */
#define ZX_USE_UTF8
#include "ui/barcode/BarcodeDecoder.h"

#include <ZXing/DecodeHints.h>
#include <ZXing/ImageView.h>
#include <ZXing/ReadBarcode.h>

namespace BarcodeDecoder {

std::optional<QString> decode(const QImage &image)
{
    if (image.isNull())
        return std::nullopt;
    const QImage lum = image.format() == QImage::Format_Grayscale8 ? image : image.convertToFormat(QImage::Format_Grayscale8);
    // The view only borrows the pixels, so lum must outlive the read.
    const ZXing::ImageView view(lum.constBits(), lum.width(), lum.height(), ZXing::ImageFormat::Lum,
                                static_cast<int>(lum.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::LinearCodes);
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    if (!result.isValid())
        return std::nullopt;
    const std::string text = result.text();
    if (text.empty())
        return std::nullopt;
    return QString::fromStdString(text);
}

} // namespace BarcodeDecoder
