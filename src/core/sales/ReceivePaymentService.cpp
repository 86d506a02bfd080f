#include "core/sales/ReceivePaymentService.h"

#include "core/customers/CustomerDataService.h"
#include "core/documents/ServerText.h"
#include "core/format/Cents.h"
#include "core/format/Json.h"
#include "core/platform/LateOutcome.h"
#include "core/sales/PostFailure.h"
#include "core/sales/SalesEvents.h"
#include "core/platform/Logging.h"
#include "core/platform/Notifier.h"
#include "core/pos/PaymentModeService.h"
#include "core/session/SessionInfo.h"

#include <QJsonArray>
#include <QPointer>

namespace {
constexpr int kShortMs = 2000;
constexpr int kErrorMs = 3000;
constexpr int kSuccessMs = 3000;

// What the user reads of a failed call: a status the program refuses, or the
// transport's own description.
QString transportText(const ApiReply &reply)
{
    return reply.errorMessage.isEmpty() ? apiErrorText(reply.error) : reply.errorMessage;
}

QString bodyText(const ApiReply &reply)
{
    return reply.text.isEmpty() ? QString::fromUtf8(reply.body) : reply.text;
}

ApiRequest withSession(ApiRequest request, const QString &baseUrl, const ApiCredentials &credentials)
{
    request.baseUrl = baseUrl;
    request.credentials = credentials;
    request.contentTypeJson = true;
    request.timeout = request.verb == "POST" ? std::chrono::milliseconds(ReceivePaymentService::kPostTimeout)
                                             : std::chrono::milliseconds(ReceivePaymentService::kTimeout);
    return request;
}
} // namespace

ReceivePaymentService::ReceivePaymentService(ApiClient &api, const SessionInfo &session, Notifier &notifier,
                                             CustomerDataService *customers, SalesEvents *sales, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_session(session)
    , m_notifier(notifier)
    , m_balances(customers)
    , m_sales(sales)
    , m_baseUrl(session.apiBaseUrl())
{
}

ApiRequest ReceivePaymentService::customersRequest(const QString &baseUrl, const ApiCredentials &credentials)
{
    ApiRequest request = ApiRequest::get(QStringLiteral("customer.get_customer_details"), CredentialStyle::Basic);
    request.withQuery(QStringLiteral("limit"), QStringLiteral("1000"));
    request.withQuery(QStringLiteral("offset"), QStringLiteral("0"));
    return withSession(std::move(request), baseUrl, credentials);
}

ApiRequest ReceivePaymentService::paymentModesRequest(const SessionInfo &session)
{
    return withSession(PaymentModeService::paymentModesRequest(session), session.apiBaseUrl(), session.apiCredentials());
}

ApiRequest ReceivePaymentService::createCustomerRequest(const QString &baseUrl, const ApiCredentials &credentials,
                                                        const QString &name, const QString &number,
                                                        const QString &email)
{
    QJsonObject body;
    body.insert(QStringLiteral("customer_name"), name);
    body.insert(QStringLiteral("mobile_no"), number);
    body.insert(QStringLiteral("email_id"), email.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(email));
    ApiRequest request = ApiRequest::post(QStringLiteral("customer.create_customer"), body, CredentialStyle::Basic);
    return withSession(std::move(request), baseUrl, credentials);
}

ApiRequest ReceivePaymentService::receivePaymentRequest(const QString &baseUrl, const ApiCredentials &credentials,
                                                        const QString &mode, double amount, const QString &party,
                                                        const QString &remarks)
{
    QJsonObject body;
    body.insert(QStringLiteral("mode_of_payment"), mode);
    body.insert(QStringLiteral("paid_amount"), amount);
    body.insert(QStringLiteral("party"), party);
    if (!remarks.isEmpty())
        body.insert(QStringLiteral("remarks"), remarks);
    ApiRequest request = ApiRequest::post(QStringLiteral("payment_entry.recieve_payment"), body, CredentialStyle::Basic);
    return withSession(std::move(request), baseUrl, credentials);
}

ReceivePaymentService::CustomersAnswer ReceivePaymentService::readCustomers(const ApiReply &reply)
{
    CustomersAnswer answer;
    if (reply.answeredWithStatus()) {
        answer.error = QStringLiteral("Exception: Failed to fetch customers: %1").arg(reply.httpStatus);
        return answer;
    }
    if (!reply.ok()) {
        answer.error = transportText(reply);
        return answer;
    }
    const QJsonValue message = reply.message();
    if (message.isUndefined() || message.isNull()) {
        answer.customers = QList<CustomerRecord>();
        return answer;
    }
    if (!message.isArray()) {
        answer.error = QStringLiteral("Exception: The customer list is not a list.");
        return answer;
    }
    QList<CustomerRecord> customers;
    const QJsonArray rows = message.toArray();
    for (const QJsonValue &row : rows)
        if (row.isObject())
            customers.append(CustomerRecord::fromJson(row.toObject()));
    answer.customers = customers;
    return answer;
}

ReceivePaymentService::ModesAnswer ReceivePaymentService::readPaymentModes(const ApiReply &reply)
{
    ModesAnswer answer;
    if (reply.answeredWithStatus()) {
        answer.error = QStringLiteral("Exception: Failed to load payment options: %1").arg(reply.httpStatus);
        return answer;
    }
    if (!reply.ok()) {
        answer.error = transportText(reply);
        return answer;
    }
    const QJsonValue message = reply.message();
    if (!message.isArray()) {
        answer.kind = ModesAnswer::Kind::Unchanged;
        return answer;
    }
    const QJsonArray rows = message.toArray();
    for (const QJsonValue &row : rows)
        answer.options.append(ServerText::read(row.toObject(), "name", lcReceivePayment()).value_or(QString()));
    answer.kind = ModesAnswer::Kind::Loaded;
    return answer;
}

ReceivePaymentService::PaymentAnswer ReceivePaymentService::readPayment(const ApiReply &reply)
{
    PaymentAnswer answer;
    // Neither the server's yes nor its no (no answer, a gateway's page, an
    // answer that cannot be read whole): it may have booked the payment.
    if (reply.unsure()) {
        answer.mayBeRecorded = true;
        answer.error = PostFailure::text(reply, QStringLiteral("payment"), QStringLiteral("the customer's statement"));
        return answer;
    }
    if (reply.httpStatus == 0) {
        answer.error = transportText(reply);
        return answer;
    }
    if (reply.httpStatus < 200 || reply.httpStatus > 299) {
        // The server's own reason, as plain text; its page only goes to the log.
        const QString reason = PostFailure::serverReason(reply);
        answer.error = QStringLiteral("Exception: Failed to process payment: ") + (reason.isEmpty() ? transportText(reply) : reason);
        return answer;
    }
    // Any 2xx status counts; the answer's own status decides. One whose body
    // cannot be read was sent by a server that had the payment.
    if (!reply.isJson) {
        answer.mayBeRecorded = true;
        answer.error = PostFailure::text(ApiError::NotJson, QStringLiteral("payment"), QStringLiteral("the customer's statement"));
        return answer;
    }
    const QJsonValue message = reply.message();
    const WriteAnswer::Said said = WriteAnswer::saidIn(reply.json, WriteAnswer::byStatus("Success"));
    if (said == WriteAnswer::Said::Yes) {
        answer.recorded = true;
        const QJsonValue text = message.toObject().value(QLatin1String("message"));
        answer.message = text.isString() && !text.toString().isEmpty() ? text.toString()
                                                                       : QStringLiteral("Payment processed successfully!");
        answer.document = ServerText::read(message.toObject(), "payment_entry", QString()).trimmed();
        return answer;
    }
    if (said == WriteAnswer::Said::Unsure) {
        // The server's own answer, read whole, that says neither yes nor no
        // (its status garbled on the way, or missing, an empty `message`, a
        // list, a number, a text): it may have booked it.
        answer.mayBeRecorded = true;
        answer.error = PostFailure::neitherText(QStringLiteral("payment"), QStringLiteral("the customer's statement"));
        return answer;
    }
    // The server's own refusal: said in words (the body only goes to the log).
    const QString reason = PostFailure::serverReason(reply);
    answer.error = QStringLiteral("Exception: Failed to process payment: ")
        + (reason.isEmpty() ? QStringLiteral("the server did not confirm the payment.") : reason);
    return answer;
}

QCoro::Task<> ReceivePaymentService::fetchCustomers()
{
    QPointer<ReceivePaymentService> self(this);
    const quint64 fetch = ++m_customersFetch;
    ApiRequest request = customersRequest(m_baseUrl, m_session.apiCredentials());
    ApiReply reply = co_await m_api.send(std::move(request));
    // The latest request wins: an older answer (the opening load arriving
    // after the reload that follows a new customer) would bring back a list
    // without that customer.
    if (!self || fetch != m_customersFetch)
        co_return;
    const CustomersAnswer answer = readCustomers(reply);
    if (!answer.customers) {
        qCWarning(lcReceivePayment).noquote() << LogSym::Error << "Error fetching customers:" << answer.error;
        m_notifier.error(QStringLiteral("Error fetching customers: ") + answer.error, kErrorMs);
        m_customersReadError = answer.error;
        Q_EMIT customersChanged();
        co_return;
    }
    m_customersReadError.clear();
    m_customers = *answer.customers;
    m_filteredCustomers = m_customers;
    qCInfo(lcReceivePayment).noquote() << LogSym::Ok << "Loaded" << m_customers.size() << "customers";
    Q_EMIT customersChanged();
}

QCoro::Task<> ReceivePaymentService::fetchPaymentOptions()
{
    QPointer<ReceivePaymentService> self(this);
    ApiRequest request = paymentModesRequest(m_session);
    request.baseUrl = m_baseUrl;
    ApiReply reply = co_await m_api.send(std::move(request));
    if (!self)
        co_return;
    const ModesAnswer answer = readPaymentModes(reply);
    switch (answer.kind) {
    case ModesAnswer::Kind::Unchanged:
        // Modes in hand stay; with none, the sheet has no list to offer.
        if (!m_paymentOptions.isEmpty())
            co_return;
        m_modesReadError = QStringLiteral("The answer holds no list of payment modes");
        qCWarning(lcReceivePayment).noquote() << LogSym::Error << "Error fetching payment options:" << m_modesReadError;
        break;
    case ModesAnswer::Kind::Loaded:
        m_modesReadError.clear();
        m_paymentOptions = answer.options;
        m_selectedPaymentMode = ReceivePaymentForm::initialPaymentMode(m_paymentOptions);
        qCInfo(lcReceivePayment).noquote() << LogSym::Ok << "Loaded" << m_paymentOptions.size() << "payment options";
        break;
    case ModesAnswer::Kind::Failed:
        // No fallback list: a mode the server does not know would only be refused.
        m_paymentOptions.clear();
        m_modesReadError = answer.error;
        qCWarning(lcReceivePayment).noquote() << LogSym::Error << "Error fetching payment options:" << answer.error;
        m_notifier.error(QStringLiteral("Error fetching payment options: ") + answer.error, kErrorMs);
        break;
    }
    Q_EMIT paymentOptionsChanged();
}

void ReceivePaymentService::filterCustomers(const QString &text)
{
    m_filteredCustomers = ReceivePaymentForm::filterCustomers(m_customers, text);
    Q_EMIT customersChanged();
}

void ReceivePaymentService::selectCustomer(int filteredRow)
{
    if (filteredRow < 0 || filteredRow >= m_filteredCustomers.size())
        return;
    m_selectedCustomer = m_filteredCustomers.at(filteredRow);
    Q_EMIT selectionChanged();
}

void ReceivePaymentService::clearSelectedCustomer()
{
    if (!m_selectedCustomer)
        return;
    m_selectedCustomer.reset();
    Q_EMIT selectionChanged();
}

void ReceivePaymentService::setSelectedPaymentMode(const QString &mode)
{
    m_selectedPaymentMode = mode;
    Q_EMIT selectionChanged();
}

void ReceivePaymentService::resetForm()
{
    clearSelectedCustomer();
}

void ReceivePaymentService::setProcessing(bool on)
{
    m_isProcessingPayment = on;
    Q_EMIT processingChanged(on);
}

void ReceivePaymentService::setCreating(bool on)
{
    m_isCreatingCustomer = on;
    Q_EMIT creatingChanged(on);
}

QCoro::Task<ReceivePaymentService::CreateOutcome> ReceivePaymentService::createCustomer(QString name, QString number,
                                                                                       QString email,
                                                                                       std::function<bool()> formOpen)
{
    if (m_isCreatingCustomer)
        co_return CreateOutcome::Busy;
    if (name.trimmed().isEmpty() || number.trimmed().isEmpty()) {
        m_notifier.error(QStringLiteral("Name and Number are required."), kShortMs);
        co_return CreateOutcome::Invalid;
    }
    QPointer<ReceivePaymentService> self(this);
    setCreating(true);
    ApiRequest request = createCustomerRequest(m_baseUrl, m_session.apiCredentials(), name, number, email);
    // The application's notifier outlives the sheet: what came of the
    // customer is told to whoever made it, also when the sheet has gone.
    Notifier &notifier = m_notifier;
    LateOutcome::Write write(notifier, QStringLiteral("New customer ") + name.trimmed());
    ApiReply reply = co_await m_api.send(std::move(request));
    // Its form (or the sheet with it) closed before the answer: told naming
    // the customer, as every write whose screen has gone.
    const bool formGone = !self || (formOpen && !formOpen());

    CreateOutcome outcome = CreateOutcome::Failed;
    // Status 200 with the server's own JSON object made the customer, unless
    // that object refuses in any of the server's words; any other answer that
    // is not the server's own (a gateway's page, a 200 page, no answer), or
    // one that says neither, leaves it open.
    if (PostFailure::bookedBy200(reply)) {
        qCInfo(lcReceivePayment).noquote() << LogSym::Ok << "Customer created";
        if (formGone)
            write.recorded();
        else
            notifier.success(QStringLiteral("Customer created successfully!"), kShortMs);
        outcome = CreateOutcome::Created;
    } else if (PostFailure::unsureAfter200(reply)) {
        // Perhaps created: told once, naming the customer, standing until it
        // is closed; the list reloads to show whether it is there, and the
        // form lets go of it rather than create it twice.
        const QString error = PostFailure::unsureText(reply, QStringLiteral("customer"), QStringLiteral("the customer list"));
        qCWarning(lcReceivePayment).noquote() << LogSym::Warn << "Customer may have been created:" << error;
        write.mayBeRecorded(error);
        outcome = CreateOutcome::Unsure;
    } else if (reply.httpStatus != 0) {
        // The server's own no, in its words when it gives them.
        const QString reason = PostFailure::serverReason(reply);
        qCWarning(lcReceivePayment).noquote() << LogSym::Error << "Customer creation refused: HTTP" << reply.httpStatus << reason;
        const QString refused = reason.isEmpty() ? QStringLiteral("Failed to create customer.")
                                                 : QStringLiteral("Failed to create customer: ") + reason;
        if (formGone)
            write.refused(refused);
        else
            notifier.error(refused, kShortMs);
        outcome = CreateOutcome::Refused;
    } else {
        const QString error = QStringLiteral("Error creating customer: ") + transportText(reply);
        qCWarning(lcReceivePayment).noquote() << LogSym::Error << error;
        if (formGone)
            write.refused(error);
        else
            notifier.error(error, kErrorMs);
    }
    if (!self)
        co_return outcome;
    if (outcome == CreateOutcome::Unsure)
        setCreating(false);
    if (outcome == CreateOutcome::Created || outcome == CreateOutcome::Unsure) {
        co_await fetchCustomers();
        if (!self)
            co_return outcome;
    }
    setCreating(false);
    co_return outcome;
}

QCoro::Task<ReceivePaymentService::PaymentResult> ReceivePaymentService::postPayment(ReceivePaymentForm::PaymentFields fields)
{
    PaymentResult result;
    if (m_isProcessingPayment) {
        result.outcome = PaymentOutcome::Busy;
        co_return result;
    }
    fields.mode = m_selectedPaymentMode.value_or(QString());
    result.errors = ReceivePaymentForm::validate(fields);
    if (!result.errors.ok() || !m_selectedCustomer) {
        qCWarning(lcReceivePayment).noquote() << LogSym::Warn << "Form validation failed. Payment not processed.";
        result.outcome = PaymentOutcome::Invalid;
        co_return result;
    }

    QPointer<ReceivePaymentService> self(this);
    qCInfo(lcReceivePayment).noquote() << LogSym::Start << "Payment processing started...";
    setProcessing(true);
    const ApiCredentials credentials = m_session.apiCredentials();
    qCInfo(lcReceivePayment).noquote() << LogSym::Info << "Auth provider fetched successfully.";
    const double amount = ReceivePaymentForm::parseAmount(fields.amount).value_or(0.0);
    ApiRequest request = receivePaymentRequest(m_baseUrl, credentials, fields.mode, amount, m_selectedCustomer->name,
                                               ReceivePaymentForm::referenceRemarks(fields));
    qCInfo(lcReceivePayment).noquote() << LogSym::Info << "Request body prepared:" << QString::fromUtf8(Json::compact(*request.body));
    // What the outcome needs once the sheet (and this service with it) may be
    // gone: the application's notifier and balances outlive both.
    const QPointer<CustomerDataService> customers = m_balances;
    Notifier &notifier = m_notifier;
    const QPointer<SalesEvents> sales = m_sales;
    const QString party = m_selectedCustomer->displayName();
    LateOutcome::Write write(notifier, QStringLiteral("Payment of %1 from %2").arg(Cents::ugx(amount), party));
    ApiReply reply = co_await m_api.send(std::move(request));
    // Booked (or perhaps booked): the customer's balance and the sales records
    // follow, also when the sheet has closed.
    const PaymentAnswer answer = readPayment(reply);
    if (answer.recorded || answer.mayBeRecorded) {
        if (customers)
            customers->accountChanged(party);
        if (sales)
            sales->notifyChanged();
    }
    if (!self) {
        // The sheet is gone, but the cashier still learns what became of the payment.
        const PaymentAnswer &late = answer;
        if (late.recorded) {
            qCInfo(lcReceivePayment).noquote() << LogSym::Ok << "Payment processed after its sheet closed:" << late.message;
            write.recorded(late.document);
            result.outcome = PaymentOutcome::Posted;
        } else if (late.mayBeRecorded) {
            qCWarning(lcReceivePayment).noquote() << LogSym::Warn << "Payment may have been recorded after its sheet closed:"
                                                  << late.error;
            write.mayBeRecorded(late.error);
            result.outcome = PaymentOutcome::Unsure;
        } else {
            qCWarning(lcReceivePayment).noquote() << LogSym::Error << "Error processing payment after its sheet closed:"
                                                  << late.error;
            write.refused(late.error);
            result.outcome = PaymentOutcome::Failed;
        }
        co_return result;
    }
    if (reply.httpStatus != 0)
        qCInfo(lcReceivePayment).noquote() << LogSym::Info << "API request sent. Response status code:" << reply.httpStatus;
    if (reply.httpStatus != 0 && (reply.httpStatus < 200 || reply.httpStatus > 299) && !reply.unsure())
        qCWarning(lcReceivePayment).noquote() << LogSym::Error << "Failed to process payment. Response body:"
                                              << bodyText(reply);

    if (answer.recorded) {
        qCInfo(lcReceivePayment).noquote() << LogSym::Ok << "Payment processed successfully:" << answer.message;
        m_notifier.success(answer.message, kSuccessMs);
        resetForm();
        result.outcome = PaymentOutcome::Posted;
    } else if (answer.mayBeRecorded) {
        // Perhaps booked: told once, naming the payment, standing until it is
        // closed; the form lets go of it so that it cannot be sent twice.
        qCWarning(lcReceivePayment).noquote() << LogSym::Warn << "Payment may have been recorded:" << answer.error;
        write.mayBeRecorded(answer.error);
        resetForm();
        result.outcome = PaymentOutcome::Unsure;
    } else {
        qCWarning(lcReceivePayment).noquote() << LogSym::Error << "Error processing payment:" << answer.error;
        m_notifier.error(QStringLiteral("Error processing payment: ") + answer.error, kErrorMs);
        result.outcome = PaymentOutcome::Failed;
    }
    setProcessing(false);
    qCInfo(lcReceivePayment).noquote() << LogSym::Info << "Payment processing completed. _isProcessingPayment set to false.";
    co_return result;
}
