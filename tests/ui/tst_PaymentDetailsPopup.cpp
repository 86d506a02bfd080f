/*
 * Shows single payment records in the details popup and checks the title, amount, rows and
 * references it derives from them. open() starts the popup's coroutine, keeps the task in
 * m_running and returns the popup found under m_window, and the tests then read its labels by
 * object name. Qt Test calls init() and cleanup() around every row, so each row has a fresh
 * window. On the way out the window goes first, then pending events run, and the task is dropped
 * last.
 */
#include "AppTestEnv.h"
#include "core/AppContext.h"
#include "ui/invoices/PaymentDetailsPopup.h"
#include "core/sales/SalesRecords.h"

#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QtTest>
#include <qcorotask.h>

namespace {

// processEvents() alone does not carry out a deleteLater() made at this level, so deferred deletes
// are sent by hand. Several rounds are run because handling one event can post another.
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

QString textOf(const QWidget *root, const QString &name)
{
    const QLabel *l = root->findChild<QLabel *>(name);
    return l ? l->text() : QStringLiteral("<none>");
}

// The value of a detail row, or <none> when the row is not shown.
QString detail(const QWidget *root, const QString &name)
{
    const QWidget *row = root->findChild<QWidget *>(QStringLiteral("Detail:") + name);
    return row ? row->findChild<QLabel *>(QStringLiteral("DetailValue"))->text() : QStringLiteral("<none>");
}

} // namespace

class TestPaymentDetailsPopup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void kindDecidesHeaderAndAmount_data();
    void kindDecidesHeaderAndAmount();
    void detailRows();
    void references_data();
    void references();
    void bothFooterButtonsClose_data();
    void bothFooterButtonsClose();

private:
    PaymentDetailsPopup *open(const QJsonObject &payment);

    // cleanup() destroys this window, so the popup is gone before m_env, which it uses through
    // m_ctx, is torn down.
    std::unique_ptr<QWidget> m_window;
    AppTestEnv m_env;
    AppContext &m_ctx = m_env.ctx;
    // The values the formatter was called with, in order, emptied before each row.
    QList<QJsonValue> m_formatted;
    // Holds the popup's coroutine while it waits to be closed. A later open() replaces the task.
    std::optional<QCoro::Task<>> m_running;
};

void TestPaymentDetailsPopup::init()
{
    m_formatted.clear();
    m_window = std::make_unique<QWidget>();
    m_window->resize(1280, 900);
    m_window->show();
    // Tests run only once the window is really on screen. A failure here skips the test itself.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestPaymentDetailsPopup::cleanup()
{
    m_window.reset();
    settle();
    m_running.reset();
}

PaymentDetailsPopup *TestPaymentDetailsPopup::open(const QJsonObject &payment)
{
    // The workspace's formatter: magnitude, no sign.
    PaymentAmountFormatter format = [this](const QJsonValue &v) {
        // Kept before formatting, so a test can see which JSON type the popup passed on.
        m_formatted << v;
        return SalesRecords::formatCurrency(v);
    };
    // A QCoro task starts running as soon as it is called, so the popup already exists when it is
    // looked up on the next line.
    m_running.emplace(showPaymentDetailsPopup(m_window.get(), m_ctx, format, payment));
    return m_window->findChild<PaymentDetailsPopup *>();
}

void TestPaymentDetailsPopup::kindDecidesHeaderAndAmount_data()
{
    QTest::addColumn<QJsonObject>("payment");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("amountLabel");
    QTest::addColumn<QString>("chip");
    QTest::addColumn<QString>("amount");

    // The refund flag decides title and amount label, while the chip still follows the payment
    // type.
    QTest::newRow("refund paid out") << QJsonObject{{"is_refund", true}, {"payment_type", "Pay"}, {"paid_amount", 1500}}
                                     << "Refund Details" << "Refund Amount" << "Payment Sent" << "UGX 1,500";
    // A record without a type counts as received, and an amount given as text is read as a number:
    // "2500.5" shows as 2,500.50.
    QTest::newRow("no type") << QJsonObject{{"paid_amount", "2500.5"}} << "Payment Received Details"
                             << "Amount Received" << "Payment Received" << "UGX 2,500.50";
    // The type is matched in any letter case. Text that is no number counts as 0.
    QTest::newRow("pay any case") << QJsonObject{{"payment_type", "PAY"}, {"paid_amount", "abc"}}
                                  << "Payment Out Details" << "Amount Paid Out" << "Payment Sent" << "UGX 0";
    // An unknown type falls back to the received header, but the chip stays empty and claims no
    // direction.
    QTest::newRow("other type") << QJsonObject{{"payment_type", "Internal Transfer"}, {"paid_amount", 10}}
                                << "Payment Received Details" << "Amount Received" << "" << "UGX 10";
    // Only a JSON true marks a refund. The number 1 here and the text "true" in the next row leave
    // the ordinary titles in place.
    QTest::newRow("refund flag 1") << QJsonObject{{"is_refund", 1}, {"payment_type", "Receive"}}
                                   << "Payment Received Details" << "Amount Received" << "Payment Received" << "UGX 0";
    QTest::newRow("refund text true") << QJsonObject{{"is_refund", "true"}, {"payment_type", "Pay"}}
                                      << "Payment Out Details" << "Amount Paid Out" << "Payment Sent" << "UGX 0";
}

void TestPaymentDetailsPopup::kindDecidesHeaderAndAmount()
{
    QFETCH(QJsonObject, payment);
    QFETCH(QString, title);
    QFETCH(QString, amountLabel);
    QFETCH(QString, chip);
    QFETCH(QString, amount);
    PaymentDetailsPopup *popup = open(payment);
    QVERIFY(popup);
    QCOMPARE(textOf(popup, QStringLiteral("PaymentTitle")), title);
    QCOMPARE(textOf(popup, QStringLiteral("PaymentStatusChip")), chip);
    QCOMPARE(textOf(popup, QStringLiteral("PaymentAmount")), amount);
    // None of these records has a name, so the general word stands in for it.
    QCOMPARE(textOf(popup, QStringLiteral("PaymentName")), QStringLiteral("Payment"));
    // The caption is searched among all labels by its text, as it is not looked up by an object
    // name here.
    bool labelShown = false;
    for (const QLabel *l : popup->findChildren<QLabel *>())
        labelShown |= l->text() == amountLabel;
    QVERIFY(labelShown);
    // The amount reaches the caller's formatter already read as a number.
    QVERIFY(!m_formatted.isEmpty() && m_formatted.first().isDouble());
    const PaymentDetails::Kind kind = PaymentDetails::kindOf(payment);
    // The header carries its colour as a property, which can be compared without reading pixels.
    QCOMPARE(popup->findChild<QWidget *>(QStringLiteral("PaymentHeader"))->property("tone").toString(),
             PaymentDetails::headerColor(kind).name());
    // The row shows the type as the record spells it, so "PAY" stays in capitals, and it is left
    // out when the record has no type.
    QCOMPARE(detail(popup, QStringLiteral("Payment Type")),
             payment.contains(QStringLiteral("payment_type")) ? payment.value(QStringLiteral("payment_type")).toString()
                                                              : QStringLiteral("<none>"));
}

void TestPaymentDetailsPopup::detailRows()
{
    PaymentDetailsPopup *popup = open(QJsonObject{{"name", "ACC-PAY-2025-00007"},
                                                  {"party", "Abbey Stores"},
                                                  {"posting_date", "2025-01-05"},
                                                  {"remarks", ""},
                                                  {"cost_center", ""},
                                                  {"owner", ""}});
    QCOMPARE(textOf(popup, QStringLiteral("PaymentName")), QStringLiteral("ACC-PAY-2025-00007"));
    QCOMPARE(detail(popup, QStringLiteral("Party")), QStringLiteral("Abbey Stores"));
    // A field the record lacks reads "N/A" here, while empty remarks and an empty cost center
    // below remove their rows.
    QCOMPARE(detail(popup, QStringLiteral("Party Type")), QStringLiteral("N/A"));
    QCOMPARE(detail(popup, QStringLiteral("Mode of Payment")), QStringLiteral("N/A"));
    QCOMPARE(detail(popup, QStringLiteral("Date")), QStringLiteral("05 Jan 2025"));
    QCOMPARE(detail(popup, QStringLiteral("Remarks")), QStringLiteral("<none>"));
    QCOMPARE(detail(popup, QStringLiteral("Cost Center")), QStringLiteral("<none>"));
    QCOMPARE(detail(popup, QStringLiteral("Owner")), QString());
    QVERIFY(!popup->findChild<QWidget *>(QStringLiteral("ReferencesBox")));

    // A time after the date is dropped, text that is no date is shown as it came, and a null gives
    // "N/A".
    QCOMPARE(PaymentDetails::formatDate(QJsonValue(QStringLiteral("2025-01-05 14:30:00"))), QStringLiteral("05 Jan 2025"));
    QCOMPARE(PaymentDetails::formatDate(QJsonValue(QStringLiteral("5th of Jan"))), QStringLiteral("5th of Jan"));
    QCOMPARE(PaymentDetails::formatDate(QJsonValue()), QStringLiteral("N/A"));

    // Long remarks are cut after six lines.
    const QString longRemarks = QStringLiteral("Amount UGX 5,000 received from Abbey Stores ").repeated(30);
    // The first popup must be deleted before the next opens, or the lookup in open() could return
    // the old one.
    popup->reject();
    settle();
    popup = open(QJsonObject{{"remarks", longRemarks}, {"cost_center", "Main - SH"}, {"owner", "jane@shop.ug"}});
    const QString shown = detail(popup, QStringLiteral("Remarks"));
    // The 1,320 characters hold no line break of their own, so any break comes from the popup. Six
    // lines have at most five breaks between them.
    QVERIFY(shown.count(u'\n') <= 5);
    // The ellipsis character marks that text was cut off.
    QVERIFY(shown.endsWith(QChar(0x2026)));
    QCOMPARE(detail(popup, QStringLiteral("Cost Center")), QStringLiteral("Main - SH"));
    QCOMPARE(detail(popup, QStringLiteral("Owner")), QStringLiteral("jane@shop.ug"));
}

void TestPaymentDetailsPopup::references_data()
{
    QTest::addColumn<QJsonValue>("references");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("outstandingTones");

    const QString green = PaymentDetails::headerColor(PaymentDetails::Kind::Received).name();
    QTest::newRow("absent") << QJsonValue() << QStringList() << QStringList();
    QTest::newRow("empty") << QJsonValue(QJsonArray()) << QStringList() << QStringList();
    // An object where a list belongs is treated like no references at all, even though it holds a
    // usable name.
    QTest::newRow("not a list") << QJsonValue(QJsonObject{{"reference_name", "SINV-1"}}) << QStringList()
                                << QStringList();
    // A reference without a name is titled by its doctype. Nothing outstanding (0) takes the green
    // tone and 1200 the other one, and amounts given as text count as numbers.
    QTest::newRow("two") << QJsonValue(QJsonArray{
        QJsonObject{{"reference_name", "SINV-1"}, {"allocated_amount", 500}, {"outstanding_amount", 0}},
        QJsonObject{{"reference_doctype", "Sales Invoice"}, {"allocated_amount", "250"}, {"outstanding_amount", "1200"}}})
                         << QStringList{"SINV-1", "Sales Invoice"} << QStringList{green, QStringLiteral("#d97706")};
}

void TestPaymentDetailsPopup::references()
{
    QFETCH(QJsonValue, references);
    QFETCH(QStringList, titles);
    QFETCH(QStringList, outstandingTones);
    QJsonObject payment{{"paid_amount", 750}};
    if (!references.isNull())
        payment.insert(QStringLiteral("references"), references);
    PaymentDetailsPopup *popup = open(payment);
    QWidget *box = popup->findChild<QWidget *>(QStringLiteral("ReferencesBox"));
    // Without references the whole box is missing, not merely empty, and those rows end here.
    QCOMPARE(box != nullptr, !titles.isEmpty());
    if (!box)
        return;
    QCOMPARE(textOf(box, QStringLiteral("ReferencesHeading")), QStringLiteral("References (%1)").arg(titles.size()));
    QStringList shownTitles, tones, allocated;
    for (const QLabel *l : box->findChildren<QLabel *>(QStringLiteral("ReferenceTitle")))
        shownTitles << l->text();
    for (const QLabel *l : box->findChildren<QLabel *>(QStringLiteral("Reference:Outstanding")))
        tones << l->property("tone").toString();
    for (const QLabel *l : box->findChildren<QLabel *>(QStringLiteral("Reference:Allocated")))
        allocated << l->text();
    QCOMPARE(shownTitles, titles);
    QCOMPARE(tones, outstandingTones);
    // Fixed figures are enough, because "two" is the only row that gets this far.
    QCOMPARE(allocated, QStringList({"UGX 500", "UGX 250"}));
}

void TestPaymentDetailsPopup::bothFooterButtonsClose_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("close") << "CloseButton";
    QTest::newRow("done") << "DoneButton";
    // The close control in the header has to behave like the two buttons in the footer.
    QTest::newRow("header") << "HeaderClose";
}

void TestPaymentDetailsPopup::bothFooterButtonsClose()
{
    QFETCH(QString, button);
    PaymentDetailsPopup *popup = open(QJsonObject{{"paid_amount", 1}});
    popup->findChild<QPushButton *>(button)->click();
    // Lets the coroutine resume after the click and the popup's deferred delete take place, which
    // both checks below need.
    settle();
    // A finished task means that code awaiting the popup would go on. The popup must also be
    // deleted, not just hidden.
    QVERIFY(m_running->isReady());
    QVERIFY(!m_window->findChild<PaymentDetailsPopup *>());
}

QTEST_MAIN(TestPaymentDetailsPopup)
#include "tst_PaymentDetailsPopup.moc"
