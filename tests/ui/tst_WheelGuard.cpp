#include "ui/widgets/WheelGuard.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QtTest>
#include <functional>

namespace {

// A panel taller than its scroll area, with one field near its top.
struct Panel
{
    QWidget window;
    QScrollArea *area = nullptr;
    QWidget *field = nullptr;
    QWidget *other = nullptr;

    explicit Panel(QWidget *f)
        : field(f)
    {
        window.resize(400, 300);
        auto *outer = new QVBoxLayout(&window);
        area = new QScrollArea(&window);
        area->setWidgetResizable(true);
        outer->addWidget(area);
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        other = new QSpinBox(content);
        column->addWidget(other);
        column->addWidget(field);
        column->addSpacing(1500);
        area->setWidget(content);
        window.show();
    }
};

// A wheel notch away from the user (down the page, up the list of values).
void wheelDown(QWidget *w)
{
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                  false);
    QApplication::sendEvent(w, &e);
}

using Make = std::function<QWidget *()>;
using Value = std::function<QVariant(QWidget *)>;

} // namespace

Q_DECLARE_METATYPE(Make)
Q_DECLARE_METATYPE(Value)

class TestWheelGuard : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { WheelGuard::install(*qApp); }
    void wheelOverAnUnfocusedFieldScrollsThePanel_data();
    void wheelOverAnUnfocusedFieldScrollsThePanel();
    void installedOnce();
};

void TestWheelGuard::wheelOverAnUnfocusedFieldScrollsThePanel_data()
{
    QTest::addColumn<Make>("make");
    QTest::addColumn<Value>("value");
    QTest::newRow("drop-down") << Make([] {
        auto *c = new QComboBox;
        c->addItems({QStringLiteral("Cash"), QStringLiteral("Mobile Money"), QStringLiteral("Card")});
        return c;
    }) << Value([](QWidget *w) { return QVariant(static_cast<QComboBox *>(w)->currentIndex()); });
    QTest::newRow("spin box") << Make([] {
        auto *s = new QSpinBox;
        s->setRange(0, 100);
        s->setValue(50);
        return s;
    }) << Value([](QWidget *w) { return QVariant(static_cast<QSpinBox *>(w)->value()); });
    QTest::newRow("date field") << Make([] { return new QDateEdit(QDate(2026, 1, 15)); })
                                << Value([](QWidget *w) { return QVariant(static_cast<QDateEdit *>(w)->date()); });
}

void TestWheelGuard::wheelOverAnUnfocusedFieldScrollsThePanel()
{
    QFETCH(Make, make);
    QFETCH(Value, value);
    Panel panel(make());
    QVERIFY(QTest::qWaitForWindowExposed(&panel.window));
    const QVariant before = value(panel.field);
    QScrollBar *bar = panel.area->verticalScrollBar();
    QCOMPARE(bar->value(), 0);

    // Not focused: the panel scrolls, the value stays, and the wheel gave no focus.
    panel.other->setFocus();
    wheelDown(panel.field);
    QCOMPARE(value(panel.field), before);
    QVERIFY(bar->value() > 0);
    QCOMPARE(panel.field->focusPolicy(), Qt::StrongFocus);

    // Focused (clicked or tabbed into): the wheel steps the value as usual.
    panel.area->ensureWidgetVisible(panel.field);
    panel.field->setFocus();
    QVERIFY(panel.field->hasFocus());
    const int scrolled = bar->value();
    wheelDown(panel.field);
    QVERIFY(value(panel.field) != before);
    QCOMPARE(bar->value(), scrolled);
}

void TestWheelGuard::installedOnce()
{
    WheelGuard *first = WheelGuard::install(*qApp);
    QCOMPARE(WheelGuard::install(*qApp), first);
    QCOMPARE(qApp->findChildren<WheelGuard *>().size(), 1);
}

QTEST_MAIN(TestWheelGuard)
#include "tst_WheelGuard.moc"
