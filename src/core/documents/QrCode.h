#pragma once

#include <QImage>
#include <QString>
#include <optional>
#include <vector>

// A QR symbol (libqrencode): error correction L, the smallest version that
// holds the payload, which is encoded exactly as given (UTF-8).
class QrCode
{
public:
    static std::optional<QrCode> encode(const QString &payload);

    int size() const { return m_size; } // modules per side
    bool isDark(int x, int y) const { return m_modules[static_cast<size_t>(y * m_size + x)] != 0; }
    int version() const { return m_version; }

    // Black on white, `moduleSize` pixels per module, `quietModules` of white around.
    QImage toImage(int moduleSize, int quietModules = 4) const;

private:
    int m_size = 0;
    int m_version = 0;
    std::vector<unsigned char> m_modules;
};
