/*
 * Passes events of the queue, the session and the notices on to the services that follow them;
 * connect is meant to run once, as a second call would connect the sign-out clearing twice.
 */
#include "core/ServiceLinks.h"

#include "core/AppContext.h"
#include "core/catalogue/ItemFetchService.h"
#include "core/platform/Notifier.h"
#include "core/pos/PendingQueue.h"
#include "core/pos/SaleFollowUps.h"
#include "core/session/AuthProvider.h"

namespace ServiceLinks {

void connect(AppContext &app)
{
    SaleFollowUps::connect(app.pendingQueue.invoices(), app.items, app.customers, app.sales);
    ItemFetchService *items = &app.items;
    // With `items` as the context object, the connection ends when that service is destroyed.
    QObject::connect(&app.auth, &AuthProvider::signedOut, items,
                     [items](const QString &userKey) { items->clearCacheForUser(userKey); });
    keepUntilClosed(app.notifier.untilClosed(), app.prefs, app.auth);
}

void keepUntilClosed(ClosableNotices &notices, PreferenceStore &store, AuthProvider &auth)
{
    notices.keepIn(&store);
    const auto follow = [&notices, &auth] { notices.setUser(auth.isLoggedIn() ? auth.userKey() : QString()); };
    QObject::connect(&auth, &AuthProvider::changed, &notices, follow);
    // Run once by hand, because a user who is already signed in sends no `changed`.
    follow();
}

} // namespace ServiceLinks
