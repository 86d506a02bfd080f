#include "ui/style/AppStyle.h"
#include "ui/widgets/MoreBelowHint.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

// The "More below" chip of a scrolling panel points at what is under the
// visible part and never lies over any of it.
class TestMoreBelowHint : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { AppStyle::install(*qApp); }
    void coversNothingItPointsTo_data();
    void coversNothingItPointsTo();
    void listOfCards();
};

namespace {

constexpr int kPanelHeight = 300;

// A panel of `rows` lines 30 high, the last one the text a person must read.
struct Panel
{
    QWidget window;
    QScrollArea *area = new QScrollArea(&window);
    QLabel *last = nullptr;

    explicit Panel(int contentHeight)
    {
        auto *content = new QWidget;
        auto *col = new QVBoxLayout(content);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
        auto *filler = new QWidget(content);
        filler->setFixedHeight(contentHeight - 30);
        col->addWidget(filler);
        last = new QLabel(QStringLiteral("Reference number is required for Mobile Money"), content);
        last->setFixedHeight(30);
        col->addWidget(last);
        area->setFrameShape(QFrame::NoFrame);
        area->setWidgetResizable(true);
        area->setWidget(content);
        area->setGeometry(0, 0, 360, kPanelHeight);
        MoreBelowHint::attach(area);
        window.resize(360, kPanelHeight);
        window.show();
    }
    MoreBelowHint *hint() const { return area->findChild<MoreBelowHint *>(); }
    QScrollBar *bar() const { return area->verticalScrollBar(); }
    QRect inSight(QWidget *w) const
    {
        return QRect(w->mapTo(area->viewport(), QPoint(0, 0)), w->size()).intersected(area->viewport()->rect());
    }
};

} // namespace

void TestMoreBelowHint::coversNothingItPointsTo_data()
{
    QTest::addColumn<int>("contentHeight");
    QTest::addColumn<int>("scrolledFromEnd"); // pixels short of the end; -1: at the start
    QTest::addColumn<bool>("shown");
    QTest::newRow("fits") << kPanelHeight - 10 << -1 << false;
    // Taller by less than the strip: the strip makes it scroll and says so.
    QTest::newRow("a little taller, at the start") << kPanelHeight + 10 << -1 << true;
    QTest::newRow("much taller, at the start") << 3 * kPanelHeight << -1 << true;
    QTest::newRow("much taller, a few pixels short of the end") << 3 * kPanelHeight << 5 << true;
    QTest::newRow("much taller, at the end") << 3 * kPanelHeight << 0 << false;
}

void TestMoreBelowHint::coversNothingItPointsTo()
{
    QFETCH(int, contentHeight);
    QFETCH(int, scrolledFromEnd);
    QFETCH(bool, shown);
    Panel panel(contentHeight);
    QVERIFY(QTest::qWaitForWindowExposed(&panel.window));
    QVERIFY(panel.hint());
    QCoreApplication::processEvents();
    if (scrolledFromEnd >= 0)
        panel.bar()->setValue(panel.bar()->maximum() - scrolledFromEnd);
    QCoreApplication::processEvents();
    QTRY_COMPARE(panel.hint()->isVisible(), shown);
    if (shown) {
        // Under the visible part, inside the panel, over none of the content.
        const QRect hint = panel.hint()->geometry();
        QVERIFY(!panel.area->viewport()->geometry().intersects(hint));
        QVERIFY(panel.area->rect().contains(hint));
        // Whatever of the last line is in sight can be read: nothing lies on it.
        const QRect last = panel.inSight(panel.last);
        if (!last.isEmpty())
            QVERIFY(!QRect(panel.area->viewport()->mapTo(panel.area, last.topLeft()), last.size()).intersects(hint));
    }
    // Scrolled to its end, the last line is whole in sight.
    panel.bar()->setValue(panel.bar()->maximum());
    QCoreApplication::processEvents();
    QCOMPARE(panel.inSight(panel.last).height(), panel.last->height());
    QTRY_VERIFY(!panel.hint()->isVisible());
}

// A list of cards scrolled by pixels: the strip is taken from it the same way.
void TestMoreBelowHint::listOfCards()
{
    QWidget window;
    auto *list = new QListWidget(&window);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    for (int i = 0; i < 30; ++i) {
        auto *item = new QListWidgetItem(QStringLiteral("Held sale %1").arg(i), list);
        item->setSizeHint(QSize(300, 40));
    }
    list->setGeometry(0, 0, 320, kPanelHeight);
    MoreBelowHint *hint = MoreBelowHint::attach(list);
    window.resize(320, kPanelHeight);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(hint->isVisible());
    QVERIFY(!list->viewport()->geometry().intersects(hint->geometry()));
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    QTRY_VERIFY(!hint->isVisible());
    const QRect last = list->visualItemRect(list->item(29));
    QVERIFY(list->viewport()->rect().contains(last));
}

QTEST_MAIN(TestMoreBelowHint)
#include "tst_MoreBelowHint.moc"
