#pragma once

#include "ui/widgets/BarrierDialog.h"

#include <QColor>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <functional>
#include <qcorotask.h>

class QScrollArea;
class QWidget;
struct AppContext;

// The caller's money formatter: a number, a numeric text or null to the money
// text without currency (the sales workspace passes SalesRecords::formatCurrency).
using PaymentAmountFormatter = std::function<QString(const QJsonValue &)>;

// How a payment record reads in its details popup.
namespace PaymentDetails {

enum class Kind { Refund, PaidOut, Received };

// Refund only when `is_refund` is the boolean true; else "pay" (any case) is
// money paid out; everything else, an absent type too, money received.
Kind kindOf(const QJsonObject &payment);
QString headerTitle(Kind kind);
QString amountLabel(Kind kind);
QColor headerColor(Kind kind);
// The status chip follows the payment type alone: "Payment Received",
// "Payment Sent" or empty.
QString statusChip(const QJsonObject &payment);
// A number as it is, a numeric text read, anything else 0.
double amountOf(const QJsonValue &value);
// "dd MMM yyyy" of an ISO date or date-time; "N/A" when absent; a text that
// cannot be read comes back unchanged.
QString formatDate(const QJsonValue &value);

} // namespace PaymentDetails

// One payment of the sales records, read-only.
class PaymentDetailsPopup : public BarrierDialog
{
    Q_OBJECT
public:
    PaymentDetailsPopup(QWidget *context, PaymentAmountFormatter formatCurrency, QJsonObject payment);

    static constexpr int kCardWidth = 520;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildAmountCard(QWidget *parent);
    QWidget *buildDetails(QWidget *parent);
    QWidget *buildReferences(QWidget *parent);
    QWidget *buildFooter();
    void fitCard();

    PaymentAmountFormatter m_formatCurrency;
    QJsonObject m_payment;
    QScrollArea *m_middle = nullptr;
    QWidget *m_header = nullptr;
    QWidget *m_footer = nullptr;
    double m_scale = 0.5;
};

// Shows one payment record read-only (kind, amount, party, mode, date, other
// details and the invoices it was allocated to) as a modal popup over a dark
// barrier; a click outside closes it. Completes when the popup has closed.
QCoro::Task<> showPaymentDetailsPopup(QWidget *context, AppContext &app, PaymentAmountFormatter formatCurrency,
                                      QJsonObject payment);
