#include "core/expenses/ExpenseClaims.h"
#include "core/format/Json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QTest>

Q_DECLARE_METATYPE(ExpenseIcon)

using namespace ExpenseClaims;

class TestExpenseClaims : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void builtInList();
    void iconAndColour_data();
    void iconAndColour();
    void search();
    void newLineChecks_data();
    void newLineChecks();
    void editing();
    void postBodyAndReference();
    void postErrorText_data();
    void postErrorText();
};

void TestExpenseClaims::builtInList()
{
    const QStringList names = defaultClaimTypeNames();
    QCOMPARE(names.size(), 33);
    QCOMPARE(names.first(), QStringLiteral("Airtime"));
    QCOMPARE(names.at(8), QStringLiteral("Motor vehicle Fuel Expenses"));
    QCOMPARE(names.last(), QStringLiteral("Tax filing"));
    // Every role is used by the built-in list and draws its own glyph.
    QSet<ExpenseIcon> used;
    for (const DefaultClaimType &t : defaultClaimTypes())
        used.insert(t.icon);
    QCOMPARE(used.size(), kExpenseIconCount);
}

void TestExpenseClaims::iconAndColour_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<ExpenseIcon>("icon");
    QTest::addColumn<Tone>("tone");
    QTest::newRow("exact name beats keyword") << "Motor vehicle Fuel Expenses" << ExpenseIcon::Fuel << Tone::Warning;
    QTest::newRow("keywords") << "Fuel for generator" << ExpenseIcon::Fuel << Tone::Warning;
    QTest::newRow("telephone keyword") << "telephone bill" << ExpenseIcon::Airtime << Tone::Accent;
    QTest::newRow("telephone exact") << "Telephone/airtime" << ExpenseIcon::Telephone << Tone::Accent;
    QTest::newRow("office rent") << "Office rent" << ExpenseIcon::Rent << Tone::Accent;
    QTest::newRow("goods transport") << "Transport for Goods" << ExpenseIcon::GoodsTransport << Tone::Warning;
    QTest::newRow("exact is case-sensitive") << "Tax filing" << ExpenseIcon::Document << Tone::Accent;
    QTest::newRow("lower-case tax filing") << "tax filing" << ExpenseIcon::Receipt << Tone::Accent;
    QTest::newRow("unlisted") << "Miscellaneous" << ExpenseIcon::GeneralExpense << Tone::Accent;
    QTest::newRow("water colour") << "Water Bills" << ExpenseIcon::Water << Tone::Info;
    QTest::newRow("staff colour") << "Salary" << ExpenseIcon::Salary << Tone::Positive;
    QTest::newRow("food colour") << "Food for staff" << ExpenseIcon::Meal << Tone::Negative;
    QTest::newRow("loan colour") << "LOAN INTEREST" << ExpenseIcon::LoanInterest << Tone::Warning;
}

void TestExpenseClaims::iconAndColour()
{
    QFETCH(QString, name);
    QFETCH(ExpenseIcon, icon);
    QFETCH(Tone, tone);
    QCOMPARE(iconForClaimType(name), icon);
    QCOMPARE(claimTypeTone(name), tone);
}

void TestExpenseClaims::search()
{
    const QStringList all = defaultClaimTypeNames();
    QCOMPARE(matchingClaimTypes(all, QStringLiteral("BILL")),
             (QStringList{QStringLiteral("Water Bills"), QStringLiteral("Internet Bills")}));
    QCOMPARE(matchingClaimTypes(all, QString()), all);
    QVERIFY(matchingClaimTypes(all, QStringLiteral("zzz")).isEmpty());
}

void TestExpenseClaims::newLineChecks_data()
{
    QTest::addColumn<QString>("claimType");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("error");
    QTest::addColumn<double>("stored");
    const QString lunch = QStringLiteral("Lunch");
    QTest::newRow("no claim type wins") << "" << "abc" << "" << "Please select a claim type" << 0.0;
    QTest::newRow("no amount") << lunch << "" << "" << "Please enter an amount" << 0.0;
    QTest::newRow("no description") << lunch << "abc" << "" << "Please enter a description" << 0.0;
    QTest::newRow("zero") << lunch << "0" << "x" << "Please enter a valid amount" << 0.0;
    QTest::newRow("negative") << lunch << "-5" << "x" << "Please enter a valid amount" << 0.0;
    QTest::newRow("text") << lunch << "abc" << "x" << "Please enter a valid amount" << 0.0;
    QTest::newRow("thousands separator") << lunch << "1,500" << "x" << "Please enter a valid amount" << 0.0;
    QTest::newRow("endless") << lunch << "1e400" << "x" << "Please enter a valid amount" << 0.0;
    QTest::newRow("infinity word") << lunch << "Infinity" << "x" << "Please enter a valid amount" << 0.0;
    QTest::newRow("decimal kept") << lunch << "1500.75" << "x" << "" << 1500.75;
    QTest::newRow("blanks around") << lunch << " 200 " << "   " << "" << 200.0;
}

void TestExpenseClaims::newLineChecks()
{
    QFETCH(QString, claimType);
    QFETCH(QString, amount);
    QFETCH(QString, description);
    QFETCH(QString, error);
    QFETCH(double, stored);
    const NewLineCheck check = checkNewLine(claimType, amount, description);
    QCOMPARE(check.error, error);
    QCOMPARE(check.item.has_value(), error.isEmpty());
    if (check.item) {
        QCOMPARE(check.item->amount, stored);
        QCOMPARE(check.item->description, description); // not trimmed
        QCOMPARE(check.item->claimType, claimType);
    }
}

void TestExpenseClaims::editing()
{
    // The amount as it is, fraction and all: saving an untouched line changes nothing.
    QCOMPARE(editAmountText(1500.75), QStringLiteral("1500.75"));
    QCOMPARE(editAmountText(2.5), QStringLiteral("2.50"));
    QCOMPARE(editAmountText(1500.755), QStringLiteral("1500.76")); // to the cent
    QCOMPARE(editAmountText(700), QStringLiteral("700"));
    QCOMPARE(editAmountText(2e6), QStringLiteral("2000000"));
    // "Save" applies the rule of a new line: nothing below or at 0 is kept.
    QCOMPARE(editedAmount(QStringLiteral("1501")).value_or(0), 1501.0);
    QCOMPARE(editedAmount(QStringLiteral(" 1500.75 ")).value_or(0), 1500.75);
    QVERIFY(!editedAmount(QString()).has_value());
    QVERIFY(!editedAmount(QStringLiteral("0")));
    QVERIFY(!editedAmount(QStringLiteral("-5")));
    QVERIFY(!editedAmount(QStringLiteral("1,000")));
    QVERIFY(!editedAmount(QStringLiteral("12abc")));
    QVERIFY(!firstInvalidLine({{QStringLiteral("A"), 5, {}}, {QStringLiteral("B"), 1, {}}}));
    QVERIFY(firstInvalidLine({{QStringLiteral("A"), 5, {}}, {QStringLiteral("B"), 0, {}}}) == 1);
    QVERIFY(firstInvalidLine({{QStringLiteral("A"), -5, {}}}) == 0);
}

void TestExpenseClaims::postBodyAndReference()
{
    const QList<ExpenseItem> items{{QStringLiteral("Lunch"), 1500, QStringLiteral("Team")},
                                   {QStringLiteral("Airtime"), 2250.5, QString()}};
    const QString ref = referenceNumber(QDateTime(QDate(2025, 1, 31), QTime(14, 30, 5)));
    QCOMPARE(ref, QStringLiteral("EXP-20250131143005"));
    const QJsonObject body = postBody(items, QStringLiteral("2025-01-21"), ref);
    QCOMPARE(body.value(QStringLiteral("grand_total")).toDouble(), 3750.5);
    QCOMPARE(body.value(QStringLiteral("posting_date")).toString(), QStringLiteral("2025-01-21"));
    QCOMPARE(body.value(QStringLiteral("reference_no")).toString(), ref);
    const QJsonArray lines = body.value(QStringLiteral("items")).toArray();
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0).toObject(), (QJsonObject{{"amount", 1500}, {"description", "Team"}, {"claim_type", "Lunch"}}));
    QCOMPARE(lines.at(1).toObject().value(QStringLiteral("amount")).toDouble(), 2250.5);
    QCOMPARE(totalOf({}), 0.0);
    // Added to the cent, as the lines read: the posted total is never a binary near miss.
    const QList<ExpenseItem> small{{QStringLiteral("Lunch"), 0.1, QString()}, {QStringLiteral("Airtime"), 0.2, QString()}};
    QVERIFY(totalOf(small) == 0.3);
    QVERIFY(Json::compact(postBody(small, QStringLiteral("2025-01-21"), ref)).contains("\"grand_total\":0.3,"));
}

void TestExpenseClaims::postErrorText_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("text");
    QTest::newRow("message.exc first") << QByteArray(R"({"message":{"exc":"E1","error":"E2"},"exc":"E3"})") << "E1";
    QTest::newRow("message.error") << QByteArray(R"({"message":{"error":"E2"},"exc":"E3"})") << "E2";
    QTest::newRow("top-level exc") << QByteArray(R"({"exc":"Traceback..."})") << "Traceback...";
    QTest::newRow("null skipped") << QByteArray(R"({"message":{"exc":null},"exc":"E3"})") << "E3";
    QTest::newRow("text message") << QByteArray(R"({"message":"oops"})") << "Unknown error occurred";
    QTest::newRow("not text") << QByteArray(R"({"message":{"error":{"code":7}}})") << R"({"code":7})";
    QTest::newRow("nothing") << QByteArray("{}") << "Unknown error occurred";
}

void TestExpenseClaims::postErrorText()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, text);
    QCOMPARE(ExpenseClaims::postErrorText(QJsonDocument::fromJson(reply).object()), text);
}

QTEST_GUILESS_MAIN(TestExpenseClaims)
#include "tst_ExpenseClaims.moc"
