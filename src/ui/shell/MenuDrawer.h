#pragma once

#include "ui/inventory/StockLedgerDialog.h"
#include "core/shell/MenuEntries.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <qcorotask.h>

struct AppContext;
class QAbstractButton;
class QScrollArea;
class QVariantAnimation;
class QVBoxLayout;

// The selling page's side menu: a 410 px sheet that slides in from the left
// over the page, with the company header (refresh), the user's profile, the
// main entries, the system entries for administrators and managers, "Sign Out"
// and a status footer. It redraws whenever the session or the company record
// changes. A tap on the dimmed page or Escape closes it.
//
// The page opens it with MenuDrawer::open(page, ctx, pendingCount, actions);
// the actions are the page's and close the menu themselves (closeMenu()).
class MenuDrawer : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 410;

    struct Actions
    {
        std::function<void()> onPosDashboard;
        std::function<void()> onSalesReport;
        std::function<void()> onExpenses;
        std::function<void()> onLogout;
    };

    // The screens the system entries open; defaults() opens the real ones.
    struct Openers
    {
        std::function<QCoro::Task<>(QString, QWidget *, AppContext &, std::function<void()>)> managementDashboard;
        std::function<QCoro::Task<>(QString, QWidget *, AppContext &)> inventory;
        std::function<QCoro::Task<>(QString, QWidget *, AppContext &, StockLedgerOptions)> stockLedger;
        std::function<QCoro::Task<>(QString, QWidget *, AppContext &, std::function<void()>)> companySettings;

        static Openers defaults();
    };

    // Covers `page` (as its sibling) and slides the sheet in.
    MenuDrawer(AppContext &ctx, int pendingCount, Actions actions, QWidget *page);
    ~MenuDrawer() override;

    static MenuDrawer *open(QWidget *page, AppContext &ctx, int pendingCount, Actions actions);

    // The offline-queue length shown on "Sales Report".
    void setPendingCount(int pendingCount);
    int pendingCount() const { return m_pendingCount; }
    void setOpeners(Openers openers) { m_openers = std::move(openers); }

    // Redraws from the session and the company record (coalesced, deferred).
    void scheduleRedraw();

    // Slides the sheet out, then emits closed() and deletes itself.
    void closeMenu();
    bool isClosing() const { return m_closing; }

    // What the menu shows now.
    QWidget *panel() const { return m_panel; }
    QStringList entryLabels() const; // main, system and "Sign Out", in order
    QAbstractButton *entry(const QString &label) const;
    QString badgeOf(const QString &label) const;
    bool hasSystemSection() const;
    MenuEntries::MenuView currentView() const { return m_view; }
    QString headerRoleText() const { return m_headerRole; }
    QString profileRoleText() const { return m_profileRole; }
    QString footerText() const;
    QAbstractButton *refreshButton() const;

Q_SIGNALS:
    void closed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void redraw();
    QWidget *buildHeader(QWidget *parent);
    QWidget *buildUserProfile(QWidget *parent);
    QWidget *buildNavigationSection(QWidget *parent);
    QWidget *buildSystemSection(QWidget *parent);
    QWidget *buildLogoutSection(QWidget *parent);
    QWidget *buildStatusFooter(QWidget *parent);
    void setProgress(qreal progress);
    void followPage();

    QCoro::Task<> refreshCompanyData();
    QCoro::Task<> openSystemEntry(MenuEntryId id);

    AppContext &m_ctx;
    int m_pendingCount;
    Actions m_actions;
    Openers m_openers;
    QPointer<QWidget> m_page;

    QWidget *m_panel;
    QVBoxLayout *m_panelLayout;
    QWidget *m_body = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVariantAnimation *m_slide;
    qreal m_progress = 0;
    bool m_closing = false;
    bool m_redrawScheduled = false;

    MenuEntries::MenuView m_view;
    UserRole m_role = UserRole::TeamMember;
    QString m_headerRole;
    QString m_profileRole;
};
