// The invoice lines of the invoice detail popup: a quantity beyond a whole
// number or NaN text shows as 0, never as a garbage integer.
#include "ui/invoices/InvoiceItemsModel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

// Wrapping the text in an array lets a bare number or string parse, because a QJsonDocument holds
// only an array or object at its top level. Malformed text gives an undefined value, not an error.
QJsonValue value(const QByteArray &text)
{
    return QJsonDocument::fromJson("[" + text + "]").array().at(0);
}

} // namespace

class TestInvoiceItemsModel : public QObject
{
    Q_OBJECT

private slots:
    void invoiceLineQuantity_data();
    void invoiceLineQuantity();
};

void TestInvoiceItemsModel::invoiceLineQuantity_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("1e22") << QByteArray("1e22") << QStringLiteral("0");
    // 5e18 still fits a signed 64-bit integer (up to about 9.22e18), so a check for integer
    // overflow alone would not make this row show 0.
    QTest::newRow("5e18") << QByteArray("5e18") << QStringLiteral("0");
    QTest::newRow("1e300") << QByteArray("1e300") << QStringLiteral("0");
    // The escaped quotes make this a JSON string; JSON has no NaN number.
    QTest::newRow("NaN text") << QByteArray("\"NaN\"") << QStringLiteral("0");
    // An ordinary negative quantity must keep its sign, so clamping below zero fails here.
    QTest::newRow("-5") << QByteArray("-5") << QStringLiteral("-5");
    QTest::newRow("0") << QByteArray("0") << QStringLiteral("0");
}

void TestInvoiceItemsModel::invoiceLineQuantity()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, shown);
    InvoiceItemsModel model(QJsonArray{QJsonObject{{QStringLiteral("item_name"), QStringLiteral("Rice")},
                                                   {QStringLiteral("qty"), value(text)}}});
    QCOMPARE(model.data(model.index(0, InvoiceItemsModel::Qty)).toString(), shown);
}

QTEST_MAIN(TestInvoiceItemsModel)
#include "tst_InvoiceItemsModel.moc"
