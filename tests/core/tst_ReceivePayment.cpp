/*
 * Checks taking a customer's payment from end to end: the form's pure field rules first, then the
 * service's requests, its reading of good, bad and lost answers, and what the cashier is told.
 * Cases install handlers on a fake server, run the service's coroutines to their end, then compare
 * the sent requests, the service's state and the recorded notices. The fake server and the service
 * are rebuilt for each case and data row, while the notifier lives on and has to be emptied.
 * Handlers must be in place before the call that needs them.
 */
#include "ApiTestEnv.h"
#include "LogCapture.h"
#include "RecordingNotifier.h"
#include "SampleCustomers.h"
#include "core/accounts/CustomerAccountsService.h"
#include "core/sales/ReceivePaymentForm.h"
#include "core/sales/ReceivePaymentService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>
#include <qcorotask.h>

using Form = ReceivePaymentForm::PaymentFields;

namespace {
// Builds one customer row in the server's shape: the id travels as "name" and the readable name as
// "customer_name". A null name leaves the second key out altogether, whereas an empty but non-null
// one would still be written, so pass QString() to get a row without a name.
QJsonObject customer(const QString &id, const QString &name)
{
    QJsonObject c;
    c.insert(QStringLiteral("name"), id);
    if (!name.isNull())
        c.insert(QStringLiteral("customer_name"), name);
    return c;
}

// Keeps the order of the list and adds an entry even for a customer without a name, so a
// comparison checks order and count as well as the names.
QStringList namesOf(const QList<CustomerRecord> &list)
{
    QStringList out;
    for (const CustomerRecord &c : list)
        out << c.customerName;
    return out;
}
} // namespace

// Qt Test runs a slot ending in _data first and then its partner once for each row, with init()
// and cleanup() around every run. State therefore passes between rows only through m_notifier,
// which is a plain member of the one test object.
class TestReceivePayment : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void customerSearch_data();
    void customerSearch();
    void paymentFieldChecks_data();
    void paymentFieldChecks();
    void referenceModes_data();
    void referenceModes();

    void requestsAsSent();
    void customerAnswers_data();
    void customerAnswers();
    void paymentModeAnswers_data();
    void paymentModeAnswers();
    void createCustomer();
    void lateOpeningLoadKeepsTheNewCustomer();
    void createCustomerFailures();
    void paymentAnswers_data();
    void paymentAnswers();
    void timeoutsAndLostAnswers();
    void postPaymentAgainstSampleBackend();
    void answerAfterTheSheetClosed_data();
    void answerAfterTheSheetClosed();
    void invalidPaymentSendsNothing();
    void theShopsRefusalsAreTold_data();
    void theShopsRefusalsAreTold();

private:
    // Installs a handler that answers the customer list with these rows and loads them through the
    // service. The rows are captured by value because the handler stays on the server after this
    // returns and answers later loads too, such as the reload that follows a creation.
    void loadCustomers(const QJsonArray &rows)
    {
        m_env->server.onMethod("GET", "customer.get_customer_details", [rows](const FakeRequest &) {
            return FakeResponse::message(rows);
        });
        QCoro::waitFor(m_service->fetchCustomers());
    }
    // Forgets what was told, and closes what stands until closed, as the
    // cashier would: each case starts with nothing told.
    void forgetWhatWasTold()
    {
        for (const StandingItem &i : m_notifier.untilClosed().standingItems())
            m_notifier.untilClosed().close(i.key);
        m_notifier.clear();
    }
    // Puts the service in the state that posting needs: one customer loaded and chosen. The
    // QVERIFY here returns from this helper alone, so after a failure the calling test still runs
    // on, and its next use of the selected customer may fail as well.
    void selectFirst(const QString &id = QStringLiteral("CUST-1"))
    {
        QJsonArray rows;
        rows.append(customer(id, QStringLiteral("John Okello")));
        loadCustomers(rows);
        m_service->selectCustomer(0);
        QVERIFY(m_service->selectedCustomer());
    }

    // Declared before the service because the service is built from this object's api and session.
    // Members are destroyed in reverse order, so the service would go first even without
    // cleanup().
    std::unique_ptr<ApiTestEnv> m_env;
    RecordingNotifier m_notifier;
    std::unique_ptr<ReceivePaymentService> m_service;
};

// Starts without the sample backend, so a case decides itself what the server answers: it installs
// single handlers, or builds a SampleBackend on the same server when it needs customers and
// payments that are really kept.
void TestReceivePayment::init()
{
    m_env = std::make_unique<ApiTestEnv>(ApiTestEnv::Setup{.sampleBackend = false, .clientSession = false});
    // The notifier is not rebuilt between cases. Without this, a notice from the previous case or
    // row would be counted in the next one's exact message lists.
    forgetWhatWasTold();
    m_service = std::make_unique<ReceivePaymentService>(m_env->api, m_env->session, m_notifier);
}

// The service goes before the environment whose api and session it was given; the other way round
// it would be left with references to destroyed objects.
void TestReceivePayment::cleanup()
{
    m_service.reset();
    m_env.reset();
}

void TestReceivePayment::customerSearch_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    // Same order as the list built in customerSearch(). The last entry stands for the customer
    // without a name, who is listed when the search text is empty.
    const QStringList all = {QStringLiteral("John Okello"), QStringLiteral("Mojo Stores"), QStringLiteral("Atim Grace"), QString()};
    QTest::newRow("empty lists all") << QString() << all;
    // "jO" is found at the start of "John Okello" and inside "Mojo Stores", so one row covers both
    // the match in the middle of a word and the ignored letter case.
    QTest::newRow("anywhere, any case") << QStringLiteral("jO") << QStringList{all.at(0), all.at(1)};
    QTest::newRow("no match") << QStringLiteral("zz") << QStringList();
    // "m g" spans the gap in "Atim Grace": the text is matched as one piece with its space, not
    // split into the words "m" and "g". Split, it would ask a different question of the other
    // names.
    QTest::newRow("space inside") << QStringLiteral("m g") << QStringList{all.at(2)};
}

void TestReceivePayment::customerSearch()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QList<CustomerRecord> list;
    list << CustomerRecord::fromJson(customer("C1", "John Okello")) << CustomerRecord::fromJson(customer("C2", "Mojo Stores"))
         << CustomerRecord::fromJson(customer("C3", "Atim Grace"))
         << CustomerRecord::fromJson(customer("C4", QString())); // no customer_name: never matches a search
    QCOMPARE(namesOf(ReceivePaymentForm::filterCustomers(list, text)), expected);
}

void TestReceivePayment::paymentFieldChecks_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("referenceNo");
    QTest::addColumn<QString>("referenceDate");
    // The five messages stand in the order in which paymentFieldChecks() lists the fields; an
    // empty string means that the field passed. The posting date is filled in for the first check
    // of every row, so its place is empty throughout the table.
    QTest::addColumn<QStringList>("errors"); // mode, amount, posting date, reference no, reference date
    const QString bank = QStringLiteral("Bank Transfer");
    QTest::newRow("cash ok") << "Cash" << "2500" << "" << "" << QStringList{"", "", "", "", ""};
    QTest::newRow("no mode") << "" << "2500" << "" << "" << QStringList{"Please select a payment mode", "", "", "", ""};
    QTest::newRow("empty amount") << "Cash" << "" << "" << "" << QStringList{"", "Please enter an amount", "", "", ""};
    for (const char *bad : {"0", "-5", "abc", "inf", "nan", "2,500"})
        QTest::newRow(bad) << "Cash" << bad << "" << "" << QStringList{"", "Please enter a valid amount", "", "", ""};
    // Spaces around the amount are tolerated, and the amount need not be whole.
    QTest::newRow("fraction ok") << "Cash" << " 10.5 " << "" << "" << QStringList{"", "", "", "", ""};
    // The reference number here is a single space, which counts as missing. Both reference errors
    // are reported together, so validation does not stop at the first field that fails.
    QTest::newRow("bank needs references")
        << bank << "100" << " " << "" << QStringList{"", "", "", "Please enter a reference number", "Please select a reference date"};
    QTest::newRow("bank complete") << bank << "100" << "TX-1" << "2026-03-01" << QStringList{"", "", "", "", ""};
}

void TestReceivePayment::paymentFieldChecks()
{
    QFETCH(QString, mode);
    QFETCH(QString, amount);
    QFETCH(QString, referenceNo);
    QFETCH(QString, referenceDate);
    QFETCH(QStringList, errors);
    // The fields are filled by position: mode, amount, posting date, reference number, reference
    // date. A change in the order of PaymentFields would still compile here, since all five are
    // given as strings.
    Form f{mode, amount, QStringLiteral("2026-03-02"), referenceNo, referenceDate};
    const ReceivePaymentForm::FieldErrors e = ReceivePaymentForm::validate(f);
    QCOMPARE((QStringList{e.mode, e.amount, e.postingDate, e.referenceNo, e.referenceDate}), errors);
    // Joining the five expected messages gives an empty string exactly when none is set, so ok()
    // has to agree with the single fields in every row.
    QCOMPARE(e.ok(), errors.join(QString()).isEmpty());
    // Second check on the same row, now without a posting date. The missing date is an error just
    // for modes that need a reference: "Bank Transfer" must complain, "Cash" and the empty mode
    // must not.
    f.postingDate.clear();
    QCOMPARE(ReceivePaymentForm::validate(f).postingDate.isEmpty(), !ReceivePaymentForm::needsReference(mode));
}

// One row for each word that makes a mode need a reference, in mixed letter case: "Wire TRANSFER"
// has to match although it is in capitals and contains no "bank". "Cheque" is listed to pin down
// that it needs none.
void TestReceivePayment::referenceModes_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("needs");
    QTest::newRow("bank") << "Bank Draft" << true;
    QTest::newRow("transfer") << "Wire TRANSFER" << true;
    QTest::newRow("mobile money") << "Mobile Money" << true;
    QTest::newRow("momo") << "MoMo" << true;
    QTest::newRow("cash") << "Cash" << false;
    QTest::newRow("cheque") << "Cheque" << false;
}

void TestReceivePayment::referenceModes()
{
    QFETCH(QString, mode);
    QFETCH(bool, needs);
    QCOMPARE(ReceivePaymentForm::needsReference(mode), needs);
}

// Checks what goes over the wire and not what comes of it: paths, headers, query and body. The
// first half covers loading and creating, the second posts one payment in cash and one by bank
// transfer.
void TestReceivePayment::requestsAsSent()
{
    // Answers the requests for which no handler of their own is installed. The payment needs a
    // status of "Success", or the service would not report it as posted; everything else, the
    // creation included, gets an empty list, as its outcome is not looked at here.
    m_env->server.setFallback([](const FakeRequest &req) {
        if (req.path.endsWith(QLatin1String("recieve_payment"))) {
            QJsonObject m;
            m.insert(QStringLiteral("status"), QStringLiteral("Success"));
            return FakeResponse::message(m);
        }
        return FakeResponse::message(QJsonArray());
    });
    QCoro::waitFor(m_service->fetchCustomers());
    QCoro::waitFor(m_service->fetchPaymentOptions());
    QCoro::waitFor(m_service->createCustomer(QStringLiteral("Mary Apio"), QStringLiteral("0772000111"), QString()));

    const QList<FakeRequest> reqs = m_env->server.requests();
    QCOMPARE(reqs.size(), 4); // the creation reloads the customers
    // The key and secret are joined with a colon and encoded as one piece; the word "Basic" stays
    // outside the encoding. All four requests must carry it, the reload that the service starts by
    // itself included.
    const QByteArray auth = "Basic " + (QByteArray(SampleBackend::kApiKey) + ':' + SampleBackend::kApiSecret).toBase64();
    for (const FakeRequest &r : reqs) {
        QCOMPARE(r.header("authorization"), auth);
        QCOMPARE(r.header("sidtoken"), QByteArray(SampleBackend::kSessionId));
        QCOMPARE(r.header("content-type"), QByteArray("application/json"));
    }
    const FakeRequest &list = reqs.at(0);
    QCOMPARE(list.method, QByteArray("GET"));
    QCOMPARE(list.path, FakeServer::methodPath("customer.get_customer_details"));
    // Compared as raw text, so the order of the two parameters matters as well as their values.
    QCOMPARE(list.rawQuery, QStringLiteral("limit=1000&offset=0"));
    QCOMPARE(reqs.at(1).path, FakeServer::methodPath("payment_entry.mode_of_payment"));
    QVERIFY(reqs.at(1).query.isEmpty());
    const FakeRequest &create = reqs.at(2);
    QCOMPARE(create.path, FakeServer::methodPath("customer.create_customer"));
    QCOMPARE(create.json().value("customer_name").toString(), QStringLiteral("Mary Apio"));
    QCOMPARE(create.json().value("mobile_no").toString(), QStringLiteral("0772000111"));
    // An e-mail left out is sent as an explicit null: the key has to be there, and its value must
    // be neither an empty string nor absent.
    QVERIFY(create.json().contains("email_id"));
    QVERIFY(create.json().value("email_id").isNull());

    // The payment: the amount as a number, the party by its id; a bank
    // transfer's reference details travel in the remarks.
    QJsonArray rows;
    rows.append(customer(QStringLiteral("CUST-7"), QStringLiteral("John Okello")));
    // The fallback's empty list left nobody to choose. The handler installed here for this one
    // method takes precedence over the fallback, while the payments below are still answered by
    // the fallback.
    loadCustomers(rows);
    m_service->selectCustomer(0);
    for (const QString &mode : {QStringLiteral("Cash"), QStringLiteral("Bank Transfer")}) {
        // The mode is set on the service and the form's own mode stays empty, so the body's
        // mode_of_payment shows that postPayment() takes it from the service's selection.
        m_service->setSelectedPaymentMode(mode);
        // A posted payment drops the chosen customer but not the loaded list, so the second pass
        // has to choose again before it can post.
        m_service->selectCustomer(0);
        // Forgets the earlier loads and the previous pass's payment; otherwise constFirst() below
        // would return one of those.
        m_env->server.clearRequests();
        const auto result = QCoro::waitFor(m_service->postPayment(
            Form{QString(), QStringLiteral("2500"), QStringLiteral("2026-03-02"), QStringLiteral("TX-9"), QStringLiteral("2026-03-01")}));
        QCOMPARE(result.outcome, ReceivePaymentService::PaymentOutcome::Posted);
        const FakeRequest pay = m_env->server.requests().constFirst();
        QCOMPARE(pay.method, QByteArray("POST"));
        QCOMPARE(pay.path, FakeServer::methodPath("payment_entry.recieve_payment"));
        const QJsonObject body = pay.json();
        QCOMPARE(body.value("mode_of_payment").toString(), mode);
        // Asks for a JSON number. A string "2500" would look the same to a reader of the body but
        // fails here.
        QVERIFY(body.value("paid_amount").isDouble());
        QCOMPARE(body.value("paid_amount").toDouble(), 2500.0);
        QCOMPARE(body.value("party").toString(), QStringLiteral("CUST-7"));
        if (mode == QLatin1String("Cash")) {
            // Exactly mode, amount and party. The form carried a reference number and date in this
            // pass too, so the count also proves that they are left out for cash.
            QCOMPARE(body.size(), 3);
        } else {
            const QString remarks = body.value("remarks").toString();
            QVERIFY2(remarks.contains("TX-9") && remarks.contains("2026-03-01"), qPrintable(remarks));
        }
    }
}

// Tells apart two kinds of odd answer with status 200: without a "message" the load counts as an
// empty list and replaces the earlier one in silence, while a "message" of the wrong type is an
// error that keeps the earlier list.
void TestReceivePayment::customerAnswers_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("names"); // after the load; the error case keeps the earlier list
    QTest::addColumn<QString>("notice");
    const QStringList earlier = {QStringLiteral("Earlier")};
    QTest::newRow("list") << 200 << QByteArray(R"({"message":[{"name":"C1","customer_name":"Ann"},{"name":"C2","customer_name":"Bob"}]})")
                          << QStringList{"Ann", "Bob"} << QString();
    QTest::newRow("missing message") << 200 << QByteArray("{}") << QStringList() << QString();
    QTest::newRow("not a list") << 200 << QByteArray(R"({"message":"nope"})") << earlier
                                << "Error fetching customers: Exception: The customer list is not a list.";
    QTest::newRow("417") << 417 << QByteArray("{}") << earlier << "Error fetching customers: Exception: Failed to fetch customers: 417";
    // Not the server's own answer: said in words, never by its body.
    QTest::newRow("500 without the server's answer")
        << 500 << QByteArray("oops") << earlier << "Error fetching customers: Exception: Failed to fetch customers: 500";
}

void TestReceivePayment::customerAnswers()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QStringList, names);
    QFETCH(QString, notice);
    QJsonArray first;
    first.append(customer("E1", "Earlier"));
    loadCustomers(first);
    // Empties the filtered list on purpose. Afterwards it shows whether the second load went
    // through: a good load fills it with the new names, a failed one leaves it empty although
    // customers() still holds "Earlier".
    m_service->filterCustomers(QStringLiteral("zzz"));
    m_env->server.onMethod("GET", "customer.get_customer_details", [=](const FakeRequest &) {
        return FakeResponse::raw(body, "application/json", status);
    });
    QCoro::waitFor(m_service->fetchCustomers());
    QCOMPARE(namesOf(m_service->customers()), names);
    // A load lists every customer; a failed one leaves the filtered list too.
    QCOMPARE(namesOf(m_service->filteredCustomers()), notice.isEmpty() ? names : QStringList());
    if (notice.isEmpty()) {
        QVERIFY(m_notifier.shown().isEmpty());
    } else {
        // The list is compared whole, so a second notice about the same failure would be caught as
        // well.
        QCOMPARE(m_notifier.messages(), QStringList{notice});
        QCOMPARE(m_notifier.firstShown().options.durationMs, 3000);
        QVERIFY(m_notifier.firstShown().options.isError);
    }
}

void TestReceivePayment::paymentModeAnswers_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("selected"); // "-": none
    QTest::addColumn<QString>("notice");
    // "Cash" is chosen although it comes second; the row after it shows that without cash the
    // first mode is taken, here "Cheque".
    QTest::newRow("cash wherever it stands")
        << 200 << QByteArray(R"({"message":[{"name":"Mobile Money"},{"name":"Cash"}]})") << QStringList{"Mobile Money", "Cash"}
        << "Cash" << QString();
    QTest::newRow("first without cash") << 200 << QByteArray(R"({"message":[{"name":"Cheque"},{"x":1}]})")
                                        << QStringList{"Cheque", ""} << "Cheque" << QString();
    // The number and the array are read as empty names and keep their places. The array holding
    // "Cash" must not count as cash, so the first option is chosen, which is the empty name and
    // not "no choice".
    QTest::newRow("a name that is not text reads as missing")
        << 200 << QByteArray(R"({"message":[{"name":-1},{"name":["Cash"]},{"name":"Cheque"}]})")
        << QStringList{"", "", "Cheque"} << "" << QString();
    // An empty list also takes the choice away, although "Old" was selected before. In the next
    // row the answer is no list at all, and then both the options and the choice stay, with no
    // notice.
    QTest::newRow("empty list") << 200 << QByteArray(R"({"message":[]})") << QStringList() << "-" << QString();
    QTest::newRow("not a list keeps") << 200 << QByteArray(R"({"message":{}})") << QStringList{"Old"} << "Old" << QString();
    // On an HTTP error the options are emptied but the selected mode stays "Old", so the two can
    // disagree: the selection need not be among the options.
    QTest::newRow("417 no fallback") << 417 << QByteArray("{}") << QStringList() << "Old"
                                     << "Error fetching payment options: Exception: Failed to load payment options: 417";
    QTest::newRow("500") << 500 << QByteArray("{}") << QStringList() << "Old"
                         << "Error fetching payment options: Exception: Failed to load payment options: 500";
}

void TestReceivePayment::paymentModeAnswers()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QStringList, options);
    QFETCH(QString, selected);
    QFETCH(QString, notice);
    // The first load gives every row the same start: "Old" as the single option and, lacking cash,
    // as the selected mode. What the second load keeps, replaces or clears can then be told by
    // that name.
    m_env->server.onMethod("GET", "payment_entry.mode_of_payment", [](const FakeRequest &) {
        return FakeResponse::raw(R"({"message":[{"name":"Old"}]})", "application/json");
    });
    QCoro::waitFor(m_service->fetchPaymentOptions());
    m_env->server.onMethod("GET", "payment_entry.mode_of_payment", [=](const FakeRequest &) {
        return FakeResponse::raw(body, "application/json", status);
    });
    QCoro::waitFor(m_service->fetchPaymentOptions());
    QCOMPARE(m_service->paymentOptions(), options);
    // A mode may be selected and still have an empty name, so "-" is used for no selection;
    // falling back to an empty string would make the two cases look alike.
    QCOMPARE(m_service->selectedPaymentMode().value_or(QStringLiteral("-")), selected);
    QCOMPARE(m_notifier.messages(), notice.isEmpty() ? QStringList() : QStringList{notice});
}

void TestReceivePayment::createCustomer()
{
    // Built on the server that m_env already runs, so the service talks to a backend that really
    // stores what is created. Its customers are then cut down to one known name so that the later
    // lists can be compared in full.
    SampleBackend backend(m_env->server);
    sampleCustomers(backend).customers.clear();
    sampleCustomers(backend).add(QStringLiteral("Existing One"));
    QCoro::waitFor(m_service->fetchCustomers());
    // Leaves the filtered list empty, so that the full list expected after the creation can come
    // only from the filter being lifted by the reload.
    m_service->filterCustomers(QStringLiteral("Mary"));
    QVERIFY(m_service->filteredCustomers().isEmpty());

    // Name and number are both needed; nothing goes out without them.
    QCOMPARE(QCoro::waitFor(m_service->createCustomer(QStringLiteral("Mary"), QStringLiteral("  "), QString())),
             ReceivePaymentService::CreateOutcome::Invalid);
    QCOMPARE(m_notifier.messages(), QStringList{"Name and Number are required."});
    QCOMPARE(m_notifier.lastShown().options.durationMs, 2000);
    QCOMPARE(m_env->server.requestsTo("customer.create_customer").size(), 0);

    // A second press while the first runs is ignored.
    m_notifier.clear();
    // A QCoro task starts running as soon as it is called and returns at its first suspension. The
    // busy flag is therefore already set here, before anything waits for the answer, and the
    // second call meets it.
    QCoro::Task<ReceivePaymentService::CreateOutcome> first =
        m_service->createCustomer(QStringLiteral("Mary Apio"), QStringLiteral("0772"), QStringLiteral("mary@x.test"));
    QVERIFY(m_service->isCreatingCustomer());
    QCOMPARE(QCoro::waitFor(m_service->createCustomer(QStringLiteral("Mary Apio"), QStringLiteral("0772"), QString())),
             ReceivePaymentService::CreateOutcome::Busy);
    // The task can be moved but not copied, so it is handed over to waitFor(). The flag may be
    // checked for false only after this point.
    QCOMPARE(QCoro::waitFor(std::move(first)), ReceivePaymentService::CreateOutcome::Created);
    QVERIFY(!m_service->isCreatingCustomer());
    // One request in all, counted since the start of the case: neither the invalid try nor the
    // second press sent anything.
    QCOMPARE(m_env->server.requestsTo("customer.create_customer").size(), 1);
    QCOMPARE(m_notifier.messages(), QStringList{"Customer created successfully!"});
    QVERIFY(!m_notifier.firstShown().options.isError);

    // The list is loaded again and shown whole; nothing is selected.
    QCOMPARE(namesOf(m_service->filteredCustomers()), (QStringList{"Existing One", "Mary Apio"}));
    QVERIFY(!m_service->selectedCustomer());
    // Looks into the backend's own records and not into the service's list, which shows that the
    // e-mail address given with the first press arrived there.
    const SampleCustomer *created = sampleCustomers(backend).find(QStringLiteral("Mary Apio"));
    QVERIFY(created);
    QCOMPARE(created->emailId, QStringLiteral("mary@x.test"));
}

void TestReceivePayment::lateOpeningLoadKeepsTheNewCustomer()
{
    // Needed to answer the creation itself. It has to be built before the customer list handler
    // below, which takes the place of the backend's own.
    SampleBackend backend(m_env->server);
    // The opening load is slow and answers with the list as it stood before
    // the new customer; the reload after the creation answers at once.
    int asked = 0;
    // The order of arrival decides the answer: request 1 gets the old list of one customer after
    // 1500 ms, request 2 the new list of two at once. The answers thus come back in the reverse
    // order of the requests.
    m_env->server.onMethod("GET", "customer.get_customer_details", [&asked](const FakeRequest &) {
        ++asked;
        if (asked == 1)
            return FakeResponse::message(QJsonArray{customer(QStringLiteral("CUST-1"), QStringLiteral("Existing One"))})
                .after(1500);
        return FakeResponse::message(QJsonArray{customer(QStringLiteral("CUST-1"), QStringLiteral("Existing One")),
                                                customer(QStringLiteral("CUST-2"), QStringLiteral("Mary Apio"))});
    });
    // Started but not awaited, so its request is the first to be counted and is still open while
    // the customer is created.
    QCoro::Task<> opening = m_service->fetchCustomers();
    QCOMPARE(QCoro::waitFor(m_service->createCustomer(QStringLiteral("Mary Apio"), QStringLiteral("0772"), QString())),
             ReceivePaymentService::CreateOutcome::Created);
    QCOMPARE(namesOf(m_service->customers()), (QStringList{"Existing One", "Mary Apio"}));
    // Now the old answer comes in, after the newer list is in place. Had it been applied, "Mary
    // Apio" would vanish from both lists, so the checks below repeat the ones made before.
    QCoro::waitFor(std::move(opening));
    // The late answer is dropped without asking the server a third time.
    QCOMPARE(asked, 2);
    QCOMPARE(namesOf(m_service->customers()), (QStringList{"Existing One", "Mary Apio"}));
    QCOMPARE(namesOf(m_service->filteredCustomers()), (QStringList{"Existing One", "Mary Apio"}));
}

// Walks through the answers to a creation in turn, replacing the handler before each. The outcomes
// to keep apart are Refused, where the server said no and trying again is harmless, and Unsure,
// where a second try could make the customer twice.
void TestReceivePayment::createCustomerFailures()
{
    // A conflict that carries an error type but no words for a person: the notice stays general
    // and does not show the type.
    m_env->server.onMethod("POST", "customer.create_customer", [](const FakeRequest &) {
        return FakeResponse::raw(R"({"exc_type":"DuplicateEntryError"})", "application/json", 409);
    });
    QCOMPARE(QCoro::waitFor(m_service->createCustomer(QStringLiteral("Ann"), QStringLiteral("1"), QString())),
             ReceivePaymentService::CreateOutcome::Refused);
    QCOMPARE(m_notifier.messages(), QStringList{"Failed to create customer."});

    m_notifier.clear();
    // Sent, but the answer was lost: the customer may exist now. Told once,
    // naming the customer, until it is closed, and the list reloads.
    m_env->server.onMethod("GET", "customer.get_customer_details", [](const FakeRequest &) {
        return FakeResponse::message(QJsonArray{customer(QStringLiteral("CUST-9"), QStringLiteral("Ann"))});
    });
    // Taken just before the unsure creation, since earlier loads may have been counted already;
    // the check for one more then means exactly one reload.
    const qsizetype lists = m_env->server.requestsTo(QStringLiteral("customer.get_customer_details")).size();
    m_env->server.onMethod("POST", "customer.create_customer", [](const FakeRequest &) { return FakeResponse::drop(); });
    QCOMPARE(QCoro::waitFor(m_service->createCustomer(QStringLiteral("Ann"), QStringLiteral("1"), QString())),
             ReceivePaymentService::CreateOutcome::Unsure);
    // An unsure result must not appear as a passing notice that could be missed. shown() holds the
    // passing ones, stood() those that stay until they are closed.
    QVERIFY2(m_notifier.shown().isEmpty(), qPrintable(m_notifier.messages().join(u'|')));
    QCOMPARE(m_notifier.stood().size(), 1);
    QVERIFY2(m_notifier.stood().constFirst().startsWith("New customer Ann: The connection was lost before the server "
                                                        "answered. The customer may have been recorded"),
             qPrintable(m_notifier.stood().constFirst()));
    QVERIFY(m_notifier.untilClosedTexts().contains(m_notifier.stood().constFirst()));
    QVERIFY(!m_service->isCreatingCustomer());
    QCOMPARE(m_env->server.requestsTo(QStringLiteral("customer.get_customer_details")).size(), lists + 1);
    m_notifier.clear();
    // Status 200 with a page in place of the server's answer (a hotspot's
    // sign-in page) says nothing of what the server did: the customer may
    // exist, and nothing says it was created.
    m_env->server.onMethod("POST", "customer.create_customer", [](const FakeRequest &) {
        return FakeResponse::raw("<html><body>Sign in to the shop's wifi</body></html>", "text/html");
    });
    QCOMPARE(QCoro::waitFor(m_service->createCustomer(QStringLiteral("Ann"), QStringLiteral("1"), QString())),
             ReceivePaymentService::CreateOutcome::Unsure);
    QVERIFY2(m_notifier.shown().isEmpty(), qPrintable(m_notifier.messages().join(u'|')));
    QCOMPARE(m_notifier.stood(), QStringList{QStringLiteral("New customer Ann: The server's answer could not be read. The "
                                                            "customer may have been recorded: check the customer list "
                                                            "before retrying.")});
    forgetWhatWasTold();
    // The server's own object with status 200 made it, unless it refuses;
    // an empty one says neither.
    m_env->server.onMethod("POST", "customer.create_customer", [](const FakeRequest &) {
        return FakeResponse::raw(R"({"message":{"customer":"Ann"}})", "application/json");
    });
    QCOMPARE(QCoro::waitFor(m_service->createCustomer(QStringLiteral("Ann"), QStringLiteral("1"), QString())),
             ReceivePaymentService::CreateOutcome::Created);
    forgetWhatWasTold();
    m_env->server.onMethod("POST", "customer.create_customer", [](const FakeRequest &) {
        return FakeResponse::raw(R"({"message":{}})", "application/json");
    });
    QCOMPARE(QCoro::waitFor(m_service->createCustomer(QStringLiteral("Ann"), QStringLiteral("1"), QString())),
             ReceivePaymentService::CreateOutcome::Unsure);
    QCOMPARE(m_notifier.stood(), QStringList{QStringLiteral("New customer Ann: The server's answer said neither yes nor "
                                                            "no. The customer may have been recorded: check the customer "
                                                            "list before retrying.")});
    forgetWhatWasTold();
    // Status 200, yet the object itself says "error". That is a clear no, so the outcome is
    // Refused and not Unsure, and the server's words are added after the general text.
    m_env->server.onMethod("POST", "customer.create_customer", [](const FakeRequest &) {
        return FakeResponse::raw(R"({"message":{"status":"error","message":"Customer Ann already exists"}})", "application/json");
    });
    QCOMPARE(QCoro::waitFor(m_service->createCustomer(QStringLiteral("Ann"), QStringLiteral("1"), QString())),
             ReceivePaymentService::CreateOutcome::Refused);
    QCOMPARE(m_notifier.messages(), QStringList{QStringLiteral("Failed to create customer: Customer Ann already exists")});
}

// Covers the answers that settle the matter, one way or the other; those that leave it open are in
// timeoutsAndLostAnswers(). Where the server's reason holds markup, as in "<b>Party</b> is on
// hold", the tags are taken out and the words kept.
void TestReceivePayment::paymentAnswers_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<bool>("recorded");
    QTest::newRow("server text") << 200 << QByteArray(R"({"message":{"status":"Success","message":"Payment PE-1 done"}})")
                                 << "Payment PE-1 done" << true;
    // Without a text from the server the service supplies its own, for success here and for a
    // failure in the row "status error without words".
    QTest::newRow("default text") << 200 << QByteArray(R"({"message":{"status":"Success"}})")
                                  << "Payment processed successfully!" << true;
    QTest::newRow("201 counts") << 201 << QByteArray(R"({"message":{"status":"Success","message":"made"}})") << "made" << true;
    // The server's own no, in its answer's status.
    QTest::newRow("status failed") << 200 << QByteArray(R"({"message":{"status":"Failed","message":"<b>Party</b> is on hold"}})")
                                   << "Error processing payment: Exception: Failed to process payment: Party is on hold"
                                   << false;
    QTest::newRow("status error without words") << 200 << QByteArray(R"({"message":{"status":"error"}})")
                                                << "Error processing payment: Exception: Failed to process payment: the "
                                                   "server did not confirm the payment."
                                                << false;
    // The server's reason, never its body.
    QTest::newRow("refused") << 417 << QByteArray(R"({"exception":"No party"})")
                             << "Error processing payment: Exception: Failed to process payment: No party" << false;
    QTest::newRow("refused with markup") << 417 << QByteArray(R"({"message":"<b>Party</b> is disabled"})")
                                         << "Error processing payment: Exception: Failed to process payment: Party is disabled"
                                         << false;
}

void TestReceivePayment::paymentAnswers()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, notice);
    QFETCH(bool, recorded);
    selectFirst();
    // Set directly, as no payment modes are loaded in this case. Cash also lets the three date and
    // reference fields below stay empty.
    m_service->setSelectedPaymentMode(QStringLiteral("Cash"));
    m_env->server.onMethod("POST", "payment_entry.recieve_payment", [=](const FakeRequest &) {
        return FakeResponse::raw(body, "application/json", status);
    });
    const auto result = QCoro::waitFor(m_service->postPayment(Form{QString(), QStringLiteral("100"), {}, {}, {}}));
    QCOMPARE(result.outcome, recorded ? ReceivePaymentService::PaymentOutcome::Posted : ReceivePaymentService::PaymentOutcome::Failed);
    QCOMPARE(m_notifier.messages(), QStringList{notice});
    QCOMPARE(m_notifier.firstShown().options.isError, !recorded);
    QCOMPARE(m_notifier.firstShown().options.durationMs, 3000);
    // Success forgets the customer; a failure keeps everything for another try.
    QCOMPARE(m_service->selectedCustomer().has_value(), !recorded);
    // The mode outlives both results, so after a success just the customer has to be chosen anew.
    QCOMPARE(m_service->selectedPaymentMode().value_or(QString()), QStringLiteral("Cash"));
    QVERIFY(!m_service->isProcessingPayment());
}

void TestReceivePayment::timeoutsAndLostAnswers()
{
    using std::chrono::milliseconds;
    const ApiCredentials creds;
    const QString base = m_env->server.baseUrl();
    // The request builders can be called without a service, so the limits are read off the request
    // and nothing has to run into them. Reading the list may take 30 seconds, while the two
    // requests that change something may take 120.
    QCOMPARE(ReceivePaymentService::customersRequest(base, creds).timeout, milliseconds(30000));
    QCOMPARE(ReceivePaymentService::createCustomerRequest(base, creds, "A", "1", {}).timeout, milliseconds(120000));
    QCOMPARE(ReceivePaymentService::receivePaymentRequest(base, creds, "Cash", 1, "A", {}).timeout, milliseconds(120000));

    // The connection drops after the payment went out, or what comes back
    // cannot be read: the server may have booked it. Told once, naming the
    // payment, until it is closed; the form lets go of it.
    // So is the server's own answer that says neither yes nor no: its status
    // garbled on the way, missing, or another word for success.
    const QString neither = QStringLiteral("The server's answer said neither yes nor no.");
    const QList<QPair<FakeResponse, QString>> losses{
        {FakeResponse::drop(), QStringLiteral("The connection was lost before the server answered.")},
        {FakeResponse::raw("<html>", "text/html"), QStringLiteral("The server's answer could not be read.")},
        {FakeResponse::raw(R"({"message":{"status":"Succ\ufffdss","payment_entry":"ACC-PAY-2026-00162"}})",
                           "application/json"),
         neither},
        {FakeResponse::raw(R"({"message":{"payment_entry":"ACC-PAY-2026-00162"}})", "application/json"), neither},
        {FakeResponse::raw(R"({"message":{"status":null}})", "application/json"), neither},
        {FakeResponse::raw(R"({"message":{"status":"success"}})", "application/json"), neither},
        {FakeResponse::raw(R"({"data":{"status":"Success"}})", "application/json"), neither},
    };
    for (const auto &[loss, cause] : losses) {
        // The passes share one notifier, and each expects exactly one standing notice, so the
        // previous one must be closed first.
        forgetWhatWasTold();
        selectFirst();
        m_service->setSelectedPaymentMode(QStringLiteral("Cash"));
        // Read before posting, because an unsure payment lets go of the chosen customer and the
        // name is needed for the expected text.
        const QString party = m_service->selectedCustomer()->displayName();
        m_env->server.onMethod("POST", "payment_entry.recieve_payment", [loss](const FakeRequest &) { return loss; });
        const auto result = QCoro::waitFor(m_service->postPayment(Form{QString(), QStringLiteral("100"), {}, {}, {}}));
        QCOMPARE(result.outcome, ReceivePaymentService::PaymentOutcome::Unsure);
        const QString told = QStringLiteral("Payment of UGX 100 from ") + party + QStringLiteral(": ") + cause
            + QStringLiteral(" The payment may have been recorded: check the customer's statement before retrying.");
        // It stands until the cashier has checked and closes it; nothing passes.
        QVERIFY2(m_notifier.shown().isEmpty(), qPrintable(m_notifier.messages().join(u'|')));
        QCOMPARE(m_notifier.stood(), QStringList{told});
        QVERIFY(m_notifier.untilClosedTexts().contains(told));
        // Unlike after a clear refusal, the customer is not kept: pressing again would otherwise
        // send a payment that may already be booked. The cashier has to choose the customer anew.
        QVERIFY(!m_service->selectedCustomer());
        QVERIFY(!m_service->isProcessingPayment());
    }
}

void TestReceivePayment::postPaymentAgainstSampleBackend()
{
    SampleBackend backend(m_env->server);
    SampleCustomersState &state = sampleCustomers(backend);
    QCoro::waitFor(m_service->fetchCustomers());
    QCoro::waitFor(m_service->fetchPaymentOptions());
    QCOMPARE(*m_service->selectedPaymentMode(), QStringLiteral("Cash"));
    // Narrows the list to one of the sample customers and takes index 0. The id is then read back
    // from the selection, so the checks below follow the customer who was really chosen.
    m_service->filterCustomers(state.customers.at(3).customerName);
    m_service->selectCustomer(0);
    const QString id = m_service->selectedCustomer()->name;
    // A sample customer may already have payments, so the test compares with this count and not
    // with fixed numbers.
    const qsizetype before = state.find(id)->payments.size();

    // Captures from here on, which covers the posting but not the two loads above. The leak check
    // at the end is therefore about what posting writes to the log.
    LogCapture log;
    // Two presses: the second is ignored while the first runs.
    QCoro::Task<ReceivePaymentService::PaymentResult> first =
        m_service->postPayment(Form{QString(), QStringLiteral("2500"), {}, {}, {}});
    // Set as soon as the call returns, since the coroutine runs up to its first wait at once. This
    // is what turns the second press into Busy.
    QVERIFY(m_service->isProcessingPayment());
    QCOMPARE(QCoro::waitFor(m_service->postPayment(Form{QString(), QStringLiteral("2500"), {}, {}, {}})).outcome,
             ReceivePaymentService::PaymentOutcome::Busy);
    QCOMPARE(QCoro::waitFor(std::move(first)).outcome, ReceivePaymentService::PaymentOutcome::Posted);
    QCOMPARE(state.find(id)->payments.size(), before + 1);
    QCOMPARE(state.find(id)->payments.constLast().paidAmount, 2500.0);
    QCOMPARE(m_notifier.shown().size(), 1);
    QVERIFY(!m_notifier.firstShown().options.isError);
    QVERIFY(log.contains("Payment processing started..."));
    QVERIFY(log.contains("Payment processing completed. _isProcessingPayment set to false."));
    // findLeak() is given the key, the secret and the session id, and an empty result means that
    // none of them turned up in the captured log.
    QCOMPARE(log.findLeak({QString::fromLatin1(SampleBackend::kApiKey), QString::fromLatin1(SampleBackend::kApiSecret),
                           QString::fromLatin1(SampleBackend::kSessionId)}),
             QString());
}

void TestReceivePayment::answerAfterTheSheetClosed_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("recorded");
    QTest::addColumn<QString>("notice");
    // Only the beginning of the notice, as the entry's number is given by the backend; the other
    // rows hold the full text. %1 is filled in later with the customer's name, and 2500.5 is
    // written as "2,500.50".
    QTest::newRow("booked by the shop") << "shop" << true << "Payment of UGX 2,500.50 from %1 was recorded as ACC-PAY-";
    QTest::newRow("refused") << "refused" << false
                             << "Payment of UGX 2,500.50 from %1: Exception: Failed to process payment: No party";
    QTest::newRow("no answer") << "dropped" << false
                               << "Payment of UGX 2,500.50 from %1: The connection was lost before the server "
                                  "answered. The payment may have been recorded: check the customer's statement before "
                                  "retrying.";
}

// The sheet (and its service) goes while the payment is on its way: what
// became of it is still told to the cashier who took it, who is still at the
// till, naming the payment.
void TestReceivePayment::answerAfterTheSheetClosed()
{
    QFETCH(QString, answer);
    QFETCH(bool, recorded);
    QFETCH(QString, notice);
    m_notifier.untilClosed().setUser(QStringLiteral("cashier@shop.test"));
    SampleBackend backend(m_env->server);
    SampleCustomersState &state = sampleCustomers(backend);
    // Takes hold of the backend's own payment handler before it is replaced below. Fetched
    // afterwards, it would be the replacement, which would then call itself.
    FakeHandler shop = m_env->server.route("POST", QStringLiteral("payment_entry.recieve_payment"));
    FakeGate gate;
    // The answer is worked out as the request arrives and only its return is held by the gate. In
    // the "shop" row the payment is thus already booked while the service is still waiting. The
    // captured locals have to outlive the request, which they do as the task is awaited at the
    // end.
    m_env->server.onMethod("POST", QStringLiteral("payment_entry.recieve_payment"), [&](const FakeRequest &req) {
        FakeResponse r = answer == QLatin1String("shop") ? shop(req)
            : answer == QLatin1String("refused")         ? FakeResponse::json(QJsonObject{{"exception", "No party"}}, 417)
                                                         : FakeResponse::drop();
        return r.heldBy(gate);
    });
    QCoro::waitFor(m_service->fetchCustomers());
    QCoro::waitFor(m_service->fetchPaymentOptions());
    m_service->filterCustomers(state.customers.at(5).customerName);
    m_service->selectCustomer(0);
    const QString id = m_service->selectedCustomer()->name;
    const QString party = m_service->selectedCustomer()->displayName();
    const qsizetype before = state.find(id)->payments.size();

    QCoro::Task<ReceivePaymentService::PaymentResult> post =
        m_service->postPayment(Form{QString(), QStringLiteral("2500.5"), {}, {}, {}});
    // Waits until the request has reached the server. Destroying the service earlier could end the
    // payment before it was sent, which would be a different case.
    QTRY_COMPARE(m_env->server.requestsTo(QStringLiteral("payment_entry.recieve_payment")).size(), 1);
    // The order is the point of this test: the service is destroyed while the answer is held, and
    // just then the gate lets the answer go. The task is still held by the local variable and has
    // to finish without its service.
    m_service.reset();
    gate.open();
    // Told at once, as it passes; perhaps booked, it also stands until the
    // cashier has checked and closes it.
    const bool unsure = answer == QLatin1String("dropped");
    // There is no service left whose flag could be asked, so the test polls the notifier, for at
    // most ten seconds.
    QTRY_COMPARE_WITH_TIMEOUT(m_notifier.shown().size(), 1, 10000);
    if (unsure) {
        QCOMPARE(m_notifier.messages(), QStringList{notice.arg(party)});
        // A warning and not an error, because the payment may well have gone through. With the
        // sheet open the same loss gives a standing notice alone; here it is shown in passing too.
        QVERIFY(m_notifier.firstShown().options.warning && !m_notifier.firstShown().options.isError);
        QCOMPARE(m_notifier.stood(), QStringList{notice.arg(party)});
    } else {
        QVERIFY(m_notifier.stood().isEmpty());
        QCOMPARE(m_notifier.firstShown().options.isError, !recorded);
        QVERIFY(!m_notifier.firstShown().options.sticky);
        if (recorded)
            QVERIFY2(m_notifier.firstMessage().startsWith(notice.arg(party)), qPrintable(m_notifier.firstMessage()));
        else
            QCOMPARE(m_notifier.firstMessage(), notice.arg(party));
    }
    // Compared with the backend's records: one payment more when the shop booked it, none when it
    // refused or when the connection was dropped.
    QCOMPARE(state.find(id)->payments.size(), before + (recorded ? 1 : 0));
    using Outcome = ReceivePaymentService::PaymentOutcome;
    // The task still delivers its result after the service has gone, and the outcome matches what
    // the cashier was told.
    QCOMPARE(QCoro::waitFor(std::move(post)).outcome,
             recorded ? Outcome::Posted : answer == QLatin1String("dropped") ? Outcome::Unsure : Outcome::Failed);
}

void TestReceivePayment::invalidPaymentSendsNothing()
{
    // No mode loaded, an amount of 0: both fields fail, nothing is sent.
    selectFirst();
    LogCapture log;
    const auto result = QCoro::waitFor(m_service->postPayment(Form{QString(), QStringLiteral("0"), {}, {}, {}}));
    QCOMPARE(result.outcome, ReceivePaymentService::PaymentOutcome::Invalid);
    QCOMPARE(result.errors.mode, QStringLiteral("Please select a payment mode"));
    QCOMPARE(result.errors.amount, QStringLiteral("Please enter a valid amount"));
    QVERIFY(log.contains("Form validation failed. Payment not processed."));
    // The refusal is given back in the result's errors for the form to show; neither the server
    // nor the notifier hears of it.
    QCOMPARE(m_env->server.requestsTo("payment_entry.recieve_payment").size(), 0);
    QVERIFY(m_notifier.shown().isEmpty());
    QVERIFY(!m_service->isProcessingPayment());
}

void TestReceivePayment::theShopsRefusalsAreTold_data()
{
    QTest::addColumn<bool>("bySheet"); // the sheet's service, else the one the statement's payment uses
    QTest::addColumn<QString>("party"); // empty: a customer the sheet listed that the shop has since removed
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("reason");
    const QString known = QStringLiteral("Kato Traders");
    QTest::newRow("nothing paid") << false << known << 0.0 << "Paid Amount must be greater than zero";
    QTest::newRow("a negative amount") << false << known << -2500.0 << "Paid Amount must be greater than zero";
    QTest::newRow("a customer the shop does not know") << false << "Nobody Ltd" << 2500.0 << "Could not find Party: Nobody Ltd";
    QTest::newRow("a listed customer since removed") << true << QString() << 2500.0 << "Could not find Party: %1";
}

// What the shop refuses reaches the cashier in its own words, as a failure:
// nothing is booked and nothing says it may have been.
void TestReceivePayment::theShopsRefusalsAreTold()
{
    QFETCH(bool, bySheet);
    QFETCH(QString, party);
    QFETCH(double, amount);
    QFETCH(QString, reason);
    const QString function = QStringLiteral("payment_entry.recieve_payment");
    if (bySheet) {
        SampleBackend backend(m_env->server);
        SampleCustomersState &state = sampleCustomers(backend);
        QCoro::waitFor(m_service->fetchCustomers());
        QCoro::waitFor(m_service->fetchPaymentOptions());
        m_service->filterCustomers(state.customers.at(3).customerName);
        m_service->selectCustomer(0);
        const QString id = m_service->selectedCustomer()->name;
        // Removes the customer on the server's side after the sheet has loaded and chosen it, so
        // the service still holds a customer the shop no longer knows.
        state.customers.removeIf([&id](const SampleCustomer &c) { return c.name == id; });
        const auto result = QCoro::waitFor(m_service->postPayment(Form{QString(), QString::number(amount), {}, {}, {}}));
        QCOMPARE(result.outcome, ReceivePaymentService::PaymentOutcome::Failed);
        // One request shows that the refusal came from the shop and not from the form's checks,
        // which would have sent nothing.
        QCOMPARE(m_env->server.requestsTo(function).size(), 1);
        QCOMPARE(m_notifier.shown().size(), 1);
        const QString told = m_notifier.firstMessage();
        QVERIFY2(told.startsWith(QStringLiteral("Error processing payment: Exception: Failed to process payment: ")), qPrintable(told));
        QVERIFY2(told.contains(reason.arg(id)), qPrintable(told));
        QVERIFY(m_notifier.firstShown().options.isError);
        QVERIFY(!told.contains(QStringLiteral("may have been recorded")));
        QVERIFY2(m_notifier.stood().isEmpty(), qPrintable(m_notifier.stood().join(u'|')));
        return;
    }
    // A second environment with the default setup, which brings its own sample backend and clock;
    // m_env has no backend of its own. The counts below are taken from this one's server.
    ApiTestEnv env;
    SampleCustomersState &state = sampleCustomers(*env.backend);
    state.customers.clear();
    state.add(QStringLiteral("Kato Traders"), 50000.0);
    CustomerAccountsService accounts(env.api, env.clock);
    const CustomerAccountsService::PaymentPost post =
        QCoro::waitFor(accounts.postPayment(QStringLiteral("Cash"), amount, party, QString()));
    QCOMPARE(env.requestsTo(function), 1);
    QVERIFY(!post.accepted);
    // The two flags are separate: not accepted alone could still mean an unknown result. Both must
    // be false for a clear no, and the error then carries the shop's reason.
    QVERIFY(!post.mayBeRecorded);
    QVERIFY(post.error);
    QVERIFY2(post.error->startsWith(QStringLiteral("Exception: Failed to process payment: ")), qPrintable(*post.error));
    QVERIFY2(post.error->contains(reason), qPrintable(*post.error));
    // The one customer in this backend has no payment in any row, also when the payment named
    // someone else.
    QCOMPARE(state.find(QStringLiteral("Kato Traders"))->payments.size(), 0);
}

// Runs the tests with a QCoreApplication and without a display, which is enough for the event loop
// that the coroutines and the fake server need. The moc file is included after it because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestReceivePayment)
#include "tst_ReceivePayment.moc"
