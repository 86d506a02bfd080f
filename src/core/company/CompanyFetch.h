#pragma once

#include "core/api/ApiClient.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <optional>
#include <qcorotask.h>

class CompanyHolder;
class Notifier;
class SessionInfo;

// Reading the company record from the server (company_info.get_company_info).
namespace CompanyFetch {

inline constexpr const char *kFunction = "company_info.get_company_info";
// A refresh's notices share one toast: its start, then its outcome.
inline constexpr const char *kRefreshWork = "company-refresh";

// The GET of the record for the given address: credentials in the Basic style
// when given, none otherwise (server set-up, before any session exists).
ApiRequest request(const QString &baseUrl, const std::optional<ApiCredentials> &credentials,
                   std::chrono::milliseconds timeout);

// The session's credentials when it has any, nothing otherwise.
std::optional<ApiCredentials> sessionCredentials(const SessionInfo &session);

} // namespace CompanyFetch

struct CompanyRefreshResult
{
    enum class Status {
        Refreshed,   // fetched, stored and published
        NoRecord,    // HTTP 200 without `message`: nothing stored
        ServerError, // a status other than 200: nothing stored
        Failed,      // time-out, connection, decoding or storage error
    };
    Status status = Status::Failed;
    int httpStatus = 0;
    QString error; // the failure's text (Failed only)

    bool refreshed() const { return status == Status::Refreshed; }
    // Only these are passed on to the caller as a failure.
    bool failed() const { return status == Status::Failed; }
};

// The whole answer when the server answered 200 with a JSON object that has a
// `message` member; nothing on any other answer or error. Never fails. Used by
// the server set-up (no credentials) and the sign-in (the new credentials).
QCoro::Task<std::optional<QJsonObject>> fetchCompanyInfo(ApiClient &api, QString baseUrl,
                                                         std::optional<ApiCredentials> credentials,
                                                         std::chrono::milliseconds timeout = std::chrono::seconds(15));

// Fetches the record, stores it (which reloads currentCompany) and reports the
// outcome as a notification while `context` still exists. Credentials: the
// session's in the Basic style when a session exists, none otherwise.
QCoro::Task<CompanyRefreshResult> refreshCompanyInfoFromApi(ApiClient &api, CompanyHolder &company, Notifier *notifier,
                                                            QString baseUrl, QPointer<QObject> context,
                                                            std::optional<ApiCredentials> credentials);
QCoro::Task<CompanyRefreshResult> refreshCompanyInfoFromApi(ApiClient &api, CompanyHolder &company, Notifier *notifier,
                                                            QString baseUrl, QPointer<QObject> context,
                                                            const SessionInfo &session);
