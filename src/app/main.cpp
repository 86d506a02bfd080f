// Composition root: builds the stores, the services and the window, nothing else.
#include "AppContext.h"
#include "api/ApiClient.h"
#include "app/PlaceholderWindow.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/Logging.h"
#include "platform/Settings.h"
#include "storage/CredentialStore.h"
#include "storage/PreferenceStore.h"

#include <QApplication>
#include <QNetworkAccessManager>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("nuvex_pos"));
    QApplication::setOrganizationName(QStringLiteral("Nuvex"));
    QApplication::setApplicationDisplayName(QStringLiteral("NUVEX POS v6"));
    qCInfo(lcMain).noquote() << LogSym::Start << "Starting NUVEX POS" << POS_VERSION;

    SystemClock clock;
    AppPaths paths;
    PreferenceStore prefs(paths.preferencesFile());
    KeychainCredentialStore credentials;
    Settings settings(&prefs);
    QNetworkAccessManager nam;
    ApiClient api(nam, clock);

    AppContext ctx;
    ctx.clock = &clock;
    ctx.paths = &paths;
    ctx.prefs = &prefs;
    ctx.credentials = &credentials;
    ctx.settings = &settings;
    ctx.api = &api;

    PlaceholderWindow window;
    window.show();
    return app.exec();
}
