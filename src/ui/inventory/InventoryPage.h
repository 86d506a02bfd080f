/*
 * Declares the page widget and keeps together its state object, its list model and pointers to the
 * parts of the layout that change after they are built. Callers reach the state through state()
 * and the list through listView(), while redraw() and the update methods take no arguments, so
 * what they show has to come from the members. The wish to leave the page goes out through the
 * closeRequested() signal.
 */
#pragma once

#include "ui/inventory/InventoryDialog.h"

#include <QString>
#include <QWidget>

// A bare name is enough for these types because the class holds them by pointer or reference.
// InventoryOpeners is held by value and its nested Opener is named below, so that one needs its
// full definition.
struct AppContext;
class FigureLabel;
class FigureLines;
class InventoryDetailPanel;
class InventoryItemDelegate;
class InventoryListModel;
class InventoryState;
class QLabel;
class LastLoadNote;
class ReadFailedView;
class QLineEdit;
class QListView;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;

// The inventory overview's content: the header with the role-gated actions,
// the left panel with analytics and alert cards, search and the paged item
// list, and the right panel with the selected record's details.
class InventoryPage : public QWidget
{
    Q_OBJECT
public:
    InventoryPage(QString baseUrl, AppContext &app, InventoryOpeners openers, QWidget *parent = nullptr);
    ~InventoryPage() override;

    InventoryState &state() const { return *m_state; }
    QListView *listView() const { return m_list; }

Q_SIGNALS:
    void closeRequested();

private:
    QWidget *buildHeader();
    QWidget *buildLeftPanel();
    void redraw();
    void updateHeader();
    void updateBadge();
    void updateList();
    void navigateToStockLedger(const QString &itemCode);
    void open(const InventoryOpeners::Opener &opener);

    QString m_baseUrl;
    // Held by reference, so the context must outlive the page.
    AppContext &m_app;
    InventoryOpeners m_openers;
    // Has no default, unlike the widget pointers below: the constructor must set it before state()
    // can be used.
    InventoryState *m_state;
    InventoryListModel *m_model;

    QPushButton *m_viewRequests = nullptr;
    QLabel *m_badge = nullptr;
    QPushButton *m_viewTransfers = nullptr;
    QPushButton *m_transfer = nullptr;
    QPushButton *m_newRequest = nullptr;
    QToolButton *m_refresh = nullptr;
    QProgressBar *m_refreshing = nullptr;

    QStackedWidget *m_body = nullptr;
    FigureLabel *m_totalItems = nullptr;
    FigureLabel *m_sellingValue = nullptr;
    FigureLabel *m_categories = nullptr;
    FigureLines *m_totalQty = nullptr;
    QLabel *m_totalQtyCaption = nullptr;
    FigureLabel *m_lowCount = nullptr;
    FigureLabel *m_outCount = nullptr;
    FigureLabel *m_criticalCount = nullptr;
    QWidget *m_filterRow = nullptr;
    QLabel *m_filterChip = nullptr;
    QLabel *m_filterCount = nullptr;
    QLineEdit *m_search = nullptr;
    QLabel *m_shownChip = nullptr;
    QLabel *m_updatedChip = nullptr;
    QListView *m_list = nullptr;
    QWidget *m_emptyList = nullptr;
    ReadFailedView *m_listFailed = nullptr;
    LastLoadNote *m_lastLoad = nullptr;
    QPushButton *m_loadMore = nullptr;
    QWidget *m_loadingMore = nullptr;
    InventoryDetailPanel *m_detail = nullptr;
    InventoryItemDelegate *m_delegate = nullptr;
    QString m_shownCode; // the selected record's code, for the change of look
};
