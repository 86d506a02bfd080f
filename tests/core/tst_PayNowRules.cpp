/*
 * Pins down how a payment is judged before it is confirmed: how a mode's name is grouped, how the
 * amount owed becomes text and is read back, how remarks are joined, and what the form then
 * reports. Each _data method fills a table, and the slot of the same name runs once per row, so a
 * new case is usually just a new row. The free functions are tested on their own, while
 * formFigures drives a PayNowForm that opens at 1500. Text that is not an acceptable amount parses
 * to 0.0, and on the form it leaves the whole balance outstanding.
 */
#include "core/sales/PayNowRules.h"

#include "core/format/Cents.h"

#include <QtTest>

using namespace PayNowRules;
// Lets ModeGroup travel through QVariant, which addColumn and QFETCH need; it has to stand at
// global scope, ahead of their use.
Q_DECLARE_METATYPE(PayNowRules::ModeGroup)

class TestPayNowRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void modes_data();
    void modes();
    void initialAmountText_data();
    void initialAmountText();
    void parseAmount_data();
    void parseAmount();
    void remarks_data();
    void remarks();
    void formFigures_data();
    void formFigures();
};

void TestPayNowRules::modes_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<ModeGroup>("group");
    QTest::addColumn<bool>("reference");

    QTest::newRow("cash") << "Cash" << ModeGroup::Cash << false;
    QTest::newRow("mobile money") << "Mobile Money" << ModeGroup::MobileMoney << true;
    // Grouping and the reference rule are separate: MOMO is mobile money yet needs no reference,
    // while "Airtel Mobile" below falls under Other and does need one.
    QTest::newRow("momo upper") << "MOMO" << ModeGroup::MobileMoney << false;
    QTest::newRow("bank transfer") << "Bank Transfer" << ModeGroup::Bank << true;
    QTest::newRow("bank") << "bank" << ModeGroup::Bank << true;
    QTest::newRow("card") << "Card" << ModeGroup::Card << false;
    QTest::newRow("credit card") << "Credit Card" << ModeGroup::Card << false;
    QTest::newRow("cheque") << "Cheque" << ModeGroup::Cheque << true;
    QTest::newRow("wire transfer") << "Wire Transfer" << ModeGroup::Other << true;
    // A known word inside a longer name is not enough for its group.
    QTest::newRow("cash extra word") << "Cash Sale" << ModeGroup::Other << false;
    QTest::newRow("airtel mobile") << "Airtel Mobile" << ModeGroup::Other << true;
}

void TestPayNowRules::modes()
{
    QFETCH(QString, mode);
    QFETCH(ModeGroup, group);
    QFETCH(bool, reference);
    QCOMPARE(modeGroup(mode), group);
    QCOMPARE(requiresReferenceNumber(mode), reference);
}

void TestPayNowRules::initialAmountText_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole: no decimals") << 123500.0 << "123500";
    QTest::newRow("fraction") << 1500.5 << "1500.50";
    QTest::newRow("cents") << 0.1 << "0.10";
    QTest::newRow("large") << 123456789.0 << "123456789";
    QTest::newRow("nothing owed") << 0.0 << "0";
    // Never more than the currency's two decimals: a server figure with a
    // fraction of a cent is filled to the cent.
    QTest::newRow("a fraction of a cent") << 382708.595 << "382708.60";
}

void TestPayNowRules::initialAmountText()
{
    QFETCH(double, amount);
    QFETCH(QString, text);
    // The qualification is needed: inside this class the plain name finds the test slot, which
    // hides the namespace function.
    QCOMPARE(PayNowRules::initialAmountText(amount), text);
    // Compared with the amount rounded to cents, not the raw one: 382708.595 is shown as
    // 382708.60, which can only read back as 382708.6.
    QCOMPARE(PayNowRules::parseAmount(text), Cents::amount(Cents::of(amount)));
}

void TestPayNowRules::parseAmount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("plain") << "1000" << 1000.0;
    QTest::newRow("decimal, blanks") << "  250.75 " << 250.75;
    QTest::newRow("exponent") << "1e3" << 0.0;
    QTest::newRow("digit typed after an exponent") << "2e+050" << 0.0;
    QTest::newRow("sign") << "-5" << 0.0;
    QTest::newRow("two decimals") << "2.5" << 2.5;
    // A non-zero digit past the cents rejects the text instead of rounding it, whereas the extra
    // zero of "2.500" below is harmless.
    QTest::newRow("finer than a cent") << "1500.505" << 0.0;
    QTest::newRow("trailing zero beyond the cents") << "2.500" << 2.5;
    QTest::newRow("leading point") << ".5" << 0.5;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("thousands comma") << "1,000" << 0.0;
    QTest::newRow("words") << "abc" << 0.0;
    QTest::newRow("hex") << "0x10" << 0.0;
    QTest::newRow("infinite") << "1e999" << 0.0;
}

void TestPayNowRules::parseAmount()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    // QCOMPARE is fuzzy for doubles, but against 0.0 only an exact zero passes, so the rejected
    // texts are checked strictly.
    QCOMPARE(PayNowRules::parseAmount(text), value);
}

void TestPayNowRules::remarks_data()
{
    QTest::addColumn<QString>("remarks");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("text");
    QTest::newRow("neither") << "" << "" << "";
    QTest::newRow("remarks only, untrimmed") << " paid at till " << "" << " paid at till ";
    QTest::newRow("reference only") << "" << "TX-9" << "Ref: TX-9";
    QTest::newRow("both") << "Balance" << "TX-9" << "Balance\nRef: TX-9";
}

void TestPayNowRules::remarks()
{
    QFETCH(QString, remarks);
    QFETCH(QString, reference);
    QFETCH(QString, text);
    QCOMPARE(PayNowRules::remarksText(remarks, reference), text);
}

void TestPayNowRules::formFigures_data()
{
    QTest::addColumn<QString>("amountText");
    QTest::addColumn<double>("remaining");
    QTest::addColumn<bool>("full");
    QTest::addColumn<bool>("partial");
    QTest::addColumn<bool>("over");
    QTest::addColumn<QString>("error"); // with a mode selected

    QTest::newRow("full") << "1500.0" << 0.0 << true << false << false << "";
    QTest::newRow("partial") << "1000" << 500.0 << false << true << false << "";
    // Paying 2000 on 1500 leaves 0, not -500; only the over flag tells it from a full payment.
    QTest::newRow("over") << "2000" << 0.0 << false << false << true << "Amount cannot exceed outstanding balance";
    QTest::newRow("cleared") << "" << 1500.0 << false << false << false << "Please enter a valid amount";
    // A text that is no amount counts as none: nothing remains "1,510".
    QTest::newRow("negative") << "-10" << 1500.0 << false << false << false << "Please enter a valid amount";
    // As a double this text would equal 1000 and pass as a partial payment leaving 500, so the
    // digits themselves must be judged.
    QTest::newRow("too many digits") << "1000.000000000000001" << 1500.0 << false << false << false
                                     << "Please enter a valid amount";
    QTest::newRow("finer than a cent") << "2.505" << 1500.0 << false << false << false << "Please enter a valid amount";
    // Worked out in cents, as shown: 1,497.50 remains of 2.5, never 1,498.
    QTest::newRow("a fraction") << "2.5" << 1497.5 << false << true << false << "";
}

void TestPayNowRules::formFigures()
{
    QFETCH(QString, amountText);
    QFETCH(double, remaining);
    QFETCH(bool, full);
    QFETCH(bool, partial);
    QFETCH(bool, over);
    QFETCH(QString, error);

    PayNowForm form(1500.0);
    // A new form proposes the whole balance; this is checked before setAmountText replaces it.
    QCOMPARE(form.enteredAmount(), 1500.0);
    QVERIFY(form.isFullPayment());
    form.setAmountText(amountText);
    QCOMPARE(form.remainingAmount(), remaining);
    QCOMPARE(form.isFullPayment(), full);
    QCOMPARE(form.isPartialPayment(), partial);
    QCOMPARE(form.isOverPayment(), over);
    QCOMPARE(form.canConfirm(), error.isEmpty());
    // No value means no objection, which value_or turns into the empty error of the valid rows.
    QCOMPARE(form.validate(QStringLiteral("Cash")).value_or(QString()), error);
    // A missing mode is reported ahead of any amount error, so this holds for every row, "over"
    // included.
    QCOMPARE(*form.validate(std::nullopt), QStringLiteral("Please select a payment method"));
}

QTEST_GUILESS_MAIN(TestPayNowRules)
#include "tst_PayNowRules.moc"
