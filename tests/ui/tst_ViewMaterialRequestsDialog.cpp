/*
 * Drives the material requests viewer and its details, approve and stop dialogs against a fake
 * HTTP server, and checks what is shown, what is sent and what the sample data holds afterwards.
 * Apart from the test of count texts, every test builds its own Fixture, so no server state passes
 * from one to the next. Routes and sample rows are changed before the dialog that reads them is
 * opened, because opening starts the read. Answers arrive through the event loop, so a check made
 * straight after a click sees the state in flight, and the QTRY macros wait for the state after
 * it. Request counts on the fake server show that a step sent nothing, or sent exactly one
 * request.
 */
#include "Animations.h"
#include "FigureEntry.h"
#include "CardReach.h"
#include "SampleCatalogue.h"
#include "SampleMaterialRequests.h"
#include "SampleShop.h"
#include "core/transfers/MaterialRequestEvents.h"
#include "ShellTestEnv.h"
#include "TestDisplays.h"
#include "WholeNames.h"
#include "ui/shell/CustomNotification.h"
#include "ui/shell/NotificationCard.h"
#include "ui/shell/NotificationOverlay.h"
#include "ui/app/MainWindow.h"
#include "ui/style/AppStyle.h"
#include "ui/style/Fonts.h"
#include "ui/widgets/ConfirmationDialog.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/DateRangePicker.h"
#include "ui/transfers/MaterialRequestApproveDialog.h"
#include "ui/transfers/MaterialRequestCardDelegate.h"
#include "ui/transfers/MaterialRequestDetailsDialog.h"
#include "core/transfers/MaterialRequestListModel.h"
#include "ui/transfers/MaterialRequestStopDialog.h"
#include "ui/transfers/ViewMaterialRequestsDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QVariantAnimation>
#include <QtTest>

namespace {

// These names come from the service's own constants, so the routes and the request counts below
// follow them. With a name written out here, a check for zero requests could pass merely because
// the name had gone stale.
const QString kList = QString::fromLatin1(MaterialRequestService::kListFunction);
const QString kApprove = QString::fromLatin1(MaterialRequestService::kApproveFunction);
const QString kStop = QString::fromLatin1(MaterialRequestService::kStopFunction);
// Written out by hand, so it has to equal the name the approve dialog asks for; otherwise the
// short warehouse list and the failing route set below would not be used.
const QString kWarehouses = QStringLiteral("stock_transfers.warehouses.get_warehouses");
// The range text when both ends are the test clock's day. The header, the chip under it and the
// last footer chip share this form.
const QString kToday = QStringLiteral("15 Jan 2026 - 15 Jan 2026");

// Three rows for three cases: a group, a warehouse with a display name, and one without. The
// approve test expects only the last to be offered, under its plain name "Shop - NS".
FakeResponse warehouses()
{
    return FakeResponse::json(QJsonDocument::fromJson(R"({"message":{"data":[
        {"name":"All Warehouses - NS","warehouse_name":"All Warehouses","is_group":1},
        {"name":"Stores - NS","warehouse_name":"Stores","is_group":0},
        {"name":"Shop - NS","is_group":0}
    ]}})").object());
}

// An administrator's window with the viewer open on the sample server.
struct Fixture
{
    // Members are destroyed in reverse order, so the window and the dialogs it owns go first,
    // while the server, clock and context they were given still exist. Keep env as the first
    // member.
    ShellTestEnv env;
    // Parent of the dialogs under test; the lookups below search its descendants.
    QWidget window;
    // A QPointer turns null once the dialog is deleted. The destructor and the test that closes
    // during loading both rely on that.
    QPointer<ViewMaterialRequestsDialog> viewer;

    // The sample server's own warehouse list, or a short fixed one.
    explicit Fixture(bool sampleWarehouses = false)
    {
        env.signIn(QStringLiteral("Admin"));
        // The short list leaves exactly one possible source for a request that asks for stock at
        // "Stores - NS". Tests that really move stock pass true, because they need "Main Store -
        // NS" from the sample server.
        if (!sampleWarehouses)
            env.server.onMethod("GET", kWarehouses, [](const FakeRequest &) { return warehouses(); });
        // A roomy default size; tests of smaller displays resize the window again before they open
        // the viewer.
        window.resize(1400, 900);
        window.show();
    }
    ~Fixture()
    {
        // A check that fails returns from the test early and can leave the viewer open, so it is
        // closed here. After a normal close the pointer may already be null.
        if (viewer)
            viewer->reject();
    }
    // Opens the viewer through the same function that callers use, then waits for the first read
    // unless told not to. A failed QVERIFY in here returns only from this helper, so the calling
    // test carries on unless it asks QTest::currentTestFailed().
    void open(bool waitForList = true)
    {
        showViewMaterialRequestsDialog(env.server.baseUrl(), &window, env.ctx);
        // The opening function's result is not used here, so the dialog is looked up among the
        // window's descendants.
        viewer = window.findChild<ViewMaterialRequestsDialog *>();
        QVERIFY(viewer);
        if (waitForList)
            QTRY_VERIFY(!viewer->isLoading());
    }
    // Counts every list read so far, the first one included: 1 after open(), 2 after one refresh.
    int lists() const { return env.requestsTo(kList); }
    QString lastMessage() const { return env.notifier.lastMessage(); }
    // Taps the card of the first shown request whose status is `status`.
    MaterialRequestDetailsDialog *openCard(const QString &status)
    {
        // The lookup goes through the model's rows, not the loaded requests, so a request in a
        // collapsed section is not found. The result is null both when no row has the status and
        // when the click opened nothing.
        QListView *list = viewer->list();
        const MaterialRequestListModel &model = viewer->model();
        for (int row = 0; row < model.rowCount(); ++row) {
            // requestAt() gives null for a row that holds no request; such rows are passed over.
            const MaterialRequest *r = model.requestAt(row);
            if (!r || r->status != status)
                continue;
            // visualRect() is relative to the viewport. Without scrolling first, the centre of a
            // row further down would lie outside it and the click would miss the card.
            list->scrollTo(model.index(row));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(model.index(row)).center());
            // Looked up without waiting, so the details dialog has to open within the click
            // itself.
            return visibleDetails();
        }
        return nullptr;
    }
    // A closed dialog can remain a child of the window until it is deleted, so being found is not
    // enough: only a visible one counts.
    MaterialRequestDetailsDialog *visibleDetails()
    {
        for (auto *d : window.findChildren<MaterialRequestDetailsDialog *>())
            if (d->isVisible())
                return d;
        return nullptr;
    }
    // The same search for a dialog type of the caller's choice. It gives null when none is
    // visible, so callers retry it inside QTRY_VERIFY, often with an assignment in the condition
    // that keeps the pointer. T must be a QObject type with Q_OBJECT for findChildren() to tell it
    // apart.
    template <typename T>
    T *visible()
    {
        for (T *d : window.findChildren<T *>())
            if (d->isVisible())
                return d;
        return nullptr;
    }
    // Every message so far, oldest to newest or not, is searched with contains() where a later one
    // may follow: a reload also posts its own "Loaded ..." text, so lastMessage() would be a race
    // there.
    QStringList messages() const { return env.notifier.messages(); }
};

} // namespace

// Qt Test runs the private slots in the order declared here and calls a slot ending in _data first
// to fill the rows of its namesake. The class has no members, so whatever a test needs lives on
// its own stack.
class TestViewMaterialRequestsDialog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void countsReadInTheSingularForOne_data();
    void countsReadInTheSingularForOne();
    void opensOnTodayAndCountsEverywhere();
    void headerTextsAreWholeOrCutWithASign();
    void tallestCardCanBeReadUnderAPinnedNotice_data();
    void tallestCardCanBeReadUnderAPinnedNotice();
    void requestNumbersReadWhole_data();
    void requestNumbersReadWhole();
    void searchWithoutMatchShowsTheEmptyState();
    void failedRefreshKeepsTheCardsAndCollapsedSections();
    void rangePickerRelabelsAndFetches();
    void closingWhileLoadingShowsNothingLater();
    void noCountBeforeTheFirstRead();
    void cardsAndDetailsFollowTheStatus();
    void approvingChecksQuantitiesThenTransfers();
    void approvalKeepsWhatIsNoQuantity_data();
    void approvalKeepsWhatIsNoQuantity();
    void approvalFailuresKeepTheDialogOpen();
    void linesOfOneItemHaveTheirOwnFields();
    void stoppingClosesBothDialogsAndReloads();
    void onlyAnAdministratorApprovesOrStops();
    void silentServerEndsTheSpinner();
};

// "1 request", "1 item", "+ 1 more item": a count of one takes the singular.
void TestViewMaterialRequestsDialog::countsReadInTheSingularForOne_data()
{
    // The texts are produced here, while the rows are built; the test slot only compares the two
    // columns. Columns must be added before the first row.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Builds a request with the given number of lines. Each line has its own item code and a
    // quantity of 1, so the texts depend on the number of lines alone.
    const auto request = [](int lines) {
        MaterialRequest r;
        for (int i = 0; i < lines; ++i) {
            MaterialRequestLine line;
            line.itemCode = QStringLiteral("SUG-%1").arg(i);
            line.qty = 1;
            r.items.append(line);
        }
        return r;
    };
    // Taken from the delegate so that the rows stay one and two lines past the limit if it
    // changes. With two lines shown, they hold 3 and 4 lines and read "+ 1" and "+ 2".
    const int shown = MaterialRequestCardDelegate::kShownLines;
    QTest::newRow("one request") << MaterialRequestCardDelegate::sectionCountText(1) << "1 request";
    // Zero takes the plural, so the singular is chosen for exactly one and not for anything below
    // two.
    QTest::newRow("no requests") << MaterialRequestCardDelegate::sectionCountText(0) << "0 requests";
    QTest::newRow("two requests") << MaterialRequestCardDelegate::sectionCountText(2) << "2 requests";
    QTest::newRow("one line") << MaterialRequestCardDelegate::itemCountText(request(1)) << "1 item";
    QTest::newRow("one line more than shown") << MaterialRequestCardDelegate::moreItemsText(request(shown + 1))
                                              << "+ 1 more item";
    QTest::newRow("two lines more than shown") << MaterialRequestCardDelegate::moreItemsText(request(shown + 2))
                                               << "+ 2 more items";
}

void TestViewMaterialRequestsDialog::countsReadInTheSingularForOne()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(text, expected);
}

void TestViewMaterialRequestsDialog::opensOnTodayAndCountsEverywhere()
{
    // The sample server's day: 8 requests of today, 2 of the day before.
    Fixture g;
    g.open();
    // The very first list request, sent by opening and not by any later action.
    const FakeRequest req = g.env.server.requestsTo(kList).at(0);
    QCOMPARE(req.queryValue(QStringLiteral("from_date")), QStringLiteral("2026-01-15"));
    QCOMPARE(req.queryValue(QStringLiteral("to_date")), QStringLiteral("2026-01-15"));
    // Only the scheme is checked; the token itself belongs to the test sign-in.
    QVERIFY(req.header("authorization").startsWith("token "));
    QCOMPARE(g.viewer->rangeHeaderLabel()->text(), kToday);
    QCOMPARE(g.lastMessage(), QStringLiteral("Loaded 8 requests"));
    QCOMPARE(g.viewer->countsLabel()->text(), QStringLiteral("8 total • 8 shown"));
    QCOMPARE(g.viewer->foundChip()->text(), QStringLiteral("8 requests found"));
    // Partially Ordered sits in Other, which has no chip.
    QCOMPARE(g.viewer->footerChipTexts(), (QStringList{"Total: 8", "1 Draft", "1 Submitted", "3 Pending", "1 Ordered",
                                                       "1 Stopped", kToday}));
    // The five status chips add up to 7 (1 + 1 + 3 + 1 + 1); this is the eighth request of the
    // total.
    QCOMPARE(g.viewer->model().groupCount(MaterialRequestGroup::Other), 1);
}

void TestViewMaterialRequestsDialog::searchWithoutMatchShowsTheEmptyState()
{
    Fixture f;
    f.open();
    // The label is compared right after the keys, without waiting, so filtering has to happen
    // within the key events.
    QTest::keyClicks(f.viewer->searchField(), QStringLiteral("ITEM-003"));
    QCOMPARE(f.viewer->countsLabel()->text(), QStringLiteral("8 total • 1 shown"));
    // Without clearing, the next words would be appended to "ITEM-003".
    f.viewer->searchField()->clear();
    QTest::keyClicks(f.viewer->searchField(), QStringLiteral("no such thing"));
    QCOMPARE(f.viewer->countsLabel()->text(), QStringLiteral("8 total • 0 shown"));
    QCOMPARE(f.viewer->foundChip()->text(), QStringLiteral("0 requests found"));
    QVERIFY(f.viewer->emptyState()->isVisible());
    QVERIFY(!f.viewer->list()->isVisible());
    // The footer counts what the search left, hence "Total: 0" with no status chips, while the
    // label above still tells the 8 that were loaded.
    QCOMPARE(f.viewer->footerChipTexts(), (QStringList{"Total: 0", kToday}));
    QCOMPARE(f.lists(), 1); // searching never asks the server
}

void TestViewMaterialRequestsDialog::failedRefreshKeepsTheCardsAndCollapsedSections()
{
    Fixture f;
    f.open();
    // Collapses the section, which takes its cards out of the model's rows.
    f.viewer->toggleSection(QStringLiteral("pending"));
    // Taken after the collapse, so a failed refresh that expanded the section again would show up
    // as a different row count.
    const int rows = f.viewer->model().rowCount();
    // The error comes 200 ms late, so that the refreshing state can be seen and the second click
    // falls inside it.
    f.env.server.onMethod("GET", kList, [](const FakeRequest &) {
        return FakeResponse::json(QJsonObject{}, 500).after(200);
    });
    QTest::mouseClick(f.viewer->refreshButton(), Qt::LeftButton);
    QVERIFY(f.viewer->isRefreshing());
    QTest::mouseClick(f.viewer->refreshButton(), Qt::LeftButton); // ignored while refreshing
    QTRY_VERIFY(!f.viewer->isRefreshing());
    // The first read and one refresh; a second click that was not ignored would make it 3.
    QCOMPARE(f.lists(), 2);
    QCOMPARE(f.lastMessage(), QStringLiteral("Could not load the requests. The server answered with an error (HTTP 500). Try "
                                             "again; if it keeps happening, tell the administrator."));
    QCOMPARE(f.viewer->countsLabel()->text(), QStringLiteral("8 total • 8 shown"));
    QCOMPARE(f.viewer->model().rowCount(), rows);
    QVERIFY(!f.viewer->model().isExpanded(MaterialRequestGroup::Pending));

    // A qty sent as text fails the whole answer the same way.
    f.env.server.onMethod("GET", kList, [](const FakeRequest &) {
        return FakeResponse::json(QJsonDocument::fromJson(R"({"message":{"data":[{"name":"X","items":[{"qty":"5"}]}]}})").object());
    });
    // refreshRequests() is a coroutine; waitFor() runs the event loop until it has finished, so no
    // QTRY is needed before the checks.
    QCoro::waitFor(f.viewer->refreshRequests());
    QVERIFY(f.lastMessage().startsWith(QStringLiteral("Could not load the requests. ")));
    // Still the 8 requests of the first read: an answer that cannot be read replaces nothing, not
    // even with the part that could be.
    QCOMPARE(f.viewer->model().loadedRequests().size(), 8);
}

void TestViewMaterialRequestsDialog::rangePickerRelabelsAndFetches()
{
    Fixture f;
    f.open();
    // Cancelling the picker sends nothing.
    f.viewer->showDateRangePicker();
    CustomDateRangePicker *picker = nullptr;
    // The inner parentheses hold an assignment: each retry looks again and keeps the picker once
    // it is visible.
    QTRY_VERIFY((picker = f.visible<CustomDateRangePicker>()));
    picker->reject();
    QTRY_VERIFY(!f.visible<CustomDateRangePicker>());
    QCOMPARE(f.lists(), 1);

    // Applied directly instead of through clicks in the picker. The end carries a time of
    // 23:59:59, yet only the dates are sent, as the query values below show.
    f.viewer->applyRange(QDateTime(QDate(2026, 1, 1), QTime(0, 0)), QDateTime(QDate(2026, 1, 15), QTime(23, 59, 59)));
    const QString label = QStringLiteral("01 Jan 2026 - 15 Jan 2026");
    // The three labels are compared before any waiting, so they have to change when the range is
    // applied and not when the answer arrives.
    QCOMPARE(f.viewer->rangeHeaderLabel()->text(), label);
    QCOMPARE(f.viewer->rangeChip()->text(), label);
    QCOMPARE(f.viewer->footerChipTexts().last(), label);
    QTRY_VERIFY(!f.viewer->isLoading());
    const FakeRequest req = f.env.server.lastRequestTo(kList);
    QCOMPARE(req.queryValue(QStringLiteral("from_date")), QStringLiteral("2026-01-01"));
    QCOMPARE(req.queryValue(QStringLiteral("to_date")), QStringLiteral("2026-01-15"));
    // Today's 8 requests and the 2 of the day before, which the wider range now covers.
    QCOMPARE(f.viewer->model().loadedRequests().size(), 10);
}

void TestViewMaterialRequestsDialog::closingWhileLoadingShowsNothingLater()
{
    Fixture f;
    // An answer that would succeed, 150 ms late, so the viewer can be closed while it is still on
    // its way.
    f.env.server.onMethod("GET", kList, [](const FakeRequest &) {
        return FakeResponse::message(QJsonObject{{QStringLiteral("data"), QJsonArray{}}}).after(150);
    });
    f.open(false);
    QVERIFY(f.viewer->isLoading());
    QVERIFY(f.viewer->loadingView()->isVisible());
    QTest::mouseClick(f.viewer->closeButton(), Qt::LeftButton);
    // Turns null when the dialog is really deleted, not merely hidden.
    QTRY_VERIFY(!f.viewer);
    // Twice the delay of the answer, so a message caused by it would have been posted by now.
    QTest::qWait(300);
    QVERIFY(f.messages().isEmpty());
}

// While the first read is on its way there is no count: "0 total" would be
// a figure the server never gave.
void TestViewMaterialRequestsDialog::noCountBeforeTheFirstRead()
{
    Fixture f;
    // The sample server's own handler is fetched before the route is replaced and then captured by
    // value, so the new handler can still call it.
    const FakeHandler served = f.env.server.route("GET", kList);
    QVERIFY(served);
    // The real answer, only 400 ms later: the loading state can be checked first and the usual
    // data afterwards.
    f.env.server.onMethod("GET", kList, [served](const FakeRequest &req) { return served(req).after(400); });
    f.open(false);
    QVERIFY(f.viewer->isLoading());
    // Empty text, not a zero; the same goes for the footer chips, which stay hidden.
    QCOMPARE(f.viewer->countsLabel()->text(), QString());
    for (QWidget *chips : f.viewer->findChildren<QWidget *>(QStringLiteral("FooterChips")))
        QVERIFY(!chips->isVisible());
    QTRY_VERIFY(!f.viewer->isLoading());
    QVERIFY2(f.viewer->countsLabel()->text().contains(QLatin1String(" total")), qPrintable(f.viewer->countsLabel()->text()));
}

void TestViewMaterialRequestsDialog::cardsAndDetailsFollowTheStatus()
{
    Fixture f;
    SampleMaterialRequests &state = SampleMaterialRequests::of(*f.env.backend);
    // find() is given the name that add() returns. The row is changed as a local JSON value and
    // written back below, before the viewer reads it.
    QJsonObject five = state.find(state.add(QDate(2026, 1, 15), QStringLiteral("Issued"), QStringLiteral("SUGAR-1KG"), 10));
    QJsonArray lines = five.value(QStringLiteral("items")).toArray();
    QJsonObject extra = lines.at(0).toObject();
    // A fraction, a name equal to the code and no warehouse: three edge cases in one line. They
    // lead to "2.7 Nos", an empty subtitle and a bare "WH: " further down.
    extra.insert(QStringLiteral("qty"), 2.7);
    extra.insert(QStringLiteral("item_name"), QStringLiteral("SUGAR-1KG"));
    extra.remove(QStringLiteral("warehouse"));
    // Four copies after the original make 5 lines.
    for (int i = 0; i < 4; ++i)
        lines.append(extra);
    five.insert(QStringLiteral("items"), lines);
    QJsonArray all = state.requests;
    // add() put the new request last, so the last row is the one to replace.
    all.replace(all.size() - 1, five);
    state.replaceWith(all);
    f.open();

    const MaterialRequest issued = f.viewer->model().groupRequests(MaterialRequestGroup::Other).last();
    // A whole quantity is written without decimals, while 2.7 keeps its own.
    QCOMPARE(MaterialRequestCardDelegate::lineChipText(issued.items.at(0)), QStringLiteral("SUGAR-1KG (10 Nos)"));
    QCOMPARE(MaterialRequestCardDelegate::lineChipText(issued.items.at(1)), QStringLiteral("SUGAR-1KG (2.7 Nos)"));
    // Five lines less the two that the card shows.
    QCOMPARE(MaterialRequestCardDelegate::moreItemsText(issued), QStringLiteral("+ 3 more items"));
    QCOMPARE(MaterialRequestCardDelegate::itemCountText(issued), QStringLiteral("5 items"));

    // What each status allows an administrator. A button that is not allowed does not exist at
    // all, so the checks below compare pointers with null instead of asking whether a button is
    // enabled.
    struct Case { const char *status; bool approve; bool stop; };
    for (const Case &c : {Case{"Pending", true, true}, Case{"Partially Ordered", false, true}, Case{"Ordered", false, false},
                          Case{"Issued", false, false}}) {
        MaterialRequestDetailsDialog *details = f.openCard(QString::fromLatin1(c.status));
        QVERIFY2(details, c.status);
        QCOMPARE(details->approveButton() != nullptr, c.approve);
        QCOMPARE(details->stopButton() != nullptr, c.stop);
        if (QLatin1String(c.status) == QLatin1String("Issued")) {
            QCOMPARE(details->infoValue(QStringLiteral("Total Items"))->text(), QStringLiteral("5"));
            QCOMPARE(details->infoValue(QStringLiteral("Total Quantity"))->text(), QStringLiteral("20.8")); // 10 + 4 x 2.7
            QCOMPARE(details->infoValue(QStringLiteral("Date"))->text(), QStringLiteral("15 Jan 2026"));
            QCOMPARE(MaterialRequestLineDelegate::subtitle(details->request().items.at(1)), QString());
            QCOMPARE(MaterialRequestLineDelegate::warehouseTag(details->request().items.at(1)), QStringLiteral("WH: "));
        }
        // Each dialog must be gone before the next card is tapped; openCard() returns the first
        // visible one and could otherwise hand back the previous status.
        details->reject();
        QTRY_VERIFY(!f.visibleDetails());
    }
}

void TestViewMaterialRequestsDialog::approvingChecksQuantitiesThenTransfers()
{
    Fixture f;
    f.open();
    MaterialRequestDetailsDialog *details = f.openCard(QStringLiteral("Pending"));
    QVERIFY(details);
    // A copy, because it is still compared with the sent body after the details dialog has closed.
    const MaterialRequest request = details->request(); // ITEM-001, 1 Nos
    QTest::mouseClick(details->approveButton(), Qt::LeftButton);
    MaterialRequestApproveDialog *approve = nullptr;
    QTRY_VERIFY((approve = f.visible<MaterialRequestApproveDialog>()));
    QTRY_VERIFY(!approve->isLoading());
    // The group is left out, and so is the warehouse the request asks the
    // stock to go to: it cannot send stock to itself.
    QCOMPARE(request.items.at(0).warehouse, QStringLiteral("Stores - NS"));
    // Of the three rows served, the group and "Stores - NS" drop out, which leaves one.
    QCOMPARE(approve->warehouseBox()->count(), 1);
    QCOMPARE(approve->warehouseBox()->itemText(0), QStringLiteral("Shop - NS"));
    QCOMPARE(approve->selectedWarehouse(), QStringLiteral("Shop - NS"));

    QLineEdit *field = approve->quantityFields().at(0);
    QCOMPARE(field->text(), QStringLiteral("1"));
    // Emptied first, so that the key makes the whole text 5; the field then brings it down to the
    // 1 that was asked for.
    field->clear();
    QTest::keyClicks(field, QStringLiteral("5"));
    QCOMPARE(field->text(), QStringLiteral("1")); // never above what was asked
    // An empty field counts as no quantity: Approve names the item and sends nothing.
    field->clear();
    QTest::mouseClick(approve->approveButton(), Qt::LeftButton);
    QCOMPARE(f.lastMessage(), QStringLiteral("Quantity for %1 must be greater than 0").arg(request.items.at(0).itemCode));
    QCOMPARE(f.env.requestsTo(kApprove), 0);

    QTest::keyClicks(field, QStringLiteral("1"));
    // Taken just before approving, so the check at the end counts only the reload that approval
    // causes.
    const int listsBefore = f.lists();
    // The spy has to exist before the click, since it records only what is emitted after it was
    // made.
    QSignalSpy recount(&f.env.ctx.materialRequests, &MaterialRequestEvents::requestsChanged);
    QTest::mouseClick(approve->approveButton(), Qt::LeftButton);
    // Set within the click, before any answer can have been handled.
    QVERIFY(approve->isSubmitting());
    QTRY_VERIFY(!f.visible<MaterialRequestApproveDialog>());
    // Checked without waiting: by the time the approve dialog is gone, the details dialog under it
    // has closed too.
    QVERIFY(!f.visibleDetails());
    QVERIFY(f.messages().contains(QStringLiteral("Request approved successfully!")));
    const QJsonObject body = f.env.server.requestsTo(kApprove).at(0).json();
    QCOMPARE(body.value(QStringLiteral("material_request_name")).toString(), request.name);
    QCOMPARE(body.value(QStringLiteral("source_warehouse")).toString(), QStringLiteral("Shop - NS"));
    QCOMPARE(body.value(QStringLiteral("posting_date")).toString(), QStringLiteral("2026-01-15"));
    QCOMPARE(body.value(QStringLiteral("item_quantities")).toObject(),
             (QJsonObject{{request.items.at(0).itemCode, 1}}));
    // QJsonObject lists its keys in sorted order, so one comparison shows that these four are sent
    // and nothing else.
    QCOMPARE(body.keys(), (QStringList{"item_quantities", "material_request_name", "posting_date", "source_warehouse"}));
    // The viewer reloads and shows the new status.
    QTRY_COMPARE(f.lists(), listsBefore + 1);
    QTRY_VERIFY(!f.viewer->isRefreshing());
    // Three were pending when the viewer opened; the approved one has left the group.
    QCOMPARE(f.viewer->model().groupCount(MaterialRequestGroup::Pending), 2);
    QCOMPARE(recount.count(), 1); // the pending counters count again
}

void TestViewMaterialRequestsDialog::approvalFailuresKeepTheDialogOpen()
{
    Fixture f;
    // This route is read when the approve dialog opens, not by the viewer, so the list still loads
    // as usual.
    f.env.server.onMethod("GET", kWarehouses, [](const FakeRequest &) { return FakeResponse::json(QJsonObject{}, 500); });
    f.open();
    MaterialRequestDetailsDialog *details = f.openCard(QStringLiteral("Draft"));
    QVERIFY(details);
    QTest::mouseClick(details->approveButton(), Qt::LeftButton);
    MaterialRequestApproveDialog *approve = nullptr;
    QTRY_VERIFY((approve = f.visible<MaterialRequestApproveDialog>()));
    QTRY_VERIFY(!approve->isLoading());
    QCOMPARE(f.lastMessage(), QStringLiteral("Error loading warehouses: Exception: Failed to load warehouses"));
    // The failure leaves the box empty, and Approve then stops at the missing warehouse without
    // asking the server.
    QCOMPARE(approve->warehouseBox()->count(), 0);
    QTest::mouseClick(approve->approveButton(), Qt::LeftButton);
    QCOMPARE(f.lastMessage(), QStringLiteral("Please select a source warehouse"));
    // Only the approve dialog is closed; the details dialog stays and is used again for the second
    // half.
    approve->reject();

    // A refusal by the server: both dialogs stay, the button works again.
    f.env.server.onMethod("GET", kWarehouses, [](const FakeRequest &) { return warehouses(); });
    // The refusal stands in the body as status "error", in an answer that is not an HTTP failure.
    // Its own message is what the user is told.
    f.env.server.onMethod("POST", kApprove, [](const FakeRequest &) {
        return FakeResponse::message(QJsonObject{{QStringLiteral("status"), QStringLiteral("error")},
                                                 {QStringLiteral("message"), QStringLiteral("Not enough stock")}});
    });
    // A new approve dialog reads the warehouses afresh, now from the working route.
    QTest::mouseClick(details->approveButton(), Qt::LeftButton);
    QTRY_VERIFY((approve = f.visible<MaterialRequestApproveDialog>()));
    QTRY_VERIFY(!approve->isLoading());
    QTest::mouseClick(approve->approveButton(), Qt::LeftButton);
    // The click sets the submitting state at once, so this waits for the refusal and not for a
    // state that has yet to begin.
    QTRY_VERIFY(!approve->isSubmitting());
    QCOMPARE(f.lastMessage(), QStringLiteral("Error approving request: Exception: Not enough stock"));
    QVERIFY(approve->isVisible());
    QVERIFY(details->isVisible());
    QVERIFY(approve->approveButton()->isEnabled());
    QTest::mouseClick(approve->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY(!f.visible<MaterialRequestApproveDialog>());
}

void TestViewMaterialRequestsDialog::approvalKeepsWhatIsNoQuantity_data()
{
    QTest::addColumn<QString>("typed"); // over the line's 6; "" empties the field
    QTest::addColumn<bool>("pasted");   // put in at once, else key by key
    QTest::addColumn<QString>("reason"); // said beside the field
    QTest::addColumn<QString>("told");   // at Approve, after the item code
    // Pasting changes the text in one step, while typing passes through halves such as "2." or a
    // lone "-". Both ways have to end with the same text and the same reason.
    for (const bool pasted : {false, true}) {
        const char *how = pasted ? "pasted" : "typed";
        QTest::addRow("2.5 %s", how) << "2.5" << pasted << "Whole numbers only" << " must be a whole number";
        // Many number parsers read 1e3 as 1000; here it must be refused, not turned into a
        // quantity.
        QTest::addRow("1e3 %s", how) << "1e3" << pasted << "Not a plain number" << " is not a plain number";
        QTest::addRow("-1 %s", how) << "-1" << pasted << "Must be above 0" << " must be greater than 0";
        QTest::addRow("abc %s", how) << "abc" << pasted << "Not a plain number" << " is not a plain number";
    }
    // One row is enough, as there is nothing to type or paste. The reason beside the field differs
    // from the one for -1, but Approve says the same of both.
    QTest::newRow("emptied") << "" << false << "Enter a number" << " must be greater than 0";
}

// A quantity field keeps what was typed and says why beside it; Approve tells
// what the line's text is and sends nothing; the quantity typed over it is the
// one that moves.
void TestViewMaterialRequestsDialog::approvalKeepsWhatIsNoQuantity()
{
    QFETCH(QString, typed);
    QFETCH(bool, pasted);
    QFETCH(QString, reason);
    QFETCH(QString, told);
    // The sample server's own warehouses, because the stock below is put into "Main Store - NS".
    Fixture f(true);
    SampleBackend &backend = *f.env.backend;
    QString code;
    // Takes the first stock item of the sample catalogue, so the test depends on no particular
    // code.
    for (const QJsonValue &v : SampleCatalogue::served(backend)) {
        const QJsonObject item = v.toObject();
        if (item.value(QStringLiteral("is_stock_item")).toInt() == 1) {
            code = item.value(QStringLiteral("item_code")).toString();
            break;
        }
    }
    QVERIFY(!code.isEmpty());
    const QString store = QStringLiteral("Main Store - NS");
    // Puts 100 in the source warehouse, well above the 6 asked for, so that stock is not what
    // stops the approval.
    SampleShop::moveStock(backend, code, store, 100, QStringLiteral("Stock Reconciliation"), QStringLiteral("MAT-RECO-9"),
                          f.env.clock.today());
    SampleMaterialRequests &requests = SampleMaterialRequests::of(backend);
    const QString name = requests.add(f.env.clock.today(), QStringLiteral("Pending"), code, 6);
    const MaterialRequest request = *MaterialRequest::fromJson(requests.find(name), f.env.clock.now());
    // The dialog is opened without the viewer, so the context it needs is put together here from
    // the fixture's parts.
    MaterialRequestScreenContext ctx{&f.env.ctx, MaterialRequestService(f.env.api, *f.env.auth, f.env.server.baseUrl()),
                                     MaterialRequestColors::light()};
    // Owned by the window, which deletes it. The empty callbacks mean that nothing is reloaded
    // afterwards.
    auto *approve = new MaterialRequestApproveDialog(&f.window, ctx, request, MaterialRequestActionDone{});
    approve->open();
    QTRY_VERIFY(!approve->isLoading());
    // The entry is found by its data, which holds the warehouse's full name, and not by the text
    // shown.
    approve->warehouseBox()->setCurrentIndex(approve->warehouseBox()->findData(store));
    QCOMPARE(approve->selectedWarehouse(), store);
    QLineEdit *field = approve->quantityFields().at(0);
    QLabel *why = approve->quantityReasons().at(0);
    QCOMPARE(field->text(), QStringLiteral("6"));
    QVERIFY(!why->isVisible());
    enterFigure(field, typed, pasted);
    // The text is neither corrected nor shortened. In the other approve test a plain 5 over a
    // limit of 1 is brought down to 1; here the text stays and is explained.
    QCOMPARE(field->text(), typed);
    QVERIFY(why->isVisible());
    QCOMPARE(why->text(), reason);
    QTest::mouseClick(approve->approveButton(), Qt::LeftButton);
    QCOMPARE(f.lastMessage(), QStringLiteral("Quantity for ") + code + told);
    QVERIFY(!approve->isSubmitting());
    QCOMPARE(f.env.requestsTo(kApprove), 0);
    QCOMPARE(field->text(), typed);

    // With everything selected, the key replaces the old text; without it, "2.5" would become
    // "2.54".
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("4"));
    QVERIFY(!why->isVisible());
    QTest::mouseClick(approve->approveButton(), Qt::LeftButton);
    QTRY_COMPARE(f.env.requestsTo(kApprove), 1);
    const QJsonObject body = f.env.server.requestsTo(kApprove).at(0).json();
    // The corrected 4 is sent as a JSON number, and no trace of the refused text is left.
    QCOMPARE(body.value(QStringLiteral("item_quantities")).toObject(), (QJsonObject{{code, 4}}));
}

// One item asked for on two lines in two units (6 Pcs and 1 Dozen): each
// line keeps its own field, limit and unit. The server takes one number per
// item and applies it to each of the item's lines, so a reduction on one line
// only is not sent as it stands: the approver is told, may go back, or
// approves what one number carries, and exactly that moves.
void TestViewMaterialRequestsDialog::linesOfOneItemHaveTheirOwnFields()
{
    Fixture f(true);
    SampleBackend &backend = *f.env.backend;
    QString code;
    QString stockUom;
    // Looks for the first stock item that can also be counted in dozens. The code stays empty
    // until such a unit is found, so the outer loop goes on past items without one.
    for (const QJsonValue &v : SampleCatalogue::served(backend)) {
        const QJsonObject item = v.toObject();
        if (item.value(QStringLiteral("is_stock_item")).toInt() != 1)
            continue;
        for (const QJsonValue &u : item.value(QStringLiteral("uom_details")).toArray())
            if (u.toObject().value(QStringLiteral("uom")).toString() == QLatin1String("Dozen"))
                code = item.value(QStringLiteral("item_code")).toString();
        if (!code.isEmpty()) {
            stockUom = item.value(QStringLiteral("stock_uom")).toString();
            break;
        }
    }
    QVERIFY(!code.isEmpty());
    const QString store = QStringLiteral("Main Store - NS");
    const QString till = QString::fromLatin1(SampleShop::kTillWarehouse);
    SampleShop::moveStock(backend, code, store, 100, QStringLiteral("Stock Reconciliation"), QStringLiteral("MAT-RECO-9"),
                          f.env.clock.today());
    SampleMaterialRequests &requests = SampleMaterialRequests::of(backend);
    const QString name = requests.add(f.env.clock.today(), QStringLiteral("Pending"), code, 6);
    QJsonObject row = requests.find(name);
    QJsonArray lines = row.value(QStringLiteral("items")).toArray();
    QJsonObject pieces = lines.at(0).toObject();
    pieces.insert(QStringLiteral("uom"), stockUom);
    // Copied after the unit was set, so both lines share the item and the warehouse and differ
    // only in quantity, unit and factor.
    QJsonObject dozen = pieces;
    dozen.insert(QStringLiteral("qty"), 1);
    dozen.insert(QStringLiteral("uom"), QStringLiteral("Dozen"));
    dozen.insert(QStringLiteral("conversion_factor"), 12);
    row.insert(QStringLiteral("items"), QJsonArray{pieces, dozen});
    // The request was added last, so it is the last row that gets the two lines.
    requests.requests.replace(requests.requests.size() - 1, row);
    const MaterialRequest request = *MaterialRequest::fromJson(row, f.env.clock.now());
    // With two units the quantities are listed one by one, because 6 pieces and 1 dozen have no
    // meaningful sum. The stop test shows the other form, a single total.
    QCOMPARE(MaterialRequestStopDialog::itemsCountText(request),
             QStringLiteral("2 items (6 %1 + 1 Dozen)").arg(stockUom));

    MaterialRequestScreenContext ctx{&f.env.ctx, MaterialRequestService(f.env.api, *f.env.auth, f.env.server.baseUrl()),
                                     MaterialRequestColors::light()};
    // Stands in for the viewer's reload: the callback sets it, and the test waits for it further
    // down.
    bool reloaded = false;
    MaterialRequestActionDone done;
    done.reload = [&reloaded] { reloaded = true; };
    auto *approve = new MaterialRequestApproveDialog(&f.window, ctx, request, done);
    approve->open();
    QTRY_VERIFY(!approve->isLoading());
    QVERIFY(approve->warehouseBox()->findData(till) < 0); // the requesting warehouse is not offered
    approve->warehouseBox()->setCurrentIndex(approve->warehouseBox()->findData(store));
    QCOMPARE(approve->selectedWarehouse(), store);
    const QList<QLineEdit *> fields = approve->quantityFields();
    QCOMPARE(fields.size(), 2);
    QCOMPARE(fields.at(0)->text(), QStringLiteral("6"));
    QCOMPARE(fields.at(1)->text(), QStringLiteral("1"));
    fields.at(1)->clear();
    QTest::keyClicks(fields.at(1), QStringLiteral("9")); // above the Dozen line's 1
    QCOMPARE(fields.at(1)->text(), QStringLiteral("1"));
    QCOMPARE(fields.at(0)->text(), QStringLiteral("6")); // the other line of the item is its own
    // Leaves 3 on the first line against 1 on the second, the difference that one number per item
    // cannot carry.
    fields.at(0)->clear();
    QTest::keyClicks(fields.at(0), QStringLiteral("3"));

    // Stock is compared as a change from here, so the result does not depend on what the sample
    // data starts with.
    const double tillBefore = SampleShop::stockOf(backend, code, till);
    const double storeBefore = SampleShop::stockOf(backend, code, store);
    // Finds the visible confirmation, first under the test window and then under every other
    // top-level widget, so it makes no difference which of them it was attached to.
    const auto overlay = [&f]() -> ConfirmationOverlay * {
        for (ConfirmationOverlay *o : f.window.window()->findChildren<ConfirmationOverlay *>())
            if (o->isVisible())
                return o;
        for (QWidget *w : QApplication::topLevelWidgets())
            for (ConfirmationOverlay *o : w->findChildren<ConfirmationOverlay *>())
                if (o->isVisible())
                    return o;
        return nullptr;
    };
    // 3 Pcs and 1 Dozen cannot travel as one number: said before anything is sent.
    QTest::mouseClick(approve->approveButton(), Qt::LeftButton);
    ConfirmationOverlay *question = nullptr;
    QTRY_VERIFY((question = overlay()));
    QString asked;
    // The question may be spread over several labels, so their texts are joined before searching.
    for (QLabel *l : question->findChildren<QLabel *>())
        asked += l->text() + u'\n';
    // The offer is 1 on each line: 3 would exceed the second line's limit of 1 Dozen, while 1 fits
    // both. Units appear in capitals here, hence toUpper().
    QVERIFY2(asked.contains(QStringLiteral("%1 is on 2 lines with different quantities (3 %2, 1 DOZEN); "
                                           "it can go as 1 on each line (1 %2, 1 DOZEN).")
                                .arg(code, stockUom.toUpper())),
             qPrintable(asked));
    QCOMPARE(f.env.requestsTo(kApprove), 0);
    QTest::mouseClick(question->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY(!overlay());
    QTRY_VERIFY(!approve->isSubmitting());
    QCOMPARE(f.env.requestsTo(kApprove), 0);
    QVERIFY(approve->isVisible());
    QVERIFY(!f.messages().contains(QStringLiteral("Request approved successfully!")));
    // Going back leaves what was typed; the offered 1 is taken over only on confirming.
    QCOMPARE(fields.at(0)->text(), QStringLiteral("3"));

    // Approving what can travel: 1 on each line, and exactly that moves.
    QTest::mouseClick(approve->approveButton(), Qt::LeftButton);
    QTRY_VERIFY((question = overlay()));
    QTest::mouseClick(question->confirmButton(), Qt::LeftButton);
    QTRY_VERIFY(reloaded);
    QVERIFY(!approve->isVisible());
    QVERIFY(f.messages().contains(QStringLiteral("Request approved successfully!")));
    // The field now shows what was sent, not the 3 that was typed.
    QCOMPARE(fields.at(0)->text(), QStringLiteral("1"));
    const QJsonObject body = f.env.server.requestsTo(kApprove).at(0).json();
    QCOMPARE(body.value(QStringLiteral("item_quantities")).toObject(), (QJsonObject{{code, 1}}));
    // One piece plus one dozen of 12 makes 13, gained by the till and lost by the store.
    QCOMPARE(SampleShop::stockOf(backend, code, till), tillBefore + 13);   // 1 Pcs + 1 Dozen
    QCOMPARE(SampleShop::stockOf(backend, code, store), storeBefore - 13);
    // Only 1 of the 6 pieces has moved, so the request is not complete.
    QCOMPARE(requests.find(name).value(QStringLiteral("status")).toString(), QStringLiteral("Partially Received"));
    // The dialog holds a callback that refers to the local `reloaded`, which is destroyed before
    // the fixture's window. Deleting the dialog here ends it while that variable still exists.
    delete approve;
}

void TestViewMaterialRequestsDialog::stoppingClosesBothDialogsAndReloads()
{
    Fixture f;
    f.open();
    MaterialRequestDetailsDialog *details = f.openCard(QStringLiteral("Partially Ordered"));
    QVERIFY(details);
    const QString name = details->request().name;
    QTest::mouseClick(details->stopButton(), Qt::LeftButton);
    MaterialRequestStopDialog *stop = nullptr;
    QTRY_VERIFY((stop = f.visible<MaterialRequestStopDialog>()));
    // With a single unit the quantities can be added, so the text gives one total.
    QCOMPARE(stop->findChild<QLabel *>(QStringLiteral("ItemsCount"))->text(), QStringLiteral("1 item (8 total qty)"));

    // The server's own no, without words of its own; both dialogs stay.
    f.env.server.onMethod("POST", kStop, [](const FakeRequest &) {
        return FakeResponse::message(QJsonObject{{QStringLiteral("status"), QStringLiteral("Failed")}}).after(100);
    });
    // The refusal takes 100 ms, which leaves time to see the busy state and to try Cancel during
    // it.
    QTest::mouseClick(stop->stopButton(), Qt::LeftButton);
    QVERIFY(stop->isBusy());
    QTest::mouseClick(stop->cancelButton(), Qt::LeftButton); // blocked while busy
    QVERIFY(stop->isVisible());
    QTRY_VERIFY(!stop->isBusy());
    QCOMPARE(f.lastMessage(), QStringLiteral("Error stopping request: Exception: Failed to stop request"));
    QVERIFY(details->isVisible());

    // The handler captures the backend by plain pointer; the fixture owns it for the whole test.
    SampleBackend *backend = f.env.backend.get();
    // Writes the new status into the sample data before answering, so the reload that follows
    // reads a stopped request.
    f.env.server.onMethod("POST", kStop, [backend](const FakeRequest &req) {
        SampleMaterialRequests::of(*backend).setStatus(req.json().value(QStringLiteral("material_request_name")).toString(),
                                                       QStringLiteral("Stopped"));
        return FakeResponse::message(QJsonObject{{QStringLiteral("status"), QStringLiteral("success")}});
    });
    const int listsBefore = f.lists();
    QSignalSpy recount(&f.env.ctx.materialRequests, &MaterialRequestEvents::requestsChanged);
    QTest::mouseClick(stop->stopButton(), Qt::LeftButton);
    QTRY_VERIFY(!f.visible<MaterialRequestStopDialog>());
    QCOMPARE(recount.count(), 1); // the pending counters count again
    QVERIFY(!f.visibleDetails());
    QVERIFY(f.messages().contains(QStringLiteral("Request stopped successfully!")));
    QCOMPARE(f.env.server.lastRequestTo(kStop).json().value(QStringLiteral("material_request_name")).toString(), name);
    QTRY_COMPARE(f.lists(), listsBefore + 1);
    QTRY_VERIFY(!f.viewer->isRefreshing());
    // One was stopped at the start, and this one joins it.
    QCOMPARE(f.viewer->model().groupCount(MaterialRequestGroup::Stopped), 2);
}

void TestViewMaterialRequestsDialog::onlyAnAdministratorApprovesOrStops()
{
    // A manager who reaches the viewer (the title bar's counter, the inventory
    // overview) sees the requests but no action.
    Fixture f;
    // Replaces the fixture's administrator before the viewer is opened.
    f.env.signIn(QStringLiteral("Manager"));
    f.open();
    MaterialRequestDetailsDialog *details = f.openCard(QStringLiteral("Pending"));
    QVERIFY(details);
    // The request itself would allow both actions, so the missing buttons below come from the role
    // alone.
    QVERIFY(details->request().canApprove() && details->request().canStop());
    QVERIFY(!details->approveButton());
    QVERIFY(!details->stopButton());
    QVERIFY(!details->mayAct());
    // Asking for the dialogs anyway opens neither.
    details->showApproveDialog();
    details->showStopDialog();
    // A short turn of the event loop, so that a dialog opened with a delay would also be noticed.
    QTest::qWait(50);
    QVERIFY(!f.visible<MaterialRequestApproveDialog>());
    QVERIFY(!f.visible<MaterialRequestStopDialog>());
    details->reject();
    QTRY_VERIFY(!f.visibleDetails());

    // The same request for an administrator offers both.
    f.env.signIn(QStringLiteral("Admin"));
    // The viewer is still the one opened for the manager; the new details dialog goes by whoever
    // is signed in when it opens.
    details = f.openCard(QStringLiteral("Pending"));
    QVERIFY(details);
    QVERIFY(details->approveButton() && details->stopButton());
}

void TestViewMaterialRequestsDialog::silentServerEndsTheSpinner()
{
    Fixture f;
    f.env.server.onMethod("GET", kList, [](const FakeRequest &) { return FakeResponse::silence(); });
    // Built directly instead of through open(), because only the constructor takes the time
    // limits. At 300 ms each, the test need not sit through the usual ones.
    auto *viewer = new ViewMaterialRequestsDialog(f.env.server.baseUrl(), &f.window, f.env.ctx,
                                                  {std::chrono::milliseconds(300), std::chrono::milliseconds(300)});
    // Handed to the fixture so that its destructor closes this viewer as well.
    f.viewer = viewer;
    viewer->open();
    QVERIFY(viewer->isLoading());
    QTRY_VERIFY(!viewer->isLoading());
    // The whole list is compared, so a single message is expected and no second one may follow
    // from the same read.
    QCOMPARE(f.messages(), QStringList{QStringLiteral("Could not load the requests. The server did not answer in time. Check the "
                                                      "connection, then try again.")});
}

// At the program's smallest window every text of the header is whole, or cut
// at its end with an ellipsis (the whole range stands in the chip below).
void TestViewMaterialRequestsDialog::headerTextsAreWholeOrCutWithASign()
{
    // Text widths depend on the font and the style sheet, so the program's own are installed
    // before any widget is measured.
    QVERIFY(Fonts::registerFonts());
    AppStyle::install(*qApp);
    Fixture f;
    f.window.resize(MainWindow::windowPixelsFor(QSize(1024, 700)));
    f.open();
    QWidget *header = f.viewer->findChild<QWidget *>(QStringLiteral("MaterialListHeader"));
    QVERIFY(header);
    // Once the card has grown to its full width.
    QTRY_COMPARE(f.viewer->card()->width(), 535);
    QTRY_VERIFY(header->isVisible());
    int checked = 0;
    for (QWidget *w : header->findChildren<QWidget *>()) {
        // Asks whether the widget is hidden anywhere up to the viewer, whatever the state of the
        // windows above it.
        if (!w->isVisibleTo(f.viewer))
            continue;
        // Tried before the plain label, since a text that is allowed to be cut needs a different
        // check from one that must fit.
        if (auto *elided = qobject_cast<ElidedLabel *>(w)) {
            const QString shown = elided->lines(elided->width()).value(0);
            // Either the full text, or its beginning followed by the ellipsis U+2026. Taking off
            // that last character must leave a true start of the text, so a cut in the middle or
            // one without a sign fails.
            QVERIFY2(shown == elided->text() || (shown.endsWith(QChar(0x2026)) && elided->text().startsWith(shown.chopped(1))),
                     qPrintable(shown));
            ++checked;
        } else if (auto *label = qobject_cast<QLabel *>(w); label && !label->text().isEmpty()) {
            // A plain label does not mark a cut, so it has to be at least as wide as its text asks
            // for.
            QVERIFY2(label->width() >= label->sizeHint().width(),
                     qPrintable(QStringLiteral("%1: %2 < %3").arg(label->text()).arg(label->width()).arg(label->sizeHint().width())));
            ++checked;
        }
    }
    // Shows that the loop really met the header's texts; with none found it would pass without
    // checking anything.
    QVERIFY(checked >= 3);
    // text() keeps the full range even where the label draws it cut.
    QCOMPARE(f.viewer->rangeHeaderLabel()->text(), kToday);
}

void TestViewMaterialRequestsDialog::tallestCardCanBeReadUnderAPinnedNotice_data()
{
    // The shared helper adds the rows; it has to provide the QSize column "display" that the test
    // fetches.
    addDisplayRows();
}

// The tallest card of the list (a request of twelve lines), under a pinned
// notice: scrolled by the wheel as a user does, its name, its lines and what
// it says of the others stand wholly in the list's visible part, clear of the
// notice.
void TestViewMaterialRequestsDialog::tallestCardCanBeReadUnderAPinnedNotice()
{
    QFETCH(QSize, display);
    Fixture f;
    SampleMaterialRequests &sample = SampleMaterialRequests::of(*f.env.backend);
    QJsonArray rows = sample.requests;
    QJsonObject tallest = rows.at(0).toObject();
    QJsonArray items = tallest.value(QStringLiteral("items")).toArray();
    // Adds eleven lines, ITEM-902 to ITEM-912, to the first request's single one. The codes differ
    // so that no two of the new lines are the same item.
    for (int n = 2; n <= 12; ++n) {
        QJsonObject line = items.at(0).toObject();
        line.insert(QStringLiteral("item_code"), QStringLiteral("ITEM-9%1").arg(n, 2, 10, QLatin1Char('0')));
        items.append(line);
    }
    tallest.insert(QStringLiteral("items"), items);
    rows.replace(0, tallest);
    sample.replaceWith(rows);
    const QString name = tallest.value(QStringLiteral("name")).toString();

    // The notice stands before the viewer opens, so the dialog has to be laid out with it already
    // there.
    StatusLine *noticeLine = standTallestNotice(&f.window, f.env.notifier, display);
    QVERIFY(noticeLine);
    f.open();
    // Failures inside open() or the helper do not end this test by themselves, and the code below
    // would go on to use a null viewer.
    if (QTest::currentTestFailed())
        return;
    // It covers the window but its line that tells what stands.
    QTRY_VERIFY(!areaIn(f.viewer, &f.window).intersects(areaIn(noticeLine, &f.window)));
    // Once its opening has run its course.
    QTRY_VERIFY(!Animations::running(f.viewer));
    const MaterialRequestListModel &model = f.viewer->model();
    // A row's place depends on the sections, so the card is found by its name.
    int row = -1;
    for (int r = 0; r < model.rowCount(); ++r)
        if (const MaterialRequest *request = model.requestAt(r); request && request->name == name)
            row = r;
    QVERIFY(row >= 0);
    // Twelve lines less the two shown give "+ 10 more items". The notice's area is passed along
    // because a part that lies under it does not count as readable.
    const QStringList unreached =
        unreachedParts(f.viewer->list(), row, {name, QStringLiteral("+ 10 more items")}, &f.window, areaIn(noticeLine, &f.window));
    QVERIFY2(unreached.isEmpty(), qPrintable(QStringLiteral("out of reach: ") + unreached.join(QStringLiteral(", "))));
}

void TestViewMaterialRequestsDialog::requestNumbersReadWhole_data()
{
    QTest::addColumn<QSize>("display");
    QTest::addColumn<int>("cardWidth"); // 0: as the list lays it out
    QTest::newRow("1024 x 700") << QSize(1024, 700) << 0;
    QTest::newRow("1600 x 1000") << QSize(1600, 1000) << 0;
    // Narrower than a number and the longest status together, even set smaller.
    QTest::newRow("narrow card") << QSize(1024, 700) << 330;
}

// A request's number is what its card is read by: every card paints it whole
// beside the longest status and the count of its lines, clear of every other
// text, in the program's look, with numbers one digit further in their series
// and a long owner; the status and the date stay whole, and a card that needs
// a line more for them is as tall as it asks.
void TestViewMaterialRequestsDialog::requestNumbersReadWhole()
{
    QFETCH(QSize, display);
    QFETCH(int, cardWidth);
    QVERIFY(Fonts::registerFonts());
    AppStyle::install(*qApp);
    // Runs on every way out, including a failed check that returns early, so the style sheet does
    // not carry over into later tests.
    const auto plainLook = qScopeGuard([] { qApp->setStyleSheet(QString()); });
    Fixture f;
    f.window.resize(MainWindow::windowPixelsFor(display));
    SampleMaterialRequests &sample = SampleMaterialRequests::of(*f.env.backend);
    QJsonArray rows = sample.requests;
    const QStringList statuses{QStringLiteral("Partially Received"), QStringLiteral("Partially Ordered"),
                               QStringLiteral("Pending"), QStringLiteral("Stopped")};
    QJsonArray items = rows.at(0).toObject().value(QStringLiteral("items")).toArray();
    // Twelve lines on every card give the count beside the number two digits.
    while (items.size() < 12)
        items.append(items.at(0));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QJsonObject row = rows.at(i).toObject();
        // One more digit in the series: MAT-MR-2026-00001 becomes MAT-MR-2026-000001.
        row.insert(QStringLiteral("name"), row.value(QStringLiteral("name")).toString().replace(QStringLiteral("-2026-"), QStringLiteral("-2026-0")));
        // Goes round the four statuses, so that the long ones and the short ones both appear among
        // the cards.
        row.insert(QStringLiteral("status"), statuses.at(i % statuses.size()));
        row.insert(QStringLiteral("owner"), QStringLiteral("procurement.officer@kampalasupermarket.co.ug"));
        row.insert(QStringLiteral("items"), items);
        rows.replace(i, row);
    }
    sample.replaceWith(rows);
    f.open();
    // Sizes change while the opening animation runs, so nothing is measured before it ends.
    QTRY_VERIFY(!Animations::running(f.viewer));
    QListView *list = f.viewer->list();
    const MaterialRequestListModel &model = f.viewer->model();
    // The height a card asks for at a width.
    const auto asked = [list](const QModelIndex &index, int width) {
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, width, 1);
        option.font = list->font();
        return list->itemDelegate()->sizeHint(option, index).height();
    };
    // Laid out at the viewer's width, each card as tall as it asks.
    const auto laidOut = [&] {
        for (int row = 0; row < model.rowCount(); ++row)
            if (list->visualRect(model.index(row)).height() != asked(model.index(row), list->viewport()->width()))
                return false;
        return true;
    };
    QTRY_VERIFY(laidOut());
    int checked = 0;
    for (int row = 0; row < model.rowCount(); ++row) {
        const MaterialRequest *r = model.requestAt(row);
        if (!r)
            continue;
        // Checks that the longer number really arrived; with the old length the test would prove
        // less than it claims.
        QVERIFY2(r->name.size() == QStringLiteral("MAT-MR-2026-000001").size(), qPrintable(r->name));
        const QModelIndex index = model.index(row);
        // Moved to the origin, since the painted texts are measured from the card's own corner.
        QRect card(QPoint(0, 0), list->visualRect(index).size());
        QList<PaintedItem> painted = paintedRow(list, index);
        // The list cannot show a card this narrow, so the delegate paints it directly, at the
        // height it asks for at 330.
        if (cardWidth > 0) {
            card = QRect(0, 0, cardWidth, asked(index, cardWidth));
            QStyleOptionViewItem option;
            option.rect = card;
            option.font = list->font();
            option.state = QStyle::State_Enabled;
            painted = paintedItems(card.size(), [&](QPainter &p) { list->itemDelegate()->paint(&p, option, index); });
        }
        // The number whole; its status and its date whole as well, and
        // nothing of the card beyond it.
        for (const QString &whole : {r->name, r->statusDisplay(), r->transactionDate.toString(QStringLiteral("dd MMM yyyy"))}) {
            const QString problem = wholeNameProblem(painted, card, whole);
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
        }
        // Covers the remaining texts too, such as the owner and the item lines: they may be cut,
        // but not run over the card's edge.
        for (const PaintedItem &run : painted)
            QVERIFY2(QRectF(card).contains(run.rect), qPrintable(r->name + QStringLiteral(": ") + run.text));
        ++checked;
    }
    // Rows without a request are skipped, so this makes sure that cards were in fact examined.
    QVERIFY(checked >= 2);
}

// Supplies main() with a QApplication. The .moc include has to follow, because the Q_OBJECT class
// is defined in this source file and not in a header.
QTEST_MAIN(TestViewMaterialRequestsDialog)
#include "tst_ViewMaterialRequestsDialog.moc"
