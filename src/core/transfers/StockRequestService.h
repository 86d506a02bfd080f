#pragma once

#include "core/api/ApiClient.h"
#include "core/transfers/MaterialRequestService.h"
#include "core/transfers/StockRequestRows.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <chrono>
#include <qcorotask.h>

// What the user is told after a post: the text, its style and how long it stays.
struct StockPostOutcome
{
    bool ok = false;
    QString text;
    int durationMs = 4000;
    QString document;           // ok: the request or transfer the server names (message.name), if any
    bool mayBeRecorded = false; // no answer came (a time-out, a lost connection) after the post went out
};

// The request form's body: the valid rows and the user's cost centre (null
// when none).
QJsonObject materialRequestBody(const QList<MaterialRequestItem> &rows, const QString &costCenter);
// The transfer form's body: both warehouses, the source's mapped cost centre
// on the transfer and on every line, the posting date and the valid rows.
QJsonObject materialTransferBody(const QList<MaterialTransferItem> &rows, const QString &sourceWarehouse,
                                 const QString &targetWarehouse, const QString &costCenter,
                                 const QString &postingDate);

// A transfer in the cashier's words, naming what it moves as the form holds
// it: "Transfer of 2 Box of A1 and 5 Nos of B2 from Stores to Shop". Past
// three items the rest are counted ("and 4 more items").
QString transferWhat(const QList<MaterialTransferItem> &rows, const QString &sourceWarehouse,
                     const QString &targetWarehouse);

// The warehouse rules of the transfer form.
namespace TransferWarehouses {
// The cost centre mapped to a warehouse: its non-empty custom_cost_center,
// else the name itself (also when no warehouse has that name).
QString costCenterOf(const QList<MaterialRequestWarehouse> &warehouses, const QString &name);
// A chooser's options: every warehouse but the one chosen in the other chooser.
QList<MaterialRequestWarehouse> optionsExcluding(const QList<MaterialRequestWarehouse> &warehouses,
                                                 const QString &chosenInOther);
// "Cost Center: X", or "Cost Center: No mapping" when the member is absent.
QString optionCostCenterText(const MaterialRequestWarehouse &w);
} // namespace TransferWarehouses

// Reading the servers' answers into what the forms show.
namespace StockPostAnswer {
// The request form: "Material Request created successfully!" or the text
// that follows "Error: ".
StockPostOutcome request(const ApiReply &reply);
// The transfer form: the success text, the failure text (8 s) or "Error: ..." (5 s).
StockPostOutcome transfer(const ApiReply &reply);
// The first message of a `_server_messages` text; empty when none can be read.
QString firstServerMessage(const QJsonValue &serverMessages);
// A transport failure in the cashier's words. Where the post may have been
// recorded (no answer of the server's own was read: none, a gateway's page,
// or one that cannot be read whole) it says so first, naming the `what` ("transfer")
// and the list `where` to look, and then why.
QString transportFailure(const ApiReply &reply, const QString &what, const QString &where);
} // namespace StockPostAnswer

class ItemFetchService;

// The calls of the two forms, to the server address the opener gave. Reads
// wait 30 s, posts 120 s. A value: a call keeps what it needs. A transfer that
// the server made (or may have made, when no answer came) moved stock: the
// catalogue given is marked out of date, also when the form has closed.
class StockRequestService
{
public:
    static constexpr const char *kCreateRequestFunction = "stock_transfers.material_request.create_material_request";
    static constexpr const char *kCreateTransferFunction = "stock_transfers.material_transfer.create_material_transfer";
    static constexpr std::chrono::milliseconds kReadTimeout{30000};
    static constexpr std::chrono::milliseconds kPostTimeout{120000};

    StockRequestService(ApiClient &api, const ApiSession &session, QString baseUrl,
                        ItemFetchService *catalogue = nullptr);

    const QString &baseUrl() const { return m_baseUrl; }
    void setTimeouts(std::chrono::milliseconds read, std::chrono::milliseconds post);

    QCoro::Task<StockPostOutcome> createMaterialRequest(QJsonObject body) const;
    QCoro::Task<StockPostOutcome> createMaterialTransfer(QJsonObject body) const;
    QCoro::Task<MaterialRequestWarehouseFetch> fetchWarehouses() const;

private:
    ApiClient *m_api;
    const ApiSession *m_session;
    QString m_baseUrl;
    QPointer<ItemFetchService> m_catalogue;
    std::chrono::milliseconds m_read = kReadTimeout;
    std::chrono::milliseconds m_post = kPostTimeout;
};
