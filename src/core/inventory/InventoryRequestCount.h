#pragma once

#include "core/api/ApiClient.h"
#include "core/api/CallTimeouts.h"

#include <QDate>
#include <QJsonDocument>
#include <QString>
#include <qcorotask.h>

// The inventory's count of the material requests still pending on one day.
namespace InventoryRequestCount {

inline constexpr const char *kFunction = "stock_transfers.material_request.get_material_requests";

struct Parsed
{
    bool ok = false;
    int count = 0;
    QString error;
};

// The rows of message.data whose status, lower-cased, is "pending" and whose
// transaction_date starts with `day` ("yyyy-MM-dd"). A missing message or data
// counts as empty; any other shape is an error.
Parsed countPendingOn(const QJsonDocument &answer, const QString &day);

// The badge of "View Requests": none for 0 (or less), the number up to 99, then "99+".
QString badgeText(int count);

// Asks the server at `baseUrl` (token-style credentials, given up after
// `timeout`) and answers the count; never fails: anything but a usable answer
// (a silent server included) gives 0.
QCoro::Task<int> getMaterialRequestCountForDate(ApiClient &api, QString baseUrl, ApiCredentials credentials, QDate date,
                                                std::chrono::milliseconds timeout = CallTimeouts::kRead);

} // namespace InventoryRequestCount
