#include "ui/style/Palette.h"

#include <QtTest>

class TestPalette : public QObject
{
    Q_OBJECT
private slots:
    void sheet_data();
    void sheet();
};

void TestPalette::sheet_data()
{
    QTest::addColumn<QString>("css");
    QTest::addColumn<QString>("expected");
    QTest::newRow("colour") << "color: @navy;" << "color: #1E3A5F;";
    QTest::newRow("several") << "border: 1px solid @slate300; background: @slate50;"
                             << "border: 1px solid #CBD5E1; background: #F8FAFC;";
    QTest::newRow("alpha") << "background: @red/0.08;" << "background: rgba(229, 57, 53, 0.08);";
    QTest::newRow("unknown name kept") << "color: @nosuch; x@y" << "color: @nosuch; x@y";
    QTest::newRow("longest name wins") << "@slate50 @slate500" << "#F8FAFC #64748B";
    QTest::newRow("back-office names") << "color: @navyLight; background: @amber100/0.5;"
                                       << "color: #2E5B8C; background: rgba(254, 243, 199, 0.5);";
    QTest::newRow("no token") << "font-size: 12px;" << "font-size: 12px;";
}

void TestPalette::sheet()
{
    QFETCH(QString, css);
    QFETCH(QString, expected);
    QCOMPARE(Palette::sheet(css), expected);
}

QTEST_GUILESS_MAIN(TestPalette)
#include "tst_Palette.moc"
