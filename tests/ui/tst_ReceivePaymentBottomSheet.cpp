/*
 * Works the payment sheet as a cashier would, with key presses and clicks against a fake server,
 * and checks both what is shown and which requests were sent. init() gives each test a signed-in
 * environment and a window; open() then starts the sheet's coroutine, keeps it in m_task and waits
 * for the customers and payment modes. The payment tests choose a customer next, because the
 * payment panel stays hidden until then. A test that sees the sheet close awaits the task and
 * empties m_task; otherwise cleanup() closes the sheet before the window and the environment go.
 */
#include "SampleCustomers.h"
#include "ShellTestEnv.h"
#include "ui/sales/ReceivePaymentBottomSheet.h"
#include "ui/sales/ReceivePaymentDialogs.h"
#include "ui/widgets/ReferenceDateDialog.h"
#include "core/sales/ReceivePaymentService.h"
#include "ui/widgets/BarrierDialog.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDeadlineTimer>
#include <QDialog>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>
#include <qcorotask.h>

namespace {
// Searches by object name through all levels below the parent. A missing widget gives null, and
// the warning names it in the test log.
template <typename T>
T *child(QWidget *parent, const char *name)
{
    T *w = parent->findChild<T *>(QString::fromLatin1(name));
    if (!w)
        qWarning("no child %s", name);
    return w;
}

// Waits until a visible widget of the wanted type and object name exists, or returns null when the
// time is up. The search covers all widgets of the application, so the caller needs no parent to
// start from.
template <typename T>
T *waitForDialog(const char *name, int timeoutMs = 3000)
{
    T *found = nullptr;
    // The event loop runs between the tries, which is what lets the dialog appear. The returned
    // flag is not needed, as a null pointer says the same.
    [[maybe_unused]] const bool shown = QTest::qWaitFor(
        [&] {
            // Fetched anew on each try, because widgets come and go while the loop runs.
            const auto all = QApplication::allWidgets();
            for (QWidget *w : all)
                if (auto *d = qobject_cast<T *>(w); d && d->isVisible() && d->objectName() == QLatin1String(name))
                    found = d;
            return found != nullptr;
        },
        timeoutMs);
    return found;
}

// An error line under a field: the visible red label that follows it.
QStringList visibleErrors(QWidget *sheet)
{
    // The result follows the order of the list below and not the order on screen, so tests can
    // compare it with a fixed list. A label with the right text that is hidden does not count.
    QStringList out;
    for (const QString &text : {QStringLiteral("Please select a payment mode"), QStringLiteral("Please enter an amount"),
                                QStringLiteral("Please enter a valid amount"), QStringLiteral("Please enter a reference number"),
                                QStringLiteral("Please select a reference date")}) {
        const auto labels = sheet->findChildren<QLabel *>();
        for (QLabel *l : labels)
            if (l->text() == text && l->isVisible())
                out << text;
    }
    return out;
}
} // namespace

class TestReceivePaymentBottomSheet : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void opensWideWithListsAndToday();
    void chooseCustomerAndPostBankTransfer();
    void clearingKeepsTheLastMatches();
    void createCustomerFromTheSearch();
    void failedPaymentKeepsTheSheet();
    void failedModesLeaveNoChoice();
    void anAmountThatIsNoneSaysWhyAndIsNotSent_data();
    void anAmountThatIsNoneSaysWhyAndIsNotSent();

private:
    void open();
    void chooseFirstMatch(const QString &search);

    std::unique_ptr<ShellTestEnv> m_env;
    std::unique_ptr<QWidget> m_window;
    // Holds a value only from the opening of the sheet until a test or cleanup() has finished with
    // it; cleanup() takes an empty one to mean that nothing is open.
    std::optional<QCoro::Task<>> m_task;
    // This pointer and the next turn null when the sheet is deleted, so cleanup() can test them
    // even after the sheet has closed by itself.
    QPointer<BarrierDialog> m_dialog;
    QPointer<ReceivePaymentBottomSheet> m_sheet;
};

void TestReceivePaymentBottomSheet::init()
{
    // New for each test and each data row, so requests, messages and replaced server answers do
    // not carry over.
    m_env = std::make_unique<ShellTestEnv>();
    m_env->signIn(QStringLiteral("cashier"));
    m_window = std::make_unique<QWidget>();
    // The sheet is expected to be as wide as this window.
    m_window->resize(1200, 900);
    m_window->show();
    // Visibility checks and clicks need a window that is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestReceivePaymentBottomSheet::cleanup()
{
    // Close the sheet and whatever it opened, but never wait forever: a check
    // that failed may have left the sheet unable to close.
    QDeadlineTimer deadline(10000);
    // Closing is tried again on each turn, because the sheet refuses to close while a payment is
    // under way. It ends when the coroutine is done or the deadline has passed.
    while (m_task && !m_task->isReady() && !deadline.hasExpired()) {
        // Dialogs opened from the sheet are rejected first and the sheet itself after them.
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible() && d != m_dialog)
                d->reject();
        }
        if (m_dialog)
            m_dialog->reject();
        // Lets the coroutine go on and pending answers arrive; without it the state would not
        // change between turns.
        QTest::qWait(20);
    }
    if (m_task && !m_task->isReady()) {
        // Destroying a suspended wait would resume nothing; leave it to the process end.
        new QCoro::Task<>(std::move(*m_task));
        // Moving out of an optional does not empty it. The window and the environment are then let
        // go without being destroyed, since the suspended coroutine may still use them.
        m_task.reset();
        (void)m_window.release();
        (void)m_env.release();
        QFAIL("The sheet did not close within 10 s");
    }
    m_task.reset();
    m_window.reset();
    // Carries out the deletions still waiting from deleteLater() while the environment exists,
    // because the widgets concerned were built on it. That is why m_env goes last.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_env.reset();
}

void TestReceivePaymentBottomSheet::open()
{
    // The coroutine runs until its first wait, and holding it in m_task keeps it alive while the
    // test works the sheet.
    m_task.emplace(showReceivePaymentBottomSheet(m_window.get(), m_env->ctx));
    m_dialog = waitForDialog<BarrierDialog>("ReceivePaymentSheetDialog");
    QVERIFY(m_dialog);
    m_sheet = m_dialog->findChild<ReceivePaymentBottomSheet *>();
    QVERIFY(m_sheet);
    // Both lists come from the server after the sheet is up. Tests count on the full 240 sample
    // customers and on a payment mode being there, so neither may still be loading.
    QVERIFY(QTest::qWaitFor([&] {
        return m_sheet->service().customers().size() == 240 && !m_sheet->service().paymentOptions().isEmpty();
    }, 5000));
}

// Types a search, clicks the first row and checks that the choice took: the name appears as the
// selected customer, replaces the typed text in the field, and the list is hidden.
void TestReceivePaymentBottomSheet::chooseFirstMatch(const QString &search)
{
    auto *field = child<QLineEdit>(m_sheet, "CustomerSearch");
    QTest::keyClicks(field, search);
    auto *list = child<QListView>(m_sheet, "CustomerList");
    QVERIFY(list->isVisible());
    QVERIFY(list->model()->rowCount() > 0);
    const QModelIndex first = list->model()->index(0, 0);
    // Read before the click, since choosing changes the field and hides the list.
    const QString name = first.data().toString();
    // An item view takes its mouse events on the viewport, and visualRect() is given in the
    // viewport's coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(first).center());
    QCOMPARE(child<QLabel>(m_sheet, "SelectedCustomerName")->text(), name);
    QCOMPARE(field->text(), name);
    QVERIFY(!list->isVisible());
}

void TestReceivePaymentBottomSheet::opensWideWithListsAndToday()
{
    open();
    QCOMPARE(m_dialog->card()->width(), m_window->width());
    auto *list = child<QListView>(m_sheet, "CustomerList");
    QCOMPARE(list->model()->rowCount(), 240);
    QCOMPARE(list->height(), 150);
    // Only the first 1000 and no search text: one request, no paging.
    const QList<FakeRequest> reqs = m_env->server.requestsTo(QStringLiteral("customer.get_customer_details"));
    QCOMPARE(reqs.size(), 1);
    QCOMPARE(reqs.constFirst().rawQuery, QStringLiteral("limit=1000&offset=0"));
    QCOMPARE(child<QComboBox>(m_sheet, "PaymentModeCombo")->currentText(), QStringLiteral("Cash"));
    QCOMPARE(child<QLineEdit>(m_sheet, "PostingDateField")->text(), QStringLiteral("2026-01-15"));
    // Payment fields wait for a customer, and the create link waits for a search without matches;
    // a freshly opened sheet has neither.
    QVERIFY(!child<QWidget>(m_sheet, "ReceivePaymentPanel")->isVisible());
    QVERIFY(!child<QWidget>(m_sheet, "CreateCustomerLink")->isVisible());
    // The close button ends the sheet without a payment.
    QTest::mouseClick(child<QToolButton>(m_sheet, "ReceivePaymentClose"), Qt::LeftButton);
    // Returns once the sheet's coroutine has ended, which proves that the close button finished
    // it.
    QCoro::waitFor(std::move(*m_task));
    // The task has been moved away, so the optional is emptied to keep cleanup() from asking it
    // for its state.
    m_task.reset();
    QCOMPARE(m_env->server.requestsTo(QStringLiteral("payment_entry.recieve_payment")).size(), 0);
}

void TestReceivePaymentBottomSheet::chooseCustomerAndPostBankTransfer()
{
    open();
    chooseFirstMatch(QStringLiteral("NAKATO g"));
    // Copied now, because the sheet and its service are gone by the time the request is checked.
    const QString party = m_sheet->service().selectedCustomer()->name;
    QVERIFY(child<QWidget>(m_sheet, "ReceivePaymentPanel")->isVisible());
    QVERIFY(!child<QWidget>(m_sheet, "ReferencePanel")->isVisible());

    auto *combo = child<QComboBox>(m_sheet, "PaymentModeCombo");
    const int bank = combo->findText(QStringLiteral("Bank Transfer"));
    QVERIFY(bank >= 0);
    combo->setCurrentIndex(bank);
    // Qt sends activated() only when a person picks an entry, not for setCurrentIndex(), so the
    // test sends it itself to set off what a real choice would.
    Q_EMIT combo->activated(bank);
    QVERIFY(child<QWidget>(m_sheet, "ReferencePanel")->isVisible());

    // Nothing typed: the messages show under their fields and nothing is sent.
    auto *confirm = child<QPushButton>(m_sheet, "ConfirmPaymentButton");
    QTest::mouseClick(confirm, Qt::LeftButton);
    // No complaint about the payment mode, since one is chosen. The three others come in the order
    // used by visibleErrors().
    QTRY_COMPARE(visibleErrors(m_sheet), (QStringList{"Please enter an amount", "Please enter a reference number",
                                                      "Please select a reference date"}));
    QCOMPARE(m_env->server.requestsTo(QStringLiteral("payment_entry.recieve_payment")).size(), 0);

    QTest::keyClicks(child<QLineEdit>(m_sheet, "AmountField"), QStringLiteral("2500"));
    QTest::keyClicks(child<QLineEdit>(m_sheet, "ReferenceNoField"), QStringLiteral("TX-778"));
    // Pressed once the sheet has been laid out with it, where the cashier sees it.
    auto *calendar = child<QToolButton>(m_sheet, "ReferenceDateButton");
    QTRY_VERIFY(!calendar->visibleRegion().isEmpty());
    QTest::mouseClick(calendar, Qt::LeftButton);
    auto *picker = waitForDialog<ReferenceDateDialog>("ReferenceDateDialog");
    QVERIFY(picker);
    // The picker opens on the test's current day. Another day is chosen below, so the field can
    // only show the 10th if the choice was taken over.
    QCOMPARE(picker->calendar()->selectedDate(), QDate(2026, 1, 15));
    QCOMPARE(picker->calendar()->minimumDate(), QDate(2000, 1, 1));
    QCOMPARE(picker->calendar()->maximumDate(), QDate(2100, 1, 1));
    picker->calendar()->setSelectedDate(QDate(2026, 1, 10));
    // Marking a day is not enough; this button hands it to the sheet.
    QTest::mouseClick(child<QPushButton>(picker, "ReferenceDateSelect"), Qt::LeftButton);
    QTRY_COMPARE(child<QLineEdit>(m_sheet, "ReferenceDateField")->text(), QStringLiteral("2026-01-10"));

    QTest::mouseClick(confirm, Qt::LeftButton);
    // The sheet closes after the payment is recorded.
    QCoro::waitFor(std::move(*m_task));
    m_task.reset();
    const QList<FakeRequest> posts = m_env->server.requestsTo(QStringLiteral("payment_entry.recieve_payment"));
    QCOMPARE(posts.size(), 1);
    const QJsonObject body = posts.constFirst().json();
    QCOMPARE(body.value("party").toString(), party);
    QCOMPARE(body.value("mode_of_payment").toString(), QStringLiteral("Bank Transfer"));
    QCOMPARE(body.value("paid_amount").toDouble(), 2500.0);
    // The reference number is looked for inside the remarks, as part of a longer text.
    QVERIFY(body.value("remarks").toString().contains(QStringLiteral("TX-778")));
    // Looks into the backend's own customer data, so the payment is shown to be booked and not
    // merely sent.
    const SampleCustomer *c = sampleCustomers(*m_env->backend).find(party);
    QCOMPARE(c->payments.constLast().paidAmount, 2500.0);
    QCOMPARE(m_env->notifier.shown().size(), 1);
    QVERIFY(!m_env->notifier.shown().constFirst().options.isError);
}

void TestReceivePaymentBottomSheet::clearingKeepsTheLastMatches()
{
    open();
    chooseFirstMatch(QStringLiteral("okello"));
    const qsizetype matches = m_sheet->service().filteredCustomers().size();
    // The count must be more than one row and less than all 240. Otherwise the comparison after
    // clearing could not tell kept matches from the single choice or from the full list.
    QVERIFY(matches > 1 && matches < 240);
    // The chosen customer's row has just shown: its button is clicked once
    // it is laid out, as a person sees it.
    auto *clear = child<QToolButton>(m_sheet, "ClearCustomer");
    QTRY_VERIFY(clear->isVisible() && !clear->size().isEmpty());
    QTest::mouseClick(clear, Qt::LeftButton);
    QVERIFY(!m_sheet->service().selectedCustomer());
    QCOMPARE(child<QLineEdit>(m_sheet, "CustomerSearch")->text(), QString());
    auto *list = child<QListView>(m_sheet, "CustomerList");
    QVERIFY(list->isVisible());
    // The search text is empty now, yet the list keeps the matches of the last search and does not
    // go back to all customers.
    QCOMPARE(list->model()->rowCount(), matches);
    QVERIFY(!child<QWidget>(m_sheet, "ReceivePaymentPanel")->isVisible());
}

void TestReceivePaymentBottomSheet::createCustomerFromTheSearch()
{
    open();
    auto *search = child<QLineEdit>(m_sheet, "CustomerSearch");
    // No sample customer has this name, so the list gives way to the link for creating one.
    QTest::keyClicks(search, QStringLiteral("Zawadi Traders"));
    auto *link = child<QPushButton>(m_sheet, "CreateCustomerLink");
    QVERIFY(link->isVisible());
    QVERIFY(!child<QListView>(m_sheet, "CustomerList")->isVisible());
    QTest::mouseClick(link, Qt::LeftButton);
    // The sheet deletes this dialog when it is done, so the test needs a pointer that notices.
    QPointer<CreateCustomerDialog> dialog = waitForDialog<CreateCustomerDialog>("CreateCustomerDialog");
    QVERIFY(dialog);

    QTest::keyClicks(dialog->nameField(), QStringLiteral("Zawadi Traders"));
    // With the number still empty, the press gives a message and leaves the dialog open.
    QTest::mouseClick(dialog->createButton(), Qt::LeftButton);
    QCOMPARE(m_env->notifier.messages(), QStringList{"Name and Number are required."});
    QVERIFY(dialog->isVisible());

    QTest::keyClicks(dialog->numberField(), QStringLiteral("0700123456"));
    QTest::mouseClick(dialog->createButton(), Qt::LeftButton);
    // Closed once the customer exists (and deleted by the sheet).
    QTRY_VERIFY(!dialog || !dialog->isVisible());
    QCOMPARE(m_env->notifier.messages().constLast(), QStringLiteral("Customer created successfully!"));
    const QList<FakeRequest> creates = m_env->server.requestsTo(QStringLiteral("customer.create_customer"));
    QCOMPARE(creates.size(), 1);
    // The key has to be present with a null value: for an absent key value() gives undefined, and
    // isNull() is false for that.
    QVERIFY(creates.constFirst().json().value("email_id").isNull());

    // The whole list is shown again (with the newcomer), nothing is selected
    // and the create link is gone although the search text stays.
    auto *list = child<QListView>(m_sheet, "CustomerList");
    // The 240 samples plus the new customer. The list is no longer narrowed, even though the
    // search text would match just one name.
    QTRY_COMPARE(list->model()->rowCount(), 241);
    QVERIFY(list->isVisible());
    QVERIFY(!link->isVisible());
    QCOMPARE(search->text(), QStringLiteral("Zawadi Traders"));
    QVERIFY(!m_sheet->service().selectedCustomer());
}

void TestReceivePaymentBottomSheet::failedPaymentKeepsTheSheet()
{
    // Set before the sheet opens. The delay of 150 ms keeps the payment pending long enough for
    // the checks on the busy button and on closing.
    m_env->server.onMethod("POST", QStringLiteral("payment_entry.recieve_payment"), [](const FakeRequest &) {
        // The server's own refusal: its error, in its JSON.
        return FakeResponse::json(
                   QJsonObject{{"exception", "frappe.exceptions.ValidationError: Payment could not be booked"}}, 500)
            .after(150);
    });
    open();
    chooseFirstMatch(QStringLiteral("atim"));
    QTest::keyClicks(child<QLineEdit>(m_sheet, "AmountField"), QStringLiteral("1200"));
    auto *confirm = child<QPushButton>(m_sheet, "ConfirmPaymentButton");
    QTest::mouseClick(confirm, Qt::LeftButton);
    // While it runs the button shows the progress mark, and presses are ignored.
    QVERIFY(confirm->text().isEmpty());
    QVERIFY(child<QWidget>(m_sheet, "PaymentSpinner")->isVisible());
    QTest::mouseClick(confirm, Qt::LeftButton);
    // Nor can the sheet be closed before the answer is known.
    QTest::mouseClick(child<QToolButton>(m_sheet, "ReceivePaymentClose"), Qt::LeftButton);
    QTest::keyClick(m_dialog, Qt::Key_Escape);
    QVERIFY(m_dialog->isVisible());
    // Only the part after the exception's class name reaches the message, behind the prefixes
    // added on the way.
    QTRY_COMPARE(m_env->notifier.messages(),
                 QStringList{"Error processing payment: Exception: Failed to process payment: Payment could not be booked"});
    // The button was pressed twice, but the second press fell into the running payment and sent
    // nothing.
    QCOMPARE(m_env->server.requestsTo(QStringLiteral("payment_entry.recieve_payment")).size(), 1);
    QVERIFY(m_dialog && m_dialog->isVisible());
    // The button has its text back, and the amount and customer are still there, so the cashier
    // can try again without typing.
    QCOMPARE(confirm->text(), QStringLiteral("Confirm Payment"));
    QCOMPARE(child<QLineEdit>(m_sheet, "AmountField")->text(), QStringLiteral("1200"));
    QVERIFY(m_sheet->service().selectedCustomer());
}

void TestReceivePaymentBottomSheet::failedModesLeaveNoChoice()
{
    m_env->server.onMethod("GET", QStringLiteral("payment_entry.mode_of_payment"), [](const FakeRequest &) {
        return FakeResponse::raw("{}", "application/json", 417);
    });
    // open() cannot be used here: it waits for a payment mode, and with this server answer none
    // arrives.
    m_task.emplace(showReceivePaymentBottomSheet(m_window.get(), m_env->ctx));
    m_dialog = waitForDialog<BarrierDialog>("ReceivePaymentSheetDialog");
    QVERIFY(m_dialog);
    m_sheet = m_dialog->findChild<ReceivePaymentBottomSheet *>();
    QTRY_VERIFY(m_env->notifier.messages().contains(
        QStringLiteral("Error fetching payment options: Exception: Failed to load payment options: 417")));
    // The customers load in spite of the failed modes, so the sheet can still be used up to the
    // payment.
    QTRY_COMPARE(m_sheet->service().customers().size(), 240);
    chooseFirstMatch(QStringLiteral("kato"));
    auto *combo = child<QComboBox>(m_sheet, "PaymentModeCombo");
    QCOMPARE(combo->count(), 0);
    QTest::keyClicks(child<QLineEdit>(m_sheet, "AmountField"), QStringLiteral("abc"));
    QTest::mouseClick(child<QPushButton>(m_sheet, "ConfirmPaymentButton"), Qt::LeftButton);
    // The text "abc" is not empty, so the message asks for a valid amount rather than for an
    // amount.
    QTRY_COMPARE(visibleErrors(m_sheet), (QStringList{"Please select a payment mode", "Please enter a valid amount"}));
    QCOMPARE(m_env->server.requestsTo(QStringLiteral("payment_entry.recieve_payment")).size(), 0);
}

void TestReceivePaymentBottomSheet::anAmountThatIsNoneSaysWhyAndIsNotSent_data()
{
    QTest::addColumn<QString>("typed");
    // Differs by row, while the message after pressing the button is the same for all of them.
    QTest::addColumn<QString>("reason"); // said beside the field as it is typed

    QTest::newRow("exponent") << "1e3" << "Not a plain number";
    QTest::newRow("thousands comma") << "2,500" << "Not a plain number";
    QTest::newRow("letters") << "abc" << "Not a plain number";
    // Read as a number but refused for its value, so it gets another reason than the texts that
    // are no plain number.
    QTest::newRow("sign") << "-5" << "Must be above 0";
    // 2500 would be posted, not what the field shows.
    QTest::newRow("too many digits") << "2500.000000000000001" << "Too many digits";
}

// The amount field keeps every keystroke; a text that is no amount says why
// beside it as it is typed, and no payment is sent on it.
void TestReceivePaymentBottomSheet::anAmountThatIsNoneSaysWhyAndIsNotSent()
{
    QFETCH(QString, typed);
    QFETCH(QString, reason);
    open();
    chooseFirstMatch(QStringLiteral("kato"));
    auto *amount = child<QLineEdit>(m_sheet, "AmountField");
    QTest::keyClicks(amount, typed);
    // The field must not drop or change characters; otherwise the cashier would see something
    // other than what was typed.
    QCOMPARE(amount->text(), typed);
    auto *why = m_sheet->findChild<QLabel *>(QStringLiteral("AmountReason"));
    QVERIFY(why);
    QVERIFY(why->isVisible());
    QCOMPARE(why->text(), reason);
    QTest::mouseClick(child<QPushButton>(m_sheet, "ConfirmPaymentButton"), Qt::LeftButton);
    // The press adds the general message under the field, on top of the reason shown while typing,
    // and the amount is left as typed.
    QTRY_COMPARE(visibleErrors(m_sheet), QStringList{"Please enter a valid amount"});
    QCOMPARE(m_env->server.requestsTo(QStringLiteral("payment_entry.recieve_payment")).size(), 0);
    QCOMPARE(amount->text(), typed);
    // Mended, the reason goes.
    amount->selectAll();
    // Typing over the selection replaces the whole text, so the field ends up with just 2500, a
    // valid amount.
    QTest::keyClicks(amount, QStringLiteral("2500"));
    QVERIFY(!why->isVisible());
}

QTEST_MAIN(TestReceivePaymentBottomSheet)
#include "tst_ReceivePaymentBottomSheet.moc"
