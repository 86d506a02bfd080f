/*
 * Drives the dialog that posts excess cash and the popup that shows a posted entry, using
 * simulated clicks against a fake server and a notifier that records its messages. Opening either
 * one returns a coroutine task that becomes ready once the window has closed, so the tests wait on
 * it to learn that the flow has ended. A post goes from the amount field through a check to a
 * request, and its outcome comes back as a message and, where an entry was or may have been made,
 * a call to the opener. Environment and window are built anew for each test, so request counts and
 * messages start from nothing.
 */
#include "ShellTestEnv.h"
#include "ui/expenses/ExcessCashJournalDialog.h"
#include "ui/expenses/ExcessCashPostDialog.h"
#include "ui/expenses/ExpenseKit.h"
#include "core/sales/SalesRecords.h"
#include "ui/widgets/PostingDatePicker.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>
#include <memory>

namespace {

const QString kPost = QStringLiteral("journal_entry.post_excess_cash");

// Invalid JSON gives an empty object here, not an error, so a slip in a literal shows up as
// missing fields in the checks that follow.
QJsonObject parse(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

class TestExcessCashDialogs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void postsAndClosesAfterOnPosted();
    void refusalsKeepTheDialogOpen();
    void closingDuringAPostStillTellsTheOutcome_data();
    void closingDuringAPostStillTellsTheOutcome();
    void pickedDateIsPosted();
    void narrowWindow();
    void futureDateIsNeverPosted();
    void silentServerEndsThePost();
    void detailsPopup();
    void detailsPopupWithoutAccountRows();

private:
    PostExcessCashDialog *openPost(QCoro::Task<> &task, int *posted, const QDateTime &initial);
    QStringList messages() const { return m_env->notifier.messages(); }
    QString lastMessage() const { return m_env->notifier.lastMessage(); }

    // Declared before the window, so that it is destroyed after it: the dialogs live under the
    // window and were opened with this environment's context.
    std::unique_ptr<ShellTestEnv> m_env;
    std::unique_ptr<QWidget> m_window;
};

void TestExcessCashDialogs::init()
{
    m_env = std::make_unique<ShellTestEnv>();
    m_env->signIn(QStringLiteral("User"), QString::fromLatin1(SampleBackend::kDemoFullName));
    // Drops whatever signing in may have announced, because the tests compare the complete list of
    // messages.
    m_env->notifier.clear();
    m_window = std::make_unique<QWidget>();
    m_window->resize(1200, 800);
    m_window->show();
}

void TestExcessCashDialogs::cleanup()
{
    // The window goes first and takes its dialogs along while the environment they use still
    // exists.
    m_window.reset();
    m_env.reset();
}

// Opens the dialog and returns it, or null if none is found under the window. The task goes to the
// caller, who waits on it for the closing, and posted counts the calls to the opener.
PostExcessCashDialog *TestExcessCashDialogs::openPost(QCoro::Task<> &task, int *posted, const QDateTime &initial)
{
    task = showPostExcessCashDialog(m_window.get(), m_env->ctx, initial, [this, posted] {
        // The dialog is still open when the opener hears of the post.
        auto *open = m_window->findChild<PostExcessCashDialog *>();
        // A failure here leaves only the lambda, so the counter is not raised and the caller's
        // check of posted fails too.
        QVERIFY(open && open->isVisible());
        ++*posted;
    });
    return m_window->findChild<PostExcessCashDialog *>();
}

void TestExcessCashDialogs::postsAndClosesAfterOnPosted()
{
    QCoro::Task<> task;
    int posted = 0;
    // The time of day is there to show that it plays no part: the label and the request carry the
    // date alone.
    PostExcessCashDialog *dialog = openPost(task, &posted, QDateTime(QDate(2026, 1, 10), QTime(14, 30)));
    QVERIFY(dialog);
    QCOMPARE(dialog->dateLabel()->text(), QStringLiteral("Saturday, January 10, 2026"));

    // Checked only when posting; nothing is sent for a refused amount.
    const QList<QPair<QString, QString>> refused = {
        {QStringLiteral("   "), QStringLiteral("Please enter the excess cash amount")},
        {QStringLiteral("1,000"), QStringLiteral("Please enter a valid positive amount")},
        {QStringLiteral("-5"), QStringLiteral("Please enter a valid positive amount")},
    };
    for (const auto &[typed, message] : refused) {
        m_env->notifier.clear();
        // setText bypasses any validator of the field, so values that could perhaps not be typed
        // still reach the check made on posting.
        dialog->amountField()->setText(typed);
        QTest::mouseClick(dialog->postButton(), Qt::LeftButton);
        // The list was cleared at the start of the round, so this proves exactly one message for
        // each refused amount.
        QCOMPARE(messages(), QStringList{message});
        QCOMPARE(m_env->notifier.firstShown().options.durationMs, 3000);
        QVERIFY(m_env->notifier.firstShown().options.isError);
    }
    QCOMPARE(m_env->requestsTo(kPost), 0);

    m_env->notifier.clear();
    dialog->amountField()->clear();
    // Typed key by key, as a user would, so an input filter on the field would also have to let
    // the digits through.
    QTest::keyClicks(dialog->amountField(), QStringLiteral("25000"));
    QTest::mouseClick(dialog->postButton(), Qt::LeftButton);
    // Checked without waiting: the dialog must be locked before the click returns, or a second
    // click could post again.
    QVERIFY(dialog->isPosting());
    QVERIFY(!dialog->postButton()->isEnabled() && !dialog->cancelButton()->isEnabled());
    // Closing stays possible during a post; closingDuringAPostStillTellsTheOutcome covers what
    // follows from it.
    QVERIFY(dialog->closeButton()->isEnabled());
    QVERIFY(QTest::qWaitFor([&] { return task.isReady(); }, 5000));
    QCOMPARE(posted, 1);
    QCOMPARE(messages(),
             QStringList{QStringLiteral("Excess cash posted successfully!\nJV: ACC-JV-2026-00101\nAmount: UGX 25,000")});
    QVERIFY(!m_env->notifier.firstShown().options.isError);
    QCOMPARE(m_env->notifier.firstShown().options.durationMs, 5000);
    const QJsonObject body = m_env->server.firstRequestTo(kPost).json();
    // Compares the whole body, so an extra field or an amount sent as a string would fail.
    QCOMPARE(body, parse(R"({"excess_cash": 25000, "posting_date": "2026-01-10"})"));
}

void TestExcessCashDialogs::refusalsKeepTheDialogOpen()
{
    int status = 200;
    // The handler holds status by reference, so changing the variable later changes the next
    // answer without registering a new handler.
    m_env->server.onMethod("POST", kPost, [&status](const FakeRequest &) {
        return FakeResponse::raw(R"({"message": {"success": false, "message": "Period is closed"}})", "application/json",
                                 status)
            .after(100);
    });
    QCoro::Task<> task;
    int posted = 0;
    PostExcessCashDialog *dialog = openPost(task, &posted, m_env->clock.now());
    dialog->amountField()->setText(QStringLiteral("1000.50"));

    // The answer is delayed by 100 ms, which keeps this post under way while the second click
    // arrives.
    QTest::mouseClick(dialog->postButton(), Qt::LeftButton);
    QTest::mouseClick(dialog->postButton(), Qt::LeftButton); // disabled: one post at a time
    QTRY_VERIFY(!dialog->isPosting());
    QCOMPARE(m_env->requestsTo(kPost), 1);
    QCOMPARE(messages(), QStringList{QStringLiteral("Period is closed")});
    QCOMPARE(m_env->notifier.firstShown().options.durationMs, 4000);

    status = 503; // turned away unhandled: a refusal (a gateway's 502 would leave it open)
    QTest::mouseClick(dialog->postButton(), Qt::LeftButton);
    QTRY_VERIFY(!dialog->isPosting());
    // The body still says "Period is closed", but with an error status the message is built from
    // the status.
    QCOMPARE(lastMessage(), QStringLiteral("Server error: 503"));

    // A refusal leaves everything as it was for another try: dialog open, amount kept, buttons
    // enabled again and the opener not called.
    QVERIFY(dialog->isVisible() && !task.isReady());
    QCOMPARE(dialog->amountField()->text(), QStringLiteral("1000.50"));
    QVERIFY(dialog->postButton()->isEnabled() && dialog->cancelButton()->isEnabled());
    QCOMPARE(posted, 0);
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY(task.isReady());
}

void TestExcessCashDialogs::closingDuringAPostStillTellsTheOutcome_data()
{
    QTest::addColumn<bool>("refused");
    QTest::newRow("posted") << false;
    QTest::newRow("refused") << true;
}

// The dialog is closed while the entry is on its way: what became of it is
// still told, and a posted entry still reaches the opener.
void TestExcessCashDialogs::closingDuringAPostStillTellsTheOutcome()
{
    QFETCH(bool, refused);
    // Fetched before the route is replaced below, so that the accepted case can still hand the
    // request to the handler that was there.
    FakeHandler shop = m_env->server.route("POST", kPost);
    FakeGate gate;
    m_env->server.onMethod("POST", kPost, [&](const FakeRequest &req) {
        FakeResponse r = refused ? FakeResponse::raw(R"({"message": {"success": false, "message": "Period is closed"}})",
                                                     "application/json", 200)
                                 : shop(req);
        // Holds the answer back until the gate opens, which makes the order certain: request sent,
        // dialog closed, answer received.
        return r.heldBy(gate);
    });
    int posted = 0;
    // Does not use openPost, whose callback insists that the dialog is still visible; here it has
    // already gone when the opener is called.
    QCoro::Task<> task = showPostExcessCashDialog(m_window.get(), m_env->ctx, QDateTime(QDate(2026, 1, 10), QTime(9, 0)),
                                                  [&posted] { ++posted; });
    auto *dialog = m_window->findChild<PostExcessCashDialog *>();
    QVERIFY(dialog);
    dialog->amountField()->setText(QStringLiteral("300.25"));
    QTest::mouseClick(dialog->postButton(), Qt::LeftButton);
    // The request must have arrived before the dialog is closed, otherwise the test would not
    // cover a post that is under way.
    QTRY_COMPARE(m_env->requestsTo(kPost), 1);
    QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
    // The task ends with the dialog and does not wait for the answer, which is still held at this
    // point.
    QTRY_VERIFY(task.isReady());
    // Nothing may be claimed yet, as the outcome is unknown until the gate opens.
    QVERIFY(messages().isEmpty());
    gate.open();
    QTRY_COMPARE_WITH_TIMEOUT(messages().size(), 1, 10000);
    QCOMPARE(m_env->notifier.firstShown().options.isError, refused);
    // Either passes: a refusal long enough to read.
    QVERIFY(!m_env->notifier.firstShown().options.sticky);
    if (refused) {
        // With the dialog gone, the message has to say by itself which entry it means, so it
        // carries the amount and the day.
        QCOMPARE(lastMessage(), QStringLiteral("Excess cash of UGX 300.25 for 10 Jan 2026: Period is closed"));
        QCOMPARE(posted, 0);
    } else {
        // Named by its amount, its day and the journal entry the server made.
        QVERIFY2(lastMessage().startsWith(QStringLiteral("Excess cash of UGX 300.25 for 10 Jan 2026 was recorded as ")),
                 qPrintable(lastMessage()));
        QCOMPARE(posted, 1);
    }
}

void TestExcessCashDialogs::pickedDateIsPosted()
{
    QCoro::Task<> task;
    int posted = 0;
    PostExcessCashDialog *dialog = openPost(task, &posted, QDateTime());
    QCOMPARE(dialog->selectedDate(), m_env->clock.now()); // no date handed over: now
    QTest::mouseClick(dialog->dateBox(), Qt::LeftButton);
    PostingDatePicker *picker = nullptr;
    // The assignment inside the condition is intended: each retry searches again, because the
    // picker may not be there right after the click. The extra parentheses keep it a single macro
    // argument with an explicit order.
    QTRY_VERIFY((picker = m_window->findChild<PostingDatePicker *>()) && picker->isVisible());
    // Only marks the day in the picker; the test then presses the apply button to hand it to the
    // dialog.
    picker->selectDate(QDate(2026, 1, 3));
    QTest::mouseClick(picker->findChild<QPushButton *>(QStringLiteral("applyButton")), Qt::LeftButton);
    QCOMPARE(dialog->dateLabel()->text(), QStringLiteral("Saturday, January 3, 2026"));

    dialog->amountField()->setText(QStringLiteral("700"));
    QTest::mouseClick(dialog->postButton(), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return task.isReady(); }, 5000));
    QCOMPARE(posted, 1);
    // The request must carry the picked day, not the current one the dialog started with.
    QCOMPARE(m_env->server.firstRequestTo(kPost).json().value(QLatin1String("posting_date")).toString(),
             QStringLiteral("2026-01-03"));
}

void TestExcessCashDialogs::futureDateIsNeverPosted()
{
    // The opener hands a day after today: the dialog starts on today.
    QCoro::Task<> task;
    int posted = 0;
    // The test clock stands at January 15, so January 20 lies five days ahead and is replaced by
    // the current time.
    PostExcessCashDialog *dialog = openPost(task, &posted, QDateTime(QDate(2026, 1, 20), QTime(9, 0)));
    QCOMPARE(dialog->selectedDate(), m_env->clock.now());
    QCOMPARE(dialog->dateLabel()->text(), QStringLiteral("Thursday, January 15, 2026"));

    // Whatever sets a later day, the post refuses it and sends nothing.
    dialog->setSelectedDate(QDateTime(QDate(2026, 1, 16), QTime(0, 0)));
    // The setter has taken January 16 as given, so the refusal below can only come from the check
    // made on posting. The amount is valid, which leaves the date as the sole reason.
    dialog->amountField()->setText(QStringLiteral("700"));
    QTest::mouseClick(dialog->postButton(), Qt::LeftButton);
    QCOMPARE(messages(), QStringList{QStringLiteral("Future dates are not allowed. Posting date must be today or earlier.")});
    QVERIFY(m_env->notifier.shown().first().options.isError);
    // No waiting is needed, since the refusal comes before any request is started.
    QVERIFY(!dialog->isPosting());
    QVERIFY(dialog->isVisible());
    QCOMPARE(m_env->requestsTo(kPost), 0);

    // Today itself is posted.
    m_env->notifier.clear();
    // The limit is the day, not the moment: 23:59 on the 15th still counts as today.
    dialog->setSelectedDate(QDateTime(QDate(2026, 1, 15), QTime(23, 59)));
    QTest::mouseClick(dialog->postButton(), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return task.isReady(); }, 5000));
    QCOMPARE(posted, 1);
    QCOMPARE(m_env->server.requestsTo(kPost).first().json().value(QLatin1String("posting_date")).toString(),
             QStringLiteral("2026-01-15"));
}

void TestExcessCashDialogs::silentServerEndsThePost()
{
    m_env->server.onMethod("POST", kPost, [](const FakeRequest &) { return FakeResponse::silence(); });
    int posted = 0;
    // Called directly because openPost does not pass on a time limit. The 300 ms keep the test
    // short while the server stays silent.
    QCoro::Task<> task = showPostExcessCashDialog(m_window.get(), m_env->ctx, QDateTime(), [&posted] { ++posted; },
                                                  std::chrono::milliseconds(300));
    auto *dialog = m_window->findChild<PostExcessCashDialog *>();
    QVERIFY(dialog);
    dialog->amountField()->setText(QStringLiteral("700"));
    QTest::mouseClick(dialog->postButton(), Qt::LeftButton);
    QVERIFY(dialog->isPosting());
    // The entry may be on the server: told at once, naming it, and standing
    // until it is closed; the dialog does not stay to post it twice, and the
    // opener's figures reload.
    QTRY_VERIFY(task.isReady());
    // stood() is compared with the full list of messages to show that the standing warning is the
    // only thing told.
    const QStringList stood = m_env->notifier.stood();
    QCOMPARE(stood.size(), 1);
    QCOMPARE(messages(), stood);
    // A warning and not an error, because a missing answer does not prove that the entry was
    // refused.
    QVERIFY(m_env->notifier.lastShown().options.warning && !m_env->notifier.lastShown().options.isError);
    QVERIFY2(stood.constFirst().startsWith(QStringLiteral("Excess cash of UGX 700 for "))
                 && stood.constFirst().endsWith(QStringLiteral(": The server did not answer in time. The excess cash may "
                                                               "have been recorded: check the excess-cash entries before "
                                                               "retrying.")),
             qPrintable(stood.constFirst()));
    QVERIFY(m_env->notifier.untilClosedTexts().contains(stood.constFirst()));
    // The opener is called although no success was confirmed, since its figures may already be out
    // of date.
    QCOMPARE(posted, 1);
    // One request in all: running out of time must not lead to an automatic second post.
    QCOMPARE(m_env->server.requestsTo(kPost).size(), 1);
}

void TestExcessCashDialogs::narrowWindow()
{
    m_window->resize(500, 700);
    QCoro::Task<> task;
    int posted = 0;
    PostExcessCashDialog *dialog = openPost(task, &posted, m_env->clock.now());
    // In a window 500 wide the card takes 500 - 32 = 468, which is wider than the 420 it gets in
    // the larger window below.
    QCOMPARE(dialog->card()->width(), 468);
    m_window->resize(1000, 700);
    // The card has to follow a resize while it is open, not only take its width on opening.
    QTRY_COMPARE(dialog->card()->width(), 420);
    dialog->reject();
    QTRY_VERIFY(task.isReady());
}

void TestExcessCashDialogs::detailsPopup()
{
    // The two account rows differ on purpose: the second has no opposite account and no currency,
    // to show how each gap is displayed.
    const QJsonObject entry = parse(R"({
        "name": "ACC-JV-2026-00011", "owner": "demo@nuvex.test", "posting_date": "2026-01-05",
        "amount": 15000.5, "cost_center": "Main - NS", "user": "demo@nuvex.test",
        "accounts": [
            {"account": "Main Cash - KV", "against_account": "Excess Cash - KV", "debit": 15000.5,
             "credit": 0, "account_currency": "UGX", "cost_center": null},
            {"account": "Excess Cash - KV", "debit": 0, "credit": 15000.5}
        ]})");
    auto formatter = [](const QJsonValue &v) { return SalesRecords::formatCurrency(v); };
    // Counted before the popup opens, so that the comparison at the end also covers requests made
    // while opening.
    const qsizetype requestsBefore = m_env->server.requests().size();
    QCoro::Task<> task = showExcessCashDetailsPopup(m_window.get(), m_env->ctx, entry, formatter);
    auto *popup = m_window->findChild<ExcessCashDetailsPopup *>();
    QVERIFY(popup && popup->isVisible());
    QCOMPARE(popup->amountLabel()->text(), QStringLiteral("UGX 15,000.50"));
    QCOMPARE(popup->findChild<QLabel *>(QStringLiteral("excessDetailsTitle"))->text(),
             QStringLiteral("ACC-JV-2026-00011"));
    QCOMPARE(popup->infoValue(QStringLiteral("Journal Entry"))->text(), QStringLiteral("ACC-JV-2026-00011"));
    // The stored value is "Main - NS"; the part from the dash on is left out of the display.
    QCOMPARE(popup->infoValue(QStringLiteral("Cost Center"))->text(), QStringLiteral("Main"));
    QCOMPARE(popup->infoValue(QStringLiteral("Posted By"))->text(), QStringLiteral("demo@nuvex.test"));
    QCOMPARE(popup->infoValue(QStringLiteral("Posting Date"))->text(), QStringLiteral("05 Jan 2026"));

    const QList<QWidget *> cards = popup->accountCards();
    QCOMPARE(cards.size(), 2);
    // Returns a marker when a card has no such label, which tells a row that was left out from one
    // that is empty and avoids using a null pointer.
    auto text = [](QWidget *card, const char *name) {
        auto *l = card->findChild<QLabel *>(QString::fromLatin1(name));
        return l ? l->text() : QStringLiteral("<none>");
    };
    // The first row has debit 15000.5 and credit 0, the second the reverse, and both cards show
    // the side that is not zero.
    QCOMPARE(text(cards[0], "amount"), QStringLiteral("UGX 15,000.50"));
    QCOMPARE(text(cards[0], "currency"), QStringLiteral("Currency: UGX"));
    QCOMPARE(text(cards[1], "amount"), QStringLiteral("UGX 15,000.50")); // the credit leg, in red
    // A missing opposite account is shown as "N/A", whereas a missing currency drops its label
    // altogether.
    QCOMPARE(text(cards[1], "against"), QStringLiteral("N/A"));
    QCOMPARE(text(cards[1], "currency"), QStringLiteral("<none>"));
    // Debit and credit show the same amount, so the text colour is what sets the two cards apart
    // here.
    QCOMPARE(cards[0]->findChild<QLabel *>(QStringLiteral("amount"))->palette().color(QPalette::WindowText),
             QColor(0x2E, 0x7D, 0x32));
    QCOMPARE(cards[1]->findChild<QLabel *>(QStringLiteral("amount"))->palette().color(QPalette::WindowText),
             QColor(0xE5, 0x39, 0x35));
    QTRY_COMPARE(popup->card()->width(), 620);

    QTest::mouseClick(popup->doneButton(), Qt::LeftButton);
    QTRY_VERIFY(task.isReady());
    QCOMPARE(m_env->server.requests().size(), requestsBefore); // no call of its own
    QVERIFY(m_env->notifier.shown().isEmpty());
}

void TestExcessCashDialogs::detailsPopupWithoutAccountRows()
{
    m_window->resize(400, 600);
    // A malformed entry: no name or date, an amount that is not a number, and accounts as an
    // object keyed by "x" where the popup shows rows only for a list.
    const QJsonObject entry = parse(R"({"owner": "", "amount": "abc",
        "accounts": {"x": {"account": "Sales", "cost_center": "Branch A"}}})");
    QCoro::Task<> task = showExcessCashDetailsPopup(m_window.get(), m_env->ctx, entry,
                                                    [](const QJsonValue &v) { return SalesRecords::formatCurrency(v); });
    auto *popup = m_window->findChild<ExcessCashDetailsPopup *>();
    QVERIFY(popup);
    QVERIFY(popup->accountCards().isEmpty());
    // The whole section is missing, not just its cards, so no empty heading is left behind.
    QVERIFY(!popup->findChild<QWidget *>(QStringLiteral("ExcessDetailsAccounts")));
    // "abc" cannot be read as a number and is shown as zero.
    QCOMPARE(popup->amountLabel()->text(), QStringLiteral("UGX 0"));
    QCOMPARE(popup->findChild<QLabel *>(QStringLiteral("excessDetailsTitle"))->text(), QStringLiteral("Excess Cash"));
    QCOMPARE(popup->infoValue(QStringLiteral("Journal Entry"))->text(), QStringLiteral("N/A"));
    // Taken from the account under "x", as the entry has no cost center of its own: accounts in
    // this form give no cards but are still searched.
    QCOMPARE(popup->infoValue(QStringLiteral("Cost Center"))->text(), QStringLiteral("Branch A"));
    // The owner is present but empty and stays blank, while the missing date below becomes "N/A".
    QCOMPARE(popup->infoValue(QStringLiteral("Posted By"))->text(), QString());
    QCOMPARE(popup->infoValue(QStringLiteral("Posting Date"))->text(), QStringLiteral("N/A"));
    // The window is 400 wide and the card takes 400 - 40 = 360, against 620 in the wide window of
    // the previous test.
    QTRY_COMPARE(popup->card()->width(), 360); // after the opening zoom
    // The other popup test closes with the done button; the one in the header must end the task as
    // well.
    QTest::mouseClick(popup->headerCloseButton(), Qt::LeftButton);
    QTRY_VERIFY(task.isReady());
}

QTEST_MAIN(TestExcessCashDialogs)
#include "tst_ExcessCashDialogs.moc"
