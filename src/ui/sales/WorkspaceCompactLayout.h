#pragma once

#include "ui/sales/WorkspaceWidgets.h"

#include <QMap>

class QLabel;
class QPushButton;
class QStackedWidget;
class ReadFailedView;

// The compact layout's figures: the header's three and the summary tab's eight.
struct WorkspaceCompactFigures
{
    double totalSales = 0.0;
    double totalReturns = 0.0;
    double netSales = 0.0;
    double paidSales = 0.0;
    double creditSales = 0.0;
    double payments = 0.0;
    double expenses = 0.0;
    double netBalance = 0.0;

    // Sales, payments and credit sales of the header.
    static WorkspaceCompactFigures header(const SalesWorkspace &ws);
    // The summary tab, with its fallback to the summary or range totals when
    // sales, payments and expenses are all 0.
    static WorkspaceCompactFigures summary(const SalesWorkspace &ws);
};

// The compact layout of the sales workspace (narrower than 800): a navy
// header with the switch and three figures, the "Invoices" and "Summary"
// tabs, and a bottom navigation between them.
class WorkspaceCompactLayout : public WorkspaceLayout
{
    Q_OBJECT
public:
    WorkspaceCompactLayout(SalesWorkspace &ws, const Clock &clock, QWidget *parent = nullptr);
    void redraw() override;

    WorkspaceSearchBar *searchBar() const { return m_search; }
    WorkspaceViewToggle *viewToggle() const { return m_toggle; }
    WorkspaceOwnList *ownList() const { return m_ownList; }
    QWidget *teamContent() const { return m_team; }
    QPushButton *navButton(int index) const { return m_nav[index]; }
    int shownTab() const;
    QString headerFigure(const QString &caption) const;
    QString summaryValue(const QString &label) const;
    QLabel *titleLabel() const { return m_title; }

private:
    QWidget *buildHeader();
    QWidget *buildInvoicesTab();
    QWidget *buildSummaryTab();
    QWidget *buildBottomNav();

    QLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    WorkspaceViewToggle *m_toggle = nullptr;
    QMap<QString, QLabel *> m_headerFigures;
    QStackedWidget *m_tabs = nullptr;
    QStackedWidget *m_invoices = nullptr;
    QWidget *m_ownPage = nullptr;
    WorkspaceSearchBar *m_search = nullptr;
    WorkspaceOwnList *m_ownList = nullptr;
    QWidget *m_team = nullptr;
    QMap<QString, QLabel *> m_summary;
    QWidget *m_summaryCard = nullptr;
    ReadFailedView *m_summaryFailed = nullptr;
    QPushButton *m_nav[2] = {nullptr, nullptr};
};
