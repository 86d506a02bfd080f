#pragma once

#include "core/sales/SalesLookup.h"
#include "core/sales/SalesRecordListModel.h"

#include <QDateTime>
#include "ui/widgets/SideSheet.h"

#include <QDialog>
#include <QJsonObject>
#include <QPointer>
#include <QStringList>
#include <memory>
#include <qcorotask.h>

struct AppContext;
struct InvoiceReturnOutcome;
class LastLoadNote;
class QFrame;
class QLabel;
class QStackedWidget;
class QTimer;
class QToolButton;
class DocumentPrinter;
class SalesRecordActions;
class SalesWorkspace;
class WorkspaceCompactLayout;
class WorkspaceLayout;
class WorkspaceWideLayout;

// The sales workspace: a modal layer over the window whose panel stands at
// the right edge, full height, under a navy top bar (back, title, refresh,
// the view switch for administrators and managers, close). The body is the
// wide layout from 800 wide, else the compact one; both are views over one
// SalesWorkspace, so a resize keeps the range, filters, search and view.
class InvoicesBottomSheet : public SideSheet
{
    Q_OBJECT
public:
    // `anchor` is any widget of the window; `sheetWidth` is the opener's.
    InvoicesBottomSheet(AppContext &app, QWidget *anchor, int sheetWidth);
    ~InvoicesBottomSheet() override;

    static constexpr int kWideBody = 800;
    static bool usesWideLayout(int bodyWidth) { return bodyWidth >= kWideBody; }

    SalesWorkspace &workspace() const { return *m_ws; }
    int sheetWidth() const { return m_sheetWidth; }
    bool isWideLayout() const;
    WorkspaceWideLayout *wideLayout() const { return m_wide; }
    WorkspaceCompactLayout *compactLayout() const { return m_compact; }
    QLabel *titleLabel() const { return m_title; }
    QToolButton *refreshButton() const { return m_refresh; }
    QToolButton *viewSwitchButton() const { return m_viewSwitch; }
    SalesRecordActions &recordActions() const { return *m_actions; }
    // Where reprinted receipts go; the system print dialog when none is set.
    void setPrinter(std::shared_ptr<DocumentPrinter> printer) { m_printer = std::move(printer); }

protected:
    int panelWidthFor(int areaWidth) const override;
    void panelPlaced(int areaWidth) override;
    void firstShown() override;
    void done(int result) override;

private:
    QWidget *buildTopBar();
    void connectLayout(WorkspaceLayout *layout);
    void scheduleRedraw();
    void redraw();
    void redrawLastLoadNote();
    void startRefresh();
    void showBackdatedReport(const QDateTime &from, const QDateTime &to, const QString &email);
    QCoro::Task<> showItemWiseReport();
    QCoro::Task<> exportData();
    // Tells that the records could not be read when the last read failed (then no report opens).
    bool refuseReportOfFailedRead();
    QCoro::Task<> selectDateRange();
    QCoro::Task<> openRecord(SalesEntry entry);
    QCoro::Task<> postExcessCash();
    // The actions on one invoice, reached from its detail popup.
    QCoro::Task<> showDetailView(QJsonObject invoice);
    // Checks, then opens the return dialog; completes when the return is
    // over, with the invoice as reloaded after a return that was made.
    QCoro::Task<InvoiceReturnOutcome> showReturnDialog(QJsonObject invoice);
    void payNow(QString invoiceName, double outstanding);
    QCoro::Task<> openPayNowDialog(QString invoiceName, double outstanding, QStringList modes);
    QCoro::Task<> printInvoice(QJsonObject invoice);

    AppContext &m_app;
    std::unique_ptr<SalesWorkspace> m_ws;
    SalesRecordActions *m_actions = nullptr;
    std::shared_ptr<DocumentPrinter> m_printer;
    int m_sheetWidth;
    bool m_closed = false;
    // One redraw after all the steps the workspace reports. A timer, not a
    // queued call: the redraw then runs apart from the paint it causes, and
    // neither holds up input for the time of both.
    QTimer *m_redrawTimer = nullptr;
    bool m_awaitingRefresh = false;
    QPointer<QDialog> m_backdatedReport;

    QLabel *m_title = nullptr;
    QStackedWidget *m_refreshStack = nullptr;
    QToolButton *m_refresh = nullptr;
    QToolButton *m_viewSwitch = nullptr;
    QStackedWidget *m_body = nullptr;
    LastLoadNote *m_lastLoad = nullptr;
    WorkspaceWideLayout *m_wide = nullptr;
    WorkspaceCompactLayout *m_compact = nullptr;
};

// Opens the sales workspace as a panel sliding in from the right over the
// screen of `context`. Completes when the panel is closed.
QCoro::Task<> showInvoicesBottomSheet(QWidget *context, AppContext &app);
// The same, opened on the days of a sale looked for, with its search set.
QCoro::Task<> showInvoicesBottomSheet(QWidget *context, AppContext &app, SalesLookup lookup);
