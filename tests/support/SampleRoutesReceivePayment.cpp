#include "SampleBackend.h"
#include "SampleCustomers.h"
#include "core/format/Json.h"

#include <QJsonObject>

namespace {
FakeResponse refused(const QString &type, const QString &message, int status = 417)
{
    QJsonObject err;
    err.insert(QStringLiteral("exc_type"), type);
    err.insert(QStringLiteral("exception"), QStringLiteral("frappe.exceptions.%1: %2").arg(type, message));
    return FakeResponse::json(err, status);
}
} // namespace

// Creating a customer: the new customer joins the list the other customer
// routes answer from. (Receiving a payment is answered by the statement routes.)
SAMPLE_BACKEND_ROUTES(receivePayment)
{
    SampleBackend *b = &backend;

    b->server().onMethod("POST", QStringLiteral("customer.create_customer"), [b](const FakeRequest &req) {
        if (!b->hasBasicAuth(req))
            return SampleBackend::unauthorised();
        SampleCustomersState &state = sampleCustomers(*b);
        const QJsonObject body = req.json();
        const QString name = Json::text(body.value(QLatin1String("customer_name"))).trimmed();
        const QString mobile = Json::text(body.value(QLatin1String("mobile_no"))).trimmed();
        if (name.isEmpty() || mobile.isEmpty())
            return refused(QStringLiteral("MandatoryError"), QStringLiteral("customer_name and mobile_no are required"));
        if (state.find(name))
            return refused(QStringLiteral("DuplicateEntryError"), QStringLiteral("Customer %1 already exists").arg(name), 409);
        SampleCustomer &c = state.add(name);
        c.mobileNo = mobile;
        c.emailId = Json::text(body.value(QLatin1String("email_id")));
        QJsonObject m;
        m.insert(QStringLiteral("status"), QStringLiteral("success"));
        m.insert(QStringLiteral("customer"), c.name);
        return FakeResponse::message(m);
    });
}
