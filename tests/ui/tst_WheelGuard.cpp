/*
 * Checks how form fields react to the mouse wheel once a WheelGuard is installed on the
 * application. Inside a scroll area the wheel must move the panel and leave the field's value
 * alone, focused or not; outside one, a field takes the wheel once it has focus. initTestCase
 * installs the guard that the later tests rely on. Panel builds the scrolling window, and
 * wheelDown sends one notch whose effect the tests read from scroll bars and values.
 */
#include "ui/widgets/WheelGuard.h"

#include <QApplication>
#include <QAbstractItemView>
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
    // Held by value: its destructor deletes the whole widget tree, so the pointers below own
    // nothing and are valid while the Panel lives.
    QWidget window;
    QScrollArea *area = nullptr;
    QWidget *field = nullptr;
    QWidget *other = nullptr;

    // Takes a field without a parent; adding it to the column reparents it to the content widget,
    // so the caller must not delete it.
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
        // Resizable content still can't shrink below its minimum height, so 1500 pixels in a
        // window 300 high guarantee a range to scroll.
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
    // sendEvent delivers before it returns, so callers can compare values on the next line without
    // waiting.
    QApplication::sendEvent(w, &e);
}

using Make = std::function<QWidget *()>;
using Value = std::function<QVariant(QWidget *)>;

} // namespace

// Lets the test table carry the std::function types through QVariant; the macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(Make)
Q_DECLARE_METATYPE(Value)

class TestWheelGuard : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { WheelGuard::install(*qApp); }
    void wheelOverAFieldInAPanelScrollsThePanel_data();
    void wheelOverAFieldInAPanelScrollsThePanel();
    void outsideAPanelOnlyAFocusedFieldTakesTheWheel();
    void anOpenListScrollsAsUsual();
    void installedOnce();
};

void TestWheelGuard::wheelOverAFieldInAPanelScrollsThePanel_data()
{
    QTest::addColumn<Make>("make");
    QTest::addColumn<Value>("value");
    QTest::addColumn<bool>("focused"); // chosen a moment ago (clicked or tabbed into)
    // The table holds factories, not widgets, because each row needs a fresh field that its own
    // Panel then owns.
    const Make dropDown = [] {
        auto *c = new QComboBox;
        c->addItems({QStringLiteral("Cash"), QStringLiteral("Mobile Money"), QStringLiteral("Card")});
        return c;
    };
    const Value dropDownValue = [](QWidget *w) { return QVariant(static_cast<QComboBox *>(w)->currentIndex()); };
    const Make spinBox = [] {
        auto *s = new QSpinBox;
        s->setRange(0, 100);
        // Mid-range, so that a step in either direction would show: a notch let through would give
        // 49.
        s->setValue(50);
        return s;
    };
    const Value spinBoxValue = [](QWidget *w) { return QVariant(static_cast<QSpinBox *>(w)->value()); };
    const Make dateField = [] { return new QDateEdit(QDate(2026, 1, 15)); };
    const Value dateValue = [](QWidget *w) { return QVariant(static_cast<QDateEdit *>(w)->date()); };
    for (bool focused : {false, true}) {
        const char *focus = focused ? "focused" : "not focused";
        QTest::addRow("drop-down, %s", focus) << dropDown << dropDownValue << focused;
        QTest::addRow("spin box, %s", focus) << spinBox << spinBoxValue << focused;
        QTest::addRow("date field, %s", focus) << dateField << dateValue << focused;
    }
}

void TestWheelGuard::wheelOverAFieldInAPanelScrollsThePanel()
{
    QFETCH(Make, make);
    QFETCH(Value, value);
    QFETCH(bool, focused);
    Panel panel(make());
    QVERIFY(QTest::qWaitForWindowExposed(&panel.window));
    const QVariant before = value(panel.field);
    QScrollBar *bar = panel.area->verticalScrollBar();
    QCOMPARE(bar->value(), 0);
    if (focused)
        panel.field->setFocus();
    else
        panel.other->setFocus();
    QCOMPARE(panel.field->hasFocus(), focused);

    // Two notches: the panel scrolls, the value stays, and the wheel gave no focus.
    wheelDown(panel.field);
    const int once = bar->value();
    QVERIFY(once > 0);
    wheelDown(panel.field);
    QVERIFY(bar->value() > once);
    QCOMPARE(value(panel.field), before);
    QCOMPARE(panel.field->hasFocus(), focused);
    // StrongFocus accepts Tab and clicks but, unlike WheelFocus, not the wheel.
    QCOMPARE(panel.field->focusPolicy(), Qt::StrongFocus);

    // The keyboard still changes it.
    panel.field->setFocus();
    QTest::keyClick(panel.field, Qt::Key_Down);
    QVERIFY(value(panel.field) != before);
}

void TestWheelGuard::outsideAPanelOnlyAFocusedFieldTakesTheWheel()
{
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *other = new QSpinBox(&window);
    auto *combo = new QComboBox(&window);
    combo->addItems({QStringLiteral("Cash"), QStringLiteral("Mobile Money"), QStringLiteral("Card")});
    column->addWidget(other);
    column->addWidget(combo);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    other->setFocus();
    // Without focus the index stays 0; the same notch after setFocus moves it to 1.
    wheelDown(combo);
    QCOMPARE(combo->currentIndex(), 0);
    combo->setFocus();
    wheelDown(combo);
    QCOMPARE(combo->currentIndex(), 1);
}

void TestWheelGuard::anOpenListScrollsAsUsual()
{
    auto *combo = new QComboBox;
    for (int i = 0; i < 60; ++i)
        combo->addItem(QStringLiteral("Sales person %1").arg(i));
    // Five visible rows out of 60 give the popup list a scroll range of its own.
    combo->setMaxVisibleItems(5);
    Panel panel(combo);
    QVERIFY(QTest::qWaitForWindowExposed(&panel.window));
    combo->showPopup();
    QAbstractItemView *list = combo->view();
    QTRY_VERIFY(list->isVisible());
    QScrollBar *listBar = list->verticalScrollBar();
    QCOMPARE(listBar->value(), 0);
    // Item views receive wheel events through their viewport, so the notch goes there and not to
    // the view.
    wheelDown(list->viewport());
    QVERIFY(listBar->value() > 0);
    QCOMPARE(panel.area->verticalScrollBar()->value(), 0);
    combo->hidePopup();
}

void TestWheelGuard::installedOnce()
{
    WheelGuard *first = WheelGuard::install(*qApp);
    // Both calls come after the one in initTestCase, and still one guard is found among the
    // application's children.
    QCOMPARE(WheelGuard::install(*qApp), first);
    QCOMPARE(qApp->findChildren<WheelGuard *>().size(), 1);
}

QTEST_MAIN(TestWheelGuard)
#include "tst_WheelGuard.moc"
