/*
 * Checks the rules that turn raw invoice and payment JSON into a customer's statement lists, and
 * the text shown on the cards. Small builders make the rows and wrap them in one message; the
 * tests then feed these to the week bounds, the split, the sort, the search and the grouping.
 * Later tests cover time, date, highlight and badge text, partly through StatementCardModel, which
 * applies the grouping and fallbacks itself. The tests share no state beyond the constant kNow, so
 * each can run alone.
 */
#include "core/accounts/AccountsListModels.h"
#include "core/accounts/CustomerStatement.h"

#include <QJsonArray>
#include <QtTest>

using namespace CustomerStatement;

namespace {

// A null QString leaves its key out of the object, while an empty but non-null one would be
// inserted as "". Passing QString() therefore means "field missing". The total is a QJsonValue so
// that a test can also send null or text.
QJsonObject invoice(const QString &name, const QJsonValue &total, const QString &date, const QString &time = {})
{
    QJsonObject o;
    if (!name.isNull())
        o.insert(QStringLiteral("invoice_name"), name);
    o.insert(QStringLiteral("invoice_total"), total);
    if (!date.isNull())
        o.insert(QStringLiteral("posting_date"), date);
    if (!time.isNull())
        o.insert(QStringLiteral("posting_time"), time);
    return o;
}

// Same null rule as invoice(), but with the payment keys. The two shapes differ in their number
// and amount keys, which is what the test of rows in the wrong list relies on.
QJsonObject payment(const QString &name, const QJsonValue &amount, const QString &date, const QString &time = {})
{
    QJsonObject o;
    if (!name.isNull())
        o.insert(QStringLiteral("payment_entry_name"), name);
    o.insert(QStringLiteral("paid_amount"), amount);
    if (!date.isNull())
        o.insert(QStringLiteral("posting_date"), date);
    if (!time.isNull())
        o.insert(QStringLiteral("posting_time"), time);
    return o;
}

// Keeps the order of the rows, so the result serves both for checking a sort and for finding the
// index of a row by its number.
QStringList names(const QList<QJsonObject> &rows, const char *key)
{
    QStringList out;
    for (const QJsonObject &r : rows)
        out << textOf(r, key);
    return out;
}

// Both keys are present even when a list is empty, so an empty list reaches the split as an empty
// array rather than a missing field.
QJsonObject message(const QList<QJsonObject> &invoices, const QList<QJsonObject> &payments)
{
    QJsonArray a;
    for (const QJsonObject &o : invoices)
        a.append(o);
    QJsonArray b;
    for (const QJsonObject &o : payments)
        b.append(o);
    QJsonObject m;
    m.insert(QStringLiteral("sales_invoice_data"), a);
    m.insert(QStringLiteral("payments"), b);
    return m;
}

// Wednesday 14 January 2026: the week runs Monday 12th to Sunday 18th.
const QDateTime kNow(QDate(2026, 1, 14), QTime(15, 30));

} // namespace

// Qt Test calls a slot ending in _data first and then runs the slot of the same name once for each
// row it added. A renamed test must therefore keep its _data partner in step.
class TestCustomerStatementRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void week_data();
    void week();
    void splitsByPeriodNameAndAmount();
    void movesRowsBetweenLists();
    void amountAsTextFailsTheLoad();
    void ordersNewestFirst();
    void searchFiltersBothLists();
    void groupsPaymentsByNumber();
    void time12Hour_data();
    void time12Hour();
    void dateTimeText_data();
    void dateTimeText();
    void highlightIsLiteralAndCaseBlind();
    void balanceBadges_data();
    void balanceBadges();
    void invoiceCardStatus_data();
    void invoiceCardStatus();
};

// Weeks start on Monday. The "sunday" row guards the edge: 18 January 2026 belongs to the week
// begun on the 12th and must not open a new one.
void TestCustomerStatementRules::week_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QDate>("monday");
    QTest::addColumn<QDate>("sunday");
    QTest::newRow("wednesday") << QDate(2026, 1, 14) << QDate(2026, 1, 12) << QDate(2026, 1, 18);
    QTest::newRow("across month") << QDate(2023, 3, 1) << QDate(2023, 2, 27) << QDate(2023, 3, 5);
    QTest::newRow("across year") << QDate(2026, 1, 1) << QDate(2025, 12, 29) << QDate(2026, 1, 4);
    QTest::newRow("sunday") << QDate(2026, 1, 18) << QDate(2026, 1, 12) << QDate(2026, 1, 18);
}

void TestCustomerStatementRules::week()
{
    QFETCH(QDate, day);
    QFETCH(QDate, monday);
    QFETCH(QDate, sunday);
    // A time in the middle of the day shows that both bounds drop it and land on midnight.
    const QDateTime at(day, QTime(17, 45, 3));
    QCOMPARE(getStartOfWeek(at), QDateTime(monday, QTime(0, 0)));
    // The end is the start of Sunday, not its last second.
    QCOMPARE(getEndOfWeek(at), QDateTime(sunday, QTime(0, 0)));
}

void TestCustomerStatementRules::splitsByPeriodNameAndAmount()
{
    // The end bound is Sunday at 00:00, yet an invoice dated that Sunday must stay, so the period
    // includes its end. Rows whose date is missing or unreadable are kept instead of being
    // filtered out.
    const QDateTime start = getStartOfWeek(kNow);
    const QDateTime end = getEndOfWeek(kNow);
    const QJsonObject m = message(
        {
            invoice(QStringLiteral("ACC-SINV-1"), 100, QStringLiteral("2026-01-18")),     // Sunday: kept
            invoice(QStringLiteral("ACC-SINV-2"), 100, QStringLiteral("2026-01-19")),     // next Monday: skipped
            invoice(QStringLiteral("ACC-SINV-3"), 100, QStringLiteral("2026-01-11")),     // before: skipped
            invoice(QStringLiteral("ACC-SINV-4"), 0, QStringLiteral("2026-01-13")),       // zero: dropped
            invoice(QStringLiteral("ACC-SINV-5"), 100, QStringLiteral("31/01/2025")),     // unreadable: kept
            invoice(QStringLiteral("ACC-SINV-6"), 100, QString()),                        // no date: kept
            invoice(QString(), 500, QStringLiteral("2026-01-13")),                        // no number: dropped
            invoice(QStringLiteral("ACC-SINV-1"), 900, QStringLiteral("2026-01-13")),     // duplicate: dropped
            invoice(QStringLiteral("ACC-SINV-7"), QJsonValue(), QStringLiteral("2026-01-13")), // missing: 0
        },
        {
            payment(QStringLiteral("ACC-PAY-1"), 50, QStringLiteral("2026-01-13")),
            payment(QStringLiteral("ACC-PAY-1"), 70, QStringLiteral("2026-01-13")), // payments keep duplicates
            payment(QString(), 30, QStringLiteral("2026-01-13")),                   // kept without a number
            payment(QStringLiteral("ACC-PAY-2"), 0, QStringLiteral("2026-01-13")),
            payment(QStringLiteral("ACC-PAY-3"), 10, QStringLiteral("2026-01-19 08:00:00")),
        });
    QString error;
    // Three payments remain: 50, 70 and 30. The zero amount goes, and so does ACC-PAY-3, which
    // shows that a date followed by a time is still read: treated as unreadable, it would have
    // been kept.
    const std::optional<Split> split = separateInvoicesAndPayments(m, start, end, &error);
    QVERIFY2(split, qPrintable(error));
    QStringList inv = names(split->invoices, "invoice_name");
    // Sorted by name so that this check does not depend on the order in which the split returns
    // rows.
    inv.sort();
    QCOMPARE(inv, (QStringList{QStringLiteral("ACC-SINV-1"), QStringLiteral("ACC-SINV-5"), QStringLiteral("ACC-SINV-6")}));
    QCOMPARE(split->payments.size(), 3);
    // Of the two rows numbered ACC-SINV-1, the one for 100 must survive, not the later entry for
    // 900. The index is looked up by name because the order is not fixed here.
    QCOMPARE(amountOf(split->invoices.at(names(split->invoices, "invoice_name").indexOf(QStringLiteral("ACC-SINV-1"))),
                      "invoice_total"),
             100.0);
}

void TestCustomerStatementRules::movesRowsBetweenLists()
{
    // Shaped like an invoice but numbered as a payment. The number decides the list, and the row
    // is rewritten with payment keys: invoice_total becomes paid_amount and remarks becomes
    // particulars.
    QJsonObject payRow = invoice(QStringLiteral("ACC-PAY-9"), 250, QStringLiteral("2026-01-13"), QStringLiteral("09:00:00"));
    payRow.insert(QStringLiteral("remarks"), QStringLiteral("paid at counter"));
    // The reverse case, a payment-shaped row with an invoice number. It becomes an invoice with
    // status "paid", and particulars turns into remarks.
    QJsonObject invRow = payment(QStringLiteral("ACC-SINV-9"), 400, QStringLiteral("2026-01-13"), QStringLiteral("23:00:00"));
    invRow.insert(QStringLiteral("particulars"), QStringLiteral("moved"));
    // The number holds both markers, and the row stays an invoice, which makes two invoices in the
    // result.
    const QJsonObject both = invoice(QStringLiteral("ACC-SINV-ACC-PAY"), 5, QStringLiteral("2026-01-13"));
    QString error;
    const std::optional<Split> split =
        separateInvoicesAndPayments(message({payRow, both}, {invRow}), getStartOfWeek(kNow), getEndOfWeek(kNow), &error);
    QVERIFY(split);
    QCOMPARE(split->payments.size(), 1);
    const QJsonObject p = split->payments.first();
    QCOMPARE(textOf(p, "payment_entry_name"), QStringLiteral("ACC-PAY-9"));
    // The source row has no mode of payment, so the rewritten one gets this fallback.
    QCOMPARE(textOf(p, "mode_of_payment"), QStringLiteral("Unknown"));
    QCOMPARE(textOf(p, "particulars"), QStringLiteral("paid at counter"));
    QCOMPARE(amountOf(p, "paid_amount"), 250.0);

    QCOMPARE(split->invoices.size(), 2);
    const int moved = static_cast<int>(names(split->invoices, "invoice_name").indexOf(QStringLiteral("ACC-SINV-9")));
    QVERIFY(moved >= 0);
    const QJsonObject inv = split->invoices.at(moved);
    QCOMPARE(textOf(inv, "status"), QStringLiteral("paid"));
    QCOMPARE(textOf(inv, "remarks"), QStringLiteral("moved"));
    // The 23:00:00 of the source must not be carried over. With it, the moved row would sort ahead
    // of the other invoice, which has no time.
    QVERIFY(!inv.contains(QStringLiteral("posting_time")));
    // The moved invoice counts as 00:00:00 and so sorts after the same day's other rows.
    QCOMPARE(moved, 1);
}

void TestCustomerStatementRules::amountAsTextFailsTheLoad()
{
    QString error;
    // One amount sent as the text "100" refuses the whole message: the result is empty and error
    // is filled. This differs from a null amount, which counts as 0 and merely drops its row.
    QVERIFY(!separateInvoicesAndPayments(message({invoice(QStringLiteral("ACC-SINV-1"), QStringLiteral("100"),
                                                          QStringLiteral("2026-01-13"))},
                                                 {}),
                                         getStartOfWeek(kNow), getEndOfWeek(kNow), &error));
    QVERIFY(!error.isEmpty());
    QJsonObject notList;
    // A text where the list of payments belongs is refused as well, not read as an empty list.
    notList.insert(QStringLiteral("payments"), QStringLiteral("none"));
    QVERIFY(!separateInvoicesAndPayments(notList, getStartOfWeek(kNow), getEndOfWeek(kNow), &error));
}

void TestCustomerStatementRules::ordersNewestFirst()
{
    const QList<QJsonObject> rows = {
        invoice(QStringLiteral("a"), 1, QStringLiteral("2026-01-12"), QStringLiteral("23:00:00")),
        invoice(QStringLiteral("odd"), 1, QStringLiteral("n/a")),
        invoice(QStringLiteral("b"), 1, QStringLiteral("2026-01-13"), QStringLiteral("9:30:00")),
        invoice(QStringLiteral("c"), 1, QStringLiteral("2026-01-13"), QStringLiteral("10:05")),
        invoice(QStringLiteral("d"), 1, QStringLiteral("2026-01-13"), QStringLiteral("10:05:07.5")),
        invoice(QStringLiteral("e"), 1, QStringLiteral("2026-01-13"), QStringLiteral("25:00:00")),
    };
    const QStringList order = names(sortByDateTimeDesc(rows), "invoice_name");
    // 25:00 carries past midnight; 10:05 beats 9:30 as numbers; "07.5" seconds count as 0,
    // so c and d tie and keep their order; the unreadable row keeps its place.
    QCOMPARE(order, (QStringList{QStringLiteral("e"), QStringLiteral("odd"), QStringLiteral("c"), QStringLiteral("d"),
                                 QStringLiteral("b"), QStringLiteral("a")}));
    // 10 x 3600 + 5 x 60 = 36,300 seconds. The seconds part "07.5" is not a whole number and adds
    // nothing, while hours and minutes still count.
    QCOMPARE(parseTimeString(QStringLiteral("10:05:07.5")), 10 * 3600 + 5 * 60);
    // A single piece without a colon is not taken as an hour; it gives 0, the same as midnight.
    QCOMPARE(parseTimeString(QStringLiteral("10")), 0);
}

void TestCustomerStatementRules::searchFiltersBothLists()
{
    // The number X-1 does not match the search, so this row can be found through its remarks
    // alone, and in mixed case.
    QJsonObject withRemark = invoice(QStringLiteral("X-1"), 5, QStringLiteral("2026-01-13"));
    withRemark.insert(QStringLiteral("remarks"), QStringLiteral("Deliver ACC-sinv-0001 again"));
    const QList<QJsonObject> invoices = {invoice(QStringLiteral("ACC-SINV-0001-A"), 5, QStringLiteral("2026-01-13")),
                                         invoice(QStringLiteral("ACC-SINV-0002"), 5, QStringLiteral("2026-01-13")),
                                         withRemark};
    QJsonObject p = payment(QStringLiteral("ACC-PAY-1"), 5, QStringLiteral("2026-01-13"));
    // Payments are searched in particulars too: ACC-PAY-1 does not contain the typed number
    // itself.
    p.insert(QStringLiteral("particulars"), QStringLiteral("for acc-sinv-0001"));
    const QList<QJsonObject> payments = {p, payment(QStringLiteral("ACC-PAY-2"), 5, QStringLiteral("2026-01-13"))};

    // The blanks around the text must be trimmed before matching, or neither list would find
    // anything.
    const QString typed = QStringLiteral("  ACC-SINV-0001 ");
    QCOMPARE(names(filterInvoices(invoices, typed), "invoice_name"),
             (QStringList{QStringLiteral("ACC-SINV-0001-A"), QStringLiteral("X-1")}));
    QCOMPARE(names(filterPayments(payments, typed), "payment_entry_name"), QStringList{QStringLiteral("ACC-PAY-1")});
    // Blank text trims to nothing and means no filter, so all three invoices come back.
    QCOMPARE(filterInvoices(invoices, QStringLiteral("   ")).size(), 3);
}

void TestCustomerStatementRules::groupsPaymentsByNumber()
{
    QJsonObject first = payment(QStringLiteral("ACC-PAY-1"), 1000, QStringLiteral("2026-01-13"));
    first.insert(QStringLiteral("mode_of_payment"), QStringLiteral("Cash"));
    const QList<QJsonObject> rows = {first, payment(QString(), 70, QStringLiteral("2026-01-13")),
                                     payment(QStringLiteral("ACC-PAY-2"), 5, QStringLiteral("2026-01-12")),
                                     payment(QStringLiteral("ACC-PAY-1"), 500, QStringLiteral("2026-01-10"))};
    // Rows with the same number merge into one, 1000 + 500 = 1500, and the payment without a
    // number is left out. The group takes its date and mode from the first of its rows, and groups
    // keep the order in which their numbers first appear.
    const QList<QJsonObject> groups = groupPaymentsById(rows);
    QCOMPARE(names(groups, "payment_entry_name"), (QStringList{QStringLiteral("ACC-PAY-1"), QStringLiteral("ACC-PAY-2")}));
    QCOMPARE(amountOf(groups.first(), "paid_amount"), 1500.0);
    QCOMPARE(textOf(groups.first(), "posting_date"), QStringLiteral("2026-01-13"));
    QCOMPARE(textOf(groups.first(), "mode_of_payment"), QStringLiteral("Cash"));
    QCOMPARE(amountOf(rows.first(), "paid_amount"), 1000.0); // the rows themselves are untouched

    StatementCardModel model(StatementCardModel::Kind::Payments);
    // The model groups the rows itself, so a lone payment with no number yields no card at all.
    model.setRows({payment(QString(), 70, QStringLiteral("2026-01-13"))}, {});
    QCOMPARE(model.rowCount(), 0);
    model.setRows(rows, {});
    QCOMPARE(model.data(model.index(0), StatementCardModel::AmountRole).toString(), QStringLiteral("UGX 1,500"));

    // Numbers sent as numbers: each payment keeps its card and figure, its
    // number and remarks shown as missing, never "-1".
    QJsonObject odd = payment(QString(), 250.5, QStringLiteral("2026-01-13"));
    odd.insert(QStringLiteral("payment_entry_name"), -1);
    odd.insert(QStringLiteral("particulars"), 7);
    QJsonObject other = payment(QString(), 40, QStringLiteral("2026-01-12"));
    other.insert(QStringLiteral("payment_entry_name"), -2);
    // A numeric number still serves as the grouping key. The two rows with -1 merge into 250.5 +
    // 250.5 = 501, while -2 keeps its own card with 40, which makes two cards from three rows.
    model.setRows({odd, other, odd}, {});
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.data(model.index(0), StatementCardModel::TitleRole).toString(), QString());
    QCOMPARE(model.data(model.index(0), StatementCardModel::NoteRole).toString(), QString());
    QCOMPARE(model.data(model.index(0), StatementCardModel::AmountRole).toString(), QStringLiteral("UGX 501"));
    QCOMPARE(model.data(model.index(1), StatementCardModel::AmountRole).toString(), QStringLiteral("UGX 40"));
    StatementCardModel invoices(StatementCardModel::Kind::Invoices);
    QJsonObject oddInvoice = invoice(QString(), 10, QStringLiteral("2026-01-13"));
    oddInvoice.insert(QStringLiteral("invoice_name"), -1);
    invoices.setRows({oddInvoice}, {});
    // Invoices show a placeholder where payments leave the title empty; a number sent as -1 counts
    // as missing here too.
    QCOMPARE(invoices.data(invoices.index(0), StatementCardModel::TitleRole).toString(), QStringLiteral("No Invoice Number"));
}

// Exactly midnight gives empty text because 00:00:00 stands for "no time", yet 00:30:00 is shown
// as 12:30 AM. At least two pieces are needed, so "14" gives nothing, and an unreadable hour
// counts as 0, which turns "xx:15" into 12:15 AM. Qt Test stores plain literals as QString,
// matching the column type.
void TestCustomerStatementRules::time12Hour_data()
{
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("text");
    QTest::newRow("afternoon") << "14:05:09" << "02:05 PM";
    QTest::newRow("after midnight") << "00:30:00" << "12:30 AM";
    QTest::newRow("noon") << "12:00:00" << "12:00 PM";
    QTest::newRow("one digit") << "9:07:00" << "09:07 AM";
    QTest::newRow("midnight") << "00:00:00" << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("one piece") << "14" << "";
    QTest::newRow("not a number") << "xx:15" << "12:15 AM";
}

void TestCustomerStatementRules::time12Hour()
{
    QFETCH(QString, time);
    QFETCH(QString, text);
    QCOMPARE(formatTime12Hour(time), text);
}

// The date decides first: if it cannot be read, the result is empty even with a good time. A
// midnight or empty time drops the second line together with its line break. A time inside the
// date text is ignored, so "2025-01-05 08:00:00" gives just 05/01/25.
void TestCustomerStatementRules::dateTimeText_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("text");
    QTest::newRow("with time") << "2025-01-05" << "17:45:00" << "05/01/25\n05:45 PM";
    QTest::newRow("midnight") << "2025-01-05" << "00:00:00" << "05/01/25";
    QTest::newRow("not a date") << "n/a" << "17:45:00" << "";
    QTest::newRow("empty") << "" << "10:00:00" << "";
    QTest::newRow("date and time text") << "2025-01-05 08:00:00" << "" << "05/01/25";
}

void TestCustomerStatementRules::dateTimeText()
{
    QFETCH(QString, date);
    QFETCH(QString, time);
    QFETCH(QString, text);
    QCOMPARE(formatDateTime(date, time), text);
}

void TestCustomerStatementRules::highlightIsLiteralAndCaseBlind()
{
    // The match ignores case but the piece keeps the spelling of the text, "ACC" and not the typed
    // "acc". A match at the very start adds no empty piece before it, hence two pieces.
    const QList<TextPiece> pieces = highlightPieces(QStringLiteral("ACC-SINV-2025-00012"), QStringLiteral("acc"));
    QCOMPARE(pieces.size(), 2);
    QCOMPARE(pieces.at(0).text, QStringLiteral("ACC"));
    QVERIFY(pieces.at(0).match);
    QCOMPARE(pieces.at(1).text, QStringLiteral("-SINV-2025-00012"));
    QVERIFY(!pieces.at(1).match);

    // Read as a pattern, the brackets would form a group and the match would be "x.y" without
    // them. Taken literally, the pieces are "a ", "(x.y)" and " b".
    const QList<TextPiece> literal = highlightPieces(QStringLiteral("a (x.y) b"), QStringLiteral("(x.y)"));
    QCOMPARE(literal.size(), 3);
    QVERIFY(literal.at(1).match);
    QCOMPARE(literal.at(1).text, QStringLiteral("(x.y)"));
    // Without a match the whole text comes back as one piece.
    QCOMPARE(highlightPieces(QStringLiteral("abc"), QStringLiteral("x.")).size(), 1);
}

// The sign chooses the prefix, DR for zero and above and CR below, and the figure is then written
// without it. Cents appear when they are not zero after rounding: 1234.6 gives 1,234.60, but
// 1234.004 gives 1,234.
void TestCustomerStatementRules::balanceBadges_data()
{
    QTest::addColumn<double>("balance");
    QTest::addColumn<QString>("badge");
    QTest::newRow("debit") << 12500.0 << "DR UGX 12,500";
    // To the cent, as the customer's statement writes the same balance.
    QTest::newRow("credit") << -1500.6 << "CR UGX 1,500.60";
    QTest::newRow("zero") << 0.0 << "DR UGX 0";
    QTest::newRow("small credit") << -0.4 << "CR UGX 0.40";
    QTest::newRow("fraction") << 1234.6 << "DR UGX 1,234.60";
    QTest::newRow("below a cent") << 1234.004 << "DR UGX 1,234";
}

void TestCustomerStatementRules::balanceBadges()
{
    QFETCH(double, balance);
    QFETCH(QString, badge);
    QCOMPARE(CustomerBalanceListModel::badgeText(balance), badge);
}

// The badge is the status in capitals, or UNPAID if there is none. The family is narrower: Overdue
// and a missing status both fall under "other". The paid style needs the full "Paid", so "Partly
// Paid" must not trigger it.
void TestCustomerStatementRules::invoiceCardStatus_data()
{
    QTest::addColumn<QJsonValue>("status");
    QTest::addColumn<QString>("badge");
    QTest::addColumn<QString>("family");
    QTest::addColumn<bool>("paidStyle");
    QTest::newRow("partly") << QJsonValue(QStringLiteral("Partly Paid")) << "PARTLY PAID" << "partly paid" << false;
    QTest::newRow("paid") << QJsonValue(QStringLiteral("Paid")) << "PAID" << "paid" << true;
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << "UNPAID" << "other" << false;
    QTest::newRow("overdue") << QJsonValue(QStringLiteral("Overdue")) << "OVERDUE" << "other" << false;
}

void TestCustomerStatementRules::invoiceCardStatus()
{
    QFETCH(QJsonValue, status);
    QFETCH(QString, badge);
    QFETCH(QString, family);
    QFETCH(bool, paidStyle);
    QJsonObject row = invoice(QString(), 10, QStringLiteral("2026-01-13"));
    // Undefined marks the row in which the status key is to be absent altogether, so nothing is
    // inserted for it.
    if (!status.isUndefined())
        row.insert(QStringLiteral("status"), status);
    StatementCardModel model(StatementCardModel::Kind::Invoices);
    model.setRows({row}, {});
    const QModelIndex i = model.index(0);
    QCOMPARE(model.data(i, StatementCardModel::StatusRole).toString(), badge);
    QCOMPARE(model.data(i, StatementCardModel::StatusFamilyRole).toString(), family);
    QCOMPARE(model.data(i, StatementCardModel::AmountPaidStyleRole).toBool(), paidStyle);
    // The row was built without the invoice_name key, so the title falls back to the placeholder
    // whatever the status is.
    QCOMPARE(model.data(i, StatementCardModel::TitleRole).toString(), QStringLiteral("No Invoice Number"));
}

// Runs with a QCoreApplication, so no display is needed; a check that uses fonts, pixmaps or
// windows would need another main macro.
QTEST_GUILESS_MAIN(TestCustomerStatementRules)
#include "tst_CustomerStatementRules.moc"
