#include "core/platform/InternetProbe.h"

#include "core/platform/Logging.h"
#include "core/storage/Settings.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QObject>
#include <memory>
#include <qcorosignal.h>

namespace {

// Carries the look-up's answer as a signal the probe can wait on with a limit.
class LookupAnswer : public QObject
{
    Q_OBJECT
public:
    void deliver(const QByteArray &address) { Q_EMIT answered(address); }
Q_SIGNALS:
    void answered(const QByteArray &firstAddress);
};

QByteArray firstAddressBytes(const QHostInfo &info)
{
    if (info.error() != QHostInfo::NoError || info.addresses().isEmpty())
        return {};
    const QHostAddress a = info.addresses().first();
    if (a.protocol() == QAbstractSocket::IPv4Protocol) {
        const quint32 v4 = a.toIPv4Address();
        QByteArray out(4, '\0');
        for (int i = 0; i < 4; ++i)
            out[i] = static_cast<char>((v4 >> (24 - 8 * i)) & 0xff);
        return out;
    }
    if (a.protocol() == QAbstractSocket::IPv6Protocol) {
        const Q_IPV6ADDR v6 = a.toIPv6Address();
        return QByteArray(reinterpret_cast<const char *>(v6.c), 16);
    }
    return {};
}

void systemLookup(const QString &host, std::function<void(QByteArray)> done)
{
    QHostInfo::lookupHost(host, [done = std::move(done)](const QHostInfo &info) { done(firstAddressBytes(info)); });
}

} // namespace

HostLookupProbe::HostLookupProbe(const Settings &settings, std::chrono::milliseconds timeout)
    : HostLookupProbe(settings, timeout, &systemLookup)
{
}

HostLookupProbe::HostLookupProbe(const Settings &settings, std::chrono::milliseconds timeout, Lookup lookup)
    : m_settings(settings)
    , m_timeout(timeout)
    , m_lookup(std::move(lookup))
{
}

QCoro::Task<bool> HostLookupProbe::checkInternetConnection()
{
    const QString host = m_settings.probeHost();
    // A late answer (after the limit) finds the state gone; an answer given at
    // once, before the wait starts, is kept in the state.
    struct State
    {
        LookupAnswer signal;
        std::optional<QByteArray> address;
    };
    auto state = std::make_shared<State>();
    std::weak_ptr<State> weak = state;
    m_lookup(host, [weak](QByteArray address) {
        if (auto s = weak.lock()) {
            s->address = address;
            s->signal.deliver(address);
        }
    });
    std::optional<QByteArray> address = state->address;
    if (!address)
        address = co_await qCoro(&state->signal, &LookupAnswer::answered, m_timeout);
    if (!address) {
        qCWarning(lcInvoice).noquote() << LogSym::Warn << "Internet probe: no answer for" << host << "in time";
        co_return false;
    }
    const bool online = !address->isEmpty();
    if (!online)
        qCInfo(lcInvoice).noquote() << LogSym::Warn << "Internet probe:" << host << "could not be resolved";
    co_return online;
}

#include "HostLookupProbe.moc"
