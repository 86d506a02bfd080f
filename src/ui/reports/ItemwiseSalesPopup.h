#pragma once

#include "ui/reports/ReportDialog.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <optional>
#include <qcorotask.h>

struct AppContext;
class ItemwiseReport;
class ItemwiseSalesModel;
class ItemwiseReportPopupContent;

// The item-wise sales report as a modal popup over the window, 1400 logical
// pixels wide; a click outside or its close button closes it.
class ItemwiseReportPopup : public ReportDialog
{
    Q_OBJECT
public:
    ItemwiseReportPopup(QWidget *context, std::optional<QList<QJsonObject>> users, QDateTime periodEnd,
                        QList<QJsonObject> invoices, bool teamView, QDateTime periodStart);
    ~ItemwiseReportPopup() override;

    ItemwiseReportPopupContent *content() const { return m_content; }

    static constexpr int kCardWidth = 1400;

private:
    ItemwiseReportPopupContent *m_content;
};

// Opens the item-wise report over the invoices the workspace lists (returns
// already left out). `users` matter only with `teamView`. Completes when the
// popup closes.
QCoro::Task<> showItemwiseReportPopup(QWidget *context, AppContext &app, std::optional<QList<QJsonObject>> users,
                                      QDateTime periodEnd, QList<QJsonObject> invoices, bool teamView,
                                      QDateTime periodStart);
