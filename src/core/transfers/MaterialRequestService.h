#pragma once

#include "core/api/ApiClient.h"
#include "core/api/CallTimeouts.h"
#include "core/transfers/MaterialRequest.h"

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <qcorotask.h>

class ItemFetchService;

// A warehouse that can give stock for an approval: a real warehouse (not a
// group) of the server's list.
struct MaterialRequestWarehouse
{
    QString name;  // sent back as source_warehouse
    QString label; // warehouse_name, else name
    QJsonObject row; // the server's object as it came

    // Keeps the rows whose `is_group` is the number 0, in the server's order.
    static QList<MaterialRequestWarehouse> stockHolding(const QJsonArray &rows);
};

// The outcome of a call: on failure `errorText` is what follows the screen's
// prefix ("Exception: " and a message for the call's own failures, the
// transport's description otherwise).
struct MaterialRequestFetch
{
    bool ok = false;
    QList<MaterialRequest> requests;
    QString errorText; // for the log
    QString reason;    // why, in plain words for the screen
};

struct MaterialRequestWarehouseFetch
{
    bool ok = false;
    QList<MaterialRequestWarehouse> warehouses;
    QString errorText;
};

struct MaterialRequestOutcome
{
    bool ok = false;
    QString errorText;
    bool mayBeRecorded = false; // no answer came (a time-out, a lost connection) after the post went out
};

// The material-request calls of the server at the address the opener gave,
// with the session's credentials in the token style; reads give up after 30 s,
// the approval and the stop after 120 s (saying they may have been recorded). A value:
// each call keeps what it needs, so a screen may go away while one runs. An
// approval the server made (or may have made, when no answer came) moved stock:
// the catalogue given is marked out of date, also when the screen has gone.
class MaterialRequestService
{
public:
    static constexpr const char *kListFunction = "stock_transfers.material_request.get_material_requests";
    static constexpr const char *kApproveFunction =
        "stock_transfers.material_transfer.create_material_transfer_from_request";
    static constexpr const char *kStopFunction = "stock.material_transfer.stop_material_request";


    MaterialRequestService(ApiClient &api, const ApiSession &session, QString baseUrl,
                           ItemFetchService *catalogue = nullptr);

    void setTimeouts(CallTimeouts::Limits limits) { m_timeouts = limits; }

    const QString &baseUrl() const { return m_baseUrl; }

    // The requests of a day range; `now` dates records that carry no date.
    QCoro::Task<MaterialRequestFetch> fetchMaterialRequests(QDate from, QDate to, QDateTime now) const;
    QCoro::Task<MaterialRequestWarehouseFetch> fetchWarehouses() const;
    // Success is status 200 with message.status exactly "success".
    QCoro::Task<MaterialRequestOutcome> approveRequest(QJsonObject body) const;
    QCoro::Task<MaterialRequestOutcome> stopRequest(QString materialRequestName) const;

private:
    ApiRequest prepared(ApiRequest req, std::chrono::milliseconds timeout) const;

    ApiClient *m_api;
    const ApiSession *m_session;
    QString m_baseUrl;
    QPointer<ItemFetchService> m_catalogue;
    CallTimeouts::Limits m_timeouts;
};
