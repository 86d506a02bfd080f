#pragma once

#include "ui/widgets/BarrierDialog.h"
#include "ui/transfers/MaterialRequestScreens.h"

#include <QDateTime>
#include <QString>
#include <qcorotask.h>

struct AppContext;
class MaterialRequestCardDelegate;
class MaterialRequestDetailsDialog;
class MaterialRequestListModel;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QWidget;

// "Material Requests": the requests of a date range (today at first) in
// collapsible status sections, with search, refresh and a range picker; a tap
// on a card opens its details, from where it is approved or stopped. The
// openers offer it to administrators only.
class ViewMaterialRequestsDialog : public BarrierDialog
{
    Q_OBJECT
public:
    // `timeouts`: how long its calls wait for the server.
    ViewMaterialRequestsDialog(QString baseUrl, QWidget *context, AppContext &app, CallTimeouts::Limits timeouts = {});
    ~ViewMaterialRequestsDialog() override;

    // Loads the list of the current range, then filters; reports its own failures.
    QCoro::Task<> fetchMaterialRequests();
    // The refresh button's run: the refreshing flag is set meanwhile.
    QCoro::Task<> refreshRequests();
    void toggleSection(const QString &key);
    QCoro::Task<> showDateRangePicker();
    // What an applied range does: relabel and fetch again.
    void applyRange(const QDateTime &start, const QDateTime &end);
    MaterialRequestDetailsDialog *showRequestDetails(const MaterialRequest &request);

    bool isLoading() const { return m_loading; }
    bool isRefreshing() const { return m_refreshing; }
    QString rangeLabel() const { return m_rangeLabel; }
    const MaterialRequestListModel &model() const { return *m_model; }
    const MaterialRequestColors &colors() const { return m_ctx.colors; }

    QLabel *countsLabel() const { return m_counts; }
    QLabel *rangeHeaderLabel() const { return m_rangeHeader; }
    QLabel *foundChip() const { return m_found; }
    QLabel *rangeChip() const { return m_rangeChip; }
    QLineEdit *searchField() const { return m_search; }
    QListView *list() const { return m_list; }
    QWidget *emptyState() const { return m_empty; }
    QWidget *loadingView() const { return m_loadingView; }
    QPushButton *refreshButton() const { return m_refresh; }
    QPushButton *calendarButton() const { return m_calendar; }
    QPushButton *closeButton() const { return m_close; }
    QPushButton *footerCloseButton() const { return m_footerClose; }
    // The footer's chips, in order: "Total: n", the non-empty groups, the range.
    QStringList footerChipTexts() const;

private:
    QWidget *buildHeader();
    QWidget *buildContent();
    QWidget *buildFooter();
    void redraw();
    void rebuildFooterChips();
    static QString rangeText(const QDateTime &start, const QDateTime &end);

    AppContext &m_app;
    MaterialRequestScreenContext m_ctx;
    MaterialRequestListModel *m_model;
    MaterialRequestCardDelegate *m_cards;
    bool m_loading = true;
    bool m_refreshing = false;
    QString m_rangeLabel;
    quint64 m_fetchGeneration = 0;

    QLabel *m_counts = nullptr;
    QLabel *m_rangeHeader = nullptr;
    QPushButton *m_calendar = nullptr;
    QPushButton *m_refresh = nullptr;
    QWidget *m_refreshSpinner = nullptr;
    QPushButton *m_close = nullptr;
    QStackedWidget *m_body = nullptr;
    QWidget *m_loadingView = nullptr;
    QLineEdit *m_search = nullptr;
    QLabel *m_found = nullptr;
    QLabel *m_rangeChip = nullptr;
    QStackedWidget *m_listStack = nullptr;
    QListView *m_list = nullptr;
    QWidget *m_empty = nullptr;
    QHBoxLayout *m_chips = nullptr;
    QList<QLabel *> m_chipLabels;
    QPushButton *m_footerClose = nullptr;
};

// Opens the list of material requests of the server at `baseUrl` as a modal
// dialog that a tap outside closes. Completes when the dialog closes.
QCoro::Task<> showViewMaterialRequestsDialog(QString baseUrl, QWidget *context, AppContext &app);
