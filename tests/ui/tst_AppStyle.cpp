#include "ui/style/AppStyle.h"
#include "ui/style/Palette.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QFrame>
#include <QLineEdit>
#include <QMessageBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>
#include <memory>

// The application style sheet gives a widget its look from a property alone,
// and again when the property changes after the widget is shown.
class TestAppStyle : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void buttonVariant_data();
    void buttonVariant();
    void disabledFilledButtonIsGrey_data();
    void disabledFilledButtonIsGrey();
    void variantChangeRepaints();
    void labelTone_data();
    void labelTone();
    void cardVariant_data();
    void cardVariant();
    void fieldVariant_data();
    void fieldVariant();
    void openListLiesUnderItsField_data();
    void openListLiesUnderItsField();
    void dropDownRowUnderThePointerIsReadable_data();
    void dropDownRowUnderThePointerIsReadable();
    void scrollBarAtItsStartReadsSo_data();
    void scrollBarAtItsStartReadsSo();
    void plainWidgetsAreSetInInter();

private:
    static QColor centreOf(QWidget &w);
};

void TestAppStyle::initTestCase()
{
    AppStyle::install(*qApp);
    QVERIFY(!qApp->styleSheet().isEmpty());
    QVERIFY(!qApp->styleSheet().contains(u'@'));
}

QColor TestAppStyle::centreOf(QWidget &w)
{
    w.resize(120, 40);
    w.ensurePolished();
    const QImage img = w.grab().toImage();
    return img.pixelColor(img.width() / 2, 4);
}

void TestAppStyle::buttonVariant_data()
{
    QTest::addColumn<QString>("variant");
    QTest::addColumn<QRgb>("fill");
    QTest::newRow("primary") << "primary" << Palette::navy;
    QTest::newRow("success") << "success" << Palette::green;
    QTest::newRow("warning") << "warning" << Palette::amber;
    QTest::newRow("danger") << "danger" << Palette::red;
    QTest::newRow("disabled") << "disabled" << Palette::slate300;
    QTest::newRow("outlined") << "outlined" << Palette::white;
}

void TestAppStyle::buttonVariant()
{
    QFETCH(QString, variant);
    QFETCH(QRgb, fill);
    QPushButton b;
    b.setProperty("variant", variant);
    QCOMPARE(centreOf(b).rgb(), fill);
}

void TestAppStyle::disabledFilledButtonIsGrey_data()
{
    QTest::addColumn<QString>("variant");
    for (const char *v : {"primary", "success", "warning", "danger"})
        QTest::newRow(v) << v;
}

// A disabled button in its colour would look usable while a press does nothing.
void TestAppStyle::disabledFilledButtonIsGrey()
{
    QFETCH(QString, variant);
    QPushButton b;
    b.setProperty("variant", variant);
    b.setEnabled(false);
    QCOMPARE(centreOf(b).rgb(), Palette::slate300);
}

void TestAppStyle::variantChangeRepaints()
{
    QPushButton b;
    b.setProperty("variant", QStringLiteral("success"));
    QCOMPARE(centreOf(b).rgb(), Palette::green);
    AppStyle::setVariant(&b, "variant", "warning");
    QCOMPARE(centreOf(b).rgb(), Palette::amber);
}

void TestAppStyle::labelTone_data()
{
    QTest::addColumn<QString>("tone");
    QTest::addColumn<QRgb>("colour");
    QTest::newRow("hint") << "hint" << Palette::slate500;
    QTest::newRow("title") << "title" << Palette::slate900;
    QTest::newRow("error") << "error" << Palette::red;
    QTest::newRow("accent") << "accent" << Palette::navy;
}

void TestAppStyle::labelTone()
{
    QFETCH(QString, tone);
    QFETCH(QRgb, colour);
    QLabel label(QStringLiteral("text"));
    AppStyle::setVariant(&label, "tone", tone.toLatin1().constData());
    label.ensurePolished();
    QCOMPARE(label.palette().color(QPalette::WindowText).rgb(), colour);
}

void TestAppStyle::cardVariant_data()
{
    QTest::addColumn<QString>("variant");
    QTest::newRow("card") << "card";
    QTest::newRow("panel") << "panel";
}

// White inside a slate border; the corners are rounded, so the top edge is
// read at its middle.
void TestAppStyle::cardVariant()
{
    QFETCH(QString, variant);
    QFrame f;
    f.setProperty("variant", variant);
    f.resize(120, 60);
    f.ensurePolished();
    const QImage img = f.grab().toImage();
    QCOMPARE(img.pixelColor(60, 0).rgb(), Palette::slate200);
    QCOMPARE(img.pixelColor(60, 30).rgb(), Palette::white);
}

void TestAppStyle::fieldVariant_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("text box") << "text box";
    QTest::newRow("drop-down") << "drop-down";
    QTest::newRow("stepper") << "stepper";
}

// A form's text box, drop-down and the minus and plus beside a quantity are
// white inside a slate border, like the program's own fields, not the
// system's bevelled controls.
void TestAppStyle::fieldVariant()
{
    QFETCH(QString, kind);
    std::unique_ptr<QWidget> w;
    if (kind == QLatin1String("text box"))
        w = std::make_unique<QLineEdit>();
    else if (kind == QLatin1String("drop-down"))
        w = std::make_unique<QComboBox>();
    else
        w = std::make_unique<QPushButton>();
    w->setProperty("variant", kind == QLatin1String("stepper") ? QStringLiteral("stepper") : QStringLiteral("field"));
    w->resize(120, 40);
    w->ensurePolished();
    const QImage img = w->grab().toImage();
    QCOMPARE(img.pixelColor(30, 0).rgb(), Palette::slate300);
    QCOMPARE(img.pixelColor(30, 20).rgb(), Palette::white);
}

void TestAppStyle::openListLiesUnderItsField_data()
{
    dropDownRowUnderThePointerIsReadable_data();
}

// An open drop-down is a white list under its field, whatever sheet the
// field has: not the system's grey menu laid over the field.
void TestAppStyle::openListLiesUnderItsField()
{
    QFETCH(QString, sheet);
    QWidget window;
    auto *combo = new QComboBox(&window);
    combo->setStyleSheet(sheet);
    combo->addItems({QStringLiteral("Yes - Show Header"), QStringLiteral("No - Hide Header")});
    combo->setCurrentIndex(1);
    combo->setGeometry(20, 20, 300, 36);
    window.resize(400, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    combo->showPopup();
    QAbstractItemView *view = combo->view();
    QTRY_VERIFY(view->isVisible());
    QWidget *popup = view->window();
    QVERIFY(popup->mapToGlobal(QPoint(0, 0)).y() >= combo->mapToGlobal(QPoint(0, combo->height())).y() - 1);
    const QImage img = view->grab().toImage();
    QCOMPARE(img.pixelColor(img.width() / 2, img.height() - 3).rgb(), Palette::white);
    combo->hidePopup();
}

void TestAppStyle::dropDownRowUnderThePointerIsReadable_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::newRow("plain") << QString();
    // The look of the checkout's drop-downs.
    QTest::newRow("own white field") << QStringLiteral("QComboBox { background: white; border: 1px solid #E2E8F0;"
                                                       " border-radius: 8px; padding: 6px 8px; }");
}

// The row under the pointer (the current one) keeps its text readable on its
// highlight, whatever sheet the drop-down's field has.
void TestAppStyle::dropDownRowUnderThePointerIsReadable()
{
    QFETCH(QString, sheet);
    QComboBox combo;
    combo.setStyleSheet(sheet);
    combo.addItems({QStringLiteral("Demo Cashier"), QStringLiteral("Amina Nakato"), QStringLiteral("Grace Namuli")});
    combo.resize(300, 36);
    combo.show();
    QVERIFY(QTest::qWaitForWindowExposed(&combo));
    combo.showPopup();
    QAbstractItemView *view = combo.view();
    QTRY_VERIFY(view->isVisible());
    const QModelIndex hovered = view->model()->index(1, 0);
    view->setCurrentIndex(hovered);
    view->selectionModel()->select(hovered, QItemSelectionModel::ClearAndSelect);
    const QRect row = view->visualRect(hovered);
    const QImage img = view->viewport()->grab(row).toImage();
    // The most common colour is the row's fill; the text must stand apart from it.
    QHash<QRgb, int> counts;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            ++counts[img.pixel(x, y)];
    QRgb fill = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > counts.value(fill))
            fill = it.key();
    int contrast = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        contrast = std::max(contrast, std::abs(qGray(it.key()) - qGray(fill)));
    QVERIFY2(QColor(fill) != QColor(Qt::white), "the row under the pointer shows no highlight");
    QVERIFY2(contrast > 120, qPrintable(QStringLiteral("fill %1, contrast %2").arg(QColor(fill).name()).arg(contrast)));
    combo.hidePopup();
}

void TestAppStyle::scrollBarAtItsStartReadsSo_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::newRow("plain") << QString();
    // A panel with a sheet of its own, as most screens have.
    QTest::newRow("panel with its own sheet") << QStringLiteral("QWidget#Panel { background: white; }");
}

// A scroll bar at the start of its area shows its handle at the top, darker
// than the groove below it: a light handle on a darker groove reads as a list
// scrolled to its end.
void TestAppStyle::scrollBarAtItsStartReadsSo()
{
    QFETCH(QString, sheet);
    QWidget panel;
    panel.setObjectName(QStringLiteral("Panel"));
    panel.setStyleSheet(sheet);
    auto *area = new QScrollArea(&panel);
    auto *content = new QWidget;
    content->setFixedSize(200, 1200);
    area->setWidget(content);
    area->setGeometry(0, 0, 240, 400);
    panel.resize(240, 400);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QScrollBar *bar = area->verticalScrollBar();
    QTRY_VERIFY(bar->isVisible() && bar->maximum() > 0);
    QCOMPARE(bar->value(), 0);
    const QImage img = bar->grab().toImage();
    const int x = img.width() / 2;
    const QColor handle = img.pixelColor(x, 30);
    const QColor groove = img.pixelColor(x, img.height() - 30);
    QVERIFY2(handle.lightness() < groove.lightness() - 20,
             qPrintable(QStringLiteral("handle %1, groove %2").arg(handle.name(), groove.name())));
}

// Widgets that name no typeface, a question box among them, are set in Inter.
void TestAppStyle::plainWidgetsAreSetInInter()
{
    QLabel label(QStringLiteral("Select Source Warehouse"));
    QCOMPARE(QFontInfo(label.font()).family(), QStringLiteral("Inter"));
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Void Invoice?"), QStringLiteral("Are you sure?"));
    box.ensurePolished();
    for (const QLabel *l : box.findChildren<QLabel *>())
        QCOMPARE(QFontInfo(l->font()).family(), QStringLiteral("Inter"));
}

QTEST_MAIN(TestAppStyle)
#include "tst_AppStyle.moc"
