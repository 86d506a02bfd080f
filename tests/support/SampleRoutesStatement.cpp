/*
 * Answers the call that books a customer's payment in the fake shop. The handler checks the login,
 * logs the posted body in the shared SampleStatementState, and lets that state force a refusal
 * before it looks at the party and the amount. Then it books through SampleShop and builds the
 * reply. A test sets status, delay, date and reply text in the state beforehand and can read the
 * logged bodies afterwards.
 */
#include "SampleBackend.h"
#include "SampleCustomers.h"
#include "SampleShop.h"
#include "SampleStatement.h"

#include <QJsonObject>

SampleStatementState &sampleStatement(SampleBackend &backend)
{
    return backend.state<SampleStatementState>();
}

// Receiving a customer payment (the server spells the function so): booked on
// the customer's account, settling the oldest invoices, and listed among the
// receiving user's payments.
SAMPLE_BACKEND_ROUTES(statement)
{
    SampleBackend *b = &backend;
    b->server().onMethod("POST", QStringLiteral("payment_entry.recieve_payment"), [b](const FakeRequest &req) {
        if (!b->hasBasicAuth(req))
            return SampleBackend::unauthorised();
        SampleStatementState &state = sampleStatement(*b);
        const QJsonObject body = req.json();
        // Logged ahead of the refusals below, so a test sees refused bodies too; a call without
        // the login leaves no entry.
        state.receivedBodies.append(body);
        if (state.failStatus > 0)
            return SampleBackend::refused(QStringLiteral("ValidationError"), QStringLiteral("Payment could not be booked"),
                                          state.failStatus)
                .after(state.delayMs);
        const QString party = body.value(QStringLiteral("party")).toString();
        const double amount = SampleShop::cents(body.value(QStringLiteral("paid_amount")).toDouble());
        // What the server's payment entry refuses: no party, no amount, a party it does not know.
        if (party.isEmpty())
            return SampleBackend::refused(QStringLiteral("MandatoryError"),
                                          QStringLiteral("Error: Value missing for Payment Entry: Party"))
                .after(state.delayMs);
        // The negation also refuses NaN. A missing or non-numeric paid_amount reads as 0 and ends
        // here.
        if (!(amount > 0))
            return SampleBackend::refused(QStringLiteral("ValidationError"),
                                          QStringLiteral("Paid Amount must be greater than zero"))
                .after(state.delayMs);
        const QDate date = state.paymentDate.isValid() ? state.paymentDate : QDate::currentDate();
        QString name;
        // With another reply status nothing is booked and payment_entry goes out as empty text,
        // though party and amount still had to pass.
        if (state.replyStatus == QLatin1String("Success")) {
            name = SampleShop::bookCustomerPayment(*b, party, amount, date,
                                                   body.value(QStringLiteral("mode_of_payment")).toString(),
                                                   body.value(QStringLiteral("remarks")).toString(),
                                                   SampleBackend::userOf(req));
            // An empty name is how the booking reports that it did not find the party.
            if (name.isEmpty())
                return SampleBackend::refused(QStringLiteral("LinkValidationError"),
                                              QStringLiteral("Could not find Party: %1").arg(party))
                    .after(state.delayMs);
        }
        QJsonObject message;
        message.insert(QStringLiteral("status"), state.replyStatus);
        message.insert(QStringLiteral("payment_entry"), name);
        if (!state.replyMessage.isEmpty())
            message.insert(QStringLiteral("message"), state.replyMessage);
        return FakeResponse::message(message).after(state.delayMs);
    });
}
