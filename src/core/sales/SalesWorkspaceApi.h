#pragma once

#include "core/api/ApiClient.h"

#include <QDate>
#include <QString>
#include <chrono>
#include <qcorotask.h>

// The server functions the sales workspace reads. Every call uses the
// session's Basic-style credentials, a JSON content type and a 30 s time-out.
class SalesWorkspaceApi
{
public:
    static constexpr const char *kPaymentModes = "modes_payment.get_all_payment_modes";
    static constexpr const char *kEnabledUsers = "user.get_enabled_users";
    static constexpr const char *kOwnerSummary = "reports.combined_user_report.get_owner_summary_update";
    static constexpr const char *kExcessCash = "journal_entry.fetch_excess_cash";
    static constexpr const char *kBackdated = "reports.combined_user_report.created_to_with_diff_posting_date";

    static constexpr std::chrono::milliseconds kReadTimeout{30000};

    explicit SalesWorkspaceApi(ApiClient &api)
        : m_api(api)
    {
    }

    // A GET of `function`, with the range as from_date/to_date ("yyyy-MM-dd") when given.
    static ApiRequest request(const char *function, const QDate &from = {}, const QDate &to = {});

    QCoro::Task<ApiReply> get(const char *function, QDate from = {}, QDate to = {});

    QCoro::Task<ApiReply> paymentModes() { return get(kPaymentModes); }
    QCoro::Task<ApiReply> enabledUsers() { return get(kEnabledUsers); }
    // The answer of 200 comes back unread (`body` only): it can be large, so
    // the caller reads it off the user-interface thread.
    QCoro::Task<ApiReply> ownerSummary(QDate from, QDate to);
    QCoro::Task<ApiReply> excessCash(QDate from, QDate to) { return get(kExcessCash, from, to); }
    QCoro::Task<ApiReply> backdatedSales(QDate from, QDate to) { return get(kBackdated, from, to); }

private:
    ApiClient &m_api;
};
