#pragma once

#include "core/reports/SalesSummary.h"

#include <QDateTime>
#include <QDialog>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <memory>
#include <qcorotask.h>

struct AppContext;
class PrintDialogSeam;
class QFrame;
class QLabel;
class QListView;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class QVariantAnimation;
class SalesSummaryBreakdownModel;

// The read-only sales summary: a modal panel at the right edge of the window,
// full height, with the overall figures, per-day insights, a card per user
// that opens to list the user's invoices, and "PRINT REPORT" for the A4 page.
// It reads only what it is handed; a click beside the panel does nothing.
class SalesSummaryBottomSheet : public QDialog
{
    Q_OBJECT
public:
    // `anchor` is any widget of the window; `width` is fixed for the panel's life.
    SalesSummaryBottomSheet(AppContext &app, QWidget *anchor, SalesSummaryInputs inputs, int width);
    ~SalesSummaryBottomSheet() override;

    // The print dialog the report goes through (tests answer it); none: the system's.
    void setPrintDialog(PrintDialogSeam *dialog);

    const SalesSummaryInputs &inputs() const { return m_inputs; }
    int sheetWidth() const { return m_sheetWidth; }
    bool isPrinting() const { return m_isPrinting; }
    bool isWideLayout() const { return m_wide; }
    bool isUserExpanded(const QString &email) const;
    SalesSummaryBreakdownModel *breakdownModel() const { return m_model; }
    QListView *breakdownView() const { return m_list; }

    // Opens a closed card and closes an open one.
    void toggleUserExpand(const QString &email);
    // Builds the report and hands it to the print dialog; ends when the dialog has.
    QCoro::Task<> printSalesSummary();

Q_SIGNALS:
    // A print has ended (printed, cancelled or failed).
    void printFinished();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    QWidget *buildHeader();
    QWidget *buildSummarySection();
    QWidget *buildActionSection();
    QWidget *buildUserBreakdownSection();
    void layoutForWindow();
    void applyLayout(bool wide);
    void refresh();
    void fitListToContent();

    AppContext &m_app;
    QPointer<QWidget> m_host;
    SalesSummaryInputs m_inputs;
    int m_sheetWidth = 0;
    bool m_isPrinting = false;
    bool m_wide = true;
    bool m_layoutApplied = false;
    bool m_closed = false;
    bool m_firstFrameDone = false;
    std::shared_ptr<PrintDialogSeam> m_printDialog;

    QFrame *m_panel = nullptr;
    QVariantAnimation *m_slideIn = nullptr;
    int m_slideOffset = 0;
    QScrollArea *m_leftScroll = nullptr;
    QVBoxLayout *m_leftColumn = nullptr;
    QWidget *m_rightColumn = nullptr;
    QWidget *m_summary = nullptr;
    QWidget *m_actions = nullptr;
    QWidget *m_breakdown = nullptr;
    QPushButton *m_printButton = nullptr;
    QWidget *m_printSpinner = nullptr;
    QStackedWidget *m_breakdownStack = nullptr;
    QListView *m_list = nullptr;
    SalesSummaryBreakdownModel *m_model = nullptr;
};

// Opens the sales summary over the window of `context`, sized from that
// window's width; completes when it has been closed. The arguments after
// `app` follow the workspace's export action: the end of the range, the
// team-view flag, the start, the invoices by user e-mail and the users.
QCoro::Task<> showSalesSummaryBottomSheet(QWidget *context, AppContext &app, QDateTime endDate, bool isTeamView,
                                          QDateTime startDate, SalesRecordsByUser invoicesByUser,
                                          QList<QJsonObject> users);
