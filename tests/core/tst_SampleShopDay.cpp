/*
 * Runs the shop's services against a sample backend held in memory and checks the figures they
 * report. The first test posts three sales, a later payment, a return, an expense claim and excess
 * cash, and only then reads the sales workspace, item report, customer statements, claims and
 * stock. The expected values are worked out from the item rates and from balances and stock read
 * beforehand, so those readings must come before the first sale. The second test runs once per
 * account, signs in, and posts under the credentials it was given. Both get a fresh Env, which
 * ties session, clock, backend and services together.
 */
#include "ApiTestEnv.h"
#include "RecordingNotifier.h"
#include "SampleCatalogue.h"
#include "SampleCompany.h"
#include "SampleCustomers.h"
#include "SampleInvoices.h"
#include "SampleSalesRecords.h"
#include "core/accounts/CustomerAccountsService.h"
#include "core/accounts/StatementLedger.h"
#include "core/expenses/ExcessCashPost.h"
#include "core/expenses/ExpenseService.h"
#include "core/pos/CheckoutData.h"
#include "core/pos/InvoiceService.h"
#include "core/reports/ItemwiseSales.h"
#include "core/sales/SalesRecordActions.h"
#include "core/sales/SalesWorkspace.h"

#include <QJsonArray>
#include <QtTest>
#include <memory>
#include <qcorotask.h>

// One day of the sample shop walked through the program's own services: what
// the till, the payment, the return, the expense claim and the excess cash
// post leave behind must agree across every list that shows them.
class TestSampleShopDay : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Steps build on one another: names returned by the sales are used for the return and the
    // lookups, and a failed check ends the test at that point.
    void oneDayAgreesEverywhere();
    void eachRoleSignsIn_data();
    void eachRoleSignsIn();
};

namespace {

// Serves as the session user, the cashier on each checkout and the key for the per-user totals, so
// these must stay the same value.
const QString kDemo = QString::fromLatin1(SampleBackend::kDemoUser);
const QString kWalkIn = QString::fromLatin1(SampleCompanyState::kDefaultCustomer);

// The services take the api and clock of the ApiTestEnv base, which is constructed before these
// members. The workspace and its actions are held by pointer because they are created in the
// constructor body, after the session is filled and the records are cleared.
struct Env : ApiTestEnv
{
    RecordingNotifier notifier;
    InvoiceService invoices{api};
    CustomerAccountsService accounts{api, clock};
    ExpenseService expenses{api};
    std::unique_ptr<SalesWorkspace> ws;
    std::unique_ptr<SalesRecordActions> actions;

    // The server dates what it records by the real calendar: the day is today.
    Env()
        : ApiTestEnv(QDateTime(QDate::currentDate(), QTime(12, 0)))
    {
        session.user = kDemo;
        session.name = QString::fromLatin1(SampleBackend::kDemoFullName);
        sampleSalesRecords(*backend).clear(); // a day that starts with no records
        ws = std::make_unique<SalesWorkspace>(api, clock, notifier);
        actions = std::make_unique<SalesRecordActions>(api, clock, notifier, *ws);
    }
    ~Env()
    {
        // The actions were built on *ws, so they go first. Both are gone before the notifier and
        // the base's api and clock that they were given.
        actions.reset();
        ws.reset();
    }

    // The first stock items of the catalogue with enough on the shelf, as the till holds them.
    QList<ItemRecord> shelf(int n)
    {
        // A unit of measure is required because callers read uomDetails.first(). The minimum of 20
        // covers the day's sales of 8 of the first item and 6 of the second. Fewer than n items
        // may come back, so the caller checks the size.
        QList<ItemRecord> out;
        for (const QJsonValue &v : SampleCatalogue::served(*backend)) {
            const ItemRecord item = ItemRecord::fromJson(v.toObject());
            if (item.isStockItem && item.stock >= 20 && !item.uomDetails.isEmpty() && out.size() < n)
                out.append(item);
        }
        return out;
    }

    // Posts a sale as the till does; answers the server's name for it (empty when refused).
    QString sell(const QString &customer, const QList<std::pair<ItemRecord, qint64>> &lines,
                           const QList<PaymentEntry> &payments)
    {
        // The payments decide the kind of sale: an empty list adds nothing to amountPaid and
        // leaves a credit sale, while several entries make a split one.
        CheckoutInput in;
        // The id is the test clock in milliseconds, so it differs between sales only because the
        // clock is moved on after each one.
        in.pendingId = QString::number(clock.now().toMSecsSinceEpoch());
        in.customer = QJsonObject{{QStringLiteral("customer_name"), customer}};
        for (const auto &[item, qty] : lines) {
            CartItem c;
            c.item = item;
            c.uom = item.uomDetails.first();
            c.quantity = qty;
            c.discountedRate = c.uom.price;
            // The line total is the undiscounted unit price times the quantity, and the cart total
            // is the sum of these lines, which is what the test's expected totals assume.
            c.totalPrice = c.uom.price * static_cast<double>(qty);
            in.cartItems.append(c);
            in.cartTotal += c.totalPrice;
        }
        in.paymentEntries = payments;
        for (const PaymentEntry &p : payments)
            in.amountPaid += p.amount;
        in.date = clock.now();
        in.currentUser = kDemo;
        // Moves on one minute, after the date has been taken, so that the next sale gets its own
        // pending id and a later time. Three sales take the clock from 12:00 to 12:03, still the
        // same day.
        clock.setNow(clock.now().addSecs(60));
        // waitFor blocks until the coroutine has finished, so the backend's list can be read
        // straight afterwards. A reply without a fiscal document number counts as refused.
        const InvoicePostResult r = QCoro::waitFor(invoices.postInvoiceToAPI(CheckoutData::build(in)));
        if (!r.ok || !r.fiscal.fiscalDocumentNumber)
            return {};
        // The sale just accepted is taken to be the last one posted, so nothing else may post
        // between the call and this line.
        return sampleInvoices(*backend).posted.last().name;
    }

    // Asks the server afresh on each call, so readings before and after the sales can be compared.
    // An item not among the first 1000 gives -1, and the closing check would then fail, since -1 -
    // 3 - 5 + 1 is -8.
    double tillStock(const QString &itemCode)
    {
        ApiRequest request = ApiRequest::get(QStringLiteral("item.get_item_details"), CredentialStyle::Basic);
        request.withQuery(QStringLiteral("limit"), QStringLiteral("1000"));
        request.withQuery(QStringLiteral("offset"), QStringLiteral("0"));
        const ApiReply reply = QCoro::waitFor(api.send(std::move(request)));
        for (const QJsonValue &v : reply.message().toArray())
            if (v.toObject().value(QLatin1String("item_code")).toString() == itemCode)
                return v.toObject().value(QLatin1String("stock")).toDouble();
        return -1;
    }

    std::optional<double> balanceOf(const QString &customer)
    {
        return QCoro::waitFor(accounts.fetchHistoryBalance(customer));
    }

    CustomerAccountsService::StatementLoad statementOfToday(const QString &customer)
    {
        // The range runs from midnight to 23:59:59 of the test clock's day, so it takes in all
        // that was posted from noon onwards.
        const QDate today = clock.today();
        return QCoro::waitFor(accounts.fetchStatement(customer, QDateTime(today, QTime(0, 0)), QDateTime(today, QTime(23, 59, 59))));
    }
};

QJsonObject byName(const QList<QJsonObject> &rows, const QString &key, const QString &name)
{
    for (const QJsonObject &r : rows)
        if (r.value(key).toString() == name)
            return r;
    return {};
}

} // namespace

void TestSampleShopDay::oneDayAgreesEverywhere()
{
    Env env;
    const QList<ItemRecord> shelf = env.shelf(2);
    // Must pass before at(0) and at(1) are used; a and b are references into this list, which
    // lives until the test ends.
    QCOMPARE(shelf.size(), 2);
    const ItemRecord &a = shelf.at(0);
    const ItemRecord &b = shelf.at(1);
    const double rateA = a.uomDetails.first().price;
    const double rateB = b.uomDetails.first().price;
    const double stockA = env.tillStock(a.itemCode);
    const double stockB = env.tillStock(b.itemCode);
    // A customer with nothing left unpaid, so that the payment settles the day's credit sale.
    QString debtor;
    for (const SampleCustomer &c : sampleCustomers(*env.backend).customers) {
        // A customer without invoices is passed over, and one unpaid invoice rules a customer out.
        // An older debt could otherwise take up part of the payment meant for the day's credit
        // sale.
        bool settled = !c.invoices.isEmpty();
        for (const SampleCustomer::Invoice &inv : c.invoices)
            settled = settled && inv.outstanding() <= 0.0;
        if (settled && debtor.isEmpty())
            debtor = c.customerName;
    }
    QVERIFY(!debtor.isEmpty());
    const std::optional<double> debtorBefore = env.balanceOf(debtor);
    QVERIFY(debtorBefore.has_value());

    // The day at the till: cash, credit and split between two modes.
    const double cashTotal = 3 * rateA + 2 * rateB;
    // With rates of 1000 for a and 500 for b, the cash sale is 3 * 1000 + 2 * 500 = 4000. The same
    // rates are used in the examples below.
    const QString cash = env.sell(kWalkIn, {{a, 3}, {b, 2}}, {{QStringLiteral("Cash"), cashTotal, {}}});
    const double creditTotal = 5 * rateA;
    const QString credit = env.sell(debtor, {{a, 5}}, {});
    const double splitTotal = 4 * rateB;
    // Cash is rounded down and the other mode takes the rest, so the two parts make up the total:
    // 2000 splits into 666 and 1334.
    const double splitCash = std::floor(splitTotal / 3);
    const QString split = env.sell(kWalkIn, {{b, 4}},
                                             {{QStringLiteral("Cash"), splitCash, {}},
                                              {QStringLiteral("Mobile Money"), splitTotal - splitCash, QStringLiteral("MM-778")}});
    QVERIFY(!cash.isEmpty() && !credit.isEmpty() && !split.isEmpty());

    // The debtor pays part of the credit sale; one item of the cash sale comes back; an expense and excess cash.
    const double paidLater = std::floor(creditTotal * 0.4);
    // Two fifths, rounded down, leaves the sale neither unpaid nor settled: of 5000, 2000 is paid
    // and 3000 stays owed. The "Partly Paid" status checked later depends on this.
    const CustomerAccountsService::PaymentPost payment
        = QCoro::waitFor(env.accounts.postPayment(QStringLiteral("Mobile Money"), paidLater, debtor, QStringLiteral("part")));
    QVERIFY(payment.accepted);
    // The result is an optional error text, so an empty one means that the return was accepted.
    const ActionError returned = QCoro::waitFor(env.actions->createSalesReturn(
        cash, QJsonArray{QJsonObject{{"item_code", a.itemCode}, {"qty", 1}, {"rate", rateA}}}));
    QVERIFY2(!returned, qPrintable(returned.value_or(QString())));
    const ExpenseService::PostResult claim = QCoro::waitFor(env.expenses.postExpenses(
        {{QStringLiteral("Lunch"), 15000, QStringLiteral("Team lunch")}}, env.clock.today().toString(Qt::ISODate), {}));
    QVERIFY(claim.posted());
    const ExcessCashPost::Outcome excess = QCoro::waitFor(ExcessCashPost::post(env.api, 5000, env.clock.today()));
    QVERIFY(excess.posted());

    // The sales records: every sale as the server holds it, with line amounts and what is still owed.
    QCoro::waitFor(env.ws->open(SalesIdentity{kDemo, env.session.name, QStringLiteral("Admin"), QString()}));
    // The workspace is opened only after everything has been posted, and the records, summary and
    // per-user lists below are all read from it without opening it again.
    QVERIFY(env.ws->lastLoadSucceeded());
    const QList<QJsonObject> sales = recordMaps(env.ws->allInvoices());
    const QJsonObject soldCash = byName(sales, QStringLiteral("name"), cash);
    const QJsonObject soldCredit = byName(sales, QStringLiteral("name"), credit);
    const QJsonObject soldSplit = byName(sales, QStringLiteral("name"), split);
    QCOMPARE(soldCash.value("grand_total").toDouble(), cashTotal);
    // Item a was the first line of the cash sale, and its amount stays at 3 * rateA because the
    // return is a document of its own.
    QCOMPARE(soldCash.value("items").toArray().first().toObject().value("amount").toDouble(), 3 * rateA);
    QCOMPARE(soldCash.value("outstanding_amount").toDouble(), 0.0);
    QCOMPARE(soldCash.value("fiscal_document_number").toString(), sampleInvoices(*env.backend).posted.first().fiscalDocumentNumber);
    QCOMPARE(soldCredit.value("outstanding_amount").toDouble(), creditTotal - paidLater);
    QCOMPARE(soldCredit.value("status").toString(), QStringLiteral("Partly Paid"));
    QCOMPARE(soldSplit.value("payments").toArray().size(), 2);
    QCOMPARE(soldSplit.value("outstanding_amount").toDouble(), 0.0);
    QCOMPARE(sales.size(), 4); // the three sales and the return

    // The summary adds up the same documents.
    const UserSummary *me = env.ws->userSummaryByEmail(kDemo);
    QVERIFY(me);
    // Sales are counted before returns: 4000 + 5000 + 2000 = 11000, with the 1000 returned shown
    // separately.
    QCOMPARE(me->totalSales, cashTotal + creditTotal + splitTotal);
    // Credit sales count what is still owed, 3000, not the 5000 first sold. Payments count only
    // the later 2000, not the money taken at the till.
    QCOMPARE(me->totalCreditSales, creditTotal - paidLater);
    QCOMPARE(me->totalReturns, rateA);
    QCOMPARE(me->totalPayments, paidLater);
    QCOMPARE(me->totalExpenses, 15000.0);
    QCOMPARE(env.ws->excessCashByUser().value(kDemo), 5000.0);
    QCOMPARE(env.ws->expensesByUser().value(kDemo).size(), 1);

    // The item-wise report: quantities and amounts of the lines, net of the return.
    const Itemwise::Aggregation items = Itemwise::aggregate(sales, env.ws->fromDate(), env.ws->toDate(), {});
    QVERIFY2(items.errorMessage.isEmpty(), qPrintable(items.errorMessage));
    double itemAmounts = 0;
    for (const ItemwiseRow &row : items.rows) {
        // Summing every row also catches a missing item, for which the checks inside the loop
        // would not run. Here a gives 7 * 1000 and b 6 * 500, together 10000, which equals 11000
        // less the 1000 returned.
        itemAmounts += row.amount;
        if (row.itemCode == a.itemCode) {
            QCOMPARE(row.quantity, 3.0 + 5.0 - 1.0);
            QCOMPARE(row.amount, 7 * rateA);
        }
        if (row.itemCode == b.itemCode)
            QCOMPARE(row.quantity, 2.0 + 4.0);
    }
    QCOMPARE(itemAmounts, me->totalSales - me->totalReturns);

    // The customers' accounts: the credit sale less the payment; the walk-in customer owes nothing.
    QCOMPARE(env.balanceOf(debtor), std::optional<double>(*debtorBefore + creditTotal - paidLater));
    QCOMPARE(env.balanceOf(kWalkIn), std::optional<double>(0.0));

    const CustomerAccountsService::StatementLoad debtorDay = env.statementOfToday(debtor);
    QVERIFY(debtorDay.ok());
    QCOMPARE(byName(debtorDay.invoices, QStringLiteral("invoice_name"), credit).value("invoice_total").toDouble(),
             creditTotal);
    QCOMPARE(debtorDay.payments.size(), 1);
    QCOMPARE(debtorDay.payments.first().value("paid_amount").toDouble(), paidLater);
    const StatementLedger ledger = StatementLedger::process(debtorDay.message);
    QCOMPARE(ledger.closingBalance, *debtorBefore + creditTotal - paidLater);
    QCOMPARE(ledger.outstandingAmount, ledger.closingBalance);
    // The day has two entries for the debtor, the credit sale and the payment, and the running
    // balance on the last one must equal the closing balance.
    QCOMPARE(ledger.transactions.size(), 2);
    QCOMPARE(ledger.transactions.last().balance, ledger.closingBalance);

    const CustomerAccountsService::StatementLoad walkInDay = env.statementOfToday(kWalkIn);
    QVERIFY(walkInDay.ok());
    QCOMPARE(walkInDay.invoices.size(), 3); // two sales and the credit note of the return
    const StatementLedger walkInLedger = StatementLedger::process(walkInDay.message);
    // The credit note lowers the invoiced total: 4000 + 2000 - 1000 = 5000. Debits and credits
    // must still cancel out.
    QCOMPARE(walkInLedger.totalInvoiced, cashTotal + splitTotal - rateA);
    QCOMPARE(walkInLedger.closingBalance, 0.0);
    QCOMPARE(walkInLedger.totalDebit() - walkInLedger.totalCredit(), 0.0);

    // The branch's expense claims list the claim; the stock follows the sales and the return.
    const ExpenseService::PostedResult posted = QCoro::waitFor(env.expenses.fetchPostedExpenses(
        env.clock.today().toString(Qt::ISODate), env.clock.today().toString(Qt::ISODate), env.session.name, kDemo));
    // The claim is looked for by the number given when it was posted, so other claims in the same
    // list do not matter.
    bool listed = false;
    for (const PostedExpense &e : posted.expenses)
        listed = listed || e.name == claim.expenseNumber;
    QVERIFY(listed);
    // Only sales and the return move stock: from 20, item a would end at 13 and item b at 14.
    QCOMPARE(env.tillStock(a.itemCode), stockA - 3 - 5 + 1);
    QCOMPARE(env.tillStock(b.itemCode), stockB - 2 - 4);
}

void TestSampleShopDay::eachRoleSignsIn_data()
{
    // The number is a position in SampleBackend::accounts(), so these rows must follow the order
    // of that list.
    QTest::addColumn<int>("account");
    QTest::addColumn<QString>("userType");
    QTest::newRow("administrator") << 0 << "Admin";
    QTest::newRow("manager") << 1 << "Manager";
    QTest::newRow("team member") << 2 << "User";
}

// Each account signs in with its own session and role, and what it records is filed under its own name.
void TestSampleShopDay::eachRoleSignsIn()
{
    QFETCH(int, account);
    QFETCH(QString, userType);
    Env env;
    const SampleBackend::Account &who = SampleBackend::accounts().at(account);

    ApiRequest login = ApiRequest::post(
        QStringLiteral("auth.login"),
        QJsonObject{{"usr", QString::fromLatin1(who.user)}, {"pwd", QString::fromLatin1(who.password)}}, CredentialStyle::None);
    const QJsonObject answer = QCoro::waitFor(env.api.send(std::move(login))).message().toObject();
    QCOMPARE(answer.value("success_key").toInt(), 1);
    QCOMPARE(answer.value("user_type").toString(), userType);
    QCOMPARE(answer.value("full_name").toString(), QString::fromLatin1(who.fullName));

    // The credentials from the login replace those in the session before the post. Env leaves
    // session.user at kDemo for every row, so the name checked below has to follow from the login.
    env.session.creds = {answer.value("api_key").toString(), answer.value("api_secret").toString(),
                         answer.value("sid").toString()};
    const ExcessCashPost::Outcome excess = QCoro::waitFor(ExcessCashPost::post(env.api, 2500, env.clock.today()));
    QVERIFY(excess.posted());
    QCOMPARE(sampleSalesRecords(*env.backend).excessCash.last().value("user").toString(), QString::fromLatin1(who.user));

    // Another account's password is refused.
    const SampleBackend::Account &other = SampleBackend::accounts().at((account + 1) % SampleBackend::accounts().size());
    ApiRequest wrong = ApiRequest::post(
        QStringLiteral("auth.login"),
        QJsonObject{{"usr", QString::fromLatin1(who.user)}, {"pwd", QString::fromLatin1(other.password)}}, CredentialStyle::None);
    QCOMPARE(QCoro::waitFor(env.api.send(std::move(wrong))).message().toObject().value("success_key").toInt(), 0);
}

// Supplies a QCoreApplication without a GUI. The moc output is included below because the Q_OBJECT
// class is declared in this source file.
QTEST_GUILESS_MAIN(TestSampleShopDay)
#include "tst_SampleShopDay.moc"
