/*
 * Drives the toast stack of a live window through its public calls and checks where the cards
 * stand, what they say, how long they last and which widget gets a click. Before each test a new
 * 1200 x 800 window gets its overlay on a hand-moved clock, so time passes for a toast when the
 * test advances that clock and ticks the queue. Toasts go in through CustomNotification or
 * ToastNotifier; the tests read the overlay's queue for state and its cards for layout. A card's
 * target() is the place it is heading for and geometry() the place it has now, shadow included, so
 * checks that depend on a slide retry until it has ended.
 */
#include "Animations.h"
#include "ManualClock.h"
#include "PaintedText.h"
#include "UnderNotice.h"
#include "core/platform/LateOutcome.h"
#include "core/platform/NotificationQueue.h"
#include "ui/shell/CustomNotification.h"
#include "ui/shell/NotificationCard.h"
#include "ui/shell/NotificationOverlay.h"
#include "ui/shell/ToastNotifier.h"
#include "ui/style/Fonts.h"
#include "ui/widgets/BarrierDialog.h"
#include "ui/widgets/ConfirmationDialog.h"
#include "core/platform/StandingBoard.h"
#include "ui/shell/StatusLine.h"
#include "ui/widgets/LayerArea.h"
#include "ui/widgets/SideSheet.h"

#include <QCursor>
#include <QDialog>
#include <QEnterEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

// A header whose close button sits at the right end, as the program's sheets have.
QPushButton *addHeader(QWidget *parent, QVBoxLayout *column)
{
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Expenses"), parent));
    // The stretch takes up the spare width and so pushes the button to the right end, where toasts
    // would cover it.
    row->addStretch(1);
    auto *close = new QPushButton(QStringLiteral("x"), parent);
    close->setObjectName(QStringLiteral("close"));
    close->setFixedSize(36, 36);
    row->addWidget(close);
    column->addLayout(row);
    // Keeps the header row at the top of the column. openLayer() later inserts a body between the
    // row and this stretch, at index 1.
    column->addStretch(1);
    return close;
}

// A sheet whose close button the tests can reach, so that they can compare its place with that of
// the cards.
class HeaderSheet : public SideSheet
{
public:
    explicit HeaderSheet(QWidget *anchor)
        : SideSheet(anchor)
    {
        auto *v = new QVBoxLayout(panel());
        close = addHeader(panel(), v);
        // Called from this constructor because a virtual call made while SideSheet is still being
        // constructed could not reach the panelWidthFor() override below.
        placePanel();
    }
    // Owned by its Qt parent, the panel; it is valid only as long as the sheet lives.
    QPushButton *close = nullptr;

protected:
    // At most 520, or the whole area when that is narrower: 1200 gives 520, 400 gives 400.
    int panelWidthFor(int areaWidth) const override { return std::min(520, areaWidth); }
};

// A dialog card of 1100 by at least 700, which nearly fills the 1200 x 800 test window. That
// brings its close button up to where toasts stand; the test that relies on this checks it against
// kHeaderBand first.
class HeaderCard : public BarrierDialog
{
public:
    explicit HeaderCard(QWidget *anchor)
        : BarrierDialog(anchor)
    {
        setCardWidth(1100);
        card()->setMinimumHeight(700);
        auto *v = new QVBoxLayout;
        body()->addLayout(v);
        // The header's widgets are children of card(), while the layout that places them was added
        // to body().
        close = addHeader(card(), v);
    }
    QPushButton *close = nullptr;
};

// A layer of any kind with a header (a title, a close button at its right end)
// and a body below; `kind` names it as the data rows do.
QWidget *openLayer(const QString &kind, QWidget *window)
{
    if (kind == QLatin1String("side sheet")) {
        auto *sheet = new HeaderSheet(window);
        sheet->open();
        return sheet;
    }
    if (kind == QLatin1String("confirmation")) {
        // This layer is shown with show() and not open(), so raise() is what puts it above the
        // window's other children.
        auto *confirm = new ConfirmationOverlay(QStringLiteral("Clear 366 cached items?"), window);
        confirm->show();
        confirm->raise();
        return confirm;
    }
    // A plain dialog drawn over the window, laid out by a layout of its own.
    auto *dialog = new QDialog(window);
    // Takes away the dialog's own window type, so that it lies inside the window as a child and
    // the geometry set next is in the window's coordinates.
    dialog->setWindowFlags(Qt::Widget);
    dialog->setGeometry(window->rect());
    auto *column = new QVBoxLayout(dialog);
    addHeader(dialog, column);
    auto *body = new QLabel(QStringLiteral("Opening cash UGX 150,000 · Sales UGX 1,254,300"), dialog);
    body->setMinimumHeight(300);
    // Index 0 is the header row and index 1 was the stretch, so the body lands between them and
    // the header stays on top.
    column->insertWidget(1, body);
    dialog->open();
    return dialog;
}

} // namespace

// Qt Test runs init() before and cleanup() after each test, and once per row where a slot of the
// same name ending in _data supplies rows. A test can therefore leave toasts and child widgets
// behind without touching the next one.
class TestNotificationOverlay : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void stackAtTopRightNewestFirst();
    void narrowWindowNarrowsCards();
    void hoverPausesAndShowsWholeMessage();
    void failureIsReadWhole();
    void aWarningIsNeitherRedNorGreenAndReadWhole();
    void cardMovedFromUnderThePointerCountsDownAgain();
    void onlyTopCardShowsProgress();
    void pinAndCloseButtons();
    void retryShowsOnHoverAndRemovesFirst();
    void expiryRemovesCard();
    void cardsStayAboveNewChildren();
    void dialogHandsToastsToItsWindow();
    void modalDialogShowsWindowToasts();
    void toastNotifierForwardsOptions();
    void toastsKeepClearOfAnOpenLayersHeader_data();
    void toastsKeepClearOfAnOpenLayersHeader();
    void toastsKeepClearOfMarkedParts();
    void passingToastLetsClicksThrough();
    void toastsStayOffTheLineThatTellsWhatStands_data();
    void toastsStayOffTheLineThatTellsWhatStands();
    void lateOutcomeShowsItsDocumentWhole_data();
    void lateOutcomeShowsItsDocumentWhole();

private:
    // Sends the enter event straight to the widget, so its effect can be checked on the next line.
    // The real cursor does not move, which matters to a test that also reads QCursor::pos().
    static void hover(QWidget *w)
    {
        const QPointF p(w->width() / 2.0, w->height() / 2.0);
        QEnterEvent e(p, w->mapTo(w->window(), p), w->mapToGlobal(p));
        QApplication::sendEvent(w, &e);
    }
    // The counterpart of hover(). Without it nothing tells the card that the pointer left, since
    // hover() moved no real pointer.
    static void unhover(QWidget *w)
    {
        QEvent e(QEvent::Leave);
        QApplication::sendEvent(w, &e);
    }

    // Declared before the window and so destroyed after it, since the overlay is installed with
    // this clock. It is not set back between tests, so they may count only on time passed, not on
    // an absolute reading.
    ManualClock m_clock;
    std::unique_ptr<QWidget> m_window;
    // A plain pointer got from install(); the tests never delete it.
    NotificationOverlay *m_overlay = nullptr;
};

// The tests count wrapped lines and look for an ellipsis, both of which depend on the font. When a
// check fails here Qt Test runs none of the tests, so nothing gets measured in a fallback font.
void TestNotificationOverlay::initTestCase()
{
    QVERIFY(Fonts::registerFonts());
    QVERIFY(QFontDatabase::families().contains(Fonts::outfitFamily()));
    QVERIFY(Fonts::outfitFamily().startsWith(QStringLiteral("Outfit")));
    QVERIFY(QFontDatabase::families().contains(Fonts::poppinsFamily()));
}

void TestNotificationOverlay::init()
{
    m_window = std::make_unique<QWidget>();
    m_window->resize(1200, 800);
    // A page over the whole window, so there is a sibling beneath the cards as in ordinary use.
    auto *page = new QLabel(QStringLiteral("page"), m_window.get());
    page->setGeometry(0, 0, 1200, 800);
    m_window->show();
    // Later tests send mouse events to the window's handle and ask whether cards are visible, so
    // the window has to be on screen first.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_overlay = NotificationOverlay::install(m_window.get(), m_clock);
    QVERIFY(m_overlay);
}

void TestNotificationOverlay::cleanup()
{
    // Cleared before the window goes, so that no dangling overlay pointer is left until the next
    // init().
    m_overlay = nullptr;
    m_window.reset();
}

void TestNotificationOverlay::stackAtTopRightNewestFirst()
{
    // Six toasts go in, the even ones as errors. The stack holds five, so "note 1", the oldest, is
    // the one dropped, error or not.
    for (int i = 1; i <= 6; ++i)
        CustomNotification::show(m_window.get(), QStringLiteral("note %1").arg(i), 4000, i % 2 == 0);
    QCOMPARE(NotificationOverlay::forWidget(m_window.get()), m_overlay);

    const QList<NotificationCard *> cards = m_overlay->cards();
    QCOMPARE(cards.size(), 5);
    QCOMPARE(cards.first()->accessibleName(), QStringLiteral("note 6"));
    QCOMPARE(cards.last()->accessibleName(), QStringLiteral("note 2"));
    // Walks down the stack: y is where the next card has to begin. QRect::bottom() is top + height
    // - 1, so a card at 20 with height 80 has bottom() 99, and the + 1 gives its true lower edge,
    // 100. The same holds for right().
    int y = NotificationOverlay::kMargin;
    for (NotificationCard *c : cards) {
        QVERIFY(c->isVisible());
        QCOMPARE(c->target().width(), 420);
        QCOMPARE(c->target().right() + 1, 1200 - NotificationOverlay::kMargin);
        QCOMPARE(c->target().top(), y);
        y = c->target().bottom() + 1 + NotificationOverlay::kSpacing;
    }
    // The removed sixth card is gone from the window.
    QTRY_COMPARE(m_window->findChildren<NotificationCard *>().size(), 5);
}

void TestNotificationOverlay::narrowWindowNarrowsCards()
{
    CustomNotification::show(m_window.get(), QStringLiteral("narrow"));
    m_window->resize(500, 600);
    // The resize reaches the overlay through events, hence the retry. In a window 500 wide the
    // card spans all but 16 on each side, so it is 468 wide, more than the 420 it has in a wide
    // window.
    QTRY_COMPARE(m_overlay->cards().first()->target().width(), 500 - 32);
    QCOMPARE(m_overlay->cards().first()->target().left(), 16);
}

void TestNotificationOverlay::hoverPausesAndShowsWholeMessage()
{
    const QString longText = QStringLiteral("The server could not post this invoice because the item stock is not "
                                            "enough in the selected warehouse; please check the stock levels, adjust "
                                            "the quantities and try again in a little while.");
    const quint64 id = CustomNotification::show(m_window.get(), longText, 5000, false);
    NotificationCard *card = m_overlay->card(id);
    QVERIFY(card);
    // Kept to compare with after the pointer leaves: the card has to fold back to exactly these
    // two lines.
    const QStringList shortLines = card->messageLines();
    QCOMPARE(shortLines.size(), 2);
    QVERIFY(shortLines.last().endsWith(QStringLiteral("…")));
    QVERIFY(card->showsProgressBar());
    const int shortHeight = card->target().height();

    // Three of the five seconds are used up before the pointer comes, so a countdown that merely
    // resumed could be told from one that starts over.
    m_clock.advance(3s);
    m_overlay->queue().tick();
    hover(card);
    QVERIFY(card->isHovered());
    QVERIFY(m_overlay->queue().find(id)->isPaused);
    QVERIFY(card->showsPausedBadge());
    QVERIFY(!card->showsProgressBar());
    QVERIFY(card->messageLines().size() > 2);
    QVERIFY(card->target().height() > shortHeight);

    // Thirteen seconds in all, well past the five the toast was given: only the pause keeps it in
    // the queue.
    m_clock.advance(10s);
    m_overlay->queue().tick();
    QVERIFY(m_overlay->card(id));

    unhover(card);
    QVERIFY(!m_overlay->queue().find(id)->isPaused);
    // Progress is the share of time left. Resuming would give 2 s of 5 s, or 0.4; 1.0 shows that
    // leaving the card starts the countdown afresh.
    QCOMPARE(m_overlay->queue().find(id)->progress, 1.0);
    QCOMPARE(card->messageLines(), shortLines);
}

void TestNotificationOverlay::failureIsReadWhole()
{
    const QString message = QStringLiteral("Server error: 500 Insufficient stock for item Brookside Fresh Milk 500ml in "
                                           "warehouse Stores - NX. The sale was kept in Held sales.");
    const quint64 id = CustomNotification::show(m_window.get(), message, 5000, true, true);
    NotificationCard *card = m_overlay->card(id);
    QVERIFY(card);
    // Nothing hovers here: a sticky error unfolds by itself, unlike the passing toast that needs
    // the pointer to show more than two lines.
    QVERIFY(!card->isHovered());
    const QStringList lines = card->messageLines();
    QVERIFY2(lines.size() > 2, qPrintable(lines.join(u'|')));
    // Joining wrapped lines may double a space at a break; simplified() undoes that. The message
    // has single spaces only, so equality means no word was lost or cut.
    QCOMPARE(lines.join(u' ').simplified(), message);
}

// What waits for a check where nothing is known to have failed (a sync whose
// post got a gateway's page) is a warning: named so, not an error, read whole.
void TestNotificationOverlay::aWarningIsNeitherRedNorGreenAndReadWhole()
{
    const QString message = QStringLiteral("The server's gateway answered 504 Gateway Time-out. 1 sale may already be "
                                           "on the server and waits for a check: see Pending Transactions.");
    ToastNotifier notifier(m_window.get());
    // The key is shared with the progress toast sent further down, which is what makes the count
    // of two at the end meaningful.
    notifier.warning(message, 8000, QStringLiteral("pending-sync"));
    const auto &list = m_overlay->queue().notifications();
    QCOMPARE(list.size(), 1);
    QVERIFY(list.at(0).isWarning && !list.at(0).isError && !list.at(0).isCalm && !list.at(0).inProgress);
    NotificationCard *card = m_overlay->card(list.at(0).id);
    QVERIFY(card);
    QCOMPARE(card->kindText(), QStringLiteral("WARNING"));
    QCOMPARE(card->messageLines().join(u' ').simplified(), message);
    // The run's next step does not take its place: what it says still holds.
    notifier.progress(QStringLiteral("Syncing pending transactions..."), QStringLiteral("pending-sync"));
    QCOMPARE(m_overlay->queue().notifications().size(), 2);
}

// A card that slides or moves away from under a still pointer gets no leave
// event: it must not stay paused.
void TestNotificationOverlay::cardMovedFromUnderThePointerCountsDownAgain()
{
    const quint64 first = CustomNotification::show(m_window.get(), QStringLiteral("Fetching items from server..."), 4000, false);
    NotificationCard *card = m_overlay->card(first);
    QTRY_VERIFY(card->isVisible());
    // The real cursor is moved as well as the enter event sent, because the check below asks
    // whether QCursor::pos() still lies on the card.
    QCursor::setPos(card->mapToGlobal(QPoint(card->width() / 2, 20)));
    hover(card);
    QVERIFY(m_overlay->queue().find(first)->isPaused);
    // A newer toast takes the top: the first moves down, out from under the pointer.
    CustomNotification::show(m_window.get(), QStringLiteral("Loaded 366 items"), 4000, false);
    // geometry() is in the parent's coordinates, so the global cursor position is mapped to the
    // parent and not to the card. The wait ends once the slide has carried the card off that
    // point.
    QTRY_VERIFY(!card->geometry().contains(card->parentWidget()->mapFromGlobal(QCursor::pos())));
    // No leave event was sent by the test, so the hover can have ended only because the move
    // itself was noticed.
    QVERIFY(!card->isHovered());
    QVERIFY(!m_overlay->queue().find(first)->isPaused);
}

void TestNotificationOverlay::onlyTopCardShowsProgress()
{
    const quint64 older = CustomNotification::show(m_window.get(), QStringLiteral("older"));
    // Given 2 s, half of what the older toast gets by default, so that it runs out first and
    // leaves the older one on top.
    const quint64 newer = CustomNotification::show(m_window.get(), QStringLiteral("newer"), 2000, false);
    QVERIFY(m_overlay->card(newer)->showsProgressBar());
    QVERIFY(!m_overlay->card(older)->showsProgressBar());
    // The lower card counts down all the same.
    m_clock.advance(2s);
    m_overlay->queue().tick();
    QVERIFY(!m_overlay->card(newer));
    QVERIFY(m_overlay->card(older)->showsProgressBar());
    // The default time is 4 s and 2 s have passed, so half is left. Had the lower card waited for
    // its turn, this would be 1.0.
    QCOMPARE(m_overlay->queue().find(older)->progress, 0.5);
}

void TestNotificationOverlay::pinAndCloseButtons()
{
    const quint64 id = CustomNotification::show(m_window.get(), QStringLiteral("pin me"), 1000);
    NotificationCard *card = m_overlay->card(id);
    hover(card);
    // The button rectangles are in the card's own coordinates, so they fit a click sent to the
    // card directly.
    QTest::mouseClick(card, Qt::LeftButton, {}, card->pinButtonRect().center());
    QVERIFY(m_overlay->queue().find(id)->isSticky);
    QVERIFY(!card->showsProgressBar());
    unhover(card);
    // A minute is far beyond the toast's one second, and the pointer has left, so it is the pin
    // alone that holds it.
    m_clock.advance(1min);
    m_overlay->queue().tick();
    QVERIFY(m_overlay->card(id));

    QVERIFY(CustomNotification::togglePin(m_window.get(), id));
    QVERIFY(!m_overlay->queue().find(id)->isSticky);
    // An id that is not in the queue changes nothing and is answered with false.
    QVERIFY(!CustomNotification::togglePin(m_window.get(), id + 999));

    QTest::mouseClick(card, Qt::LeftButton, {}, card->closeButtonRect().center());
    QVERIFY(!m_overlay->queue().find(id));
    QVERIFY(!m_overlay->card(id));
}

void TestNotificationOverlay::retryShowsOnHoverAndRemovesFirst()
{
    // Starts as true so that the later check fails also when the action never ran. The action sets
    // it to whether the toast was still queued at that moment: it must already be gone.
    bool present = true;
    int runs = 0;
    quint64 id = 0;
    // The action captures id by reference because show() returns the id only after the lambda was
    // made; a copy would hold 0 and the lookup would prove nothing.
    id = CustomNotification::show(m_window.get(), QStringLiteral("Sync failed"), 4000, true, true, [&] {
        ++runs;
        present = m_overlay->queue().find(id) != nullptr;
    });
    NotificationCard *card = m_overlay->card(id);
    QVERIFY(!card->showsRetry());
    // Until the pointer is on the card the button has no rectangle at all, so there is nothing to
    // click by accident.
    QVERIFY(card->retryButtonRect().isNull());
    hover(card);
    QVERIFY(card->showsRetry());
    QVERIFY(!card->showsPausedBadge()); // sticky: not paused
    QTest::mouseClick(card, Qt::LeftButton, {}, card->retryButtonRect().center());
    QCOMPARE(runs, 1);
    QVERIFY(!present);
    QVERIFY(m_overlay->queue().isEmpty());

    // A toast without an action never offers it.
    const quint64 plain = CustomNotification::show(m_window.get(), QStringLiteral("plain"));
    hover(m_overlay->card(plain));
    QVERIFY(!m_overlay->card(plain)->showsRetry());
}

void TestNotificationOverlay::expiryRemovesCard()
{
    // A duration of 0 does not mean for ever: the card is shown, and it is gone at the tick 50 ms
    // later.
    const quint64 id = CustomNotification::show(m_window.get(), QStringLiteral("bye"), 0, false);
    QVERIFY(m_overlay->card(id));
    m_clock.advance(50ms);
    m_overlay->queue().tick();
    QVERIFY(!m_overlay->card(id));
    // The overlay drops the card from its list at once, but the widget itself may live a little
    // longer, hence the retry.
    QTRY_VERIFY(m_window->findChildren<NotificationCard *>().isEmpty());

    // A new toast right after the last one went still shows.
    const quint64 next = CustomNotification::show(m_window.get(), QStringLiteral("again"));
    QVERIFY(m_overlay->card(next)->isVisible());
}

void TestNotificationOverlay::cardsStayAboveNewChildren()
{
    const quint64 id = CustomNotification::show(m_window.get(), QStringLiteral("on top"), 4000, true, true);
    // Qt stacks a child made later above its siblings, so without the overlay putting itself back
    // on top this page would cover the card.
    auto *late = new QLabel(QStringLiteral("a page shown later"), m_window.get());
    late->setGeometry(0, 0, 1200, 800);
    late->show();
    // Lets the overlay see the events of the new child before the places are checked.
    QCoreApplication::processEvents();
    NotificationCard *card = m_overlay->card(id);
    const QRect target = card->target();
    QTRY_COMPARE(card->geometry().left(), target.left() - NotificationCard::kShadow); // entrance finished
    // Beside its buttons, between the cards and outside them the page still gets the clicks.
    QCOMPARE(m_window->childAt(target.center()), late);
    QCOMPARE(m_window->childAt(QPoint(100, 100)), late);
    // Its buttons stand above the page shown later.
    const QPoint close = card->mapTo(m_window.get(), card->closeButtonRect().center());
    QVERIFY(m_window->childAt(close) != late);
    // Sent to the native window and not to the card, so Qt finds the widget under the point as it
    // would for a real click.
    QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, {}, close);
    QVERIFY(!m_overlay->card(id));
}

void TestNotificationOverlay::dialogHandsToastsToItsWindow()
{
    auto *dialog = new QDialog(m_window.get());
    dialog->resize(600, 400);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    // Shown before the other toast, so that the order after the handover can be checked: the newer
    // one has to come first though it arrives from another overlay.
    const quint64 main = CustomNotification::show(m_window.get(), QStringLiteral("main"));
    const quint64 saved = CustomNotification::show(dialog, QStringLiteral("Company updated successfully!"), 8000, false);
    NotificationOverlay *dialogOverlay = NotificationOverlay::forWidget(dialog);
    QVERIFY(dialogOverlay != m_overlay);
    QVERIFY(dialogOverlay->card(saved));

    dialog->close();
    // Closing moves the toasts rather than copying them. The id stays the same too, so whoever
    // kept it can still find the toast in the window's overlay.
    QVERIFY(dialogOverlay->queue().isEmpty());
    QVERIFY(m_overlay->card(saved));
    QCOMPARE(m_overlay->cards().first(), m_overlay->card(saved));
    QCOMPARE(m_overlay->cards().last(), m_overlay->card(main));
    // It counts on: the dialog's overlay runs on the window's clock.
    m_clock.advance(7s);
    m_overlay->queue().tick();
    QVERIFY(m_overlay->card(saved));
    m_clock.advance(1s);
    m_overlay->queue().tick();
    QVERIFY(!m_overlay->card(saved));
    delete dialog;
}

void TestNotificationOverlay::modalDialogShowsWindowToasts()
{
    // Services report through the main window; while a modal dialog covers
    // it, their toasts show over the dialog.
    auto *dialog = new QDialog(m_window.get());
    dialog->resize(600, 400);
    // open() makes the dialog modal, which show() in the test above does not; that is what sends
    // the window's toasts to it.
    dialog->open();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QCOMPARE(QApplication::activeModalWidget(), dialog);

    ToastNotifier notifier(m_window.get());
    // The notifier was made for the main window, yet the toast lands in the dialog's overlay and
    // the window's queue stays empty.
    notifier.error(QStringLiteral("Failed to update"));
    NotificationOverlay *dialogOverlay = NotificationOverlay::forWidget(dialog);
    QCOMPARE(dialogOverlay->queue().notifications().size(), 1);
    QVERIFY(m_overlay->queue().isEmpty());

    dialog->close();
    QCOMPARE(m_overlay->queue().notifications().size(), 1);
    QCOMPARE(m_overlay->queue().notifications().first().message, QStringLiteral("Failed to update"));
    // With no modal dialog left, the same notifier reaches the window again, so the target is
    // chosen at each call and not when the notifier is made.
    notifier.success(QStringLiteral("after"));
    QCOMPARE(m_overlay->queue().notifications().size(), 2);
    delete dialog;
}

void TestNotificationOverlay::toastNotifierForwardsOptions()
{
    ToastNotifier none;
    none.error(QStringLiteral("nowhere")); // no window: nothing happens

    ToastNotifier notifier(m_window.get());
    notifier.success(QStringLiteral("Saved"), 2000);
    // Nothing in these options says error, yet the toast is expected as one: an error is what
    // plain options give.
    Notifier::Options o;
    o.sticky = true;
    o.onRetry = [] {};
    notifier.show(QStringLiteral("Posting failed"), o);

    // The newest comes first, so the failed posting is at 0 and the earlier success at 1.
    const auto &list = m_overlay->queue().notifications();
    QCOMPARE(list.size(), 2);
    QCOMPARE(list.at(0).message, QStringLiteral("Posting failed"));
    QVERIFY(list.at(0).isError && list.at(0).isSticky && list.at(0).hasRetry());
    QCOMPARE(list.at(1).message, QStringLiteral("Saved"));
    QVERIFY(!list.at(1).isError);
    QCOMPARE(list.at(1).durationMs, 2000);
}


void TestNotificationOverlay::toastsKeepClearOfAnOpenLayersHeader_data()
{
    QTest::addColumn<bool>("sheet");
    QTest::addColumn<bool>("toastFirst");
    QTest::newRow("side sheet, toasts shown while it is open") << true << false;
    QTest::newRow("side sheet opened under toasts already shown") << true << true;
    QTest::newRow("full-window dialog card") << false << false;
}

void TestNotificationOverlay::toastsKeepClearOfAnOpenLayersHeader()
{
    QFETCH(bool, sheet);
    QFETCH(bool, toastFirst);
    // Called either before or after the layer opens, as the row asks, so both ways to the same
    // layout are covered.
    const auto toasts = [this] {
        CustomNotification::show(m_window.get(), QStringLiteral("Loaded 12 entries"), 4000);
        CustomNotification::show(m_window.get(), QStringLiteral("Expense claim saved"), 4000);
    };
    if (toastFirst)
        toasts();
    QDialog *layer = nullptr;
    QPushButton *close = nullptr;
    if (sheet) {
        auto *s = new HeaderSheet(m_window.get());
        layer = s;
        close = s->close;
    } else {
        auto *c = new HeaderCard(m_window.get());
        layer = c;
        close = c->close;
    }
    layer->open();
    QTRY_VERIFY(!Animations::running(layer)); // opened
    if (!toastFirst)
        toasts();
    // Mapped to the window's coordinates, the ones target() uses, so that the two rectangles can
    // be compared.
    const QRect closeRect(close->mapTo(m_window.get(), QPoint(0, 0)), close->size());
    // Makes sure the button really lies in the band toasts have to avoid. If it stood lower, the
    // checks below could pass without the overlay doing anything.
    QVERIFY(closeRect.top() < NotificationOverlay::kHeaderBand);
    // An empty stack counts as not clear, otherwise the check would hold when no card was shown at
    // all.
    const auto clear = [&] {
        for (NotificationCard *c : m_overlay->cards())
            if (c->target().intersects(closeRect))
                return false;
        return !m_overlay->cards().isEmpty();
    };
    QTRY_VERIFY(clear());
    // The cards keep their place at the right edge: they give way to the header by moving down,
    // not sideways.
    QCOMPARE(m_overlay->cards().first()->target().right() + 1, 1200 - NotificationOverlay::kMargin);
    // The header's button is the one under the pointer.
    QTRY_COMPARE(m_window->childAt(closeRect.center()), close);

    // Closed, the toasts go back to the window's top.
    layer->reject();
    QTRY_COMPARE(m_overlay->cards().first()->target().top(), NotificationOverlay::kMargin);
    delete layer;
}
// A title bar across the top and a cart column on the right, marked: the
// stack stands below the one and left of the other, until a layer covers both.
void TestNotificationOverlay::toastsKeepClearOfMarkedParts()
{
    auto *bar = new QWidget(m_window.get());
    bar->setGeometry(0, 0, 1200, 48);
    auto *cart = new QWidget(m_window.get());
    // Spans 760 to 1192 across, right where the cards would stand by default.
    cart->setGeometry(760, 56, 432, 736);
    NotificationOverlay::keepClear(bar);
    NotificationOverlay::keepClear(cart);
    bar->show();
    // A marked part that appears (or is laid out) after a toast moves it.
    cart->hide();
    // The cart is hidden at this point and so takes no room: the card stands at the window's right
    // edge.
    CustomNotification::show(m_window.get(), QStringLiteral("Fetching items from server..."), 4000, false);
    QCOMPARE(m_overlay->cards().first()->target().right() + 1, 1200 - NotificationOverlay::kMargin);
    cart->show();
    QTRY_COMPARE(m_overlay->cards().first()->target().right() + 1, 760 - NotificationOverlay::kMargin);
    for (int i = 0; i < 2; ++i)
        CustomNotification::show(m_window.get(), QStringLiteral("Brookside Fresh Milk 500ml added to cart"), 4000, false);
    const QList<NotificationCard *> cards = m_overlay->cards();
    QCOMPARE(cards.size(), 3);
    // The bar ends at 48 and the margin is counted from there, not from the window's top.
    QCOMPARE(cards.first()->target().top(), 48 + NotificationOverlay::kMargin);
    for (NotificationCard *c : cards) {
        QCOMPARE(c->target().width(), 420);
        QCOMPARE(c->target().right() + 1, 760 - NotificationOverlay::kMargin);
        QVERIFY(!c->target().intersects(bar->geometry()));
        QVERIFY(!c->target().intersects(cart->geometry()));
    }
    // Too little room left of the column for a whole card: the cards narrow to it.
    m_window->resize(1000, 800);
    bar->setGeometry(0, 0, 1000, 48);
    cart->setGeometry(420, 56, 490, 736);
    CustomNotification::show(m_window.get(), QStringLiteral("one more"), 4000, false);
    QCOMPARE(m_overlay->cards().first()->target().left(), NotificationOverlay::kMargin);
    QCOMPARE(m_overlay->cards().first()->target().right() + 1, 420 - NotificationOverlay::kMargin);

    auto *layer = new HeaderCard(m_window.get());
    layer->open();
    // The layer covers the cart, so the cart no longer holds the cards back and they return to the
    // right edge of the window, now 1000 wide.
    QTRY_COMPARE(m_overlay->cards().first()->target().right() + 1, 1000 - NotificationOverlay::kMargin);
    // Above the layer, not under its card, and still below the title bar.
    NotificationCard *top = m_overlay->cards().first();
    // Tests at the pin button because the rest of a card lets the mouse through and would report
    // the layer even when the card is on top. No widget at that point counts as a failure too.
    const auto onTop = [&] {
        QWidget *hit = m_window->childAt(top->mapTo(m_window.get(), top->pinButtonRect().center()));
        return hit && hit != layer && !layer->isAncestorOf(hit);
    };
    QTRY_VERIFY(onTop());
    QVERIFY(top->target().top() > bar->geometry().bottom());
    layer->reject();
    delete layer;
    // With the layer gone the cart is in sight again, and the cards go back to its left side.
    QTRY_COMPARE(m_overlay->cards().first()->target().right() + 1, 420 - NotificationOverlay::kMargin);
}

// A toast that counts down stands where it stands, over whatever is there: a
// click beside its buttons reaches what lies under it, even while the pointer
// resting on the toast holds its countdown; its own buttons still answer.
void TestNotificationOverlay::passingToastLetsClicksThrough()
{
    auto *under = new QPushButton(QStringLiteral("Sugar 1kg"), m_window.get());
    // Covers 700 to 1200 across and the top 300, so it lies beneath the whole card.
    under->setGeometry(1200 - 500, 0, 500, 300);
    under->show();
    int clicks = 0;
    connect(under, &QPushButton::clicked, this, [&clicks] { ++clicks; });
    const quint64 id = CustomNotification::show(m_window.get(), QStringLiteral("No pending transactions to sync"), 4000, false);
    NotificationCard *card = m_overlay->card(id);
    QVERIFY(card);
    QTRY_COMPARE(card->geometry().left(), card->target().left() - NotificationCard::kShadow); // slid in
    QWindow *window = m_window->windowHandle();
    // A quarter of the width left of the middle, 105 for a card of 420: on the card, but away from
    // its buttons.
    const QPoint onText = card->target().center() - QPoint(card->target().width() / 4, 0);
    QVERIFY(under->geometry().contains(onText));

    QTest::mouseMove(window, onText);
    // Here the hover comes from a mouse move on the window, not from an event sent to the card,
    // which itself lets the mouse through beside its buttons.
    QTRY_VERIFY(card->isHovered());
    QVERIFY(m_overlay->queue().find(id)->isPaused);
    QTest::mouseClick(window, Qt::LeftButton, {}, onText);
    QCOMPARE(clicks, 1);
    // The click went to the button beneath and did nothing to the toast.
    QVERIFY(m_overlay->card(id));

    const QPoint pin = card->mapTo(m_window.get(), card->pinButtonRect().center());
    QTest::mouseMove(window, pin);
    QTest::mouseClick(window, Qt::LeftButton, {}, pin);
    QVERIFY(m_overlay->queue().find(id)->isSticky);
    // Still one: a click on the card's own button must not also reach the button beneath.
    QCOMPARE(clicks, 1);

    // The pointer gone from the card, the card knows.
    QTest::mouseMove(window, QPoint(40, 700));
    QTRY_VERIFY(!card->isHovered());
    const QPoint close = card->mapTo(m_window.get(), card->closeButtonRect().center());
    QTest::mouseMove(window, close);
    QTest::mouseClick(window, Qt::LeftButton, {}, close);
    QVERIFY(!m_overlay->queue().find(id));
    QCOMPARE(clicks, 1);
}

void TestNotificationOverlay::toastsStayOffTheLineThatTellsWhatStands_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("no layer") << QString();
    // The strings serve both as row names and as the kind that openLayer() looks for; one it does
    // not know would quietly open the plain dialog.
    for (const char *kind : {"side sheet", "plain dialog", "confirmation"})
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

// The window's line along its bottom edge stays in sight: no toast lies over
// it, however many stack up, pinned or not, and a layer opened over the
// window covers all of it but that line.
void TestNotificationOverlay::toastsStayOffTheLineThatTellsWhatStands()
{
    QFETCH(QString, kind);
    m_window->resize(973, 665);
    StandingBoard board;
    auto *line = new StatusLine(board, m_window.get());
    line->setGeometry(0, m_window->height() - StatusLine::kHeight, m_window->width(), StatusLine::kHeight);
    line->show();
    QWidget *layer = kind.isEmpty() ? nullptr : openLayer(kind, m_window.get());
    if (layer) {
        QTRY_VERIFY(!Animations::running(layer));
        // The program's layers cover the window but its line.
        if (kind != QLatin1String("plain dialog"))
            QCOMPARE(QRect(layer->mapTo(m_window.get(), QPoint(0, 0)), layer->size()), LayerArea::of(m_window.get()));
    }
    // Ends in a space so that repeated() joins the sentences properly.
    const QString long_ = QStringLiteral("The payment of UGX 176,699.60 to Brookside Dairies Uganda Limited for "
                                         "ACC-PINV-2026-00012 could not be taken: the server refused it. ");
    // Mixes heights and kinds: i = 0, 2 and 4 give the text once and pinned, i = 1 and 3 give it
    // twice and unpinned. All are errors.
    for (int i = 0; i < 5; ++i)
        CustomNotification::show(m_window.get(), long_.repeated(i % 2 + 1), 4000, true, i % 2 == 0);
    const QRect floor(line->pos(), line->size());
    QTRY_COMPARE(m_overlay->cards().size(), 5);
    // The newest first; those that find no room above the line wait out of
    // sight, counting down, until the ones above them go.
    QTRY_VERIFY(m_overlay->cards().constFirst()->isVisible());
    int shown = 0;
    for (NotificationCard *c : m_overlay->cards()) {
        // A card waiting for room has no place on screen, so only the visible ones are held to the
        // rule.
        if (!c->isVisible())
            continue;
        ++shown;
        QTRY_COMPARE(c->geometry().left(), c->target().left() - NotificationCard::kShadow); // slid in
        QVERIFY2(!c->target().intersects(floor),
                 qPrintable(QStringLiteral("card %1..%2, line from %3").arg(c->target().top()).arg(c->target().bottom()).arg(floor.top())));
    }
    // Guards the loop above, which would pass without checking anything if every card were hidden.
    QVERIFY(shown >= 2);
    // As the first go, the others come into sight.
    const quint64 last = m_overlay->cards().constLast()->id();
    // Relies on remove() taking the card out of cards() at once; if that were put off, this loop
    // would not end.
    while (m_overlay->cards().size() > 1)
        m_overlay->queue().remove(m_overlay->cards().constFirst()->id());
    QTRY_VERIFY(m_overlay->card(last)->isVisible());
    // Null in the row without a layer, which delete allows.
    delete layer;
    // The line was built on the local board, so it is deleted while the board still exists. Left
    // to cleanup(), it would outlive it.
    delete line;
}

void TestNotificationOverlay::lateOutcomeShowsItsDocumentWhole_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<bool>("recorded");
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("document");
    const QString purchase = QStringLiteral("The purchase from Brookside Dairies Uganda Limited of UGX 1,254,300.50");
    const QString payment = QStringLiteral("The payment of UGX 176,699.60 to Brookside Dairies Uganda Limited for "
                                           "ACC-PINV-2026-00012");
    // Each window is 95 % of the size in its row name: 1024 x 700 gives 973 x 665, and 1600 x 1000
    // gives 1520 x 950. Two sizes with three outcomes each make six rows.
    for (const auto &[name, size] : {std::pair{"1024 x 700", QSize(973, 665)}, std::pair{"1600 x 1000", QSize(1520, 950)}}) {
        QTest::addRow("%s, purchase recorded", name) << size << true << purchase << QStringLiteral("ACC-PINV-2026-00012");
        QTest::addRow("%s, payment recorded", name) << size << true << payment << QStringLiteral("ACC-PAY-2026-00034");
        // In this row the document column holds the advice to be told, not a document's name; the
        // name to look for is the invoice within the payment text.
        QTest::addRow("%s, payment not recorded", name)
            << size << false << payment
            << QStringLiteral("The server did not answer in time. The payment may have been recorded: check the "
                              "supplier statement before paying again.");
    }
}

// What became of a write whose screen closed is told naming its document: the
// name is painted whole, on one line, inside the card, at either size.
void TestNotificationOverlay::lateOutcomeShowsItsDocumentWhole()
{
    QFETCH(QSize, window);
    QFETCH(bool, recorded);
    QFETCH(QString, what);
    QFETCH(QString, document);
    m_window->resize(window);
    auto *page = new QWidget(m_window.get());
    page->setGeometry(m_window->rect());
    (new QVBoxLayout(page))->addWidget(new QLabel(QStringLiteral("Search items"), page));
    page->show();
    ToastNotifier notifier(m_window.get());
    // Its maker is the one at the till when the answer comes.
    notifier.untilClosed().setUser(QStringLiteral("cashier@shop.test"));
    // The second argument names the document only when the write was recorded. The third is passed
    // either way, and in the other case carries the advice.
    LateOutcome::Write(notifier, what).told(recorded, recorded ? document : QString(), document);
    QCOMPARE(m_overlay->cards().size(), 1);
    NotificationCard *card = m_overlay->cards().first();
    // The card is measured and painted after its slide, when it has its final size.
    QTRY_COMPARE(card->geometry().left(), card->target().left() - NotificationCard::kShadow); // slid in
    QVERIFY(!card->isHovered());

    // A paint device as large as the card that keeps each piece of text drawn with its rectangle,
    // so the test sees what is painted and not just what the card was given.
    PaintedTexts painted(card->size());
    card->render(&painted);
    // The widget is larger than the visible card by the shadow on every side, so text in that rim
    // would already be outside the card.
    const QRectF inside = QRectF(card->rect()).adjusted(NotificationCard::kShadow, NotificationCard::kShadow,
                                                        -NotificationCard::kShadow, -NotificationCard::kShadow);
    // Every line painted stands inside the card, and together they say it all.
    QStringList lines;
    for (const PaintedItem &run : std::as_const(painted.runs)) {
        QVERIFY2(inside.contains(run.rect), qPrintable(run.text));
        lines.append(run.text);
    }
    // A sentence may wrap anywhere between words, so the lines are joined before looking for it.
    const QString said = lines.join(u' ').simplified();
    QVERIFY2(said.contains(what.simplified()), qPrintable(said));
    // 0x2026 is the ellipsis, the mark of a text that was cut short.
    QVERIFY2(!said.contains(QChar(0x2026)), qPrintable(said));
    // The names stand whole on a line of their own making.
    const QString name = recorded ? document : QStringLiteral("ACC-PINV-2026-00012");
    // Looks within single runs: a name broken over two lines would be in none of them, even though
    // all its parts were painted.
    QVERIFY2(!painted.runsWith(name).isEmpty(), qPrintable(lines.join(u'|')));
    if (recorded)
        QVERIFY2(said.endsWith(QStringLiteral(" was recorded as ") + document + u'.'), qPrintable(said));
}

// Makes the application object that widgets need and runs the tests. The moc file is included
// below because the Q_OBJECT class is declared in this source and not in a header.
QTEST_MAIN(TestNotificationOverlay)
#include "tst_NotificationOverlay.moc"
