/*
 * Checks how a supplier payment is prepared and how the answer to it is understood: the JSON
 * bodies for a direct payment and for one against an invoice, the amount typed by the user, and
 * the verdict drawn from the reply. That verdict has three outcomes, booked, refused or undecided,
 * and an undecided one must carry mayBeRecorded so that it is not mistaken for a refusal.
 * Table-driven tests pass one row at a time to the functions of SupplierPayment, while the others
 * build ApiReply values by hand. No server takes part, and the tests share no state.
 */
#include "core/purchasing/SupplierPayment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace SupplierPayment;

namespace {

// Turns the JSON text of a single member into a value. The text is wrapped in a one-element list
// because a bare string or number is not accepted as a whole document by every Qt version, and the
// element is then taken out again. Empty text gives Undefined, which is what looking up a missing
// member gives.
QJsonValue value(const char *json)
{
    if (QByteArray(json).isEmpty())
        return QJsonValue(QJsonValue::Undefined);
    return QJsonDocument::fromJson(QByteArray("[") + json + "]").array().at(0);
}

// Text that does not parse ends up as an empty object without any error, so a typing mistake in a
// test's literal shows as missing members, not as a parse failure.
QJsonObject obj(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// The reference date is set while the reference number and remarks stay empty. The bodies test
// relies on this to show that a date without a number is not sent.
Details details()
{
    Details d;
    d.postingDate = QDate(2026, 1, 14);
    d.modeOfPayment = QStringLiteral("Mobile Money - Kampala");
    d.referenceDate = QDate(2026, 1, 10);
    d.amount = 1500.4;
    return d;
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data is not a test itself:
// it runs first and fills the table for the slot of the same name without the ending, which is
// then called once per row. Renaming one of a pair therefore cuts the test off from its rows.
class TestSupplierPayment : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void judging_data();
    void judging();
    void repliesWithoutJudging();
    void bodies();
    void updateAmount_data();
    void updateAmount();
    void invoiceRecord_data();
    void invoiceRecord();
    void methods_data();
    void methods();
    void methodAnswer();
};

// Each row gives one HTTP status and message with two expected verdicts, since the same answer is
// judged once as a direct payment and once as an invoice payment. The two differ on a capitalised
// "Success" without a name: that is enough for a direct payment, but leaves an invoice payment
// undecided.
void TestSupplierPayment::judging_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message"); // JSON text of the member; "" for missing
    QTest::addColumn<bool>("directOk");
    QTest::addColumn<QString>("directError");
    QTest::addColumn<bool>("invoiceOk");
    QTest::addColumn<QString>("invoiceError");

    QTest::newRow("status success") << 200 << R"({"status":"success"})" << true << "" << true << "";
    // The server's own answer that says neither yes nor no by the function's
    // rule (another word, a status garbled on the way or missing): the
    // payment may have been booked, and it is not a refusal.
    const QString neither = QString::fromLatin1(kAnswerUndecided);
    QTest::newRow("status Success, no name") << 200 << R"({"status":"Success"})" << true << "" << false << neither;
    QTest::newRow("status Success with message") << 200 << R"({"status":"Success","message":"Posted?"})" << true << ""
                                                 << false << neither;
    QTest::newRow("status garbled") << 200 << R"({"status":"succ\ufffdss","message":"Payment made"})" << false << neither
                                    << false << neither;
    QTest::newRow("status missing") << 200 << R"({"message":"Payment made"})" << false << neither << false << neither;
    QTest::newRow("status missing, words of a refusal") << 200 << R"({"message":"Invalid mode of payment"})" << false
                                                        << "Invalid mode of payment" << false << "Invalid mode of payment";
    // With a document name beside it, the capitalised status is a yes for the invoice payment too.
    // The next row shows that the name alone is enough for both kinds.
    QTest::newRow("status Success with name") << 200 << R"({"status":"Success","name":"ACC-PAY-1"})" << true << "" << true << "";
    QTest::newRow("name") << 200 << R"({"name":"ACC-PAY-2"})" << true << "" << true << "";
    QTest::newRow("other object, message") << 200 << R"({"status":"failed","message":"Closed period"})" << false
                                           << "Closed period" << false << "Closed period";
    // Without a status, a message or an error there is nothing to read as a refusal, so this is
    // undecided. The row above has the status "failed" and is a plain no.
    QTest::newRow("other object, none") << 200 << R"({"ok":false})" << false << neither << false << neither;
    QTest::newRow("document name") << 200 << R"("ACC-PAY-2026-00012")" << true << "" << true << "";
    // A sentence says yes only by its word of success; without it, neither.
    QTest::newRow("text of success") << 200 << R"("Payment recorded successfully")" << true << "" << true << "";
    QTest::newRow("text without a word of success") << 200 << R"("Request received")" << false << neither << false << neither;
    // The word "successful" is inside this text, so a bare search for it would take a refusal for
    // a booking. The expected verdict is a no that shows the server's own sentence.
    QTest::newRow("text Unsuccessful") << 200 << R"("Unsuccessful: period closed")" << false << "Unsuccessful: period closed"
                                       << false << "Unsuccessful: period closed";
    // A no in any of the server's words wins over any yes beside it.
    QTest::newRow("name beside status Error") << 200 << R"({"name":"ACC-PAY-3","status":"Error","message":"Closed period"})"
                                              << false << "Closed period" << false << "Closed period";
    QTest::newRow("success beside an error") << 200 << R"({"status":"success","error":"Closed period"})" << false
                                             << "Closed period" << false << "Closed period";
    QTest::newRow("success false") << 200 << R"({"success":false,"message":"Closed period"})" << false << "Closed period"
                                   << false << "Closed period";
    QTest::newRow("empty object") << 200 << R"({})" << false << neither << false << neither;
    QTest::newRow("text Error") << 200 << R"("Validation ERROR: amount")" << false << "Validation ERROR: amount" << false
                                << "Validation ERROR: amount";
    QTest::newRow("text failed") << 200 << R"("Payment Failed")" << false << "Payment Failed" << false << "Payment Failed";
    QTest::newRow("text invalid") << 200 << R"("Invalid account")" << false << "Invalid account" << false << "Invalid account";
    QTest::newRow("text insufficient") << 200 << R"("Insufficient permission")" << false << "Insufficient permission"
                                       << false << "Insufficient permission";
    QTest::newRow("text denied") << 200 << R"("Access Denied")" << false << "Access Denied" << false << "Access Denied";
    QTest::newRow("text not permitted") << 200 << R"("Not Permitted")" << false << "Not Permitted" << false << "Not Permitted";
    QTest::newRow("missing") << 200 << "" << false << neither << false << neither;
    QTest::newRow("number") << 200 << "12" << false << neither << false << neither;
    QTest::newRow("list") << 200 << R"(["a"])" << false << neither << false << neither;
    QTest::newRow("500 object message") << 500 << R"({"message":"Ledger locked"})" << false << "Ledger locked" << false
                                        << "Ledger locked";
    // An error text is taken from the message only when it is a string. The number -1 must not
    // reach the user, so the general "Server error" stands in for it; on a 200 with status
    // "failed", as in the next row, the general text is "Payment failed".
    QTest::newRow("500 object, message a number") << 500 << R"({"message":-1})" << false << "Server error" << false
                                                   << "Server error";
    QTest::newRow("other object, message a list") << 200 << R"({"status":"failed","message":["x"]})" << false
                                                  << "Payment failed" << false << "Payment failed";
    QTest::newRow("500 object without") << 500 << R"({"exc":"x"})" << false << "Server error" << false << "Server error";
    QTest::newRow("417 text") << 417 << R"("Amount exceeds")" << false << "Amount exceeds" << false << "Amount exceeds";
    QTest::newRow("403 missing") << 403 << "" << false << "Server error" << false << "Server error";
    // The HTTP status is weighed before the content: the same object that is a success at 200 is a
    // failure at 500. An error status is also a definite no here, not an undecided answer.
    QTest::newRow("500 success-looking object") << 500 << R"({"status":"success"})" << false << "Server error" << false
                                                << "Server error";
}

// Runs both judgements on one value; the third argument of judge is true for a direct payment and
// false for an invoice payment.
void TestSupplierPayment::judging()
{
    QFETCH(int, status);
    QFETCH(QString, message);
    QFETCH(bool, directOk);
    QFETCH(QString, directError);
    QFETCH(bool, invoiceOk);
    QFETCH(QString, invoiceError);
    const QJsonValue m = value(message.toUtf8().constData());
    const Verdict direct = judge(status, m, true);
    QCOMPARE(direct.success, directOk);
    QCOMPARE(direct.error, directError);
    // The flag is tied to the undecided text in both directions. Successes, whose error is empty,
    // and refusals must leave it false, so a row that wrongly sets it fails as surely as one that
    // forgets it.
    QCOMPARE(direct.mayBeRecorded, directError == QLatin1String(kAnswerUndecided));
    const Verdict invoice = judge(status, m, false);
    QCOMPARE(invoice.success, invoiceOk);
    QCOMPARE(invoice.error, invoiceError);
    QCOMPARE(invoice.mayBeRecorded, invoiceError == QLatin1String(kAnswerUndecided));
}

// Covers replies where there is no message to judge, or where the transport reported an error
// first. Each case fills in just the ApiReply fields it needs and leaves the others at their
// defaults.
void TestSupplierPayment::repliesWithoutJudging()
{
    ApiReply notJson;
    notJson.error = ApiError::NotJson;
    notJson.httpStatus = 200;
    // An answer that came but cannot be read: the payment may have been booked.
    const Verdict unread = readPaymentReply(notJson, true);
    QCOMPARE(unread.error, QString::fromLatin1(kAnswerUnreadable));
    QVERIFY(unread.mayBeRecorded && !unread.success);

    ApiReply list;
    list.httpStatus = 200;
    list.isJson = true;
    list.json = QJsonDocument(QJsonArray{1});
    // The server answered 200, with nothing that says what it did: not a
    // network error, and the payment may have been booked.
    const Verdict listed = readPaymentReply(list, false);
    QCOMPARE(listed.error, QString::fromLatin1(kAnswerUnreadable));
    QVERIFY(listed.mayBeRecorded && !listed.success);

    // A timeout says nothing about whether the server finished its work, so the text has to warn
    // that the payment may have been recorded. Only that part of the wording is checked.
    ApiReply timeout;
    timeout.error = ApiError::Timeout;
    const Verdict t = readPaymentReply(timeout, false);
    QVERIFY(!t.success);
    QVERIFY(t.error.contains(QStringLiteral("may have recorded")));

    // Two levels of "message" are involved: the outer one is the reply's envelope, the inner one
    // belongs to the object being judged. The user must see the inner text, "Period closed", even
    // though the reply arrived with an HTTP error.
    ApiReply refused;
    refused.error = ApiError::HttpStatus;
    refused.httpStatus = 500;
    refused.isJson = true;
    refused.json = QJsonDocument(obj(R"({"message":{"message":"Period closed"}})"));
    QCOMPARE(readPaymentReply(refused, true).error, QStringLiteral("Period closed"));
}

// Compares whole bodies, so an extra member fails the test just as a missing one does, while the
// order of members does not matter. The first pair has no reference number and no remarks: both
// reference members are left out, and each kind of payment gets its own default remark.
void TestSupplierPayment::bodies()
{
    Details d = details();
    QCOMPARE(QJsonValue(directBody(partyName(std::nullopt), d)),
             QJsonValue(obj(R"({"party":"Unknown Supplier","party_type":"Supplier","posting_date":"2026-01-14",
                 "paid_amount":1500.4,"mode_of_payment":"Mobile Money - Kampala","remarks":"Direct payment to supplier"})")));
    QCOMPARE(QJsonValue(invoiceBody(QStringLiteral("PINV-7"), d)),
             QJsonValue(obj(R"({"purchase_invoice_name":"PINV-7","posting_date":"2026-01-14","payments":[
                 {"amount":1500.4,"mode_of_payment":"Mobile Money - Kampala","remarks":"Payment for purchase invoice PINV-7"}]})")));

    // With a number present, reference_no and reference_date go out together. The spaces around
    // the number are expected to survive, so it is sent as typed, not trimmed.
    d.referenceNo = QStringLiteral(" CHQ 001 ");
    d.remarks = QStringLiteral("Paid at the gate");
    QCOMPARE(QJsonValue(directBody(QStringLiteral("Nile Breweries"), d)),
             QJsonValue(obj(R"({"party":"Nile Breweries","party_type":"Supplier","posting_date":"2026-01-14",
                 "paid_amount":1500.4,"mode_of_payment":"Mobile Money - Kampala","reference_no":" CHQ 001 ",
                 "reference_date":"2026-01-10","remarks":"Paid at the gate"})")));
    QCOMPARE(QJsonValue(invoiceBody(QStringLiteral("PINV-7"), d)),
             QJsonValue(obj(R"({"purchase_invoice_name":"PINV-7","posting_date":"2026-01-14","payments":[
                 {"amount":1500.4,"mode_of_payment":"Mobile Money - Kampala","reference_no":" CHQ 001 ",
                  "reference_date":"2026-01-10","remarks":"Paid at the gate"}]})")));
    // A null name gets the same fallback as an absent one.
    QCOMPARE(partyName(QString()), QStringLiteral("Unknown Supplier"));
}

void TestSupplierPayment::updateAmount_data()
{
    QTest::addColumn<bool>("direct");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("amount");
    QTest::addColumn<double>("remaining");
    QTest::addColumn<bool>("full");
    QTest::addColumn<QString>("replaced"); // "-" for none

    // Put back to the cent: the field then shows what is posted.
    QTest::newRow("invoice above outstanding") << false << "5000" << 1500.4 << 0.0 << true << "1500.40";
    QTest::newRow("invoice partial") << false << "1000" << 1000.0 << 500.4 << false << "-";
    QTest::newRow("invoice exact") << false << "1500.4" << 1500.4 << 0.0 << true << "-";
    // A thousands comma makes the text unreadable as a number, so it counts as 0 and not as 1000.
    // The field is left as it is, letting the user correct it.
    QTest::newRow("invoice comma") << false << "1,000" << 0.0 << 1500.4 << false << "-";
    QTest::newRow("invoice empty") << false << "" << 0.0 << 1500.4 << false << "-";
    QTest::newRow("direct uncapped") << true << "9000000" << 9000000.0 << 0.0 << true << "-";
    QTest::newRow("direct negative") << true << "-20" << 0.0 << 0.0 << true << "-";
    QTest::newRow("direct comma") << true << "1,000" << 0.0 << 0.0 << true << "-";
    QTest::newRow("direct text") << true << "abc" << 0.0 << 0.0 << true << "-";
}

void TestSupplierPayment::updateAmount()
{
    QFETCH(bool, direct);
    QFETCH(QString, text);
    QFETCH(double, amount);
    QFETCH(double, remaining);
    QFETCH(bool, full);
    QFETCH(QString, replaced);
    const AmountUpdate u = SupplierPayment::updateAmount(text, direct, 1500.4);
    QCOMPARE(u.amount, amount);
    // The subtraction 1500.4 - 1000 does not give exactly the double written as 500.4, so a small
    // absolute difference is allowed. It also suits the rows that expect 0, where a relative
    // tolerance would be of no use.
    QVERIFY(qAbs(u.remaining - remaining) < 1e-9);
    QCOMPARE(u.fullPayment, full);
    // An absent replacement becomes "-", which lets one string column express both "leave the
    // field alone" and the new text.
    QCOMPARE(u.replaceText.value_or(QStringLiteral("-")), replaced);
    QCOMPARE(fieldText(1500.4), QStringLiteral("1500.40"));
    QCOMPARE(fieldText(320000), QStringLiteral("320000"));
    QCOMPARE(fieldText(0.05), QStringLiteral("0.05"));
    // Never more than the currency's two decimals, a half cent away from zero.
    QCOMPARE(fieldText(382708.595), QStringLiteral("382708.60"));
    QCOMPARE(fieldText(1e7), QStringLiteral("10000000"));
    // An outstanding amount beyond any integer type is written out in full, never in exponent form.
    QCOMPARE(fieldText(1e30), QStringLiteral("1000000000000000000000000000000"));
}

// An invoice counts as paid either by its status, even with 300 still outstanding, or because
// nothing above zero is outstanding. A record without amounts reads as 0 and so as paid. The last
// row fixes the precedence: outstanding_amount before outstanding, and invoice_name before name.
void TestSupplierPayment::invoiceRecord_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<bool>("paid");
    QTest::addColumn<double>("outstanding");
    QTest::addColumn<QString>("name");

    QTest::newRow("PAID with amount") << R"({"status":"PAID","outstanding_amount":300,"invoice_name":"A"})" << true << 300.0 << "A";
    QTest::newRow("unpaid zero") << R"({"status":"Unpaid","outstanding_amount":0,"name":"B"})" << true << 0.0 << "B";
    QTest::newRow("negative") << R"({"status":"Unpaid","outstanding":-5,"name":7})" << true << -5.0 << "7";
    QTest::newRow("no amounts") << R"({"status":"Unpaid"})" << true << 0.0 << "Unknown Invoice";
    QTest::newRow("statement entry") << R"({"status":"Partly Paid","outstanding":300,"invoice_name":"C"})" << false << 300.0 << "C";
    QTest::newRow("amount wins") << R"({"outstanding_amount":50,"outstanding":80,"invoice_name":"D","name":"E"})" << false
                                 << 50.0 << "D";
}

void TestSupplierPayment::invoiceRecord()
{
    QFETCH(QString, record);
    QFETCH(bool, paid);
    QFETCH(double, outstanding);
    QFETCH(QString, name);
    const QJsonObject r = obj(record.toUtf8().constData());
    QCOMPARE(isInvoicePaid(r), paid);
    QCOMPARE(outstandingAmount(r), outstanding);
    QCOMPARE(invoiceName(r), name);
}

// The label is the part before the hyphen, trimmed, with or without spaces around the hyphen. The
// kind is found from words in the name, so their order of precedence matters: "Cash at Bank"
// contains two of them and must come out as Cash.
void TestSupplierPayment::methods_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("kind");
    QTest::newRow("mobile branch") << "Mobile Money - Kampala Road" << "Mobile Money" << int(MethodKind::Mobile);
    QTest::newRow("cash") << "Cash" << "Cash" << int(MethodKind::Cash);
    QTest::newRow("bank") << "Stanbic Bank-Main" << "Stanbic Bank" << int(MethodKind::Bank);
    QTest::newRow("momo") << "MoMo Pay" << "MoMo Pay" << int(MethodKind::Mobile);
    QTest::newRow("card") << "Credit Card" << "Credit Card" << int(MethodKind::Card);
    QTest::newRow("cheque") << "Cheque" << "Cheque" << int(MethodKind::Cheque);
    QTest::newRow("cash wins") << "Cash at Bank" << "Cash at Bank" << int(MethodKind::Cash);
    QTest::newRow("other") << "Wire Transfer" << "Wire Transfer" << int(MethodKind::General);
}

void TestSupplierPayment::methods()
{
    QFETCH(QString, name);
    QFETCH(QString, label);
    QFETCH(int, kind);
    QCOMPARE(methodLabel(name), label);
    QCOMPARE(int(methodKind(name)), kind);
}

// The entry without a name is dropped, so three entries give two methods and "Bank" moves up to
// position 1. An object in place of the list gives no result at all, which differs from an empty
// list.
void TestSupplierPayment::methodAnswer()
{
    ApiReply r;
    r.httpStatus = 200;
    r.isJson = true;
    r.json = QJsonDocument(obj(R"({"message":[{"name":"Cash"},{"mode":"x"},{"name":"Bank"}]})"));
    const auto methods = readPaymentMethods(r);
    QVERIFY(methods);
    QCOMPARE(methods->size(), 2);
    QCOMPARE(methods->at(1).value(QStringLiteral("name")).toString(), QStringLiteral("Bank"));
    r.json = QJsonDocument(obj(R"({"message":{"name":"Cash"}})"));
    QVERIFY(!readPaymentMethods(r));
    // The list itself is well formed this time, so the failure can come only from the error and
    // status of the reply.
    r.error = ApiError::HttpStatus;
    r.httpStatus = 500;
    r.json = QJsonDocument(obj(R"({"message":[{"name":"Cash"}]})"));
    QVERIFY(!readPaymentMethods(r));
}

// The GUI-less main creates a core application, so no display is needed. The class is declared in
// a source file, which is why its generated moc code has to be included after it.
QTEST_GUILESS_MAIN(TestSupplierPayment)
#include "tst_SupplierPayment.moc"
