#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

struct AppContext;
class QVBoxLayout;
class RootShell;

// The application: maps route names to pages and shows one page at a time,
// each in its own RootShell. Pages are QWidgets built as (AppContext &, QWidget *)
// with a signal navigateTo(const QString &route); on that signal the page and
// its shell are replaced by the route's new page.
class MyApp : public QWidget
{
    Q_OBJECT
public:
    using Navigate = std::function<void(const QString &route)>;
    using PageFactory = std::function<QWidget *(AppContext &ctx, QWidget *parent)>;
    // Builds the title bar of one shell; `navigate` replaces the current page
    // (the bar's sign-out goes to "/login" through it).
    using TitleBarFactory = std::function<QWidget *(AppContext &ctx, const Navigate &navigate, QWidget *parent)>;

    explicit MyApp(AppContext &ctx, QWidget *parent = nullptr);
    ~MyApp() override;

    static constexpr const char *kTitle = "NUVEX POS v6";
    static constexpr const char *kInitialRoute = "/";

    // "/", "/login" and "/home"; any other name stands for "/".
    static QString routeFor(const QString &name);

    // Without a factory the shells have no title bar.
    void setTitleBarFactory(TitleBarFactory factory) { m_titleBarFactory = std::move(factory); }
    // Replaces the page of one route of the table.
    void setPageFactory(const QString &route, PageFactory factory);

    // Shows the initial route.
    void start() { navigateTo(QString::fromLatin1(kInitialRoute)); }

    QString currentRoute() const { return m_route; }
    RootShell *currentShell() const { return m_shell; }
    QWidget *currentPage() const;

public Q_SLOTS:
    // Replaces the current page (and its shell and title bar) with the route's page.
    void navigateTo(const QString &route);

Q_SIGNALS:
    // After the page of `route` (already mapped by routeFor) is in place.
    void routeChanged(const QString &route);

private Q_SLOTS:
    void onPageNavigate(const QString &route);

private:
    RootShell *onGenerateRoute(const QString &name);

    AppContext &m_ctx;
    QVBoxLayout *m_layout;
    QHash<QString, PageFactory> m_pages;
    TitleBarFactory m_titleBarFactory;
    QPointer<RootShell> m_shell;
    QString m_route;
};
