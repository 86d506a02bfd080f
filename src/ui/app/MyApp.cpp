#include "ui/app/MyApp.h"

#include "ui/app/AuthWrapper.h"
#include "ui/app/RootShell.h"
#include "ui/login/LoginScreen.h"
#include "core/platform/Logging.h"
#include "ui/pos/SupermarketPOS.h"
#include "ui/style/AppStyle.h"
#include "ui/widgets/WheelGuard.h"

#include <QApplication>
#include <QVBoxLayout>

namespace {
const QString kRouteStart = QStringLiteral("/");
const QString kRouteLogin = QStringLiteral("/login");
const QString kRouteHome = QStringLiteral("/home");
} // namespace

MyApp::MyApp(AppContext &ctx, QWidget *parent)
    : QWidget(parent)
    , m_ctx(ctx)
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("MyApp"));
    // The one application style sheet and wheel guard, for every window of the program.
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance())) {
        AppStyle::install(*app);
        WheelGuard::install(*app);
    }
    // Blue primary colour (selection, progress) on a light-grey page.
    setPalette(AppStyle::pagePalette(palette()));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_pages.insert(kRouteStart, [](AppContext &c, QWidget *p) -> QWidget * { return new AuthWrapper(c, p); });
    m_pages.insert(kRouteLogin, [](AppContext &c, QWidget *p) -> QWidget * { return new LoginScreen(c, p); });
    m_pages.insert(kRouteHome, [](AppContext &c, QWidget *p) -> QWidget * { return new SupermarketPOS(c, p); });
}

MyApp::~MyApp() = default;

QString MyApp::routeFor(const QString &name)
{
    if (name == kRouteLogin || name == kRouteHome)
        return name;
    return kRouteStart;
}

void MyApp::setPageFactory(const QString &route, PageFactory factory)
{
    m_pages.insert(routeFor(route), std::move(factory));
}

QWidget *MyApp::currentPage() const
{
    return m_shell ? m_shell->page() : nullptr;
}

RootShell *MyApp::onGenerateRoute(const QString &name)
{
    const QString route = routeFor(name);
    QWidget *page = m_pages.value(route)(m_ctx, nullptr);
    auto *shell = new RootShell(page, this);
    if (RootShell::isDesktop() && m_titleBarFactory) {
        QPointer<RootShell> guard(shell);
        QPointer<MyApp> self(this);
        // Only the bar of the page on screen may change the page.
        const Navigate navigate = [self, guard](const QString &to) {
            if (self && guard && self->m_shell == guard)
                self->navigateTo(to);
        };
        shell->setTitleBar(m_titleBarFactory(m_ctx, navigate, shell));
    }
    if (page->metaObject()->indexOfSignal("navigateTo(QString)") >= 0)
        connect(page, SIGNAL(navigateTo(QString)), this, SLOT(onPageNavigate(QString)));
    return shell;
}

void MyApp::onPageNavigate(const QString &route)
{
    // A page that has already been replaced no longer decides where to go.
    if (!m_shell || sender() != m_shell->page())
        return;
    navigateTo(route);
}

void MyApp::navigateTo(const QString &route)
{
    const QString target = routeFor(route);
    qCInfo(lcMain).noquote() << LogSym::Info << "Route" << route << "->" << target;
    RootShell *old = m_shell;
    if (old) {
        // Disposed with its page and its title bar; work still pending on the
        // old page sees itself hidden and stops.
        old->hide();
        m_layout->removeWidget(old);
        old->deleteLater();
    }
    m_route = target;
    m_shell = onGenerateRoute(target);
    m_layout->addWidget(m_shell);
    m_shell->show();
    Q_EMIT routeChanged(target);
}
