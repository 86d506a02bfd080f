#include "AppTestEnv.h"
#include "PaintedText.h"
#include "ProgramLook.h"
#include "SaleTestEnv.h"
#include "StoreFaults.h"
#include "TestDisplays.h"
#include "CardReach.h"

#include "core/AppContext.h"
#include "core/api/ServerPingProbe.h"
#include "ui/app/MainWindow.h"
#include "ui/shell/StatusLine.h"
#include "ui/widgets/LayerArea.h"
#include "ui/pos/ExpandableTransactionCard.h"
#include "ui/pos/HeldTransactionsDialog.h"
#include "ui/pos/PendingTransactionsDialog.h"
#include "ui/pos/RecordedSaleDialog.h"
#include "ui/pos/SaleCompletion.h"
#include "ui/pos/SaleDialogs.h"
#include "ui/print/PrintDialogSeam.h"
#include "ui/sales/InvoicesBottomSheet.h"
#include "core/sales/SalesWorkspace.h"
#include "ui/widgets/MoreBelowHint.h"
#include "core/pos/PendingTransactionListModel.h"
#include "core/pos/SaleStanding.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QVariantAnimation>
#include <QSignalSpy>
#include <QtTest>
#include <qcorotask.h>

using namespace SaleTest;

namespace {

FakeResponse refusal()
{
    QJsonObject m;
    m.insert(QStringLiteral("error"), QStringLiteral("Customer is disabled"));
    return FakeResponse::message(m);
}

QJsonObject failedSale(const QString &id, qint64 retries, const QString &error = QStringLiteral("Exception: Customer is disabled"))
{
    QJsonObject r = queuedSale(id);
    r.insert(QStringLiteral("state"), QStringLiteral("failed"));
    r.insert(QStringLiteral("retry_count"), retries);
    r.insert(QStringLiteral("error"), error);
    return r;
}

// A queued sale whose post got no answer: it may be on the server already.
QJsonObject mayBeOnTheServer(const QString &id, qint64 retries = 1)
{
    QJsonObject r = failedSale(id, retries, QString::fromLatin1(InvoiceAnswer::kLostAnswer));
    r.insert(QString::fromLatin1(PendingTransaction::kMayBeRecorded), true);
    return r;
}

// The selling page's window with its completion of sales over the shared set-up.
struct Screen
{
    Env env;
    AppTestEnv app;
    std::unique_ptr<AppContext> ctx;
    QWidget window;
    std::unique_ptr<SaleCompletion> completion;

    explicit Screen(const QList<QJsonObject> &queued = {}, const QStringList &extraTexts = {})
    {
        QStringList texts;
        for (const QJsonObject &r : queued)
            texts.append(text(r));
        texts.append(extraTexts);
        if (!texts.isEmpty())
            env.profile.prefs->setStringList(QString::fromLatin1(PendingTransaction::kStoreKey), texts);
        env.makeQueue();
        ctx = std::make_unique<AppContext>(app.contextWith({.clock = &env.clock,
                                                            .prefs = env.profile.prefs.get(),
                                                            .api = &env.api,
                                                            .notifier = &env.notifier,
                                                            .probe = &env.probe,
                                                            .pendingQueue = env.queue.get()}));
        window.resize(1100, 900);
        window.show();
        completion = std::make_unique<SaleCompletion>(*ctx, *env.state, &window);
        env.queue->loadPendingTransactions();
    }
    ~Screen()
    {
        (void)QTest::qWaitFor([this] { return env.queue->isIdle(); }, 5000);
        completion.reset();
    }

    template <typename T>
    T *find(const QString &name) const
    {
        return window.findChild<T *>(name);
    }
    PendingTransactionsDialog *open()
    {
        PendingTransactionsDialog *d = completion->showPendingTransactions();
        if (d)
            d->resize(LayerArea::of(&window).size());
        QCoreApplication::processEvents();
        return d;
    }
    // What stands about the sale named `named` (its customer, total and time).
    QList<StandingItem> standingAbout(const QString &named)
    {
        QList<StandingItem> out;
        for (const StandingItem &i : env.notifier.standing().items())
            if (i.text.startsWith(named))
                out << i;
        return out;
    }
};

void grabTo(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("POS_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QCoreApplication::processEvents();
    QVERIFY(w->window()->grab().save(dir + u'/' + name + QStringLiteral(".png")));
}

QPoint centreOf(const QRect &r)
{
    return r.center();
}

void clickCard(PendingTransactionsDialog *d, int row, const QPoint &offsetInItem)
{
    QListView *list = d->list();
    const QRect item = list->visualRect(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.topLeft() + offsetInItem);
    // The list lays the card out again at its new height.
    QCoreApplication::processEvents();
    list->doItemsLayout();
}

QRect buttonOf(PendingTransactionsDialog *d, int row, ExpandableTransactionCard::Button which)
{
    QListView *list = d->list();
    const QModelIndex index = list->model()->index(row, 0);
    const QJsonObject record = index.data(PendingTransactionListModel::RecordRole).toJsonObject();
    return d->cards()->buttonRect(list->visualRect(index), list->font(), record, which,
                                  index.data(PendingTransactionListModel::SendingRole).toBool());
}

// How the card of `index` is painted on its own, at the origin.
QStyleOptionViewItem cardOption(QListView *list, const QModelIndex &index)
{
    QStyleOptionViewItem option;
    option.rect = QRect(QPoint(0, 0), list->visualRect(index).size());
    option.font = list->font();
    option.widget = list;
    option.state = QStyle::State_Enabled;
    return option;
}

// What the card at `row` of a list of cards paints, its texts joined by
// blanks (a wrapped text reads as one).
QString cardText(QListView *list, int row)
{
    const QModelIndex index = list->model()->index(row, 0);
    const QStyleOptionViewItem option = cardOption(list, index);
    PaintedTexts painted(option.rect.size());
    {
        QPainter p(&painted);
        list->itemDelegate()->paint(&p, option, index);
    }
    return painted.texts().join(u' ').simplified();
}

// How many pixels of the card at `row` are in a failure's colours (a
// saturated red, its tints and blends with white).
int failureColouredPixels(QListView *list, int row)
{
    const QModelIndex index = list->model()->index(row, 0);
    const QStyleOptionViewItem option = cardOption(list, index);
    QImage image(option.rect.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        list->itemDelegate()->paint(&p, option, index);
    }
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = QColor::fromRgb(image.pixel(x, y));
            const int hue = c.hsvHue();
            if (hue >= 0 && (hue <= 12 || hue >= 348) && c.hsvSaturationF() >= 0.3f && c.valueF() >= 0.4f)
                ++red;
        }
    return red;
}

// A sale whose post got no answer, parked as the checkout parks it among the
// screen's held sales.
bool parkWithoutAnAnswer(Screen &s, const QString &pendingId, const QString &code)
{
    if (!s.env.add(code, 2))
        return false;
    HeldTransaction sale;
    sale.pendingId = pendingId;
    sale.customer = customer(QStringLiteral("Okello John"));
    sale.total = s.env.state->calculateTotal();
    sale.items = s.env.state->takeCartAfterSale();
    sale.error = QString::fromLatin1(InvoiceAnswer::kTimedOut);
    sale.mayBeRecorded = true;
    sale.unansweredPostAt = s.env.clock.nowMs();
    return s.completion->held()->parkSale(sale);
}

// The longest reason a server gives: a refusal that names every short line.
QString longestRefusal()
{
    QStringList lines;
    for (const char *name : {"Sugar 1kg", "Soda 300ml", "Carrier bag", "Rice 1kg", "Cooking oil 2l", "Salt 500g",
                             "Wheat flour 2kg", "Tea leaves 250g", "Washing soap bar", "Matchbox pack of 10"})
        lines << QStringLiteral("%1 in warehouse Stores - NS (needed 2, available 0)").arg(QString::fromLatin1(name));
    return QStringLiteral("Insufficient stock for ") + lines.join(QStringLiteral("; ")) +
           QStringLiteral(". Receive the stock or change the quantities, then submit the invoice again.");
}

// A queued sale with the most a card shows: the longest reason, twelve lines
// of long names, a customer with a long name and a discount. `retries`
// attempts failed before; `mayBeRecorded`: the last got no answer.
QJsonObject tallQueuedSale(const QString &id, qint64 retries, bool mayBeRecorded,
                           const QString &error = QStringLiteral("Exception: ") + longestRefusal())
{
    QJsonObject r = failedSale(id, retries, error);
    if (mayBeRecorded)
        r.insert(QString::fromLatin1(PendingTransaction::kMayBeRecorded), true);
    QJsonArray lines;
    for (int i = 1; i <= 12; ++i) {
        QJsonObject line;
        line.insert(QStringLiteral("item_code"), QStringLiteral("LONG-ITEM-CODE-%1").arg(i));
        line.insert(QStringLiteral("name"), QStringLiteral("Premium long grain rice imported in a bag of ten kilograms %1").arg(i));
        line.insert(QStringLiteral("qty"), 1000 + i);
        line.insert(QStringLiteral("rate"), 125000.0);
        line.insert(QStringLiteral("discountedRate"), 120000.0);
        line.insert(QStringLiteral("uom"), QStringLiteral("Bag of 10 Kg"));
        lines.append(line);
    }
    r.insert(QStringLiteral("items"), lines);
    r.insert(QStringLiteral("discount_amount"), 25000.0);
    r.insert(QStringLiteral("customer_name"), QStringLiteral("Kampala Wholesale Traders and General Merchandise Limited"));
    return r;
}

} // namespace

class TestPendingTransactionsDialog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void countsAndLabels_data();
    void countsAndLabels();
    void followsTheQueueWhileOpen();
    void deleteAsksNamingTheSaleAndItsAmount();
    void cardsOfSalesMadeCloseTogetherReadApart_data();
    void cardsOfSalesMadeCloseTogetherReadApart();
    void syncReportsWhatTheRunDid_data();
    void syncReportsWhatTheRunDid();
    void syncAllAndACheckoutAreAnsweredAfterTheLineDropped();
    void syncWhoseAnswerWasLostLeavesASaleToCheck_data();
    void syncWhoseAnswerWasLostLeavesASaleToCheck();
    void closeStaysUnderThePointerWhileTheQueueChanges_data();
    void closeStaysUnderThePointerWhileTheQueueChanges();
    void aSaleBeingSentSaysSoAndOffersNoRetry();
    void whileASyncSendsTheNoteSaysSo();
    void cardGivesItsReasonInTheCashiersWords_data();
    void cardGivesItsReasonInTheCashiersWords();
    void retryClosesTheDialogAndOffersRetryAgain();
    void aSaleThatMayBeOnTheServerAsksBeforeItIsSentAgain();
    void openedCardCanBeReadToItsButtonsWhileSomethingStands_data();
    void openedCardCanBeReadToItsButtonsWhileSomethingStands();
    void tallestCardCanBeReadToItsEndWhileSomethingStands_data();
    void tallestCardCanBeReadToItsEndWhileSomethingStands();
    void printQuestionAfterARetryIsTheProgramsOwn();
    void cardParts_data();
    void cardParts();
    void ageTexts_data();
    void ageTexts();
    void heldDialogCountsAndClearAll();
    void clearAllSaysHowManyMayBeOnTheServer_data();
    void clearAllSaysHowManyMayBeOnTheServer();
    void heldSaleThatMayBeOnTheServerStaysSoWhenHeldAgain_data();
    void heldSaleThatMayBeOnTheServerStaysSoWhenHeldAgain();
    void heldCardShowsItsButtonWhole_data();
    void heldCardShowsItsButtonWhole();
    void cardListsFitTheirWidth_data();
    void cardListsFitTheirWidth();
    void refusedSaleCardReadsTheSameAfterARestart();
    void onlyARefusalWearsAFailuresColours_data();
    void onlyARefusalWearsAFailuresColours();
    void changeDialog();
};

// ---------------------------------------------------------------- counters and labels

void TestPendingTransactionsDialog::countsAndLabels_data()
{
    QTest::addColumn<QList<QJsonObject>>("queued");
    QTest::addColumn<QStringList>("unreadable");
    QTest::addColumn<QString>("total");
    QTest::addColumn<bool>("failedShown");
    QTest::addColumn<QString>("failed");
    QTest::addColumn<QString>("syncLabel"); // empty: no sync button
    QTest::addColumn<QString>("check");     // empty: no " To Check" chip
    QTest::addColumn<QString>("note");      // empty: no note above the buttons

    QTest::newRow("empty") << QList<QJsonObject>{} << QStringList{} << "0 Total" << false << QString() << QString()
                           << QString() << QString();
    QTest::newRow("two pending") << QList<QJsonObject>{queuedSale("1001"), queuedSale("1002")} << QStringList{}
                                 << "2 Total" << true << "0 Failed" << "Sync All" << QString() << QString();
    QTest::newRow("one failed of three")
        << QList<QJsonObject>{queuedSale("1001"), failedSale("1002", 1), queuedSale("1003")} << QStringList{}
        << "3 Total" << true << "1 Failed" << "Sync Failed (1)" << QString() << QString();
    QTest::newRow("unreadable entries are not counted")
        << QList<QJsonObject>{failedSale("1001", 0)} << QStringList{QStringLiteral("not json"), QStringLiteral("[\"failed\"]")}
        << "1 Total" << true << "1 Failed" << "Sync Failed (1)" << QString() << QString();
    // A sale that may already be on the server is not posted by a sync: it
    // counts as one to check, not as failed, the button counts only what a
    // press posts, and says what it leaves alone.
    QTest::newRow("one to check among failed and pending")
        << QList<QJsonObject>{queuedSale("1001"), failedSale("1002", 1), mayBeOnTheServer("1003")} << QStringList{}
        << "3 Total" << true << "1 Failed" << "Sync Failed (1)" << "1 To Check"
        << "1 sale may already be on the server and waits for a check: a sync leaves it alone.";
    QTest::newRow("one to check beside a pending one")
        << QList<QJsonObject>{mayBeOnTheServer("1001"), queuedSale("1002")} << QStringList{} << "2 Total" << true
        << "0 Failed" << "Sync All" << "1 To Check"
        << "1 sale may already be on the server and waits for a check: a sync leaves it alone.";
    QTest::newRow("all to check") << QList<QJsonObject>{mayBeOnTheServer("1001"), mayBeOnTheServer("1002", 0)}
                                  << QStringList{} << "2 Total" << true << "0 Failed" << QString() << "2 To Check"
                                  << "Nothing to sync: 2 sales may already be on the server and wait for a check. "
                                     "Open their cards to check the records or retry them.";
    QTest::newRow("the only one to check") << QList<QJsonObject>{mayBeOnTheServer("1001")} << QStringList{} << "1 Total"
                                           << true << "0 Failed" << QString() << "1 To Check"
                                           << "Nothing to sync: 1 sale may already be on the server and waits for a "
                                              "check. Open its card to check the records or retry it.";
}

void TestPendingTransactionsDialog::countsAndLabels()
{
    QFETCH(QList<QJsonObject>, queued);
    QFETCH(QStringList, unreadable);
    QFETCH(QString, total);
    QFETCH(bool, failedShown);
    QFETCH(QString, failed);
    QFETCH(QString, syncLabel);
    QFETCH(QString, check);
    QFETCH(QString, note);

    Screen s(queued, unreadable);
    PendingTransactionsDialog *d = s.open();
    QVERIFY(d);
    QCOMPARE(d->totalChip()->text(), total);
    QCOMPARE(d->failedChip()->isVisible(), failedShown);
    if (failedShown)
        QCOMPARE(d->failedChip()->text(), failed);
    QCOMPARE(d->syncButton()->isVisible(), !syncLabel.isEmpty());
    if (!syncLabel.isEmpty())
        QCOMPARE(d->syncButton()->text(), syncLabel);
    auto *checkChip = d->findChild<QLabel *>(QStringLiteral("CheckChip"));
    QCOMPARE(checkChip && checkChip->isVisible(), !check.isEmpty());
    if (!check.isEmpty())
        QCOMPARE(checkChip->text(), check);
    auto *syncNote = d->findChild<QLabel *>(QStringLiteral("SyncNote"));
    QCOMPARE(syncNote && syncNote->isVisible(), !note.isEmpty());
    if (!note.isEmpty())
        QCOMPARE(syncNote->text(), note);
    QVERIFY(d->closeButton()->isVisible());
    QCOMPARE(d->emptyState()->isVisible(), queued.isEmpty());
    QCOMPARE(d->list()->isVisible(), !queued.isEmpty());
    QCOMPARE(d->list()->model()->rowCount(), queued.size());
    if (queued.isEmpty()) {
        QStringList texts;
        for (QLabel *l : d->emptyState()->findChildren<QLabel *>())
            texts << l->text();
        QVERIFY(texts.contains(QStringLiteral("All Caught Up!")));
        QVERIFY(texts.contains(QStringLiteral("No pending transactions to display")));
    }
    // The cards paint without trouble, collapsed and expanded.
    for (int row = 0; row < d->list()->model()->rowCount(); ++row)
        clickCard(d, row, QPoint(30, 20));
    QImage image(d->list()->viewport()->size(), QImage::Format_ARGB32);
    d->list()->viewport()->render(&image);
    QTest::mouseClick(d->closeButton(), Qt::LeftButton);
    QTRY_VERIFY(!s.find<PendingTransactionsDialog>(QStringLiteral("PendingTransactionsDialog")));
}

void TestPendingTransactionsDialog::followsTheQueueWhileOpen()
{
    Screen s({queuedSale("1001"), queuedSale("1002")});
    PendingTransactionsDialog *d = s.open();
    // A sale queued and a run started elsewhere (the reconnect timer) change the open list in place.
    QVERIFY(QCoro::waitFor(s.env.queue->saveToPendingTransactions(queuedSale("1003"))));
    QCOMPARE(d->totalChip()->text(), QStringLiteral("3 Total"));
    s.env.server.onMethod("POST", function(), [](const FakeRequest &req) {
        return Json::text(req.json().value(QLatin1String("pendingId"))) == QLatin1String("1002")
            ? refusal()
            : FakeResponse::message(QJsonObject{{QStringLiteral("status"), QStringLiteral("success")}});
    });
    QCoro::waitFor(s.env.queue->syncPendingTransactions());
    QCOMPARE(d->totalChip()->text(), QStringLiteral("1 Total"));
    QCOMPARE(d->failedChip()->text(), QStringLiteral("1 Failed"));
    QCOMPARE(d->syncButton()->text(), QStringLiteral("Sync Failed (1)"));
    QCOMPARE(d->list()->model()->rowCount(), 1);
}

void TestPendingTransactionsDialog::deleteAsksNamingTheSaleAndItsAmount()
{
    Screen s({queuedSale("1768467600123", "Okello John", 3, 1500), queuedSale("1768467600456")});
    PendingTransactionsDialog *d = s.open();
    clickCard(d, 0, QPoint(30, 20)); // expand
    const QRect del = buttonOf(d, 0, ExpandableTransactionCard::Button::Delete);
    QVERIFY(!del.isEmpty());
    QVERIFY(buttonOf(d, 0, ExpandableTransactionCard::Button::Retry).isEmpty()); // pending: no retry
    QTest::mouseClick(d->list()->viewport(), Qt::LeftButton, {}, centreOf(del));

    auto *ask = s.find<BarrierDialog>(QStringLiteral("DeletePendingConfirmation"));
    QVERIFY(ask);
    QCOMPARE(ask->findChild<QLabel *>(QStringLiteral("DeleteQuestion"))->text(),
             QStringLiteral("Delete TXN-1768467600123 for Okello John (UGX 4,500)?"));
    QVERIFY(hasProgramLook(ask->findChild<QPushButton *>(QStringLiteral("CancelButton"))));
    QVERIFY(hasProgramLook(ask->findChild<QPushButton *>(QStringLiteral("ConfirmButton"))));
    QTest::mouseClick(ask->findChild<QPushButton *>(QStringLiteral("CancelButton")), Qt::LeftButton);
    QTRY_VERIFY(!s.find<BarrierDialog>(QStringLiteral("DeletePendingConfirmation")));
    QCOMPARE(s.env.queue->count(), 2);

    QTest::mouseClick(d->list()->viewport(), Qt::LeftButton, {}, centreOf(buttonOf(d, 0, ExpandableTransactionCard::Button::Delete)));
    ask = s.find<BarrierDialog>(QStringLiteral("DeletePendingConfirmation"));
    QVERIFY(ask);
    QTest::mouseClick(ask->findChild<QPushButton *>(QStringLiteral("ConfirmButton")), Qt::LeftButton);
    QTRY_COMPARE(s.env.queue->count(), 1);
    QTRY_VERIFY(s.env.notifier.messages().contains(QStringLiteral("Transaction removed from pending list")));
    // The dialog stays open and shows one card less.
    QVERIFY(s.find<PendingTransactionsDialog>(QStringLiteral("PendingTransactionsDialog")));
    QCOMPARE(d->totalChip()->text(), QStringLiteral("1 Total"));
    QTRY_COMPARE(s.env.storedIds(), QStringList{QStringLiteral("1768467600456")});
}

void TestPendingTransactionsDialog::cardsOfSalesMadeCloseTogetherReadApart_data()
{
    QTest::addColumn<QSize>("window");
    QTest::newRow("1600 x 1000") << QSize(1600, 1000);
    QTest::newRow("1024 x 700") << QSize(1024, 700);
}

// Two sales queued a minute apart, by the same customer for the same amount:
// their cards (and the question before a delete) name each by its whole id,
// as its receipt does, and the title is drawn whole.
void TestPendingTransactionsDialog::cardsOfSalesMadeCloseTogetherReadApart()
{
    QFETCH(QSize, window);
    Screen s({queuedSale("1797387912345"), queuedSale("1797387972345")});
    s.window.resize(MainWindow::windowPixelsFor(window));
    PendingTransactionsDialog *d = s.open();
    QVERIFY(d);
    QListView *list = d->list();
    QCOMPARE(list->model()->rowCount(), 2);
    QStringList titles;
    for (int row = 0; row < 2; ++row) {
        const QModelIndex index = list->model()->index(row, 0);
        const QJsonObject record = index.data(PendingTransactionListModel::RecordRole).toJsonObject();
        const QString title = index.data(Qt::DisplayRole).toString();
        titles.append(title);
        QVERIFY2(title.endsWith(PendingTransaction::pendingIdOf(record)), qPrintable(title));
        QFont bold = list->font();
        bold.setBold(true);
        if (bold.pointSizeF() > 0)
            bold.setPointSizeF(bold.pointSizeF() + 1);
        const ExpandableTransactionCard::Layout l = d->cards()->layout(list->visualRect(index), list->font(), record);
        QVERIFY2(l.title.width() >= QFontMetrics(bold).horizontalAdvance(title), qPrintable(title));
    }
    QCOMPARE(titles, (QStringList{QStringLiteral("TXN-1797387912345"), QStringLiteral("TXN-1797387972345")}));
}

void TestPendingTransactionsDialog::syncReportsWhatTheRunDid_data()
{
    QTest::addColumn<bool>("online");
    QTest::addColumn<bool>("refuse");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("all posted") << true << false
                                << QStringList{QStringLiteral("Syncing pending transactions..."),
                                               QStringLiteral("Sync completed: 1 succeeded")};
    // Never a success beside a failure.
    QTest::newRow("offline") << false << false << QStringList{QStringLiteral("No internet connection. Cannot sync.")};
    QTest::newRow("refused") << true << true
                             << QStringList{QStringLiteral("Syncing pending transactions..."),
                                            QStringLiteral("Sync failed: 1 transaction failed")};
}

void TestPendingTransactionsDialog::syncReportsWhatTheRunDid()
{
    QFETCH(bool, online);
    QFETCH(bool, refuse);
    QFETCH(QStringList, messages);
    Screen s({queuedSale("1001")});
    s.env.probe.setOnline(online);
    if (refuse)
        s.env.server.onMethod("POST", function(), [](const FakeRequest &) { return refusal(); });
    PendingTransactionsDialog *d = s.open();
    QTest::mouseClick(d->syncButton(), Qt::LeftButton);
    QTRY_VERIFY(!s.find<PendingTransactionsDialog>(QStringLiteral("PendingTransactionsDialog")));
    QTRY_VERIFY(s.env.queue->isIdle() && !s.env.queue->isSyncing());
    QTest::qWait(20);
    // One run, one outcome: the steps and the outcome are told of the run
    // (sharing its toast), and only the outcome may be a success.
    QCOMPARE(s.env.notifier.messages(), messages);
    for (const RecordingNotifier::Shown &shown : s.env.notifier.shown()) {
        QCOMPARE(shown.options.work, QString::fromLatin1(PendingPresenter::kSyncWork));
        QCOMPARE(shown.options.inProgress, shown.message.endsWith(QStringLiteral("...")));
    }
}

// The line dropped while connections to the server stood open (an ordinary
// read before it, as a till always makes), and came back with the server
// having forgotten them without either end hearing of it. "Sync All" checks
// the server and posts the queued sale, and a checkout after the next such
// drop posts its sale: each post is answered, not left waiting on a
// connection the line left dead.
void TestPendingTransactionsDialog::syncAllAndACheckoutAreAnsweredAfterTheLineDropped()
{
    Env env;
    AppTestEnv app;
    env.server.on("GET", QStringLiteral("/api/method/ping"),
                  [](const FakeRequest &) { return FakeResponse::message(QStringLiteral("pong")); });
    ServerPingProbe ping(env.api, env.clock, std::chrono::milliseconds(1500));
    // A read as a till makes, then the drop. The read is bounded: one sent on
    // a connection the line left dead would otherwise wait without end, and
    // the test would stop only at its watchdog instead of saying why.
    const auto readThenLineDrops = [&env]() -> QString {
        QCoro::Task<ApiReply> reading =
            env.api.send(ApiRequest::get(QStringLiteral("payment_entry.mode_of_payment")).withTimeout(std::chrono::seconds(10)));
        if (!QTest::qWaitFor([&] { return reading.isReady(); }, 20000))
            return QStringLiteral("a read was never answered: it waits on a connection the line left dead");
        const ApiReply read = QCoro::waitFor(std::move(reading));
        if (!read.ok())
            return QStringLiteral("a read was not answered (%1): it went out on a connection the line left dead")
                .arg(read.errorMessage);
        env.server.loseOpenConnections();
        return {};
    };
    const QString firstRead = readThenLineDrops();
    QVERIFY2(firstRead.isEmpty(), qPrintable(firstRead));

    env.profile.prefs->setStringList(QString::fromLatin1(PendingTransaction::kStoreKey),
                                     {text(queuedSale("1797387912345"))});
    PendingQueue queue(*env.profile.prefs, env.api, ping, env.clock);
    // A post sent on a connection the line left dead is never read by the
    // server: it ends at this time-out, unanswered, instead of being answered
    // at once on a new connection.
    queue.invoices().setPostTimeout(std::chrono::seconds(5));
    queue.loadPendingTransactions();
    const AppContext ctx = app.contextWith({.clock = &env.clock,
                                            .prefs = env.profile.prefs.get(),
                                            .api = &env.api,
                                            .notifier = &env.notifier,
                                            .probe = &ping,
                                            .pendingQueue = &queue});
    QWidget window;
    window.resize(1100, 900);
    window.show();
    {
        SaleCompletion completion(const_cast<AppContext &>(ctx), *env.state, &window);
        PendingTransactionsDialog *d = completion.showPendingTransactions();
        QVERIFY(d);
        QCOMPARE(d->syncButton()->text(), QStringLiteral("Sync All"));
        QSignalSpy syncing(&queue, &PendingQueue::syncingChanged);
        QTest::mouseClick(d->syncButton(), Qt::LeftButton);
        // The run ends, its post answered or not.
        QTRY_VERIFY_WITH_TIMEOUT(!syncing.isEmpty() && !syncing.last().first().toBool(), 15000);
        QCOMPARE(env.notifier.messages().count(QStringLiteral("No internet connection. Cannot sync.")), 0);
        // Read and answered by the server: the post went on a live connection.
        QVERIFY2(env.server.requestsTo(function()).size() == 1,
                 "the queued sale's post never reached the server: it went out on a connection the line left dead");
        QCOMPARE(queue.count(), 0);
        QVERIFY(QTest::qWaitFor([&] { return queue.isIdle(); }, 5000));

        // The next drop, then a sale at the counter.
        const QString nextRead = readThenLineDrops();
        QVERIFY2(nextRead.isEmpty(), qPrintable(nextRead));
        struct DeclinedPrint final : PrintDialogSeam
        {
            QCoro::Task<bool> choosePrinter(QPrinter &, QPointer<QWidget>) override { co_return false; }
        } declinedPrint;
        completion.setPrintDialog(&declinedPrint);
        completion.setSelectedCustomer(customer(QStringLiteral("Nakato Grace")));
        const ItemRecord sugar = env.state->items().at(env.state->indexOfItem(QStringLiteral("SUG-1")));
        QVERIFY(env.state->addToCart(sugar, sugar.uomDetails.first(), 2));
        completion.setOpenPanel([](CheckoutRequest request) -> QCoro::Task<std::optional<CheckoutResult>> {
            PaymentEntry cash;
            cash.mode = QStringLiteral("Cash");
            cash.amount = request.totalAmount;
            co_return Env::paying({cash}, request.totalAmount, customer(QStringLiteral("Nakato Grace")));
        });
        QCoro::Task<CheckoutOutcome> checkout = completion.checkout();
        QVERIFY(QTest::qWaitFor([&] { return checkout.isReady(); }, 15000));
        const CheckoutOutcome outcome = QCoro::waitFor(std::move(checkout));
        QVERIFY2(env.server.requestsTo(function()).size() == 2,
                 "the sale's post never reached the server: it went out on a connection the line left dead");
        QCOMPARE(int(outcome.kind), int(CheckoutOutcome::Kind::Posted));
        QVERIFY(env.state->isCartEmpty());
    }
}

// "Sync All" whose answer was lost after the server booked the sale: the run
// says no answer came, never that the sale failed, and the sale stands as one
// that may be on the server; the list then counts it as one to check (not
// failed, not offered to a sync), its card says why in plain words, and a
// sync after it leaves it alone, saying calmly why nothing went.
void TestPendingTransactionsDialog::syncWhoseAnswerWasLostLeavesASaleToCheck_data()
{
    addDisplayRows();
}

void TestPendingTransactionsDialog::syncWhoseAnswerWasLostLeavesASaleToCheck()
{
    QFETCH(QSize, display);
    const QString id = QStringLiteral("1768467600123");
    Screen s({queuedSale(id)});
    s.window.resize(MainWindow::windowPixelsFor(display));
    const FakeHandler shop = s.env.server.route("POST", function());
    s.env.server.onMethod("POST", function(), [shop](const FakeRequest &req) {
        (void)shop(req);
        return FakeResponse::drop();
    });
    PendingTransactionsDialog *d = s.open();
    QTest::mouseClick(d->syncButton(), Qt::LeftButton);
    QTRY_VERIFY(!s.find<PendingTransactionsDialog>(QStringLiteral("PendingTransactionsDialog")));
    QTRY_VERIFY(s.env.queue->isIdle() && !s.env.queue->isSyncing());
    QCOMPARE(s.env.notifier.messages(),
             (QStringList{QStringLiteral("Syncing pending transactions..."), QStringLiteral("No answer came from the server. 1 sale may already be on the server and waits "
                                                                   "for a check: see Pending Transactions.")}));
    for (const RecordingNotifier::Shown &shown : s.env.notifier.shown())
        QVERIFY2(!shown.message.contains(QStringLiteral("fail"), Qt::CaseInsensitive), qPrintable(shown.message));
    const QString toCheck = QStringLiteral("Sale for Nakato Grace, UGX 10,000, queued %1: it may already be on the server "
                                           "and waits for a check in Pending Transactions.")
                                .arg(QDateTime::fromMSecsSinceEpoch(1768467600000LL).toString(QStringLiteral("dd/MM/yyyy HH:mm")));
    QTRY_COMPARE(s.env.notifier.standingTexts(), QStringList{toCheck});
    QCOMPARE(sampleInvoices(*s.env.backend).posted.size(), 1);

    d = s.open();
    QCOMPARE(d->totalChip()->text(), QStringLiteral("1 Total"));
    QCOMPARE(d->failedChip()->text(), QStringLiteral("0 Failed"));
    QCOMPARE(d->checkChip()->text(), QStringLiteral("1 To Check"));
    QVERIFY(!d->syncButton()->isVisible());
    clickCard(d, 0, QPoint(30, 20));
    const QString card = cardText(d->list(), 0);
    QVERIFY2(card.contains(QStringLiteral("TO CHECK")) && !card.contains(QStringLiteral("FAILED")), qPrintable(card));
    QVERIFY2(card.contains(QString::fromLatin1(InvoiceAnswer::kLostAnswer)), qPrintable(card));
    QVERIFY(!buttonOf(d, 0, ExpandableTransactionCard::Button::Retry).isEmpty());
    grabTo(d, QStringLiteral("pending-after-a-lost-answer-%1x%2").arg(display.width()).arg(display.height()));
    QTest::mouseClick(d->closeButton(), Qt::LeftButton);
    QTRY_VERIFY(!s.find<PendingTransactionsDialog>(QStringLiteral("PendingTransactionsDialog")));

    s.env.notifier.clear();
    const PendingSyncSummary next = QCoro::waitFor(s.completion->syncPendingTransactions());
    QCOMPARE(next.awaitingCheck, 1);
    QCOMPARE(s.env.notifier.lastMessage(), QStringLiteral("Nothing was synced: the sales that may already be on the "
                                                          "server wait for your check in Pending Transactions."));
    QVERIFY(!s.env.notifier.lastShown().options.isError && s.env.notifier.lastShown().options.calm);
    QCOMPARE(s.env.notifier.standingTexts(), QStringList{toCheck});
    QCOMPARE(sampleInvoices(*s.env.backend).posted.size(), 1);

    // A run the program starts by itself (at a start, when the line returns)
    // finds only the sale to check, which stands told: it says nothing at all.
    s.env.notifier.clear();
    const PendingSyncSummary automatic = QCoro::waitFor(s.completion->syncPendingTransactions([] { return false; }));
    QCOMPARE(automatic.awaitingCheck, 1);
    QVERIFY2(s.env.notifier.messages().isEmpty(), qPrintable(s.env.notifier.messages().join(u'|')));
    QCOMPARE(s.env.notifier.standingTexts(), QStringList{toCheck});
    QCOMPARE(sampleInvoices(*s.env.backend).posted.size(), 1);
}

void TestPendingTransactionsDialog::closeStaysUnderThePointerWhileTheQueueChanges_data()
{
    addDisplayRows();
}

// The dialog open, the pointer on its Close: the automatic sync turns the
// refused sales into sales to check (the sync button goes, the note comes),
// a sale is queued, and every sale leaves; the dialog keeps its size and
// place, and Close lies under the pointer throughout.
void TestPendingTransactionsDialog::closeStaysUnderThePointerWhileTheQueueChanges()
{
    QFETCH(QSize, display);
    Screen s({failedSale("1768467600123", 1, QStringLiteral("Exception: Server error: 500")),
              failedSale("1768467600456", 1, QStringLiteral("Exception: Server error: 500"))});
    s.window.resize(MainWindow::windowPixelsFor(display));
    const FakeHandler shop = s.env.server.route("POST", function());
    s.env.server.onMethod("POST", function(), [shop](const FakeRequest &req) {
        (void)shop(req);
        return FakeResponse::drop();
    });
    PendingTransactionsDialog *d = s.open();
    QVERIFY(d);
    QCOMPARE(d->syncButton()->text(), QStringLiteral("Sync Failed (2)"));
    QVERIFY(!d->syncNote()->isVisible());
    const auto inWindow = [&s](const QWidget *w) { return QRect(w->mapTo(&s.window, QPoint(0, 0)), w->size()); };
    const QRect card = inWindow(d->card());
    const QRect close = inWindow(d->closeButton());
    const QPoint pointer = close.center();
    QCOMPARE(s.window.childAt(pointer), d->closeButton());
    const auto unmoved = [&](const char *step) {
        QCoreApplication::processEvents();
        QVERIFY2(inWindow(d->card()) == card, step);
        QVERIFY2(inWindow(d->closeButton()) == close, step);
        QVERIFY2(s.window.childAt(pointer) == d->closeButton(), step);
    };

    const PendingSyncSummary run = QCoro::waitFor(s.env.queue->syncPendingTransactions());
    QCOMPARE(run.awaitingCheck, 2);
    QCOMPARE(d->checkChip()->text(), QStringLiteral("2 To Check"));
    QVERIFY(d->syncNote()->isVisible() && !d->syncButton()->isVisible());
    unmoved("turned to check");
    QVERIFY(QCoro::waitFor(s.env.queue->saveToPendingTransactions(queuedSale("1768467600789"))));
    QVERIFY(d->syncButton()->isVisible());
    unmoved("one queued");
    for (const QString &id : {QStringLiteral("1768467600123"), QStringLiteral("1768467600456"), QStringLiteral("1768467600789")})
        QVERIFY(QCoro::waitFor(s.env.queue->removePendingTransaction(id)));
    QVERIFY(d->emptyState()->isVisible() && !d->syncNote()->isVisible());
    unmoved("all gone");
    QTest::mouseClick(s.window.windowHandle(), Qt::LeftButton, Qt::NoModifier, pointer);
    QTRY_VERIFY(!s.find<PendingTransactionsDialog>(QStringLiteral("PendingTransactionsDialog")));
}

// The automatic sync posts a refused sale, its answer held back then lost:
// while it is being sent its card and what stands about it say so, and
// nothing offers to post it (no Retry, no "Sync Failed"); once its answer is
// known lost, it is a sale to check.
void TestPendingTransactionsDialog::aSaleBeingSentSaysSoAndOffersNoRetry()
{
    const QString id = QStringLiteral("1768467600123");
    Screen s({failedSale(id, 1, QStringLiteral("Exception: Server error: 500"))});
    const FakeHandler shop = s.env.server.route("POST", function());
    FakeGate answer;
    s.env.server.onMethod("POST", function(), [shop, &answer](const FakeRequest &req) {
        (void)shop(req);
        return FakeResponse::drop().heldBy(answer);
    });
    const QString named = QStringLiteral("Sale for Nakato Grace, UGX 10,000, queued %1: ")
                              .arg(QDateTime::fromMSecsSinceEpoch(1768467600000LL).toString(QStringLiteral("dd/MM/yyyy HH:mm")));
    PendingTransactionsDialog *d = s.open();
    clickCard(d, 0, QPoint(30, 20));
    QVERIFY(!buttonOf(d, 0, ExpandableTransactionCard::Button::Retry).isEmpty());
    QCOMPARE(s.standingAbout(named).size(), 1);
    QCOMPARE(s.standingAbout(named).constFirst().actionLabel, QStringLiteral("Retry"));

    QCoro::Task<PendingSyncSummary> run = s.env.queue->syncPendingTransactions();
    QTRY_COMPARE(s.env.server.requestsTo(function()).size(), 1);
    QCoreApplication::processEvents();
    QVERIFY(s.env.queue->isInFlight(id));
    // The card is laid out at its new height (it no longer gives the old reason).
    const auto laidOut = [d] {
        const QModelIndex index = d->list()->model()->index(0, 0);
        return d->list()->visualRect(index).height()
            == d->cards()->sizeHint(cardOption(d->list(), index), index).height();
    };
    QTRY_VERIFY(laidOut());
    const QString sending = cardText(d->list(), 0);
    QVERIFY2(sending.contains(QStringLiteral("SENDING")) && sending.contains(QString::fromLatin1(ExpandableTransactionCard::kBeingSent)),
             qPrintable(sending));
    for (const QString &stale : {QStringLiteral("FAILED"), QStringLiteral("error 500"), QStringLiteral("Retry")})
        QVERIFY2(!sending.contains(stale), qPrintable(sending));
    QVERIFY(buttonOf(d, 0, ExpandableTransactionCard::Button::Retry).isEmpty());
    QCOMPARE(d->failedChip()->text(), QStringLiteral("0 Failed"));
    QVERIFY(!d->syncButton()->isVisible());
    QList<StandingItem> about = s.standingAbout(named);
    QCOMPARE(about.size(), 1);
    QCOMPARE(about.constFirst().text, SaleStanding::sendingText(*s.env.queue->record(id)));
    QVERIFY(!about.constFirst().action && about.constFirst().actionLabel.isEmpty() && !about.constFirst().closable);
    QCOMPARE(about.constFirst().tone, StandingItem::Tone::Calm);

    answer.open();
    QVERIFY(QTest::qWaitFor([&] { return run.isReady(); }, 15000));
    QCOMPARE(QCoro::waitFor(std::move(run)).awaitingCheck, 1);
    QTRY_VERIFY(laidOut());
    const QString toCheck = cardText(d->list(), 0);
    QVERIFY2(toCheck.contains(QStringLiteral("TO CHECK")) && !toCheck.contains(QStringLiteral("SENDING")), qPrintable(toCheck));
    about = s.standingAbout(named);
    QCOMPARE(about.size(), 1);
    QCOMPARE(about.constFirst().actionLabel, QStringLiteral("Open"));
}

// Two sales wait for a check and a refused one is being sent by a sync:
// the note above the buttons says that it is being sent, never that there
// is nothing to sync, and once its answer came it says what is left.
void TestPendingTransactionsDialog::whileASyncSendsTheNoteSaysSo()
{
    const QString id = QStringLiteral("1768467600123");
    Screen s({mayBeOnTheServer(QStringLiteral("1768467600001")), failedSale(id, 1),
              mayBeOnTheServer(QStringLiteral("1768467600002"))});
    FakeGate answer;
    s.env.server.onMethod("POST", function(), [&answer](const FakeRequest &) {
        return FakeResponse::message(QJsonObject{{QStringLiteral("status"), QStringLiteral("success")}}).heldBy(answer);
    });
    PendingTransactionsDialog *d = s.open();
    const QString waiting = QStringLiteral("2 sales may already be on the server and wait for a check");
    QCOMPARE(d->syncNote()->text(), waiting + QStringLiteral(": a sync leaves them alone."));
    const QRect close = d->closeButton()->geometry();

    QCoro::Task<PendingSyncSummary> run = s.env.queue->syncPendingTransactions();
    QTRY_COMPARE(s.env.server.requestsTo(function()).size(), 1);
    QTRY_VERIFY(s.env.queue->isInFlight(id));
    QCoreApplication::processEvents();
    QVERIFY(d->syncNote()->isVisible());
    QCOMPARE(d->syncNote()->text(),
             QStringLiteral("Sending 1 sale to the server now. ") + waiting + QStringLiteral(": a sync leaves them alone."));
    QCOMPARE(d->closeButton()->geometry(), close);

    answer.open();
    QVERIFY(QTest::qWaitFor([&] { return run.isReady(); }, 15000));
    QTRY_COMPARE(d->syncNote()->text(), QStringLiteral("Nothing to sync: ") + waiting
                                            + QStringLiteral(". Open their cards to check the records or retry them."));
    QCOMPARE(d->closeButton()->geometry(), close);
}

void TestPendingTransactionsDialog::cardGivesItsReasonInTheCashiersWords_data()
{
    QTest::addColumn<QJsonObject>("sale");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("badge");

    QTest::newRow("a status and nothing more")
        << failedSale("1001", 1, QStringLiteral("Exception: Server error: 500"))
        << QStringLiteral("The server could not take the sale (error 500).") << QStringLiteral("FAILED");
    QTest::newRow("the server's own text")
        << failedSale("1002", 1, QStringLiteral("Exception: Stock of Sugar 1kg is not enough"))
        << QStringLiteral("Stock of Sugar 1kg is not enough") << QStringLiteral("FAILED");
    QTest::newRow("a transport failure") << failedSale("1003", 2, QStringLiteral("The server refused the connection."))
                                         << QStringLiteral("The server refused the connection.") << QStringLiteral("FAILED");
    QTest::newRow("no answer") << mayBeOnTheServer("1004") << QString::fromLatin1(InvoiceAnswer::kLostAnswer)
                               << QStringLiteral("TO CHECK");
}

// A queued sale's card reads as the cashier's words, whatever its kept error
// began with.
void TestPendingTransactionsDialog::cardGivesItsReasonInTheCashiersWords()
{
    QFETCH(QJsonObject, sale);
    QFETCH(QString, reason);
    QFETCH(QString, badge);
    Screen s({sale});
    PendingTransactionsDialog *d = s.open();
    clickCard(d, 0, QPoint(30, 20));
    const QString card = cardText(d->list(), 0);
    QVERIFY2(card.contains(reason), qPrintable(card));
    QVERIFY2(card.contains(badge), qPrintable(card));
    QVERIFY2(!card.contains(QStringLiteral("Exception")), qPrintable(card));
}

// A failed sale retried from its card, then again and again from what stands
// about it and from its card, the server answering differently each time: the
// list closes before each attempt's progress opens, each attempt counts on,
// and each outcome is told in exactly its own words as it passes, while the
// sale stands as it is (refused, with Retry; or to check, opening its list)
// for as long as it stays queued. What one attempt tells comes from its own
// outcome alone, never from one before it or from memory no attempt wrote.
void TestPendingTransactionsDialog::retryClosesTheDialogAndOffersRetryAgain()
{
    const QString id = QStringLiteral("1768467600123");
    Screen s({failedSale(id, 2)});
    const FakeHandler shop = s.env.server.route("POST", function());
    const auto refusing = [](const QString &why) {
        return [why](const FakeRequest &) {
            QJsonObject m;
            m.insert(QStringLiteral("error"), why);
            return FakeResponse::message(m).after(100);
        };
    };
    s.env.server.onMethod("POST", function(), refusing(QStringLiteral("Customer is disabled")));
    const auto progress = [&s] { return s.find<RetryProgressDialog>(QStringLiteral("RetryProgressDialog")); };
    // Waits for the attempt's progress to open and close and for the next
    // notice; gives it.
    int told = 0;
    const auto nextNotice = [&](const QString &attempt) -> std::optional<RecordingNotifier::Shown> {
        if (!attempt.isEmpty()) {
            if (!QTest::qWaitFor([&] { return progress() != nullptr; }, 10000))
                return std::nullopt;
            if (progress()->attemptLabel()->text() != attempt) {
                qWarning().noquote() << "the progress reads" << progress()->attemptLabel()->text() << "not" << attempt;
                return std::nullopt;
            }
        }
        if (!QTest::qWaitFor([&] { return s.env.notifier.shown().size() > told && !progress(); }, 10000))
            return std::nullopt;
        const QList<RecordingNotifier::Shown> shown = s.env.notifier.shown();
        if (shown.size() != told + 1) {
            qWarning().noquote() << "told" << shown.size() - told << "notices at once";
            return std::nullopt;
        }
        ++told;
        return shown.last();
    };
    // Named as its card names it: customer, total, when it was queued.
    const QString named = QStringLiteral("Sale for Nakato Grace, UGX 10,000, queued %1: ")
                              .arg(QDateTime::fromMSecsSinceEpoch(1768467600000LL).toString(QStringLiteral("dd/MM/yyyy HH:mm")));
    const auto notPosted = [&named](const QString &why) {
        return named + why + QStringLiteral(" It was not posted and stays in the pending transactions.");
    };
    // The one item that stands about the sale, as it should read, with its action.
    const auto stands = [&](const QString &text, const QString &action) -> std::optional<StandingItem> {
        QList<StandingItem> about;
        if (!QTest::qWaitFor([&] {
                about = s.standingAbout(named);
                return about.size() == 1 && about.constFirst().text == text;
            }, 10000)) {
            qWarning().noquote() << "what stands about the sale:" << s.env.notifier.standingTexts().join(u'|');
            return std::nullopt;
        }
        const StandingItem item = about.constFirst();
        if (item.actionLabel != action || !item.action) {
            qWarning().noquote() << "its action reads" << item.actionLabel << "not" << action;
            return std::nullopt;
        }
        return item;
    };

    PendingTransactionsDialog *d = s.open();
    clickCard(d, 0, QPoint(30, 20));
    const QRect retry = buttonOf(d, 0, ExpandableTransactionCard::Button::Retry);
    QVERIFY(!retry.isEmpty());
    QTest::mouseClick(d->list()->viewport(), Qt::LeftButton, {}, centreOf(retry));
    // The list closes before the progress of the attempt opens.
    QTRY_VERIFY(progress());
    auto *list = s.find<PendingTransactionsDialog>(QStringLiteral("PendingTransactionsDialog"));
    QVERIFY(!list || !list->isVisible());
    std::optional<RecordingNotifier::Shown> shown = nextNotice(QStringLiteral("Attempt 3"));
    QVERIFY(shown);
    QCOMPARE(shown->message, notPosted(QStringLiteral("Customer is disabled.")));
    QVERIFY(shown->options.isError && !shown->options.sticky && !shown->options.onRetry);
    std::optional<StandingItem> standing = stands(shown->message, QStringLiteral("Retry"));
    QVERIFY(standing);
    QCOMPARE(standing->tone, StandingItem::Tone::Failure);
    QTRY_COMPARE(s.env.storedRecord(id)->value(QLatin1String("retry_count")).toInteger(), 3);

    // "Retry" on what stands about it, refused for another reason.
    s.env.server.onMethod("POST", function(), refusing(QStringLiteral("Stock of Sugar 1kg is not enough")));
    standing->action();
    shown = nextNotice(QStringLiteral("Attempt 4"));
    QVERIFY(shown);
    QCOMPARE(shown->message, notPosted(QStringLiteral("Stock of Sugar 1kg is not enough.")));
    QVERIFY(shown->options.isError && !shown->options.sticky);
    QVERIFY((standing = stands(shown->message, QStringLiteral("Retry"))));

    // Again: the server fails without a word.
    s.env.server.onMethod("POST", function(), [](const FakeRequest &) { return FakeResponse::json(QJsonObject(), 500); });
    standing->action();
    shown = nextNotice(QStringLiteral("Attempt 5"));
    QVERIFY(shown);
    QCOMPARE(shown->message, notPosted(QStringLiteral("The server could not take the sale (error 500).")));
    QVERIFY((standing = stands(shown->message, QStringLiteral("Retry"))));

    // Again, with no connection: nothing is sent, and what only asks to
    // connect offers no Retry; the sale stands as it was.
    s.env.probe.setOnline(false);
    standing->action();
    shown = nextNotice({});
    QVERIFY(shown);
    QCOMPARE(shown->message, QStringLiteral("No internet connection. Please connect and try again."));
    QVERIFY(!shown->options.sticky && !shown->options.onRetry);
    QCOMPARE(s.env.storedRecord(id)->value(QLatin1String("retry_count")).toInteger(), 5);
    QVERIFY(stands(notPosted(QStringLiteral("The server could not take the sale (error 500).")), QStringLiteral("Retry")));

    // Connected again, on a disk with no room left: nothing is sent, since
    // its sending could not be recorded, and the reason is told as it is.
    s.env.probe.setOnline(true);
    const qsizetype postsBefore = s.env.server.requestsTo(function()).size();
    {
        const FullDisk full;
        d = s.open();
        clickCard(d, 0, QPoint(30, 20));
        QTest::mouseClick(d->list()->viewport(), Qt::LeftButton, {},
                          centreOf(buttonOf(d, 0, ExpandableTransactionCard::Button::Retry)));
        shown = nextNotice({});
    }
    QVERIFY(shown);
    QVERIFY2(shown->message.startsWith(QStringLiteral("The sale was not sent: this computer cannot record that it was "
                                                      "(the folder ")) &&
                 shown->message.contains(QDir::toNativeSeparators(s.env.profile.paths.preferencesFile())) &&
                 shown->message.endsWith(QStringLiteral(" cannot be written). It stays queued.")),
             qPrintable(shown->message));
    QVERIFY(shown->options.isError && !shown->options.onRetry);
    QCOMPARE(s.env.server.requestsTo(function()).size(), postsBefore);
    QCOMPARE(s.env.storedRecord(id)->value(QLatin1String("retry_count")).toInteger(), 5);

    // Retried from its card once more: no answer comes.
    s.env.server.onMethod("POST", function(), [shop](const FakeRequest &req) {
        (void)shop(req);
        return FakeResponse::drop();
    });
    d = s.open();
    clickCard(d, 0, QPoint(30, 20));
    QTest::mouseClick(d->list()->viewport(), Qt::LeftButton, {}, centreOf(buttonOf(d, 0, ExpandableTransactionCard::Button::Retry)));
    shown = nextNotice(QStringLiteral("Attempt 6"));
    QVERIFY(shown);
    QCOMPARE(shown->message,
             named + QString::fromLatin1(InvoiceAnswer::kLostAnswer) + QStringLiteral(" It stays in the pending transactions."));
    QVERIFY(shown->options.isError && !shown->options.sticky && !shown->options.onRetry);
    // It stands now as a sale to check, no longer as refused: never "not posted".
    standing = stands(QStringLiteral("Sale for Nakato Grace, UGX 10,000, queued %1: it may already be on the server and "
                                     "waits for a check in Pending Transactions.")
                          .arg(QDateTime::fromMSecsSinceEpoch(1768467600000LL).toString(QStringLiteral("dd/MM/yyyy HH:mm"))),
                      QStringLiteral("Open"));
    QVERIFY(standing);
    QCOMPARE(standing->tone, StandingItem::Tone::Warning);

    // It may be on the server now: what stands opens its list, its card's
    // Retry asks first, and the cashier, having checked, retries it anyway;
    // the shop takes it (once).
    s.env.server.onMethod("POST", function(), shop);
    standing->action();
    QTRY_VERIFY((d = s.find<PendingTransactionsDialog>(QStringLiteral("PendingTransactionsDialog"))) && d->isVisible());
    d->resize(LayerArea::of(&s.window).size());
    QCoreApplication::processEvents();
    clickCard(d, 0, QPoint(30, 20));
    QTest::mouseClick(d->list()->viewport(), Qt::LeftButton, {}, centreOf(buttonOf(d, 0, ExpandableTransactionCard::Button::Retry)));
    RecordedSaleDialog *ask = nullptr;
    QVERIFY(QTest::qWaitFor([&] { return (ask = s.find<RecordedSaleDialog>(QStringLiteral("RecordedSaleDialog"))) && ask->isVisible(); }, 10000));
    QTest::mouseClick(ask->loadButton(), Qt::LeftButton);
    shown = nextNotice(QStringLiteral("Attempt 7"));
    QVERIFY(shown);
    QCOMPARE(shown->message, QStringLiteral("Transaction completed successfully!"));
    QVERIFY(!shown->options.isError && !shown->options.onRetry);
    QTRY_VERIFY(!s.env.queue->record(id));
    // Once the sale has gone through, nothing stands about it: it no longer holds.
    QTRY_VERIFY(s.standingAbout(named).isEmpty());
    QCOMPARE(s.env.notifier.shown().size(), told);
}

void TestPendingTransactionsDialog::openedCardCanBeReadToItsButtonsWhileSomethingStands_data()
{
    QTest::addColumn<QSize>("display");
    QTest::newRow("1024x700") << QSize(1024, 700);
    QTest::newRow("1600x1000") << QSize(1600, 1000);
}

// With the line along the window's bottom telling what stands, the dialog
// lies above it, nothing lies over the list, and the opened card scrolls to
// its buttons; when the notice goes, nothing of the dialog moves.
void TestPendingTransactionsDialog::openedCardCanBeReadToItsButtonsWhileSomethingStands()
{
    QFETCH(QSize, display);
    const QString id = QStringLiteral("1768467600123");
    Screen s({mayBeOnTheServer(id)});
    StatusLine *line = standTallestNotice(&s.window, s.env.notifier, display);
    QVERIFY(line);
    PendingTransactionsDialog *d = s.open();
    QVERIFY(d);
    QTRY_VERIFY(d->isVisible());
    QVERIFY(areaIn(d, &s.window).bottom() < areaIn(line, &s.window).top());
    clickCard(d, 0, QPoint(30, 20));
    // The card settles at its held height once its opening has run.
    const auto opened = [d] {
        const auto animations = d->findChildren<QVariantAnimation *>();
        return std::none_of(animations.cbegin(), animations.cend(),
                            [](const QVariantAnimation *a) { return a->state() == QAbstractAnimation::Running; });
    };
    QTRY_VERIFY(opened());
    QListView *list = d->list();
    list->doItemsLayout();
    QCoreApplication::processEvents();
    const auto inCard = [&](const QWidget *w) { return QRect(w->mapTo(d->card(), QPoint(0, 0)), w->size()); };
    const auto below = [&](const QWidget *w) {
        return !w->isVisible() || inCard(list).bottom() < inCard(w).top();
    };
    QTRY_VERIFY2(below(d->syncNote()) && below(d->closeButton()) && below(d->syncButton()),
             qPrintable(QStringLiteral("list %1..%2, note from %3, close from %4")
                            .arg(inCard(list).top())
                            .arg(inCard(list).bottom())
                            .arg(inCard(d->syncNote()).top())
                            .arg(inCard(d->closeButton()).top())));
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    const QRect retry = buttonOf(d, 0, ExpandableTransactionCard::Button::Retry);
    QVERIFY2(!retry.isEmpty() && list->viewport()->rect().contains(retry),
             qPrintable(QStringLiteral("retry %1..%2 in a viewport %3 high")
                            .arg(retry.top())
                            .arg(retry.bottom())
                            .arg(list->viewport()->height())));

    // The notice gone (closed by the cashier), the dialog and its list stay as they were.
    const QRect dialogArea = areaIn(d, &s.window);
    const QRect listArea = areaIn(list, &s.window);
    const int items = line->count();
    for (const StandingItem &i : s.env.notifier.untilClosed().standingItems())
        s.env.notifier.standing().close(i.key);
    QTRY_COMPARE(line->count(), items - 1);
    QCoreApplication::processEvents();
    QCOMPARE(areaIn(d, &s.window), dialogArea);
    QCOMPARE(areaIn(list, &s.window), listArea);
    QVERIFY(below(d->syncNote()) && below(d->closeButton()));
}

void TestPendingTransactionsDialog::tallestCardCanBeReadToItsEndWhileSomethingStands_data()
{
    QTest::addColumn<QSize>("display");
    QTest::addColumn<QString>("list"); // "queued" or "held"
    QTest::addColumn<QJsonObject>("sale"); // the queued sale
    // The longest reason comes while the card is open: the Retry of the sale's notice.
    QTest::addColumn<bool>("refusedWhileOpen");
    const QString id = QStringLiteral("1768467600123");
    for (const auto &[name, size] : {std::pair{"1024 x 700", QSize(1024, 700)}, std::pair{"1600 x 1000", QSize(1600, 1000)}}) {
        QTest::addRow("%s, queued: may be on the server after its first post", name)
            << size << QStringLiteral("queued") << tallQueuedSale(id, 0, true) << false;
        QTest::addRow("%s, queued: may be on the server after many attempts", name)
            << size << QStringLiteral("queued") << tallQueuedSale(id, 12, true) << false;
        QTest::addRow("%s, queued: refused many times", name)
            << size << QStringLiteral("queued") << tallQueuedSale(id, 12, false) << false;
        QTest::addRow("%s, queued: refused again while open", name)
            << size << QStringLiteral("queued")
            << tallQueuedSale(id, 12, false, QStringLiteral("Exception: Customer is disabled")) << true;
        QTest::addRow("%s, held: parked with the longest reason", name)
            << size << QStringLiteral("held") << QJsonObject() << false;
    }
}

// The tallest card of each list of cards, opened while the tallest notice
// stands in the line along the window's bottom: scrolled from its top to its
// end by the wheel, as a cashier does, each of its parts to read or press (the
// last line, the totals, the buttons) stands wholly in the list's visible part
// at some point, inside its own card and clear of the line.
void TestPendingTransactionsDialog::tallestCardCanBeReadToItsEndWhileSomethingStands()
{
    QFETCH(QSize, display);
    QFETCH(QString, list);
    QFETCH(QJsonObject, sale);
    QFETCH(bool, refusedWhileOpen);
    const bool queued = list == QLatin1String("queued");
    Screen s(queued ? QList<QJsonObject>{sale} : QList<QJsonObject>{});
    StatusLine *line = standTallestNotice(&s.window, s.env.notifier, display);
    QVERIFY(line);

    QListView *view = nullptr;
    QWidget *dialog = nullptr;
    QStringList wanted;
    if (queued) {
        PendingTransactionsDialog *d = s.open();
        QVERIFY(d);
        dialog = d;
        view = d->list();
        QTRY_VERIFY(view->isVisible());
        // Opened as a cashier opens it: a tap on its header.
        const QRect item = view->visualRect(view->model()->index(0, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item.topLeft() + QPoint(30, 20));
        QTRY_VERIFY(d->cards()->isExpanded(d->model()->record(0)));
        if (refusedWhileOpen) {
            s.env.server.onMethod("POST", function(), [](const FakeRequest &) {
                QJsonObject m;
                m.insert(QStringLiteral("error"), longestRefusal());
                return FakeResponse::message(m);
            });
            s.completion->retryPendingTransaction(d->model()->record(0));
            QTRY_VERIFY(!s.env.notifier.shown().isEmpty());
            QTRY_VERIFY(!s.find<RetryProgressDialog>(QStringLiteral("RetryProgressDialog")));
            QTRY_COMPARE(PendingTransaction::retryCount(d->model()->record(0)), 13);
            QVERIFY(d->isVisible());
        }
        QCOMPARE(PendingTransaction::reason(d->model()->record(0)), longestRefusal());
        // Every line, the totals and the buttons.
        for (int line = 1; line <= 12; ++line)
            wanted << QStringLiteral("Code: LONG-ITEM-CODE-%1").arg(line);
        wanted << QStringLiteral("Total Amount:") << QStringLiteral("Retry Transaction") << QStringLiteral("Delete Transaction");
    } else {
        for (const char *code : {"SUG-1", "SODA-1", "BAG-1", "RICE-1"})
            QVERIFY(s.env.add(QString::fromLatin1(code), 2));
        QVERIFY(s.completion->holdTransaction());
        QList<HeldTransaction> held = s.env.state->heldTransactions();
        // Parked after a refusal: the longest reason, twelve lines and a discount.
        held[0].error = longestRefusal();
        held[0].invoiceDiscount = 25000;
        held[0].customer = customer(QStringLiteral("Kampala Wholesale Traders and General Merchandise Limited"));
        while (held[0].items.size() < 12)
            held[0].items.append(held[0].items.at(held[0].items.size() % 4));
        s.env.state->setHeldTransactions(held);
        HeldTransactionsDialog *d = s.completion->showHeldTransactions();
        QVERIFY(d);
        dialog = d;
        view = d->list();
        QTRY_VERIFY(view->isVisible());
        wanted = QStringList{QStringLiteral("Total Amount"), QStringLiteral("Discount: UGX 25,000"),
                             QStringLiteral("Sugar 1kg"), QStringLiteral("Soda 300ml"), QStringLiteral("Carrier bag"),
                             QStringLiteral("+ 9 more items"), QStringLiteral("Retry Transaction")};
    }
    QCoreApplication::processEvents();
    const QStringList unreached = unreachedParts(view, 0, wanted, &s.window, areaIn(line, &s.window));
    // At the list's end.
    grabTo(dialog, QStringLiteral("tallest-%1-%2x%3").arg(QString::fromLatin1(QTest::currentDataTag()).section(u',', 1).simplified()
                                                           .replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-")))
                       .arg(display.width()).arg(display.height()));
    QVERIFY2(unreached.isEmpty(), qPrintable(QStringLiteral("out of reach: ") + unreached.join(QStringLiteral(", "))));
    // The list stands inside the window, above the line.
    const QRect shown = shownIn(view->viewport(), &s.window);
    QVERIFY(!shown.isEmpty() && !shown.intersects(areaIn(line, &s.window)));
    QVERIFY(shown.bottom() < s.window.height());
}

// The card of a queued sale that may be on the server already says so, its
// deletion says what it removes, and its retry asks first: "Check the
// records" sends nothing, "Retry it anyway" sends it once.
void TestPendingTransactionsDialog::aSaleThatMayBeOnTheServerAsksBeforeItIsSentAgain()
{
    const QString id = QStringLiteral("1768467600123");
    Screen s({mayBeOnTheServer(id)});
    PendingTransactionsDialog *d = s.open();
    QListView *list = d->list();
    const QModelIndex index = list->model()->index(0, 0);
    const QJsonObject record = index.data(PendingTransactionListModel::RecordRole).toJsonObject();
    const ExpandableTransactionCard::Layout card = d->cards()->layout(list->visualRect(index), list->font(), record);
    QVERIFY(!card.checkChip.isEmpty());
    QVERIFY(card.checkChip.right() <= card.card.right());
    clickCard(d, 0, QPoint(30, 20));

    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centreOf(buttonOf(d, 0, ExpandableTransactionCard::Button::Delete)));
    auto *del = s.find<BarrierDialog>(QStringLiteral("DeletePendingConfirmation"));
    QVERIFY(del);
    const QString warning = del->findChild<QLabel *>(QStringLiteral("DeleteWarning"))->text();
    QVERIFY2(warning.startsWith(QStringLiteral("This sale may already be on the server")), qPrintable(warning));
    QTest::mouseClick(del->findChild<QPushButton *>(QStringLiteral("CancelButton")), Qt::LeftButton);
    QTRY_VERIFY(!s.find<BarrierDialog>(QStringLiteral("DeletePendingConfirmation")));

    const auto retry = [&s](PendingTransactionsDialog *dialog) -> RecordedSaleDialog * {
        QTest::mouseClick(dialog->list()->viewport(), Qt::LeftButton, {},
                          centreOf(buttonOf(dialog, 0, ExpandableTransactionCard::Button::Retry)));
        RecordedSaleDialog *ask = nullptr;
        (void)QTest::qWaitFor([&] { return (ask = s.find<RecordedSaleDialog>(QStringLiteral("RecordedSaleDialog"))) && ask->isVisible(); });
        return ask;
    };
    RecordedSaleDialog *ask = retry(d);
    QVERIFY(ask);
    // The list closed first; nothing is sent while it asks.
    auto *open = s.find<PendingTransactionsDialog>(QStringLiteral("PendingTransactionsDialog"));
    QVERIFY(!open || !open->isVisible());
    QVERIFY(!s.find<RetryProgressDialog>(QStringLiteral("RetryProgressDialog")));
    bool titled = false;
    for (const QLabel *label : ask->findChildren<QLabel *>())
        titled = titled || label->text() == QStringLiteral("Retry TXN-%1?").arg(id);
    QVERIFY(titled);
    QVERIFY(ask->questionLabel()->text().startsWith(QStringLiteral("This sale may already be on the server")));
    QCOMPARE(ask->checkButton()->text(), QStringLiteral("Check the records"));
    QCOMPARE(ask->loadButton()->text(), QStringLiteral("Retry it anyway"));
    QVERIFY(ask->detailsLabel());
    QVERIFY2(ask->detailsLabel()->text().contains(PendingTransaction::customerName(record)),
             qPrintable(ask->detailsLabel()->text()));
    QTest::mouseClick(ask->checkButton(), Qt::LeftButton);
    QTRY_VERIFY(!s.find<RecordedSaleDialog>(QStringLiteral("RecordedSaleDialog")));
    // The records open where the sale would stand: its day, its customer.
    InvoicesBottomSheet *sheet = nullptr;
    QVERIFY(QTest::qWaitFor([&] { return (sheet = s.window.findChild<InvoicesBottomSheet *>()) && sheet->isVisible(); }, 3000));
    const QDate queuedOn =
        QDateTime::fromMSecsSinceEpoch(record.value(QLatin1String("timestamp")).toInteger()).date();
    QCOMPARE(sheet->workspace().fromDate().date(), queuedOn);
    QCOMPARE(sheet->workspace().searchQuery(), PendingTransaction::customerName(record).toLower());
    sheet->close();
    QTRY_VERIFY(!s.window.findChild<InvoicesBottomSheet *>() || !sheet->isVisible());
    QVERIFY(s.env.postedIds().isEmpty());
    QCOMPARE(s.env.queue->count(), 1);

    d = s.open();
    clickCard(d, 0, QPoint(30, 20));
    ask = retry(d);
    QVERIFY(ask);
    QTest::mouseClick(ask->loadButton(), Qt::LeftButton);
    QTRY_COMPARE(s.env.postedIds(), QStringList{id});
    QTRY_COMPARE(s.env.queue->count(), 0);
    QTRY_VERIFY(s.env.notifier.messages().contains(QStringLiteral("Transaction completed successfully!")));
}

// Once a retry has posted a queued sale, the question whether to print its
// receipt is the program's own, drawn over its window as every other
// question of the till: "No" and a tap outside close it without printing,
// "Print" prints.
void TestPendingTransactionsDialog::printQuestionAfterARetryIsTheProgramsOwn()
{
    struct CountingPrint final : PrintDialogSeam
    {
        int asked = 0;
        QCoro::Task<bool> choosePrinter(QPrinter &, QPointer<QWidget>) override
        {
            ++asked;
            co_return false;
        }
    } print;
    Screen s({failedSale(QStringLiteral("1768467600201"), 1), failedSale(QStringLiteral("1768467600202"), 1),
              failedSale(QStringLiteral("1768467600203"), 1)});
    s.completion->setPrintDialog(&print);
    const auto retried = [&s]() -> QDialog * {
        PendingTransactionsDialog *d = s.open();
        clickCard(d, 0, QPoint(30, 20));
        QTest::mouseClick(d->list()->viewport(), Qt::LeftButton, {}, centreOf(buttonOf(d, 0, ExpandableTransactionCard::Button::Retry)));
        QDialog *ask = nullptr;
        (void)QTest::qWaitFor([&] { return (ask = s.find<QDialog>(QStringLiteral("printConfirmationDialog"))) && ask->isVisible(); });
        return ask;
    };

    QPointer<QDialog> ask = retried();
    QVERIFY(ask);
    QVERIFY(s.env.notifier.messages().contains(QStringLiteral("Transaction completed successfully!")));
    QVERIFY(qobject_cast<BarrierDialog *>(ask.data()));
    QVERIFY(!ask->isWindow());
    QCOMPARE(ask->window(), &s.window);
    QStringList texts;
    for (const QLabel *label : ask->findChildren<QLabel *>())
        texts << label->text();
    QVERIFY(texts.contains(QStringLiteral("Print Receipt")));
    QVERIFY(texts.contains(QStringLiteral("Transaction completed successfully. Would you like to print the receipt?")));
    auto *no = ask->findChild<QPushButton *>(QStringLiteral("noButton"));
    auto *yes = ask->findChild<QPushButton *>(QStringLiteral("printButton"));
    QVERIFY(no && yes);
    QCOMPARE(no->text(), QStringLiteral("No"));
    QCOMPARE(yes->text(), QStringLiteral("Print"));
    QVERIFY(hasProgramLook(no));
    QVERIFY(hasProgramLook(yes));
    grabTo(ask, QStringLiteral("print-question-after-retry"));
    QTest::mouseClick(no, Qt::LeftButton);
    QTRY_VERIFY(!ask);

    ask = retried();
    QVERIFY(ask);
    QTest::mouseClick(ask, Qt::LeftButton, {}, QPoint(5, 5)); // outside its card
    QTRY_VERIFY(!ask);
    QCOMPARE(print.asked, 0);

    ask = retried();
    QVERIFY(ask);
    QTest::mouseClick(ask->findChild<QPushButton *>(QStringLiteral("printButton")), Qt::LeftButton);
    QTRY_VERIFY(!ask);
    QTRY_COMPARE(print.asked, 1);
    QCOMPARE(s.env.postedIds(), (QStringList{QStringLiteral("1768467600201"), QStringLiteral("1768467600202"),
                                             QStringLiteral("1768467600203")}));
}

// ---------------------------------------------------------------- the card

void TestPendingTransactionsDialog::cardParts_data()
{
    QTest::addColumn<QJsonObject>("record");
    QTest::addColumn<bool>("retryChip");
    QTest::addColumn<bool>("retryButton");
    QTest::addColumn<bool>("errorBox");
    QTest::addColumn<bool>("age");
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("checkChip"); // it may be on the server already

    QJsonObject noItems = queuedSale("1001");
    noItems.remove(QStringLiteral("items"));
    QJsonObject noTimestamp = queuedSale("1002");
    noTimestamp.remove(QStringLiteral("timestamp"));
    QJsonObject failedNoError = failedSale("1003", 1);
    failedNoError.remove(QStringLiteral("error"));
    QJsonObject pendingRetried = queuedSale("1004");
    pendingRetried.insert(QStringLiteral("retry_count"), 2);
    QJsonObject otherState = queuedSale("1005");
    otherState.insert(QStringLiteral("state"), QStringLiteral("FAILED"));

    QTest::newRow("failed, retry_count 0") << failedSale("1000", 0) << false << true << true << true << 1 << false;
    QTest::newRow("failed, retried twice") << failedSale("1000", 2) << true << true << true << true << 1 << false;
    QTest::newRow("failed without error") << failedNoError << true << true << false << true << 1 << false;
    QTest::newRow("pending, retry_count 2") << pendingRetried << false << false << false << true << 1 << false;
    QTest::newRow("another state is pending") << otherState << false << false << false << true << 1 << false;
    QTest::newRow("no items") << noItems << false << false << false << true << 0 << false;
    QTest::newRow("no timestamp") << noTimestamp << false << false << false << false << 1 << false;
    QTest::newRow("may be on the server") << mayBeOnTheServer("1006", 2) << true << true << true << true << 1 << true;
    QTest::newRow("may be on the server, never retried") << mayBeOnTheServer("1007", 0) << false << true << true << true
                                                         << 1 << true;
    // Stored before the mark was kept: its reason says so.
    QTest::newRow("answer lost, stored without the mark")
        << failedSale("1008", 1, QString::fromLatin1(InvoiceAnswer::kTimedOut)) << true << true << true << true << 1 << true;
}

void TestPendingTransactionsDialog::cardParts()
{
    QFETCH(QJsonObject, record);
    QFETCH(bool, retryChip);
    QFETCH(bool, retryButton);
    QFETCH(bool, errorBox);
    QFETCH(bool, age);
    QFETCH(int, lines);
    QFETCH(bool, checkChip);
    ExpandableTransactionCard card([] { return QDateTime(QDate(2026, 1, 15), QTime(10, 0)); });
    const QRect item(0, 0, 600, 0);
    const QFont font = QApplication::font();
    ExpandableTransactionCard::Layout collapsed = card.layout(item, font, record);
    QCOMPARE(!collapsed.retryChip.isEmpty(), retryChip);
    QCOMPARE(!collapsed.checkChip.isEmpty(), checkChip);
    if (checkChip) {
        // In the collapsed part, whole, beside the retry chip or below it, above the strip.
        QVERIFY(collapsed.tapArea.contains(collapsed.checkChip));
        QVERIFY(!collapsed.checkChip.intersects(collapsed.retryChip));
        QVERIFY(collapsed.checkChip.bottom() < collapsed.strip.top());
    }
    QCOMPARE(!collapsed.age.isEmpty(), age);
    QVERIFY(collapsed.deleteButton.isEmpty()); // actions only when open
    card.setExpanded(record, true);
    const ExpandableTransactionCard::Layout open = card.layout(item, font, record);
    QVERIFY(open.height > collapsed.height);
    QCOMPARE(!open.retryButton.isEmpty(), retryButton);
    QVERIFY(!open.deleteButton.isEmpty());
    if (!retryButton)
        QCOMPARE(open.deleteButton.width(), open.strip.width()); // across the whole row
    QCOMPARE(!open.errorBox.isEmpty(), errorBox);
    QCOMPARE(open.lines.size(), lines);
    QCOMPARE(PendingTransaction::itemCountText(lines), lines == 1 ? QStringLiteral("1 item") : QStringLiteral("0 items"));
}

void TestPendingTransactionsDialog::ageTexts_data()
{
    QTest::addColumn<qint64>("elapsedSeconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("59 s") << qint64(59) << QStringLiteral("Just now");
    QTest::newRow("61 s") << qint64(61) << QStringLiteral("1 minute ago");
    QTest::newRow("5 min") << qint64(300) << QStringLiteral("5 minutes ago");
    QTest::newRow("2 h 30") << qint64(9000) << QStringLiteral("2 hours ago");
    QTest::newRow("30 h") << qint64(30 * 3600) << QStringLiteral("Yesterday at 04:00");
    QTest::newRow("6 d 23 h") << qint64(6 * 86400 + 23 * 3600) << QStringLiteral("6 days ago");
    QTest::newRow("7 d") << qint64(7 * 86400) << QStringLiteral("8/1/2026 at 10:00");
    QTest::newRow("ahead of the clock") << qint64(-120) << QStringLiteral("Just now");
}

void TestPendingTransactionsDialog::ageTexts()
{
    QFETCH(qint64, elapsedSeconds);
    QFETCH(QString, text);
    const QDateTime now(QDate(2026, 1, 15), QTime(10, 0));
    QCOMPARE(PendingTransaction::ageText(now.addSecs(-elapsedSeconds).toMSecsSinceEpoch(), now), text);
}

// ---------------------------------------------------------------- held sales and change

void TestPendingTransactionsDialog::heldDialogCountsAndClearAll()
{
    Screen s;
    QVERIFY(s.env.add(QStringLiteral("SUG-1"), 2));
    QVERIFY(s.completion->holdTransaction());
    HeldTransactionsDialog *d = s.completion->showHeldTransactions();
    QVERIFY(d);
    QCOMPARE(d->countBadge()->text(), QStringLiteral("1 transaction"));
    QVERIFY(d->clearAllButton()->isVisible());
    // Its buttons are the program's, not the system's plain ones.
    QVERIFY(hasProgramLook(d->clearAllButton()));
    QVERIFY(hasProgramLook(d->findChild<QPushButton *>(QStringLiteral("CloseButton"))));
    QTest::mouseClick(d->clearAllButton(), Qt::LeftButton);
    auto *ask = s.find<BarrierDialog>(QStringLiteral("ClearAllHeldConfirmation"));
    QVERIFY(ask);
    QCOMPARE(ask->findChild<QLabel *>(QStringLiteral("ClearAllWarning"))->text(),
             QStringLiteral("This action cannot be undone. 1 transaction will be permanently deleted."));
    QTest::mouseClick(ask->findChild<QPushButton *>(QStringLiteral("ConfirmButton")), Qt::LeftButton);
    QTRY_VERIFY(!s.find<HeldTransactionsDialog>(QStringLiteral("HeldTransactionsDialog")));
    QCOMPARE(s.env.notifier.lastMessage(), QStringLiteral("All held transactions cleared successfully"));
    QCOMPARE(s.env.stockOf(QStringLiteral("SUG-1")), 500);

    d = s.completion->showHeldTransactions();
    QVERIFY(d->emptyState()->isVisible());
    QVERIFY(!d->clearAllButton()->isVisible());
    QCOMPARE(d->countBadge()->text(), QStringLiteral("0 transactions"));
}

void TestPendingTransactionsDialog::clearAllSaysHowManyMayBeOnTheServer_data()
{
    QTest::addColumn<int>("held");         // held by the cashier
    QTest::addColumn<int>("noAnswer");     // parked after a post that got no answer
    QTest::addColumn<QString>("warning");

    const QString mayBe = QStringLiteral(" may already be on the server: clearing removes only this computer's copy, "
                                         "so check the sales records first.");
    QTest::newRow("none of them") << 2 << 0
                                  << QStringLiteral("This action cannot be undone. 2 transactions will be permanently "
                                                    "deleted.");
    QTest::newRow("the only one") << 0 << 1
                                  << QStringLiteral("This action cannot be undone. 1 transaction will be permanently "
                                                    "deleted. It") + mayBe;
    QTest::newRow("one of two") << 1 << 1
                                << QStringLiteral("This action cannot be undone. 2 transactions will be permanently "
                                                  "deleted. 1 of them") + mayBe;
    QTest::newRow("all three") << 0 << 3
                               << QStringLiteral("This action cannot be undone. 3 transactions will be permanently "
                                                 "deleted. All 3 of them") + mayBe;
}

// The question before every held sale is cleared names how many of them may
// already be on the server.
void TestPendingTransactionsDialog::clearAllSaysHowManyMayBeOnTheServer()
{
    QFETCH(int, held);
    QFETCH(int, noAnswer);
    QFETCH(QString, warning);
    Screen s;
    for (int i = 0; i < held; ++i) {
        QVERIFY(s.env.add(QStringLiteral("SUG-1"), 1));
        QVERIFY(s.completion->holdTransaction());
    }
    for (int i = 0; i < noAnswer; ++i)
        QVERIFY(parkWithoutAnAnswer(s, QString::number(1768467600001LL + i), QStringLiteral("SODA-1")));
    HeldTransactionsDialog *d = s.completion->showHeldTransactions();
    QVERIFY(d);
    QTest::mouseClick(d->clearAllButton(), Qt::LeftButton);
    auto *ask = s.find<BarrierDialog>(QStringLiteral("ClearAllHeldConfirmation"));
    QVERIFY(ask);
    QCOMPARE(ask->findChild<QLabel *>(QStringLiteral("ClearAllWarning"))->text(), warning);
    if (held > 0 && noAnswer > 0)
        grabTo(ask, QStringLiteral("held-clear-all-question"));
    QTest::mouseClick(ask->findChild<QPushButton *>(QStringLiteral("CancelButton")), Qt::LeftButton);
    QTRY_VERIFY(!s.find<BarrierDialog>(QStringLiteral("ClearAllHeldConfirmation")));
    QCOMPARE(s.env.state->heldTransactions().size(), held + noAnswer);
}

// A held sale whose post got no answer, loaded anyway and held again, is the
// same sale: its card still says why it may be on the server and offers a
// retry, it keeps the time of the sale (where its records are looked for),
// and loading it asks first, as before.
void TestPendingTransactionsDialog::heldSaleThatMayBeOnTheServerStaysSoWhenHeldAgain_data()
{
    addDisplayRows();
}

void TestPendingTransactionsDialog::heldSaleThatMayBeOnTheServerStaysSoWhenHeldAgain()
{
    QFETCH(QSize, display);
    Screen s;
    s.window.resize(MainWindow::windowPixelsFor(display));
    const QString id = QStringLiteral("1768467600123");
    QVERIFY(parkWithoutAnAnswer(s, id, QStringLiteral("SUG-1")));
    const HeldTransaction parked = s.env.state->heldTransactions().constFirst();
    const QString soldAt = QDateTime::fromMSecsSinceEpoch(parked.timestamp).toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    s.env.clock.advance(std::chrono::hours(26));

    const auto load = [&s]() -> RecordedSaleDialog * {
        HeldTransactionsDialog *d = s.completion->showHeldTransactions();
        if (!d)
            return nullptr;
        QCoreApplication::processEvents();
        QListView *list = d->list();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
        RecordedSaleDialog *ask = nullptr;
        (void)QTest::qWaitFor([&] { return (ask = s.find<RecordedSaleDialog>(QStringLiteral("RecordedSaleDialog"))) && ask->isVisible(); });
        return ask;
    };
    RecordedSaleDialog *ask = load();
    QVERIFY(ask);
    QTest::mouseClick(ask->loadButton(), Qt::LeftButton);
    QTRY_COMPARE(s.env.state->cartItems().size(), 1);
    QVERIFY(s.completion->holdTransaction());

    const HeldTransaction again = s.env.state->heldTransactions().constFirst();
    QCOMPARE(again.pendingId, id);
    QVERIFY(again.mayBeRecorded);
    QCOMPARE(again.timestamp, parked.timestamp);
    QCOMPARE(HeldTransactionCard::statusText(again), QStringLiteral("To Check"));
    QCOMPARE(HeldTransactionCard::buttonText(again), QStringLiteral("Retry Transaction"));
    HeldTransactionsDialog *d = s.completion->showHeldTransactions();
    QVERIFY(d);
    QTRY_VERIFY(d->list()->isVisible());
    const QString card = cardText(d->list(), 0);
    QVERIFY2(card.contains(QString::fromLatin1(InvoiceAnswer::kTimedOut)), qPrintable(card));
    QVERIFY2(card.contains(soldAt), qPrintable(card));
    QVERIFY2(!card.contains(QStringLiteral("Cash Sale")) && !card.contains(QStringLiteral("Load Transaction")),
             qPrintable(card));
    grabTo(d, QStringLiteral("held-again-may-be-on-the-server-%1x%2").arg(display.width()).arg(display.height()));
    d->reject();
    QTRY_VERIFY(!s.find<HeldTransactionsDialog>(QStringLiteral("HeldTransactionsDialog")));

    // Loading it asks again; its records are looked for on the day of the sale.
    ask = load();
    QVERIFY(ask);
    QTest::mouseClick(ask->checkButton(), Qt::LeftButton);
    InvoicesBottomSheet *sheet = nullptr;
    QVERIFY(QTest::qWaitFor([&] { return (sheet = s.window.findChild<InvoicesBottomSheet *>()) && sheet->isVisible(); }, 3000));
    QCOMPARE(sheet->workspace().fromDate().date(), QDateTime::fromMSecsSinceEpoch(parked.timestamp).date());
    sheet->close();
    QCOMPARE(s.env.state->heldTransactions().size(), 1);
    QVERIFY(s.env.state->isCartEmpty());
}

void TestPendingTransactionsDialog::heldCardShowsItsButtonWhole_data()
{
    QTest::addColumn<QSize>("display");
    QTest::addColumn<bool>("whole");
    QTest::newRow("1920 x 1080") << QSize(1920, 1080) << true;
    QTest::newRow("1600 x 1000") << QSize(1600, 1000) << true;
    QTest::newRow("1024 x 700") << QSize(1024, 700) << false;
}

// A failed sale with a long error and four lines: its whole card, down to the
// "Retry Transaction" button, is in sight when the dialog opens (on a short
// screen the list says that more is below and scrolls to it), and one tap on
// that button loads it.
void TestPendingTransactionsDialog::heldCardShowsItsButtonWhole()
{
    QFETCH(QSize, display);
    QFETCH(bool, whole);
    Screen s;
    s.window.resize(MainWindow::windowPixelsFor(display));
    for (const char *code : {"SUG-1", "SODA-1", "BAG-1", "RICE-1"})
        QVERIFY(s.env.add(QString::fromLatin1(code), 1));
    QVERIFY(s.completion->holdTransaction());
    QList<HeldTransaction> held = s.env.state->heldTransactions();
    held[0].error = QStringLiteral("Server error: 500 Insufficient stock for item Sugar 1kg in warehouse Stores - NS: "
                                   "needed 1, available 0. The sale was kept in Held sales.");
    s.env.state->setHeldTransactions(held);
    HeldTransactionsDialog *d = s.completion->showHeldTransactions();
    QVERIFY(d);
    QTRY_VERIFY(d->list()->isVisible());
    QCoreApplication::processEvents();
    QListView *list = d->list();
    QRect card = list->visualRect(list->model()->index(0, 0));
    auto *more = list->findChild<MoreBelowHint *>();
    QVERIFY(more);
    QCOMPARE(more->isVisible(), !whole);
    if (!whole) {
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        card = list->visualRect(list->model()->index(0, 0));
        QVERIFY(!more->isVisible());
    }
    QVERIFY2(list->viewport()->rect().contains(card.adjusted(0, std::max(0, -card.top()), 0, 0)),
             qPrintable(QStringLiteral("card %1..%2, list %3").arg(card.top()).arg(card.bottom()).arg(list->viewport()->height())));
    QVERIFY(d->card()->geometry().bottom() < s.window.height());
    // The button sits at the card's bottom, above its padding and margin.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(card.center().x(), card.bottom() - 30));
    QTRY_COMPARE(s.env.state->cartItems().size(), 4);
}

void TestPendingTransactionsDialog::cardListsFitTheirWidth_data()
{
    addDisplayRows();
}

// A card list that comes to need its scroll bar while open (a queued sale's
// card opened, held sales read after the dialog opened) scrolls up and down
// only: every card is as wide as what the list shows beside the scroll bar,
// and nothing the cashier reads or presses (a chip, a button) lies under it.
void TestPendingTransactionsDialog::cardListsFitTheirWidth()
{
    QFETCH(QSize, display);
    const auto fitsItsWidth = [](QListView *list, const std::function<QList<QRect>(int row, const QRect &item)> &parts) {
        QTRY_VERIFY(list->verticalScrollBar()->isVisible());
        QVERIFY(!list->horizontalScrollBar()->isVisible());
        QCOMPARE(list->horizontalScrollBar()->maximum(), 0);
        const int width = list->viewport()->width();
        for (int top : {0, list->verticalScrollBar()->maximum()}) {
            list->verticalScrollBar()->setValue(top);
            QCoreApplication::processEvents();
            for (int row = 0; row < list->model()->rowCount(); ++row) {
                const QRect item = list->visualRect(list->model()->index(row, 0));
                QVERIFY2(item.left() == 0 && item.right() == width - 1,
                         qPrintable(QStringLiteral("card %1: %2..%3 in %4").arg(row).arg(item.left()).arg(item.right()).arg(width)));
                for (const QRect &part : parts(row, item))
                    QVERIFY2(part.isEmpty() || part.right() < width,
                             qPrintable(QStringLiteral("card %1: a part ends at %2 in %3").arg(row).arg(part.right()).arg(width)));
            }
        }
    };

    {
        const QString longError = QStringLiteral("Exception: Insufficient stock for item Sugar 1kg in warehouse Stores - NS: "
                                                 "needed 2, available 0. The sale stays queued until it is posted.");
        Screen s({mayBeOnTheServer(QStringLiteral("1768467600101"), 2), failedSale(QStringLiteral("1768467600102"), 1, longError)});
        s.window.resize(MainWindow::windowPixelsFor(display));
        PendingTransactionsDialog *d = s.open();
        QVERIFY(d);
        QListView *list = d->list();
        QTRY_VERIFY(list->isVisible());
        QVERIFY(!list->verticalScrollBar()->isVisible());
        // Opening a card brings the list's scroll bar.
        for (int row : {0, 1}) {
            const QModelIndex index = list->model()->index(row, 0);
            const int collapsed = list->visualRect(index).height();
            list->scrollTo(index);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).topLeft() + QPoint(30, 20));
            QTRY_VERIFY(list->visualRect(index).height() > collapsed);
            fitsItsWidth(list, [&](int at, const QRect &item) {
                const QJsonObject record = list->model()->index(at, 0).data(PendingTransactionListModel::RecordRole).toJsonObject();
                const ExpandableTransactionCard::Layout l = d->cards()->layout(item, list->font(), record);
                return QList<QRect>{l.card, l.badge, l.chevron, l.retryChip, l.checkChip, l.strip, l.retryButton, l.deleteButton};
            });
            if (QTest::currentTestFailed())
                return;
        }
        list->verticalScrollBar()->setValue(0);
        grabTo(d, QStringLiteral("pending-opened-%1x%2").arg(display.width()).arg(display.height()));
    }
    {
        Screen s;
        s.window.resize(MainWindow::windowPixelsFor(display));
        for (int sale = 0; sale < 3; ++sale) {
            for (const char *code : {"SUG-1", "SODA-1", "BAG-1", "RICE-1"})
                QVERIFY(s.env.add(QString::fromLatin1(code), 1 + sale));
            QVERIFY(s.completion->holdTransaction());
        }
        QList<HeldTransaction> held = s.env.state->heldTransactions();
        held[0].error = QStringLiteral("Server error: 500 Insufficient stock for item Sugar 1kg in warehouse Stores - NS.");
        // Open over one held sale; the others come while it is open (the
        // stored held sales read after it opened).
        s.env.state->setHeldTransactions({held.first()});
        HeldTransactionsDialog *d = s.completion->showHeldTransactions();
        QVERIFY(d);
        QTRY_VERIFY(d->list()->isVisible());
        QVERIFY(!d->list()->verticalScrollBar()->isVisible());
        s.env.state->setHeldTransactions(held);
        QCOMPARE(d->list()->model()->rowCount(), 3);
        fitsItsWidth(d->list(), [](int, const QRect &item) { return QList<QRect>{item.adjusted(6, 6, -6, -6)}; });
        if (QTest::currentTestFailed())
            return;
        d->list()->verticalScrollBar()->setValue(0);
        grabTo(d, QStringLiteral("held-%1x%2").arg(display.width()).arg(display.height()));
    }
}

// A sale the server refused is parked with its reason; a restart reads it from
// the store with that reason, so that its card still reads "Failed" with the
// reason and offers a retry.
void TestPendingTransactionsDialog::refusedSaleCardReadsTheSameAfterARestart()
{
    Env env;
    env.server.onMethod("POST", function(), [](const FakeRequest &) { return refusal(); });
    QVERIFY(env.add(QStringLiteral("SUG-1"), 2));
    env.answerPanelWithCash(10000);
    const CheckoutOutcome outcome = QCoro::waitFor(env.flow->checkout());
    QCOMPARE(outcome.kind, CheckoutOutcome::Kind::Parked);
    const HeldTransaction before = env.state->heldTransactions().first();
    QVERIFY(before.error.contains(QStringLiteral("Customer is disabled")));

    // The next start: the selling screen's held sales are read from the same store.
    PosState state;
    HeldSales reloaded(state, *env.profile.prefs, env.clock, nullptr, [] { return QString(); });
    QCOMPARE(reloaded.loadHeldTransactionsFromPrefs({}), 1);
    const HeldTransaction &after = state.heldTransactions().first();
    QCOMPARE(after.error, before.error);
    QCOMPARE(after.pendingId, before.pendingId);
    for (const HeldTransaction &held : {before, after}) {
        QCOMPARE(HeldTransactionCard::statusText(held), QStringLiteral("Failed"));
        QCOMPARE(HeldTransactionCard::buttonText(held), QStringLiteral("Retry Transaction"));
    }
}

void TestPendingTransactionsDialog::onlyARefusalWearsAFailuresColours_data()
{
    QTest::addColumn<bool>("held"); // a parked sale among the held ones, else a queued sale
    QTest::addColumn<int>("standing");
    QTest::addColumn<bool>("failureColours");
    enum { ToBeSent, Refused, ToCheck };
    QTest::newRow("queued, to be sent") << false << int(ToBeSent) << false;
    QTest::newRow("queued, refused") << false << int(Refused) << true;
    QTest::newRow("queued, may be on the server") << false << int(ToCheck) << false;
    QTest::newRow("held, refused") << true << int(Refused) << true;
    QTest::newRow("held, may be on the server") << true << int(ToCheck) << false;
}

// A sale that may already be on the server did not fail: its card, queued or
// held, says so in a warning's colours and wears none of a failure's; a sale
// the server refused does.
void TestPendingTransactionsDialog::onlyARefusalWearsAFailuresColours()
{
    QFETCH(bool, held);
    QFETCH(int, standing);
    QFETCH(bool, failureColours);
    QListView *list = nullptr;
    std::unique_ptr<Screen> s;
    if (!held) {
        const QJsonObject record = standing == 0 ? queuedSale("1001")
            : standing == 1                      ? failedSale("1001", 1)
                                                 : mayBeOnTheServer("1001");
        s = std::make_unique<Screen>(QList<QJsonObject>{record});
        PendingTransactionsDialog *d = s->open();
        QVERIFY(d);
        list = d->list();
    } else {
        s = std::make_unique<Screen>();
        if (standing == 1) {
            QVERIFY(s->env.add(QStringLiteral("SUG-1"), 2));
            HeldTransaction sale;
            sale.pendingId = QStringLiteral("1001");
            sale.total = s->env.state->calculateTotal();
            sale.items = s->env.state->takeCartAfterSale();
            sale.error = QStringLiteral("Exception: Customer is disabled");
            QVERIFY(s->completion->held()->parkSale(sale));
        } else {
            QVERIFY(parkWithoutAnAnswer(*s, QStringLiteral("1001"), QStringLiteral("SUG-1")));
        }
        HeldTransactionsDialog *d = s->completion->showHeldTransactions();
        QVERIFY(d);
        list = d->list();
        QCOMPARE(HeldTransactionCard::statusText(s->env.state->heldTransactions().constFirst()),
                 standing == 1 ? QStringLiteral("Failed") : QStringLiteral("To Check"));
    }
    QTRY_VERIFY(list->isVisible() && list->model()->rowCount() == 1);
    const int red = failureColouredPixels(list, 0);
    if (failureColours)
        QVERIFY2(red > 200, qPrintable(QString::number(red)));
    else
        QVERIFY2(red == 0, qPrintable(QString::number(red)));
}

void TestPendingTransactionsDialog::changeDialog()
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    ChangeDialog *d = showChangeDialog(&window, 2000.4);
    QCOMPARE(d->amountLabel()->text(), QStringLiteral("UGX 2,000"));
    // After the next frame.
    QTRY_VERIFY(d->isVisible());
    // A tap outside does not close it; OK does.
    QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(d->isVisible());
    QTest::mouseClick(d->okButton(), Qt::LeftButton);
    QTRY_VERIFY(!window.findChild<ChangeDialog *>());
}

QTEST_MAIN(TestPendingTransactionsDialog)
#include "tst_PendingTransactionsDialog.moc"
