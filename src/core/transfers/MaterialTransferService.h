#pragma once

#include "core/api/ApiClient.h"
#include "core/api/CallTimeouts.h"
#include "core/transfers/MaterialTransfer.h"

#include <QDate>
#include <QList>
#include <QString>
#include <qcorotask.h>

// The outcome of a download: on failure `errorText` is what follows the
// screen's prefix ("Exception: " and a message for the call's own failures,
// the transport's or the reader's description otherwise).
struct MaterialTransferFetch
{
    bool ok = false;
    QList<MaterialTransfer> transfers;
    QString errorText; // for the log
    QString reason;    // why, in plain words for the screen
};

// The stock transfers of a day range from the server at the address the
// opener gave, with the session's credentials in the token style; the list
// gives up after 30 s. A value: a call keeps what it needs, so a screen may go away
// while one runs.
class MaterialTransferService
{
public:
    static constexpr const char *kListFunction = "stock_transfers.material_transfer.get_material_transfers";

    MaterialTransferService(ApiClient &api, const ApiSession &session, QString baseUrl);

    const QString &baseUrl() const { return m_baseUrl; }
    void setReadTimeout(std::chrono::milliseconds timeout) { m_readTimeout = timeout; }

    // Only the calendar days are sent; `now` dates records without a date.
    QCoro::Task<MaterialTransferFetch> fetchMaterialTransfers(QDate from, QDate to, QDateTime now) const;

private:
    ApiClient *m_api;
    const ApiSession *m_session;
    QString m_baseUrl;
    std::chrono::milliseconds m_readTimeout = CallTimeouts::kRead;
};
