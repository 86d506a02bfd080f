/*
 * Opens the checkout popup over a bare window, with a sample server and a hand-moved clock behind
 * it, and works it as a cashier would. init() builds the environment and window, signIn() sets the
 * user whose role and address the popup goes by, and a Checkout then starts the popup and keeps
 * what it hands back: the completion's values and the final result. The tests type, click and
 * scroll, then read the labels, the confirm button and the receipt preview. Results arrive through
 * a coroutine, so they are polled for while the event loop runs.
 */
#include "TestDisplays.h"
#include "SampleOtp.h"
#include "ShellTestEnv.h"
#include "ui/pos/CheckoutPopup.h"
#include "ui/pos/CheckoutSections.h"
#include "ui/pos/PaymentLineRow.h"
#include "ui/pos/ReceiptPreviewView.h"
#include "ui/otp/OTPVerificationPage.h"
#include "core/otp/OtpService.h"
#include "ui/widgets/MoreBelowHint.h"
#include "ui/widgets/PostingDatePicker.h"
#include "ui/widgets/WheelGuard.h"
#include "ui/app/MainWindow.h"
#include "ui/style/AppStyle.h"
#include "ui/style/ShellStyle.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

// Thirteen digits, of which the popup's badge shows the last eight: 11000123.
const QString kInvoiceId = QStringLiteral("1770111000123");
const QString kDemoUser = QString::fromLatin1(SampleBackend::kDemoUser);

// A task that is done at once: the checkout awaits its completion callback, and nothing here needs
// time.
QCoro::Task<> finished()
{
    co_return;
}

// What one call of the completion callback was given. Checkout fills it by position, so the order
// of the fields must match the callback's arguments.
struct Completion
{
    double paidAmount = 0;
    QString invoiceId;
    QList<PaymentEntry> entries;
    QDateTime date;
    QString remarks;
    std::optional<QString> salesPerson;
};

// One checkout as the POS screen runs it, keeping what it hands back.
struct Checkout
{
    // A list, so that a completion that ran twice, or ran on a cancelled sale, shows up.
    QList<Completion> completions;
    // Two levels: empty while the popup is open, set but holding nothing when it was closed
    // without a sale, and holding a result after a confirmed one.
    std::optional<std::optional<CheckoutResult>> outcome; // set once showCheckoutPopup has finished
    // Turns null by itself when the popup is deleted, so it can be asked at any time.
    QPointer<CheckoutPopup> popup;

    Checkout(AppContext &ctx, QWidget *window, CheckoutRequest request)
    {
        // The callback keeps this object's address, so a Checkout must stay where it is until the
        // popup has finished.
        OnCheckout onCheckout = [this](double paid, QString id, QList<PaymentEntry> entries, QDateTime date,
                                       QString remarks, std::optional<QString> person) {
            completions.append(Completion{paid, id, entries, date, remarks, person});
            return finished();
        };
        // The returned task is not kept: a QCoro task starts at once and runs on without its
        // handle. It runs up to its first wait, so the popup can be looked up on the next line.
        run(ctx, window, std::move(request), std::move(onCheckout));
        popup = window->findChild<CheckoutPopup *>();
    }

    // A test that stops early still lets the checkout finish before its
    // results go away.
    ~Checkout()
    {
        // Only a popup that is still open needs closing; after a finished checkout the loop below
        // ends at once.
        if (popup && !outcome)
            popup->reject();
        QElapsedTimer t;
        t.start();
        // run() writes into this object when it resumes, so the destructor turns the event loop
        // until that has happened. The limit of 5 seconds keeps a stuck popup from hanging the
        // whole run.
        while (!outcome && t.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    // The request and the callback are taken by value and live in the coroutine; the context and
    // the window are only referred to and must outlast it.
    QCoro::Task<> run(AppContext &ctx, QWidget *window, CheckoutRequest request, OnCheckout onCheckout)
    {
        std::optional<CheckoutResult> r =
            co_await showCheckoutPopup(ctx, window, std::move(request), std::move(onCheckout));
        // Also sets the outer optional when the inner one is empty, which is how a closed popup
        // differs from one still open.
        outcome = r;
    }
};

// A sale of one line, two units at half the total each. With the default customer's name passed in
// it becomes a walk-in sale, which has stricter payment rules.
CheckoutRequest sale(double total, const QString &customerName = QStringLiteral("Acme Ltd"))
{
    CheckoutRequest a;
    a.totalAmount = total;
    a.invoiceId = kInvoiceId;
    // Cash comes first and is therefore the mode offered at the start. Two modes also mean at most
    // two payment lines.
    a.modesOfPayment = {QStringLiteral("Cash"), QStringLiteral("Mobile Money")};
    QJsonObject customer;
    customer.insert(QStringLiteral("customer_name"), customerName);
    customer.insert(QStringLiteral("name"), QStringLiteral("CUST-0007"));
    a.customer = CustomerRecord::fromJson(customer);
    a.customerName = customerName;
    // Compared with the customer's name: when the two are equal, the sale must be paid in full and
    // cannot go on credit.
    a.defaultCustomer = QStringLiteral("Walk-in Customer");
    a.userEmail = kDemoUser;
    a.employeeName = QString::fromLatin1(SampleBackend::kDemoFullName);
    CheckoutLine line;
    // Carries tags and an entity on purpose; the preview has to show it as "Sugar & Co".
    line.name = QStringLiteral("<b>Sugar</b> &amp; Co");
    line.itemCode = QStringLiteral("SUG-1");
    line.quantity = 2;
    line.price = total / 2;
    line.uom = QStringLiteral("Kg");
    line.totalPrice = total;
    a.cartItems = {line};
    return a;
}

// Replaces the text by key presses, so the field reports each change as it would for a person. An
// empty text leaves the field empty, which the "emptied" row uses.
void typeInto(QLineEdit *field, const QString &text)
{
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

} // namespace

class TestCheckoutPopup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs before each data row as well as each test, so a row never sees the window or sign-in of
    // the one before.
    void init();
    void cleanup();

    void twoPaymentLinesConfirmed();
    void changeIsShownComingOffTheCash_data();
    void changeIsShownComingOffTheCash();
    void amountThatIsNotANumberIsNamed_data();
    void amountThatIsNotANumberIsNamed();
    void closingYieldsNothing_data();
    void closingYieldsNothing();
    void dateLockedUntilVerifiedThenBackdated();
    void unverifiedCodeKeepsTheDateLocked();
    void noEmailOpensNoCodePage();
    void salesPersonSectionByRole_data();
    void salesPersonSectionByRole();
    void defaultCustomerMustPayInFull();
    void creditSaleConfirmsWithoutPayment();
    void previewBadgeSaysWhatThePaymentsCover_data();
    void previewBadgeSaysWhatThePaymentsCover();
    void widthFollowsTheWindow();
    void shortWindowScrollsAndKeepsChoices();
    void choosingThenScrollingKeepsTheChoice();
    void previewAmountsAreNeverCut_data();
    void previewAmountsAreNeverCut();
    void previewFiguresStayWhole_data();
    void previewFiguresStayWhole();
    // Last: it installs the application's sheet, as the program does.
    void dropDownsDrawTheirMarkInsideTheField_data();
    void dropDownsDrawTheirMarkInsideTheField();

private:
    void signIn(const QString &userType, const QString &user = kDemoUser,
                const QString &costCenter = QStringLiteral("Main - NS"));

    // Declared before the window, so the window is also destroyed first when the test object
    // itself goes.
    std::unique_ptr<ShellTestEnv> m_env;
    std::unique_ptr<QWidget> m_window;
};

void TestCheckoutPopup::init()
{
    // The clock stands at this moment until a test moves it; later checks spell out its weekday,
    // date and time.
    m_env = std::make_unique<ShellTestEnv>(QDateTime(QDate(2026, 2, 3), QTime(9, 30)));
    m_window = std::make_unique<QWidget>();
    // The popup takes its width from the window, so the tests that measure it set a size of their
    // own.
    m_window->resize(1600, 900);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestCheckoutPopup::cleanup()
{
    // The window goes first, with any popup in it, since those widgets use the environment's
    // services.
    m_window.reset();
    // Widgets given to deleteLater() are deleted here at once; left queued, they could outlive the
    // environment freed on the next line.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_env.reset();
}

void TestCheckoutPopup::signIn(const QString &userType, const QString &user, const QString &costCenter)
{
    // The address is set before the tokens are stored.
    m_env->setServerAddress();
    SessionTokens t;
    t.apiKey = QString::fromLatin1(SampleBackend::kApiKey);
    t.apiSecret = QString::fromLatin1(SampleBackend::kApiSecret);
    t.sid = QString::fromLatin1(SampleBackend::kSessionId);
    t.fullName = QString::fromLatin1(SampleBackend::kDemoFullName);
    t.user = user;
    t.userType = userType;
    t.costCenter = costCenter;
    // Turns the event loop until the tokens are stored, so the test after it can go on without
    // waiting.
    QCoro::waitFor(m_env->auth->setTokens(t));
    // The users of the cost centre fill the sales person drop-down, so a sign-in that brought none
    // is reported here and not as an odd list later.
    QVERIFY(!m_env->auth->cachedUsers().isEmpty());
}

void TestCheckoutPopup::twoPaymentLinesConfirmed()
{
    signIn(QStringLiteral("Admin"));
    Checkout checkout(m_env->ctx, m_window.get(), sale(50000));
    CheckoutPopup *popup = checkout.popup;
    QVERIFY(popup);
    QVERIFY(popup->isVisible());
    QCOMPARE(popup->titleLabel()->text(), QStringLiteral("Process Checkout"));
    // The badge shows the end of the invoice number, while the result further down carries it
    // whole.
    QCOMPARE(popup->invoiceBadge()->text(), QStringLiteral("Invoice: 11000123"));
    QCOMPARE(popup->confirmButton()->text(), QStringLiteral("Submit Payment"));

    QList<PaymentLineRow *> rows = popup->paymentPart()->rows();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0]->modeCombo()->currentText(), QStringLiteral("Cash"));
    // The first line offers the whole total, so an ordinary cash sale needs no typing.
    QCOMPARE(rows[0]->amountField()->text(), QStringLiteral("50000"));
    QVERIFY(!rows[0]->referenceField()->isVisible());
    QVERIFY(popup->confirmButton()->isEnabled());
    // isHidden() asks for the widget's own state; isVisible() would also be false when only a
    // parent is not shown.
    QVERIFY(popup->paymentPart()->addButton()->isHidden()); // nothing outstanding

    // 50,000 less 30,000 leaves 20,000 outstanding, which brings the add button back.
    typeInto(rows[0]->amountField(), QStringLiteral("30000"));
    QCOMPARE(popup->paymentPart()->settlementLabel()->text(), QStringLiteral("Outstanding"));
    QCOMPARE(popup->paymentPart()->settlementAmount()->text(), QStringLiteral("UGX 20,000"));
    QVERIFY(!popup->paymentPart()->addButton()->isHidden());
    QTest::mouseClick(popup->paymentPart()->addButton(), Qt::LeftButton);

    // The list is fetched again, because the one read earlier does not contain the new line.
    rows = popup->paymentPart()->rows();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[1]->modeCombo()->currentText(), QStringLiteral("Mobile Money"));
    // A new line takes the next unused mode and exactly what is still outstanding.
    QCOMPARE(rows[1]->amountField()->text(), QStringLiteral("20000"));
    QVERIFY(rows[1]->referenceField()->isVisible());
    QVERIFY(rows[1]->referenceError()->isVisible());
    QCOMPARE(rows[1]->referenceError()->text(), QStringLiteral("Reference number is required for Mobile Money"));
    // The amounts already make up the total; only the missing reference holds the sale back.
    QVERIFY(!popup->confirmButton()->isEnabled());
    QVERIFY(popup->paymentPart()->addButton()->isHidden()); // as many lines as modes

    QTest::keyClicks(rows[1]->referenceField(), QStringLiteral("MM-4411"));
    QVERIFY(!rows[1]->referenceError()->isVisible());
    QVERIFY(popup->confirmButton()->isEnabled());
    QCOMPARE(popup->paymentPart()->settlementLabel()->text(), QStringLiteral("Fully Paid"));

    // The live preview follows, with the item name cleaned.
    const QStringList preview = popup->preview()->contentLines();
    // contentLines() gives each block of the preview as one string: its kind first, then its parts
    // with bars between them.
    QVERIFY(preview.contains(QStringLiteral("pair Payment Method: | Cash: UGX 30,000, Mobile Money: UGX 20,000")));
    QVERIFY(preview.contains(QStringLiteral("pair Reference: | MM-4411")));
    // The rate is the total over the quantity: 50,000 / 2 = 25,000.
    QVERIFY(preview.contains(QStringLiteral("row Sugar & Co / UOM: Kg  Rate: 25,000 / Qty: 2 | UGX 50,000")));

    // Server texts on labels are plain text throughout.
    for (QLabel *label : popup->findChildren<QLabel *>())
        QCOMPARE(label->textFormat(), Qt::PlainText);

    QTest::mouseClick(popup->confirmButton(), Qt::LeftButton);
    // The result comes through the coroutine, so the event loop has to run before it can be read.
    QTRY_VERIFY(checkout.outcome.has_value());
    // The line above proved that the checkout ended; this one proves that it ended with a sale.
    QVERIFY(checkout.outcome->has_value());
    const CheckoutResult r = **checkout.outcome;
    // The doubles are compared exactly, which is sound here because whole amounts of this size
    // have an exact form.
    QCOMPARE(r.paidAmount, 50000.0);
    QCOMPARE(r.paymentEntries.size(), 2);
    // Cash carries an empty reference; only the mobile money line brought one.
    QCOMPARE(r.paymentEntries[0], (PaymentEntry{QStringLiteral("Cash"), 30000.0, QString()}));
    QCOMPARE(r.paymentEntries[1], (PaymentEntry{QStringLiteral("Mobile Money"), 20000.0, QStringLiteral("MM-4411")}));
    QVERIFY(!r.isCreditSale);
    QCOMPARE(r.selectedCustomer.name, QStringLiteral("CUST-0007"));
    QCOMPARE(r.selectedCustomer.raw.value(QStringLiteral("customer_name")).toString(), QStringLiteral("Acme Ltd"));
    // No date was chosen, so the result has the clock's date and time of day; a day taken from the
    // picker has the time 00:00 instead.
    QCOMPARE(r.date, QDateTime(QDate(2026, 2, 3), QTime(9, 30)));
    // With no remarks typed, the invoice number stands alone as the remark.
    QCOMPARE(r.remarks, kInvoiceId);
    // Nobody was chosen in the drop-down, so the sale goes to the signed-in user.
    QCOMPARE(r.assignedSalesPerson, std::optional<QString>(kDemoUser));

    // The completion ran once, before the result came back, with the same values.
    QCOMPARE(checkout.completions.size(), 1);
    const Completion &c = checkout.completions.first();
    QCOMPARE(c.paidAmount, 50000.0);
    QCOMPARE(c.invoiceId, kInvoiceId);
    QCOMPARE(c.entries, r.paymentEntries);
    QCOMPARE(c.date, r.date);
    QCOMPARE(c.remarks, kInvoiceId);
    QCOMPARE(c.salesPerson, r.assignedSalesPerson);
    QTRY_VERIFY(checkout.popup.isNull());
}

// Change is handed back from the drawer: the preview's payment lines show what
// each mode is booked with, the cash line less the change.
void TestCheckoutPopup::changeIsShownComingOffTheCash_data()
{
    // Each row sells for 20,000. An empty "change" column means that the preview must have no
    // change line.
    QTest::addColumn<QString>("cash");
    QTest::addColumn<QString>("mobile");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("change");

    // 15,000 + 10,000 is 5,000 too much, so the cash is booked as 15,000 - 5,000 = 10,000.
    QTest::newRow("change less than the cash")
        << "15000" << "10000" << "Cash: UGX 10,000, Mobile Money: UGX 10,000" << "UGX 5,000";
    // 10,000 + 20,000 is 10,000 too much, which uses up the cash line: it is booked as 0 and not
    // left out.
    QTest::newRow("change as large as the cash")
        << "10000" << "20000" << "Cash: UGX 0, Mobile Money: UGX 20,000" << "UGX 10,000";
    // 10,000 is to be given back but only 5,000 came in cash. The cash falls to 0 and the other
    // 5,000 comes off the mobile money: 25,000 - 5,000 = 20,000.
    QTest::newRow("change beyond the cash") << "5000" << "25000" << "Cash: UGX 0, Mobile Money: UGX 20,000"
                                            << "UGX 10,000";
    QTest::newRow("no change: as typed") << "12000" << "8000" << "Cash: UGX 12,000, Mobile Money: UGX 8,000" << "";
}

void TestCheckoutPopup::changeIsShownComingOffTheCash()
{
    QFETCH(QString, cash);
    QFETCH(QString, mobile);
    QFETCH(QString, method);
    QFETCH(QString, change);

    signIn(QStringLiteral("Admin"));
    Checkout checkout(m_env->ctx, m_window.get(), sale(20000));
    CheckoutPopup *popup = checkout.popup;
    QVERIFY(popup);
    QList<PaymentLineRow *> rows = popup->paymentPart()->rows();
    // Nearly the whole total is left outstanding by this, since the add button stays hidden while
    // the offered cash covers the sale.
    typeInto(rows[0]->amountField(), QStringLiteral("1"));
    QTest::mouseClick(popup->paymentPart()->addButton(), Qt::LeftButton);
    rows = popup->paymentPart()->rows();
    QCOMPARE(rows.size(), 2);
    QTest::keyClicks(rows[1]->referenceField(), QStringLiteral("MM-4411"));
    // The final amounts go in only once both lines exist; typed earlier, the cash alone could have
    // hidden the add button.
    typeInto(rows[0]->amountField(), cash);
    typeInto(rows[1]->amountField(), mobile);

    const QStringList preview = popup->preview()->contentLines();
    QVERIFY2(preview.contains(QStringLiteral("pair Payment Method: | ") + method), qPrintable(preview.join(u'\n')));
    // "Paid" counts what was received, change included: 15,000 + 10,000 gives 25,000 for a sale of
    // 20,000. The English locale supplies the thousands commas.
    QVERIFY(preview.contains(QStringLiteral("pair Paid: | UGX ")
                             + QLocale(QLocale::English).toString(cash.toInt() + mobile.toInt())));
    if (change.isEmpty())
        QVERIFY(!preview.join(u'\n').contains(QStringLiteral("Change:")));
    else
        QVERIFY(preview.contains(QStringLiteral("pair Change: | ") + change));
    // The lines themselves stay as typed: what came in by each mode.
    QCOMPARE(rows[0]->amountField()->text(), cash);
    QCOMPARE(rows[1]->amountField()->text(), mobile);
}

// A typed exponent, separator or letter is shown as typed, framed in the
// error tone with a word under it, and keeps the sale from going through:
// it is never read as 0 or as some other amount.
void TestCheckoutPopup::amountThatIsNotANumberIsNamed_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("word");

    const QString notAnAmount = QStringLiteral("Not an amount: use digits, such as 100000 or 1500.50");
    // A number parser would read 5e4 as 50,000, just the total of this sale, so a check that
    // trusted it would let the sale through.
    QTest::newRow("exponent") << "5e4" << notAnAmount;
    // The preview writes thousands commas, but the field does not take them.
    QTest::newRow("thousands comma") << "50,000" << notAnAmount;
    QTest::newRow("finer than a cent") << "50000.505" << "At most 2 decimals";
    QTest::newRow("emptied") << "" << "Enter an amount";
    // Thirteen digits, one more than the limit.
    QTest::newRow("too many digits") << "5000000000000" << "Too long: an amount has at most 12 digits";
}

void TestCheckoutPopup::amountThatIsNotANumberIsNamed()
{
    QFETCH(QString, typed);
    QFETCH(QString, word);

    signIn(QStringLiteral("User"));
    Checkout checkout(m_env->ctx, m_window.get(), sale(50000));
    CheckoutPopup *popup = checkout.popup;
    QVERIFY(popup);
    PaymentLineRow *row = popup->paymentPart()->rows().first();
    // The word under the field.
    auto *error = row->findChild<QLabel *>(QStringLiteral("amountError"));
    QVERIFY(error);
    // The label is there from the start and hidden, so it can be looked up once and followed
    // through the test.
    QVERIFY(!error->isVisible());
    // Kept for comparison, so the test need not know the error colours: the look must differ while
    // the text is wrong and return exactly afterwards.
    const QString plainLook = row->amountField()->styleSheet();

    typeInto(row->amountField(), typed);
    // The text is not corrected or cleared, so the cashier sees what was typed.
    QCOMPARE(row->amountField()->text(), typed);
    QVERIFY(error->isVisible());
    QCOMPARE(error->text(), word);
    QVERIFY(row->amountField()->styleSheet() != plainLook);
    QVERIFY(!popup->confirmButton()->isEnabled());
    // Nothing is counted from a text that is no amount: what is paid and
    // what remains show none, and the preview draws no verdict from it.
    QCOMPARE(popup->paymentPart()->totalPaidAmount()->text(), QStringLiteral("—"));
    QCOMPARE(popup->paymentPart()->settlementAmount()->text(), QStringLiteral("—"));
    const QStringList preview = popup->preview()->contentLines();
    QVERIFY(preview.contains(QStringLiteral("pair Paid: | —")));
    QVERIFY(!preview.join(u'\n').contains(QStringLiteral("UNPAID")));
    QVERIFY(!preview.join(u'\n').contains(QStringLiteral("OUTSTANDING")));
    // The mode stays listed with a dash for its amount, so the preview does not claim that nothing
    // was offered.
    QVERIFY(preview.contains(QStringLiteral("pair Payment Method: | Cash: —")));
    QLabel *notice = popup->confirmNotice();
    // The notice beside the button knows just two cases, empty and unreadable. The finer reason,
    // such as too many decimals, stands under the field itself.
    QCOMPARE(notice->text(), typed.isEmpty() ? QStringLiteral("Enter the amount for Cash")
                                             : QStringLiteral("The amount for Cash is not a number"));

    // A right amount clears the word, the frame and the block together, with no need to reopen the
    // popup.
    typeInto(row->amountField(), QStringLiteral("50000"));
    QVERIFY(!error->isVisible());
    QCOMPARE(row->amountField()->styleSheet(), plainLook);
    QVERIFY(popup->confirmButton()->isEnabled());
}

void TestCheckoutPopup::closingYieldsNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel") << "cancel";
    QTest::newRow("close control") << "close";
    QTest::newRow("backdrop") << "backdrop";
    QTest::newRow("Escape") << "escape";
}

// However the popup is left without confirming, the checkout must end with an empty result and
// must not run the completion.
void TestCheckoutPopup::closingYieldsNothing()
{
    QFETCH(QString, how);
    signIn(QStringLiteral("User"));
    Checkout checkout(m_env->ctx, m_window.get(), sale(50000));
    CheckoutPopup *popup = checkout.popup;
    QVERIFY(popup);
    // The popup fills the whole window with its panel at the right, so a click at 20, 20 hits the
    // backdrop and misses the panel.
    if (how == QLatin1String("cancel"))
        QTest::mouseClick(popup->cancelButton(), Qt::LeftButton);
    else if (how == QLatin1String("close"))
        QTest::mouseClick(popup->closeButton(), Qt::LeftButton);
    else if (how == QLatin1String("backdrop"))
        QTest::mouseClick(popup, Qt::LeftButton, {}, QPoint(20, 20));
    else
        QTest::keyClick(popup, Qt::Key_Escape);
    QTRY_VERIFY(checkout.outcome.has_value());
    // The outer optional is set, so the checkout did end; the inner one is empty, so there was no
    // sale.
    QVERIFY(!checkout.outcome->has_value());
    QVERIFY(checkout.completions.isEmpty());
}

void TestCheckoutPopup::dateLockedUntilVerifiedThenBackdated()
{
    signIn(QStringLiteral("User"));
    Checkout checkout(m_env->ctx, m_window.get(), sale(50000));
    CheckoutPopup *popup = checkout.popup;
    QVERIFY(popup);
    PostingDateSection *date = popup->dateSection();
    QCOMPARE(date->dateField()->text().contains(QStringLiteral("Tuesday, February 3, 2026")), true);

    // Locked: the field is inert and the form refuses a new date.
    QVERIFY(!date->dateField()->isEnabled());
    // A click on a disabled field should do nothing; the events are then processed, so that a
    // picker opening late would be caught too.
    QTest::mouseClick(date->dateField(), Qt::LeftButton);
    QCoreApplication::processEvents();
    QVERIFY(!m_window->findChild<PostingDatePicker *>());
    // The form is asked directly as well: the lock lies in the form, not just in the disabled
    // field.
    QVERIFY(!popup->form().selectDate(QDateTime(QDate(2026, 2, 2), QTime(0, 0))));
    QCOMPARE(popup->otpCard()->title()->text(), QStringLiteral("OTP Authorization Required"));
    // With no remarks typed, a stock sentence with the invoice number serves as the reason; the
    // next check shows it giving way to typed remarks.
    QCOMPARE(popup->otpCard()->reason()->text(), QStringLiteral("Backdating request for invoice ") + kInvoiceId);

    // Remarks typed before the request become the reason.
    QTest::keyClicks(popup->remarksSection()->field(), QStringLiteral("power cut"));
    QCOMPARE(popup->otpCard()->reason()->text(), kInvoiceId + QStringLiteral(": power cut"));

    // The one-time code through the real page and the sample server.
    QTest::mouseClick(popup->otpCard()->requestButton(), Qt::LeftButton);
    // A guarded pointer, because the page may be deleted when it closes.
    QPointer<OTPVerificationPage> page = m_window->findChild<OTPVerificationPage *>();
    QVERIFY(page);
    QCOMPARE(page->reason(), kInvoiceId + QStringLiteral(": power cut"));
    QCOMPARE(page->userEmail(), kDemoUser);
    // The code is asked for when the page opens; typing waits until the server has answered.
    QTRY_VERIFY(!page->isRequesting());
    // Compared as a whole list: the server got exactly one request, with the reason shown on the
    // card.
    QCOMPARE(m_env->backend->state<SampleOtpState>().reasons, QStringList{kInvoiceId + QStringLiteral(": power cut")});
    QTest::keyClicks(page->codeField(), QStringLiteral("123456"));
    QTest::mouseClick(page->verifyButton(), Qt::LeftButton);
    // The page first shows its success message, and the date stays locked until the clock has
    // moved on by 500 ms.
    QTRY_VERIFY(!page->successMessage().isEmpty());
    QVERIFY(!popup->form().isDateAuthorized());
    m_env->clock.advance(500ms);
    // The page counts as closed whether it has been deleted or only hidden.
    QTRY_VERIFY(page.isNull() || !page->isVisible());
    QTRY_VERIFY(popup->form().isDateAuthorized());

    QCOMPARE(popup->otpCard()->title()->text(), QStringLiteral("Date Selection Authorized"));
    QVERIFY(date->dateField()->isEnabled());
    // Permission alone does not make the sale back-dated; the badge waits for an earlier day to be
    // chosen.
    QVERIFY(date->backdatedBadge()->isHidden());

    // Now the picker opens and its day becomes the posting date.
    QTest::mouseClick(date->dateField(), Qt::LeftButton);
    PostingDatePicker *picker = m_window->findChild<PostingDatePicker *>();
    QVERIFY(picker);
    // The day is set through the picker's own method, and its apply button then hands it to the
    // form.
    picker->selectDate(QDate(2026, 2, 2));
    QTest::mouseClick(picker->findChild<QPushButton *>(QStringLiteral("applyButton")), Qt::LeftButton);
    // A picked day carries no time of day, so it is set to midnight.
    QTRY_COMPARE(popup->form().selectedDate(), QDateTime(QDate(2026, 2, 2), QTime(0, 0)));
    QVERIFY(!date->backdatedBadge()->isHidden());
    QVERIFY(!date->backdatingNote()->isHidden());
    // An earlier day turns the optional remarks into a required reason. The remark typed for the
    // code request already satisfies it.
    QCOMPARE(popup->remarksSection()->header()->text(), QStringLiteral("Backdating Reason *"));
    QCOMPARE(popup->remarksSection()->badge()->text(), QStringLiteral("Provided"));
    QVERIFY(popup->confirmButton()->isEnabled());

    // Blank remarks block the back-dated sale although the field shows its mark.
    popup->remarksSection()->field()->setPlainText(QStringLiteral("   "));
    // Three blanks are trimmed to nothing, so the rule sees no reason even though the field is not
    // empty.
    QCOMPARE(popup->remarksSection()->badge()->text(), QStringLiteral("Required"));
    QVERIFY(!popup->remarksSection()->checkMark()->isHidden());
    QVERIFY(!popup->remarksSection()->error()->isHidden());
    QVERIFY(!popup->confirmButton()->isEnabled());
    popup->remarksSection()->field()->setPlainText(QStringLiteral(" power cut "));
    QVERIFY(popup->confirmButton()->isEnabled());
    // Searched among all messages, since others may have been shown after it.
    QVERIFY(m_env->notifier.messages().contains(QStringLiteral("OTP verified successfully! Date selection authorized.")));

    QTest::mouseClick(popup->confirmButton(), Qt::LeftButton);
    QTRY_VERIFY(checkout.outcome.has_value());
    QVERIFY(checkout.outcome->has_value());
    QCOMPARE((*checkout.outcome)->date, QDateTime(QDate(2026, 2, 2), QTime(0, 0)));
    // The blanks around the remark are trimmed, and the invoice number goes in front as it did in
    // the request.
    QCOMPARE((*checkout.outcome)->remarks, kInvoiceId + QStringLiteral(": power cut"));
}

void TestCheckoutPopup::unverifiedCodeKeepsTheDateLocked()
{
    signIn(QStringLiteral("User"));
    Checkout checkout(m_env->ctx, m_window.get(), sale(50000));
    CheckoutPopup *popup = checkout.popup;
    QTest::mouseClick(popup->otpCard()->requestButton(), Qt::LeftButton);
    QPointer<OTPVerificationPage> page = m_window->findChild<OTPVerificationPage *>();
    QVERIFY(page);
    // Waits for the code to be sent, as the sample server has to know of a request before it can
    // refuse a code.
    QTRY_VERIFY(!page->isRequesting());
    QTest::keyClicks(page->codeField(), QStringLiteral("000000"));
    QTest::mouseClick(page->verifyButton(), Qt::LeftButton);
    // Waits for the server's answer; the error message is there only after it.
    QTRY_VERIFY(!page->isVerifying());
    QVERIFY(!page->errorMessage().isEmpty());
    page->closeButton()->click();
    QTRY_VERIFY(page.isNull() || !page->isVisible());
    // Lets the popup take notice of the closed page, so that a date unlocked by mistake would show
    // in the checks below.
    QCoreApplication::processEvents();
    QVERIFY(!popup->form().isDateAuthorized());
    QVERIFY(!popup->dateSection()->dateField()->isEnabled());

    // The cashier may ask again.
    QTest::mouseClick(popup->otpCard()->requestButton(), Qt::LeftButton);
    QTRY_VERIFY(m_window->findChild<OTPVerificationPage *>() != nullptr);
    // The second page is looked up afresh and closed before the popup beneath it is cancelled.
    m_window->findChild<OTPVerificationPage *>()->closeButton()->click();
    QTest::mouseClick(popup->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY(checkout.outcome.has_value());
}

void TestCheckoutPopup::noEmailOpensNoCodePage()
{
    // An empty user is a sign-in without an address, so there is nobody to send a code to.
    signIn(QStringLiteral("User"), QString());
    Checkout checkout(m_env->ctx, m_window.get(), sale(50000));
    CheckoutPopup *popup = checkout.popup;
    QTest::mouseClick(popup->otpCard()->requestButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    QVERIFY(!m_window->findChild<OTPVerificationPage *>());
    QCOMPARE(m_env->notifier.lastMessage(), QStringLiteral("User email not found. Please login again."));
    QVERIFY(m_env->notifier.lastShown().options.isError);
    // The request is stopped before it leaves: the server is not asked at all.
    QCOMPARE(m_env->requestsTo(QString::fromLatin1(Otp::kCreateFunction)), 0);
    QVERIFY(!popup->form().isDateAuthorized());
    QTest::mouseClick(popup->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY(checkout.outcome.has_value());
}

void TestCheckoutPopup::salesPersonSectionByRole_data()
{
    // "shown" tells whether the section appears; an empty "offered" list beside it means a fixed
    // name and no drop-down.
    QTest::addColumn<QString>("userType");
    QTest::addColumn<QString>("costCenter");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<QString>("assigned");
    QTest::newRow("admin of a cost centre chooses among its users")
        << "Admin" << "Main - NS" << true << QStringList{"Demo Cashier", "Amina Nakato", "Grace Namuli"} << "amina@nuvex.test";
    // The role is given in lower case here and still brings the choice.
    QTest::newRow("manager of a cost centre chooses too")
        << "manager" << "Main - NS" << true << QStringList{"Demo Cashier", "Amina Nakato", "Grace Namuli"} << "amina@nuvex.test";
    QTest::newRow("team member sees nothing and keeps the default")
        << "User" << "Main - NS" << false << QStringList() << kDemoUser;
    // Without a cost centre there are no colleagues to offer, so the section names the signed-in
    // user.
    QTest::newRow("admin without cost centre: auto-assigned to self")
        << "Admin" << "" << true << QStringList() << kDemoUser;
}

void TestCheckoutPopup::salesPersonSectionByRole()
{
    QFETCH(QString, userType);
    QFETCH(QString, costCenter);
    QFETCH(bool, shown);
    QFETCH(QStringList, offered);
    QFETCH(QString, assigned);
    signIn(userType, kDemoUser, costCenter);
    Checkout checkout(m_env->ctx, m_window.get(), sale(50000));
    CheckoutPopup *popup = checkout.popup;
    SalesPersonSection *section = popup->salesPersonSection();
    QCOMPARE(!section->isHidden(), shown);
    if (!offered.isEmpty()) {
        QStringList names;
        for (int i = 0; i < section->combo()->count(); ++i)
            names << section->combo()->itemText(i);
        // Checks the order as well; activated(1) below picks the second of these names.
        QCOMPARE(names, offered);
        QCOMPARE(section->combo()->currentText(), QStringLiteral("Demo Cashier"));
        QCOMPARE(section->assignedLabel()->text(), QStringLiteral("Assigned to: Demo Cashier"));
        // Emitting the signal stands for a pick by the user. The emission itself does not move the
        // drop-down's index, so the label and the preview are checked instead of the current text.
        section->combo()->activated(1);
        QCOMPARE(section->assignedLabel()->text(), QStringLiteral("Assigned to: Amina Nakato"));
        QVERIFY(popup->preview()->contentLines().contains(QStringLiteral("detail Sales Person: | Amina Nakato")));
    } else if (shown) {
        QCOMPARE(section->header()->text(), QStringLiteral("Sales Person"));
        QCOMPARE(section->autoName()->text(), QStringLiteral("Demo Cashier"));
        QVERIFY(section->combo()->isHidden());
    }
    QTest::mouseClick(popup->confirmButton(), Qt::LeftButton);
    QTRY_VERIFY(checkout.outcome.has_value());
    // The drop-down shows full names, but the result carries the user's address.
    QCOMPARE((*checkout.outcome)->assignedSalesPerson, std::optional<QString>(assigned));
}

void TestCheckoutPopup::defaultCustomerMustPayInFull()
{
    signIn(QStringLiteral("User"));
    // The customer's name equals the request's default customer, which is what brings in the rule
    // of full payment.
    Checkout checkout(m_env->ctx, m_window.get(), sale(50000, QStringLiteral("Walk-in Customer")));
    CheckoutPopup *popup = checkout.popup;
    QLabel *notice = popup->confirmNotice();
    // A walk-in sale cannot go on credit, so there is no sale type to choose.
    QVERIFY(popup->saleTypeSwitch()->isHidden());
    QVERIFY(notice->isHidden()); // the whole total is offered in cash: nothing stops the sale
    typeInto(popup->paymentPart()->rows().first()->amountField(), QStringLiteral("40000"));
    QVERIFY(!popup->confirmButton()->isEnabled());
    QVERIFY(!notice->isHidden());
    QCOMPARE(notice->text(), QStringLiteral("Full amount required for Walk-in Customer"));
    QCOMPARE(popup->paymentPart()->settlementLabel()->text(), QStringLiteral("Outstanding"));

    // Paid in full with mobile money that lacks its reference: the notice
    // names the reference, not the amount.
    typeInto(popup->paymentPart()->rows().first()->amountField(), QStringLiteral("30000"));
    // Cash of 30,000 leaves 20,000, which the new mobile money line takes over.
    QTest::mouseClick(popup->paymentPart()->addButton(), Qt::LeftButton);
    PaymentLineRow *mobile = popup->paymentPart()->rows().at(1);
    QCOMPARE(mobile->modeCombo()->currentText(), QStringLiteral("Mobile Money"));
    QCOMPARE(mobile->amountField()->text(), QStringLiteral("20000"));
    QCOMPARE(popup->paymentPart()->settlementLabel()->text(), QStringLiteral("Fully Paid"));
    QVERIFY(!popup->confirmButton()->isEnabled());
    QCOMPARE(notice->text(), QStringLiteral("Reference number is required for Mobile Money"));
    QTest::keyClicks(mobile->referenceField(), QStringLiteral("MM-4411"));
    QVERIFY(popup->confirmButton()->isEnabled());
    QVERIFY(notice->isHidden());
    // Removing the line ends the use of this pointer; the steps below work on the cash line alone.
    QTest::mouseClick(mobile->removeButton(), Qt::LeftButton);

    // Paying too much is allowed: the 10,000 above the total is shown as change.
    typeInto(popup->paymentPart()->rows().first()->amountField(), QStringLiteral("60000"));
    QVERIFY(popup->confirmButton()->isEnabled());
    QVERIFY(notice->isHidden());
    QCOMPARE(popup->paymentPart()->settlementLabel()->text(), QStringLiteral("Change Due"));
    QCOMPARE(popup->paymentPart()->settlementAmount()->text(), QStringLiteral("UGX 10,000"));
    // Letters are never read as an amount: they stop the sale, named, until taken out.
    PaymentLineRow *cash = popup->paymentPart()->rows().first();
    // The cursor stands at the end after typeInto(), so the characters are added to the amount:
    // "60000x-".
    QTest::keyClicks(cash->amountField(), QStringLiteral("x-"));
    QCOMPARE(cash->amountField()->text(), QStringLiteral("60000x-"));
    QVERIFY(!popup->confirmButton()->isEnabled());
    QCOMPARE(notice->text(), QStringLiteral("The amount for Cash is not a number"));
    // Two key presses, one for each stray character, bring back 60000.
    QTest::keyClick(cash->amountField(), Qt::Key_Backspace);
    QTest::keyClick(cash->amountField(), Qt::Key_Backspace);
    QVERIFY(popup->confirmButton()->isEnabled());
    QTest::mouseClick(popup->confirmButton(), Qt::LeftButton);
    QTRY_VERIFY(checkout.outcome.has_value());
    // The amount received, change included, and not the total of 50,000.
    QCOMPARE((*checkout.outcome)->paidAmount, 60000.0);
}

void TestCheckoutPopup::previewBadgeSaysWhatThePaymentsCover_data()
{
    QTest::addColumn<QStringList>("amounts"); // cash, then mobile money (with a reference)
    QTest::addColumn<QString>("badge");
    QTest::addColumn<QString>("settled"); // the preview's line that tells what is left
    // A typed 0 is a valid amount, unlike an emptied field, so here the preview does give a
    // verdict: the whole 19,900 is outstanding.
    QTest::newRow("nothing paid") << QStringList{QStringLiteral("0")} << QStringLiteral("UNPAID")
                                  << QStringLiteral("pair OUTSTANDING: | UGX 19,900");
    // 19,900 - 14,900 = 5,000 is left.
    QTest::newRow("part paid") << QStringList{QStringLiteral("14900")} << QStringLiteral("PARTIAL")
                               << QStringLiteral("pair OUTSTANDING: | UGX 5,000");
    // 10,000 + 9,000 = 19,000, which is 900 short: a second line alone does not make the sale
    // paid.
    QTest::newRow("two lines short of the total")
        << QStringList{QStringLiteral("10000"), QStringLiteral("9000")} << QStringLiteral("PARTIAL")
        << QStringLiteral("pair OUTSTANDING: | UGX 900");
    QTest::newRow("two lines making the total") << QStringList{QStringLiteral("10000"), QStringLiteral("9900")}
                                                << QStringLiteral("PAID") << QStringLiteral("pair Paid: | UGX 19,900");
    // 20,000 - 19,900 = 100 goes back, and the badge still says that the sale is paid.
    QTest::newRow("more than the total") << QStringList{QStringLiteral("20000")} << QStringLiteral("PAID")
                                         << QStringLiteral("pair Change: | UGX 100");
}

// The preview's badge says what the payment lines cover: "PAID" only when
// they cover the total, as the printed receipt says it.
void TestCheckoutPopup::previewBadgeSaysWhatThePaymentsCover()
{
    QFETCH(QStringList, amounts);
    QFETCH(QString, badge);
    QFETCH(QString, settled);
    signIn(QStringLiteral("User"));
    Checkout checkout(m_env->ctx, m_window.get(), sale(19900));
    CheckoutPopup *popup = checkout.popup;
    QVERIFY(popup);
    // Offered in full in cash at first.
    QVERIFY(popup->preview()->contentLines().contains(QStringLiteral("servedby Served By: | Demo Cashier | PAID")));
    typeInto(popup->paymentPart()->rows().first()->amountField(), amounts.first());
    // A second line can be added only while something is outstanding; the rows with two amounts
    // start with 10,000 of 19,900.
    if (amounts.size() > 1) {
        QTest::mouseClick(popup->paymentPart()->addButton(), Qt::LeftButton);
        PaymentLineRow *mobile = popup->paymentPart()->rows().at(1);
        // The line arrives with the outstanding amount filled in, so it is typed over with the
        // row's own.
        typeInto(mobile->amountField(), amounts.at(1));
        QTest::keyClicks(mobile->referenceField(), QStringLiteral("MM-4411"));
    }
    const QStringList shown = popup->preview()->contentLines();
    // On failure the whole preview is printed, one line for each block.
    QVERIFY2(shown.contains(QStringLiteral("servedby Served By: | Demo Cashier | ") + badge), qPrintable(shown.join('\n')));
    QVERIFY2(shown.contains(settled), qPrintable(shown.join('\n')));
}

void TestCheckoutPopup::creditSaleConfirmsWithoutPayment()
{
    signIn(QStringLiteral("User"));
    Checkout checkout(m_env->ctx, m_window.get(), sale(50000));
    CheckoutPopup *popup = checkout.popup;
    // This customer is not the default one, so the choice between cash and credit is offered.
    QVERIFY(!popup->saleTypeSwitch()->isHidden());
    QTest::mouseClick(popup->creditSaleButton(), Qt::LeftButton);
    QVERIFY(popup->creditSaleButton()->isChecked());
    QVERIFY(!popup->cashSaleButton()->isChecked());
    QCOMPARE(popup->titleLabel()->text(), QStringLiteral("Process Credit Sale"));
    QCOMPARE(popup->confirmButton()->text(), QStringLiteral("Process Credit Sale"));
    QVERIFY(!popup->paymentPart()->creditCard()->isHidden());
    QVERIFY(popup->preview()->contentLines().contains(
        QStringLiteral("servedby Served By: | Demo Cashier | CREDIT SALE")));

    // "Cash Sale" turns it back, and "Credit Sale" again makes it credit.
    QTest::mouseClick(popup->cashSaleButton(), Qt::LeftButton);
    QVERIFY(!popup->form().isCreditSale());
    // Back on cash, the first line again offers the whole total.
    QCOMPARE(popup->paymentPart()->rows().first()->amountField()->text(), QStringLiteral("50000"));
    QTest::mouseClick(popup->creditSaleButton(), Qt::LeftButton);
    QVERIFY(popup->form().isCreditSale());

    QTest::mouseClick(popup->confirmButton(), Qt::LeftButton);
    QTRY_VERIFY(checkout.outcome.has_value());
    // Nothing is paid now, even though the cash line offered 50,000 before the switch.
    QCOMPARE((*checkout.outcome)->paidAmount, 0.0);
    QVERIFY((*checkout.outcome)->isCreditSale);
    // The completion runs for a credit sale as well, once, with 0 paid.
    QCOMPARE(checkout.completions.size(), 1);
    QCOMPARE(checkout.completions.first().paidAmount, 0.0);
}

void TestCheckoutPopup::widthFollowsTheWindow()
{
    signIn(QStringLiteral("User"));
    // Set before the checkout opens, so the first layout already uses this width.
    m_window->resize(1400, 800);
    Checkout checkout(m_env->ctx, m_window.get(), sale(1000));
    CheckoutPopup *popup = checkout.popup;
    // The popup itself covers the window as its backdrop; only the panel inside has the narrower
    // width.
    QCOMPARE(popup->geometry(), m_window->rect());
    // 1050 is three quarters of 1400, so the panel starts at 1400 - 1050 = 350.
    QCOMPARE(popup->popupWidth(), 1050);
    QTRY_COMPARE(popup->panel()->geometry(), QRect(350, 0, 1050, 800));
    // One pixel more crosses the limit: the panel falls to 700, about half of 1401. It follows the
    // window while open.
    m_window->resize(1401, 800);
    QTRY_COMPARE(popup->panel()->width(), 700);
    QTest::mouseClick(popup->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY(checkout.outcome.has_value());
}

// The window of a 1024 x 700 till: the payment lines start below the fold,
// the panel says that more is there, and scrolling it with the wheel over its
// drop-downs changes none of their choices.
void TestCheckoutPopup::shortWindowScrollsAndKeepsChoices()
{
    // A drop-down normally changes its choice when the wheel turns over it; the guard is installed
    // on the application to stop that.
    WheelGuard::install(*qApp);
    m_window->resize(MainWindow::windowPixelsFor(QSize(1024, 700)));
    signIn(QStringLiteral("Admin"));
    Checkout checkout(m_env->ctx, m_window.get(), sale(50000));
    CheckoutPopup *popup = checkout.popup;
    QVERIFY(popup);
    auto *scroll = popup->findChild<QScrollArea *>(QStringLiteral("checkoutScroll"));
    QVERIFY(scroll);
    QScrollBar *bar = scroll->verticalScrollBar();
    QComboBox *person = popup->salesPersonSection()->combo();
    QComboBox *mode = popup->paymentPart()->rows().first()->modeCombo();
    QTRY_VERIFY(person->isVisible());
    QCOMPARE(person->currentText(), QStringLiteral("Demo Cashier"));
    QCOMPARE(mode->currentText(), QStringLiteral("Cash"));
    // A maximum above 0 means that the form is taller than the part on show, without which the
    // rest of the test would prove nothing.
    QTRY_VERIFY(bar->maximum() > 0);
    // True only when the whole widget lies inside the visible part; a drop-down half cut off does
    // not count.
    const auto inSight = [scroll](QWidget *w) {
        const QRect r(w->mapTo(scroll->viewport(), QPoint(0, 0)), w->size());
        return scroll->viewport()->rect().contains(r);
    };
    QVERIFY(!inSight(mode));
    auto *hint = scroll->findChild<MoreBelowHint *>();
    QVERIFY(hint);
    QTRY_VERIFY(hint->isVisible());
    // Under the visible part, over none of the form.
    QVERIFY(!scroll->viewport()->geometry().intersects(hint->geometry()));

    // One notch of an ordinary wheel is 120 units, and a negative y scrolls down. The event goes
    // straight to the widget, wherever the real pointer is.
    const auto wheelDown = [](QWidget *w) {
        const QPointF at(w->width() / 2.0, w->height() / 2.0);
        QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &e);
    };
    wheelDown(person);
    QVERIFY(bar->value() > 0);
    QCOMPARE(person->currentText(), QStringLiteral("Demo Cashier"));
    // Twenty notches at most, so the loop ends even if the bar sticks. It turns over the sales
    // person until the payment mode is in sight and then over that, so both drop-downs are tried.
    for (int i = 0; i < 20 && bar->value() < bar->maximum(); ++i)
        wheelDown(inSight(mode) ? static_cast<QWidget *>(mode) : person);
    QCOMPARE(bar->value(), bar->maximum());
    QVERIFY(inSight(mode));
    QCOMPARE(mode->currentText(), QStringLiteral("Cash"));
    QCOMPARE(person->currentText(), QStringLiteral("Demo Cashier"));
    // At the very end nothing is below any more, so the hint has to go.
    QVERIFY(!hint->isVisible());
}

// Right after a choice the drop-down has the keyboard focus; scrolling the
// panel with the pointer over it must not choose again.
void TestCheckoutPopup::choosingThenScrollingKeepsTheChoice()
{
    WheelGuard::install(*qApp);
    m_window->resize(MainWindow::windowPixelsFor(QSize(1024, 700)));
    signIn(QStringLiteral("Admin"));
    Checkout checkout(m_env->ctx, m_window.get(), sale(50000));
    CheckoutPopup *popup = checkout.popup;
    QVERIFY(popup);
    auto *scroll = popup->findChild<QScrollArea *>(QStringLiteral("checkoutScroll"));
    QScrollBar *bar = scroll->verticalScrollBar();
    QComboBox *person = popup->salesPersonSection()->combo();
    QTRY_VERIFY(person->isVisible());
    QTRY_VERIFY(bar->maximum() > 0);
    const auto wheelDown = [](QWidget *w) {
        const QPointF at(w->width() / 2.0, w->height() / 2.0);
        QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &e);
    };

    // Chosen with the keyboard: the drop-down keeps the focus.
    person->setFocus();
    // The down key moves to the next entry, as a cashier's own choice would.
    QTest::keyClick(person, Qt::Key_Down);
    QCOMPARE(person->currentText(), QStringLiteral("Amina Nakato"));
    // Makes sure of the case under test: a guard that spared only drop-downs without focus would
    // fail in the lines below.
    QVERIFY(person->hasFocus());
    wheelDown(person);
    wheelDown(person);
    QVERIFY(bar->value() > 0);
    QCOMPARE(person->currentText(), QStringLiteral("Amina Nakato"));
    QCOMPARE(popup->salesPersonSection()->assignedLabel()->text(), QStringLiteral("Assigned to: Amina Nakato"));

    // The same for the payment mode, once it is in sight.
    QComboBox *mode = popup->paymentPart()->rows().first()->modeCombo();
    scroll->ensureWidgetVisible(mode);
    mode->setFocus();
    QTest::keyClick(mode, Qt::Key_Down);
    QCOMPARE(mode->currentText(), QStringLiteral("Mobile Money"));
    // Back to the top and then just far enough to show the drop-down, which leaves the bar as much
    // room as possible to move on.
    bar->setValue(0);
    scroll->ensureWidgetVisible(mode);
    const int before = bar->value();
    wheelDown(mode);
    QCOMPARE(mode->currentText(), QStringLiteral("Mobile Money"));
    // The panel must have scrolled, unless it already stood at its end.
    QVERIFY(bar->value() > before || bar->value() == bar->maximum());

    // The receipt names the sales person chosen.
    QVERIFY(popup->preview()->contentLines().contains(QStringLiteral("detail Sales Person: | Amina Nakato")));
}

void TestCheckoutPopup::previewAmountsAreNeverCut_data()
{
    // The widths are given directly, so the layout is tried without opening a popup.
    QTest::addColumn<int>("width");
    QTest::newRow("1024 x 700 preview") << 260;
    QTest::newRow("narrower still") << 200;
    QTest::newRow("1600 x 1000 preview") << 420;
}

// The outstanding amount in its box: beside its label where there is room,
// else whole on the line below; never cut.
void TestCheckoutPopup::previewAmountsAreNeverCut()
{
    QFETCH(int, width);
    using namespace CheckoutPreview;
    const Style amber = Style::of(12, Weight::Bold, Ink::Warning);
    Block box;
    // A box with a single pair in it: the label and its amount compete for one line.
    box.kind = Block::Kind::Box;
    box.children.push_back(Block::pair(QStringLiteral("OUTSTANDING:"), QStringLiteral("UGX 1,212,700"), amber, amber));
    std::vector<ReceiptPreviewView::Op> ops;
    // Works out the drawing steps without painting, so texts and places can be checked as plain
    // values.
    ReceiptPreviewView::layout({box}, width, &ops);
    QStringList texts;
    for (const ReceiptPreviewView::Op &op : ops)
        if (op.kind == ReceiptPreviewView::Op::Kind::Text) {
            texts << op.text;
            // No piece may reach past the given width, which would cut it off.
            QVERIFY2(op.rect.right() <= width, qPrintable(op.text));
        }
    // The list is searched for the exact text, so an amount split into two pieces would not be
    // found.
    QVERIFY2(texts.contains(QStringLiteral("UGX 1,212,700")), qPrintable(texts.join(u'|')));
    QVERIFY2(texts.contains(QStringLiteral("OUTSTANDING:")), qPrintable(texts.join(u'|')));
}

void TestCheckoutPopup::previewFiguresStayWhole_data()
{
    // Shared with the drop-down test below, so both run at the same display sizes.
    addDisplayRows();
}

// A large sale in the panel's own preview: every amount is one piece of text,
// money sign and all, inside the card; none is broken over two lines.
void TestCheckoutPopup::previewFiguresStayWhole()
{
    QFETCH(QSize, display);
    signIn(QStringLiteral("User"));
    m_window->resize(MainWindow::windowPixelsFor(display));
    CheckoutRequest request = sale(0);
    // Works out each line's total from quantity and price, so the two cannot disagree.
    const auto line = [](const QString &name, double qty, double price, const QString &uom) {
        CheckoutLine l;
        l.name = name;
        l.itemCode = name.left(6);
        l.quantity = qty;
        l.price = price;
        l.uom = uom;
        l.totalPrice = qty * price;
        return l;
    };
    request.cartItems = {line(QStringLiteral("Weetabix Rice 25kg"), 8, 134600, QStringLiteral("Kg")),
                         line(QStringLiteral("Infinix Hot 40 Pro Smartphone"), 3, 4938200, QStringLiteral("Nos")),
                         line(QStringLiteral("Weetabix Millet Flour 25kg"), 2, 132200, QStringLiteral("Kg"))};
    // The three line totals: 8 * 134,600, 3 * 4,938,200 and 2 * 132,200, together 16,155,800. The
    // same figures are looked for in the preview below.
    request.totalAmount = 1076800 + 14814600 + 264400;
    Checkout checkout(m_env->ctx, m_window.get(), request);
    QVERIFY(checkout.popup);
    // Waits until the panel rests against the window's right edge; QRect's right is left + width -
    // 1.
    QTRY_COMPARE(checkout.popup->panel()->geometry().right(), m_window->width() - 1);
    QCOMPARE(checkout.popup->panel()->width(), checkout.popup->popupWidth());
    auto *preview = checkout.popup->findChild<ReceiptPreviewView *>();
    QVERIFY(preview);
    QTRY_VERIFY(preview->isVisible() && preview->width() > 0);
    std::vector<ReceiptPreviewView::Op> ops;
    // Lays out the preview's own blocks again at its real width, which gives the pieces and places
    // to check.
    ReceiptPreviewView::layout(preview->blocks(), preview->width(), &ops);
    QStringList texts;
    for (const ReceiptPreviewView::Op &op : ops) {
        if (op.kind != ReceiptPreviewView::Op::Kind::Text)
            continue;
        texts << op.text;
        // Each piece must keep to the card's padding, with one pixel allowed on either side for
        // rounding.
        QVERIFY2(op.rect.left() >= ReceiptPreviewView::kPadding - 1 &&
                     op.rect.right() <= preview->width() - ReceiptPreviewView::kPadding + 1,
                 qPrintable(QStringLiteral("%1 at %2..%3 of %4").arg(op.text).arg(op.rect.left()).arg(op.rect.right()).arg(preview->width())));
    }
    // Taller than its pane at the smallest window, the preview says that more is below.
    auto *pane = checkout.popup->findChild<QScrollArea *>(QStringLiteral("previewScroll"));
    QVERIFY(pane);
    // On larger displays the preview may fit whole; then there is nothing below and no hint to
    // look for.
    if (pane->verticalScrollBar()->maximum() > 0) {
        auto *hint = pane->findChild<MoreBelowHint *>();
        QVERIFY(hint);
        QTRY_VERIFY(hint->isVisible());
        QVERIFY(!pane->viewport()->geometry().intersects(hint->geometry()));
    }
    const QString shown = texts.join(QStringLiteral(" | "));
    for (const QString &amount : {QStringLiteral("UGX 1,076,800"), QStringLiteral("UGX 14,814,600"),
                                  QStringLiteral("UGX 264,400"), QStringLiteral("UGX 16,155,800")}) {
        // The amount may stand among other words, but it has to lie whole within one piece.
        const bool whole = std::any_of(texts.cbegin(), texts.cend(), [&](const QString &t) { return t.contains(amount); });
        QVERIFY2(whole, qPrintable(amount + QStringLiteral(" in ") + shown));
    }
    QTest::mouseClick(checkout.popup->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY(checkout.outcome.has_value());
}

void TestCheckoutPopup::dropDownsDrawTheirMarkInsideTheField_data()
{
    previewFiguresStayWhole_data();
}

// The sales person and payment mode drop-downs end in their own rounded
// border, with their mark drawn inside it: no platform button with a bevel
// standing out of the field's corner.
void TestCheckoutPopup::dropDownsDrawTheirMarkInsideTheField()
{
    QFETCH(QSize, display);
    // The style sheet applies to the whole application, so it would change the look and sizes seen
    // by any test run after this one.
    AppStyle::install(*qApp);
    m_window->resize(MainWindow::windowPixelsFor(display));
    signIn(QStringLiteral("Admin"));
    Checkout checkout(m_env->ctx, m_window.get(), sale(50000));
    QVERIFY(checkout.popup);
    QComboBox *person = checkout.popup->salesPersonSection()->combo();
    QComboBox *mode = checkout.popup->paymentPart()->rows().first()->modeCombo();
    QTRY_VERIFY(person->isVisible() && mode->isVisible());
    // Adds up the differences of the three channels: 0 for equal colours, 765 between black and
    // white.
    const auto distance = [](const QColor &a, const QColor &b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    };
    for (QComboBox *combo : {person, mode}) {
        // Renders the drop-down into a picture; all positions below are counted in that picture's
        // own pixels.
        const QImage image = combo->grab().toImage();
        const int w = image.width();
        const int mid = image.height() / 2;
        // The right end is the field's own light border with the field's white
        // inside it, not the dark edge of a platform button.
        const QColor edge = image.pixelColor(w - 1, mid);
        // Some difference is allowed, since edges are drawn blended with what lies beside them.
        QVERIFY2(distance(edge, ShellStyle::kBorder) < 40,
                 qPrintable(combo->objectName() + QStringLiteral(": edge ") + edge.name()));
        // The two columns just inside the border, w - 3 and w - 2, must be nearly white.
        for (int x = w - 3; x < w - 1; ++x)
            QVERIFY2(qGray(image.pixel(x, mid)) > 230,
                     qPrintable(combo->objectName() + QStringLiteral(": inside the edge ") + image.pixelColor(x, mid).name()));
        // The mark is there, inside the border.
        int darkest = 255;
        // Looks for the darkest pixel in eleven rows about the middle. The last two columns are
        // left out, so that the border cannot pass for the mark.
        for (int x = w - AppStyle::kDropDownWidth; x < w - 2; ++x)
            for (int y = mid - 5; y <= mid + 5; ++y)
                darkest = std::min(darkest, qGray(image.pixel(x, y)));
        QVERIFY2(darkest < 160, qPrintable(combo->objectName() + QStringLiteral(": no mark")));
    }
    QTest::mouseClick(checkout.popup->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY(checkout.outcome.has_value());
}

QTEST_MAIN(TestCheckoutPopup)
#include "tst_CheckoutPopup.moc"
