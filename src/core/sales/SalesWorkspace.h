#pragma once

#include "core/sales/ExcessCash.h"
#include "core/sales/SalesFilters.h"
#include "core/sales/SalesLookup.h"
#include "core/sales/SalesRecords.h"
#include "core/sales/SalesWorkspaceApi.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <utility>
#include <qcorotask.h>

class AuthProvider;
class Clock;
class Notifier;
class SalesEvents;

// Who is signed in, as the workspace copies it at its role step.
struct SalesIdentity
{
    QString email;    // the user id; may be empty
    QString fullName; // may be empty
    QString userType; // may be empty
    QString costCenter;

    static SalesIdentity fromAuth(const AuthProvider &auth);
};

// The state of the sales workspace, without widgets: the records of one date
// range by user and cost centre, their statuses, the filters, the search and
// the summaries. The screen is a view over it: it reads the accessors, calls
// the operations and redraws on changed().
class SalesWorkspace : public QObject
{
    Q_OBJECT
public:
    enum class Expandable { CostCenter, User, Expenses, Payment };

    SalesWorkspace(ApiClient &api, const Clock &clock, Notifier &notifier, QObject *parent = nullptr);

    // --- operations ---------------------------------------------------------
    // Before open(): the workspace opens on these days with this search
    // instead of today's records.
    void lookFor(const SalesLookup &lookup);
    // Role, payment modes, load, backdated count and excess cash, in turn.
    QCoro::Task<> open(SalesIdentity identity);
    // Once open, the records reload whenever this program changes them on the
    // server (a sale of the till, a return, a void, a payment), unless the
    // change was this workspace's own action, which reloads it by itself.
    void follow(SalesEvents &events);
    void checkUserRole(const SalesIdentity &identity);
    QCoro::Task<> fetchPaymentModes();
    // The one reload: every field of the range, then the filters and totals.
    QCoro::Task<> fetchCombinedData();
    QCoro::Task<> fetchBackdatedCount();
    // True once the excess cash of the range shown was read.
    QCoro::Task<bool> fetchExcessCash();
    void applyFilters();
    void calculateSummaryData();
    void calculateRangeTotals();

    // Search edits: stored lower-cased, filters and totals recomputed.
    void filterInvoicesBySearch(const QString &text);
    // A status chip.
    void filterInvoices(const QString &status);
    // The "Backdated" chip and toggle: "Backdated" <-> "All".
    void toggleBackdated();
    // Quick ranges and the picker's range: set the range and reload.
    void applyQuickRange(SalesQuickRange range);
    void applyDateRange(const QDateTime &from, const QDateTime &to);
    // Opening settings back, reload and "Filters cleared successfully".
    void clearFilters();
    // Own view <-> team view (administrators and managers only).
    void toggleAdminSalesView();
    // The top bar's refresh control.
    void refresh();
    void toggleExpanded(Expandable kind, const QString &key);
    bool isExpanded(Expandable kind, const QString &key) const;
    void setMobileNavIndex(int index);

    // --- derived reads ------------------------------------------------------
    bool isTeamView() const { return m_showAdminSales && (m_isAdmin || m_isManager); }
    bool shouldShowUser(const QString &userKey) const;
    SalesRecordList getFilteredUserInvoices(const QString &email) const;
    QList<UserSummary> getFilteredUsers() const;
    int getTotalInvoicesCount() const;
    // The number a status chip shows: "All" the summary's invoice count,
    // "Backdated" the backdated count, any other its status count (0 when none).
    int chipCount(const QString &status) const;
    // The status breakdown is shown while there are counts and no search text.
    bool showsStatusBreakdown() const { return !m_summary.counts.isEmpty() && m_searchQuery.isEmpty(); }
    // The users whose totals make the team figures (a manager: own cost centre).
    QList<UserSummary> scopeUsers() const;
    const UserSummary *userSummaryByEmail(const QString &email) const;

    // --- state --------------------------------------------------------------
    QDateTime fromDate() const { return m_fromDate; }
    QDateTime toDate() const { return m_toDate; }
    bool isLoading() const { return m_isLoading; }
    bool isRefreshing() const { return m_isRefreshing; }
    // Whether the latest finished load of the records succeeded.
    bool lastLoadSucceeded() const { return m_lastLoadSucceeded; }
    // Why the last read of the records failed; empty once one was read whole.
    // The lists then do not say what the range holds.
    QString loadError() const { return m_loadError; }
    // Whether the records and sums held were read whole for the range shown.
    // After a reload of that range failed they stay, from the last load.
    bool holdsFigures() const
    {
        return m_figuresRead && m_figuresFrom == m_fromDate && m_figuresTo == m_toDate;
    }
    // The last read failed and nothing read for the range stands: no record,
    // count or sum is shown, only the failure.
    bool readFailed() const { return !m_loadError.isEmpty() && !holdsFigures(); }
    // The last read failed and the figures shown are those of the last load.
    bool figuresFromLastLoad() const { return !m_loadError.isEmpty() && holdsFigures(); }
    QString userEmail() const { return m_userEmail; }
    QString userFullName() const { return m_userFullName; }
    QString userCostCenter() const { return m_userCostCenter; }
    bool isAdmin() const { return m_isAdmin; }
    bool isManager() const { return m_isManager; }
    bool showAdminSales() const { return m_showAdminSales; }
    QStringList paymentModes() const { return m_paymentModes; }
    const SalesRecordsByUser &invoicesByUser() const { return m_invoicesByUser; }
    const SalesRecordsByUser &paymentsByUser() const { return m_paymentsByUser; }
    const SalesRecordsByUser &expensesByUser() const { return m_expensesByUser; }
    const QList<UserSummary> &userSummaries() const { return m_userSummaries; }
    const SalesOrderedMap<CostCenterSummary> &costCenterSummaries() const { return m_costCenterSummaries; }
    const SalesRecordList &allInvoices() const { return m_allInvoices; }
    const SalesRecordList &allPayments() const { return m_allPayments; }
    const SalesRecordList &filteredInvoices() const { return m_filteredInvoices; }
    const SalesRecordList &filteredPayments() const { return m_filteredPayments; }
    QString selectedStatus() const { return m_selectedStatus; }
    QString searchQuery() const { return m_searchQuery; }
    int summaryInvoiceCount() const { return m_summary.invoiceCount; }
    const SalesOrderedMap<int> &statusCounts() const { return m_summary.counts; }
    const SalesOrderedMap<double> &statusAmounts() const { return m_summary.amounts; }
    SalesTotals summaryTotals() const { return m_summary.totals; }
    SalesTotals rangeTotals() const { return m_rangeTotals; }
    const QList<QJsonObject> &excessCashEntries() const { return m_excess.entries; }
    const SalesOrderedMap<double> &excessCashByUser() const { return m_excess.byUser; }
    const SalesOrderedMap<double> &excessCashByCostCenter() const { return m_excess.byCostCenter; }
    qint64 excessCashRecordCount() const { return m_excess.recordCount; }
    int backdatedCount() const { return m_backdatedCount; }
    // Whether the backdated count and the excess cash shown were read for the
    // range shown: a count that could not be read is not 0.
    bool backdatedCountRead() const { return m_backdatedFor == std::pair(m_fromDate.date(), m_toDate.date()); }
    bool excessCashRead() const { return m_excessFor == std::pair(m_fromDate.date(), m_toDate.date()); }
    // Why the backdated count or the excess cash shown could not be read
    // again; they stand from the last load. Empty while they are current.
    QString backdatedCountError() const { return backdatedCountRead() ? m_backdatedError : QString(); }
    QString excessCashError() const { return excessCashRead() ? m_excessError : QString(); }
    const QHash<QString, SalesRecordList> &returnsByInvoice() const { return m_returnsByInvoice; }
    int mobileNavIndex() const { return m_mobileNavIndex; }
    const Clock &clock() const { return m_clock; }

    static QStringList fallbackPaymentModes();

Q_SIGNALS:
    // Redraw.
    void changed();
    // The search text was cleared by the workspace (view switch, "Clear Filters").
    void searchCleared();
    // "Backdated" is the status: the screen opens the backdated report for
    // the range (e-mail: the signed-in user in the own view, empty in the team view).
    void backdatedReportRequested(const QDateTime &from, const QDateTime &to, const QString &email);

private:
    void finishLoad();
    // `error` for the log and the notice, `reason` in plain words for the screen.
    void failLoad(const QString &error, const QString &reason);
    void buildScopeLists();
    QSet<QString> &expandedSet(Expandable kind);
    const QSet<QString> &expandedSet(Expandable kind) const;
    void startReload(bool withSideFetches);
    // A change elsewhere: the records again, once more after the running
    // reload when more changed meanwhile.
    QCoro::Task<> reloadAfterChange();
    // Overlapping requests: an answer for a range that is no longer the
    // current one is dropped, so the latest range always stands.
    bool isCurrentRange(const QDate &from, const QDate &to) const;

    SalesWorkspaceApi m_api;
    const Clock &m_clock;
    Notifier &m_notifier;

    QDateTime m_fromDate;
    QDateTime m_toDate;
    bool m_isLoading = false;
    bool m_isRefreshing = false;
    bool m_lastLoadSucceeded = false;
    QString m_loadError; // in plain words, for the screen
    bool m_figuresRead = false;
    QDateTime m_figuresFrom; // the range the figures held were read for
    QDateTime m_figuresTo;
    int m_totalInvoicesCount = 0; // of the latest load
    // Counts the loads started: only the latest may change the records, even
    // when an older one asked for the same range.
    quint64 m_loadRequest = 0;
    bool m_opened = false; // open() has run: there is a user whose records to follow
    bool m_following = false;     // a reload after a change elsewhere is running
    bool m_followAgain = false;   // another change came meanwhile
    QString m_userEmail;
    QString m_userFullName;
    QString m_userCostCenter;
    bool m_isAdmin = false;
    bool m_isManager = false;
    bool m_showAdminSales = false;
    QStringList m_paymentModes;
    SalesRecordsByUser m_invoicesByUser;
    SalesRecordsByUser m_paymentsByUser;
    SalesRecordsByUser m_expensesByUser;
    QList<UserSummary> m_userSummaries;
    SalesOrderedMap<CostCenterSummary> m_costCenterSummaries;
    SalesRecordList m_allInvoices;
    SalesRecordList m_allPayments;
    SalesRecordList m_filteredInvoices;
    SalesRecordList m_filteredPayments;
    QString m_selectedStatus = QString::fromLatin1(SalesFilters::kAll);
    QString m_searchQuery;
    SalesStatusSummary m_summary;
    SalesTotals m_rangeTotals;
    ExcessCashResult m_excess;
    int m_backdatedCount = 0;
    std::pair<QDate, QDate> m_backdatedFor; // the range the count was read for
    std::pair<QDate, QDate> m_excessFor;
    QString m_backdatedError; // the last read of the count failed
    QString m_excessError;    // the last read of the excess cash failed
    QHash<QString, SalesRecordList> m_returnsByInvoice;
    QSet<QString> m_expandedUsers;
    QSet<QString> m_expandedExpenses;
    QSet<QString> m_expandedCostCenters;
    QSet<QString> m_expandedPayments;
    int m_mobileNavIndex = 0;

};
