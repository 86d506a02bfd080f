#pragma once

#include "core/api/ApiClient.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <chrono>
#include <qcorotask.h>

class SessionInfo;

// The modes of payment the checkout offers (`payment_entry.mode_of_payment`).
// Every failure falls back, silently, to Cash, Bank Transfer and Mobile Money.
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

    // True when the server's list is in use, false when the fallback is.
    QCoro::Task<bool> fetchPaymentModes(const SessionInfo &session);

Q_SIGNALS:
    void paymentModesChanged();

private:
    ApiClient *m_api; // none: nothing to load from
    QList<QJsonObject> m_paymentModes;
};
