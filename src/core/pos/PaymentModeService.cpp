#include "core/pos/PaymentModeService.h"

#include "core/platform/Logging.h"
#include "core/session/SessionInfo.h"

#include <QJsonArray>
#include <QPointer>

PaymentModeService::PaymentModeService(ApiClient *api, QObject *parent)
    : QObject(parent)
    , m_api(api)
{
}

ApiRequest PaymentModeService::paymentModesRequest(const SessionInfo &session)
{
    ApiRequest request = ApiRequest::get(QStringLiteral("payment_entry.mode_of_payment"), CredentialStyle::Basic);
    request.contentTypeJson = false;
    request.timeout = kTimeout;
    request.baseUrl = session.apiBaseUrl();
    request.credentials = session.apiCredentials();
    return request;
}

QList<QJsonObject> PaymentModeService::fallbackPaymentModes()
{
    QList<QJsonObject> modes;
    for (const char *name : {"Cash", "Bank Transfer", "Mobile Money"}) {
        QJsonObject mode;
        mode.insert(QStringLiteral("name"), QString::fromLatin1(name));
        modes.append(mode);
    }
    return modes;
}

QCoro::Task<bool> PaymentModeService::fetchPaymentModes(const SessionInfo &session)
{
    QPointer<PaymentModeService> self(this);
    if (!m_api) {
        if (m_paymentModes.isEmpty()) {
            m_paymentModes = fallbackPaymentModes();
            Q_EMIT paymentModesChanged();
        }
        co_return false;
    }
    ApiRequest request = paymentModesRequest(session);
    ApiReply reply = co_await m_api->send(std::move(request));
    if (!self)
        co_return false;

    bool loaded = false;
    if (reply.ok() && reply.message().isArray()) {
        QList<QJsonObject> modes;
        const QJsonArray rows = reply.message().toArray();
        for (const QJsonValue &row : rows)
            if (row.isObject())
                modes.append(row.toObject());
        m_paymentModes = modes;
        m_fromServer = true;
        loaded = true;
        qCInfo(lcPos).noquote() << LogSym::Ok << "Loaded" << modes.size() << "payment modes";
    } else if (reply.answeredWithStatus() && reply.httpStatus == 417) {
        qCWarning(lcPos).noquote() << LogSym::Warn << "API Secret decryption error in payment modes fetch";
    } else {
        const QString error = reply.answeredWithStatus() ? QStringLiteral("Failed to load payment modes")
                              : reply.ok()                        ? QStringLiteral("the payment modes are not a list")
                                                                  : reply.errorMessage;
        qCWarning(lcPos).noquote() << LogSym::Warn << "Error fetching payment modes:" << error;
    }
    if (!loaded) {
        // The modes in use (the server's from an earlier answer, or the
        // built-in ones) stay until a good answer replaces them.
        if (!m_paymentModes.isEmpty())
            co_return false;
        m_paymentModes = fallbackPaymentModes();
    }
    Q_EMIT paymentModesChanged();
    co_return loaded;
}
