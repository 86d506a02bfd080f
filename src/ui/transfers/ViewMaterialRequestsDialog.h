#pragma once

#include "ui/transfers/MaterialListViewer.h"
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

// "Material Requests": the requests of a date range (today at first) in
// collapsible status sections, with search, refresh and a range picker; a tap
// on a card opens its details, from where it is approved or stopped. The
// openers offer it to administrators only.
class ViewMaterialRequestsDialog : public MaterialListViewer
{
    Q_OBJECT
public:
    // `timeouts`: how long its calls wait for the server.
    ViewMaterialRequestsDialog(QString baseUrl, QWidget *context, AppContext &app, CallTimeouts::Limits timeouts = {});
    ~ViewMaterialRequestsDialog() override;

    // Loads the list of the current range, then filters; reports its own failures.
    QCoro::Task<> fetchMaterialRequests();
    QCoro::Task<> refreshRequests() { return refreshList(); }
    void toggleSection(const QString &key);
    void applyRange(const QDateTime &start, const QDateTime &end) override;
    MaterialRequestDetailsDialog *showRequestDetails(const MaterialRequest &request);

    bool isLoading() const { return m_loading; }
    QString rangeLabel() const { return m_rangeLabel; }
    const MaterialRequestListModel &model() const { return *m_model; }
    const MaterialRequestColors &colors() const { return m_ctx.colors; }

    // The footer's chips, in order: "Total: n", the non-empty groups, the range.
    QStringList footerChipTexts() const;

protected:
    QCoro::Task<> fetchList() override { return fetchMaterialRequests(); }
    void redraw() override;
    QDateTime rangeStart() const override;
    QDateTime rangeEnd() const override;

private:
    QWidget *buildFooterChips();
    void rebuildFooterChips();

    MaterialRequestScreenContext m_ctx;
    MaterialRequestListModel *m_model;
    MaterialRequestCardDelegate *m_cards;
    bool m_loading = true;
    QString m_readError; // the last read's failure; empty once a read came whole
    QString m_rangeLabel;
    quint64 m_fetchGeneration = 0;
    QHBoxLayout *m_chips = nullptr;
    QList<QLabel *> m_chipLabels;
};

// Opens the list of material requests of the server at `baseUrl` as a modal
// dialog that a tap outside closes. Completes when the dialog closes.
QCoro::Task<> showViewMaterialRequestsDialog(QString baseUrl, QWidget *context, AppContext &app);
