/*
 * Encodes text as a QR symbol with libqrencode and can draw it as an image. encode copies the
 * library's result into a grid of one byte per module, row by row, which isDark reads and toImage
 * paints.
 */
#include "core/documents/QrCode.h"

#include <QPainter>
#include <qrencode.h>

std::optional<QrCode> QrCode::encode(const QString &payload)
{
    const QByteArray data = payload.toUtf8();
    if (data.isEmpty())
        return std::nullopt;
    // Case-sensitive, with digit and capital runs in their compact modes (the
    // smallest version); a payload with a NUL byte goes as raw 8-bit data.
    QRcode *raw = data.contains('\0')
        ? QRcode_encodeData(static_cast<int>(data.size()), reinterpret_cast<const unsigned char *>(data.constData()), 0,
                            QR_ECLEVEL_L)
        : QRcode_encodeString(data.constData(), 0, QR_ECLEVEL_L, QR_MODE_8, 1);
    // The library returns null when it cannot encode, for instance when the payload exceeds the
    // largest symbol.
    if (!raw)
        return std::nullopt;
    QrCode code;
    code.m_size = raw->width;
    code.m_version = raw->version;
    code.m_modules.resize(static_cast<size_t>(raw->width) * static_cast<size_t>(raw->width));
    // Only the lowest bit says dark or light; libqrencode keeps other flags in the higher bits.
    for (size_t i = 0; i < code.m_modules.size(); ++i)
        code.m_modules[i] = raw->data[i] & 1;
    QRcode_free(raw);
    return code;
}

QImage QrCode::toImage(int moduleSize, int quietModules) const
{
    // With 21 modules, 4 quiet modules and 3 pixels each, the side is (21 + 8) * 3 = 87 pixels.
    const int side = (m_size + 2 * quietModules) * moduleSize;
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    for (int y = 0; y < m_size; ++y) {
        for (int x = 0; x < m_size; ++x) {
            if (isDark(x, y))
                p.fillRect((x + quietModules) * moduleSize, (y + quietModules) * moduleSize, moduleSize, moduleSize,
                           Qt::black);
        }
    }
    return image;
}
