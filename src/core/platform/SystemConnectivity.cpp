/*
 * Reports reachability from Qt's process-wide QNetworkInformation instance. The constructor finds
 * or loads a backend once and forwards its changes as connectionChanged, while hasConnection()
 * asks the instance for the current state. Both use the same test: everything but Disconnected
 * counts as connected, including Unknown, Local and Site.
 */
#include "core/platform/SystemConnectivity.h"

#include "core/platform/Logging.h"

#include <QNetworkInformation>

SystemConnectivity::SystemConnectivity(QObject *parent)
    : Connectivity(parent)
{
    QNetworkInformation *info = QNetworkInformation::instance();
    // Loading is tried only while no instance exists: first a backend that can report
    // reachability, then the platform's default.
    if (!info && QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        info = QNetworkInformation::instance();
    if (!info && QNetworkInformation::loadDefaultBackend())
        info = QNetworkInformation::instance();
    if (!info) {
        qCWarning(lcMain).noquote() << LogSym::Warn << "No connectivity monitor available; assuming online";
        return;
    }
    m_hasBackend = true;
    qCInfo(lcMain).noquote() << LogSym::Ok << "Connectivity monitor:" << info->backendName();
    connect(info, &QNetworkInformation::reachabilityChanged, this,
            [this](QNetworkInformation::Reachability r) {
                Q_EMIT connectionChanged(r != QNetworkInformation::Reachability::Disconnected);
            });
}

bool SystemConnectivity::hasConnection() const
{
    if (!m_hasBackend)
        return true;
    // Fetched anew instead of kept, since the instance belongs to Qt and may be gone during
    // shutdown; null then counts as connected.
    const QNetworkInformation *info = QNetworkInformation::instance();
    return !info || info->reachability() != QNetworkInformation::Reachability::Disconnected;
}
