#pragma once

#include "core/api/ApiClient.h"
#include "core/api/CallTimeouts.h"
#include "core/expenses/ExpenseClaims.h"
#include "core/expenses/PostedExpense.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <qcorotask.h>

// The expense server functions (Basic style; reads give up after 30 s, the post
// after 120 s) and the pure readers of their answers.
class ExpenseService
{
public:
    static constexpr const char *kClaimTypesFunction = "post_expenses.get_expense_claim_types";
    static constexpr const char *kCreateFunction = "post_expenses.create_self_expense";
    static constexpr const char *kBranchExpensesFunction = "reports.branch_expenses.get_branch_expenses";


    explicit ExpenseService(ApiClient &api);

    void setTimeouts(CallTimeouts::Limits limits) { m_timeouts = limits; }

    // The claim-type names; nothing when the list is to stay as it was (a status
    // other than 200, a `message` that is not a list); the built-in names when
    // the call or the reading failed.
    QCoro::Task<std::optional<QStringList>> fetchClaimTypes();
    static std::optional<QStringList> readClaimTypes(const ApiReply &reply);

    struct PostResult
    {
        enum class Kind { Posted, Refused, Failed } kind = Kind::Failed;
        QString expenseNumber; // Posted: message.name, "N/A" when none
        QString error;         // Refused: the server's text; Failed: a description
        bool timedOut = false; // Failed: no answer in time; the claim may have been recorded
        bool answerLost = false; // Failed: the connection dropped after the post went out, a gateway answered in the server's place, or the answer was too large to read; the same
        bool posted() const { return kind == Kind::Posted; }
        bool mayBeRecorded() const { return timedOut || answerLost; }
    };
    QCoro::Task<PostResult> postExpenses(QList<ExpenseItem> items, QString postingDate, QString referenceNo);
    static PostResult readPostReply(const ApiReply &reply);

    struct PostedResult
    {
        enum class Kind { Loaded, Unchanged, HttpError, Failed } kind = Kind::Failed;
        QList<PostedExpense> expenses; // Loaded: the user's claims, in the server's order
        int httpStatus = 0;
        QString error;  // Failed: a description
        QString reason; // HttpError, Failed: why, in plain words for the screen
    };
    // The claims of the range (dates as "yyyy-MM-dd") that belong to the user
    // (PostedExpense::belongsTo).
    QCoro::Task<PostedResult> fetchPostedExpenses(QString fromDate, QString toDate, QString fullName,
                                                  QString userEmail);
    static PostedResult readPostedExpenses(const ApiReply &reply, const QString &fullName, const QString &userEmail);

private:
    ApiClient &m_api;
    CallTimeouts::Limits m_timeouts;
};
