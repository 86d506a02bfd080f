/*
 * Turns one payment's JSON into label and value rows and lays them out in a dialog card that ends
 * in a question with two buttons. The constructor takes its rows from the static receiptRows(),
 * which needs no dialog, so which fields appear, and their fallbacks, are settled there alone. The
 * payment is read once, while the card is built, and is not kept. Nothing is printed here: the
 * buttons only accept or reject, and acting on the result is left to the caller.
 */
#include "ui/customers/PrintPaymentConfirmation.h"

#include "core/accounts/CustomerStatement.h"
#include "core/documents/ServerText.h"
#include "core/format/Cents.h"
#include "ui/style/ShellStyle.h"
#include "ui/style/Palette.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// The first four rows are there for every payment, in this order, with a fallback text where a
// value is lacking; only the remarks row can be left out.
QList<QPair<QString, QString>> PrintPaymentConfirmation::receiptRows(const QJsonObject &payment)
{
    using CustomerStatement::textOf;
    QList<QPair<QString, QString>> rows;
    rows.append({QStringLiteral("Payment No:"), ServerText::read(payment, "payment_entry_name", QStringLiteral("N/A"))});
    // Written as the statement writes it: to the cent when it has a fraction.
    rows.append({QStringLiteral("Amount:"), Cents::ugx(CustomerStatement::amountOf(payment, "paid_amount"))});
    const QString date = textOf(payment, "posting_date");
    rows.append({QStringLiteral("Date:"), date.isEmpty() ? QStringLiteral("N/A") : date});
    // A mode that is not text names none: shown as "N/A" (and no receipt is printed with it).
    const QJsonValue mode = payment.value(QLatin1String("mode_of_payment"));
    // Cash stands for a mode that is absent, null or an empty string, and the branches below only
    // replace it: "Cheque" shows as itself, the number 7 as "N/A". A missing key reads as
    // undefined, which is not a string either, so without its own test it would end as "N/A".
    QString modeText = QStringLiteral("Cash");
    if (mode.isString() && !mode.toString().isEmpty())
        modeText = mode.toString();
    else if (!mode.isString() && !mode.isUndefined() && !mode.isNull())
        modeText = QStringLiteral("N/A");
    rows.append({QStringLiteral("Mode:"), modeText});
    const QString remarks = ServerText::read(payment, "particulars", QString());
    if (!remarks.isEmpty())
        rows.append({QStringLiteral("Remarks:"), remarks});
    return rows;
}

PrintPaymentConfirmation::PrintPaymentConfirmation(QWidget *anchor, const QJsonObject &payment)
    : BarrierDialog(anchor, true)
{
    setObjectName(QStringLiteral("PrintPaymentConfirmation"));
    setCardWidth(420);
    auto *title = new QLabel(QStringLiteral("Print Payment Receipt"), card());
    title->setTextFormat(Qt::PlainText);
    title->setStyleSheet(Palette::sheet(QStringLiteral("font-family: Inter; font-size: 17px; font-weight: 700; color: @slate800;")));
    body()->addWidget(title);

    auto *box = new QFrame(card());
    box->setObjectName(QStringLiteral("ReceiptRows"));
    // The selector names this frame because QLabel is itself a QFrame: a plain QFrame rule would
    // also style the labels inside.
    box->setStyleSheet(Palette::sheet(QStringLiteral("#ReceiptRows { background: @slate50; border-radius: 10px; }")));
    auto *rows = new QVBoxLayout(box);
    for (const auto &[label, value] : receiptRows(payment)) {
        auto *row = new QHBoxLayout;
        auto *l = new QLabel(label, box);
        l->setTextFormat(Qt::PlainText);
        l->setStyleSheet(Palette::sheet(QStringLiteral("font-family: Inter; font-size: 12px; font-weight: 600; color: @slate500;")));
        auto *v = new QLabel(box);
        // Payment text such as remarks may hold angle brackets, which a label left to detect the
        // format could render as markup.
        v->setTextFormat(Qt::PlainText);
        v->setObjectName(QStringLiteral("ReceiptRowValue"));
        v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        v->setStyleSheet(Palette::sheet(QStringLiteral("font-family: Inter; font-size: 13px; font-weight: 600; color: @slate800;")));
        // A value measuring over 260 pixels is cut with an ellipsis, so long remarks do not
        // stretch the row; the tooltip keeps the full text.
        v->setText(QFontMetrics(v->font()).elidedText(value, Qt::ElideRight, 260));
        v->setToolTip(value);
        row->addWidget(l);
        row->addWidget(v, 1);
        rows->addLayout(row);
    }
    body()->addWidget(box);

    auto *question = new QLabel(QStringLiteral("Print receipt for this payment?"), card());
    question->setTextFormat(Qt::PlainText);
    question->setStyleSheet(Palette::sheet(QStringLiteral("font-family: Inter; font-size: 13px; color: @slate600;")));
    body()->addWidget(question);

    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), card());
    cancel->setObjectName(QStringLiteral("PrintReceiptCancel"));
    cancel->setStyleSheet(Palette::sheet(QStringLiteral("QPushButton { color: @slate500; border: none; padding: 8px 14px;"
                                         " font-family: Inter; font-weight: 600; background: transparent; }")));
    auto *print = new QPushButton(QStringLiteral("Print Receipt"), card());
    print->setObjectName(QStringLiteral("PrintReceiptButton"));
    print->setProperty("variant", QStringLiteral("primary"));
    for (QPushButton *b : {cancel, print}) {
        b->setCursor(Qt::PointingHandCursor);
        // Push buttons in a QDialog are auto-default, which would let Enter click one of them.
        b->setAutoDefault(false);
        // A filled variant has no padding above and below: both stand as tall.
        b->setMinimumHeight(38);
        actions->addWidget(b);
    }
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(print, &QPushButton::clicked, this, &QDialog::accept);
    body()->addLayout(actions);
}
