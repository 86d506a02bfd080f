/*
 * Checks the checkout rules at two levels: free functions called with plain values, and a
 * CheckoutForm driven the way a cashier would drive it, whose state is then read back directly, as
 * a CheckoutResult or as a printed preview. Functions ending in _data supply rows to the test of
 * the same name, so a new case is usually one more row. Form tests build a CheckoutRequest with
 * inputs(), pass it with a ManualClock to the form and call start() with a session before reading
 * or changing it. The clock is set by hand, so dates and the meaning of today stay fixed. Preview
 * tests turn the built content into strings, one per printed element, and compare those.
 */
#include "ManualClock.h"
#include "core/pos/CheckoutForm.h"
#include "core/pos/CheckoutPreview.h"
#include "core/pos/CheckoutRules.h"
#include "core/pos/SalesPerson.h"
#include "core/company/CompanyInfo.h"
#include "core/session/CachedUser.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>

using namespace CheckoutRules;

namespace {

// "Cash:30000, Mobile Money:20000:MM-1" — mode, amount and an optional reference per line.
QList<PaymentEntry> lines(const QString &text)
{
    // Lines are separated by a comma and a blank, and fields within a line by colons. "Mobile
    // Money:20000:MM-1" gives mode "Mobile Money", amount 20000 and reference "MM-1". A reference
    // that itself holds a colon would be cut at it.
    QList<PaymentEntry> out;
    // Splitting an empty string still yields one empty part, which would become an entry without a
    // mode, so the empty list is returned first.
    if (text.isEmpty())
        return out;
    for (const QString &part : text.split(QStringLiteral(", "))) {
        // value() returns an empty string for a field that is absent, so "Cash:0" gets an empty
        // reference instead of an out-of-range access. An amount that does not parse becomes 0, so
        // a typing slip in a test row shows up as an unpaid line.
        const QStringList f = part.split(u':');
        PaymentEntry e;
        e.mode = f.value(0);
        e.amount = f.value(1).toDouble();
        e.referenceNo = f.value(2);
        out.append(e);
    }
    return out;
}

// Builds a customer record with two different names: the shown one, and an id made from it, such
// as "CUST-Acme Ltd". Tests can therefore tell which of the two a result came from.
QJsonObject customer(const QString &name)
{
    QJsonObject o;
    o.insert(QStringLiteral("customer_name"), name);
    o.insert(QStringLiteral("name"), QStringLiteral("CUST-") + name);
    return o;
}

SalesPerson person(const QString &name, const QString &fullName, const std::optional<QString> &costCenter)
{
    return SalesPerson{name, fullName, costCenter};
}

// The order and the cost centres matter to the tests. Amina comes before Jane in "Main", so
// picking the first of the cost centre differs from picking Jane's own entry. Okello comes first
// overall but belongs elsewhere, which exposes a missing filter, and Grace has no cost centre at
// all.
QList<SalesPerson> staff()
{
    return {person(QStringLiteral("okello@shop.test"), QStringLiteral("Okello Peter"), QStringLiteral("Kampala Road")),
            person(QStringLiteral("amina@shop.test"), QStringLiteral("Amina Nakato"), QStringLiteral("Main")),
            person(QStringLiteral("jane@shop.test"), QStringLiteral("Jane Achieng"), QStringLiteral("Main")),
            person(QStringLiteral("grace@shop.test"), QStringLiteral("Grace Namuli"), std::nullopt)};
}

// The id has no dashes, so rules that shorten an id to its last dashed part leave it whole.
const QString kInvoiceId = QStringLiteral("1736850000123");

// Request shared by the form tests: Jane is signed in and the named customer is "Acme Ltd" unless
// a test passes another. Her e-mail matches an entry in staff(), so she becomes the default sales
// person wherever the session's cost centre is "Main".
CheckoutRequest inputs(double total, const QStringList &modes, const QString &customerName = QStringLiteral("Acme Ltd"))
{
    CheckoutRequest in;
    in.totalAmount = total;
    in.invoiceId = kInvoiceId;
    in.modesOfPayment = modes;
    // An empty name leaves the customer record unset, which is how a test asks for a sale without
    // a named customer.
    if (!customerName.isEmpty())
        in.customer = CustomerRecord::fromJson(customer(customerName));
    in.customerName = customerName;
    in.defaultCustomer = QStringLiteral("Walk-in Customer");
    in.employeeName = QStringLiteral("Jane Achieng");
    in.userEmail = QStringLiteral("jane@shop.test");
    in.salesPersons = staff();
    return in;
}

// Session that goes with inputs(): the same full name and the same staff list. "Main" narrows the
// form's users to Amina and Jane, in that order, which tests that pick a sales person by index
// depend on.
CheckoutSession session(const QString &costCenter = QStringLiteral("Main"))
{
    return CheckoutSession{QStringLiteral("Jane Achieng"), costCenter, staff()};
}

// Local date and time, midnight unless hours are given. Midnight stands for a date picked without
// a time of day.
QDateTime at(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

} // namespace

// Qt Test runs the private slots in the order they are declared and calls a slot's _data partner
// first to collect its rows. No state is kept in the class: each test sets up its own values,
// clock and form, so tests can be reordered or run alone.
class TestCheckoutRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void confirmEnabled_data();
    void confirmEnabled();
    void confirmBlockerNamesWhatStopsTheSale_data();
    void confirmBlockerNamesWhatStopsTheSale();
    void amountTextThatIsNotANumberStopsTheSale_data();
    void amountTextThatIsNotANumberStopsTheSale();
    void popupWidth_data();
    void popupWidth();
    void settlementRow_data();
    void settlementRow();
    void defaultSalesPerson_data();
    void defaultSalesPerson();
    void salesPersonFromCachedUser();
    void backdatingReasonAndRemarks_data();
    void backdatingReasonAndRemarks();
    void cleanTextForPrint_data();
    void cleanTextForPrint();

    void formStartsWithOneLineOfTheWholeTotal();
    void addedLineTakesNextModeAndWhatIsOutstanding();
    void addPaymentMethodOffered_data();
    void addPaymentMethodOffered();
    void modeNamesKeepEveryMode();
    void creditSwitchZeroesAndRestoresLines();
    void cashModeClearsReferenceAndLastLineStays();
    void dateChangesOnlyAfterAuthorisation();
    void backdatingNeedsRemarksUntilTodayIsPickedAgain();
    void resultCarriesTheSale();

    void receiptPreviewFollowsTheForm();
    void previewShowsCartLinesAsPlainText();
    void orderPreviewHasNoHeaderAndStatusLineOnCredit();
};

// ---------------------------------------------------------------- confirm rule

void TestCheckoutRules::confirmEnabled_data()
{
    // The columns are read back by name and type in confirmEnabled(), so adding or renaming one
    // means changing both functions. The streamed values must follow the order of the columns.
    QTest::addColumn<bool>("credit");
    QTest::addColumn<bool>("defaultCustomer");
    QTest::addColumn<double>("total");
    QTest::addColumn<QString>("lines");
    QTest::addColumn<bool>("backdating");
    QTest::addColumn<QString>("remarks");
    QTest::addColumn<bool>("enabled");

    // A credit sale skips the checks on payment: neither the unpaid total nor the absent reference
    // in the next row blocks it. Back-dating is still checked, as a later row shows.
    QTest::newRow("credit sale, nothing paid") << true << false << 50000.0 << "Cash:0" << false << "" << true;
    QTest::newRow("credit sale with a line lacking its reference")
        << true << false << 50000.0 << "Mobile Money:5000" << false << "" << true;
    // The default customer must cover the whole total: 40000 of 50000 is refused, 50000 and 60000
    // pass. A named customer may leave a balance, so the same 40000 passes further down.
    QTest::newRow("default customer paying part") << false << true << 50000.0 << "Cash:40000" << false << "" << false;
    QTest::newRow("default customer paying in full") << false << true << 50000.0 << "Cash:50000" << false << "" << true;
    QTest::newRow("default customer paying more") << false << true << 50000.0 << "Cash:60000" << false << "" << true;
    QTest::newRow("named customer paying part") << false << false << 50000.0 << "Cash:40000" << false << "" << true;
    QTest::newRow("named customer paying more") << false << false << 50000.0 << "Cash:60000" << false << "" << true;
    QTest::newRow("missing reference") << false << false << 50000.0 << "Cash:45000, Mobile Money:5000" << false << ""
                                       << false;
    QTest::newRow("reference given") << false << false << 50000.0 << "Cash:45000, Mobile Money:5000:MM-77" << false
                                     << "" << true;
    // A reference is asked for only where the line pays something, so an unused Mobile Money line
    // at 0 does not block the sale.
    QTest::newRow("no reference needed at amount 0") << false << false << 50000.0 << "Cash:50000, Mobile Money:0"
                                                     << false << "" << true;
    QTest::newRow("Cash needs no reference") << false << false << 50000.0 << "Cash:50000" << false << "" << true;
    QTest::newRow("CASH needs no reference") << false << false << 50000.0 << "CASH:50000" << false << "" << true;
    QTest::newRow("Petty Cash needs no reference") << false << false << 50000.0 << "Petty Cash:50000" << false << ""
                                                   << true;
    // Whether a mode is cash is decided by the word "cash" anywhere in its name, whatever the
    // letter case. "CASH", "Petty Cash" and even "Cashless Card" therefore need no reference,
    // while "Mobile Money" does.
    QTest::newRow("cashless is still a cash mode by name")
        << false << false << 50000.0 << "Cashless Card:50000" << false << "" << true;
    // Something must be paid unless the sale is on credit. A total of 0 does not get round this,
    // although settlementRow() calls the same figures "Fully Paid".
    QTest::newRow("total 0, nothing paid") << false << false << 0.0 << "Cash:0" << false << "" << false;
    QTest::newRow("total 0 for the default customer") << false << true << 0.0 << "Cash:0" << false << "" << false;
    QTest::newRow("named customer paying nothing") << false << false << 50000.0 << "Cash:0" << false << "" << false;
    QTest::newRow("back-dated with blank remarks") << false << false << 50000.0 << "Cash:50000" << true << "   "
                                                   << false;
    QTest::newRow("back-dated with empty remarks") << false << false << 50000.0 << "Cash:50000" << true << "" << false;
    QTest::newRow("back-dated with remarks") << false << false << 50000.0 << "Cash:50000" << true << " late entry "
                                             << true;
    // The reason for back-dating is required even on credit, where the payment checks are skipped.
    // A single blank does not count as a reason.
    QTest::newRow("back-dated credit sale with blank remarks") << true << false << 50000.0 << "Cash:0" << true << " "
                                                               << false;
    QTest::newRow("back-dated, remarks cannot mend a missing reference")
        << false << false << 50000.0 << "Mobile Money:50000" << true << "late" << false;
    QTest::newRow("blank remarks are fine when not back-dated") << false << false << 50000.0 << "Cash:50000" << false
                                                                << "  " << true;
}

void TestCheckoutRules::confirmEnabled()
{
    QFETCH(bool, credit);
    QFETCH(bool, defaultCustomer);
    QFETCH(double, total);
    QFETCH(QString, lines);
    QFETCH(bool, backdating);
    QFETCH(QString, remarks);
    QFETCH(bool, enabled);

    ConfirmState s;
    s.isCreditSale = credit;
    s.totalAmount = total;
    // The leading :: is needed because the fetched string named lines hides the helper function of
    // that name.
    s.lines = ::lines(lines);
    s.isDefaultCustomerSale = defaultCustomer;
    s.isBackdating = backdating;
    s.remarks = remarks;
    QCOMPARE(canConfirm(s), enabled);
    // Whatever keeps the button disabled is named; nothing is named otherwise.
    QCOMPARE(confirmBlocker(s, QStringLiteral("Walk-in Customer")).isEmpty(), enabled);
}

void TestCheckoutRules::confirmBlockerNamesWhatStopsTheSale_data()
{
    // The total is fixed at 50000 in the test, and remarks and the credit flag keep their
    // defaults. A back-dated row therefore has no reason given, and that is what its blocker
    // names.
    QTest::addColumn<bool>("defaultCustomer");
    QTest::addColumn<QString>("lines");
    QTest::addColumn<bool>("backdating");
    QTest::addColumn<QString>("blocker");
    // 30000 + 20000 covers the total, so the rule about full payment is met and the message has to
    // name the mode that lacks its reference.
    QTest::newRow("default customer paid in full, mobile money without reference")
        << true << "Cash:30000, Mobile Money:20000" << false << "Reference number is required for Mobile Money";
    QTest::newRow("default customer paying part") << true << "Cash:40000" << false
                                                  << "Full amount required for Walk-in Customer";
    QTest::newRow("default customer paid in full") << true << "Cash:30000, Mobile Money:20000:MM-1" << false << "";
    QTest::newRow("named customer paying nothing") << false << "Cash:0" << false << "Enter the amount paid";
    QTest::newRow("back-dated without its reason") << true << "Cash:50000" << true
                                                   << "Please provide a reason for backdating this transaction";
}

void TestCheckoutRules::confirmBlockerNamesWhatStopsTheSale()
{
    QFETCH(bool, defaultCustomer);
    QFETCH(QString, lines);
    QFETCH(bool, backdating);
    QFETCH(QString, blocker);
    ConfirmState s;
    s.totalAmount = 50000.0;
    s.lines = ::lines(lines);
    s.isDefaultCustomerSale = defaultCustomer;
    s.isBackdating = backdating;
    QCOMPARE(confirmBlocker(s, QStringLiteral("Walk-in Customer")), blocker);
}

// An amount field's text is read as whole shillings in digits or not at all:
// an exponent, a separator or a letter is never taken for some other amount.
void TestCheckoutRules::amountTextThatIsNotANumberStopsTheSale_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("amount"); // -1: does not read
    QTest::addColumn<QString>("problem");

    // One message serves the texts with wrong characters. Too many decimals, too many digits and
    // an empty field have their own messages, so the cashier is told what to change.
    const QString notAnAmount = QStringLiteral("Not an amount: use digits, such as 100000 or 1500.50");
    QTest::newRow("digits") << "50000" << 50000.0 << "";
    QTest::newRow("blanks around") << " 50000 " << 50000.0 << "";
    QTest::newRow("nothing paid on the line") << "0" << 0.0 << "";
    // The limit is twelve digits: 999999999999 reads, while 1000000000000 is refused with a
    // message about its length.
    QTest::newRow("twelve digits") << "999999999999" << 999999999999.0 << "";
    // Money has cents: a line pays what its field shows, to the cent.
    QTest::newRow("fraction") << "49999.5" << 49999.5 << "";
    QTest::newRow("cents") << "49999.05" << 49999.05 << "";
    // A third decimal is refused and not rounded, because a line has to pay exactly what its field
    // shows.
    QTest::newRow("finer than a cent") << "49999.505" << -1.0 << "At most 2 decimals";
    // An emptied field holds no amount: nothing is counted from it.
    QTest::newRow("empty field") << "" << -1.0 << "Enter an amount";
    QTest::newRow("exponent") << "1e5" << -1.0 << notAnAmount;
    QTest::newRow("upper-case exponent") << "5E4" << -1.0 << notAnAmount;
    QTest::newRow("thousands comma") << "50,000" << -1.0 << notAnAmount;
    // A minus sign is refused like a letter, so no negative amount reads. That is what lets -1
    // stand in this table for a text that does not read.
    QTest::newRow("sign") << "-50000" << -1.0 << notAnAmount;
    QTest::newRow("letter after digits") << "50000x" << -1.0 << notAnAmount;
    QTest::newRow("thirteen digits") << "1000000000000" << -1.0 << "Too long: an amount has at most 12 digits";
}

void TestCheckoutRules::amountTextThatIsNotANumberStopsTheSale()
{
    QFETCH(QString, typed);
    QFETCH(double, amount);
    QFETCH(QString, problem);

    // An amount of 0 or more in the row means the text must read, so "0" has to give a value of 0
    // and not an absent one.
    const std::optional<double> read = readAmount(typed);
    QCOMPARE(read.has_value(), amount >= 0);
    // Dereferencing an empty optional is undefined, so the value is compared only when there is
    // one. The line above has already failed the test if a value was wrongly missing.
    if (read)
        QCOMPARE(*read, amount);
    QCOMPARE(amountProblem(typed), problem);

    // The whole total paid in cash beside the typed line: only a text that
    // reads lets the sale through, and what stops it is named.
    ConfirmState s;
    s.totalAmount = 50000.0;
    // The cash line alone covers the 50000, and the Card line pays 0 and has a reference, so the
    // typed text is the one thing left that can block the sale.
    s.lines = ::lines(QStringLiteral("Cash:50000, Card:0:C-1"));
    // Texts match the lines by position: the first belongs to Cash and the typed one to Card. An
    // empty text asks for the amount, while "1e5", "49999.505" or a thirteen-digit text is
    // reported as not a number.
    s.amountTexts = {QStringLiteral("50000"), typed};
    QCOMPARE(canConfirm(s), amount >= 0);
    QCOMPARE(confirmBlocker(s, QStringLiteral("Walk-in Customer")),
             amount >= 0          ? QString()
             : typed.isEmpty() ? QStringLiteral("Enter the amount for Card")
                               : QStringLiteral("The amount for Card is not a number"));
    // A credit sale takes no amounts.
    s.isCreditSale = true;
    QVERIFY(canConfirm(s));
}

// ---------------------------------------------------------------- width

void TestCheckoutRules::popupWidth_data()
{
    // The rows sit on both sides of each limit: above 1400 the popup takes half the screen, above
    // 1200 three quarters, above 900 80 % and otherwise 85 %. The limit itself belongs to the
    // narrower band, so 1400 gives 1400 × 0.75 = 1050 while 1401 gives 700.5. A slightly wider
    // screen can thus get a narrower popup.
    QTest::addColumn<double>("screen");
    QTest::addColumn<double>("width");
    QTest::newRow("1920: half") << 1920.0 << 960.0;
    QTest::newRow("1401: half") << 1401.0 << 700.5;
    QTest::newRow("1400: three quarters") << 1400.0 << 1050.0;
    QTest::newRow("1201: three quarters") << 1201.0 << 900.75;
    QTest::newRow("1200: 80 %") << 1200.0 << 960.0;
    QTest::newRow("901: 80 %") << 901.0 << 720.8;
    QTest::newRow("900: 85 %") << 900.0 << 765.0;
    QTest::newRow("400: 85 %") << 400.0 << 340.0;
}

void TestCheckoutRules::popupWidth()
{
    QFETCH(double, screen);
    QFETCH(double, width);
    // The prefix is needed because inside the class the plain name means this test method. Doubles
    // are compared with a small relative tolerance, so 901 × 0.8 matches 720.8 despite binary
    // rounding.
    QCOMPARE(CheckoutRules::popupWidth(screen), width);
}

// ---------------------------------------------------------------- settlement

void TestCheckoutRules::settlementRow_data()
{
    // The amount is the size of the difference, without a sign, and the label tells its direction:
    // 50000 against 60000 gives "Change Due" with 10000, not -10000.
    QTest::addColumn<double>("total");
    QTest::addColumn<double>("paid");
    QTest::addColumn<QString>("label");
    QTest::addColumn<double>("amount");
    QTest::addColumn<bool>("positive");
    QTest::addColumn<bool>("highlight");
    QTest::newRow("part paid") << 50000.0 << 40000.0 << "Outstanding" << 10000.0 << false << true;
    QTest::newRow("nothing paid") << 50000.0 << 0.0 << "Outstanding" << 50000.0 << false << true;
    QTest::newRow("exactly paid") << 50000.0 << 50000.0 << "Fully Paid" << 0.0 << true << false;
    QTest::newRow("total 0, nothing paid") << 0.0 << 0.0 << "Fully Paid" << 0.0 << true << false;
    QTest::newRow("overpaid") << 50000.0 << 60000.0 << "Change Due" << 10000.0 << true << false;
    // Half a shilling still counts as outstanding: the comparison is not made on rounded
    // shillings, so 100.5 against 100 is not treated as paid.
    QTest::newRow("half a shilling short") << 100.5 << 100.0 << "Outstanding" << 0.5 << false << true;
}

void TestCheckoutRules::settlementRow()
{
    QFETCH(double, total);
    QFETCH(double, paid);
    QFETCH(QString, label);
    QFETCH(double, amount);
    QFETCH(bool, positive);
    QFETCH(bool, highlight);
    const SettlementRow r = CheckoutRules::settlementRow(total, paid);
    QCOMPARE(r.label, label);
    QCOMPARE(r.amount, amount);
    QCOMPARE(r.isPositive, positive);
    QCOMPARE(r.isHighlight, highlight);
}

// ---------------------------------------------------------------- sales persons

void TestCheckoutRules::defaultSalesPerson_data()
{
    QTest::addColumn<QString>("costCenter");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("fullName");
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    // A dash marks an absent cost centre, so that it can be told from one that is present but
    // empty.
    QTest::addColumn<QString>("personCostCenter"); // "-" for absent

    // The offered users keep the order of staff(), which decides who counts as the first of the
    // cost centre.
    const QStringList main{QStringLiteral("amina@shop.test"), QStringLiteral("jane@shop.test")};
    // The session calls her "Jane A.", but the staff entry's "Jane Achieng" is expected: once the
    // e-mail matches, name and full name come from the list and not from the session.
    QTest::newRow("user in the cost centre: their own entry, not the first")
        << "Main" << "jane@shop.test" << "Jane A." << main << "jane@shop.test" << "Jane Achieng" << "Main";
    QTest::newRow("user not in it: the first of the cost centre")
        << "Main" << "new@shop.test" << "New Cashier" << main << "amina@shop.test" << "Amina Nakato" << "Main";
    // Matching goes by e-mail alone. The full name fits Jane's entry, yet without an e-mail the
    // choice falls to Amina as the first in the list.
    QTest::newRow("no e-mail: the first of the cost centre")
        << "Main" << "" << "Jane Achieng" << main << "amina@shop.test" << "Amina Nakato" << "Main";
    QTest::newRow("cost centre nobody has: made from the session")
        << "Ntinda" << "jane@shop.test" << "Jane Achieng" << QStringList() << "jane@shop.test" << "Jane Achieng"
        << "Ntinda";
    // An empty cost centre offers nobody, not even Grace, who has none herself. The person made
    // from the session then has an absent cost centre and not an empty string.
    QTest::newRow("no cost centre: made from the session")
        << "" << "jane@shop.test" << "Jane Achieng" << QStringList() << "jane@shop.test" << "Jane Achieng" << "-";
    QTest::newRow("no cost centre, no full name: the e-mail before the at sign")
        << "" << "jane.a@shop.test" << "" << QStringList() << "jane.a@shop.test" << "jane.a" << "-";
    QTest::newRow("no full name and an e-mail without at sign: all of it")
        << "" << "cashier1" << "" << QStringList() << "cashier1" << "cashier1" << "-";
    QTest::newRow("cost centre matched exactly, not by letter case")
        << "main" << "jane@shop.test" << "Jane Achieng" << QStringList() << "jane@shop.test" << "Jane Achieng"
        << "main";
}

void TestCheckoutRules::defaultSalesPerson()
{
    QFETCH(QString, costCenter);
    QFETCH(QString, email);
    QFETCH(QString, fullName);
    QFETCH(QStringList, offered);
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QFETCH(QString, personCostCenter);

    // The list is narrowed first and the default chosen from what is left, so a user who exists
    // only in another cost centre is not found by e-mail.
    const QList<SalesPerson> users = usersOfCostCenter(staff(), costCenter);
    QStringList names;
    for (const SalesPerson &p : users)
        names << p.name;
    QCOMPARE(names, offered);

    const SalesPerson chosen = CheckoutRules::defaultSalesPerson(users, email, fullName, costCenter);
    QCOMPARE(chosen.name, name);
    QCOMPARE(chosen.fullName, shown);
    QCOMPARE(chosen.costCenter.value_or(QStringLiteral("-")), personCostCenter);

    // The form reaches the same choice at start and after reloading the users.
    ManualClock clock;
    CheckoutRequest in = inputs(1000, {QStringLiteral("Cash")});
    // The e-mail reaches the form through the request, while full name and cost centre come
    // through the session. Both must be set from the row for the form to see the same case as the
    // direct call above.
    in.userEmail = email;
    CheckoutForm form(in, clock);
    form.start(CheckoutSession{fullName, costCenter, staff()});
    QVERIFY(form.selectedSalesPerson().has_value());
    QCOMPARE(form.selectedSalesPerson()->name, name);
    QCOMPARE(form.users().size(), offered.size());
    // The result carries the person's name, which here is the e-mail, and not the full name. It is
    // filled in even when the offered list is empty and the person was made from the session.
    QCOMPARE(form.result().assignedSalesPerson, std::optional<QString>(name));
}

void TestCheckoutRules::salesPersonFromCachedUser()
{
    QJsonObject full;
    full.insert(QStringLiteral("name"), QStringLiteral("amina@shop.test"));
    full.insert(QStringLiteral("full_name"), QStringLiteral("Amina Nakato"));
    full.insert(QStringLiteral("cost_center"), QStringLiteral("Main"));
    QCOMPARE(SalesPerson::fromCachedUser(full), person("amina@shop.test", "Amina Nakato", QStringLiteral("Main")));

    QJsonObject sparse;
    // A numeric name becomes its text, "42", and since full_name is missing that text serves as
    // the full name too. A null cost centre is read as absent and written back as null, so it
    // survives the round trip.
    sparse.insert(QStringLiteral("name"), 42);
    sparse.insert(QStringLiteral("cost_center"), QJsonValue::Null);
    const SalesPerson p = SalesPerson::fromCachedUser(sparse);
    QCOMPARE(p.name, QStringLiteral("42"));
    QCOMPARE(p.fullName, QStringLiteral("42"));
    QVERIFY(!p.costCenter.has_value());
    QVERIFY(p.toJson().value(QStringLiteral("cost_center")).isNull());
    QCOMPARE(p.toJson().value(QStringLiteral("full_name")).toString(), QStringLiteral("42"));

    // An empty record yields empty names instead of failing, so callers have to expect a person
    // without a name.
    const SalesPerson nothing = SalesPerson::fromCachedUser(QJsonObject());
    QCOMPARE(nothing.name, QString());
    QCOMPARE(nothing.fullName, QString());

    // The session's cached users convert the same way.
    const SalesPerson viaCache = SalesPerson::fromCachedUser(CachedUser::fromServer(full));
    QCOMPARE(viaCache, SalesPerson::fromCachedUser(full));
}

// ---------------------------------------------------------------- reason and remarks

void TestCheckoutRules::backdatingReasonAndRemarks_data()
{
    // The two results use the id differently. The reason takes the part after the last dash, so
    // "ACC-SINV-2025-00012" becomes "00012", while the combined remarks keep the whole id. Without
    // typed remarks the reason falls back to a standard sentence and the combined text is the bare
    // id.
    QTest::addColumn<QString>("invoiceId");
    QTest::addColumn<QString>("remarks");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("combined");
    QTest::newRow("no remarks yet") << kInvoiceId << "" << "Backdating request for invoice 1736850000123"
                                    << kInvoiceId;
    // Remarks are trimmed before they are tested for being empty, so blanks and line breaks give
    // the same texts as no remarks at all.
    QTest::newRow("blank remarks count as none") << kInvoiceId << "  \n " << "Backdating request for invoice 1736850000123"
                                                 << kInvoiceId;
    QTest::newRow("typed remarks, trimmed") << kInvoiceId << "  late entry  " << "1736850000123: late entry"
                                            << "1736850000123: late entry";
    QTest::newRow("an id with dashes gives its last part to the reason")
        << "ACC-SINV-2025-00012" << "" << "Backdating request for invoice 00012" << "ACC-SINV-2025-00012";
    QTest::newRow("the remarks keep the whole id") << "ACC-SINV-2025-00012" << "power cut"
                                                   << "00012: power cut" << "ACC-SINV-2025-00012: power cut";
}

void TestCheckoutRules::backdatingReasonAndRemarks()
{
    QFETCH(QString, invoiceId);
    QFETCH(QString, remarks);
    QFETCH(QString, reason);
    QFETCH(QString, combined);
    QCOMPARE(reasonPrefix(invoiceId, remarks), reason);
    QCOMPARE(combinedRemarks(invoiceId, remarks), combined);
}

// ---------------------------------------------------------------- cleaning

void TestCheckoutRules::cleanTextForPrint_data()
{
    // The rows pin down an order of steps: tags are removed, entities decoded, the ends trimmed,
    // and what is then empty is replaced by "Unknown Item". A printed line therefore has a name
    // even when the item's text holds nothing but mark-up.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("clean");
    QTest::newRow("empty") << "" << "Unknown Item";
    QTest::newRow("only mark-up") << "<b></b><br/>" << "Unknown Item";
    QTest::newRow("only blanks and entities of blanks") << " &nbsp; " << "Unknown Item";
    QTest::newRow("tags removed") << "<p>Sugar <i>1kg</i></p>" << "Sugar 1kg";
    // Decoding first would turn the entities into a real tag, and the removal would then take it
    // away, leaving "Bold". With removal first, text meant to show angle brackets keeps them.
    QTest::newRow("tags removed before entities are decoded") << "&lt;b&gt;Bold&lt;/b&gt;" << "<b>Bold</b>";
    QTest::newRow("entities decoded") << "Tom&#39;s &quot;Best&quot; Salt &amp; Pepper"
                                      << "Tom's \"Best\" Salt & Pepper";
    QTest::newRow("non-breaking space and trimming") << "  Rice&nbsp;5kg  " << "Rice 5kg";
    // A < without a matching > is not a tag, so a name that uses it as a sign loses nothing after
    // it.
    QTest::newRow("a lone < stays") << "Size < 5" << "Size < 5";
    QTest::newRow("a tag across lines") << "Milk<span\nclass=\"x\">500ml</span>" << "Milk500ml";
    QTest::newRow("other letters stay") << "Café Ūganda" << "Café Ūganda";
    // Only the tags go; the text between them stays. The result is plain text for printing, not
    // filtered content.
    QTest::newRow("script tag text shown as text") << "<script>alert(1)</script>Soap" << "alert(1)Soap";
}

void TestCheckoutRules::cleanTextForPrint()
{
    QFETCH(QString, text);
    QFETCH(QString, clean);
    QCOMPARE(CheckoutRules::cleanTextForPrint(text), clean);
}

// ---------------------------------------------------------------- the form

void TestCheckoutRules::formStartsWithOneLineOfTheWholeTotal()
{
    // The clock is set to a known afternoon because the form takes its opening date and time from
    // it, and that value is compared below to the minute.
    ManualClock clock(at(2026, 1, 14, 15, 30));
    CheckoutForm form(inputs(25000, {QStringLiteral("Cash"), QStringLiteral("Mobile Money"), QStringLiteral("Bank Transfer")}),
                      clock);
    form.start(session());
    // A fresh form can be confirmed at once: the single line takes the first mode offered and the
    // whole total, which in cash needs no reference.
    QCOMPARE(form.paymentEntries().size(), 1);
    QCOMPARE(form.paymentEntries().first().mode, QStringLiteral("Cash"));
    QCOMPARE(form.paymentEntries().first().amount, 25000.0);
    QCOMPARE(form.amountText(0), QStringLiteral("25000"));
    QCOMPARE(form.referenceText(0), QString());
    QCOMPARE(form.selectedDate(), at(2026, 1, 14, 15, 30));
    QCOMPARE(form.initialDate(), form.selectedDate());
    QVERIFY(!form.isDateAuthorized());
    QVERIFY(!form.isCreditSale());
    QCOMPARE(form.customerName(), QStringLiteral("Acme Ltd"));
    QVERIFY(form.showsSaleTypeSwitch());
    QVERIFY(form.canConfirm());

    // Without modes the line is "Cash"; without a named customer the default one applies.
    CheckoutRequest bare = inputs(10400.6, {}, QString());
    CheckoutForm fallback(bare, clock);
    fallback.start(session());
    QCOMPARE(fallback.paymentEntries().first().mode, QStringLiteral("Cash"));
    // The field shows what the line pays, to the cent.
    QCOMPARE(fallback.amountText(0), QStringLiteral("10400.60"));
    QCOMPARE(fallback.customerName(), QStringLiteral("Walk-in Customer"));
    // A sale to the default customer does not offer the switch between cash and credit, in keeping
    // with the rule that this customer pays in full.
    QVERIFY(fallback.isDefaultCustomerSale());
    QVERIFY(!fallback.showsSaleTypeSwitch());
    QVERIFY(fallback.confirmBlocker().isEmpty()); // the whole total is offered in cash
    // 10000 is less than 10400.60, so lowering the offered amount is enough to bring the rule for
    // the default customer into play.
    fallback.setAmountText(0, QStringLiteral("10000"));
    QCOMPARE(fallback.confirmBlocker(), QStringLiteral("Full amount required for Walk-in Customer"));

    // A customer record without customer_name counts as the default customer.
    CheckoutRequest nameless = inputs(100, {QStringLiteral("Cash")});
    nameless.customer = CustomerRecord::fromJson(QJsonObject{{QStringLiteral("name"), QStringLiteral("CUST-9")}});
    CheckoutForm third(nameless, clock);
    third.start(session());
    QCOMPARE(third.customerName(), QStringLiteral("Walk-in Customer"));
    // The default customer's name is only what is shown and judged by. The result still carries
    // the record that was passed in, unchanged.
    QCOMPARE(third.result().selectedCustomer.raw, nameless.customer->raw);
}

void TestCheckoutRules::addedLineTakesNextModeAndWhatIsOutstanding()
{
    ManualClock clock;
    CheckoutForm form(inputs(25000, {QStringLiteral("Cash"), QStringLiteral("Mobile Money"), QStringLiteral("Bank Transfer")}),
                      clock);
    form.start(session());
    // Attached after start(), so signals sent while the form sets itself up are not counted.
    QSignalSpy changed(&form, &CheckoutForm::changed);
    // Lowering the first line leaves 25000 - 10000 = 15000 outstanding, and this must come before
    // the line is added: a new line takes what is outstanding at that moment.
    form.setAmountText(0, QStringLiteral("10000"));
    QCOMPARE(form.paymentEntries().first().amount, 10000.0);
    QVERIFY(form.canAddPaymentMethod());
    form.addPaymentEntry();
    QCOMPARE(form.paymentEntries().size(), 2);
    QCOMPARE(form.paymentEntries().at(1).mode, QStringLiteral("Mobile Money"));
    QCOMPARE(form.paymentEntries().at(1).amount, 15000.0);
    QCOMPARE(form.amountText(1), QStringLiteral("15000"));
    // The changed amount and the added line must both be announced. The count is a lower limit, so
    // a form that signals more often still passes.
    QVERIFY(changed.count() >= 2);

    // The new line needs its reference before the sale can be confirmed.
    QVERIFY(!form.canConfirm());
    form.setReferenceText(1, QStringLiteral("MM-778"));
    QVERIFY(form.canConfirm());
    QCOMPARE(form.referenceNumbers(), QStringLiteral("MM-778"));
    QCOMPARE(form.paymentMethodSummary(), QStringLiteral("Cash: UGX 10,000, Mobile Money: UGX 15,000"));

    // Nothing outstanding: a further line would get 0.
    form.setAmountText(0, QStringLiteral("30000"));
    form.addPaymentEntry();
    QCOMPARE(form.paymentEntries().at(2).mode, QStringLiteral("Bank Transfer"));
    QCOMPARE(form.paymentEntries().at(2).amount, 0.0);
    QCOMPARE(form.amountText(2), QStringLiteral("0"));

    // An emptied amount field counts as 0.
    form.setAmountText(0, QString());
    QCOMPARE(form.paymentEntries().first().amount, 0.0);
}

void TestCheckoutRules::addPaymentMethodOffered_data()
{
    // Two conditions must hold for a further line to be offered: something is outstanding, and
    // there are fewer lines than modes. With two lines on two modes it is refused although 24000
    // is still due.
    QTest::addColumn<int>("modes");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("firstAmount");
    QTest::addColumn<bool>("offered");
    QTest::newRow("something outstanding, modes left") << 3 << 1 << "10000" << true;
    QTest::newRow("nothing outstanding") << 3 << 1 << "25000" << false;
    QTest::newRow("overpaid") << 3 << 1 << "30000" << false;
    QTest::newRow("as many lines as modes") << 2 << 2 << "1000" << false;
    QTest::newRow("no modes at all") << 0 << 1 << "1000" << false;
}

void TestCheckoutRules::addPaymentMethodOffered()
{
    QFETCH(int, modes);
    QFETCH(int, lines);
    QFETCH(QString, firstAmount);
    QFETCH(bool, offered);
    const QStringList all{QStringLiteral("Cash"), QStringLiteral("Mobile Money"), QStringLiteral("Bank Transfer")};
    ManualClock clock;
    CheckoutForm form(inputs(25000, all.mid(0, modes)), clock);
    form.start(session());
    // The loop ends because addPaymentEntry() adds a line even when the first one covers the
    // total. If it declined in that case, this would not terminate.
    while (form.paymentEntries().size() < lines)
        form.addPaymentEntry();
    // The other lines are set to 0 so that firstAmount alone is what has been paid. It is set
    // last, after the lines have been added from the full opening amount.
    for (int i = 1; i < lines; ++i)
        form.setAmountText(i, QStringLiteral("0"));
    form.setAmountText(0, firstAmount);
    QCOMPARE(form.canAddPaymentMethod(), offered);
}

void TestCheckoutRules::modeNamesKeepEveryMode()
{
    // Every mode is offered, its name as text: a nameless one still counts
    // towards the lines the panel allows.
    const QList<QJsonObject> modes{QJsonObject{{QStringLiteral("name"), QStringLiteral("Cash")}},
                                   QJsonObject{{QStringLiteral("name"), 7}}, QJsonObject{}};
    QCOMPARE(modeNames(modes), (QStringList{QStringLiteral("Cash"), QStringLiteral("7"), QString()}));
}

void TestCheckoutRules::creditSwitchZeroesAndRestoresLines()
{
    ManualClock clock;
    CheckoutForm form(inputs(50000, {QStringLiteral("Cash"), QStringLiteral("Mobile Money")}), clock);
    form.start(session());
    // Sets up two lines of 20000 and 30000, the second with a reference, so that it shows what the
    // switch to credit keeps and what it drops.
    form.setAmountText(0, QStringLiteral("20000"));
    form.addPaymentEntry();
    form.setReferenceText(1, QStringLiteral("MM-1"));

    form.onSaleTypePressed(CheckoutForm::SaleType::Cash); // already a cash sale: nothing happens
    QVERIFY(!form.isCreditSale());
    QCOMPARE(form.paymentEntries().size(), 2);

    form.onSaleTypePressed(CheckoutForm::SaleType::Credit);
    QVERIFY(form.isCreditSale());
    // The lines stay, with their modes and references; only the amounts and the texts in the
    // fields go to 0. Both are checked because a field still showing the old amount would
    // contradict what the line pays.
    QCOMPARE(form.paymentEntries().size(), 2);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(form.paymentEntries().at(i).amount, 0.0);
        QCOMPARE(form.amountText(i), QStringLiteral("0"));
    }
    QCOMPARE(form.paymentEntries().at(1).referenceNo, QStringLiteral("MM-1"));
    QVERIFY(form.canConfirm());
    const CheckoutResult credit = form.result();
    QCOMPARE(credit.paidAmount, 0.0);
    QVERIFY(credit.isCreditSale);
    // Lines of 0 are passed on with a credit sale, so whoever takes the result has to go by
    // isCreditSale and not by the list being empty.
    QCOMPARE(credit.paymentEntries.size(), 2);

    // Pressing "Credit Sale" again makes it a cash sale with one line of the whole total.
    form.onSaleTypePressed(CheckoutForm::SaleType::Credit);
    QVERIFY(!form.isCreditSale());
    // The former split of 20000 and 30000 is not brought back: the lines start over as on a fresh
    // form, and the reference goes with the second one.
    QCOMPARE(form.paymentEntries().size(), 1);
    QCOMPARE(form.paymentEntries().first().amount, 50000.0);
    QCOMPARE(form.amountText(0), QStringLiteral("50000"));

    // "Cash Sale" on a credit sale also returns to a cash sale.
    form.onSaleTypePressed(CheckoutForm::SaleType::Credit);
    form.onSaleTypePressed(CheckoutForm::SaleType::Cash);
    QVERIFY(!form.isCreditSale());
}

void TestCheckoutRules::cashModeClearsReferenceAndLastLineStays()
{
    ManualClock clock;
    CheckoutForm form(inputs(50000, {QStringLiteral("Mobile Money"), QStringLiteral("Petty Cash")}), clock);
    // Mobile Money comes first in the modes, so the opening line needs a reference from the start,
    // unlike in the tests that begin with Cash.
    form.start(session());
    QVERIFY(!form.canConfirm()); // Mobile Money with the whole total and no reference
    form.setReferenceText(0, QStringLiteral("REF-9"));
    QVERIFY(form.canConfirm());
    // Changing to a cash mode clears the reference in both the line and its field, so a number
    // typed for another mode is not carried along with a cash payment.
    form.setMode(0, QStringLiteral("Petty Cash"));
    QCOMPARE(form.paymentEntries().first().referenceNo, QString());
    QCOMPARE(form.referenceText(0), QString());
    QVERIFY(form.canConfirm());
    // Switching back does not bring "REF-9" back, so the sale is blocked until a reference is
    // typed again.
    form.setMode(0, QStringLiteral("Mobile Money"));
    QVERIFY(!form.canConfirm());

    // Removing the only line does nothing, so paymentEntries().first() stays valid.
    form.removePaymentEntry(0);
    QCOMPARE(form.paymentEntries().size(), 1);
    form.addPaymentEntry();
    form.removePaymentEntry(0);
    QCOMPARE(form.paymentEntries().size(), 1);
    QCOMPARE(form.paymentEntries().first().mode, QStringLiteral("Petty Cash"));
    QCOMPARE(form.amountText(0), QStringLiteral("0"));
}

void TestCheckoutRules::dateChangesOnlyAfterAuthorisation()
{
    ManualClock clock(at(2026, 1, 14, 15, 30));
    CheckoutForm form(inputs(5000, {QStringLiteral("Cash")}), clock);
    form.start(session());
    const QDateTime opened = form.selectedDate();

    // Without authorisation the call returns false and leaves the date as it was, time of day
    // included. Callers need the return value to know that a picked date was not taken.
    QVERIFY(!form.selectDate(at(2026, 1, 13)));
    QCOMPARE(form.selectedDate(), opened);
    QVERIFY(!form.isBackdating());
    QCOMPARE(form.result().date, opened);

    form.authorizeDate();
    QVERIFY(form.isDateAuthorized());
    QVERIFY(form.selectDate(at(2026, 1, 13)));
    QCOMPARE(form.selectedDate(), at(2026, 1, 13));
    QCOMPARE(form.result().date, at(2026, 1, 13));

    // Tomorrow is refused even once authorised; the authorisation stays.
    QVERIFY(!form.selectDate(at(2026, 1, 15)));
    QCOMPARE(form.selectedDate(), at(2026, 1, 13));
    // One authorisation covers later picks as well; neither a successful change nor a refused one
    // uses it up.
    QVERIFY(form.selectDate(at(2026, 1, 10)));
    QVERIFY(form.isDateAuthorized());
}

void TestCheckoutRules::backdatingNeedsRemarksUntilTodayIsPickedAgain()
{
    ManualClock clock(at(2026, 1, 14, 15, 30));
    CheckoutForm form(inputs(5000, {QStringLiteral("Cash")}), clock);
    form.start(session());
    form.authorizeDate();
    QVERIFY(form.selectDate(at(2026, 1, 13)));
    // Three questions are kept apart here: whether the day differs from the opening day, whether
    // it counts as back-dating, and whether the remarks satisfy the rule. The last one is what
    // blocks the sale.
    QVERIFY(form.isDateChanged());
    QVERIFY(form.isBackdating());
    QVERIFY(!form.isCommentsValid());
    QVERIFY(!form.canConfirm());
    form.setRemarks(QStringLiteral("   "));
    QVERIFY(!form.canConfirm());
    form.setRemarks(QStringLiteral(" power cut "));
    QVERIFY(form.canConfirm());
    // The remarks are emptied again so that the next check shows the sale passing without them.
    form.setRemarks(QString());

    // Today at midnight is the same day: no backdating, remarks optional again.
    QVERIFY(form.selectDate(at(2026, 1, 14)));
    QVERIFY(!form.isDateChanged());
    QVERIFY(!form.isBackdating());
    QVERIFY(form.canConfirm());

    // Past midnight with the panel still open, the day it opened is no backdating either way.
    clock.setNow(at(2026, 1, 15, 0, 10));
    QVERIFY(form.selectDate(at(2026, 1, 15)));
    // The day differs from the opening one, yet it is not in the past, so a changed date alone
    // does not call for remarks.
    QVERIFY(form.isDateChanged());
    QVERIFY(!form.isBackdating());
}

void TestCheckoutRules::resultCarriesTheSale()
{
    ManualClock clock(at(2026, 1, 14, 15, 30));
    CheckoutForm form(inputs(50000, {QStringLiteral("Cash"), QStringLiteral("Mobile Money")}), clock);
    form.start(session());
    form.setAmountText(0, QStringLiteral("60000"));
    form.setRemarks(QStringLiteral("  late entry  "));
    // The index counts within the users of the cost centre, not within staff(): 0 is Amina here,
    // where staff() starts with Okello. It replaces Jane, whom start() had chosen by e-mail.
    form.selectSalesPerson(0);
    const CheckoutResult r = form.result();
    // The paid amount is what was handed over, 60000, and is not capped at the total. The 10000 of
    // change has to be worked out from it, as settlementRow() does.
    QCOMPARE(r.paidAmount, 60000.0);
    QCOMPARE(r.paymentEntries.size(), 1);
    QVERIFY(!r.isCreditSale);
    QCOMPARE(r.selectedCustomer.raw, customer(QStringLiteral("Acme Ltd")));
    // The result holds the combined text, id and trimmed remarks, and not what was typed. This
    // happens without back-dating too.
    QCOMPARE(r.remarks, kInvoiceId + QStringLiteral(": late entry"));
    QCOMPARE(r.assignedSalesPerson, std::optional<QString>(QStringLiteral("amina@shop.test")));
    QCOMPARE(r.date, at(2026, 1, 14, 15, 30));
    QCOMPARE(form.settlementRow().label, QStringLiteral("Change Due"));
    QCOMPARE(form.settlementRow().amount, 10000.0);
}

// ---------------------------------------------------------------- preview

void TestCheckoutRules::receiptPreviewFollowsTheForm()
{
    ManualClock clock(at(2026, 1, 14, 15, 30));
    CheckoutRequest in = inputs(50000, {QStringLiteral("Cash"), QStringLiteral("Mobile Money")});
    CheckoutLine sugar;
    sugar.name = QStringLiteral("Sugar");
    sugar.quantity = 2;
    sugar.price = 25000;
    sugar.uom = QStringLiteral("Kg");
    in.cartItems = {sugar};
    CheckoutForm form(in, clock);
    form.start(session());
    CompanyInfo company;
    company.companyName = QStringLiteral("Nuvex Supermarket");
    company.address = QStringLiteral("Plot 1, Kampala");
    // "N/A" counts as having no number: the expected rows go straight from the address to the
    // served-by row.
    company.mobileNos = QStringLiteral("N/A");
    // One minute later than the form's clock, to tell the two sources apart: transaction time and
    // printing time show 15:31, the time passed to build(), and not the 15:30 at which the form
    // opened.
    const QDateTime now = at(2026, 1, 14, 15, 31);

    // Paid in full in cash.
    QStringList shown = CheckoutPreview::describeContent(CheckoutPreview::build(form, company, now));
    // The first nine elements are compared as a list because their order and completeness matter.
    // Most later checks look for single elements, so rows can be added further down without
    // breaking them.
    QCOMPARE(shown.mid(0, 9),
             (QStringList{"text 14b center: Nuvex Supermarket", "text 10 center: Plot 1, Kampala",
                          "servedby Served By: | Jane Achieng | PAID", "text 14b center: SALES RECEIPT",
                          "detail Receipt No.: | 1736850000123", "detail Date: | 14/01/2026",
                          "detail Transaction Time: | 14/01/2026 15:31", "detail Customer: | Acme Ltd",
                          "detail Sales Person: | Jane Achieng"}));
    QVERIFY(shown.contains("table ITEM DETAILS | AMOUNT"));
    QVERIFY(shown.contains("row Sugar / UOM: Kg  Rate: 25,000 / Qty: 2 | UGX 50,000"));
    QVERIFY(shown.contains("pair Paid: | UGX 50,000"));
    QVERIFY(shown.contains("pair Payment Method: | Cash: UGX 50,000"));
    // The framed box is kept for money still owed, so it must be absent once the total is paid.
    QVERIFY(!shown.contains("box {"));
    QVERIFY(!shown.join('\n').contains("Change:"));
    QCOMPARE(shown.last(), QStringLiteral("text 9 center: Printed: 14/01/2026 15:31:00"));
    QVERIFY(shown.contains("text 12b center: Thank you for your patronage"));

    // Overpaid, with remarks of blanks only: change shown, no remarks row, no box.
    form.setAmountText(0, QStringLiteral("60000"));
    form.setRemarks(QStringLiteral("   "));
    shown = CheckoutPreview::describeContent(CheckoutPreview::build(form, company, now));
    QVERIFY(shown.contains("pair Change: | UGX 10,000"));
    QVERIFY(!shown.join('\n').contains("Remarks:"));
    QVERIFY(!shown.contains("box {"));

    // Part paid with a reference: the outstanding box and the references.
    form.setAmountText(0, QStringLiteral("30000"));
    // The new line starts with the outstanding 20000 and is then cut to 5000, so 50000 - 35000 =
    // 15000 must appear in the box.
    form.addPaymentEntry();
    form.setAmountText(1, QStringLiteral("5000"));
    form.setReferenceText(1, QStringLiteral("MM-1"));
    form.setRemarks(QStringLiteral("  late  "));
    shown = CheckoutPreview::describeContent(CheckoutPreview::build(form, company, now));
    QVERIFY(shown.contains("detail Remarks: | late"));
    QVERIFY(shown.indexOf("detail Remarks: | late") < shown.indexOf("detail Customer: | Acme Ltd"));
    QVERIFY(shown.contains("pair Payment Method: | Cash: UGX 30,000, Mobile Money: UGX 5,000"));
    QVERIFY(shown.contains("pair Reference: | MM-1"));
    const int box = static_cast<int>(shown.indexOf("box {"));
    // indexOf() gives -1 when there is no box, and reading the next element would then return the
    // first row of the receipt. The check stops the test before that.
    QVERIFY(box > 0);
    QCOMPARE(shown.at(box + 1), QStringLiteral("pair OUTSTANDING: | UGX 15,000"));

    // Credit: badge, no payment method, the whole total due.
    form.toggleCreditSale();
    shown = CheckoutPreview::describeContent(CheckoutPreview::build(form, company, now));
    QVERIFY(shown.contains("servedby Served By: | Jane Achieng | CREDIT SALE"));
    QVERIFY(shown.contains("pair Paid: | UGX 0"));
    QVERIFY(!shown.join('\n').contains("Payment Method:"));
    QVERIFY(!shown.join('\n').contains("Reference:"));
    QCOMPARE(shown.at(shown.indexOf("box {") + 1), QStringLiteral("pair BALANCE DUE: | UGX 50,000"));

    // Header switched off: the served-by row comes first.
    company.showHeader = QStringLiteral("No");
    shown = CheckoutPreview::describeContent(CheckoutPreview::build(form, company, now));
    QVERIFY(shown.first().startsWith("servedby "));
}

void TestCheckoutRules::previewShowsCartLinesAsPlainText()
{
    ManualClock clock;
    CheckoutRequest in = inputs(12000, {QStringLiteral("Cash")});
    CheckoutLine markup;
    markup.name = QStringLiteral("<b></b>");
    // The quantity is shown without its fraction, as 2, but the row's amount uses the full value:
    // 2.7 × 1000 = 2,700. Shown quantity times rate need not equal the amount.
    markup.quantity = 2.7;
    markup.price = 1000;
    CheckoutLine bare;
    // Quantity and unit are left unset to show the defaults, 1 and "PCS". The two rows add up to
    // the request's total: 2,700 + 9,300 = 12,000.
    bare.name = QStringLiteral("Salt &amp; Pepper");
    bare.price = 9300;
    in.cartItems = {markup, bare};
    CheckoutForm form(in, clock);
    form.start(session());
    const QStringList shown = CheckoutPreview::describeContent(CheckoutPreview::build(form, CompanyInfo(), clock.now()));
    QVERIFY(shown.contains("row Unknown Item / UOM: PCS  Rate: 1,000 / Qty: 2 | UGX 2,700"));
    QVERIFY(shown.contains("row Salt & Pepper / UOM: PCS  Rate: 9,300 / Qty: 1 | UGX 9,300"));

    // No lines: no items block at all.
    CheckoutForm empty(inputs(0, {QStringLiteral("Cash")}), clock);
    empty.start(session());
    const QStringList none = CheckoutPreview::describeContent(CheckoutPreview::build(empty, CompanyInfo(), clock.now()));
    QVERIFY(!none.join('\n').contains("table "));
}

void TestCheckoutRules::orderPreviewHasNoHeaderAndStatusLineOnCredit()
{
    ManualClock clock(at(2026, 1, 14, 9, 0));
    CheckoutRequest in = inputs(20000, {QStringLiteral("Cash")});
    CheckoutLine soap;
    soap.name = QStringLiteral("Soap");
    soap.quantity = 4;
    soap.price = 5000;
    soap.uom = QStringLiteral("Bar");
    in.cartItems = {soap};
    CheckoutForm form(in, clock);
    form.start(session());
    // The company's doc_info entry gives the Sales Invoice the title "Order", and the preview
    // follows the order layout. The header is switched on here so that its absence is due to the
    // layout and not to the setting.
    CompanyInfo company = CompanyInfo::fromMap(QJsonObject{
        {QStringLiteral("company_name"), QStringLiteral("Nuvex")},
        {QStringLiteral("show_header"), QStringLiteral("Yes")},
        {QStringLiteral("doc_info"), QJsonArray{QJsonObject{{QStringLiteral("document"), QStringLiteral("Sales Invoice")},
                                                            {QStringLiteral("title"), QStringLiteral("Order")}}}}});

    QStringList shown = CheckoutPreview::describeContent(CheckoutPreview::build(form, company, clock.now()));
    // The title is the very first element, which shows that no company header was placed before
    // it.
    QCOMPARE(shown.first(), QStringLiteral("text 16b center: Order"));
    QVERIFY(shown.contains("detail Order No: | 1736850000123"));
    QVERIFY(shown.contains("table S.No | ITEM | QTY | UOM"));
    // Order rows are numbered and carry quantity and unit but no prices, unlike receipt rows. The
    // money appears only in the totals below.
    QVERIFY(shown.contains("row 1 | Soap | 4 | Bar"));
    QVERIFY(shown.contains("pair Total Amount: | UGX 20,000"));
    QVERIFY(shown.contains("pair Amount Paid: | UGX 20,000"));
    // At exactly 20000 there is neither a balance nor change, so both rows must be missing and not
    // shown as 0.
    QVERIFY(!shown.join('\n').contains("Balance Due:"));
    QVERIFY(!shown.join('\n').contains("Change Due:"));
    QVERIFY(shown.contains("text 12b center: *** THANK YOU ***"));

    form.setAmountText(0, QStringLiteral("25000"));
    shown = CheckoutPreview::describeContent(CheckoutPreview::build(form, company, clock.now()));
    QVERIFY(shown.contains("pair Change Due: | UGX 5,000"));

    // On credit a status line takes the place of the paid amount and the method. The receipt
    // layout differs: it keeps its Paid row at 0 and adds a box with the balance.
    form.toggleCreditSale();
    shown = CheckoutPreview::describeContent(CheckoutPreview::build(form, company, clock.now()));
    QVERIFY(shown.contains("pair Status: | Credit Sale - No payment required"));
    QVERIFY(!shown.join('\n').contains("Amount Paid:"));
    QVERIFY(!shown.join('\n').contains("Payment Method:"));
}

// Starts a QCoreApplication without a GUI, so the tests run without a display. Form and preview
// content must therefore stay free of widgets, fonts and other things that need a GUI application.
QTEST_GUILESS_MAIN(TestCheckoutRules)
#include "tst_CheckoutRules.moc"
