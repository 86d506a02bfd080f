// What stands on the till (it works offline, a sale waits for a check, a
// sending was not recorded, a queued sale was refused, a sale was parked, a
// write may have been recorded) in the window's own place: the page and the
// dialogs over it never move when it comes, changes or goes, nothing of them
// lies under it, and what it says follows the state of the sales it names.
#include "PosTestEnv.h"
#include "SaleTestEnv.h"
#include "TestDisplays.h"
#include "core/pos/HeldSales.h"
#include "core/pos/PendingQueue.h"
#include "core/pos/PendingTransaction.h"
#include "core/pos/PosState.h"
#include "core/pos/SaleStanding.h"
#include "ui/app/MainWindow.h"
#include "ui/pos/HeldTransactionsDialog.h"
#include "ui/pos/ItemGridView.h"
#include "ui/pos/PendingTransactionsDialog.h"
#include "ui/pos/SaleButtons.h"
#include "ui/pos/SaleCompletion.h"
#include "ui/pos/SupermarketPOS.h"
#include "ui/print/PrintDialogSeam.h"
#include "ui/shell/CustomPosAppBar.h"
#include "ui/shell/StatusLine.h"
#include "ui/widgets/LayerArea.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>
#include <qcorotask.h>

namespace {

enum class Kind { Offline, ToCheck, NotRecorded, Refused, Parked, Unsure };

struct DeclinedPrint final : PrintDialogSeam
{
    QCoro::Task<bool> choosePrinter(QPrinter &, QPointer<QWidget>) override { co_return false; }
};

// The program's window at a display's size: the title bar and the selling page
// above the line that tells what stands.
struct Till : PosTestEnv
{
    DeclinedPrint declined;
    MainWindow window;
    CustomPosAppBar *bar = nullptr;
    SupermarketPOS *screen = nullptr;
    StatusLine *line = nullptr;
    int next = 0;

    explicit Till(QSize display)
    {
        auto *content = new QWidget;
        auto *col = new QVBoxLayout(content);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
        bar = new CustomPosAppBar(ctx, [](const QString &) {}, content);
        screen = new SupermarketPOS(ctx, content);
        screen->sales()->setPrintDialog(&declined);
        col->addWidget(bar);
        col->addWidget(screen, 1);
        window.setContent(content);
        line = new StatusLine(notifier.standing());
        window.setStatusLine(line);
        window.setMinimumSize(0, 0);
        window.resize(MainWindow::windowPixelsFor(display));
        window.show();
    }
    ~Till() { window.setContent(nullptr); }

    bool settled()
    {
        return QTest::qWaitFor([this] { return !screen->state().items().isEmpty() && !screen->isLoading(); }, 15000)
            && QTest::qWaitFor([this] { return pendingQueue->isIdle(); }, 15000);
    }

    QString queue(QJsonObject record)
    {
        const QString id = record.value(QLatin1String("pendingId")).toString();
        const std::optional<QJsonObject> queued = QCoro::waitFor(pendingQueue->saveToPendingTransactions(std::move(record)));
        return queued ? id : QString();
    }
    QString newId() { return QStringLiteral("17684676%1").arg(10000 + ++next); }

    // Makes one more of `kind` stand; false when it could not be set up.
    bool come(Kind kind)
    {
        switch (kind) {
        case Kind::Offline:
            probe.reachability().report(false);
            // What it says changes with each sale that waits for the line.
            return !queue(SaleTest::queuedSale(newId())).isEmpty();
        case Kind::ToCheck:
            return !queue(PendingTransaction::markedMayBeRecorded(
                              SaleTest::queuedSale(newId()), QString::fromLatin1(PendingTransaction::kUnsettledPost),
                              clock.nowMs()))
                        .isEmpty();
        case Kind::NotRecorded:
            return !queue(PendingTransaction::markedMayBeRecorded(
                              SaleTest::queuedSale(newId()), QString::fromLatin1(PendingTransaction::kAcceptedNotRecorded),
                              clock.nowMs()))
                        .isEmpty();
        case Kind::Refused: {
            const QString id = queue(SaleTest::queuedSale(newId()));
            QJsonObject failed = *pendingQueue->record(id);
            failed.insert(QStringLiteral("state"), QStringLiteral("failed"));
            failed.insert(QStringLiteral("error"), QStringLiteral("Exception: Stock of the item is not enough"));
            failed.insert(QStringLiteral("retry_count"), 1);
            return QCoro::waitFor(pendingQueue->updateTransactionInPrefs(failed));
        }
        case Kind::Parked: {
            HeldTransaction held;
            held.total = 10000;
            held.customer = SaleTest::customer(QStringLiteral("Nakato Grace"));
            held.error = QStringLiteral("Stock of the item is not enough");
            held.pendingId = newId();
            return screen->sales()->held()->parkSale(held);
        }
        case Kind::Unsure:
            notifier.untilClosed().add(
                QStringLiteral("Payment of UGX %1 to Kampala Wholesalers (ACC-PINV-2026-00002): The connection was lost "
                               "before the server answered. It may have recorded the payment: check the supplier's "
                               "statement before paying again.")
                    .arg(100000 * ++next));
            return true;
        }
        return false;
    }
    // Takes every one of `kind` away, as the cashier's actions or the line do.
    bool go(Kind kind)
    {
        switch (kind) {
        case Kind::Offline:
            probe.reachability().report(true);
            [[fallthrough]];
        case Kind::ToCheck:
        case Kind::NotRecorded:
        case Kind::Refused:
            for (const QJsonObject &r : pendingQueue->records())
                if (!QCoro::waitFor(pendingQueue->removePendingTransaction(PendingTransaction::pendingIdOf(r))))
                    return false;
            return true;
        case Kind::Parked:
            return screen->sales()->clearAllHeldTransactions();
        case Kind::Unsure:
            for (const StandingItem &i : notifier.untilClosed().standingItems())
                notifier.standing().close(i.key);
            return true;
        }
        return false;
    }
    QStringList standing()
    {
        QStringList out;
        for (const StandingItem &i : notifier.standing().items())
            out << i.text;
        return out;
    }
};

QRect inWindow(const QWidget *w, const QWidget *window)
{
    return {w->mapTo(window, QPoint(0, 0)), w->size()};
}

// What a press at each point would reach.
QList<QWidget *> under(QWidget *window, const QList<QPoint> &points)
{
    QList<QWidget *> out;
    for (const QPoint &p : points)
        out << window->childAt(p);
    return out;
}

// A press anywhere on the control reaches it: it shows whole in the window and
// nothing lies over it.
bool pressable(const QWidget *b, QWidget *window)
{
    if (!b || !b->isVisible())
        return false;
    const QRect r = inWindow(b, window);
    if (!window->rect().contains(r))
        return false;
    const QRect inner = r.adjusted(2, 2, -2, -2);
    for (const QPoint &p : {inner.center(), inner.topLeft(), inner.topRight(), inner.bottomLeft(), inner.bottomRight()}) {
        const QWidget *hit = window->childAt(p);
        if (hit != b && !b->isAncestorOf(hit))
            return false;
    }
    return true;
}

} // namespace

Q_DECLARE_METATYPE(Kind)

class TestStandingOnTheTill : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void nothingMovesWhileWhatStandsComesAndGoes_data();
    void nothingMovesWhileWhatStandsComesAndGoes();
    void withEverythingStandingEveryControlIsInReach_data();
    void withEverythingStandingEveryControlIsInReach();
    void aSalesNoticeFollowsItsSale_data();
    void aSalesNoticeFollowsItsSale();
    void nothingThatDidNotFailIsToldAsAFailure();
};

void TestStandingOnTheTill::nothingMovesWhileWhatStandsComesAndGoes_data()
{
    QTest::addColumn<QSize>("display");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<bool>("dialogOpen");
    const QList<QPair<const char *, Kind>> kinds{
        {"offline", Kind::Offline},   {"sale to check", Kind::ToCheck}, {"sending not recorded", Kind::NotRecorded},
        {"refused", Kind::Refused},   {"parked", Kind::Parked},         {"write may be recorded", Kind::Unsure},
    };
    for (const QSize display : {QSize(1024, 700), QSize(1600, 1000)})
        for (const auto &[name, kind] : kinds)
            for (const bool dialog : {false, true})
                QTest::addRow("%s, %dx%d%s", name, display.width(), display.height(), dialog ? ", dialog open" : "")
                    << display << kind << dialog;
}

// With the pointer over an item card, a toolbar button, the window's own
// close button and, with a dialog open, the dialog's own button: each kind of
// notice comes, changes and goes, and what lies under the pointer, the page
// and every open dialog stay exactly where they were.
void TestStandingOnTheTill::nothingMovesWhileWhatStandsComesAndGoes()
{
    QFETCH(QSize, display);
    QFETCH(Kind, kind);
    QFETCH(bool, dialogOpen);
    Till till(display);
    QVERIFY(till.settled());
    QCoreApplication::processEvents();

    auto *grid = till.screen->findChild<ItemGridView *>();
    QVERIFY(grid);
    QList<QPoint> points{
        grid->viewport()->mapTo(&till.window, grid->cardRect(0).center()),
        inWindow(till.screen->findChild<QWidget *>(QStringLiteral("PendingTransactionsButton")), &till.window).center(),
        inWindow(till.bar->closeButton(), &till.window).center(),
    };
    QList<QWidget *> layers;
    if (dialogOpen) {
        QWidget *dialog = till.screen->sales()->showHeldTransactions();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        QCoreApplication::processEvents();
        layers << dialog;
        auto *close = dialog->findChild<QAbstractButton *>(QStringLiteral("HeldTransactionsClose"));
        if (!close)
            close = dialog->findChildren<QAbstractButton *>().value(0);
        QVERIFY(close);
        points << inWindow(close, &till.window).center();
    }
    const QList<QWidget *> hit = under(&till.window, points);
    QVERIFY(!hit.contains(nullptr));
    const QRect page = inWindow(till.screen, &till.window);
    QList<QRect> layerRects;
    for (const QWidget *l : std::as_const(layers))
        layerRects << inWindow(l, &till.window);
    const QRect line = inWindow(till.line, &till.window);

    const auto nothingMoved = [&](const char *step) {
        QCoreApplication::processEvents();
        QCOMPARE(under(&till.window, points), hit);
        QCOMPARE(inWindow(till.screen, &till.window), page);
        QCOMPARE(inWindow(till.line, &till.window), line);
        for (int i = 0; i < layers.size(); ++i)
            QVERIFY2(inWindow(layers.at(i), &till.window) == layerRects.at(i), step);
    };
    const int before = till.line->count();
    QVERIFY(till.come(kind));
    QTRY_VERIFY(till.line->count() > before);
    nothingMoved("come");
    const QString first = till.line->shownText();
    QVERIFY(till.come(kind));
    QTRY_VERIFY(till.line->count() > before + 1 || till.line->shownText() != first);
    nothingMoved("changed");
    QVERIFY(till.go(kind));
    QTRY_COMPARE(till.line->count(), before);
    nothingMoved("gone");
}

void TestStandingOnTheTill::withEverythingStandingEveryControlIsInReach_data()
{
    addDisplayRows();
}

// Every kind standing at once: every control of the selling page, of Pending
// and of Held Transactions can be pressed, the window's own buttons are never
// covered, and every notice is told whole where the line is opened.
void TestStandingOnTheTill::withEverythingStandingEveryControlIsInReach()
{
    QFETCH(QSize, display);
    Till till(display);
    QVERIFY(till.settled());
    for (const Kind kind : {Kind::Offline, Kind::ToCheck, Kind::NotRecorded, Kind::Refused, Kind::Parked, Kind::Unsure})
        QVERIFY(till.come(kind));
    QTRY_COMPARE(till.line->count(), 6);
    QCoreApplication::processEvents();

    QList<QWidget *> controls{till.bar->minimiseButton(), till.bar->maximiseButton(), till.bar->closeButton()};
    for (const char *name : {"MenuButton", "SearchBar", "PendingTransactionsButton", "CustomerBalancesButton",
                             "RefreshData", "SignOut", "LoadHeldButton", "HoldButton", "CheckoutButton"})
        controls << till.screen->findChild<QWidget *>(QLatin1String(name));
    QStringList missed;
    for (QWidget *c : std::as_const(controls))
        if (!pressable(c, &till.window))
            missed << (c ? c->objectName() : QStringLiteral("(missing)"));
    QVERIFY2(missed.isEmpty(), qPrintable(missed.join(u',')));

    for (QWidget *dialog : {static_cast<QWidget *>(till.screen->sales()->showPendingTransactions()),
                            static_cast<QWidget *>(till.screen->sales()->showHeldTransactions())}) {
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        QCoreApplication::processEvents();
        QVERIFY(!inWindow(dialog, &till.window).intersects(inWindow(till.line, &till.window)));
        for (QAbstractButton *b : dialog->findChildren<QAbstractButton *>())
            if (b->isVisible() && !b->visibleRegion().isEmpty())
                QVERIFY2(pressable(b, &till.window) || !inWindow(b, &till.window).intersects(inWindow(till.line, &till.window)),
                         qPrintable(b->objectName() + u' ' + b->text()));
        // The line's own buttons stay in reach over the dialog.
        QVERIFY(pressable(till.line->nextButton(), &till.window));
        QTest::mouseClick(till.window.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          inWindow(till.line->nextButton(), &till.window).center());
        QVERIFY(pressable(till.line->showAllButton(), &till.window) || !till.line->isTextCut());
        qobject_cast<QDialog *>(dialog)->reject();
        QTRY_VERIFY(!dialog->isVisible());
    }
    // Each notice whole: shown uncut, or whole in the panel the line opens.
    QTest::mouseClick(till.window.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      inWindow(till.line->showAllButton(), &till.window).center());
    if (till.line->allPanel()) {
        QStringList whole;
        for (const QLabel *l : till.line->allPanel()->findChildren<QLabel *>(QStringLiteral("StatusLinePanelText")))
            whole << l->text();
        QCOMPARE(whole, till.standing());
    }
}

void TestStandingOnTheTill::aSalesNoticeFollowsItsSale_data()
{
    QTest::addColumn<bool>("retried");
    QTest::newRow("then deleted") << false;
    QTest::newRow("then retried") << true;
}

// A queued sale refused on its retry (the server's own error 500), then posted
// by the automatic sync whose answer is lost, then deleted or retried by the
// cashier: at each step the line tells the sale as it is, once, and nothing
// once it has left the queue.
void TestStandingOnTheTill::aSalesNoticeFollowsItsSale()
{
    QFETCH(bool, retried);
    Till till(QSize(1600, 1000));
    QVERIFY(till.settled());
    const FakeHandler book = till.server.route("POST", SaleTest::function());
    QVERIFY(book);
    QString ending = QStringLiteral("refused");
    till.server.onMethod("POST", SaleTest::function(), [&](const FakeRequest &req) {
        if (ending == QLatin1String("refused"))
            return FakeResponse::message(QJsonObject{{"error", "Internal error while posting"}}, 500);
        FakeResponse answer = book(req);
        return ending == QLatin1String("lost") ? FakeResponse::drop() : answer;
    });
    const QString id = till.queue(SaleTest::queuedSale(till.newId()));
    QVERIFY(!id.isEmpty());
    const auto aboutTheSale = [&] {
        QStringList out;
        for (const QString &t : till.standing())
            if (t.startsWith(QStringLiteral("Sale for Nakato Grace")))
                out << t;
        return out;
    };

    QCoro::waitFor(till.screen->sales()->retryPendingTransaction(*till.pendingQueue->record(id)));
    QTRY_COMPARE(aboutTheSale().size(), 1);
    QVERIFY2(aboutTheSale().constFirst().contains(QStringLiteral("It was not posted")), qPrintable(aboutTheSale().join(u'|')));

    ending = QStringLiteral("lost");
    QCoro::waitFor(till.screen->sales()->syncPendingTransactions());
    QTRY_COMPARE(PendingTransaction::standing(*till.pendingQueue->record(id)), PendingTransaction::Standing::ToCheck);
    QTRY_COMPARE(aboutTheSale().size(), 1);
    QVERIFY2(!aboutTheSale().constFirst().contains(QStringLiteral("not posted")), qPrintable(aboutTheSale().join(u'|')));
    QVERIFY(aboutTheSale().constFirst().contains(QStringLiteral("may already be on the server")));

    if (retried) {
        ending = QStringLiteral("posted");
        // Posted again only once the cashier said so.
        const PendingRetryResult r =
            QCoro::waitFor(till.pendingQueue->retryPendingTransaction(*till.pendingQueue->record(id), {}, true));
        QCOMPARE(int(r.outcome), int(PendingRetryResult::Outcome::Accepted));
    } else {
        QVERIFY(QCoro::waitFor(till.pendingQueue->removePendingTransaction(id)));
    }
    QTRY_VERIFY(!till.pendingQueue->contains(id));
    QTRY_VERIFY(aboutTheSale().isEmpty());
}

// A start with a sale that waits for a check, and the automatic syncs after
// it: nothing failed, so no failure is told, and what stands is a warning.
void TestStandingOnTheTill::nothingThatDidNotFailIsToldAsAFailure()
{
    Till till(QSize(1024, 700));
    QVERIFY(till.settled());
    QVERIFY(till.come(Kind::ToCheck));
    till.notifier.clear();
    const QStringList standingBefore = till.standing();
    for (int run = 0; run < 2; ++run) {
        QPointer<SupermarketPOS> screen(till.screen);
        QCoro::waitFor(till.screen->sales()->syncPendingTransactions([screen] { return screen && screen->tellsOffline(); }));
    }
    // The sale stands told where it stands: the runs the program started
    // say nothing of it, neither in a toast nor in a notice of their own.
    QStringList toasts;
    for (const RecordingNotifier::Shown &s : till.notifier.shown())
        toasts << s.message;
    QVERIFY2(toasts.isEmpty(), qPrintable(toasts.join(u'|')));
    QCOMPARE(till.standing(), standingBefore);
    QCOMPARE(till.line->count(), 1);
    QCOMPARE(till.line->shownTone(), StandingItem::Tone::Warning);
    QCOMPARE(till.pendingQueue->records().size(), 1);
    QVERIFY(till.server.requestsTo(SaleTest::function()).isEmpty());

    // Offline: calm, and only the sales that go by themselves wait for the line.
    till.probe.reachability().report(false);
    QTRY_COMPARE(till.line->count(), 2);
    const QStringList texts = till.standing();
    QVERIFY2(texts.contains(SaleStanding::offlineText(0)), qPrintable(texts.join(u'|')));
}

QTEST_MAIN(TestStandingOnTheTill)
#include "tst_StandingOnTheTill.moc"
