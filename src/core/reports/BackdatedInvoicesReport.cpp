/*
 * Runs the backdated-invoices request as a coroutine and holds its latest good result with the
 * open state of the tiles. fetchBackdatedInvoices() takes a new generation number, waits for the
 * reply and applies it only if that number is still current; refresh() wraps it with its own flag.
 * State is changed first and changed() emitted afterwards, so listeners read finished values.
 */
#include "core/reports/BackdatedInvoicesReport.h"

#include "core/platform/Logging.h"

#include <QPointer>

BackdatedInvoicesReport::BackdatedInvoicesReport(ApiClient &api, QDate fromDate, QDate toDate,
                                                 std::optional<QString> userEmail, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_fromDate(fromDate)
    , m_toDate(toDate)
    , m_userEmail(std::move(userEmail))
    , m_cancel(std::make_shared<ApiCancel>())
{
}

// QPointer does not catch this case: it is cleared by the QObject destructor, which runs after
// this body. The flag and the new generation must therefore be set before cancel().
BackdatedInvoicesReport::~BackdatedInvoicesReport()
{
    // Cancelling may resume a waiting fetch at once: it must find itself stale.
    m_closed = true;
    ++m_fetchGeneration;
    m_cancel->cancel();
}

QCoro::Task<> BackdatedInvoicesReport::fetchBackdatedInvoices()
{
    // Tells after the wait whether the object still exists; no member may be touched before that
    // check.
    QPointer<BackdatedInvoicesReport> self(this);
    const quint64 generation = ++m_fetchGeneration;
    m_isLoading = true;
    m_errorMessage.clear();
    Q_EMIT changed();

    const bool ownView = m_userEmail && !m_userEmail->isEmpty();
    qCInfo(lcReports).noquote() << LogSym::Start << "Backdated invoices report" << m_fromDate.toString(Qt::ISODate)
                                << "to" << m_toDate.toString(Qt::ISODate);
    qCInfo(lcReports).noquote() << LogSym::Info << "Request:" << Backdated::kFunction << "for"
                                << (ownView ? *m_userEmail : QStringLiteral("ALL USERS"));

    ApiRequest req = Backdated::request(m_fromDate, m_toDate);
    // One cancel handle serves all fetches, and a newer fetch does not use it: the older reply
    // still arrives and is dropped by its generation.
    req.cancel = m_cancel;
    const ApiReply reply = co_await m_api.send(std::move(req));
    // A superseded fetch leaves isLoading set, since the newer one clears it.
    if (!self || generation != m_fetchGeneration)
        co_return;

    qCInfo(lcReports).noquote() << LogSym::Info << "Response status:" << reply.httpStatus;
    qCDebug(lcReports).noquote() << "Response body:" << reply.text.left(2000);

    BackdatedAnswer answer = Backdated::readAnswer(reply, m_userEmail);
    if (!answer.ok()) {
        qCWarning(lcReports).noquote() << LogSym::Error << answer.errorMessage;
        m_errorMessage = answer.errorMessage;
    } else {
        // Replaced only on success, so a failed load keeps the earlier rows and open tiles. A
        // successful one closes all tiles.
        m_grouping = std::move(answer.grouping);
        m_held = true;
        m_expandedUsers.clear();
        m_expandedCostCenters.clear();
        for (const BackdatedUserGroup &g : std::as_const(m_grouping.invoicesByUser))
            m_expandedUsers.insert(g.owner, false);
        QStringList users;
        for (const BackdatedUserGroup &g : std::as_const(m_grouping.invoicesByUser))
            users << g.owner;
        qCInfo(lcReports).noquote() << LogSym::Ok << "Found" << m_grouping.totalCount << "backdated invoices; users:"
                                    << users.join(QStringLiteral(", "))
                                    << "; cost centres:" << m_grouping.costCenterOrder.join(QStringLiteral(", "));
    }
    m_isLoading = false;
    Q_EMIT changed();
}

QCoro::Task<> BackdatedInvoicesReport::refresh()
{
    if (m_isRefreshing)
        co_return;
    QPointer<BackdatedInvoicesReport> self(this);
    m_isRefreshing = true;
    Q_EMIT changed();
    co_await fetchBackdatedInvoices();
    // The fetch returns normally even when the destructor made it stale, so m_closed is needed to
    // keep changed() from being emitted during destruction.
    if (!self || m_closed)
        co_return;
    m_isRefreshing = false;
    Q_EMIT changed();
}

void BackdatedInvoicesReport::toggleUserExpand(const QString &owner)
{
    // A name not yet in the hash counts as closed, so its first toggle opens it.
    m_expandedUsers[owner] = !m_expandedUsers.value(owner, false);
    Q_EMIT changed();
}

void BackdatedInvoicesReport::toggleCostCenterExpand(const QString &name)
{
    m_expandedCostCenters[name] = !m_expandedCostCenters.value(name, false);
    Q_EMIT changed();
}
