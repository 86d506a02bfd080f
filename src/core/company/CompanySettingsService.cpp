/*
 * Loads the company record into a form, posts an edited body and finds out what became of it, and
 * lists customers for the default-customer search. Replies are sorted into a status, so callers
 * learn of failures from the result. updateCompanyInfo() is the long path: it posts, reads the
 * record back with fetchUpdatedCompanyInfo(), stores that through CompanyHolder and then has
 * AuthProvider load its company info. The dialog may close during an await, so isOpen is asked
 * again whenever something is to be shown.
 */
#include "core/company/CompanySettingsService.h"

#include "core/company/CompanyFetch.h"
#include "core/company/CompanyHolder.h"
#include "core/format/Json.h"
#include "core/format/Sentences.h"
#include "core/platform/LateOutcome.h"
#include "core/platform/Logging.h"
#include "core/platform/Notifier.h"
#include "core/sales/PostFailure.h"
#include "core/session/AuthProvider.h"
#include "core/session/SessionInfo.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace CompanySettingsText;

namespace {

const QString kMessage = QStringLiteral("message");

// An empty callback counts as open, so a caller without a dialog still gets its notifications.
bool open(const std::function<bool()> &isOpen)
{
    return !isOpen || isOpen();
}

// Silent without a notifier and once the dialog has closed, so callers need no check of their own.
void notify(Notifier *notifier, const std::function<bool()> &isOpen, const QString &text, bool isError, int ms)
{
    if (!notifier || !open(isOpen))
        return;
    Notifier::Options o;
    o.durationMs = ms;
    o.isError = isError;
    notifier->show(text, o);
}

// Asks only that a message member exists, not what type it has; saveCompanyToDatabase() turns away
// a message that is no object.
bool accepted(const ApiReply &reply)
{
    return reply.ok() && reply.json.isObject() && reply.json.object().contains(kMessage);
}

// What is about to be sent, field by field, for the development log.
void debugCurrentValues(const QJsonObject &body, const QString &address)
{
    for (auto it = body.constBegin(); it != body.constEnd(); ++it) {
        if (it.key() == QLatin1String("doc_info"))
            continue;
        qCDebug(lcCompanySettings).noquote() << "  " << it.key() << "=" << memberText(it.value());
    }
    const QJsonArray docs = body.value(QStringLiteral("doc_info")).toArray();
    qCDebug(lcCompanySettings).noquote() << "  doc_info:" << docs.size() << "entries";
    for (const QJsonValue &d : docs)
        qCDebug(lcCompanySettings).noquote() << "    " << memberText(d.toObject().value(QStringLiteral("document")))
                                             << "->" << memberText(d.toObject().value(QStringLiteral("title")));
    qCInfo(lcCompanySettings).noquote() << LogSym::Start << "Saving the company record to" << address;
    qCDebug(lcCompanySettings).noquote() << "  body:" << QString::fromUtf8(Json::compact(body));
}

} // namespace

namespace CompanySettings {

Endpoint Endpoint::forSession(ApiClient &api, QString baseUrl, const SessionInfo &session)
{
    return Endpoint{&api, std::move(baseUrl), CompanyFetch::sessionCredentials(session)};
}

// Returns at the first thing amiss. NotAccepted stands for an HTTP status answer or JSON without a
// message, Failed for any other failed reply or a message that is not an object; only Loaded comes
// with a filled form. The endpoint is taken by value because the coroutine still needs it after it
// has suspended, when a caller's temporary would be gone.
QCoro::Task<LoadResult> fetchCurrentCompanyInfo(Endpoint endpoint)
{
    LoadResult result;
    ApiRequest req = CompanyFetch::request(endpoint.baseUrl, endpoint.credentials, kLoadTimeout);
    qCInfo(lcCompanySettings).noquote() << LogSym::Start << "Loading the company record";
    const ApiReply reply = co_await endpoint.api->send(std::move(req));
    result.httpStatus = reply.httpStatus;

    if (reply.answeredWithStatus()) {
        result.status = LoadResult::Status::NotAccepted;
        result.error = QStringLiteral("Server error: %1").arg(reply.httpStatus);
        qCWarning(lcCompanySettings).noquote() << LogSym::Warn << "Company record not loaded: HTTP" << reply.httpStatus;
        co_return result;
    }
    if (!reply.ok()) {
        result.status = LoadResult::Status::Failed;
        result.error = reply.errorMessage;
        qCWarning(lcCompanySettings).noquote() << LogSym::Error << "Loading the company record failed:" << reply.errorMessage;
        co_return result;
    }
    if (!reply.json.isObject() || !reply.json.object().contains(kMessage)) {
        result.status = LoadResult::Status::NotAccepted;
        result.error = QStringLiteral("The server's answer holds no company record.");
        qCWarning(lcCompanySettings).noquote() << LogSym::Warn << "Company record not loaded: the answer has no message";
        co_return result;
    }
    const QJsonValue message = reply.json.object().value(kMessage);
    if (!message.isObject()) {
        result.status = LoadResult::Status::Failed;
        result.error = QStringLiteral("The server's answer holds no company record.");
        qCWarning(lcCompanySettings).noquote() << LogSym::Error << "Loading the company record failed: message is not an object";
        co_return result;
    }
    result.status = LoadResult::Status::Loaded;
    result.form = CompanySettingsForm::fromRecord(message.toObject());
    qCInfo(lcCompanySettings).noquote() << LogSym::Ok << "Company record loaded:" << result.form.companyName << "/"
                                        << result.form.docInfo.size() << "document type(s)";
    co_return result;
}

// Returns the whole answer with its message wrapper, because saveCompanyToDatabase() does the
// unwrapping. updateCompanyInfo() takes the message out itself when it compares.
QCoro::Task<std::optional<QJsonObject>> fetchUpdatedCompanyInfo(Endpoint endpoint)
{
    ApiRequest req = CompanyFetch::request(endpoint.baseUrl, endpoint.credentials, kLoadTimeout);
    qCInfo(lcCompanySettings).noquote() << LogSym::Start << "Reading the saved company record back";
    const ApiReply reply = co_await endpoint.api->send(std::move(req));
    if (!accepted(reply)) {
        if (reply.error == ApiError::None)
            qCWarning(lcCompanySettings).noquote() << LogSym::Error << "Read-back: the answer has no message";
        else
            qCWarning(lcCompanySettings).noquote() << LogSym::Error << "Read-back failed:" << reply.errorMessage;
        co_return std::nullopt;
    }
    co_return reply.json.object();
}

// Without credentials in the endpoint the style is None and an empty ApiCredentials is set; with
// them it is Basic.
ApiRequest saveRequest(const Endpoint &endpoint, QJsonObject body)
{
    ApiRequest r = ApiRequest::post(QString::fromLatin1(CompanyFetch::kFunction), std::move(body),
                                    endpoint.credentials ? CredentialStyle::Basic : CredentialStyle::None);
    r.baseUrl = endpoint.baseUrl;
    r.credentials = endpoint.credentials.value_or(ApiCredentials{});
    r.contentTypeJson = true;
    r.timeout = kSaveTimeout;
    return r;
}

// Works in stages: post, judge the answer, read back, store, compare. A stage that fails puts its
// reason in failure, and control then reaches the common exit at the end. Three outcomes return
// earlier: an unsure answer, a read-back that did not arrive, and a finished save.
QCoro::Task<SaveResult> updateCompanyInfo(Endpoint endpoint, QJsonObject body, SaveContext context)
{
    SaveResult result;
    const std::function<bool()> isOpen = context.isOpen;
    Notifier *notifier = context.notifier;

    const QString address = endpoint.baseUrl + QStringLiteral("/api/method/") + QLatin1String(kApiMethodPrefix)
        + QLatin1String(CompanyFetch::kFunction);
    debugCurrentValues(body, address);

    // The failure of step after step ends here: logged, and shown as one line.
    QString failure;
    bool raised = false; // a failure the save itself found (refused, no message)

    // The request gets its own copy of body, which is needed again after the await to compare with
    // the read-back.
    ApiRequest req = saveRequest(endpoint, body);
    // What came of it is its maker's, also when the dialog has closed.
    LateOutcome::Write write(notifier, QStringLiteral("Change to the company settings"));
    const ApiReply reply = co_await endpoint.api->send(std::move(req));
    // Only the server's own answer, read whole, says saved or refused: of any
    // other (none, a gateway's page, one that cannot be read) nothing is
    // shown but what happened, in words.
    const bool answered = reply.error == ApiError::None || reply.error == ApiError::HttpStatus;
    // Status 200 alone saves, with the server's own JSON that refuses in none
    // of its words; one that says neither yes nor no may have saved it.
    const WriteAnswer::Said said = WriteAnswer::said(reply, WriteAnswer::kAlone);

    // Tested first, because an unsure reply may or may not be an answer from the server; further
    // down it would be reported as a definite success or failure.
    if (said == WriteAnswer::Said::Unsure) {
        // The change may have been saved. A read is safe: the record is read
        // back, and what the server holds is stored and shown from now on.
        const QString cause = reply.unsure() ? PostFailure::cause(reply)
                                             : QStringLiteral("The server's answer said neither yes nor no.");
        qCWarning(lcCompanySettings).noquote() << LogSym::Warn << "The save may have been taken:" << cause;
        const std::optional<QJsonObject> readBack = co_await fetchUpdatedCompanyInfo(endpoint);
        // True when the read-back arrived and, if a company holder is given, was also written to
        // the database. Otherwise the result is MayBeSavedUnread, and the user is told to check
        // before saving again.
        bool stored = readBack.has_value();
        if (readBack && context.company) {
            const DbResult written = co_await context.company->saveCompanyToDatabase(*readBack);
            if (!written) {
                qCWarning(lcCompanySettings).noquote() << LogSym::Error << "The read-back was not stored:" << written.error;
                stored = false;
            }
        }
        result.status = stored ? SaveResult::Status::MayBeSaved : SaveResult::Status::MayBeSavedUnread;
        // Comes after the database write, so a reload is not started for a read-back that could
        // not be stored.
        if (result.status == SaveResult::Status::MayBeSaved && context.auth && open(isOpen))
            context.auth->loadCompanyInfo();
        const QString next = result.status == SaveResult::Status::MayBeSaved
            ? QStringLiteral("The change may have been saved: the settings were read back from the server, open them to "
                             "see what it holds.")
            : QStringLiteral("The change may have been saved: check the company settings before saving again.");
        // Told to write whether or not the dialog is open; the other outcomes go there only once
        // it has closed.
        write.mayBeRecorded(Sentences::join(cause, next));
        co_return result;
    } else if (!answered) {
        // The server itself gave no answer, so the reason is the client's error message. raised
        // stays false, and the final text gets no Exception prefix.
        failure = reply.errorMessage;
    } else {
        qCInfo(lcCompanySettings).noquote() << LogSym::Info << "Save answered HTTP" << reply.httpStatus;
        qCDebug(lcCompanySettings).noquote() << "  answer:" << reply.text.left(2000);
        const QString response = serverResponse(reply.text);
        // The response is empty for a body that is not a JSON object, and then nothing is shown
        // here. After a refusal the reason follows as a second notification.
        if (!response.isEmpty())
            notify(notifier, isOpen, response, said != WriteAnswer::Said::Yes, 8000);

        if (reply.httpStatus != 200) {
            // With status 403 and the message Not permitted, error is Not permitted, and the text
            // built at the end is Exception: Not permitted.
            const QString error = saveError(reply.httpStatus, reply.text);
            notify(notifier, isOpen, error, true, 6000);
            failure = error;
            raised = true;
        } else if (said == WriteAnswer::Said::No) {
            // The server's no with status 200, in any of its words: told in its own.
            const QString reason = PostFailure::serverReason(reply);
            // A refusal may come without a reason; saveError() then takes the answer's message or,
            // if there is none, gives Server error: 200.
            const QString error = reason.isEmpty() ? saveError(reply.httpStatus, reply.text) : reason;
            notify(notifier, isOpen, error, true, 6000);
            failure = error;
            raised = true;
        }
    }

    if (failure.isEmpty()) {
        // What the server holds now, not the body sent, is what gets stored, since the server may
        // have kept something else.
        const std::optional<QJsonObject> readBack = co_await fetchUpdatedCompanyInfo(endpoint);
        if (!readBack) {
            // With the dialog closed notify() shows nothing, so the outcome goes through write
            // instead. It is recorded although the read-back failed, because the save itself was
            // accepted.
            if (!open(isOpen))
                write.recorded();
            notify(notifier, isOpen, QStringLiteral("Update succeeded but failed to fetch latest data"), true, 4000);
            result.status = SaveResult::Status::ReadBackFailed;
            co_return result;
        }

        if (context.company) {
            const DbResult stored = co_await context.company->saveCompanyToDatabase(*readBack);
            if (!stored)
                failure = stored.error;
        }
        if (failure.isEmpty()) {
            if (context.auth && open(isOpen))
                context.auth->loadCompanyInfo();
            // A message that is no object becomes an empty record here. Its show_header then reads
            // Not saved, which does not match the Yes or No sent, and the save ends as
            // SavedWithWarning.
            const QJsonObject saved = readBack->value(kMessage).toObject();
            const bool matches = readBackMatches(body, saved);
            if (!open(isOpen))
                write.recorded();
            notify(notifier, isOpen, readBackSummary(body, saved), !matches, 8000);
            if (matches) {
                qCInfo(lcCompanySettings).noquote() << LogSym::Ok << "Company record saved, read back and stored";
            } else {
                qCWarning(lcCompanySettings).noquote()
                    << LogSym::Warn << "Company record stored, but the server did not keep what was sent (show_header"
                    << memberText(body.value(QStringLiteral("show_header"))) << "->"
                    << memberText(saved.value(QStringLiteral("show_header")), QStringLiteral("Not saved")) << ")";
            }
            // A mismatch changes the notification and the status, but the record read back stays
            // stored.
            result.status = matches ? SaveResult::Status::Saved : SaveResult::Status::SavedWithWarning;
            co_return result;
        }
    }

    const QString text = raised ? QStringLiteral("Exception: ") + failure : failure;
    qCWarning(lcCompanySettings).noquote() << LogSym::Error << "Saving the company record failed:" << text;
    if (!open(isOpen))
        write.refused(firstLine(text));
    // Only the first line is shown, while result.error keeps the full text: a refusal with the
    // lines A and B appears as Failed to update: Exception: A.
    notify(notifier, isOpen, QStringLiteral("Failed to update: ") + firstLine(text), true, 5000);
    result.status = SaveResult::Status::Failed;
    result.error = text;
    co_return result;
}

// Asks once, with limit 1000 and offset 0; fetchCustomers() requests no further page.
ApiRequest customersRequest()
{
    ApiRequest r = ApiRequest::get(QString::fromLatin1(kCustomersFunction), CredentialStyle::Basic);
    r.withQuery(QStringLiteral("limit"), QStringLiteral("1000"))
        .withQuery(QStringLiteral("offset"), QStringLiteral("0"))
        .withQuery(QStringLiteral("search"), QString());
    r.contentTypeJson = false;
    r.noCache = true;
    r.pragmaNoCache = true;
    r.timeout = kCustomersTimeout;
    return r;
}

// The client is held by reference and the notifier by pointer across the await, so both must
// outlive the coroutine.
QCoro::Task<CustomerList> fetchCustomers(ApiClient &api, Notifier *notifier, std::function<bool()> isOpen)
{
    CustomerList result;
    ApiRequest req = customersRequest();
    qCInfo(lcCompanySettings).noquote() << LogSym::Start << "Loading customers for the default-customer search";
    const ApiReply reply = co_await api.send(std::move(req));

    QString failure;
    // Has to come before the general status test, which would also catch 417. This case ends as
    // Refused without a notification or error text, so the caller has to act on the status.
    if (reply.answeredWithStatus() && reply.httpStatus == 417) {
        qCWarning(lcCompanySettings).noquote() << LogSym::Warn << "API Secret decryption error in customers fetch";
        result.status = CustomerList::Status::Refused;
        co_return result;
    }
    if (reply.answeredWithStatus()) {
        failure = QStringLiteral("Exception: Failed to load customers: %1").arg(reply.httpStatus);
    } else if (!reply.ok()) {
        failure = reply.errorMessage;
    } else if (!reply.message().isArray()) {
        failure = QStringLiteral("The customer list is not a list.");
    }
    // One exit for the three failures above: the text is logged, shown while the dialog is open,
    // and returned in error with an empty customer list.
    if (!failure.isEmpty()) {
        qCWarning(lcCompanySettings).noquote() << LogSym::Error << "Loading customers failed:" << failure;
        notify(notifier, isOpen, QStringLiteral("Error fetching customers: ") + failure, true, 3000);
        result.status = CustomerList::Status::Failed;
        result.error = failure;
        co_return result;
    }

    // The message was found to be a list above, so an empty one is a valid answer: it ends as
    // Loaded with no customers. A row that is not an object is read as an empty object and still
    // adds a record.
    const QJsonArray rows = reply.message().toArray();
    result.customers.reserve(rows.size());
    for (const QJsonValue &row : rows)
        result.customers.append(CustomerRecord::fromJson(row.toObject()));
    result.status = CustomerList::Status::Loaded;
    qCInfo(lcCompanySettings).noquote() << LogSym::Ok << "Loaded" << result.customers.size() << "customer(s)";
    co_return result;
}

} // namespace CompanySettings
