#pragma once

#include "core/api/ApiClient.h"
#include "core/company/CompanySettingsForm.h"
#include "core/customers/CustomerRecord.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <qcorotask.h>

class AuthProvider;
class CompanyHolder;
class Notifier;
class SessionInfo;

// Reading, saving and reading back the company record for the company
// settings dialog, and the customer list of its default-customer search. All
// calls go to company_info.get_company_info (customer.get_customer_details for
// the list) in the Basic credential style.
namespace CompanySettings {

inline constexpr std::chrono::seconds kLoadTimeout{10};
inline constexpr std::chrono::seconds kSaveTimeout{15};
inline constexpr std::chrono::seconds kCustomersTimeout{30};
inline constexpr const char *kCustomersFunction = "customer.get_customer_details";

// Where the record lives: the address the dialog was opened for and the
// session's credentials (none when there is no session).
struct Endpoint
{
    ApiClient *api = nullptr;
    QString baseUrl;
    std::optional<ApiCredentials> credentials;

    static Endpoint forSession(ApiClient &api, QString baseUrl, const SessionInfo &session);
};

struct LoadResult
{
    enum class Status {
        Loaded,      // HTTP 200 with a company record in `message`
        NotAccepted, // another status, or no `message`
        Failed,      // time-out, no connection, not JSON, `message` not an object
    };
    Status status = Status::Failed;
    int httpStatus = 0;
    QString error;
    CompanySettingsForm form; // Loaded only

    bool loaded() const { return status == Status::Loaded; }
};

// The load (and what the read-back reads): GET, 10 s. Logs, never notifies.
QCoro::Task<LoadResult> fetchCurrentCompanyInfo(Endpoint endpoint);

// The read-back after a save: the whole answer when accepted (HTTP 200 with a
// `message`), nothing otherwise (logged).
QCoro::Task<std::optional<QJsonObject>> fetchUpdatedCompanyInfo(Endpoint endpoint);

ApiRequest saveRequest(const Endpoint &endpoint, QJsonObject body);

struct SaveContext
{
    CompanyHolder *company = nullptr; // stores the read-back (currentCompany)
    AuthProvider *auth = nullptr;     // loadCompanyInfo() once stored, while open
    Notifier *notifier = nullptr;
    // Whether the dialog is still open: notifications and the session's
    // notice only happen while it is; the record is stored regardless.
    std::function<bool()> isOpen;
};

struct SaveResult
{
    enum class Status {
        Saved,            // stored; the read-back matched what was sent
        SavedWithWarning, // stored; the read-back differs (the server changed something)
        ReadBackFailed,   // the server took it, but it could not be read back: nothing stored
        // Neither the server's yes nor its no came (none, a gateway's page, a
        // 200 page): the change may have been saved. Told once; the record
        // was read back and what the server holds stored.
        MayBeSaved,
        MayBeSavedUnread, // the same, but the read-back failed too: nothing stored
        Failed,           // refused, or storing failed
    };
    Status status = Status::Failed;
    QString error; // Failed: the failure's text

    // The dialog closes (and calls its opener back) after these.
    bool stored() const
    {
        return status == Status::Saved || status == Status::SavedWithWarning || status == Status::MayBeSaved;
    }
};

// The whole save: posts the record (15 s), reports the server's answer, reads
// the record back, stores it, has the session's listeners redraw and reports
// how the read-back compares with what was sent.
QCoro::Task<SaveResult> updateCompanyInfo(Endpoint endpoint, QJsonObject body, SaveContext context);

struct CustomerList
{
    enum class Status {
        Loaded,
        Refused, // HTTP 417: the server could not decrypt the API secret; an empty answer
        Failed,
    };
    Status status = Status::Failed;
    QList<CustomerRecord> customers;
    QString error; // Failed: the text shown after "Error fetching customers: "
};

// The first 1000 customers for the default-customer search (session address
// and credentials; uncached; 30 s). A failure is shown while `isOpen` holds;
// a 417 answer only logs.
ApiRequest customersRequest();
QCoro::Task<CustomerList> fetchCustomers(ApiClient &api, Notifier *notifier, std::function<bool()> isOpen);

} // namespace CompanySettings
