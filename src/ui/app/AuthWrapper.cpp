/*
 * Checks the stored session once and then asks for the next page through navigateTo. The first
 * showEvent queues checkAuthAndNavigate, which waits for the session check and chooses "/home" or
 * "/login". For a signed-in user it also starts a refresh of the customer balances, which nobody
 * waits for. The page can be hidden or deleted during the wait, so its members are touched
 * afterwards only while it is still shown.
 */
#include "ui/app/AuthWrapper.h"

#include "core/AppContext.h"
#include "core/customers/CustomerDataService.h"
#include "core/platform/Logging.h"
#include "core/session/AuthProvider.h"
#include "ui/widgets/BusySpinner.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>

namespace {

// The balance refresh runs on after the start page has gone, so it holds
// nothing of the page.
QCoro::Task<> refreshCustomerBalances(CustomerDataService *customers, const AuthProvider *provider)
{
    qCInfo(lcAuth).noquote() << LogSym::Start << "Refreshing customer balances";
    // The task is not awaited, so a failure has to end here; it would not reach the caller's own
    // catch.
    try {
        co_await customers->fetchCustomerBalances(*provider);
        qCInfo(lcAuth).noquote() << LogSym::Ok << "Customer balances refreshed:" << customers->customers().size()
                                 << "customers";
    } catch (const std::exception &e) {
        qCWarning(lcAuth).noquote() << LogSym::Error << "Customer balance refresh failed:" << e.what();
    }
}

} // namespace

AuthWrapper::AuthWrapper(AppContext &ctx, QWidget *parent)
    : QWidget(parent)
    , m_ctx(ctx)
{
    setObjectName(QStringLiteral("AuthWrapper"));
    auto *layout = new QVBoxLayout(this);
    layout->addStretch(1);
    layout->addWidget(new BusySpinner(40, QColor(), this), 0, Qt::AlignCenter);
    layout->addStretch(1);
}

void AuthWrapper::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget can be shown more than once; the session is checked for the first time only.
    if (m_started)
        return;
    m_started = true;
    // After the first frame has been drawn.
    QTimer::singleShot(0, this, [this] { checkAuthAndNavigate(); });
}

void AuthWrapper::fetchCustomerBalances(AuthProvider &provider)
{
    // The returned task is dropped on purpose: the refresh runs on by itself and does not hold up
    // the navigation. Both objects must outlive it.
    refreshCustomerBalances(&m_ctx.customers, &provider);
}

QCoro::Task<> AuthWrapper::checkAuthAndNavigate()
{
    // Becomes null when the page is deleted while the coroutine is suspended, which a plain this
    // could not tell.
    QPointer<AuthWrapper> self(this);
    const auto stillShown = [&self] { return self && self->isVisible(); };
    qCInfo(lcAuth).noquote() << LogSym::Start << "Checking the stored session";
    m_checking = true;
    QString target = QStringLiteral("/login");
    try {
        AuthProvider *auth = &m_ctx.auth;
        if (!auth)
            throw std::runtime_error("no session object");
        co_await auth->checkLoginState();
        if (!stillShown())
            co_return;

        // A stored login without a server address is not enough for "/home".
        if (auth->isBaseUrlConfigured() && auth->isLoggedIn()) {
            fetchCustomerBalances(*auth);
            // The session check has already asked for the user list when none
            // was cached: a server that never answers is waited for once.
            qCInfo(lcAuth).noquote() << LogSym::Info << auth->cachedUsers().size() << "users";
            target = QStringLiteral("/home");
        } else {
            qCInfo(lcAuth).noquote() << LogSym::Info
                                     << (auth->isBaseUrlConfigured() ? "Not logged in; showing sign-in"
                                                                     : "No server address; showing sign-in");
        }
    } catch (const std::exception &e) {
        qCWarning(lcAuth).noquote() << LogSym::Error << "Session check failed:" << e.what();
        target = QStringLiteral("/login");
    }
    // Asked again because an exception from the session check skips the test after the wait.
    if (!stillShown())
        co_return;
    m_checking = false;
    Q_EMIT navigateTo(target);
}
