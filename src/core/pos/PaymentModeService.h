#pragma once

#include "core/api/ApiClient.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <chrono>
#include <qcorotask.h>

class SessionInfo;

// The modes of payment the checkout offers (`payment_entry.mode_of_payment`).
// A failure falls back, silently, to Cash, Bank Transfer and Mobile Money
// while there is no list yet; a list in use stays until a good answer
// replaces it.
class PaymentModeService : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kTimeout{30};

    explicit PaymentModeService(ApiClient *api, QObject *parent = nullptr);

    static ApiRequest paymentModesRequest(const SessionInfo &session);
    static QList<QJsonObject> fallbackPaymentModes();

    // Empty until the first load has ended.
    const QList<QJsonObject> &paymentModes() const { return m_paymentModes; }
    // The server's list is in use (not the built-in one).
    bool isServerList() const { return m_fromServer; }

    // True when the server answered with its list; after a failure the
    // modes in use stay (the built-in ones when there were none).
    QCoro::Task<bool> fetchPaymentModes(const SessionInfo &session);

Q_SIGNALS:
    void paymentModesChanged();

private:
    ApiClient *m_api; // none: nothing to load from
    QList<QJsonObject> m_paymentModes;
    bool m_fromServer = false;
};
