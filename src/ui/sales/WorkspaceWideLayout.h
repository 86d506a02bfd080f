#pragma once

#include "ui/sales/WorkspaceWidgets.h"

#include <QMap>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class WorkspaceStatusSection;

// The eight figures of the statistics card, in their order.
struct WorkspaceStatFigures
{
    double totalSales = 0.0;
    double totalReturns = 0.0;
    double netSales = 0.0;
    double paidSales = 0.0;
    double creditSales = 0.0;
    double payments = 0.0;
    double expenses = 0.0;
    double netBalance = 0.0;

    void add(const UserSummary &s);
    // The wide card's scope: an administrator's team every user, a manager's
    // team their cost centre, the own view the signed-in user (none: zeros).
    static WorkspaceStatFigures wide(const SalesWorkspace &ws);
};

// The wide layout of the sales workspace (at least 800 wide): a left panel
// with the header, search, statistics, date range, excess cash, status
// filter and actions, and the record list or the team content at the right.
class WorkspaceWideLayout : public WorkspaceLayout
{
    Q_OBJECT
public:
    WorkspaceWideLayout(SalesWorkspace &ws, const Clock &clock, QWidget *parent = nullptr);
    void redraw() override;

    WorkspaceSearchBar *searchBar() const { return m_search; }
    WorkspaceStatusSection *statusSection() const { return m_status; }
    WorkspaceViewToggle *viewToggle() const { return m_toggle; }
    WorkspaceOwnList *ownList() const { return m_ownList; }
    QWidget *teamContent() const { return m_team; }
    QString statText(const QString &label) const;
    QLabel *titleLabel() const { return m_title; }
    QLabel *contentTitle() const { return m_contentTitle; }
    QLabel *contentLine() const { return m_contentLine; }
    QPushButton *dateRangeButton() const { return m_dateRange; }
    QPushButton *quickRangeButton(const QString &label) const;
    QPushButton *excessCashButton() const { return m_excessCash; }

private:
    QWidget *buildLeftPanel();
    QWidget *buildHeader(QWidget *parent);
    QWidget *buildStatsCard(QWidget *parent);
    QWidget *buildDateFilter(QWidget *parent);
    QWidget *buildExcessCashButton(QWidget *parent);
    QWidget *buildRightPanel();
    void redrawHeader();
    void redrawStats();
    void redrawContentHeader();

    QLabel *m_headerIcon = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    WorkspaceViewToggle *m_toggle = nullptr;
    WorkspaceSearchBar *m_search = nullptr;
    QMap<QString, QLabel *> m_stats;
    QPushButton *m_dateRange = nullptr;
    QList<QPushButton *> m_quick;
    QPushButton *m_excessCash = nullptr;
    QLabel *m_excessCount = nullptr;
    WorkspaceStatusSection *m_status = nullptr;
    QLabel *m_contentTitle = nullptr;
    QLabel *m_contentLine = nullptr;
    QStackedWidget *m_content = nullptr;
    WorkspaceOwnList *m_ownList = nullptr;
    QWidget *m_team = nullptr;
};
