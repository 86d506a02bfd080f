#pragma once

#include "core/reports/BackdatedInvoices.h"

#include <QDate>
#include <QHash>
#include <QObject>
#include <memory>
#include <optional>
#include <qcorotask.h>

// The state of the backdated-invoices report: its one server request, the
// rows grouped by actual owner and cost centre, the totals, and which tiles
// are open. The screen draws it and calls fetchBackdatedInvoices() on opening,
// Retry and refresh; changed() asks it to redraw.
class BackdatedInvoicesReport : public QObject
{
    Q_OBJECT
public:
    // `userEmail` set and non-empty: the own view (the rows that user created
    // or was assigned); none: the team view with every user's rows.
    BackdatedInvoicesReport(ApiClient &api, QDate fromDate, QDate toDate, std::optional<QString> userEmail,
                            QObject *parent = nullptr);
    // A request still running is abandoned without effect.
    ~BackdatedInvoicesReport() override;

    QDate fromDate() const { return m_fromDate; }
    QDate toDate() const { return m_toDate; }
    std::optional<QString> userEmail() const { return m_userEmail; }

    // Asks the server again. Fetches are not queued: when several overlap,
    // only the answer of the latest one is applied.
    QCoro::Task<> fetchBackdatedInvoices();
    // The header's refresh: the refreshing flag is set while it runs.
    QCoro::Task<> refresh();

    bool isLoading() const { return m_isLoading; }
    bool isRefreshing() const { return m_isRefreshing; }
    // Why the last load failed, in plain words; empty once one loaded.
    QString errorMessage() const { return m_errorMessage; }
    // Whether a load succeeded once: after a failed refresh its report stays,
    // from the last load; before, there is none to show.
    bool holdsFigures() const { return m_held; }

    const BackdatedGrouping &grouping() const { return m_grouping; }
    const QList<QJsonObject> &backdatedInvoices() const { return m_grouping.invoices; }
    int totalCount() const { return m_grouping.totalCount; }
    double totalAmount() const { return m_grouping.totalAmount; }

    bool isUserExpanded(const QString &owner) const { return m_expandedUsers.value(owner, false); }
    bool isCostCenterExpanded(const QString &name) const { return m_expandedCostCenters.value(name, false); }
    void toggleUserExpand(const QString &owner);
    void toggleCostCenterExpand(const QString &name);

Q_SIGNALS:
    void changed();

private:
    ApiClient &m_api;
    QDate m_fromDate;
    QDate m_toDate;
    std::optional<QString> m_userEmail;
    std::shared_ptr<ApiCancel> m_cancel;
    quint64 m_fetchGeneration = 0;
    bool m_closed = false;

    bool m_isLoading = true;
    bool m_isRefreshing = false;
    QString m_errorMessage;
    bool m_held = false;
    BackdatedGrouping m_grouping;
    QHash<QString, bool> m_expandedUsers;
    QHash<QString, bool> m_expandedCostCenters;
};
