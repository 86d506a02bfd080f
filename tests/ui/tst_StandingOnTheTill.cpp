// What stands on the till (it works offline, a sale waits for a check, a
// sending was not recorded, a queued sale was refused, a sale was parked, a
// write may have been recorded) in the window's own place: the page and the
// dialogs over it never move when it comes, changes or goes, nothing of them
// lies under it, and what it says follows the state of the sales it names.
#include "NextStart.h"
#include "PosTestEnv.h"
#include "SaleTestEnv.h"
#include "TestDisplays.h"
#include "core/ServiceLinks.h"
#include "core/platform/ClosableNotices.h"
#include "core/platform/LateOutcome.h"
#include "core/pos/CheckoutRequest.h"
#include "core/pos/HeldSales.h"
#include "core/pos/PendingQueue.h"
#include "core/pos/PendingTransaction.h"
#include "core/pos/PosState.h"
#include "core/pos/SaleStanding.h"
#include "core/sales/SalesWorkspace.h"
#include "ui/app/MainWindow.h"
#include "ui/expenses/ExcessCashPostDialog.h"
#include "ui/expenses/ExpenseBottomSheet.h"
#include "ui/pos/CheckoutPopup.h"
#include "ui/pos/HeldTransactionsDialog.h"
#include "ui/pos/ItemGridView.h"
#include "ui/pos/PendingTransactionsDialog.h"
#include "ui/pos/SaleButtons.h"
#include "ui/pos/SaleCompletion.h"
#include "ui/pos/SupermarketPOS.h"
#include "ui/print/PrintDialogSeam.h"
#include "ui/reports/SalesSummarySheet.h"
#include "ui/sales/InvoicesBottomSheet.h"
#include "ui/shell/CustomPosAppBar.h"
#include "ui/shell/StatusLine.h"
#include "ui/widgets/LayerArea.h"

#include <QAbstractButton>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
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

// Signs `user` in as the sign-in page does, in place of whoever was.
void signIn(AppTestEnv &env, const QString &user, const QString &fullName, const QString &userType)
{
    SessionTokens t;
    t.apiKey = QString::fromLatin1(SampleBackend::kApiKey);
    t.apiSecret = QString::fromLatin1(SampleBackend::kApiSecret);
    t.sid = QString::fromLatin1(SampleBackend::kSessionId);
    t.fullName = fullName;
    t.user = user;
    t.userType = userType;
    t.costCenter = QStringLiteral("Main - NS");
    QCoro::waitFor(env.auth->setTokens(t));
}

// The program started again on the same computer (NextStart) with a window
// and its line.
struct NextStartWithLine : NextStart
{
    MainWindow window;
    StatusLine *line = nullptr;

    NextStartWithLine(AppTestEnv &env, QSize display)
        : NextStart(env)
    {
        line = new StatusLine(notifier.standing());
        window.setStatusLine(line);
        window.setMinimumSize(0, 0);
        window.resize(MainWindow::windowPixelsFor(display));
        window.show();
    }
};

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
    void theLineHoldsStillWhileSalesTurnToCheck_data();
    void theLineHoldsStillWhileSalesTurnToCheck();
    void aSalesNoticeFollowsItsSale_data();
    void aSalesNoticeFollowsItsSale();
    void nothingThatDidNotFailIsToldAsAFailure();
    void aWriteThatMayBeRecordedStandsForItsMakerAlone_data();
    void aWriteThatMayBeRecordedStandsForItsMakerAlone();
    void aLateAnswerStandsForWhoMadeTheWrite_data();
    void aLateAnswerStandsForWhoMadeTheWrite();
    void aWriteCutOffByTheProgramsEndStandsForItsMaker();
    void aNewDoubtIsToldAtOnceAndTheLineHoldsStill_data();
    void aNewDoubtIsToldAtOnceAndTheLineHoldsStill();
    void whatMostNeedsTheCashierStandsFirst_data();
    void whatMostNeedsTheCashierStandsFirst();
    void heldTransactionsKeepsItsCloseStill_data();
    void heldTransactionsKeepsItsCloseStill();
    void theWindowsOwnButtonsStayInReachWithEverySheet_data();
    void theWindowsOwnButtonsStayInReachWithEverySheet();
    void openOnAParkedSaleLandsOnItsCard_data();
    void openOnAParkedSaleLandsOnItsCard();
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

void TestStandingOnTheTill::theLineHoldsStillWhileSalesTurnToCheck_data()
{
    addDisplayRows();
}

// The line shows a sale to check with its "Open", two refused sales beside
// it; the pointer rests on "Open", "‹" and "›" while the automatic sync sends
// the refused ones and their answers are lost, a write that may have been
// recorded comes, and a sale leaves: the line stays on its sale, and the
// same button lies under each point, for the same item.
void TestStandingOnTheTill::theLineHoldsStillWhileSalesTurnToCheck()
{
    QFETCH(QSize, display);
    Till till(display);
    QVERIFY(till.settled());
    QVERIFY(till.come(Kind::ToCheck));
    QVERIFY(till.come(Kind::Refused));
    QVERIFY(till.come(Kind::Refused));
    QTRY_COMPARE(till.line->count(), 3);
    QCoreApplication::processEvents();
    for (int turns = 0; turns < 3 && till.line->actionButton()->text() != QLatin1String("Open"); ++turns)
        QTest::mouseClick(till.line->previousButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    const QString shown = till.line->shownText();
    QVERIFY2(shown.contains(QStringLiteral("waits for a check")), qPrintable(shown));
    QCOMPARE(till.line->counterText(), QStringLiteral("1 of 3"));
    // Which item it is (the sales read alike: the same customer, total and minute).
    const auto shownKey = [&till] { return till.notifier.standing().items().value(till.line->shownIndex()).key; };
    const QString key = shownKey();
    QCOMPARE(till.line->actionButton()->text(), QStringLiteral("Open"));
    const QList<QPoint> points{inWindow(till.line->actionButton(), &till.window).center(),
                               inWindow(till.line->previousButton(), &till.window).center(),
                               inWindow(till.line->nextButton(), &till.window).center()};
    const QList<QWidget *> buttons{till.line->actionButton(), till.line->previousButton(), till.line->nextButton()};
    QCOMPARE(under(&till.window, points), buttons);
    const auto holdsStill = [&](const char *step) {
        QCoreApplication::processEvents();
        QVERIFY2(till.line->shownText() == shown && shownKey() == key, step);
        QVERIFY2(under(&till.window, points) == buttons, step);
    };

    const FakeHandler book = till.server.route("POST", SaleTest::function());
    till.server.onMethod("POST", SaleTest::function(), [book](const FakeRequest &req) {
        (void)book(req);
        return FakeResponse::drop();
    });
    QCoro::waitFor(till.screen->sales()->syncPendingTransactions());
    QTRY_COMPARE(till.server.requestsTo(SaleTest::function()).size(), 2);
    for (const QJsonObject &r : till.pendingQueue->records())
        QCOMPARE(PendingTransaction::standing(r), PendingTransaction::Standing::ToCheck);
    QCOMPARE(till.line->count(), 3);
    holdsStill("turned to check");
    QVERIFY(till.come(Kind::Unsure));
    QTRY_COMPARE(till.line->count(), 4);
    holdsStill("a write came");
    QVERIFY(QCoro::waitFor(till.pendingQueue->removePendingTransaction(
        PendingTransaction::pendingIdOf(till.pendingQueue->records().constLast()))));
    QTRY_COMPARE(till.line->count(), 3);
    holdsStill("a sale left");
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

void TestStandingOnTheTill::aWriteThatMayBeRecordedStandsForItsMakerAlone_data()
{
    addDisplayRows();
}

// Two payments whose answers were lost stand for the cashier who made them
// until that cashier closes them: over a sign-out and sign-in and over a
// restart, never while nobody is signed in (the sign-in page) and never for
// the team member who signs in next, whose own stands for that member alone.
void TestStandingOnTheTill::aWriteThatMayBeRecordedStandsForItsMakerAlone()
{
    QFETCH(QSize, display);
    Till till(display);
    QVERIFY(till.settled());
    const QString cashier = QString::fromLatin1(SampleBackend::kDemoUser);
    const QString lost = QStringLiteral("The connection was lost before the server answered. It may have recorded the "
                                        "payment: check the statement before paying again.");
    LateOutcome::Write(till.notifier, QStringLiteral("Payment of UGX 5,000 from Ssempala Agnes")).mayBeRecorded(lost);
    LateOutcome::Write(till.notifier, QStringLiteral("Payment of UGX 1,000 to Kampala Wholesalers")).mayBeRecorded(lost);
    const QStringList mine{QStringLiteral("Payment of UGX 5,000 from Ssempala Agnes: ") + lost,
                           QStringLiteral("Payment of UGX 1,000 to Kampala Wholesalers: ") + lost};
    QTRY_COMPARE(till.line->count(), 2);
    QCOMPARE(till.standing(), mine);

    // Signed out: the sign-in page shows none of them.
    QCoro::waitFor(till.auth->logout());
    QTRY_COMPARE(till.line->count(), 0);
    QVERIFY(till.standing().isEmpty());

    // The team member who signs in next sees none of them; the one that
    // member's own write leaves stands for that member.
    signIn(till, QStringLiteral("okello@nuvex.test"), QStringLiteral("Okello Peter"), QStringLiteral("User"));
    QVERIFY(till.auth->isLoggedIn());
    QCoreApplication::processEvents();
    QVERIFY2(till.standing().isEmpty(), qPrintable(till.standing().join(u'|')));
    const QString theirs = QStringLiteral("Transfer of 4 Ltr to Kampala Road: ") + lost;
    LateOutcome::Write(till.notifier, QStringLiteral("Transfer of 4 Ltr to Kampala Road")).mayBeRecorded(lost);
    QCOMPARE(till.standing(), QStringList{theirs});
    QCoro::waitFor(till.auth->logout());
    QTRY_COMPARE(till.line->count(), 0);

    // Back as the cashier: the two stand again, and only they.
    signIn(till, cashier, QString::fromLatin1(SampleBackend::kDemoFullName), QStringLiteral("User"));
    QTRY_COMPARE(till.line->count(), 2);
    QCOMPARE(till.standing(), mine);

    // The program started again with the cashier's session: they stand still,
    // whole, in the new window's line.
    {
        NextStartWithLine next(till, display);
        QVERIFY(next.auth.isLoggedIn());
        QTRY_COMPARE(next.line->count(), 2);
        QCOMPARE(next.standing(), mine);
        QVERIFY2(mine.contains(next.line->shownText()), qPrintable(next.line->shownText()));
        // Closed by its maker: gone for good.
        next.notifier.standing().close(next.notifier.untilClosed().standingItems().constFirst().key);
        QTRY_COMPARE(next.line->count(), 1);
    }
    {
        NextStartWithLine again(till, display);
        QTRY_COMPARE(again.line->count(), 1);
        QCOMPARE(again.standing(), QStringList{mine.constLast()});
        // Signed out there too: nothing of anybody's on the sign-in page.
        QCoro::waitFor(again.auth.logout());
        QTRY_COMPARE(again.line->count(), 0);
    }
    {
        // Nobody signed in at this start: nothing of anybody's stands.
        NextStartWithLine signedOut(till, display);
        QVERIFY(!signedOut.auth.isLoggedIn());
        QCoreApplication::processEvents();
        QCOMPARE(signedOut.line->count(), 0);
        // The team member's own is still theirs.
        signIn(till, QStringLiteral("okello@nuvex.test"), QStringLiteral("Okello Peter"), QStringLiteral("User"));
    }
    NextStartWithLine member(till, display);
    QVERIFY(member.auth.isLoggedIn());
    QTRY_COMPARE(member.line->count(), 1);
    QCOMPARE(member.standing(), QStringList{theirs});
}

void TestStandingOnTheTill::aLateAnswerStandsForWhoMadeTheWrite_data()
{
    QTest::addColumn<QSize>("display");
    QTest::addColumn<bool>("memberStays");
    for (const QSize display : {QSize(1024, 700), QSize(1600, 1000)})
        for (const bool stays : {true, false})
            QTest::addRow("%dx%d, %s", display.width(), display.height(),
                          stays ? "the next user signed in" : "the next user gone again")
                << display << stays;
}

// The cashier posts an entry whose answer is held back and signs out; the
// team member signs in (and, in one row, out again) before the answer is
// lost. The entry that may have been recorded is the cashier's: the member
// never sees it, nor does the sign-in page, and the cashier finds it on
// signing in again.
void TestStandingOnTheTill::aLateAnswerStandsForWhoMadeTheWrite()
{
    QFETCH(QSize, display);
    QFETCH(bool, memberStays);
    Till till(display);
    QVERIFY(till.settled());
    const QString post = QStringLiteral("journal_entry.post_excess_cash");
    FakeGate gate;
    till.server.onMethod("POST", post, [&gate](const FakeRequest &) { return FakeResponse::drop().heldBy(gate); });
    const QString cashier = till.notifier.untilClosed().user();
    QVERIFY(!cashier.isEmpty());

    QCoro::Task<> shown = showPostExcessCashDialog(till.screen, till.ctx, QDateTime(QDate(2026, 1, 10), QTime(9, 0)), {});
    auto *dialog = till.window.findChild<PostExcessCashDialog *>();
    QVERIFY(dialog);
    dialog->amountField()->setText(QStringLiteral("300.25"));
    QTest::mouseClick(dialog->postButton(), Qt::LeftButton);
    QTRY_COMPARE(till.server.requestsTo(post).size(), 1);
    QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
    QTRY_VERIFY(shown.isReady());

    QCoro::waitFor(till.auth->logout());
    signIn(till, QStringLiteral("okello@nuvex.test"), QStringLiteral("Okello Peter"), QStringLiteral("User"));
    const QString member = till.notifier.untilClosed().user();
    QVERIFY(!member.isEmpty() && member != cashier);
    if (!memberStays)
        QCoro::waitFor(till.auth->logout());

    // The answer is lost now.
    const auto storedFor = [&till](const QString &user) {
        QStringList out;
        const QStringList all = till.profile.prefs->getStringList(QString::fromLatin1(ClosableNotices::kStoreKey))
                                    .value_or(QStringList());
        for (const QString &entry : all) {
            const QJsonObject o = QJsonDocument::fromJson(entry.toUtf8()).object();
            if (o.value(QLatin1String("maker")).toString() == user && !o.value(QLatin1String("sending")).toBool())
                out.append(o.value(QLatin1String("text")).toString());
        }
        return out;
    };
    gate.open();
    QVERIFY(QTest::qWaitFor([&] { return !storedFor(cashier).isEmpty() || !storedFor(member).isEmpty(); }, 15000));
    QCoreApplication::processEvents();
    QVERIFY2(till.standing().isEmpty(), qPrintable(till.standing().join(u'|')));
    QCOMPARE(till.line->count(), 0);
    QVERIFY(storedFor(member).isEmpty());

    // The cashier signs in again: it stands, naming the entry.
    if (memberStays)
        QCoro::waitFor(till.auth->logout());
    signIn(till, QString::fromLatin1(SampleBackend::kDemoUser), QString::fromLatin1(SampleBackend::kDemoFullName),
           QStringLiteral("User"));
    QTRY_COMPARE(till.line->count(), 1);
    QVERIFY2(till.standing().constFirst().startsWith(QStringLiteral("Excess cash of UGX 300.25 for 10 Jan 2026: ")),
             qPrintable(till.standing().constFirst()));
    QCOMPARE(till.server.requestsTo(post).size(), 1);

    // And the member, back, still sees nothing of it.
    QCoro::waitFor(till.auth->logout());
    signIn(till, QStringLiteral("okello@nuvex.test"), QStringLiteral("Okello Peter"), QStringLiteral("User"));
    QCoreApplication::processEvents();
    QVERIFY2(till.standing().isEmpty(), qPrintable(till.standing().join(u'|')));
}

// The program ends (killed, the power gone) while a payment is being sent:
// the next start tells its maker, and nobody else, that it may have been
// recorded.
void TestStandingOnTheTill::aWriteCutOffByTheProgramsEndStandsForItsMaker()
{
    Till till(QSize(1600, 1000));
    QVERIFY(till.settled());
    const QString cashier = till.notifier.untilClosed().user();
    const QString what = QStringLiteral("Payment of UGX 7,000 from Ssempala Agnes");
    // Sent, and never answered in this run.
    till.notifier.untilClosed().beginWrite(cashier, what);
    QVERIFY(till.standing().isEmpty());

    signIn(till, QStringLiteral("okello@nuvex.test"), QStringLiteral("Okello Peter"), QStringLiteral("User"));
    {
        NextStartWithLine member(till, QSize(1600, 1000));
        QVERIFY(member.auth.isLoggedIn());
        QCoreApplication::processEvents();
        QVERIFY2(member.standing().isEmpty(), qPrintable(member.standing().join(u'|')));
        member.signIn(cashier, QString::fromLatin1(SampleBackend::kDemoFullName), QStringLiteral("User"));
        QTRY_COMPARE(member.line->count(), 1);
        QCOMPARE(member.standing(), QStringList{ClosableNotices::interruptedText(what)});
        QVERIFY(member.standing().constFirst().contains(QStringLiteral("may have been recorded")));
        QVERIFY(member.notifier.untilClosed().underWay(cashier).isEmpty());
    }
    // Told once it was found: it stands as any doubt, until its maker closes it.
    NextStartWithLine again(till, QSize(1600, 1000));
    again.signIn(cashier, QString::fromLatin1(SampleBackend::kDemoFullName), QStringLiteral("User"));
    QTRY_COMPARE(again.line->count(), 1);
    again.notifier.standing().close(again.notifier.untilClosed().standingItems().constFirst().key);
    QTRY_COMPARE(again.line->count(), 0);
    NextStartWithLine last(till, QSize(1600, 1000));
    QCoreApplication::processEvents();
    QCOMPARE(last.line->count(), 0);
}

void TestStandingOnTheTill::aNewDoubtIsToldAtOnceAndTheLineHoldsStill_data()
{
    QTest::addColumn<QSize>("display");
    QTest::addColumn<QList<Kind>>("standing");
    for (const QSize display : {QSize(1024, 700), QSize(1600, 1000)}) {
        QTest::addRow("three doubts, %dx%d", display.width(), display.height())
            << display << QList<Kind>{Kind::Unsure, Kind::Unsure, Kind::Unsure};
        QTest::addRow("offline, a refusal and a parked sale, %dx%d", display.width(), display.height())
            << display << QList<Kind>{Kind::Offline, Kind::Refused, Kind::Parked};
    }
}

// Three notices stand and the line shows the second. A write whose answer
// is a gateway's page in the server's place may have been recorded: its
// maker is told at once, in a toast naming it, and it is counted in the line,
// which stays on what it showed, with its buttons where they were.
void TestStandingOnTheTill::aNewDoubtIsToldAtOnceAndTheLineHoldsStill()
{
    QFETCH(QSize, display);
    QFETCH(QList<Kind>, standing);
    Till till(display);
    QVERIFY(till.settled());
    for (const Kind kind : standing)
        QVERIFY(till.come(kind));
    QTRY_COMPARE(till.line->count(), 3);
    till.line->turn(1);
    QCoreApplication::processEvents();
    const QString shown = till.line->shownText();
    QList<QWidget *> controls{till.line->previousButton(), till.line->nextButton(), till.line->closeButton()};
    QList<QRect> placed;
    for (const QWidget *c : std::as_const(controls))
        placed << inWindow(c, &till.window);
    const QRect line = inWindow(till.line, &till.window);

    const QString post = QStringLiteral("journal_entry.post_excess_cash");
    till.server.onMethod("POST", post, [](const FakeRequest &) {
        return FakeResponse::raw("<html><head><title>504 Gateway Time-out</title></head><body><center><h1>504 Gateway "
                                 "Time-out</h1></center></body></html>",
                                 "text/html", 504);
    });
    till.notifier.clear();
    QCoro::Task<> posting = showPostExcessCashDialog(till.screen, till.ctx, QDateTime(QDate(2026, 1, 10), QTime(9, 0)), {});
    auto *dialog = till.window.findChild<PostExcessCashDialog *>();
    QVERIFY(dialog);
    dialog->amountField()->setText(QStringLiteral("300.25"));
    QTest::mouseClick(dialog->postButton(), Qt::LeftButton);
    QTRY_VERIFY(posting.isReady());

    // Told at once, naming it, as neither a success nor a failure.
    const QString what = QStringLiteral("Excess cash of UGX 300.25 for 10 Jan 2026: ");
    QList<RecordingNotifier::Shown> told;
    for (const RecordingNotifier::Shown &s : till.notifier.shown())
        if (s.message.startsWith(what))
            told.append(s);
    QCOMPARE(told.size(), 1);
    QVERIFY2(told.constFirst().message.contains(QStringLiteral("may have been recorded")), qPrintable(told.constFirst().message));
    QVERIFY(told.constFirst().options.warning && !told.constFirst().options.isError && told.constFirst().options.whole);
    // Counted, and standing whole; the line did not move.
    QTRY_COMPARE(till.line->count(), 4);
    QCoreApplication::processEvents();
    QVERIFY(till.standing().contains(told.constFirst().message));
    QCOMPARE(till.line->shownText(), shown);
    QVERIFY2(till.line->counterText().endsWith(QStringLiteral(" of 4")), qPrintable(till.line->counterText()));
    QCOMPARE(inWindow(till.line, &till.window), line);
    for (int i = 0; i < controls.size(); ++i)
        QCOMPARE(inWindow(controls.at(i), &till.window), placed.at(i));
}

void TestStandingOnTheTill::whatMostNeedsTheCashierStandsFirst_data()
{
    addDisplayRows();
}

// The till is offline, a queued sale was refused and one parked; then a
// sale's post is found interrupted, so that it may already be on the server.
// It is what most needs the cashier: it stands first, before the older ones,
// where the line is read from the start, while the line the cashier is
// reading stays on what it showed.
void TestStandingOnTheTill::whatMostNeedsTheCashierStandsFirst()
{
    QFETCH(QSize, display);
    Till till(display);
    QVERIFY(till.settled());
    for (const Kind kind : {Kind::Offline, Kind::Refused, Kind::Parked})
        QVERIFY(till.come(kind));
    QTRY_COMPARE(till.line->count(), 3);
    const QString reading = till.line->shownText();

    const QString id = till.queue(PendingTransaction::markedMayBeRecorded(
        SaleTest::queuedSale(till.newId()), QString::fromLatin1(PendingTransaction::kUnsettledPost), till.clock.nowMs()));
    QVERIFY(!id.isEmpty());
    QTRY_COMPARE(till.line->count(), 4);
    QCOMPARE(till.line->shownText(), reading);
    const QString toCheck = SaleStanding::toCheckText(*till.pendingQueue->record(id));
    QCOMPARE(till.standing().constFirst(), toCheck);

    // Read from the start (the next start, another window's line): it comes first.
    StatusLine fresh(till.notifier.standing());
    QCOMPARE(fresh.shownText(), toCheck);
    QCOMPARE(fresh.counterText(), QStringLiteral("1 of 4"));
    // A doubt about a write stands with it, before the refusals.
    LateOutcome::Write(till.notifier, QStringLiteral("Payment of UGX 5,000 from Ssempala Agnes"))
        .mayBeRecorded(QStringLiteral("The connection was lost before the server answered."));
    QTRY_COMPARE(fresh.count(), 5);
    const QStringList now = till.standing();
    QVERIFY2(now.at(0) == toCheck || now.at(1) == toCheck, qPrintable(now.join(u'|')));
    QVERIFY2(now.at(0).startsWith(QStringLiteral("Payment of UGX 5,000")) || now.at(1).startsWith(QStringLiteral("Payment of UGX 5,000")),
             qPrintable(now.join(u'|')));
    QCOMPARE(fresh.shownText(), toCheck);
}

void TestStandingOnTheTill::heldTransactionsKeepsItsCloseStill_data()
{
    addDisplayRows();
}

// Held Transactions open with the pointer on its Close: sales are parked
// into the empty list, more than it shows, and leave again down to none. The
// dialog keeps its size and place, and Close stays under the pointer.
void TestStandingOnTheTill::heldTransactionsKeepsItsCloseStill()
{
    QFETCH(QSize, display);
    Till till(display);
    QVERIFY(till.settled());
    const QPointer<HeldTransactionsDialog> dialog = till.screen->sales()->showHeldTransactions();
    QVERIFY(dialog);
    QTRY_VERIFY(dialog->isVisible());
    QCoreApplication::processEvents();
    QPushButton *close = dialog->closeButton();
    QWidget *card = close->parentWidget();
    const QRect closeAt = inWindow(close, &till.window);
    const QRect cardAt = inWindow(card, &till.window);
    const QPoint pointer = closeAt.center();
    QCOMPARE(till.window.childAt(pointer), close);
    QVERIFY(pressable(close, &till.window));

    QStringList parked;
    const auto park = [&](int lines) {
        HeldTransaction held;
        held.customer = SaleTest::customer(QStringLiteral("Nakato Grace"));
        held.error = QStringLiteral("Stock of the item is not enough");
        held.pendingId = till.newId();
        for (int i = 0; i < lines; ++i) {
            CartItem line;
            line.item.itemCode = QStringLiteral("SUG-%1").arg(i);
            line.item.itemName = QStringLiteral("Sugar %1 kg").arg(i + 1);
            line.quantity = 2;
            line.discountedRate = 2000;
            line.totalPrice = 4000;
            held.items << line;
            held.total += line.totalPrice;
        }
        parked << held.pendingId;
        return till.screen->sales()->held()->parkSale(held);
    };
    const auto stayed = [&](const char *step, int count) {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        QCOMPARE(dialog->list()->model()->rowCount(), count);
        QVERIFY2(inWindow(card, &till.window) == cardAt, step);
        QVERIFY2(inWindow(close, &till.window) == closeAt, step);
        QVERIFY2(till.window.childAt(pointer) == close, step);
    };
    QVERIFY(park(1));
    stayed("the first parked", 1);
    QVERIFY(park(3));
    stayed("a second parked", 2);
    QVERIFY(park(2));
    QVERIFY(park(3));
    stayed("more than it shows", 4);
    QVERIFY(till.screen->sales()->held()->settle(parked.constFirst(), std::nullopt));
    QVERIFY(till.screen->sales()->held()->settle(parked.at(1), std::nullopt));
    stayed("two left", 2);
    QVERIFY(till.screen->sales()->held()->settle(parked.at(2), std::nullopt));
    stayed("one left", 1);
    QVERIFY(till.screen->sales()->held()->settle(parked.at(3), std::nullopt));
    stayed("none left", 0);
    // A press there closes it.
    QTest::mouseClick(till.window.windowHandle(), Qt::LeftButton, Qt::NoModifier, pointer);
    QTRY_VERIFY(!dialog || !dialog->isVisible());
}

void TestStandingOnTheTill::theWindowsOwnButtonsStayInReachWithEverySheet_data()
{
    QTest::addColumn<QSize>("display");
    QTest::addColumn<QString>("sheet");
    for (const QSize display : {QSize(1024, 700), QSize(1600, 1000)})
        for (const char *sheet : {"checkout", "sales dashboard", "team performance", "expenses", "sales summary"})
            QTest::addRow("%s, %dx%d", sheet, display.width(), display.height()) << display << QString::fromLatin1(sheet);
}

// With each sheet open over the selling page, the window's own buttons
// (minimise, maximise, close) and the avatar that signs out can be pressed.
void TestStandingOnTheTill::theWindowsOwnButtonsStayInReachWithEverySheet()
{
    QFETCH(QSize, display);
    QFETCH(QString, sheet);
    Till till(display);
    QVERIFY(till.settled());
    if (sheet == QLatin1String("team performance"))
        signIn(till, QString::fromLatin1(SampleBackend::kDemoUser), QString::fromLatin1(SampleBackend::kDemoFullName),
               QStringLiteral("Admin"));
    QCoreApplication::processEvents();

    QCoro::Task<> opened;
    QCoro::Task<std::optional<CheckoutResult>> checkout;
    if (sheet == QLatin1String("checkout")) {
        CheckoutRequest request;
        request.totalAmount = 5000;
        request.invoiceId = till.newId();
        request.modesOfPayment = {QStringLiteral("Cash")};
        request.customerName = QStringLiteral("Walk-in Customer");
        request.employeeName = QString::fromLatin1(SampleBackend::kDemoFullName);
        CheckoutLine line;
        line.name = QStringLiteral("Sugar");
        line.itemCode = QStringLiteral("SUG-1");
        line.quantity = 1;
        line.price = 5000;
        line.totalPrice = 5000;
        request.cartItems = {line};
        checkout = showCheckoutPopup(till.ctx, till.screen, std::move(request));
    } else if (sheet == QLatin1String("expenses")) {
        opened = showExpenseBottomSheet(till.screen, till.ctx);
    } else if (sheet == QLatin1String("sales summary")) {
        opened = showSalesSummaryBottomSheet(till.screen, till.ctx, till.clock.now(), false, till.clock.now().addDays(-7),
                                             {}, {});
    } else {
        opened = showInvoicesBottomSheet(till.screen, till.ctx);
    }
    QDialog *layer = nullptr;
    QTRY_VERIFY((layer = till.window.findChild<SideSheet *>()) != nullptr
                || (layer = till.window.findChild<SalesSummaryBottomSheet *>()) != nullptr);
    QTRY_VERIFY(layer->isVisible());
    if (sheet == QLatin1String("team performance")) {
        auto *workspace = qobject_cast<InvoicesBottomSheet *>(layer);
        QVERIFY(workspace);
        QTRY_VERIFY(workspace->viewSwitchButton()->isVisible());
        if (!workspace->workspace().isTeamView())
            workspace->viewSwitchButton()->click();
        QTRY_VERIFY(workspace->workspace().isTeamView());
    }
    QTest::qWait(SideSheet::kSlideMs + 100);
    QCoreApplication::processEvents();

    QStringList missed;
    const QList<QPair<const char *, QWidget *>> controls{{"minimise", till.bar->minimiseButton()},
                                                         {"maximise", till.bar->maximiseButton()},
                                                         {"close", till.bar->closeButton()},
                                                         {"avatar", till.bar->avatar()}};
    for (const auto &[name, c] : controls)
        if (!pressable(c, &till.window))
            missed << QString::fromLatin1(name);
    QVERIFY2(missed.isEmpty(), qPrintable(missed.join(u',')));
    // The sheet itself takes the rest of the window above the line.
    QCOMPARE(inWindow(layer, &till.window).top(), inWindow(till.bar, &till.window).bottom() + 1);
    QCOMPARE(inWindow(layer, &till.window).bottom() + 1, inWindow(till.line, &till.window).top());

    layer->reject();
    if (sheet == QLatin1String("checkout"))
        QCoro::waitFor(std::move(checkout));
    else
        QCoro::waitFor(std::move(opened));
}

void TestStandingOnTheTill::openOnAParkedSaleLandsOnItsCard_data()
{
    addDisplayRows();
}

// Nine sales parked: "Open" on the line's item of the ninth opens Held
// Transactions at that sale's card, scrolled into view and marked.
void TestStandingOnTheTill::openOnAParkedSaleLandsOnItsCard()
{
    QFETCH(QSize, display);
    Till till(display);
    QVERIFY(till.settled());
    for (int i = 0; i < 9; ++i) {
        // Each its own amount, so that each item reads as its own sale.
        HeldTransaction sale;
        sale.total = 1000.0 * (i + 1);
        sale.customer = SaleTest::customer(QStringLiteral("Nakato Grace"));
        sale.error = QStringLiteral("Stock of the item is not enough");
        sale.pendingId = till.newId();
        QVERIFY(till.screen->sales()->held()->parkSale(sale));
    }
    QTRY_COMPARE(till.line->count(), 9);
    const QList<HeldTransaction> held = till.screen->state().heldTransactions();
    QCOMPARE(held.size(), 9);
    const QString ninth = held.constLast().pendingId;

    // The line's item of the ninth sale.
    const QString ninthText = SaleStanding::parkedText(held.constLast(), held.constLast().reason(), true);
    for (int step = 0; step < 9 && till.line->shownText() != ninthText; ++step)
        till.line->nextButton()->click();
    QCOMPARE(till.line->shownText(), ninthText);
    QVERIFY(till.line->actionButton()->isVisible());
    QCOMPARE(till.line->actionButton()->text(), QStringLiteral("Open"));
    QTest::mouseClick(till.line->actionButton(), Qt::LeftButton);

    HeldTransactionsDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = till.window.findChild<HeldTransactionsDialog *>()) != nullptr && dialog->isVisible());
    QCOMPARE(dialog->markedRow(), 8);
    QCOMPARE(till.screen->state().heldTransactions().at(dialog->markedRow()).pendingId, ninth);
    // Its card shows whole in the list, which had to scroll to it.
    QListView *list = dialog->list();
    QTRY_VERIFY(list->viewport()->rect().contains(list->visualRect(list->model()->index(8, 0))));
    QVERIFY(list->verticalScrollBar()->value() > 0);
    dialog->reject();
}

QTEST_MAIN(TestStandingOnTheTill)
#include "tst_StandingOnTheTill.moc"
