#include "ui/style/Icons.h"

#include <QImage>
#include <QMetaEnum>
#include <QPainter>
#include <QtTest>

#include <cstdlib>

using Icons::Glyph;

namespace {

constexpr int kMargin = 8;

// The glyph painted in the middle of a transparent canvas with a margin all
// round, so that strokes outside the glyph's box show up.
QImage render(Glyph glyph, int size, const QColor &color)
{
    QImage image(size + 2 * kMargin, size + 2 * kMargin, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    Icons::paint(p, glyph, QRectF(kMargin, kMargin, size, size), color);
    return image;
}

QString nameOf(Glyph glyph)
{
    return QString::fromLatin1(QMetaEnum::fromType<Glyph>().valueToKey(static_cast<int>(glyph)));
}

} // namespace

class TestIcons : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyGlyphPaintsInsideItsBox_data();
    void everyGlyphPaintsInsideItsBox();
    void noTwoGlyphsLookAlike();
    void painterStateIsKept();
};

void TestIcons::everyGlyphPaintsInsideItsBox_data()
{
    QTest::addColumn<Glyph>("glyph");
    QTest::addColumn<int>("size");
    for (int i = 0; i < Icons::kGlyphCount; ++i) {
        const auto glyph = static_cast<Glyph>(i);
        for (int size : {16, 24})
            QTest::addRow("%s@%d", qPrintable(nameOf(glyph)), size) << glyph << size;
    }
}

// Something is drawn, only in the colour asked for (no white or black of its
// own, so it shows on any tile), and nothing spills out of the box.
void TestIcons::everyGlyphPaintsInsideItsBox()
{
    QFETCH(Glyph, glyph);
    QFETCH(int, size);
    QVERIFY(!nameOf(glyph).isEmpty());
    const QColor colour(0xC0, 0x30, 0x60);
    const QImage image = render(glyph, size, colour);
    int inked = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor px = image.pixelColor(x, y);
            if (px.alpha() == 0)
                continue;
            const bool inside = x >= kMargin - 1 && x <= kMargin + size && y >= kMargin - 1 && y <= kMargin + size;
            QVERIFY2(inside, qPrintable(QStringLiteral("ink at %1,%2").arg(x).arg(y)));
            if (px.alpha() > 64) {
                ++inked;
                QVERIFY2(std::abs(px.red() - colour.red()) <= 12 && std::abs(px.green() - colour.green()) <= 12
                             && std::abs(px.blue() - colour.blue()) <= 12,
                         qPrintable(QStringLiteral("%1 at %2,%3").arg(px.name()).arg(x).arg(y)));
            }
        }
    }
    QVERIFY2(inked >= 3, qPrintable(QString::number(inked)));
}

// One glyph per picture: a second copy of a drawing under another name is
// what the set exists to prevent.
void TestIcons::noTwoGlyphsLookAlike()
{
    QHash<QByteArray, Glyph> seen;
    for (int i = 0; i < Icons::kGlyphCount; ++i) {
        const auto glyph = static_cast<Glyph>(i);
        const QImage image = render(glyph, 24, Qt::black);
        const QByteArray key(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes());
        if (seen.contains(key))
            QFAIL(qPrintable(nameOf(glyph) + QStringLiteral(" looks like ") + nameOf(seen.value(key))));
        seen.insert(key, glyph);
    }
}

// Painting a glyph in a delegate must leave the delegate's pen, brush and
// transform as they were.
void TestIcons::painterStateIsKept()
{
    QImage image(40, 40, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    const QPen pen(Qt::green, 3);
    p.setPen(pen);
    p.setBrush(Qt::blue);
    p.translate(2, 3);
    for (int i = 0; i < Icons::kGlyphCount; ++i)
        Icons::paint(p, static_cast<Glyph>(i), QRectF(0, 0, 20, 20), Qt::red);
    QCOMPARE(p.pen(), pen);
    QCOMPARE(p.brush(), QBrush(Qt::blue));
    QCOMPARE(p.transform(), QTransform::fromTranslate(2, 3));
}

QTEST_MAIN(TestIcons)
#include "tst_Icons.moc"
