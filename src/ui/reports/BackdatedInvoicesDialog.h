#pragma once

#include "ui/reports/ReportDialog.h"

#include <QDate>
#include <QJsonObject>
#include <QString>
#include <functional>
#include <optional>
#include <qcorotask.h>

struct AppContext;
class LastLoadNote;
class ReadFailedView;
class BackdatedInvoicesReport;
class BackdatedEntriesModel;
class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;
class QToolButton;

// The backdated-invoices report as a modal dialog over the window: a header
// with the period and a refresh, a summary card, then cost-centre tiles, user
// tiles or invoice cards; each card opens the invoice detail. It fetches its
// own rows when it opens and changes nothing on the server.
class CreatedOnReportDialog : public ReportDialog
{
    Q_OBJECT
public:
    // `userEmail` set and non-empty: the rows that user created or was
    // assigned; none: every user's rows (the team view).
    CreatedOnReportDialog(QWidget *context, AppContext &app, QDate fromDate, QDate toDate,
                          std::optional<QString> userEmail);
    ~CreatedOnReportDialog() override;

    BackdatedInvoicesReport &report() const { return *m_report; }

    // What a card opens; by default the invoice detail popup. Tests replace it.
    using DetailOpener = std::function<void(const QJsonObject &row)>;
    void setDetailOpener(DetailOpener opener) { m_detailOpener = std::move(opener); }

    // Texts as drawn (for tests and accessibility).
    QString titleBadgeText() const;
    QString subtitleText() const;
    QString costCentersLineText() const; // "" when hidden
    QToolButton *refreshButton() const { return m_refresh; }
    QPushButton *retryButton() const;
    QPushButton *closeButton() const { return m_closeFooter; }
    QListView *listView() const { return m_list; }
    BackdatedEntriesModel *entries() const { return m_entries; }
    enum class Body { Loading, Error, Empty, Content };
    Body bodyState() const;
    QString errorText() const;
    QString summaryText() const; // the summary card's lines, one per line
    bool footerLoadingShown() const;

    static constexpr int kCardWidth = 850;

private:
    void buildHeader();
    void buildBody();
    void buildFooter();
    void onEntryClicked(int row);
    void redraw();
    void showInvoiceDetail(const QJsonObject &row);
    QCoro::Task<> openInvoiceDetail(QJsonObject row);

    AppContext &m_app;
    BackdatedInvoicesReport *m_report;
    DetailOpener m_detailOpener;
    QLabel *m_title = nullptr;
    QLabel *m_countBadge = nullptr;
    QLabel *m_subtitle = nullptr;
    QLabel *m_costCentersLine = nullptr;
    QToolButton *m_refresh = nullptr;
    QWidget *m_refreshSpinner = nullptr;
    QWidget *m_footerLoading = nullptr;
    QPushButton *m_closeFooter = nullptr;
    QStackedWidget *m_stack = nullptr;
    ReadFailedView *m_failed = nullptr;
    LastLoadNote *m_lastLoad = nullptr;
    QLabel *m_summaryCount = nullptr;
    QLabel *m_summaryTotal = nullptr;
    QLabel *m_summaryCostCenters = nullptr;
    QLabel *m_summaryBadge = nullptr;
    QListView *m_list = nullptr;
    BackdatedEntriesModel *m_entries = nullptr;
};

// Opens the report for the range and user (none: every user) as a modal
// dialog that a click outside closes, and returns at once; the dialog deletes
// itself when it closes. Returns the dialog.
CreatedOnReportDialog *showCreatedOnReportDialog(QWidget *context, AppContext &app, QDate fromDate, QDate toDate,
                                                 std::optional<QString> userEmail);
