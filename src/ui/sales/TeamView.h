#pragma once

#include "core/sales/SalesRecordListModel.h"

#include <QWidget>

class QLabel;
class ReadFailedView;
class QListView;
class QStackedWidget;
class TeamDelegate;
class TeamRowModel;
class SalesWorkspace;

// The team content of the sales workspace (administrators and managers with
// the team view on): a progress indicator while loading, invoice search
// results across the loaded users, the cost-centre cards ranked by net
// balance, or the user cards. Redraws whenever the workspace changes.
class SalesTeamView : public QWidget
{
    Q_OBJECT
public:
    SalesTeamView(SalesWorkspace &ws, QWidget *parent = nullptr);

    const TeamRowModel &model() const { return *m_model; }
    QListView *listView() const { return m_list; }
    // Redraws at once (changes of the workspace are gathered into one redraw).
    void redraw();

Q_SIGNALS:
    // A tap on an invoice, payment or excess-cash card.
    void recordActivated(const SalesEntry &entry);

private:
    void scheduleRedraw();
    void onRowTapped(int row, const QPoint &pos, const QRect &rowRect);
    void activate(SalesEntry::Kind kind, const SalesRecord &record);

    SalesWorkspace &m_ws;
    TeamRowModel *m_model;
    TeamDelegate *m_delegate;
    QStackedWidget *m_stack;
    QListView *m_list;
    QLabel *m_emptyTitle;
    QLabel *m_emptyMessage;
    ReadFailedView *m_failed = nullptr;
    bool m_redrawPending = false;
};
