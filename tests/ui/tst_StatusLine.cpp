// The window's place for what stands: one line along its bottom edge, the
// same height whatever stands, one item at a time with "‹ 1 of 3 ›", each
// item's whole text within reach, closed by the cashier where it may be.
#include "TestDisplays.h"
#include "core/platform/ClosableNotices.h"
#include "core/platform/StandingBoard.h"
#include "ui/app/MainWindow.h"
#include "ui/shell/StatusLine.h"
#include "ui/widgets/BarrierDialog.h"
#include "ui/widgets/LayerArea.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// A source whose items the test sets.
class FixedSource final : public StandingSource
{
public:
    void set(QList<StandingItem> items)
    {
        m_items = std::move(items);
        Q_EMIT changed();
    }
    QList<StandingItem> standingItems() const override { return m_items; }

private:
    QList<StandingItem> m_items;
};

StandingItem item(const QString &key, const QString &text, StandingItem::Tone tone = StandingItem::Tone::Warning)
{
    StandingItem i;
    i.key = key;
    i.text = text;
    i.tone = tone;
    return i;
}

const QString kLong = QStringLiteral(
    "Sale for Walk-in Customer, UGX 35,100, queued 17/12/2026 13:31: the server accepted it, but this computer could "
    "not record that it was sent, so the sync stopped. It waits in Pending Transactions as a sale to check: find it "
    "in the sales records, then delete it there. Until then no sync posts it, and the cashier is asked before any "
    "retry of it, whatever the line does meanwhile.");

// The program's window: a page above the status line.
struct Window
{
    StandingBoard board;
    ClosableNotices notes;
    FixedSource fixed;
    MainWindow window;
    QWidget *page = new QWidget;
    StatusLine *line = nullptr;

    explicit Window(QSize display)
    {
        board.add(&fixed);
        board.add(&notes);
        auto *column = new QVBoxLayout(page);
        column->addWidget(new QPushButton(QStringLiteral("Checkout"), page));
        column->addStretch(1);
        window.setContent(page);
        line = new StatusLine(board);
        window.setStatusLine(line);
        window.setMinimumSize(0, 0);
        window.resize(MainWindow::windowPixelsFor(display));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    QRect pageRect() const { return {page->mapTo(&window, QPoint(0, 0)), page->size()}; }
    QRect lineRect() const { return {line->mapTo(&window, QPoint(0, 0)), line->size()}; }
};

} // namespace

class TestStatusLine : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void nothingMovesWhateverStands_data();
    void nothingMovesWhateverStands();
    void showsOneAtATimeAndCountsThem();
    void turningLeavesItsButtonsWhereTheyAre();
    void aNewItemIsCountedNotBroughtForward();
    void nothingUnderThePointerMovesOrChangesMeaning_data();
    void nothingUnderThePointerMovesOrChangesMeaning();
    void aTextTooLongForItsLinesShowsWholeOnAsk_data();
    void aTextTooLongForItsLinesShowsWholeOnAsk();
    void closedByTheCashierOnlyWhereItMayBe();
    void layersLeaveTheLineInSightAndReach();
};

void TestStatusLine::nothingMovesWhateverStands_data()
{
    addDisplayRows();
}

// The page and the line keep their places when items come, change and go,
// however many and however long, and the line lies over nothing of the page.
void TestStatusLine::nothingMovesWhateverStands()
{
    QFETCH(QSize, display);
    Window w(display);
    const QRect page = w.pageRect();
    const QRect line = w.lineRect();
    QVERIFY(!page.intersects(line));
    QCOMPARE(line.bottom(), w.window.rect().bottom());
    QCOMPARE(line.width(), w.window.width());

    const QList<QList<StandingItem>> states{
        {item(QStringLiteral("a"), QStringLiteral("Working offline."), StandingItem::Tone::Calm)},
        {item(QStringLiteral("a"), kLong, StandingItem::Tone::Failure)},
        {item(QStringLiteral("a"), kLong), item(QStringLiteral("b"), kLong), item(QStringLiteral("c"), QStringLiteral("x"))},
        {},
    };
    for (const QList<StandingItem> &state : states) {
        w.fixed.set(state);
        QCoreApplication::processEvents();
        QCOMPARE(w.line->count(), state.size());
        QCOMPARE(w.pageRect(), page);
        QCOMPARE(w.lineRect(), line);
    }
}

void TestStatusLine::showsOneAtATimeAndCountsThem()
{
    Window w(QSize(1600, 1000));
    QVERIFY(w.line->shownText().isEmpty());
    QVERIFY(!w.line->previousButton()->isVisible());
    w.fixed.set({item(QStringLiteral("a"), QStringLiteral("First")), item(QStringLiteral("b"), QStringLiteral("Second")),
                 item(QStringLiteral("c"), QStringLiteral("Third"))});
    QCOMPARE(w.line->count(), 3);
    // Turning goes round them, the count saying where it stands.
    const QString first = w.line->shownText();
    QStringList seen{first};
    for (int i = 0; i < 3; ++i) {
        QTest::mouseClick(w.line->nextButton(), Qt::LeftButton);
        seen << w.line->shownText();
        QCOMPARE(w.line->counterText(), QStringLiteral("%1 of 3").arg(w.line->shownIndex() + 1));
    }
    QCOMPARE(seen.constLast(), first);
    QCOMPARE(QSet<QString>(seen.cbegin(), seen.cend()),
             (QSet<QString>{QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("Third")}));
    QCOMPARE(w.line->counterText(), QStringLiteral("1 of 3"));
    QCOMPARE(w.line->shownText(), QStringLiteral("First"));
    QTest::mouseClick(w.line->previousButton(), Qt::LeftButton);
    QCOMPARE(w.line->counterText(), QStringLiteral("3 of 3"));
    QCOMPARE(w.line->shownText(), QStringLiteral("Third"));

    // The one shown stays shown while another goes.
    w.fixed.set({item(QStringLiteral("b"), QStringLiteral("Second")), item(QStringLiteral("c"), QStringLiteral("Third"))});
    QCOMPARE(w.line->shownText(), QStringLiteral("Third"));
    QCOMPARE(w.line->counterText(), QStringLiteral("2 of 2"));
    // Its text changes where it stands.
    w.fixed.set({item(QStringLiteral("b"), QStringLiteral("Second")), item(QStringLiteral("c"), QStringLiteral("Third, now"))});
    QCOMPARE(w.line->shownText(), QStringLiteral("Third, now"));
    // One alone is not counted.
    w.fixed.set({item(QStringLiteral("b"), QStringLiteral("Second"))});
    QCOMPARE(w.line->shownText(), QStringLiteral("Second"));
    QVERIFY(!w.line->nextButton()->isVisible());
    QVERIFY(w.line->counterText().isEmpty());
}

// The cashier turns through what stands by pressing the same place: the
// turning buttons do not move with what the item shown offers (an action, a
// close) or with the count's digits.
void TestStatusLine::turningLeavesItsButtonsWhereTheyAre()
{
    Window w(QSize(1024, 700));
    QList<StandingItem> items;
    for (int i = 1; i <= 12; ++i) {
        StandingItem it = item(QStringLiteral("k%1").arg(i), QStringLiteral("Notice %1").arg(i));
        it.closable = i % 2 == 0;
        if (i % 3 == 0) {
            it.actionLabel = QStringLiteral("Open");
            it.action = [] {};
        }
        items << it;
    }
    w.fixed.set(items);
    QCoreApplication::processEvents();
    const auto placeOf = [&w](QWidget *b) { return QRect(b->mapTo(&w.window, QPoint(0, 0)), b->size()); };
    const QRect previous = placeOf(w.line->previousButton());
    const QRect next = placeOf(w.line->nextButton());
    for (int i = 0; i < 12; ++i) {
        QTest::mouseClick(w.line->nextButton(), Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(placeOf(w.line->nextButton()), next);
        QCOMPARE(placeOf(w.line->previousButton()), previous);
    }
}

// What comes while an item shows is counted, and shows when the cashier
// turns to it; the first to come shows at once. A doubt that comes stands
// before how things are (it needs the cashier more), without taking the
// place of the item shown.
void TestStatusLine::aNewItemIsCountedNotBroughtForward()
{
    Window w(QSize(1024, 700));
    w.fixed.set({item(QStringLiteral("a"), QStringLiteral("Working offline."), StandingItem::Tone::Calm)});
    QCOMPARE(w.line->shownText(), QStringLiteral("Working offline."));
    // Calm is not a failure: the line says so in its tone.
    QCOMPARE(w.line->shownTone(), StandingItem::Tone::Calm);
    QCOMPARE(w.line->property("tone").toString(), QStringLiteral("calm"));
    w.notes.add(QStringLiteral("Payment of UGX 500,000 to Kampala Wholesalers: it may have been recorded."));
    QCOMPARE(w.line->shownText(), QStringLiteral("Working offline."));
    QCOMPARE(w.line->counterText(), QStringLiteral("2 of 2"));
    QTest::mouseClick(w.line->nextButton(), Qt::LeftButton);
    QCOMPARE(w.line->shownText(), QStringLiteral("Payment of UGX 500,000 to Kampala Wholesalers: it may have been recorded."));
    QCOMPARE(w.line->shownTone(), StandingItem::Tone::Warning);
    QCOMPARE(w.line->counterText(), QStringLiteral("1 of 2"));
}

void TestStatusLine::nothingUnderThePointerMovesOrChangesMeaning_data()
{
    addDisplayRows();
}

// With the pointer on the line's "Open", "‹" or "›": items come (the first
// beside one alone), change what they tell (a sale's state moved on) and go
// beside the one shown, and the cashier turns; each time the same button
// lies under each point, in the same place, for the same item.
void TestStatusLine::nothingUnderThePointerMovesOrChangesMeaning()
{
    QFETCH(QSize, display);
    Window w(display);
    int opened = 0;
    const auto openable = [&opened](const QString &key, const QString &text) {
        StandingItem it = item(key, text);
        it.actionLabel = QStringLiteral("Open");
        it.action = [&opened] { ++opened; };
        return it;
    };
    const auto closable = [](const QString &key, const QString &text) {
        StandingItem it = item(key, text, StandingItem::Tone::Failure);
        it.closable = true;
        return it;
    };
    const StandingItem shown = openable(QStringLiteral("to-check:5"), QStringLiteral("Sale for Okello John: to check."));
    const auto placeOf = [&w](const QWidget *b) { return QRect(b->mapTo(&w.window, QPoint(0, 0)), b->size()); };

    // One alone, with no close: then a second comes.
    w.fixed.set({shown});
    QCoreApplication::processEvents();
    const QRect open = placeOf(w.line->actionButton());
    w.fixed.set({shown, item(QStringLiteral("offline"), QStringLiteral("Working offline."), StandingItem::Tone::Calm)});
    QCoreApplication::processEvents();
    QCOMPARE(w.line->shownText(), shown.text);
    QCOMPARE(placeOf(w.line->actionButton()), open);
    const QList<QPoint> points{open.center(), placeOf(w.line->previousButton()).center(),
                               placeOf(w.line->nextButton()).center()};
    const QList<QWidget *> under{w.line->actionButton(), w.line->previousButton(), w.line->nextButton()};
    const auto stillUnder = [&](const char *step) {
        QCoreApplication::processEvents();
        for (int i = 0; i < points.size(); ++i)
            QVERIFY2(w.window.childAt(points.at(i)) == under.at(i), step);
    };
    stillUnder("a second came");

    // Turned round and back, pressing the same places.
    QTest::mouseClick(w.window.windowHandle(), Qt::LeftButton, Qt::NoModifier, points.at(2));
    QCOMPARE(w.line->counterText(), QStringLiteral("2 of 2"));
    QCoreApplication::processEvents();
    QCOMPARE(w.window.childAt(points.at(2)), w.line->nextButton());
    QCOMPARE(w.window.childAt(points.at(1)), w.line->previousButton());
    QTest::mouseClick(w.window.windowHandle(), Qt::LeftButton, Qt::NoModifier, points.at(1));
    QCOMPARE(w.line->shownText(), shown.text);
    stillUnder("turned round");

    // Five, the one shown among them (the refusals before it: they need the
    // cashier more); the third's sale changes state, one comes, the first
    // goes: the line stays on its item, counting the others.
    QList<StandingItem> five{item(QStringLiteral("offline"), QStringLiteral("Working offline."), StandingItem::Tone::Calm),
                             closable(QStringLiteral("refused:2"), QStringLiteral("Sale for Nakato Grace: refused.")),
                             closable(QStringLiteral("refused:3"), QStringLiteral("Sale for Auma Ruth: refused.")),
                             item(QStringLiteral("unsure:4"), QStringLiteral("Payment of UGX 1,000: may be recorded.")),
                             shown};
    w.fixed.set(five);
    QCOMPARE(w.line->counterText(), QStringLiteral("4 of 5"));
    stillUnder("five");
    five[2] = item(QStringLiteral("to-check:3"), QStringLiteral("Sale for Auma Ruth: it may already be on the server."));
    w.fixed.set(five);
    QCOMPARE(w.line->counterText(), QStringLiteral("4 of 5"));
    QCOMPARE(w.line->shownText(), shown.text);
    QVERIFY(!w.line->closeButton()->isVisible());
    stillUnder("another changed");
    five.insert(1, closable(QStringLiteral("refused:6"), QStringLiteral("Sale for Mugisha Paul: refused.")));
    w.fixed.set(five);
    QCOMPARE(w.line->counterText(), QStringLiteral("5 of 6"));
    QCOMPARE(w.line->shownText(), shown.text);
    stillUnder("another came");
    five.removeFirst();
    w.fixed.set(five);
    QCOMPARE(w.line->counterText(), QStringLiteral("5 of 5"));
    QCOMPARE(w.line->shownText(), shown.text);
    stillUnder("another went");

    // "Open" still opens the item shown.
    QTest::mouseClick(w.window.windowHandle(), Qt::LeftButton, Qt::NoModifier, points.at(0));
    QCOMPARE(opened, 1);
}

void TestStatusLine::aTextTooLongForItsLinesShowsWholeOnAsk_data()
{
    addDisplayRows();
}

// A text that does not fit its two lines is cut at its end and "Show all"
// opens a panel above the line with every item whole and its buttons.
void TestStatusLine::aTextTooLongForItsLinesShowsWholeOnAsk()
{
    QFETCH(QSize, display);
    Window w(display);
    const QString shortText = QStringLiteral("Working offline: sales are queued and sent when the server can be reached.");
    w.fixed.set({item(QStringLiteral("a"), shortText, StandingItem::Tone::Calm)});
    QCoreApplication::processEvents();
    QVERIFY(!w.line->isTextCut());
    QVERIFY(!w.line->showAllButton()->isVisible());

    // Longer than two lines at any width a till has.
    const QString longest = kLong + u' ' + kLong;
    w.notes.add(longest);
    QTest::mouseClick(w.line->nextButton(), Qt::LeftButton);
    QTRY_VERIFY(w.line->isTextCut());
    QTRY_VERIFY(w.line->showAllButton()->isVisible());
    const QRect page = w.pageRect();
    QTest::mouseClick(w.line->showAllButton(), Qt::LeftButton);
    QWidget *panel = w.line->allPanel();
    QVERIFY(panel && panel->isVisible());
    QStringList texts;
    for (const QLabel *l : panel->findChildren<QLabel *>(QStringLiteral("StatusLinePanelText")))
        texts << l->text();
    QCOMPARE(texts, (QStringList{longest, shortText}));
    // Inside the window, above the line, and the page did not move.
    const QRect panelRect(panel->mapTo(&w.window, QPoint(0, 0)), panel->size());
    QVERIFY(w.window.rect().contains(panelRect));
    QVERIFY(panelRect.bottom() < w.lineRect().top());
    QCOMPARE(w.pageRect(), page);
    // Each text is shown at the height it needs.
    for (const QLabel *l : panel->findChildren<QLabel *>(QStringLiteral("StatusLinePanelText")))
        QVERIFY(l->height() >= l->heightForWidth(l->width()));
    // The closable one closes from the panel too.
    auto *close = panel->findChild<QToolButton *>(QStringLiteral("StatusLinePanelClose"));
    QVERIFY(close);
    QTest::mouseClick(close, Qt::LeftButton);
    QTRY_COMPARE(w.line->count(), 1);
    QTest::keyClick(&w.window, Qt::Key_Escape);
    QTRY_VERIFY(!w.line->allPanel());
}

void TestStatusLine::closedByTheCashierOnlyWhereItMayBe()
{
    Window w(QSize(1024, 700));
    // Two writes told in the same words are two that may have been recorded.
    const QString twice = QStringLiteral("Payment of UGX 100,000 to Kampala Wholesalers: it may have been recorded.");
    w.notes.add(twice);
    w.notes.add(twice);
    QCOMPARE(w.line->count(), 2);
    QCOMPARE(w.line->counterText(), QStringLiteral("1 of 2"));
    QTest::mouseClick(w.line->closeButton(), Qt::LeftButton);
    QCOMPARE(w.notes.texts(), QStringList{twice});
    QTest::mouseClick(w.line->closeButton(), Qt::LeftButton);
    QVERIFY(w.notes.texts().isEmpty());

    w.fixed.set({item(QStringLiteral("a"), QStringLiteral("Working offline."), StandingItem::Tone::Calm)});
    QVERIFY(!w.line->closeButton()->isVisible());
    w.notes.add(QStringLiteral("Expense claim EXP-1 of UGX 5,000: it may have been recorded."));
    QVERIFY(!w.line->closeButton()->isVisible());
    QTest::mouseClick(w.line->nextButton(), Qt::LeftButton);
    QVERIFY(w.line->closeButton()->isVisible());
    QTest::mouseClick(w.line->closeButton(), Qt::LeftButton);
    QCOMPARE(w.line->count(), 1);
    QVERIFY(w.notes.texts().isEmpty());
    QCOMPARE(w.line->shownText(), QStringLiteral("Working offline."));
}

// A dialog drawn over the window covers the page, never the line: what stands
// stays in sight and its buttons in reach.
void TestStatusLine::layersLeaveTheLineInSightAndReach()
{
    Window w(QSize(1024, 700));
    w.notes.add(QStringLiteral("Transfer of 2 Ltr: it may have been recorded."));
    w.notes.add(QStringLiteral("Payment of UGX 1,000 to Nile Breweries: it may have been recorded."));
    auto *dialog = new BarrierDialog(w.page);
    dialog->open();
    QCoreApplication::processEvents();
    QCOMPARE(dialog->geometry(), LayerArea::of(&w.window));
    QVERIFY(!dialog->geometry().intersects(w.lineRect()));
    const QRect dialogBefore = dialog->geometry();
    const QPoint next = w.line->nextButton()->mapTo(&w.window, w.line->nextButton()->rect().center());
    QCOMPARE(w.window.childAt(next), w.line->nextButton());
    QTest::mouseClick(w.window.windowHandle(), Qt::LeftButton, Qt::NoModifier, next);
    QCOMPARE(w.line->counterText(), QStringLiteral("2 of 2"));
    w.notes.add(QStringLiteral("Another."));
    QCOMPARE(dialog->geometry(), dialogBefore);
    dialog->reject();
    delete dialog;
}

QTEST_MAIN(TestStatusLine)
#include "tst_StatusLine.moc"
