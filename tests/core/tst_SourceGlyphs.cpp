#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

// No text of the program may depend on an emoji or symbol font: pictures are
// drawn by the icon set. Plain typography (dashes, quotes, bullets, the
// ellipsis, currency signs, the four plain arrows, minus and comparison signs)
// is in every text font and stays allowed.
namespace {

bool isPictograph(char32_t c)
{
    // Emoji below the symbol blocks, and the selector that asks for emoji style.
    if (c == 0x203C || c == 0x2049 || c == 0x2139 || c == 0xFE0F)
        return true;
    if (c < 0x2190)
        return false;
    if (c >= 0x20A0 && c <= 0x20CF)
        return false;
    switch (c) {
    case 0x2190: case 0x2191: case 0x2192: case 0x2193:
    case 0x2212: case 0x2248: case 0x2264: case 0x2265:
        return false;
    default:
        return true;
    }
}

// Each pictograph of `text` as "line N: U+XXXX".
QStringList pictographs(const QString &text)
{
    QStringList found;
    int line = 1;
    for (char32_t c : text.toUcs4()) {
        if (c == U'\n')
            ++line;
        else if (isPictograph(c))
            found << QStringLiteral("line %1: U+%2").arg(line).arg(QString::number(quint32(c), 16).toUpper().rightJustified(4, u'0'));
    }
    return found;
}

// The source tree, found from the test certificates' folder (tests/support/certs).
QString sourceRoot()
{
    return QDir::cleanPath(QStringLiteral(POS_TEST_CERT_DIR "/../../../src"));
}

} // namespace

class TestSourceGlyphs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void rule_data();
    void rule();
    void sourcesHaveNone();
};

void TestSourceGlyphs::rule_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("flagged");
    QTest::newRow("typography") << QStringLiteral("A – B — C … · × • ‘x’ “y” € → ≤ − ≥") << false;
    QTest::newRow("check mark") << QStringLiteral("✓ Added") << true;
    QTest::newRow("emoji") << QStringLiteral("Done ✅") << true;
    QTest::newRow("astral emoji") << QStringLiteral("🔍 Search") << true;
    QTest::newRow("variation selector") << QStringLiteral("x\uFE0F") << true;
    QTest::newRow("information source") << QStringLiteral("\u2139 Note") << true;
    QTest::newRow("geometric shape") << QStringLiteral("● In stock") << true;
    QTest::newRow("double exclamation") << QStringLiteral("Stop‼") << true;
    QTest::newRow("box drawing") << QStringLiteral("═══") << true;
}

void TestSourceGlyphs::rule()
{
    QFETCH(QString, text);
    QFETCH(bool, flagged);
    QCOMPARE(!pictographs(text).isEmpty(), flagged);
}

void TestSourceGlyphs::sourcesHaveNone()
{
    const QString root = sourceRoot();
    QVERIFY2(QFileInfo(root).isDir(), qPrintable(root));
    QStringList offenders;
    int files = 0;
    QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        QVERIFY(f.open(QIODevice::ReadOnly));
        ++files;
        for (const QString &hit : pictographs(QString::fromUtf8(f.readAll())))
            offenders << QDir(root).relativeFilePath(f.fileName()) + u' ' + hit;
    }
    QVERIFY(files > 0);
    QVERIFY2(offenders.isEmpty(), qPrintable(offenders.join(u'\n')));
}

QTEST_GUILESS_MAIN(TestSourceGlyphs)
#include "tst_SourceGlyphs.moc"
