/*
 * Drives the material transfers viewer as a user would, with typed keys and mouse clicks, against
 * a fake server that answers the list call with canned JSON. A fixture signs in, installs the
 * default answer and shows a parent window. The viewer is then opened on that window and found
 * again among its children, since the function that opens it hands back no pointer here. A test
 * that needs another answer must install it before the viewer opens, because opening starts the
 * download. Checks read the model, the labels, the card texts and the details dialog.
 */
#include "Animations.h"
#include "CardReach.h"
#include "ShellTestEnv.h"
#include "TestDisplays.h"
#include "ui/app/MainWindow.h"
#include "ui/shell/CustomNotification.h"
#include "ui/shell/NotificationCard.h"
#include "ui/shell/NotificationOverlay.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/transfers/MaterialTransferCardDelegate.h"
#include "ui/transfers/MaterialTransferDetailsDialog.h"
#include "core/transfers/MaterialTransferListModel.h"
#include "ui/transfers/ViewMaterialTransfersDialog.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QVariantAnimation>
#include <QtTest>

namespace {

const QString kList = QString::fromLatin1(MaterialTransferService::kListFunction);
// The viewer opens on a range of one day, so both ends are the same date. It matches the from_date
// of 2026-01-15 expected in the request, which means the tests rely on the environment's date
// being that day.
const QString kToday = QStringLiteral("15 Jan 2026 - 15 Jan 2026");

// Builds one line of a transfer as the server would send it. The quantity is a QJsonValue so that
// whole numbers, fractions and huge doubles all pass through unchanged.
QJsonObject line(const QString &code, const QJsonValue &qty, const QString &name = QString(), const QString &cc = QString())
{
    QJsonObject l{{"item_code", code}, {"qty", qty}, {"uom", "Nos"}, {"s_warehouse", "Stores - NS"},
                  {"t_warehouse", "Shop - NS"}, {"cost_center", cc}};
    // Without a name the key is left out altogether, whereas an empty cost centre is still sent as
    // an empty string.
    if (!name.isEmpty())
        l.insert("item_name", name);
    return l;
}

// Warehouses are given only on the lines, never on the transfer itself, so a transfer with an
// empty line array carries no warehouse at all. The fraction of a second in the creation time
// checks that such a stamp is still read: the details show it as 09:31.
QJsonObject transfer(const QString &name, const QString &type, const QJsonArray &lines)
{
    return QJsonObject{{"name", name}, {"posting_date", "2026-01-15"}, {"posting_time", "09:30:00"},
                       {"custom_cost_center", "Main - NS"}, {"stock_entry_type", type}, {"owner", "clerk@shop.test"},
                       {"creation", "2026-01-15 09:31:12.5"}, {"items", lines}};
}

// The default answer has three transfers with 3, 2 and 0 lines, hence the footer's "Items: 5".
// Each covers a case: a name equal to its code (B), a line with no name (C), a receipt, and a type
// in lower case without lines.
FakeResponse answer()
{
    const QJsonArray data{
        transfer("STE-1", "Material Transfer", QJsonArray{line("A", 2.9, "Apple", "Main - NS"), line("B", 1, "B"), line("C", 1.5)}),
        transfer("STE-2", "Material Receipt", QJsonArray{line("D", 4), line("E", 5)}),
        transfer("STE-3", "material transfer for manufacture", QJsonArray{}),
    };
    return FakeResponse::message(QJsonObject{{"status", "success"}, {"count", data.size()}, {"data", data}});
}

// Members are destroyed in reverse order, so the window goes before the environment whose context
// and server the viewer was given.
struct Fixture
{
    ShellTestEnv env;
    QWidget window;
    // A QPointer turns null by itself once the dialog is deleted, so the destructor can tell
    // whether a viewer is still there to be closed.
    QPointer<ViewMaterialTransfersDialog> viewer;

    Fixture()
    {
        env.signIn(QStringLiteral("Admin"));
        env.server.onMethod("GET", kList, [](const FakeRequest &) { return answer(); });
        window.resize(1400, 900);
        window.show();
    }
    ~Fixture()
    {
        if (viewer)
            viewer->reject();
        // Deferred deletes normally wait for an event loop, and none runs here. Flushing them now
        // lets dialogs already queued for deletion go while the window and the environment still
        // exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Returns once the first download has ended. A failed QVERIFY in here leaves only this
    // function, not the test that called it, so a caller that must not go on has to ask
    // QTest::currentTestFailed().
    void open()
    {
        showViewMaterialTransfersDialog(env.server.baseUrl(), &window, env.ctx);
        viewer = window.findChild<ViewMaterialTransfersDialog *>();
        QVERIFY(viewer);
        QTRY_VERIFY(!viewer->model().isLoading());
    }
};

} // namespace

// Each test builds its own Fixture, so no request count, message or window carries over from one
// to the next.
class TestViewMaterialTransfersDialog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void opensOnTodayAndCountsLines();
    void cardsShowKindAndFurtherLines();
    void searchNarrowsAndClears();
    void detailsShowInformationAndLines();
    void quantityBeyondWholeNumbersReadsZero();
    void closedViewerIgnoresALateAnswer();
    void tallestCardCanBeReadUnderAPinnedNotice_data();
    void tallestCardCanBeReadUnderAPinnedNotice();
};

void TestViewMaterialTransfersDialog::opensOnTodayAndCountsLines()
{
    // The viewer is shown by hand here because open() waits for the download to end, and the empty
    // count can be seen only before that.
    Fixture f;
    showViewMaterialTransfersDialog(f.env.server.baseUrl(), &f.window, f.env.ctx);
    auto *viewer = f.window.findChild<ViewMaterialTransfersDialog *>();
    f.viewer = viewer;
    // Before the first download ends there is no count: "0 total" would be a
    // figure the server never gave.
    QCOMPARE(viewer->countsLabel()->text(), QString());
    QCOMPARE(viewer->rangeHeaderLabel()->text(), kToday);
    QTRY_VERIFY(!viewer->model().isLoading());
    const FakeRequest req = f.env.server.requestsTo(kList).at(0);
    QCOMPARE(req.queryValue(QStringLiteral("from_date")), QStringLiteral("2026-01-15"));
    QVERIFY(req.header("authorization").startsWith("token "));
    QCOMPARE(f.env.notifier.messages().last(), QStringLiteral("Loaded 3 transfers"));
    QCOMPARE(viewer->countsLabel()->text(), QStringLiteral("3 total • 3 shown"));
    QCOMPARE(viewer->foundChip()->text(), QStringLiteral("3 transfers found"));
    // Lines are counted, not quantities.
    QCOMPARE(viewer->footerChipTexts(), (QStringList{"Total: 3", "Items: 5", kToday}));
}

void TestViewMaterialTransfersDialog::cardsShowKindAndFurtherLines()
{
    Fixture f;
    f.open();
    // The tests index this list by the order of the server's answer: 0 is STE-1, 1 is STE-2 and 2
    // is STE-3.
    const QList<MaterialTransfer> &shown = f.viewer->model().filteredTransfers();
    QCOMPARE(MaterialTransferKind::badge(shown.at(0)), QStringLiteral("TRANSFER"));
    QCOMPARE(MaterialTransferKind::badge(shown.at(1)), QStringLiteral("RECEIVED"));
    QCOMPARE(MaterialTransferKind::badge(shown.at(2)), QStringLiteral("TRANSFER"));
    QCOMPARE(MaterialTransferKind::accent(shown.at(1)), QColor::fromRgba(0xFF2E7D32));
    // A card names two lines and sums up the others: three lines leave one over, two leave none
    // and so no text.
    QCOMPARE(MaterialTransferCardDelegate::moreItemsText(shown.at(0)), QStringLiteral("+ 1 more item"));
    QCOMPARE(MaterialTransferCardDelegate::moreItemsText(shown.at(1)), QString());
    QCOMPARE(MaterialTransferCardDelegate::lineChipText(shown.at(0).items.at(0)), QStringLiteral("A (2.9 Nos)"));
    QCOMPARE(MaterialTransferCardDelegate::routeText(shown.at(2)), QStringLiteral("N/A → N/A"));
    // Cards of three lines are taller than cards of two, and those than cards without lines.
    QListView *list = f.viewer->list();
    const int h0 = list->visualRect(list->model()->index(0, 0)).height();
    const int h1 = list->visualRect(list->model()->index(1, 0)).height();
    const int h2 = list->visualRect(list->model()->index(2, 0)).height();
    QVERIFY(h0 > h1);
    QVERIFY(h1 > h2);
}

void TestViewMaterialTransfersDialog::searchNarrowsAndClears()
{
    Fixture f;
    f.open();
    // "Apple" occurs only as the item name of STE-1's first line, so the match ignores case and
    // looks inside the lines. The footer then counts all 3 lines of the transfer that is left, not
    // just the matching one.
    QTest::keyClicks(f.viewer->searchField(), QStringLiteral("apple"));
    QCOMPARE(f.viewer->countsLabel()->text(), QStringLiteral("3 total • 1 shown"));
    QCOMPARE(f.viewer->footerChipTexts().at(1), QStringLiteral("Items: 3"));
    f.viewer->searchField()->clear();
    QTest::keyClicks(f.viewer->searchField(), QStringLiteral("nothing like it"));
    QVERIFY(f.viewer->emptyState()->isVisible());
    f.viewer->searchField()->clear();
    QCOMPARE(f.viewer->countsLabel()->text(), QStringLiteral("3 total • 3 shown"));
    // Still the one request made on opening: searching filters what is already loaded.
    QCOMPARE(f.env.requestsTo(kList), 1);
}

void TestViewMaterialTransfersDialog::detailsShowInformationAndLines()
{
    Fixture f;
    f.open();
    QListView *list = f.viewer->list();
    // visualRect() is in viewport coordinates, so the click has to go to the viewport and not to
    // the list itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
    auto *details = f.window.findChild<MaterialTransferDetailsDialog *>();
    QVERIFY(details);
    QVERIFY(details->isVisible());
    const auto info = details->infoRows();
    QCOMPARE(info.at(0), qMakePair(QStringLiteral("Transfer #"), QStringLiteral("STE-1")));
    QCOMPARE(info.at(2), qMakePair(QStringLiteral("Posting Date"), QStringLiteral("15 Jan 2026")));
    QCOMPARE(info.at(5), qMakePair(QStringLiteral("Created"), QStringLiteral("15 Jan 2026 09:31")));
    QCOMPARE(info.at(6), qMakePair(QStringLiteral("Source Warehouse"), QStringLiteral("Stores - NS")));
    QCOMPARE(info.at(8), qMakePair(QStringLiteral("Total Items"), QStringLiteral("3")));
    QCOMPARE(info.at(9), qMakePair(QStringLiteral("Total Quantity"), QStringLiteral("5.4"))); // 2.9 + 1 + 1.5
    QCOMPARE(details->itemsHeading(), QStringLiteral("Items (3)"));
    QCOMPARE(details->lineTexts().at(0), (QStringList{"A", "Apple", "CC: Main - NS", "2.9", "NOS"}));
    QCOMPARE(details->lineTexts().at(1), (QStringList{"B", "1", "NOS"})); // name equals code; no cost centre
    QTest::mouseClick(details->footerCloseButton(), Qt::LeftButton);
    // The first dialog must be gone before the next click, or findChild() below could return it in
    // place of the new one.
    QTRY_VERIFY(!f.window.findChild<MaterialTransferDetailsDialog *>());
    QVERIFY(f.viewer->isVisible());

    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(2, 0)).center());
    details = f.window.findChild<MaterialTransferDetailsDialog *>();
    QVERIFY(details);
    // With no lines there is no warehouse to read, so the row falls back to N/A.
    QCOMPARE(details->infoRows().at(7).second, QStringLiteral("N/A"));
    QCOMPARE(details->itemsHeading(), QStringLiteral("Items (0)"));
    QVERIFY(details->lineTexts().isEmpty());
}

void TestViewMaterialTransfersDialog::quantityBeyondWholeNumbersReadsZero()
{
    Fixture f;
    // 1e30 is far beyond what a 64-bit integer can hold. Such a quantity reads as 0 and adds
    // nothing to the total, which is therefore 0 + 3 = 3.
    const QJsonArray data{transfer("STE-9", "Material Transfer", QJsonArray{line("A", 1e30), line("B", 3)})};
    // Replaces the fixture's answer. The array is captured by copy because the handler belongs to
    // the fixture, which outlives this local.
    f.env.server.onMethod("GET", kList, [data](const FakeRequest &) {
        return FakeResponse::message(QJsonObject{{"status", "success"}, {"count", data.size()}, {"data", data}});
    });
    f.open();
    const MaterialTransfer &t = f.viewer->model().filteredTransfers().at(0);
    QCOMPARE(MaterialTransferCardDelegate::lineChipText(t.items.at(0)), QStringLiteral("A (0 Nos)"));
    QListView *list = f.viewer->list();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
    auto *details = f.window.findChild<MaterialTransferDetailsDialog *>();
    QVERIFY(details);
    QCOMPARE(details->lineTexts().at(0), (QStringList{"A", "0", "NOS"}));
    QCOMPARE(details->infoRows().at(9), qMakePair(QStringLiteral("Total Quantity"), QStringLiteral("3")));
}

void TestViewMaterialTransfersDialog::closedViewerIgnoresALateAnswer()
{
    Fixture f;
    // The answer is held back 300 ms so that the viewer can be closed while its request is still
    // under way.
    f.env.server.onMethod("GET", kList, [](const FakeRequest &) { return answer().after(300); });
    // Taken after sign-in, so only messages that come from the viewer could change the number.
    const qsizetype before = f.env.notifier.messages().size();
    showViewMaterialTransfersDialog(f.env.server.baseUrl(), &f.window, f.env.ctx);
    QPointer<ViewMaterialTransfersDialog> viewer = f.window.findChild<ViewMaterialTransfersDialog *>();
    QTest::mouseClick(viewer->closeButton(), Qt::LeftButton);
    QTRY_VERIFY(!viewer);
    // Waiting 500 ms goes past the 300 ms delay, so the answer has had time to arrive with no
    // viewer left. A "Loaded" message or an error would raise the count.
    QTest::qWait(500);
    QCOMPARE(f.env.notifier.messages().size(), before);
}

// Qt Test runs this first and then calls the test of the same name once for each row it adds.
void TestViewMaterialTransfersDialog::tallestCardCanBeReadUnderAPinnedNotice_data()
{
    addDisplayRows();
}

// The tallest card of the list (a transfer of twelve lines), under a pinned
// notice: scrolled by the wheel as a user does, its name, its kind and what
// it says of the lines not shown stand wholly in the list's visible part,
// clear of the notice.
void TestViewMaterialTransfersDialog::tallestCardCanBeReadUnderAPinnedNotice()
{
    QFETCH(QSize, display);
    Fixture f;
    // Twelve lines with two named on the card give the "+ 10 more items" looked for below.
    QJsonArray lines;
    for (int n = 1; n <= 12; ++n)
        lines.append(line(QStringLiteral("ITEM-%1").arg(n), n, QStringLiteral("Sample item %1").arg(n), "Main - NS"));
    // The tall card is third of five, so it has cards above and below it and the list has to be
    // scrolled in earnest.
    f.env.server.onMethod("GET", kList, [lines](const FakeRequest &) {
        QJsonArray data;
        for (int n = 1; n <= 5; ++n)
            data.append(transfer(QStringLiteral("STE-%1").arg(n), "Material Transfer",
                                 n == 3 ? lines : QJsonArray{line("A", 1, "Apple")}));
        return FakeResponse::message(QJsonObject{{"status", "success"}, {"count", data.size()}, {"data", data}});
    });
    StatusLine *noticeLine = standTallestNotice(&f.window, f.env.notifier, display);
    QVERIFY(noticeLine);
    f.open();
    if (QTest::currentTestFailed())
        return;
    // It covers the window but its line that tells what stands.
    QTRY_VERIFY(!areaIn(f.viewer, &f.window).intersects(areaIn(noticeLine, &f.window)));
    // Once its opening has run its course.
    QTRY_VERIFY(!Animations::running(f.viewer));
    const MaterialTransferListModel &model = f.viewer->model();
    // The row is looked up by name, so the test does not depend on the model's order; -1 means it
    // was not found.
    int row = -1;
    for (int r = 0; r < model.rowCount(); ++r)
        if (const MaterialTransfer *t = model.transferAt(r); t && t->name == QLatin1String("STE-3"))
            row = r;
    QVERIFY(row >= 0);
    // Gives back the texts that could not be brought into clear view, so an empty list is success
    // and a failure names what was missed.
    const QStringList unreached = unreachedParts(f.viewer->list(), row, {QStringLiteral("STE-3"), QStringLiteral("+ 10 more items")},
                                                 &f.window, areaIn(noticeLine, &f.window));
    QVERIFY2(unreached.isEmpty(), qPrintable(QStringLiteral("out of reach: ") + unreached.join(QStringLiteral(", "))));
}

// The class is declared in a .cpp file, so its moc output has to be included here for the Q_OBJECT
// code to be compiled.
QTEST_MAIN(TestViewMaterialTransfersDialog)
#include "tst_ViewMaterialTransfersDialog.moc"
