/*
 * Draws barcodes with ZXing's writer and checks that BarcodeDecoder reads the same text back,
 * first from sharp pictures, then from ones spoilt as a camera would. symbol() makes the black and
 * white picture, cameraFrame() sets it turned and noisy into a larger frame, and the data rows
 * choose format, text and angle. The noise has a fixed seed, so each run decodes the same pixels.
 * The remaining tests cover pictures that must give nothing and one that has passed through a
 * QVideoFrame.
 */
#include "SampleCatalogue.h"
#include "ui/barcode/BarcodeDecoder.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <QPainter>
#include <QTransform>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QtTest>
#include <random>

namespace {

// The symbol as black modules on white, `scale` pixels a module, with a quiet zone.
QImage symbol(ZXing::BarcodeFormat format, const QString &text, int scale = 3, int height = 80)
{
    // A width of 0 asks the writer for its natural size, one pixel a module; the widening is done
    // below.
    const ZXing::BitMatrix bits = ZXing::MultiFormatWriter(format).setMargin(10).encode(text.toStdString(), 0, height);
    QImage img(bits.width() * scale, bits.height(), QImage::Format_RGB32);
    for (int y = 0; y < bits.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(img.scanLine(y));
        // With a scale of 3, pixels 0 to 2 show module 0 and pixels 3 to 5 module 1.
        for (int x = 0; x < img.width(); ++x)
            row[x] = bits.get(x / scale, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
    }
    return img;
}

// The symbol as a camera sees it: smaller than the frame, on a grey counter,
// slightly turned, with sensor noise, in a 640x480 colour frame.
QImage cameraFrame(const QImage &code, double degrees, quint32 seed)
{
    QImage frame(640, 480, QImage::Format_ARGB32);
    frame.fill(QColor(150, 140, 120));
    {
        // The inner block ends the painter before the noise loop writes to the pixels directly.
        QPainter p(&frame);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The origin moves to the centre before the turn, and the code is drawn from minus half
        // its size, so it turns about its own middle.
        p.translate(frame.width() / 2.0, frame.height() / 2.0);
        p.rotate(degrees);
        // Codes wider than 520 pixels are shrunk; narrower ones are never enlarged.
        const QImage scaled = code.scaledToWidth(std::min(code.width(), 520), Qt::SmoothTransformation);
        p.drawImage(QPointF(-scaled.width() / 2.0, -scaled.height() / 2.0), scaled);
    }
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> noise(-18, 18);
    for (int y = 0; y < frame.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(frame.scanLine(y));
        for (int x = 0; x < frame.width(); ++x) {
            const int n = noise(rng);
            const QRgb c = row[x];
            // One noise value serves all three channels, so only the brightness changes. The clamp
            // matters because qRgb keeps just the low eight bits: 250 + 18 = 268 would turn into
            // 12.
            row[x] = qRgb(std::clamp(qRed(c) + n, 0, 255), std::clamp(qGreen(c) + n, 0, 255), std::clamp(qBlue(c) + n, 0, 255));
        }
    }
    return frame;
}

} // namespace

// Lets the format travel through the test table, which stores its values as meta types.
Q_DECLARE_METATYPE(ZXing::BarcodeFormat)

class TestCameraDecode : public QObject
{
    Q_OBJECT
private slots:
    void decodesGeneratedSymbols_data();
    void decodesGeneratedSymbols();
    void decodesCameraFrames_data();
    void decodesCameraFrames();
    void nothingWithoutACode();
    void decodesAVideoFrame();
};

void TestCameraDecode::decodesGeneratedSymbols_data()
{
    QTest::addColumn<ZXing::BarcodeFormat>("format");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // EAN-13 from the sample catalogue's numbering (the writer takes the twelve
    // digits and adds the check digit, as printed on the pack).
    const QString sugar = SampleCatalogue::ean13(QStringLiteral("616100000001"));
    QTest::newRow("EAN-13") << ZXing::BarcodeFormat::EAN13 << sugar.left(12) << sugar;
    const QString carton = SampleCatalogue::ean13(QStringLiteral("616500012345"));
    // Here all thirteen digits go in, check digit included, and the same thirteen must come out.
    QTest::newRow("EAN-13 carton") << ZXing::BarcodeFormat::EAN13 << carton << carton;
    QTest::newRow("Code-128 item code") << ZXing::BarcodeFormat::Code128 << QStringLiteral("ITM-000042")
                                        << QStringLiteral("ITM-000042");
    QTest::newRow("Code-128 mixed case") << ZXing::BarcodeFormat::Code128 << QStringLiteral("Lot a7/B-19 x")
                                         << QStringLiteral("Lot a7/B-19 x");
}

void TestCameraDecode::decodesGeneratedSymbols()
{
    QFETCH(ZXing::BarcodeFormat, format);
    QFETCH(QString, text);
    QFETCH(QString, expected);

    const QImage img = symbol(format, text);
    // Compared as an optional, so a failed decode is reported as a mismatch instead of being
    // dereferenced.
    QCOMPARE(BarcodeDecoder::decode(img), std::optional<QString>(expected));
    // The decoder takes any pixel format: grey and paletted pictures too.
    QCOMPARE(BarcodeDecoder::decode(img.convertToFormat(QImage::Format_Grayscale8)), std::optional<QString>(expected));
    QCOMPARE(BarcodeDecoder::decode(img.convertToFormat(QImage::Format_Indexed8)), std::optional<QString>(expected));
}

void TestCameraDecode::decodesCameraFrames_data()
{
    QTest::addColumn<ZXing::BarcodeFormat>("format");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("degrees");

    QTest::newRow("EAN-13 level") << ZXing::BarcodeFormat::EAN13 << SampleCatalogue::ean13(QStringLiteral("616100004242"))
                                  << 0.0;
    QTest::newRow("EAN-13 turned") << ZXing::BarcodeFormat::EAN13 << SampleCatalogue::ean13(QStringLiteral("616100004242"))
                                   << 6.0;
    QTest::newRow("EAN-13 upside down") << ZXing::BarcodeFormat::EAN13
                                        << SampleCatalogue::ean13(QStringLiteral("616100004242")) << 180.0;
    QTest::newRow("Code-128 level") << ZXing::BarcodeFormat::Code128 << QStringLiteral("ITM-004242") << 0.0;
    // At 90 degrees a horizontal line runs along the bars, not across them, so the decoder has to
    // look the other way too.
    QTest::newRow("Code-128 held sideways") << ZXing::BarcodeFormat::Code128 << QStringLiteral("ITM-004242") << 90.0;
}

void TestCameraDecode::decodesCameraFrames()
{
    QFETCH(ZXing::BarcodeFormat, format);
    QFETCH(QString, text);
    QFETCH(double, degrees);

    const QImage frame = cameraFrame(symbol(format, text, 2, 120), degrees, 7);
    QCOMPARE(BarcodeDecoder::decode(frame), std::optional<QString>(text));
}

void TestCameraDecode::nothingWithoutACode()
{
    QImage blank(640, 480, QImage::Format_RGB32);
    blank.fill(QColor(150, 140, 120));
    QCOMPARE(BarcodeDecoder::decode(blank), std::nullopt);
    // A null picture must give no text either.
    QCOMPARE(BarcodeDecoder::decode(QImage()), std::nullopt);
    // A QR code is not read: the scanner reads one-dimensional barcodes only.
    QCOMPARE(BarcodeDecoder::decode(symbol(ZXing::BarcodeFormat::QRCode, QStringLiteral("ITM-1"), 4, 0)), std::nullopt);
}

void TestCameraDecode::decodesAVideoFrame()
{
    // What the camera delivers: a mapped video frame, turned into a picture.
    const QString text = SampleCatalogue::ean13(QStringLiteral("616100000077"));
    const QImage picture = cameraFrame(symbol(ZXing::BarcodeFormat::EAN13, text, 2, 120), 0, 3)
                               .convertToFormat(QImage::Format_ARGB32);
    // On little-endian machines ARGB32 lies in memory as B, G, R, A, so the rows can be copied as
    // they are.
    QVideoFrame frame(QVideoFrameFormat(picture.size(), QVideoFrameFormat::Format_BGRA8888));
    QVERIFY(frame.map(QVideoFrame::WriteOnly));
    // Copied row by row, as the frame's lines may be longer than the picture's 640 * 4 = 2560
    // bytes.
    for (int y = 0; y < picture.height(); ++y)
        memcpy(frame.bits(0) + y * frame.bytesPerLine(0), picture.constScanLine(y), size_t(picture.width()) * 4);
    // Unmapped first, because toImage() has to map the frame for reading itself.
    frame.unmap();
    const QImage fromFrame = frame.toImage();
    QVERIFY(!fromFrame.isNull());
    QCOMPARE(BarcodeDecoder::decode(fromFrame), std::optional<QString>(text));
}

QTEST_MAIN(TestCameraDecode)
#include "tst_CameraDecode.moc"
