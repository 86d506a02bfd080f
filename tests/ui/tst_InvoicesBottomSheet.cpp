#include "TestDisplays.h"
#include "PaintedText.h"
#include "core/format/Json.h"
#include "PaintedText.h"
#include "ProgramLook.h"
#include "SampleSalesRecords.h"
#include "SampleShop.h"
#include "ShellTestEnv.h"
#include "core/documents/DocumentPrinter.h"
#include "ui/invoices/InvoiceDetailPopup.h"
#include "ui/invoices/PayNowDialog.h"
#include "ui/invoices/SalesReturnDialog.h"
#include "ui/invoices/SalesReturnDialogParts.h"
#include "core/pos/PosLayoutRules.h"
#include "ui/reports/BackdatedInvoicesDialog.h"
#include "ui/sales/InvoicesBottomSheet.h"
#include "core/sales/SalesRecordActions.h"
#include "core/sales/SalesRecords.h"
#include "core/sales/SalesWorkspace.h"
#include "core/sales/TeamRowModel.h"
#include "ui/sales/TeamDelegate.h"
#include "ui/sales/TeamView.h"
#include "ui/app/MainWindow.h"
#include "ui/sales/WorkspaceCompactLayout.h"
#include "ui/sales/WorkspaceStatusSection.h"
#include "ui/sales/WorkspaceWideLayout.h"
#include "ui/widgets/BarrierDialog.h"
#include "ui/widgets/SalesRecordCard.h"
#include "ui/style/ShellStyle.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QPointer>
#include <QRegularExpression>
#include <QToolButton>
#include "ui/widgets/FigureLabel.h"
#include <QtTest>
#include <functional>
#include <memory>

// The sales workspace sheet driven offscreen against the sample backend.
class TestInvoicesBottomSheet : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void opensAndListsOwnRecords();
    void saleWithChangeCountsWhatItKept();
    void narrowCardsStillTellInvoicesApart_data();
    void narrowCardsStillTellInvoicesApart();
    void teamBadgesStayInSight_data();
    void teamBadgesStayInSight();
    void teamSaleCardsReadWhole_data();
    void teamSaleCardsReadWhole();
    void teamRecordNumbersTellRecordsApart_data();
    void teamRecordNumbersTellRecordsApart();
    void ownCardsReadWhole_data();
    void ownCardsReadWhole();
    void recordTextsOfAnotherKindAreNotShown_data();
    void recordTextsOfAnotherKindAreNotShown();
    void cancelledSaleSaysSo_data();
    void cancelledSaleSaysSo();
    void documentNamesReadWhole_data();
    void documentNamesReadWhole();
    void searchNarrowsTheList();
    void statusChipFiltersWithItsCount();
    void quickRangeReloads();
    void teamSwitchByRole_data();
    void teamSwitchByRole();
    void refreshNotifies();
    void layoutFollowsTheBodyWidth();
    void openerGivesTheSheetItsWidth();
    void invoiceTapOpensDetailAndReprints();
    void teamInvoiceTapOpensDetail();
    void voidFromDetailPostsAndReloads();
    void paidShareNeverClaimsWhatIsNotSo_data();
    void paidShareNeverClaimsWhatIsNotSo();
    void breakdownShareNeverClaimsWhatIsNotSo();
    void refusedPaymentKeepsThePayNowDialog();
    void paymentWhoseAnswerWasLostIsNotCalledFailed();
    void returnWhoseAnswerWasLostClosesItsDialog();
    void refusedReturnIsToldOnce();
    void refusedVoidNamesTheItems();
    void creditedSaleIsServedWhereItIsListed_data();
    void creditedSaleIsServedWhereItIsListed();
    void returnFromTheOpenInvoiceShowsWhatCameBack();
    void returnAnsweredAfterItsDialogClosedStillReloadsTheDetail();
    void returnAnsweredAfterTheSheetClosedMarksTheStock();
    void paymentFailureAfterTheDialogClosedIsTold_data();
    void paymentFailureAfterTheDialogClosedIsTold();
};

namespace {

struct Env : ShellTestEnv
{
    QWidget window;
    std::unique_ptr<InvoicesBottomSheet> sheet;

    explicit Env(const QString &userType = QStringLiteral("User"), int windowWidth = 1600, int sheetWidth = 0,
                 const QString &user = QString::fromLatin1(SampleBackend::kDemoUser))
    {
        sampleSalesRecords(*backend).seedDemo(clock.today());
        signIn(userType, QStringLiteral("Jane Achieng"), user);
        window.resize(windowWidth, 900);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qFatal("window not exposed");
        const int width = sheetWidth > 0 ? sheetWidth : PosLayout::invoicesPanelWidth(windowWidth);
        sheet = std::make_unique<InvoicesBottomSheet>(ctx, &window, width);
        sheet->open();
    }
    ~Env()
    {
        sheet.reset();
        QTest::qWait(20); // let detached loads see the sheet gone
    }

    SalesWorkspace &ws() const { return sheet->workspace(); }
    WorkspaceWideLayout *wide() const { return sheet->wideLayout(); }
    int reports() const { return requestsTo(QStringLiteral("reports.combined_user_report.get_owner_summary_update")); }
    // Waits until `n` reports have been answered and the screen shows the result.
    bool settle(int n = 1)
    {
        // Generous: under the sanitizers and a loaded machine a reload takes seconds.
        return QTest::qWaitFor([&] { return reports() >= n && server.inFlight() == 0 && !ws().isLoading(); }, 15000)
            && (QTest::qWait(10), true);
    }
    // Taps the card of `name` in the own list.
    bool tap(const QString &name) const
    {
        QListView *view = wide()->ownList()->view();
        const int row = int(listed().indexOf(name));
        if (row < 0)
            return false;
        const QRect r = view->visualRect(view->model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
        return true;
    }
    // The sample shop books each post to `function`, and the answer is lost.
    void loseAnswersAfterBooking(const QString &function)
    {
        const FakeHandler book = server.route("POST", function);
        server.onMethod("POST", function, [book](const FakeRequest &req) {
            book(req);
            return FakeResponse::drop();
        });
    }
    // Opens the detail of the invoice `name`: from the own list, or from the
    // team view's search results.
    InvoiceDetailPopup *openDetail(const QString &name)
    {
        if (ws().isTeamView()) {
            ws().filterInvoicesBySearch(name);
            auto *team = qobject_cast<SalesTeamView *>(wide()->teamContent());
            if (!team || !QTest::qWaitFor([&] {
                    return !team->model().rows().isEmpty() && team->model().rows().constFirst().kind == TeamRow::Kind::InvoiceCard;
                }, 5000))
                return nullptr;
            QListView *list = team->listView();
            const QModelIndex first = list->model()->index(0, 0);
            list->scrollTo(first);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(first).center());
        } else if (!QTest::qWaitFor([&] { return listed().contains(name); }, 5000) || !tap(name)) {
            return nullptr;
        }
        InvoiceDetailPopup *popup = nullptr;
        return QTest::qWaitFor([&] { return (popup = window.findChild<InvoiceDetailPopup *>()) != nullptr; }, 5000)
                   ? popup
                   : nullptr;
    }
    // "Pay Now" on the detail of the invoice `name`: the open dialog, or nothing.
    PayNowDialog *openPayNow(const QString &name)
    {
        InvoiceDetailPopup *popup = openDetail(name);
        if (!popup)
            return nullptr;
        popup->findChild<QPushButton *>(QStringLiteral("PayNowButton"))->click();
        PayNowDialog *pay = nullptr;
        return QTest::qWaitFor([&] { return (pay = window.findChild<PayNowDialog *>()) && pay->isVisible(); }, 5000)
                   ? pay
                   : nullptr;
    }
    // From the open detail: "Process Return", confirmed. The open return
    // dialog, or nothing.
    SalesReturnDialog *openReturn(InvoiceDetailPopup *popup)
    {
        if (!popup)
            return nullptr;
        popup->findChild<QPushButton *>(QStringLiteral("ReturnButton"))->click();
        QDialog *ask = nullptr;
        if (!QTest::qWaitFor([&] { return (ask = window.findChild<QDialog *>(QStringLiteral("ReturnConfirmation"))); }, 5000))
            return nullptr;
        ask->findChild<QPushButton *>(QStringLiteral("ConfirmButton"))->click();
        SalesReturnDialog *dialog = nullptr;
        if (!QTest::qWaitFor([&] { return (dialog = window.findChild<SalesReturnDialog *>()) && dialog->isVisible(); }, 5000))
            return nullptr;
        return dialog;
    }
    // The same, then one unit of the first line, processed.
    SalesReturnDialog *returnOne(InvoiceDetailPopup *popup)
    {
        SalesReturnDialog *dialog = openReturn(popup);
        if (!dialog)
            return nullptr;
        QTest::mouseClick(dialog->itemCard(0)->plusButton(), Qt::LeftButton);
        QTest::mouseClick(dialog->processButton(), Qt::LeftButton);
        return dialog;
    }
    QJsonObject storedSale(const QString &name) const
    {
        for (const auto &entry : sampleSalesRecords(*backend).users)
            for (const QJsonObject &s : entry.sales)
                if (s.value(QLatin1String("name")).toString() == name)
                    return s;
        return {};
    }
    QStringList listed() const
    {
        QStringList out;
        for (const SalesEntry &e : wide()->ownList()->model().entries())
            out << e.name();
        return out;
    }
};

// Records what would have gone to the printer.
class RecordingPrinter final : public DocumentPrinter
{
public:
    int printed = 0;
    QCoro::Task<PrintOutcome> print(RollLayout) override
    {
        ++printed;
        co_return PrintOutcome::done();
    }
};

// The change on invoice `name` is told once, at once, as one that may have
// been recorded (neither a success nor a failure), and stands until the
// cashier closes it; nothing calls it failed.
void expectToldOnceAsPerhapsRecorded(const Env &env, const QString &name)
{
    QTRY_VERIFY(!env.notifier.stood().filter(name).isEmpty());
    const QStringList aboutIt = env.notifier.stood().filter(name);
    QCOMPARE(aboutIt.size(), 1);
    QVERIFY2(aboutIt.first().contains(QStringLiteral("may have been recorded")), qPrintable(aboutIt.first()));
    QCOMPARE(env.notifier.messages().filter(name), aboutIt);
    for (const RecordingNotifier::Shown &s : env.notifier.shown())
        if (s.message.contains(name))
            QVERIFY(s.options.warning && !s.options.isError);
    for (const QString &told : env.notifier.messages() + env.notifier.stood())
        QVERIFY2(!told.contains(QStringLiteral("failed"), Qt::CaseInsensitive), qPrintable(told));
}

} // namespace

void TestInvoicesBottomSheet::opensAndListsOwnRecords()
{
    Env env;
    QVERIFY(env.settle());
    QVERIFY(env.sheet->isWideLayout());
    QVERIFY(!env.ws().isTeamView());
    QCOMPARE(env.sheet->titleLabel()->text(), QStringLiteral("Sales Dashboard"));
    QCOMPARE(env.wide()->titleLabel()->text(), QStringLiteral("Sales Dashboard"));
    QVERIFY(!env.sheet->viewSwitchButton()->isVisible());
    QVERIFY(!env.wide()->viewToggle()->isVisible());

    // Today's own sales and the own excess cash; the return, the sale credited
    // to someone else, the earlier days and the payment of a listed sale are not cards.
    QTRY_COMPARE(env.listed(), (QStringList{"ACC-SINV-2026-10001", "ACC-SINV-2026-10002", "ACC-JV-2026-00011"}));
    QCOMPARE(env.wide()->contentTitle()->text(), QStringLiteral("Invoices & Payments"));
    QCOMPARE(env.wide()->contentLine()->text(), QStringLiteral("2 invoices, 0 payments"));
    QCOMPARE(env.wide()->statText(QStringLiteral("Total Sales")), QStringLiteral("UGX 165,000"));
    QCOMPARE(env.wide()->statText(QStringLiteral("Total Returns")), QStringLiteral("UGX 10,000"));
    QCOMPARE(env.wide()->statText(QStringLiteral("Net Sales")), QStringLiteral("UGX 155,000"));

    // The cards paint (a payment's references open and close under the delegate).
    QListView *view = env.wide()->ownList()->view();
    QVERIFY(view->isVisible());
    QVERIFY(!view->grab().isNull());
    const QRect first = view->visualRect(view->model()->index(0, 0));
    QCOMPARE(first.height(), 104);
}

// Amina sold rice for 90,000 against a note of 100,000: the server books the
// sale as paid 100,000 with 10,000 change. What came in is 90,000, so her
// Cash Sales are no more than her sales and the sale owes no refund.
void TestInvoicesBottomSheet::saleWithChangeCountsWhatItKept()
{
    Env env(QStringLiteral("User"), 1600, 0, QStringLiteral("amina@nuvex.test"));
    QVERIFY(env.settle());
    QCOMPARE(env.storedSale(QStringLiteral("ACC-SINV-2026-10102")).value("change_amount").toDouble(), 10000.0);
    QCOMPARE(env.wide()->statText(QStringLiteral("Total Sales")), QStringLiteral("UGX 195,000"));
    QCOMPARE(env.wide()->statText(QStringLiteral("Cash Sales")), QStringLiteral("UGX 195,000"));

    InvoiceDetailPopup *popup = env.openDetail(QStringLiteral("ACC-SINV-2026-10102"));
    QVERIFY(popup);
    const auto figure = [popup](const QString &title) {
        const QWidget *box = popup->findChild<QWidget *>(QStringLiteral("Figure:") + title);
        return box ? box->findChild<FigureLabel *>(QStringLiteral("FigureValue"))->text() : QStringLiteral("<none>");
    };
    QTRY_COMPARE(figure(QStringLiteral("Paid")), QStringLiteral("UGX 90,000"));
    QCOMPARE(figure(QStringLiteral("Refund Due")), QStringLiteral("<none>"));
    // Paid in full, and its goods may come back.
    QVERIFY(popup->findChild<QPushButton *>(QStringLiteral("ReturnButton")));
}

void TestInvoicesBottomSheet::recordTextsOfAnotherKindAreNotShown_data()
{
    QTest::addColumn<QJsonValue>("odd"); // as the names of a sale, a payment and an excess-cash entry
    QTest::newRow("negative number") << QJsonValue(-1);
    QTest::newRow("list") << QJsonValue(QJsonArray{QStringLiteral("ACC-SINV-2026-00006")});
}

void TestInvoicesBottomSheet::recordTextsOfAnotherKindAreNotShown()
{
    QFETCH(QJsonValue, odd);
    Env env;
    const QString demo = QString::fromLatin1(SampleBackend::kDemoUser);
    const QString today = env.clock.today().toString(Qt::ISODate);
    SampleSalesRecordsState &records = sampleSalesRecords(*env.backend);
    SampleSalesRecordsState::UserEntry &mine = records.users[demo];
    mine.sales = {QJsonObject{{"name", odd}, {"customer", odd}, {"owner", demo}, {"posting_date", today},
                              {"creation", today + QStringLiteral(" 09:30:00")}, {"grand_total", 7000},
                              {"paid_amount", 0}, {"outstanding_amount", 7000}, {"is_return", 0}, {"status", "Unpaid"}}};
    mine.payments = {QJsonObject{{"name", odd}, {"party", odd}, {"mode_of_payment", odd}, {"posting_date", today},
                                 {"paid_amount", 3000}, {"payment_type", "Receive"}}};
    QJsonObject journal = records.excessCash.first();
    journal.insert(QStringLiteral("name"), odd);
    journal.insert(QStringLiteral("owner"), odd);
    records.excessCash = {journal};
    QVERIFY(env.settle());
    QListView *view = env.wide()->ownList()->view();
    QTRY_COMPARE(view->model()->rowCount(), 3);
    const QString oddText = Json::anyText(odd);

    // Each card shows what it shows for a missing name.
    QStringList texts;
    for (int row = 0; row < view->model()->rowCount(); ++row) {
        QStyleOptionViewItem option;
        option.initFrom(view->viewport());
        option.rect = view->visualRect(view->model()->index(row, 0));
        texts += paintedTexts(view->viewport()->size(), [&](QPainter &p) {
            view->itemDelegate()->paint(&p, option, view->model()->index(row, 0));
        });
    }
    for (const char *expected : {"Unknown Customer", "Payment", "Unknown", "Cash", "Posted by: "})
        QVERIFY2(texts.contains(QString::fromUtf8(expected)), qPrintable(QString::fromUtf8(expected) + u'\n' + texts.join(u'|')));
    for (const QString &t : texts)
        QVERIFY2(!t.contains(oddText), qPrintable(t));

    // So does the sale's card in a user's card of the team view.
    TeamRow sale;
    sale.kind = TeamRow::Kind::SaleCard;
    sale.level = 2;
    sale.record = env.ws().filteredInvoices().first();
    const TeamDelegate::RecordLayout l = TeamDelegate::recordLayout(sale, QRect(0, 0, 700, 90), env.clock.now());
    QCOMPARE(l.title, QString());
    QCOMPARE(l.subtitle, QString());
}

void TestInvoicesBottomSheet::searchNarrowsTheList()
{
    Env env;
    sampleSalesRecords(*env.backend).excessCash.clear(); // before the first frame loads
    QVERIFY(env.settle());
    WorkspaceSearchBar *search = env.wide()->searchBar();
    QTest::keyClicks(search->field(), QStringLiteral("KATO"));
    QTRY_COMPARE(env.ws().searchQuery(), QStringLiteral("kato"));
    QTRY_COMPARE(env.listed(), (QStringList{"ACC-SINV-2026-10002"}));
    QCOMPARE(env.wide()->contentTitle()->text(), QStringLiteral("Search Results"));
    QCOMPARE(env.wide()->contentLine()->text(), QStringLiteral("1 invoice found for \"kato\""));
    QVERIFY(search->clearButton()->isVisible());
    QCOMPARE(search->resultLabel()->text(), QStringLiteral("Showing results for: \"kato\""));
    QCOMPARE(search->countLabel()->text(), QStringLiteral("1 found"));
    // The breakdown hides while searching.
    QVERIFY(!env.wide()->statusSection()->breakdown()->isVisible());

    QTest::keyClicks(search->field(), QStringLiteral("zzz"));
    QTRY_COMPARE(env.wide()->ownList()->emptyTitle(), QStringLiteral("No matching transactions"));
    QCOMPARE(env.wide()->contentLine()->text(), QStringLiteral("0 invoices found for \"katozzz\""));

    QTest::mouseClick(search->clearButton(), Qt::LeftButton);
    QTRY_COMPARE(search->field()->text(), QString());
    QCOMPARE(env.ws().searchQuery(), QString());
    QTRY_COMPARE(env.listed().size(), 2);
    QVERIFY(env.wide()->statusSection()->breakdown()->isVisible());
}

void TestInvoicesBottomSheet::statusChipFiltersWithItsCount()
{
    Env env;
    QVERIFY(env.settle());
    WorkspaceStatusSection *section = env.wide()->statusSection();
    WorkspaceStatusChip *all = section->chip(QStringLiteral("All"));
    WorkspaceStatusChip *partly = section->chip(QStringLiteral("Partly Paid"));
    WorkspaceStatusChip *overdue = section->chip(QStringLiteral("Overdue"));
    QVERIFY(all && partly && overdue);
    QVERIFY(all->isSelected());
    QTRY_COMPARE(all->count(), env.ws().summaryInvoiceCount());
    QCOMPARE(partly->count(), env.ws().statusCounts().value(QStringLiteral("Partly Paid")));
    QVERIFY(partly->count() > 0);
    QVERIFY(partly->showsBadge());
    QVERIFY(!overdue->showsBadge()); // no overdue sale today
    QVERIFY(!section->breakdownRows().isEmpty());

    const int partlyCount = partly->count();
    QTest::mouseClick(partly, Qt::LeftButton);
    QTRY_VERIFY(partly->isSelected());
    QVERIFY(!all->isSelected());
    QCOMPARE(env.ws().selectedStatus(), QStringLiteral("Partly Paid"));
    QCOMPARE(partly->count(), partlyCount);
    const SalesRecordList shown = env.ws().filteredInvoices();
    QCOMPARE(shown.size(), partlyCount);
    for (const SalesRecord &invoice : shown)
        QCOMPARE(invoice.value(QStringLiteral("status")).toString(), QStringLiteral("Partly Paid"));
    QTRY_COMPARE(env.wide()->ownList()->model().rowCount(), partlyCount + 1); // and the excess cash
    QCOMPARE(env.reports(), 1); // a chip filters, it does not reload

    // With its sale hidden by the filter, the payment has a card of its own;
    // its references line opens and closes the allocations.
    QTest::mouseClick(overdue, Qt::LeftButton);
    QTRY_COMPARE(env.listed(), (QStringList{"ACC-PAY-2026-20001", "ACC-JV-2026-00011"}));
    QListView *view = env.wide()->ownList()->view();
    const QRect card = view->visualRect(view->model()->index(0, 0));
    QCOMPARE(card.height(), 104 + 38);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(card.center().x(), card.bottom() - 12));
    QTRY_VERIFY(env.ws().isExpanded(SalesWorkspace::Expandable::Payment, QStringLiteral("ACC-PAY-2026-20001")));
    QTRY_COMPARE(view->visualRect(view->model()->index(0, 0)).height(), 104 + 38 + 40 + 8);
    QVERIFY(!view->grab().isNull());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(card.center().x(), card.bottom() - 12));
    QTRY_COMPARE(view->visualRect(view->model()->index(0, 0)).height(), 104 + 38);
    QTest::mouseClick(partly, Qt::LeftButton);
    QTRY_VERIFY(partly->isSelected());

    // "Backdated" opens the report for the range and the signed-in user, once,
    // and leaves the list alone.
    QTest::mouseClick(section->backdatedToggle(), Qt::LeftButton);
    QTRY_COMPARE(env.window.findChildren<CreatedOnReportDialog *>().size(), 1);
    CreatedOnReportDialog *report = env.window.findChild<CreatedOnReportDialog *>();
    QCOMPARE(env.ws().selectedStatus(), QStringLiteral("Backdated"));
    QCOMPARE(env.ws().filteredInvoices().size(), partlyCount);
    QTest::keyClicks(env.wide()->searchBar()->field(), QStringLiteral("a")); // re-applies the filters
    QTest::qWait(20);
    QCOMPARE(env.window.findChildren<CreatedOnReportDialog *>().size(), 1);
    report->reject();
    QTest::mouseClick(section->chip(QStringLiteral("Backdated")), Qt::LeftButton);
    QTRY_VERIFY(all->isSelected());
    QTest::mouseClick(env.wide()->searchBar()->clearButton(), Qt::LeftButton);
    QTRY_COMPARE(env.ws().searchQuery(), QString());
}

void TestInvoicesBottomSheet::quickRangeReloads()
{
    Env env; // Thursday 15 January 2026
    QVERIFY(env.settle());
    QCOMPARE(env.wide()->dateRangeButton()->text().trimmed(), QStringLiteral("15 Jan 2026 - 15 Jan 2026"));
    QTest::mouseClick(env.wide()->quickRangeButton(QStringLiteral("Week")), Qt::LeftButton);
    QTRY_COMPARE(env.wide()->dateRangeButton()->text().trimmed(), QStringLiteral("12 Jan 2026 - 15 Jan 2026"));
    QVERIFY(env.settle(2));
    const QList<FakeRequest> sent = env.server.requestsTo(QStringLiteral("reports.combined_user_report.get_owner_summary_update"));
    QCOMPARE(sent.last().queryValue(QStringLiteral("from_date")), QStringLiteral("2026-01-12"));
    // The sale posted on Tuesday now shows.
    QTRY_VERIFY(env.listed().contains(QStringLiteral("ACC-SINV-2026-10005")));
}

void TestInvoicesBottomSheet::teamSwitchByRole_data()
{
    QTest::addColumn<QString>("userType");
    QTest::addColumn<bool>("canSwitch");
    QTest::addColumn<QString>("teamLabel");
    QTest::newRow("team member") << "User" << false << "";
    QTest::newRow("administrator") << "Admin" << true << "All";
    QTest::newRow("manager") << "Manager" << true << "My Shop";
}

void TestInvoicesBottomSheet::teamSwitchByRole()
{
    QFETCH(QString, userType);
    QFETCH(bool, canSwitch);
    QFETCH(QString, teamLabel);
    Env env(userType);
    QVERIFY(env.settle());
    QCOMPARE(env.sheet->viewSwitchButton()->isVisible(), canSwitch);
    QCOMPARE(env.wide()->viewToggle()->isVisible(), canSwitch);
    QCOMPARE(env.ws().isTeamView(), canSwitch);
    if (!canSwitch) {
        QCOMPARE(env.wide()->contentTitle()->text(), QStringLiteral("Invoices & Payments"));
        return;
    }
    WorkspaceViewToggle *toggle = env.wide()->viewToggle();
    QCOMPARE(toggle->ownButton()->text(), QStringLiteral("Me"));
    QCOMPARE(toggle->teamButton()->text(), teamLabel);
    QCOMPARE(env.sheet->titleLabel()->text(), QStringLiteral("Team Performance"));
    QCOMPARE(env.wide()->contentTitle()->text(), QStringLiteral("Team Members"));
    QVERIFY(env.wide()->teamContent()->isVisible());

    // The selected option does nothing; "Me" switches, empties the search and reloads.
    QTest::mouseClick(toggle->teamButton(), Qt::LeftButton);
    QTest::qWait(20);
    QCOMPARE(env.reports(), 1);
    QTest::keyClicks(env.wide()->searchBar()->field(), QStringLiteral("walk"));
    QTest::mouseClick(toggle->ownButton(), Qt::LeftButton);
    QVERIFY(env.settle(2));
    QTRY_COMPARE(env.sheet->titleLabel()->text(), QStringLiteral("Sales Dashboard"));
    QVERIFY(!env.ws().isTeamView());
    QCOMPARE(env.wide()->searchBar()->field()->text(), QString());
    QVERIFY(env.wide()->ownList()->isVisible());
    // The top bar's icon always switches.
    QTest::mouseClick(env.sheet->viewSwitchButton(), Qt::LeftButton);
    QTRY_VERIFY(env.ws().isTeamView());
}

void TestInvoicesBottomSheet::refreshNotifies()
{
    Env env;
    QVERIFY(env.settle());
    env.notifier.clear();
    QTest::mouseClick(env.sheet->refreshButton(), Qt::LeftButton);
    QVERIFY(env.ws().isRefreshing());
    QTest::mouseClick(env.sheet->refreshButton(), Qt::LeftButton); // disabled while refreshing
    QVERIFY(env.settle(2));
    QTRY_VERIFY(env.notifier.messages().contains(QStringLiteral("Data refreshed successfully!")));
    QCOMPARE(env.reports(), 2);
    QVERIFY(env.sheet->refreshButton()->isVisible());

    // A refresh that fails tells the failure, never a success.
    env.server.onMethod("GET", QStringLiteral("reports.combined_user_report.get_owner_summary_update"),
                        [](const FakeRequest &) { return FakeResponse::drop(); });
    env.notifier.clear();
    QTest::mouseClick(env.sheet->refreshButton(), Qt::LeftButton);
    QVERIFY(env.settle(3));
    QTRY_VERIFY(!env.ws().isRefreshing());
    QTRY_COMPARE(env.notifier.messages().size(), 1);
    QTest::qWait(20);
    QVERIFY(env.notifier.messages().constFirst().startsWith(QStringLiteral("Error fetching data: ")));
    QVERIFY(!env.notifier.messages().contains(QStringLiteral("Data refreshed successfully!")));
}

void TestInvoicesBottomSheet::layoutFollowsTheBodyWidth()
{
    QVERIFY(InvoicesBottomSheet::usesWideLayout(800));
    QVERIFY(!InvoicesBottomSheet::usesWideLayout(799));
    {
        Env env(QStringLiteral("User"), 1200, 800);
        QVERIFY(env.settle());
        QCOMPARE(env.sheet->panel()->width(), 800);
        QVERIFY(env.sheet->isWideLayout());
    }
    Env env(QStringLiteral("User"), 1200, 799);
    QVERIFY(env.settle());
    QVERIFY(!env.sheet->isWideLayout());
    WorkspaceCompactLayout *compact = env.sheet->compactLayout();
    QTRY_COMPARE(compact->headerFigure(QStringLiteral("Sales")), QStringLiteral("UGX 165,000"));
    QCOMPARE(compact->titleLabel()->text(), QStringLiteral("Sales"));
    // "Invoices" and "Summary" draw different pictures (colour aside).
    const auto shape = [](QPushButton *b) {
        return b->icon().pixmap(18, 18).toImage().convertToFormat(QImage::Format_Alpha8);
    };
    QVERIFY(shape(compact->navButton(0)) != shape(compact->navButton(1)));
    QTest::keyClicks(compact->searchBar()->field(), QStringLiteral("kato"));
    QTest::mouseClick(compact->navButton(1), Qt::LeftButton);
    QTRY_COMPARE(compact->shownTab(), 1);
    QCOMPARE(compact->summaryValue(QStringLiteral("Net Sales")), QStringLiteral("UGX 155,000"));

    // A wider window: the wide layout, with the same search and tab kept.
    env.window.resize(1600, 900);
    QTRY_VERIFY(!env.sheet->isWideLayout()); // the sheet keeps the opener's width
    env.window.resize(700, 900);
    QTRY_COMPARE(env.sheet->panel()->width(), 700);
    QCOMPARE(env.ws().searchQuery(), QStringLiteral("kato"));
    QCOMPARE(env.ws().mobileNavIndex(), 1);
}

void TestInvoicesBottomSheet::openerGivesTheSheetItsWidth()
{
    ShellTestEnv env;
    sampleSalesRecords(*env.backend).seedDemo(env.clock.today());
    env.signIn(QStringLiteral("User"));
    QWidget window;
    window.resize(1300, 800);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCoro::Task<> task = showInvoicesBottomSheet(&window, env.ctx);
    InvoicesBottomSheet *sheet = nullptr;
    QTRY_VERIFY((sheet = window.findChild<InvoicesBottomSheet *>()));
    QCOMPARE(sheet->sheetWidth(), 1170);
    QTRY_COMPARE(sheet->panel()->geometry().left(), 1300 - 1170);
    QVERIFY(sheet->isWideLayout());
    QTest::mouseClick(sheet->findChild<QToolButton *>(QStringLiteral("InvoicesClose")), Qt::LeftButton);
    QCoro::waitFor(std::move(task));
    QTest::qWait(20);
}

void TestInvoicesBottomSheet::invoiceTapOpensDetailAndReprints()
{
    Env env;
    auto printer = std::make_shared<RecordingPrinter>();
    env.sheet->setPrinter(printer);
    QVERIFY(env.settle());
    QTRY_VERIFY(env.listed().contains(QStringLiteral("ACC-SINV-2026-10001")));
    QVERIFY(env.tap(QStringLiteral("ACC-SINV-2026-10001")));
    InvoiceDetailPopup *popup = nullptr;
    QTRY_VERIFY((popup = env.window.findChild<InvoiceDetailPopup *>()));
    QCOMPARE(popup->invoice().value("name").toString(), QStringLiteral("ACC-SINV-2026-10001"));

    // The reprint prints, reports, and the popup (still open) reloads the sheet.
    const int before = env.reports();
    env.notifier.clear();
    popup->findChild<QPushButton *>(QStringLiteral("PrintButton"))->click();
    QTRY_COMPARE(printer->printed, 1);
    QTRY_VERIFY(env.notifier.messages().contains(QStringLiteral("Invoice printed successfully!")));
    QVERIFY(env.settle(before + 1));
    QVERIFY(env.window.findChild<InvoiceDetailPopup *>());
}

void TestInvoicesBottomSheet::teamInvoiceTapOpensDetail()
{
    Env env(QStringLiteral("Admin"));
    QVERIFY(env.settle());
    QVERIFY(env.ws().isTeamView());
    env.ws().filterInvoicesBySearch(QStringLiteral("10201"));
    auto *team = qobject_cast<SalesTeamView *>(env.wide()->teamContent());
    QVERIFY(team);
    QListView *list = team->listView();
    // Search results replace the cost centres once the view redraws.
    QTRY_VERIFY(!team->model().rows().isEmpty() && team->model().rows().constFirst().kind == TeamRow::Kind::InvoiceCard);
    const QModelIndex first = list->model()->index(0, 0);
    list->scrollTo(first);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(first).center());
    InvoiceDetailPopup *popup = nullptr;
    QTRY_VERIFY((popup = env.window.findChild<InvoiceDetailPopup *>()));
    QCOMPARE(popup->invoice().value("name").toString(), QStringLiteral("ACC-SINV-2026-10201"));
}

void TestInvoicesBottomSheet::voidFromDetailPostsAndReloads()
{
    Env env;
    QVERIFY(env.settle());
    QTRY_VERIFY(env.listed().contains(QStringLiteral("ACC-SINV-2026-10002")));
    QVERIFY(env.tap(QStringLiteral("ACC-SINV-2026-10002")));
    InvoiceDetailPopup *popup = nullptr;
    QTRY_VERIFY((popup = env.window.findChild<InvoiceDetailPopup *>()));
    const int before = env.reports();
    env.notifier.clear();
    popup->findChild<QPushButton *>(QStringLiteral("VoidButton"))->click();
    QDialog *ask = nullptr;
    QTRY_VERIFY((ask = env.window.findChild<QDialog *>(QStringLiteral("VoidConfirmation"))));
    // The program's own question and buttons.
    QVERIFY(qobject_cast<BarrierDialog *>(ask));
    QVERIFY(hasProgramLook(ask->findChild<QPushButton *>(QStringLiteral("CancelButton"))));
    QVERIFY(hasProgramLook(ask->findChild<QPushButton *>(QStringLiteral("ConfirmButton"))));
    ask->findChild<QPushButton *>(QStringLiteral("ConfirmButton"))->click();

    QTRY_COMPARE(env.requestsTo(QStringLiteral("invoice.cancel_invoice")), 1);
    QCOMPARE(env.server.firstRequestTo(QStringLiteral("invoice.cancel_invoice")).queryValue(QStringLiteral("name")),
             QStringLiteral("ACC-SINV-2026-10002"));
    // Reloaded after the post and once more from the popup's refresh; the popup has closed.
    QVERIFY(env.settle(before + 2));
    QTRY_VERIFY(!env.window.findChild<InvoiceDetailPopup *>());
    QCOMPARE(env.notifier.messages(), QStringList{"Invoice cancelled successfully!"}); // one toast for one void
    QVERIFY(env.items->isMemoryStale()); // its goods went back into stock: the inventory fetches the figures again
    bool cancelled = false;
    for (const QJsonObject &r : sampleSalesRecords(*env.backend).users.value(QString::fromLatin1(SampleBackend::kDemoUser)).sales)
        if (r.value("name").toString() == QStringLiteral("ACC-SINV-2026-10002"))
            cancelled = r.value("status").toString() == QStringLiteral("Cancelled");
    QVERIFY(cancelled);
    // Still a card of the list, counted apart: the header and the chip "All" agree.
    QTRY_COMPARE(env.wide()->contentLine()->text(), QStringLiteral("1 invoice, 1 cancelled, 1 payment"));
    QCOMPARE(env.ws().summaryInvoiceCount(), 1);
    QVERIFY(env.listed().contains(QStringLiteral("ACC-SINV-2026-10002")));

    // The voided invoice reads as such, in the cancelled grey without a paid
    // bar, and offers no void, payment or return.
    SalesRecord voided;
    for (const SalesRecord &r : env.ws().filteredInvoices())
        if (r.value(QLatin1String("name")).toString() == QStringLiteral("ACC-SINV-2026-10002"))
            voided = r;
    QCOMPARE(voided.value(QLatin1String("status")).toString(), QStringLiteral("Cancelled"));
    const auto card = SalesRecordCard::InvoiceFigures::of(voided);
    QVERIFY(!card.showsBar);
    QCOMPARE(card.amountColor, SalesRecordCard::statusColor(QStringLiteral("Cancelled")));
    QVERIFY(env.tap(QStringLiteral("ACC-SINV-2026-10002")));
    QTRY_VERIFY((popup = env.window.findChild<InvoiceDetailPopup *>()));
    for (const char *action : {"VoidButton", "PayNowButton", "ReturnButton"})
        QVERIFY2(!popup->findChild<QPushButton *>(QLatin1String(action)), action);
    const QWidget *owed = popup->findChild<QWidget *>(QStringLiteral("Figure:Outstanding"));
    QVERIFY(owed);
    QCOMPARE(owed->findChild<FigureLabel *>(QStringLiteral("FigureValue"))->text(), QStringLiteral("Cancelled"));
}

void TestInvoicesBottomSheet::paidShareNeverClaimsWhatIsNotSo_data()
{
    QTest::addColumn<double>("total");
    QTest::addColumn<double>("paid");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("shown");
    QTest::newRow("100 UGX left of 250,000") << 250000.0 << 249900.0 << "Partly Paid" << "99%";
    QTest::newRow("100 UGX paid of 250,000") << 250000.0 << 100.0 << "Partly Paid" << "1%";
    QTest::newRow("half") << 250000.0 << 125000.0 << "Partly Paid" << "50%";
    QTest::newRow("paid") << 250000.0 << 250000.0 << "Paid" << "100%";
    QTest::newRow("nothing paid") << 250000.0 << 0.0 << "Unpaid" << "0%";
}

void TestInvoicesBottomSheet::paidShareNeverClaimsWhatIsNotSo()
{
    QFETCH(double, total);
    QFETCH(double, paid);
    QFETCH(QString, status);
    QFETCH(QString, shown);
    const SalesRecord invoice(QJsonObject{{"name", "ACC-SINV-2026-10009"},
                                          {"grand_total", total},
                                          {"paid_amount", paid},
                                          {"outstanding_amount", total - paid},
                                          {"status", status}});
    const auto card = SalesRecordCard::InvoiceFigures::of(invoice);
    QVERIFY(card.showsBar);
    QCOMPARE(card.percentText, shown);
}

void TestInvoicesBottomSheet::breakdownShareNeverClaimsWhatIsNotSo()
{
    QCOMPARE(WorkspaceBreakdownRow(QStringLiteral("Paid"), 2999, 0.0, 3000).shareText(), QStringLiteral("99.9%"));
    QCOMPARE(WorkspaceBreakdownRow(QStringLiteral("Overdue"), 1, 0.0, 3000).shareText(), QStringLiteral("0.1%"));
    QCOMPARE(WorkspaceBreakdownRow(QStringLiteral("Paid"), 3, 0.0, 7).shareText(), QStringLiteral("42.9%"));
}

void TestInvoicesBottomSheet::refusedPaymentKeepsThePayNowDialog()
{
    Env env;
    QVERIFY(env.settle());
    env.server.onMethod("POST", QStringLiteral("payment_entry.create_payment"),
                        [](const FakeRequest &) { return FakeResponse::json(QJsonObject(), 417); });
    PayNowDialog *pay = env.openPayNow(QStringLiteral("ACC-SINV-2026-10002"));
    QVERIFY(pay);
    env.notifier.clear();
    pay->selectPaymentMode(QStringLiteral("Mobile Money"));
    pay->amountField()->setText(QStringLiteral("5000"));
    pay->referenceField()->setText(QStringLiteral("MM-77"));
    const int reports = env.reports();
    pay->confirmButton()->click();
    QTRY_COMPARE(env.requestsTo(QStringLiteral("payment_entry.create_payment")), 1);
    QTRY_VERIFY(!pay->isProcessing());
    QVERIFY(pay->isVisible());
    QCOMPARE(pay->amountField()->text(), QStringLiteral("5000"));
    QCOMPARE(pay->referenceField()->text(), QStringLiteral("MM-77"));
    QCOMPARE(env.notifier.messages(), QStringList{QStringLiteral("Payment failed: Exception: Failed to create payment")});
    QCOMPARE(env.reports(), reports); // nothing was booked, nothing reloads
    pay->cancelButton()->click();
}

// A payment the server booked whose answer was lost, the dialog still open:
// told once, as one that may have been recorded and never as a failure, and
// the dialog does not stay to invite the same payment again.
void TestInvoicesBottomSheet::paymentWhoseAnswerWasLostIsNotCalledFailed()
{
    Env env;
    QVERIFY(env.settle());
    const QString function = QStringLiteral("payment_entry.create_payment");
    env.loseAnswersAfterBooking(function);
    const QString name = QStringLiteral("ACC-SINV-2026-10002");
    QPointer<PayNowDialog> pay = env.openPayNow(name);
    QVERIFY(pay);
    env.notifier.clear();
    pay->selectPaymentMode(QStringLiteral("Cash"));
    pay->amountField()->setText(QStringLiteral("5000"));
    pay->confirmButton()->click();
    QTRY_COMPARE(env.requestsTo(function), 1);
    // The dialog closes once its payment's outcome is in: whatever it would
    // say of it has been said by then.
    QTRY_VERIFY(!pay || !pay->isVisible());
    expectToldOnceAsPerhapsRecorded(env, name);
}

// A return the server refuses (another till returned the goods meanwhile):
// one notice of the refusal, and the dialog stays with its choices.
void TestInvoicesBottomSheet::refusedReturnIsToldOnce()
{
    Env env;
    QVERIFY(env.settle());
    const QString name = QStringLiteral("ACC-SINV-2026-10002");
    QTRY_VERIFY(env.listed().contains(name));
    QVERIFY(env.tap(name));
    InvoiceDetailPopup *popup = nullptr;
    QTRY_VERIFY((popup = env.window.findChild<InvoiceDetailPopup *>()));
    popup->findChild<QPushButton *>(QStringLiteral("ReturnButton"))->click();
    QDialog *ask = nullptr;
    QTRY_VERIFY((ask = env.window.findChild<QDialog *>(QStringLiteral("ReturnConfirmation"))));
    ask->findChild<QPushButton *>(QStringLiteral("ConfirmButton"))->click();
    SalesReturnDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = env.window.findChild<SalesReturnDialog *>()) && dialog->isVisible());
    QTest::mouseClick(dialog->returnAllButton(), Qt::LeftButton);
    QVERIFY(dialog->processButton()->isEnabled());

    for (QJsonObject &sale : sampleSalesRecords(*env.backend).users[QString::fromLatin1(SampleBackend::kDemoUser)].sales) {
        if (sale.value(QLatin1String("name")).toString() != name)
            continue;
        QJsonArray items = sale.value(QLatin1String("items")).toArray();
        for (qsizetype i = 0; i < items.size(); ++i) {
            QJsonObject item = items.at(i).toObject();
            item.insert(QStringLiteral("returned_qty"), item.value(QLatin1String("qty")));
            items[i] = item;
        }
        sale.insert(QStringLiteral("items"), items);
    }
    env.notifier.clear();
    QTest::mouseClick(dialog->processButton(), Qt::LeftButton);
    QTRY_COMPARE(env.requestsTo(QStringLiteral("stock.sales_invoice_return.make_sales_invoice_return")), 1);
    QTRY_VERIFY(!dialog->isProcessing());
    QTest::qWait(20);
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->processButton()->isEnabled());
    QCOMPARE(env.notifier.messages().size(), 1);
    // The server names the item by its code; the cashier reads its name.
    QCOMPARE(env.notifier.firstMessage(),
             QStringLiteral("Error creating return: Row # 1: Cannot return more than 0 for Item Rice 5kg"));
    QVERIFY(env.notifier.firstShown().options.isError);
    dialog->reject();
}

// A return the server booked whose answer was lost: told once, standing, as
// one that may have been made; the dialog does not stay to make it again.
void TestInvoicesBottomSheet::returnWhoseAnswerWasLostClosesItsDialog()
{
    Env env;
    QVERIFY(env.settle());
    const QString function = QStringLiteral("stock.sales_invoice_return.make_sales_invoice_return");
    env.loseAnswersAfterBooking(function);
    const QString name = QStringLiteral("ACC-SINV-2026-10002");
    QPointer<SalesReturnDialog> dialog = env.openReturn(env.openDetail(name));
    QVERIFY(dialog);
    QTest::mouseClick(dialog->returnAllButton(), Qt::LeftButton);
    env.notifier.clear();
    QTest::mouseClick(dialog->processButton(), Qt::LeftButton);
    QTRY_COMPARE(env.requestsTo(function), 1);
    QTRY_VERIFY(!dialog || !dialog->isVisible());
    expectToldOnceAsPerhapsRecorded(env, name);
    QCOMPARE(env.requestsTo(function), 1);
}

// A void the server refuses naming an item by its code reads with the item's
// name, as a refused return does; the popup stays open.
void TestInvoicesBottomSheet::refusedVoidNamesTheItems()
{
    Env env;
    QVERIFY(env.settle());
    const QString name = QStringLiteral("ACC-SINV-2026-10002");
    QTRY_VERIFY(env.listed().contains(name));
    QString code;
    QString itemName;
    for (const QJsonObject &sale : sampleSalesRecords(*env.backend).users[QString::fromLatin1(SampleBackend::kDemoUser)].sales)
        if (sale.value(QLatin1String("name")).toString() == name) {
            const QJsonObject item = sale.value(QLatin1String("items")).toArray().first().toObject();
            code = item.value(QLatin1String("item_code")).toString();
            itemName = item.value(QLatin1String("item_name")).toString();
        }
    QVERIFY(!code.isEmpty() && !itemName.isEmpty() && code != itemName);
    env.server.onMethod("POST", QStringLiteral("invoice.cancel_invoice"), [code](const FakeRequest &) {
        QJsonObject err;
        err.insert(QStringLiteral("exc_type"), QStringLiteral("ValidationError"));
        err.insert(QStringLiteral("exception"),
                   QStringLiteral("frappe.exceptions.ValidationError: Row #1: Item %1 was moved after this invoice").arg(code));
        return FakeResponse::json(err, 417);
    });
    QVERIFY(env.tap(name));
    InvoiceDetailPopup *popup = nullptr;
    QTRY_VERIFY((popup = env.window.findChild<InvoiceDetailPopup *>()));
    env.notifier.clear();
    popup->findChild<QPushButton *>(QStringLiteral("VoidButton"))->click();
    QDialog *ask = nullptr;
    QTRY_VERIFY((ask = env.window.findChild<QDialog *>(QStringLiteral("VoidConfirmation"))));
    ask->findChild<QPushButton *>(QStringLiteral("ConfirmButton"))->click();
    QTRY_COMPARE(env.notifier.messages().size(), 1);
    QCOMPARE(env.notifier.firstMessage(),
             QStringLiteral("Error cancelling invoice: Row #1: Item %1 was moved after this invoice").arg(itemName));
    QVERIFY(env.notifier.firstShown().options.isError);
    QVERIFY(env.window.findChild<InvoiceDetailPopup *>());
}

void TestInvoicesBottomSheet::creditedSaleIsServedWhereItIsListed_data()
{
    QTest::addColumn<QString>("userType");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("action"); // "return", "void", or "" for none offered
    const QString amina = QStringLiteral("amina@nuvex.test");
    const QString demo = QString::fromLatin1(SampleBackend::kDemoUser);
    QTest::newRow("credited user returns") << "User" << amina << "return";
    QTest::newRow("credited user voids") << "User" << amina << "void";
    QTest::newRow("owner returns") << "Admin" << demo << "return";
    QTest::newRow("owner voids") << "Admin" << demo << "void";
    QTest::newRow("another of the team") << "Manager" << QStringLiteral("manager@nuvex.test") << "";
}

// The seeded sale 10004 was rung up at the demo till and credited to Amina,
// as a server stores it. Amina finds it in her own list, the cashier in the
// team view, and each can take goods back or void it there; a manager who
// neither made it nor is credited with it sees it without those actions.
void TestInvoicesBottomSheet::creditedSaleIsServedWhereItIsListed()
{
    QFETCH(QString, userType);
    QFETCH(QString, user);
    QFETCH(QString, action);
    Env env(userType, 1600, 0, user);
    QVERIFY(env.settle());
    const QString name = QStringLiteral("ACC-SINV-2026-10004");
    const QJsonObject seeded = env.storedSale(name);
    QCOMPARE(seeded.value("owner").toString(), QString::fromLatin1(SampleBackend::kDemoUser));
    QCOMPARE(seeded.value("custom_user").toString(), QStringLiteral("amina@nuvex.test"));
    QCOMPARE(env.ws().isTeamView(), userType != QLatin1String("User"));

    InvoiceDetailPopup *popup = env.openDetail(name);
    QVERIFY(popup);
    QCOMPARE(popup->invoice().value("name").toString(), name);
    const bool offered = !action.isEmpty();
    QCOMPARE(popup->findChild<QPushButton *>(QStringLiteral("VoidButton")) != nullptr, offered);
    QCOMPARE(popup->findChild<QPushButton *>(QStringLiteral("ReturnButton")) != nullptr, offered);
    QVERIFY(!popup->findChild<QPushButton *>(QStringLiteral("PayNowButton"))); // paid in full
    if (!offered)
        return;

    env.notifier.clear();
    if (action == QLatin1String("return")) {
        QVERIFY(env.returnOne(popup));
        QTRY_VERIFY(env.notifier.messages().contains(QStringLiteral("Return processed successfully!")));
        bool booked = false;
        for (const QJsonObject &s : sampleSalesRecords(*env.backend).users.value(QString::fromLatin1(SampleBackend::kDemoUser)).sales)
            booked = booked || s.value("return_against").toString() == name;
        QVERIFY(booked);
        QCOMPARE(env.storedSale(name).value("items").toArray().first().toObject().value("returned_qty").toDouble(), 1.0);
    } else {
        popup->findChild<QPushButton *>(QStringLiteral("VoidButton"))->click();
        QDialog *ask = nullptr;
        QTRY_VERIFY((ask = env.window.findChild<QDialog *>(QStringLiteral("VoidConfirmation"))));
        ask->findChild<QPushButton *>(QStringLiteral("ConfirmButton"))->click();
        QTRY_VERIFY(env.notifier.messages().contains(QStringLiteral("Invoice cancelled successfully!")));
        QCOMPARE(env.storedSale(name).value("status").toString(), QStringLiteral("Cancelled"));
        QTRY_VERIFY(!env.window.findChild<InvoiceDetailPopup *>());
    }
    QVERIFY(env.settle(env.reports()));
}

// A return made from an invoice's open detail: once it is booked, the detail
// shows the invoice as the server now holds it (the return among its returns,
// its returned line, its status) and offers no return of what came back.
void TestInvoicesBottomSheet::returnFromTheOpenInvoiceShowsWhatCameBack()
{
    Env env;
    QVERIFY(env.settle());
    const QString name = QStringLiteral("ACC-SINV-2026-10002");
    QPointer<InvoiceDetailPopup> popup = env.openDetail(name);
    QVERIFY(popup);
    QVERIFY(popup->findChild<QPushButton *>(QStringLiteral("ReturnButton")));
    QPointer<SalesReturnDialog> dialog = env.returnOne(popup);
    QVERIFY(dialog);
    QTRY_VERIFY(!dialog || !dialog->isVisible());

    QVERIFY(popup && popup->isVisible());
    QTRY_COMPARE(popup->invoice().value("status").toString(), QStringLiteral("Partially Returned"));
    QCOMPARE(popup->invoice().value("items").toArray().first().toObject().value("returned_qty").toDouble(), 1.0);
    QVERIFY(!popup->findChild<QPushButton *>(QStringLiteral("ReturnButton")));
    QStringList texts;
    for (const QLabel *l : popup->findChildren<QLabel *>())
        texts << l->text();
    QVERIFY(texts.contains(QStringLiteral("Returns (1)")));
    QVERIFY(texts.filter(name + QStringLiteral("-RET-")).size() == 1);
    QVERIFY(env.settle(env.reports()));
}

// The return dialog is closed while its return is being posted; once the
// server has booked it, the still-open detail shows it all the same.
void TestInvoicesBottomSheet::returnAnsweredAfterItsDialogClosedStillReloadsTheDetail()
{
    Env env;
    QVERIFY(env.settle());
    const QString name = QStringLiteral("ACC-SINV-2026-10002");
    const QString function = QString::fromLatin1(SalesRecordActions::kSalesReturn);
    FakeGate held;
    const FakeHandler served = env.server.route("POST", function);
    env.server.onMethod("POST", function, [&](const FakeRequest &req) { return served(req).heldBy(held); });
    QPointer<InvoiceDetailPopup> popup = env.openDetail(name);
    QVERIFY(popup);
    QPointer<SalesReturnDialog> dialog = env.returnOne(popup);
    QVERIFY(dialog);
    QTRY_COMPARE(env.requestsTo(function), 1);
    dialog->reject();
    QTest::qWait(50);
    QVERIFY(popup && popup->findChild<QPushButton *>(QStringLiteral("ReturnButton")));
    held.open();
    QTRY_COMPARE(popup->invoice().value("status").toString(), QStringLiteral("Partially Returned"));
    QVERIFY(!popup->findChild<QPushButton *>(QStringLiteral("ReturnButton")));
    QVERIFY(env.settle(env.reports()));
}

// The return dialog and the sheet are closed while the return is being
// posted: once the server has booked it, the catalogue's stock is still marked
// out of date, so that the inventory shows the goods back.
void TestInvoicesBottomSheet::returnAnsweredAfterTheSheetClosedMarksTheStock()
{
    Env env;
    QVERIFY(env.settle());
    const QString name = QStringLiteral("ACC-SINV-2026-10002");
    const QString function = QString::fromLatin1(SalesRecordActions::kSalesReturn);
    FakeGate held;
    const FakeHandler served = env.server.route("POST", function);
    env.server.onMethod("POST", function, [&](const FakeRequest &req) { return served(req).heldBy(held); });
    QTRY_VERIFY(env.listed().contains(name));
    QVERIFY(env.tap(name));
    InvoiceDetailPopup *popup = nullptr;
    QTRY_VERIFY((popup = env.window.findChild<InvoiceDetailPopup *>()));
    popup->findChild<QPushButton *>(QStringLiteral("ReturnButton"))->click();
    QDialog *ask = nullptr;
    QTRY_VERIFY((ask = env.window.findChild<QDialog *>(QStringLiteral("ReturnConfirmation"))));
    ask->findChild<QPushButton *>(QStringLiteral("ConfirmButton"))->click();
    QPointer<SalesReturnDialog> dialog;
    QTRY_VERIFY((dialog = env.window.findChild<SalesReturnDialog *>()) && dialog->isVisible());
    QTest::mouseClick(dialog->returnAllButton(), Qt::LeftButton);
    QTest::mouseClick(dialog->processButton(), Qt::LeftButton);
    QTRY_COMPARE(env.requestsTo(function), 1);
    dialog->reject();
    env.sheet.reset();
    QVERIFY(!env.items->isMemoryStale());
    held.open();
    QTRY_VERIFY(env.items->isMemoryStale());
    // Told by the return the server made, as the dialog is gone.
    QTRY_COMPARE(env.notifier.messages().filter(QStringLiteral(" was recorded as ACC-SINV-2026-10002-RET-")).size(), 1);
}

void TestInvoicesBottomSheet::paymentFailureAfterTheDialogClosedIsTold_data()
{
    QTest::addColumn<bool>("timesOut");
    QTest::addColumn<QString>("told");
    QTest::newRow("refused") << false
                             << "Payment of UGX 5,000 for invoice ACC-SINV-2026-10002: Paid amount is not allowed";
    QTest::newRow("timed out, sheet closed too")
        << true
        << "Payment of UGX 5,000 for invoice ACC-SINV-2026-10002: The server did not answer in time. The payment "
           "may have been recorded: check the sales records before retrying.";
}

void TestInvoicesBottomSheet::paymentFailureAfterTheDialogClosedIsTold()
{
    QFETCH(bool, timesOut);
    QFETCH(QString, told);
    Env env;
    QVERIFY(env.settle());
    env.server.onMethod("POST", QStringLiteral("payment_entry.create_payment"), [timesOut](const FakeRequest &) {
        if (timesOut)
            return FakeResponse::silence();
        return FakeResponse::raw(R"({"exception":"frappe.exceptions.ValidationError: Paid amount is not allowed"})",
                                 "application/json", 417);
    });
    env.sheet->recordActions().setPostTimeout(std::chrono::milliseconds(300));
    QTRY_VERIFY(env.listed().contains(QStringLiteral("ACC-SINV-2026-10002")));
    QVERIFY(env.tap(QStringLiteral("ACC-SINV-2026-10002")));
    InvoiceDetailPopup *popup = nullptr;
    QTRY_VERIFY((popup = env.window.findChild<InvoiceDetailPopup *>()));
    popup->findChild<QPushButton *>(QStringLiteral("PayNowButton"))->click();
    QPointer<PayNowDialog> pay;
    QTRY_VERIFY((pay = env.window.findChild<PayNowDialog *>()) && pay->isVisible());
    pay->amountField()->setText(QStringLiteral("5000"));
    env.notifier.clear();

    // Confirmed, then closed before any answer can have come back.
    pay->confirmButton()->click();
    pay->cancelButton()->click();
    QVERIFY(!pay || !pay->isVisible());
    if (timesOut)
        env.sheet.reset();
    QTRY_COMPARE(env.requestsTo(QStringLiteral("payment_entry.create_payment")), 1);
    if (timesOut) {
        // Perhaps booked: told at once, and it stands until the cashier has
        // checked and closes it.
        QTRY_COMPARE(env.notifier.stood(), QStringList{told});
        QCOMPARE(env.notifier.messages(), QStringList{told});
        QVERIFY(env.notifier.firstShown().options.warning);
    } else {
        // Refused: it passes, long enough to read.
        QTRY_COMPARE(env.notifier.messages(), QStringList{told});
        QVERIFY(env.notifier.firstShown().options.isError);
        QVERIFY(!env.notifier.firstShown().options.sticky);
        QVERIFY(env.notifier.stood().isEmpty());
    }
}

void TestInvoicesBottomSheet::narrowCardsStillTellInvoicesApart_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("own list at 1024") << 372;
    QTest::newRow("own list at 1600") << 760;
}

// Two invoices that differ only in their number's last digit paint apart: the
// number is the one thing a cashier looks for on the card, so a narrow card
// never drops it nor cuts off its end.
void TestInvoicesBottomSheet::narrowCardsStillTellInvoicesApart()
{
    QFETCH(int, width);
    const auto paint = [width](const QString &name) {
        QImage img(width, 100, QImage::Format_ARGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        SalesRecordCard::paintInvoice(p, img.rect(), SalesRecord(QJsonObject{
            {"name", name}, {"customer", "Walk-in Customer"}, {"status", "Partly Paid"}, {"posting_date", "2026-12-15"},
            {"grand_total", 120000}, {"paid_amount", 70000}, {"outstanding_amount", 50000}}), false);
        return img;
    };
    QVERIFY(paint(QStringLiteral("ACC-SINV-2026-10001")) != paint(QStringLiteral("ACC-SINV-2026-10002")));
}

void TestInvoicesBottomSheet::teamBadgesStayInSight_data()
{
    addDisplayRows();
}

// The team view with a cost centre open, so that its list scrolls and is the
// narrower for its scroll bar: every badge of a cost centre or a user still
// has its place on the card, on a further line when the first is full.
void TestInvoicesBottomSheet::teamBadgesStayInSight()
{
    QFETCH(QSize, display);
    Env env(QStringLiteral("Admin"), MainWindow::windowPixelsFor(display).width());
    QVERIFY(env.settle());
    QVERIFY(env.ws().isTeamView());
    auto *team = qobject_cast<SalesTeamView *>(env.wide()->teamContent());
    QVERIFY(team);
    QListView *list = team->listView();
    QTRY_VERIFY(!team->model().rows().isEmpty());
    QTRY_VERIFY(list->visualRect(team->model().index(0)).height() > 0); // laid out
    QVERIFY(!list->verticalScrollBar()->isVisible());
    // Cost centres opened one after the other, as a person does, until their
    // users' tiles make the list scroll.
    QStringList centres;
    for (const TeamRow &row : team->model().rows())
        if (row.kind == TeamRow::Kind::CostCenter)
            centres << row.key;
    for (const QString &centre : std::as_const(centres)) {
        env.ws().toggleExpanded(SalesWorkspace::Expandable::CostCenter, centre);
        if (QTest::qWaitFor([list] { return list->verticalScrollBar()->isVisible(); }, 500))
            break;
    }
    QTRY_VERIFY(list->verticalScrollBar()->isVisible());
    // Rows stand one below the other at their heights for this width.
    const auto stacked = [team, list] {
        for (int i = 1; i < team->model().rowCount(); ++i)
            if (list->visualRect(team->model().index(i)).top() != list->visualRect(team->model().index(i - 1)).bottom() + 1)
                return false;
        return true;
    };
    QVERIFY(QTest::qWaitFor(stacked, 1000));
    int checked = 0;
    for (int i = 0; i < team->model().rowCount(); ++i) {
        const TeamRow &row = team->model().rowAt(i);
        if (row.kind != TeamRow::Kind::CostCenter && row.kind != TeamRow::Kind::UserTile && row.kind != TeamRow::Kind::UserCard)
            continue;
        const QRect rowRect = list->visualRect(team->model().index(i));
        QVERIFY(rowRect.right() < list->viewport()->width());
        const TeamDelegate::HeaderLayout l = TeamDelegate::headerLayout(row, rowRect);
        QCOMPARE(l.badges.size(), row.badges.size());
        for (int b = 0; b < l.badges.size(); ++b) {
            QVERIFY2(l.card.contains(l.badges.at(b)), qPrintable(row.title + QStringLiteral(": ") + row.badges.at(b).value));
            // Whole, unless too wide for a line of its own.
            QVERIFY2(l.badges.at(b).width() == l.badgeWidths.at(b) || l.badgeWidths.at(b) > l.badgeLineWidth,
                     qPrintable(row.title + QStringLiteral(": ") + row.badges.at(b).value));
            for (int other = 0; other < b; ++other)
                QVERIFY(!l.badges.at(b).intersects(l.badges.at(other)));
        }
        // The amount is whole, and the name has all the room it leaves.
        QVERIFY2(l.amount.width() >= QFontMetrics(ShellStyle::font(16, QFont::Bold)).horizontalAdvance(row.amount),
                 qPrintable(row.amount));
        QVERIFY(!l.title.intersects(l.amount) && l.title.right() >= l.amount.left() - 16);
        ++checked;
    }
    QVERIFY(checked >= 4);
}

void TestInvoicesBottomSheet::teamSaleCardsReadWhole_data()
{
    addDisplayRows();
}

// The sale and return cards in the users' open cards give their texts all
// the room their amount leaves: each date reads whole beside the whole
// amount, and each number (also the one a return is against) reads whole,
// the card stacking its lines where the amount leaves too little. A voided
// sale's amount is coloured as in the own list, not in the paid green.
void TestInvoicesBottomSheet::teamSaleCardsReadWhole()
{
    QFETCH(QSize, display);
    Env env(QStringLiteral("Admin"), MainWindow::windowPixelsFor(display).width());
    QVERIFY(env.settle());
    const QString voided = QStringLiteral("ACC-SINV-2026-10101");
    QCOMPARE(SampleShop::cancelSale(*env.backend, voided), QString());
    QCoro::waitFor(env.ws().fetchCombinedData());
    QVERIFY(env.settle(2));
    auto *team = qobject_cast<SalesTeamView *>(env.wide()->teamContent());
    QVERIFY(team);
    for (const TeamRow &row : team->model().rows())
        if (row.kind == TeamRow::Kind::CostCenter)
            env.ws().toggleExpanded(SalesWorkspace::Expandable::CostCenter, row.key);
    QTRY_VERIFY(team->model().rowCount() > 0 && team->model().rowAt(team->model().rowCount() - 1).kind != TeamRow::Kind::CostCenter);
    for (const TeamRow &row : team->model().rows())
        if (row.kind == TeamRow::Kind::UserTile)
            env.ws().toggleExpanded(SalesWorkspace::Expandable::User, row.key);
    QListView *list = team->listView();
    QStringList seen;
    QTRY_VERIFY([&] {
        seen.clear();
        for (int i = 0; i < team->model().rowCount(); ++i)
            if (team->model().rowAt(i).kind == TeamRow::Kind::SaleCard || team->model().rowAt(i).kind == TeamRow::Kind::ReturnCard)
                seen << team->model().rowAt(i).record.value(QStringLiteral("name")).toString();
        return seen.contains(voided) && list->visualRect(team->model().index(0)).height() > 0;
    }());
    QCoreApplication::processEvents();
    const QDateTime now = env.clock.now();
    for (int i = 0; i < team->model().rowCount(); ++i) {
        const TeamRow &row = team->model().rowAt(i);
        if (row.kind != TeamRow::Kind::SaleCard && row.kind != TeamRow::Kind::ReturnCard)
            continue;
        const QString name = row.record.value(QStringLiteral("name")).toString();
        const QRect rowRect(0, 0, list->viewport()->width(), list->visualRect(team->model().index(i)).height());
        const TeamDelegate::RecordLayout l = TeamDelegate::recordLayout(row, rowRect, now);
        QCOMPARE(l.title, name);
        QCOMPARE(l.date, SalesRecordCard::dateText(row.record.value(QStringLiteral("posting_date")), now));
        QVERIFY2(l.amount.width() >= QFontMetrics(ShellStyle::font(14, QFont::Bold)).horizontalAdvance(l.amountText),
                 qPrintable(name + QStringLiteral(": ") + l.amountText));
        for (const QRect &box : {l.titleBox, l.subtitleBox, l.dateBox})
            QVERIFY2(l.card.contains(box) && l.card.contains(l.amount) && !box.intersects(l.amount), qPrintable(name));
        if (row.kind == TeamRow::Kind::SaleCard)
            QCOMPARE(l.amountColor, SalesRecordCard::InvoiceFigures::of(row.record).amountColor);
        if (row.kind == TeamRow::Kind::ReturnCard)
            QCOMPARE(l.subtitle, QStringLiteral("Against: ") + row.record.value(QStringLiteral("return_against")).toString());
        if (name == voided)
            QVERIFY(l.amountColor != SalesRecordCard::kGreen);
    }
    QVERIFY2(seen.size() >= 5, qPrintable(seen.join(u' ')));
}

void TestInvoicesBottomSheet::teamRecordNumbersTellRecordsApart_data()
{
    addDisplayRows();
}

// Every record card in the team view with everything open (sales, returns,
// payments, expense claims, excess cash) paints its number whole, never
// "AC…62" or a bare "…", and its date whole.
void TestInvoicesBottomSheet::teamRecordNumbersTellRecordsApart()
{
    QFETCH(QSize, display);
    Env env(QStringLiteral("Admin"), MainWindow::windowPixelsFor(display).width());
    QVERIFY(env.settle());
    auto *team = qobject_cast<SalesTeamView *>(env.wide()->teamContent());
    QVERIFY(team);
    const auto openAll = [&](TeamRow::Kind kind, SalesWorkspace::Expandable what) {
        QStringList keys;
        for (const TeamRow &row : team->model().rows())
            if (row.kind == kind && !row.open)
                keys << row.key;
        for (const QString &key : std::as_const(keys))
            env.ws().toggleExpanded(what, key);
        QCoreApplication::processEvents();
    };
    openAll(TeamRow::Kind::CostCenter, SalesWorkspace::Expandable::CostCenter);
    openAll(TeamRow::Kind::UserTile, SalesWorkspace::Expandable::User);
    openAll(TeamRow::Kind::ExpensesToggle, SalesWorkspace::Expandable::Expenses);
    QListView *list = team->listView();
    QTRY_VERIFY(list->visualRect(team->model().index(0)).height() > 0);
    QCoreApplication::processEvents();
    const QSet<TeamRow::Kind> recordKinds{TeamRow::Kind::SaleCard,        TeamRow::Kind::ReturnCard,
                                          TeamRow::Kind::ExpenseCard,     TeamRow::Kind::UserPaymentCard,
                                          TeamRow::Kind::PaymentCard,     TeamRow::Kind::ExcessCard,
                                          TeamRow::Kind::InvoiceCard};
    QSet<TeamRow::Kind> seen;
    for (int i = 0; i < team->model().rowCount(); ++i) {
        const TeamRow &row = team->model().rowAt(i);
        if (!recordKinds.contains(row.kind))
            continue;
        const QString name = row.record.value(QStringLiteral("name")).toString();
        if (name.isEmpty())
            continue;
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, list->viewport()->width(), list->visualRect(team->model().index(i)).height());
        option.state = QStyle::State_Enabled;
        PaintedTexts painted(option.rect.size());
        {
            QPainter p(&painted);
            list->itemDelegate()->paint(&p, option, team->model().index(i));
        }
        const bool told = std::any_of(painted.runs.cbegin(), painted.runs.cend(),
                                      [&](const PaintedTexts::Run &r) { return r.text == name; });
        QVERIFY2(told, qPrintable(name + QStringLiteral(" painted as ") + painted.texts().join(QStringLiteral(" | "))));
        // Its date is a figure too: whole.
        const QJsonValue posted = row.record.value(QStringLiteral("posting_date"));
        const QJsonValue date = posted.isUndefined() ? row.record.value(QStringLiteral("date")) : posted;
        if (!date.isUndefined()) {
            const QString day = SalesRecordCard::dateText(date, env.clock.now());
            QVERIFY2(painted.texts().contains(day),
                     qPrintable(name + u' ' + day + QStringLiteral(" painted as ") + painted.texts().join(QStringLiteral(" | "))));
        }
        seen.insert(row.kind);
    }
    for (TeamRow::Kind kind : {TeamRow::Kind::SaleCard, TeamRow::Kind::ReturnCard, TeamRow::Kind::ExcessCard,
                               TeamRow::Kind::ExpenseCard})
        QVERIFY(seen.contains(kind));
    QVERIFY(seen.contains(TeamRow::Kind::PaymentCard) || seen.contains(TeamRow::Kind::UserPaymentCard));
}

void TestInvoicesBottomSheet::ownCardsReadWhole_data()
{
    QTest::addColumn<QSize>("display");
    QTest::addColumn<QString>("user");
    for (const QString &user : {QStringLiteral("amina@nuvex.test"), QString::fromLatin1(SampleBackend::kDemoUser)}) {
        QTest::addRow("1024 x 700, %s", qPrintable(user)) << QSize(1024, 700) << user;
        QTest::addRow("1600 x 1000, %s", qPrintable(user)) << QSize(1600, 1000) << user;
    }
}

// The lines under a record's name in the own list read whole at any window:
// an invoice's marks (its date, the user it is credited to, who created it)
// that its third line cannot hold go onto lines below it, the card growing to
// hold them; an excess-cash entry's poster sets smaller beside the caption
// under its amount, and its cost centre reaches under the amount column.
void TestInvoicesBottomSheet::ownCardsReadWhole()
{
    QFETCH(QSize, display);
    QFETCH(QString, user);
    Env env(QStringLiteral("User"), MainWindow::windowPixelsFor(display).width(), 0, user);
    QVERIFY(env.settle());
    QListView *view = env.wide()->ownList()->view();
    const QList<SalesEntry> &entries = env.wide()->ownList()->model().entries();
    QTRY_VERIFY(!entries.isEmpty() && view->visualRect(view->model()->index(0, 0)).height() > 0);
    QList<SalesRecordCard::InvoiceMark::Kind> kinds;
    int excess = 0;
    for (int i = 0; i < entries.size(); ++i) {
        const SalesEntry &e = entries.at(i);
        const QRect row = view->visualRect(view->model()->index(i, 0));
        // Inside the card and clear of the chevron.
        const auto inside = [&row](const QRect &r) { return row.contains(r) && r.right() < row.right() - 16 - 30; };
        if (e.kind == SalesEntry::Kind::ExcessCash) {
            const SalesRecordCard::ExcessCashLines l = SalesRecordCard::excessCashLines(row, e.record, env.clock.now());
            QCOMPARE(l.postedBy, QStringLiteral("Posted by: ") + e.record.value(QStringLiteral("owner")).toString());
            QVERIFY(QFontMetrics(ShellStyle::font(l.postedByPx)).horizontalAdvance(l.postedBy) <= l.postedByRect.width());
            QVERIFY2(l.centreRect.width() == l.centreWanted && inside(l.centreRect) && inside(l.postedByRect), qPrintable(e.name()));
            ++excess;
        }
        if (e.kind != SalesEntry::Kind::Invoice)
            continue;
        QCOMPARE(row.height(), SalesRecordCard::invoiceHeight(e.record, row.width()));
        // The number whole; the status chip whole on the first line or among the marks.
        const SalesRecordCard::InvoiceHead head = SalesRecordCard::invoiceHead(row, e.record);
        QCOMPARE(head.name, e.name());
        QVERIFY(inside(head.nameRect));
        if (!head.statusInMarks && !head.status.isEmpty())
            QVERIFY2(head.chipRect.width() == head.statusWanted && inside(head.chipRect)
                         && !head.chipRect.intersects(head.nameRect),
                     qPrintable(e.name() + QStringLiteral(": ") + head.status));
        QRect previous;
        for (const SalesRecordCard::InvoiceMark &m : SalesRecordCard::invoiceMarks(row, e.record)) {
            const QString context = e.name() + QStringLiteral(": ") + m.text;
            QVERIFY2(m.shown == m.text, qPrintable(context + QStringLiteral(" shown as ") + m.shown));
            QVERIFY2(m.rect.width() == m.wanted && inside(m.rect) && !m.rect.intersects(previous), qPrintable(context));
            previous = m.rect;
            kinds << m.kind;
        }
    }
    QVERIFY(kinds.contains(SalesRecordCard::InvoiceMark::Kind::CreatedBy));
    // Amina's records hold a sale credited to her; the demo user's an excess-cash entry.
    if (user == QStringLiteral("amina@nuvex.test"))
        QVERIFY(kinds.contains(SalesRecordCard::InvoiceMark::Kind::User));
    else
        QVERIFY(excess > 0);
}

void TestInvoicesBottomSheet::cancelledSaleSaysSo_data()
{
    addDisplayRows();
}

// A voided sale in the own list says "Cancelled" in words, whole, at any
// window: its grey icon alone does not tell it from a sale in progress. Its
// number is whole.
void TestInvoicesBottomSheet::cancelledSaleSaysSo()
{
    QFETCH(QSize, display);
    Env env(QStringLiteral("User"), MainWindow::windowPixelsFor(display).width());
    QVERIFY(env.settle());
    const QString voided = QStringLiteral("ACC-SINV-2026-10002");
    QCOMPARE(SampleShop::cancelSale(*env.backend, voided), QString());
    QCoro::waitFor(env.ws().fetchCombinedData());
    QVERIFY(env.settle(2));
    QListView *view = env.wide()->ownList()->view();
    const int at = int(env.listed().indexOf(voided));
    QVERIFY(at >= 0);
    QTRY_VERIFY(view->visualRect(view->model()->index(at, 0)).height() > 0);
    const QRect row = view->visualRect(view->model()->index(at, 0));
    const SalesRecord &record = env.wide()->ownList()->model().entries().at(at).record;
    QVERIFY(SalesRecords::isCancelledStatus(record.value(QStringLiteral("status")).toString()));

    PaintedTexts painted(view->viewport()->size());
    {
        QPainter p(&painted);
        SalesRecordCard::paintInvoice(p, row, record, false);
    }
    const QString all = painted.texts().join(QStringLiteral(" | "));
    const QList<PaintedTexts::Run> status = painted.runsWith(QStringLiteral("Cancelled"));
    QVERIFY2(!status.isEmpty(), qPrintable(all));
    QVERIFY(QRectF(row).contains(status.first().rect));
    const auto number = std::find_if(painted.runs.cbegin(), painted.runs.cend(),
                                     [](const PaintedTexts::Run &r) { return r.text.startsWith(QStringLiteral("AC")); });
    QVERIFY2(number != painted.runs.cend(), qPrintable(all));
    QCOMPARE(number->text, voided);
}

namespace {

// Every document number of the sample shop one digit longer, as a busy shop's
// run ("ACC-SINV-2026-10001" becomes "ACC-SINV-2026-010001"), wherever it
// stands: a record's name, the sale a return is against, a payment's references.
QJsonValue longerNumbers(const QJsonValue &v)
{
    static const QRegularExpression number(QStringLiteral("^([A-Z]+-[A-Z]+-\\d{4}-)(\\d{5})$"));
    if (v.isString()) {
        const QRegularExpressionMatch m = number.match(v.toString());
        return m.hasMatch() ? QJsonValue(m.captured(1) + u'0' + m.captured(2)) : v;
    }
    if (v.isArray()) {
        QJsonArray out;
        for (const QJsonValue &e : v.toArray())
            out.append(longerNumbers(e));
        return out;
    }
    if (v.isObject()) {
        QJsonObject out;
        const QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            out.insert(it.key(), longerNumbers(it.value()));
        return out;
    }
    return v;
}

// The shop's records with the longest numbers a shop's series reach, and a
// large customer payment against a sale outside the range, which the own list
// shows as a card of its own with its reference.
void longestNumbers(SampleSalesRecordsState &records)
{
    const auto lengthen = [](QList<QJsonObject> &list) {
        for (QJsonObject &o : list)
            o = longerNumbers(o).toObject();
    };
    for (auto &user : records.users) {
        lengthen(user.sales);
        lengthen(user.payments);
        lengthen(user.expenses);
    }
    lengthen(records.excessCash);
    auto &demo = records.users[QString::fromLatin1(SampleBackend::kDemoUser)];
    QJsonObject onAccount = demo.payments.constFirst();
    onAccount.insert(QStringLiteral("name"), QStringLiteral("ACC-PAY-2026-000162"));
    onAccount.insert(QStringLiteral("paid_amount"), 1250000);
    onAccount.insert(QStringLiteral("references"),
                     QJsonArray{QJsonObject{{"reference_doctype", "Sales Invoice"},
                                            {"reference_name", "ACC-SINV-2026-000099"},
                                            {"allocated_amount", 1250000}}});
    demo.payments.append(onAccount);
}

// The document numbers a card shows: its record's name, the sale a return is
// against, and the invoices an open payment's references name.
QStringList documentNames(const SalesRecord &record, bool isReturn, bool referencesOpen)
{
    QStringList names;
    const auto add = [&names](const QJsonValue &v) {
        if (v.isString() && !v.toString().isEmpty())
            names << v.toString();
    };
    add(record.value(QStringLiteral("name")));
    if (isReturn)
        add(record.value(QStringLiteral("return_against")));
    if (referencesOpen)
        for (const QJsonValue &ref : record.value(QStringLiteral("references")).toArray())
            add(ref.toObject().value(QStringLiteral("reference_name")));
    return names;
}

} // namespace

void TestInvoicesBottomSheet::documentNamesReadWhole_data()
{
    QTest::addColumn<QSize>("display");
    QTest::addColumn<int>("sheetWidth"); // 0: the width the opener gives at that display
    QTest::addColumn<bool>("team");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("among"); // numbers the cards must show
    const QStringList own{QStringLiteral("ACC-SINV-2026-010002"), QStringLiteral("ACC-PAY-2026-000162"),
                          QStringLiteral("ACC-SINV-2026-000099"), QStringLiteral("ACC-JV-2026-000011")};
    const QStringList ownSearch{QStringLiteral("ACC-SINV-2026-010002"), QStringLiteral("ACC-PAY-2026-000162"),
                                QStringLiteral("ACC-SINV-2026-000099")};
    const QStringList team{QStringLiteral("ACC-SINV-2026-010201"), QStringLiteral("ACC-SINV-2026-010006"),
                           QStringLiteral("HR-EXP-2026-000031"), QStringLiteral("ACC-JV-2026-000012"),
                           QStringLiteral("ACC-PAY-2026-000162"), QStringLiteral("ACC-SINV-2026-000099")};
    const QStringList teamSearch{QStringLiteral("ACC-SINV-2026-010201"), QStringLiteral("ACC-SINV-2026-010102")};
    for (const QSize display : {QSize(1024, 700), QSize(1280, 800), QSize(1600, 1000)}) {
        const QByteArray size = QByteArray::number(display.width()) + " x " + QByteArray::number(display.height());
        QTest::newRow(size + ", own list") << display << 0 << false << QString() << own;
        QTest::newRow(size + ", own search") << display << 0 << false << QStringLiteral("kato") << ownSearch;
        QTest::newRow(size + ", team view") << display << 0 << true << QString() << team;
        QTest::newRow(size + ", team search") << display << 0 << true << QStringLiteral("acc-sinv") << teamSearch;
    }
    QTest::newRow("compact, own list") << QSize(1024, 700) << 640 << false << QString() << own;
    QTest::newRow("compact, team view") << QSize(1024, 700) << 640 << true << QString() << team;
}

// A record's number is what a cashier reads a card by, and a figure: every
// card of the own list, of the team view with everything open, and of either
// search paints every number it shows (its own, the sale a return is against,
// the invoices of a payment's references) whole, inside its card, clear of
// every other text, however narrow the window; the card is as tall as it asks.
void TestInvoicesBottomSheet::documentNamesReadWhole()
{
    QFETCH(QSize, display);
    QFETCH(int, sheetWidth);
    QFETCH(bool, team);
    QFETCH(QString, search);
    QFETCH(QStringList, among);
    Env env(team ? QStringLiteral("Admin") : QStringLiteral("User"), MainWindow::windowPixelsFor(display).width(),
            sheetWidth);
    QVERIFY(env.settle());
    longestNumbers(sampleSalesRecords(*env.backend));
    QCoro::waitFor(env.ws().fetchCombinedData());
    QVERIFY(env.settle(2));
    QCOMPARE(env.ws().isTeamView(), team);
    QCOMPARE(env.sheet->isWideLayout(), sheetWidth == 0);
    env.ws().filterInvoicesBySearch(search);

    QListView *list = nullptr;
    std::function<QList<std::pair<QModelIndex, QStringList>>()> cards;
    if (team) {
        auto *view = qobject_cast<SalesTeamView *>(env.sheet->isWideLayout() ? env.wide()->teamContent()
                                                                             : env.sheet->compactLayout()->teamContent());
        QVERIFY(view);
        list = view->listView();
        QTRY_VERIFY(!view->model().rows().isEmpty());
        const auto openAll = [&](TeamRow::Kind kind, SalesWorkspace::Expandable what) {
            QStringList keys;
            for (const TeamRow &row : view->model().rows())
                if (row.kind == kind && !row.open)
                    keys << (kind == TeamRow::Kind::PaymentCard ? row.record.value(QStringLiteral("name")).toString() : row.key);
            for (const QString &key : std::as_const(keys))
                env.ws().toggleExpanded(what, key);
            QCoreApplication::processEvents();
        };
        if (search.isEmpty()) {
            openAll(TeamRow::Kind::CostCenter, SalesWorkspace::Expandable::CostCenter);
            openAll(TeamRow::Kind::UserTile, SalesWorkspace::Expandable::User);
            openAll(TeamRow::Kind::ExpensesToggle, SalesWorkspace::Expandable::Expenses);
            openAll(TeamRow::Kind::PaymentCard, SalesWorkspace::Expandable::Payment);
        }
        cards = [view] {
            using K = TeamRow::Kind;
            QList<std::pair<QModelIndex, QStringList>> out;
            for (int i = 0; i < view->model().rowCount(); ++i) {
                const TeamRow &row = view->model().rowAt(i);
                if (QSet<K>{K::SaleCard, K::ReturnCard, K::ExpenseCard, K::UserPaymentCard, K::PaymentCard, K::ExcessCard,
                            K::InvoiceCard}.contains(row.kind))
                    out.append({view->model().index(i),
                                documentNames(row.record, row.kind == K::ReturnCard, row.kind == K::PaymentCard && row.open)});
            }
            return out;
        };
    } else {
        WorkspaceOwnList *own = env.sheet->isWideLayout() ? env.wide()->ownList() : env.sheet->compactLayout()->ownList();
        list = own->view();
        QTRY_VERIFY(!own->model().entries().isEmpty());
        for (const SalesEntry &e : own->model().entries())
            if (e.kind == SalesEntry::Kind::Payment)
                env.ws().toggleExpanded(SalesWorkspace::Expandable::Payment, e.name());
        cards = [own, &env] {
            QList<std::pair<QModelIndex, QStringList>> out;
            for (int i = 0; i < own->model().rowCount(); ++i) {
                const SalesEntry &e = own->model().entries().at(i);
                out.append({own->view()->model()->index(i, 0),
                            documentNames(e.record, false,
                                          e.kind == SalesEntry::Kind::Payment
                                              && env.ws().isExpanded(SalesWorkspace::Expandable::Payment, e.name()))});
            }
            return out;
        };
    }
    // Laid out at the width and heights the cards ask for.
    const auto laidOut = [&] {
        const QList<std::pair<QModelIndex, QStringList>> shown = cards();
        return !shown.isEmpty() && std::all_of(shown.cbegin(), shown.cend(), [list](const auto &card) {
            QStyleOptionViewItem option;
            option.rect = QRect(0, 0, list->viewport()->width(), 1);
            return list->visualRect(card.first).height() == list->itemDelegate()->sizeHint(option, card.first).height();
        });
    };
    QTRY_VERIFY(laidOut());

    QStringList checked;
    for (const auto &[index, names] : cards()) {
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, list->viewport()->width(), list->visualRect(index).height());
        option.state = QStyle::State_Enabled;
        PaintedTexts painted(option.rect.size());
        {
            QPainter p(&painted);
            list->itemDelegate()->paint(&p, option, index);
        }
        const QString all = painted.texts().join(QStringLiteral(" | "));
        for (const QString &name : names) {
            const auto shown = std::find_if(painted.runs.cbegin(), painted.runs.cend(),
                                            [&name](const PaintedTexts::Run &r) { return r.text.contains(name); });
            QVERIFY2(shown != painted.runs.cend(), qPrintable(name + QStringLiteral(" painted as ") + all));
            QVERIFY2(QRectF(option.rect.adjusted(0, 0, -16, 0)).contains(shown->rect) && shown->font.pixelSize() >= 11,
                     qPrintable(name));
            for (const PaintedTexts::Run &other : painted.runs) {
                const QRectF both = shown->rect.intersected(other.rect);
                QVERIFY2(&other == &*shown || both.width() < 1 || both.height() < 2,
                         qPrintable(name + QStringLiteral(" under ") + other.text));
            }
            checked << name;
        }
    }
    for (const QString &name : std::as_const(among))
        QVERIFY2(checked.contains(name), qPrintable(name + QStringLiteral(" not among ") + checked.join(u' ')));
}

QTEST_MAIN(TestInvoicesBottomSheet)
#include "tst_InvoicesBottomSheet.moc"
