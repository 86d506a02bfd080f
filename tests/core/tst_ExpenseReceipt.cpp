#include "core/expenses/ExpenseReceipt.h"
#include "TestDocumentColours.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {

const QDateTime kPrintedAt(QDate(2026, 1, 15), QTime(10, 0));

PostedExpense posted(const QByteArray &json)
{
    QString error;
    const std::optional<PostedExpense> e = PostedExpense::fromJson(QJsonDocument::fromJson(json).object(), &error);
    if (!e)
        qFatal("fixture does not read: %s", qPrintable(error));
    return *e;
}

QStringList content(const ExpenseReceiptData &data)
{
    QString error;
    const std::optional<Roll::Document> doc = ExpenseReceipt::buildDocument(data, kPrintedAt, TestDocumentColours::make(), &error);
    if (!doc)
        return {QStringLiteral("error: ") + error};
    return Roll::describeContent(doc->blocks);
}

} // namespace

class TestExpenseReceipt : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void afterPost();
    void fromPostedExpense();
    void amounts_data();
    void amounts();
    void unprintablePostedExpenses();
};

void TestExpenseReceipt::afterPost()
{
    const QList<ExpenseItem> items{{QStringLiteral("Lunch"), 1234.5, QStringLiteral("Team")},
                                   {QStringLiteral("Airtime"), 1000, QString()}};
    const QDateTime replyAt(QDate(2025, 1, 31), QTime(14, 30, 9));
    const ExpenseReceiptData data = ExpenseReceiptData::afterPost(QStringLiteral("HR-EXP-2025-00007"), QString(), replyAt,
                                                                  items, 2234.5, QStringLiteral("EXP-20250131143005"));
    const QStringList expected{
        "box {",
        "text 14b center: EXPENSE RECEIPT",
        "text 10 center: Ref: HR-EXP-2025-00007",
        "text 10 center: Date: 2025-01-31 14:30",
        "text 10 center: Employee: Unknown",
        "}",
        "table Item | Desc | Amount",
        "row Lunch | Team | UGX 1,234.50",
        "row Airtime |  | UGX 1,000",
        "box {",
        "pair Total Amount: | UGX 2,234.50",
        "text 12b right: Reference: EXP-20250131143005",
        "}",
        "text 10 center: Thank you for your submission!",
    };
    QCOMPARE(content(data), expected);
    QCOMPARE(ExpenseReceiptData::afterPost(QString(), QStringLiteral("Jane"), replyAt, {}, 0, QStringLiteral("R"))
                 .expenseNumber.value(),
             QStringLiteral("N/A"));
}

void TestExpenseReceipt::fromPostedExpense()
{
    const PostedExpense e = posted(R"({"name":"HR-EXP-2025-00003","employee_name":"Jane","date":"2025-03-01",
        "grand_total":0,"items":[{"claim_type":"Fuel","description":"Van","amount":1500},{"amount":2500}]})");
    const std::optional<ExpenseReceiptData> data = ExpenseReceiptData::fromPosted(e);
    QVERIFY(data);
    const QStringList expected{
        "box {",
        "text 14b center: EXPENSE RECEIPT",
        "text 10 center: Ref: HR-EXP-2025-00003",
        "text 10 center: Date: 2025-03-01 00:00",
        "text 10 center: Employee: Jane",
        "text 10 center: Company: ",
        "text 10 center: Station: ",
        "}",
        "table Item | Desc | Amount",
        "row Fuel | Van | UGX 1,500",
        "row Unknown |  | UGX 2,500",
        "box {",
        "pair Total Amount: | UGX 4,000",
        "pair Payment Mode: | ",
        "text 12b right: Reference: HR-EXP-2025-00003",
        "}",
        "text 10 center: Thank you for your submission!",
    };
    QCOMPARE(content(*data), expected);

    // An ISO date-time keeps its time; no lines print the heading row alone.
    const PostedExpense timed = posted(R"({"name":"X","date":"2025-03-01 16:05:00","grand_total":10})");
    const QStringList lines = content(*ExpenseReceiptData::fromPosted(timed));
    QVERIFY(lines.contains(QStringLiteral("text 10 center: Date: 2025-03-01 16:05")));
    QCOMPARE(lines.filter(QStringLiteral("row ")).size(), 0);
}

void TestExpenseReceipt::amounts_data()
{
    QTest::addColumn<QJsonValue>("amount");
    QTest::addColumn<QString>("text");
    QTest::newRow("with its cents") << QJsonValue(1234567.5) << "1,234,567.50";
    QTest::newRow("cents") << QJsonValue(250.75) << "250.75";
    QTest::newRow("small") << QJsonValue(999) << "999";
    QTest::newRow("negative") << QJsonValue(-1500) << "-1,500";
    QTest::newRow("numeric text") << QJsonValue(QStringLiteral("2500.4")) << "2,500.40";
    QTest::newRow("text not a number") << QJsonValue(QStringLiteral("abc")) << "0";
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << "0";
}

void TestExpenseReceipt::amounts()
{
    QFETCH(QJsonValue, amount);
    QFETCH(QString, text);
    QCOMPARE(ExpenseReceipt::formatAmount(amount), text);
}

void TestExpenseReceipt::unprintablePostedExpenses()
{
    QString error;
    const PostedExpense badDate = posted(R"({"name":"X","date":"01/03/2025","grand_total":10})");
    QVERIFY(!ExpenseReceipt::buildDocument(*ExpenseReceiptData::fromPosted(badDate), kPrintedAt, TestDocumentColours::make(), &error));
    QVERIFY(error.contains(QStringLiteral("01/03/2025")));

    const PostedExpense badAmount = posted(R"({"name":"X","grand_total":10,"items":[{"amount":"12"}]})");
    QVERIFY(!ExpenseReceiptData::fromPosted(badAmount, &error));
    QVERIFY(!error.isEmpty());

    // A missing date prints the moment of printing.
    ExpenseReceiptData undated;
    QVERIFY(content(undated).contains(QStringLiteral("text 10 center: Date: 2026-01-15 10:00")));
}

QTEST_GUILESS_MAIN(TestExpenseReceipt)
#include "tst_ExpenseReceipt.moc"
