/*
 * Loads the sales report of a date range and holds the records, summaries and totals the screen
 * shows. A load reads excess cash, then the users' cost centres, then the report; a worker
 * credits, judges and filters the records, and the results move into the members before changed()
 * is emitted. Status and search work on the records already held, while a new range or view starts
 * a new load. The object may be gone or the range changed after each wait, so the coroutines test
 * for that before they touch a member or store an answer.
 */
#include "core/sales/SalesWorkspace.h"

#include "core/sales/PostFailure.h"

#include "core/api/ApiClient.h"
#include "core/api/ReadFailure.h"
#include "core/expenses/ExcessCashJournal.h"
#include "core/format/DateRanges.h"
#include "core/documents/ServerText.h"
#include "core/format/Json.h"
#include "core/format/JsonMemberOrder.h"
#include "core/format/JsonSplitParse.h"
#include "core/platform/Clock.h"
#include "core/platform/Logging.h"
#include "core/platform/Notifier.h"
#include "core/platform/Worker.h"
#include "core/sales/SalesEvents.h"
#include "core/sales/SalesFilters.h"
#include "core/sales/SalesStatus.h"
#include "core/session/AuthProvider.h"
#include "core/session/PermissionHelper.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

namespace {

// A task started without waiting for it: it runs on by itself.
template<typename T>
void detach(QCoro::Task<T> task)
{
    // Destroying a QCoro task does not stop its coroutine. Nobody waits for the end or sees the
    // result, so a coroutine started this way must guard itself against the workspace being
    // destroyed meanwhile.
    Q_UNUSED(task);
}

// How a failed call reads in a notification: failures the program detects
// itself read "Exception: ...", lower layers give their own description.
QString failureText(const ApiReply &reply)
{
    if (reply.error == ApiError::NoBaseUrl)
        return QStringLiteral("Exception: ") + reply.errorMessage;
    return reply.errorMessage;
}

// What a worker makes of the owner summary answer.
struct ReportReading
{
    // The worker shows nothing itself: it answers with a kind, and fetchCombinedData turns that
    // into messages and state. For kinds other than Ok the lists stay empty.
    enum class Kind { Ok, NotJson, ServerError, NoData, NotAMap };
    Kind kind = Kind::Ok;
    QString serverText;
    SalesAttribution attribution;
    QHash<QString, SalesRecordList> returnsByInvoice;
    SalesRecordList allInvoices; // of the view's scope
    SalesRecordList allPayments;
    // Has no value when the backdated choice was on; fetchCombinedData then builds the lists
    // itself.
    std::optional<std::pair<SalesRecordList, SalesRecordList>> filtered; // invoices, payments
    SalesStatusSummary summary; // of the filtered lists, when there are
    int totalInvoices = 0;
};

// The scope and the filters of the screen when the load started.
struct ReportView
{
    bool team = false;
    bool admin = false;
    QString userEmail;
    QString userCostCenter;
    QString status;
    QString query;
    QDateTime from;
    QDateTime to;
};

// The answer points into `summaries`, so it holds only while that list lives and is not changed.
// Do not pass a temporary list and keep the pointer.
const UserSummary *summaryOf(const QList<UserSummary> &summaries, const QString &email)
{
    for (const UserSummary &s : summaries)
        if (s.email == email)
            return &s;
    return nullptr;
}

// The users whose totals make the figures: the own user, every user for an
// administrator's team view, the own cost centre's users for a manager's.
QList<UserSummary> usersInScope(const QList<UserSummary> &summaries, bool team, bool admin, const QString &email,
                                const QString &costCenter)
{
    if (!team) {
        const UserSummary *own = summaryOf(summaries, email);
        return own ? QList<UserSummary>{*own} : QList<UserSummary>{};
    }
    if (admin)
        return summaries;
    QList<UserSummary> out;
    for (const UserSummary &s : summaries)
        if (s.costCenter == costCenter)
            out.append(s);
    return out;
}

// The sales (returns and cancelled invoices left out) of the users that have a summary.
int salesCount(const QList<UserSummary> &summaries, const SalesRecordsByUser &invoicesByUser)
{
    int count = 0;
    for (const UserSummary &s : summaries)
        for (const SalesRecord &invoice : invoicesByUser.value(s.email))
            if (!SalesRecords::isReturn(invoice) && !SalesRecords::isCancelled(invoice))
                ++count;
    return count;
}

// Runs on a worker thread, so everything it needs comes in as an argument and no member of the
// workspace is read. The shape of the answer is checked first; crediting, statuses, scope and
// filters follow in that order, each using the result of the one before.
ReportReading readReport(const QByteArray &body, const QHash<QString, QString> &userCenters,
                         const SalesOrderedMap<double> &excessCashByUser, const QDateTime &now, const ReportView &view)
{
    ReportReading out;
    QJsonParseError perr{};
    // A busy month's answer is read on several workers, a user's records each.
    const QJsonDocument doc = JsonSplitParse::parse(body, {QByteArrayLiteral("message"), QByteArrayLiteral("data")}, &perr);
    if (perr.error != QJsonParseError::NoError || doc.isNull() || ApiClient::escapesLoneSurrogate(body, doc)) {
        out.kind = ReportReading::Kind::NotJson;
        return out;
    }
    const QJsonValue messageValue = doc.isObject() ? doc.object().value(QLatin1String("message"))
                                                   : QJsonValue(QJsonValue::Undefined);
    const QJsonObject message = messageValue.toObject();
    const QString status = Json::text(message.value(QLatin1String("status")));
    // Tested before the data, so an error answer that carries none is reported in the server's
    // words and not as NoData.
    if (messageValue.isObject() && status == QLatin1String("error")) {
        const QJsonValue text = message.value(QLatin1String("message"));
        out.kind = ReportReading::Kind::ServerError;
        out.serverText = text.isNull() || text.isUndefined() ? QStringLiteral("Unknown database error")
                                                             : Json::anyText(text);
        return out;
    }
    const QJsonValue data = message.value(QLatin1String("data"));
    if (!messageValue.isObject() || status != QLatin1String("success") || data.isNull() || data.isUndefined()) {
        out.kind = ReportReading::Kind::NoData;
        return out;
    }
    if (!data.isObject()) {
        out.kind = ReportReading::Kind::NotAMap;
        return out;
    }
    // Users in the order the report wrote them: cards, cost-centre members and
    // the search for a payment's credited user follow it.
    const QStringList userOrder =
        JsonMemberOrder::keysByOwner(body, QStringLiteral("data"), QStringLiteral("status")).value(QStringLiteral("success"));
    out.attribution = SalesRecords::attribute(data.toObject(), userCenters, excessCashByUser, userOrder);
    // Has to come before the lists are copied out below: the copies would otherwise lack the
    // derived amounts and statuses, and the summaries would be summed without overpayments and
    // refunds.
    out.returnsByInvoice = SalesStatus::processInvoiceStatuses(out.attribution.invoicesByUser,
                                                               out.attribution.paymentsByUser,
                                                               out.attribution.userSummaries, now);
    if (view.team) {
        out.allInvoices = SalesFilters::concatenated(out.attribution.invoicesByUser);
        out.allPayments = SalesFilters::concatenated(out.attribution.paymentsByUser);
    } else {
        out.allInvoices = out.attribution.invoicesByUser.value(view.userEmail);
        out.allPayments = out.attribution.paymentsByUser.value(view.userEmail);
    }
    if (view.status != QLatin1String(SalesFilters::kBackdated)) {
        out.filtered = std::pair(
            SalesFilters::filterInvoices(out.allInvoices, view.status, view.query, view.from, view.to),
            SalesFilters::filterPayments(out.allPayments, view.query, view.from, view.to));
        const QList<UserSummary> &summaries = out.attribution.userSummaries;
        // The team summary is made from the users in scope and their full invoice lists, so status
        // and search have no part in it. The own summary takes the filtered invoices and follows
        // both.
        out.summary = view.team ? SalesFilters::teamSummary(usersInScope(summaries, true, view.admin, view.userEmail,
                                                                          view.userCostCenter),
                                                             out.attribution.invoicesByUser)
                                : SalesFilters::ownSummary(summaryOf(summaries, view.userEmail), out.filtered->first);
    }
    // Counts over every user with a summary, whatever the view, status or search.
    out.totalInvoices = salesCount(out.attribution.userSummaries, out.attribution.invoicesByUser);
    return out;
}

} // namespace

SalesIdentity SalesIdentity::fromAuth(const AuthProvider &auth)
{
    // Filled by position, so the four values must keep the order in which the struct declares its
    // members.
    return {auth.user(), auth.fullName(), auth.userType(), auth.costCenter()};
}

SalesWorkspace::SalesWorkspace(ApiClient &api, const Clock &clock, Notifier &notifier, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_clock(clock)
    , m_notifier(notifier)
{
    // Starts on today, from its first moment to its last. Nothing is fetched until open() or a
    // reload is called.
    const QDate today = m_clock.now().date();
    m_fromDate = DateRules::startOfDay(today);
    m_toDate = DateRules::endOfDay(today);
}

QStringList SalesWorkspace::fallbackPaymentModes()
{
    return {QStringLiteral("Cash"), QStringLiteral("Mobile Money"), QStringLiteral("Bank Transfer")};
}

// Only sets the choices and starts no load, so they take effect with the next one, such as the
// load open() makes.
void SalesWorkspace::lookFor(const SalesLookup &lookup)
{
    if (lookup.from.isValid()) {
        // A missing or earlier end falls back to the start day: 10 May to 3 May becomes 10 May
        // alone. Without a valid start the range stays as it was.
        const QDate to = lookup.to.isValid() && lookup.to >= lookup.from ? lookup.to : lookup.from;
        m_fromDate = DateRules::startOfDay(lookup.from);
        m_toDate = DateRules::endOfDay(to);
    }
    m_searchQuery = lookup.search.trimmed().toLower();
    Q_EMIT changed();
}

// The identity is taken by value because a coroutine outlives the call: a reference could dangle
// after the first wait.
QCoro::Task<> SalesWorkspace::open(SalesIdentity identity)
{
    QPointer<SalesWorkspace> self(this);
    m_opened = true;
    // Comes before the fetches, because the user key and the team flag set here decide whose
    // records they keep.
    checkUserRole(identity);
    co_await fetchPaymentModes();
    if (!self)
        co_return;
    co_await fetchCombinedData();
    if (!self)
        co_return;
    co_await fetchBackdatedCount();
    if (!self)
        co_return;
    co_await fetchExcessCash();
}

void SalesWorkspace::follow(SalesEvents &events)
{
    // Changes before open() need no reload, as nothing has been loaded yet, and a change this
    // workspace announced itself is skipped. With `this` as context, Qt drops the connection when
    // the workspace is destroyed.
    connect(&events, &SalesEvents::recordsChanged, this, [this](const QObject *origin) {
        if (m_opened && origin != this)
            detach(reloadAfterChange());
    });
}

QCoro::Task<> SalesWorkspace::reloadAfterChange()
{
    // One reload runs at a time. Changes that arrive meanwhile only leave a mark, so five changes
    // during one load cause a single further load and not five.
    if (m_following) {
        m_followAgain = true;
        co_return;
    }
    QPointer<SalesWorkspace> self(this);
    m_following = true;
    do {
        // Cleared before the load and not after it, otherwise a change announced while the load
        // runs would be forgotten.
        m_followAgain = false;
        co_await fetchCombinedData();
        if (!self)
            co_return;
    } while (m_followAgain);
    m_following = false;
}

void SalesWorkspace::checkUserRole(const SalesIdentity &identity)
{
    // This is the key the own records are looked up by in the per-user maps, so it has to match
    // the user key of the report. The full name serves only when there is no email.
    m_userEmail = !identity.email.isEmpty() ? identity.email : identity.fullName;
    m_userFullName = !identity.fullName.isEmpty() ? identity.fullName : SalesRecords::namePart(m_userEmail);
    m_userCostCenter = identity.costCenter;
    m_isAdmin = PermissionHelper::isAdminType(identity.userType);
    m_isManager = PermissionHelper::isManagerType(identity.userType);
    // Administrators and managers begin in the team view. Calling this again undoes a switch made
    // with toggleAdminSalesView.
    m_showAdminSales = m_isAdmin || m_isManager;
    qCInfo(lcInvoices).noquote() << LogSym::Info << "User:" << m_userEmail << "| type:"
                                 << (identity.userType.isEmpty() ? QStringLiteral("user") : identity.userType)
                                 << "| admin:" << m_isAdmin << "| manager:" << m_isManager
                                 << "| cost center:" << m_userCostCenter << "| team view:" << m_showAdminSales;
    Q_EMIT changed();
}

QCoro::Task<> SalesWorkspace::fetchPaymentModes()
{
    QPointer<SalesWorkspace> self(this);
    ApiReply reply = co_await m_api.paymentModes();
    if (!self)
        co_return;
    // Only a failed call brings the built-in modes.
    if (!reply.ok()) {
        qCWarning(lcInvoices).noquote() << LogSym::Warn << "Payment modes unavailable:" << reply.errorMessage;
        m_paymentModes = fallbackPaymentModes();
        Q_EMIT changed();
        co_return;
    }
    const QJsonValue message = reply.message();
    // An answer of another shape leaves the modes as they were, whereas an empty list replaces
    // them with none.
    if (!message.isArray())
        co_return;
    QStringList modes;
    for (const QJsonValue &row : message.toArray()) {
        const QString name = ServerText::read(row.toObject(), "name", lcInvoices()).value_or(QString());
        if (!name.isEmpty())
            modes.append(name);
    }
    m_paymentModes = modes;
    Q_EMIT changed();
}

// Ends a load that gave no figures: `error` goes to the log and the notification, `reason` stays
// in m_loadError. The records and totals of an earlier load are not touched. Both progress flags
// are down before changed() goes out, so listeners find the load finished.
void SalesWorkspace::failLoad(const QString &error, const QString &reason)
{
    qCWarning(lcInvoices).noquote() << "Error fetching combined data:" << error;
    m_lastLoadSucceeded = false;
    m_loadError = reason;
    m_isLoading = false;
    m_isRefreshing = false;
    Q_EMIT changed();
    m_notifier.error(QStringLiteral("Error fetching data: ") + error);
}

QCoro::Task<> SalesWorkspace::fetchCombinedData()
{
    QPointer<SalesWorkspace> self(this);
    const QDate from = m_fromDate.date();
    const QDate to = m_toDate.date();
    // Each load takes the next number. If load 5 starts while load 4 waits, load 4 finds 5 in the
    // member when it resumes and drops its answer, even when both asked for the same range.
    const quint64 request = ++m_loadRequest;
    // The order matters: once the object is gone the members must not be read, so `self` is tested
    // first. The range is tested besides the number because lookFor can change it without starting
    // a load.
    const auto superseded = [&] { return !self || request != m_loadRequest || !isCurrentRange(from, to); };

    m_isLoading = true;
    Q_EMIT changed();

    const bool excessRead = co_await fetchExcessCash();
    // Must stand before the test of `excessRead`: fetchExcessCash also answers false when the
    // range changed under it, and that would otherwise be shown as a failed load.
    if (superseded())
        co_return;
    // The users' and cost centres' balances count their excess cash: without
    // this range's, they would be figures worked out from what is missing.
    if (!excessRead) {
        failLoad(QStringLiteral("the excess cash could not be read"), m_excessError);
        co_return;
    }

    QHash<QString, QString> userCenters;
    ApiReply users = co_await m_api.enabledUsers();
    if (superseded())
        co_return;
    // A failed user list does not stop the load: the map of cost centres stays empty and the
    // report is still fetched.
    if (users.ok())
        userCenters = SalesRecords::userCostCenters(users.message());
    else if (!users.answeredWithStatus())
        qCWarning(lcInvoices).noquote() << LogSym::Warn << "Failed to fetch users for cost centers:" << users.errorMessage;

    qCInfo(lcInvoices).noquote() << LogSym::Start << "Fetching" << SalesWorkspaceApi::kOwnerSummary << "from" << from.toString(Qt::ISODate)
                                 << "to" << to.toString(Qt::ISODate);
    ApiReply report = co_await m_api.ownerSummary(from, to);
    if (superseded())
        co_return;
    qCInfo(lcInvoices).noquote() << LogSym::Info << "Owner summary status:" << report.httpStatus;

    // Goes back to true only at the very end, so each error return from here on leaves the load
    // marked as failed.
    m_lastLoadSucceeded = false;
    // A refusal that came with a status is told by its number; failures without one go through
    // failLoad with their own text.
    if (report.answeredWithStatus()) {
        m_loadError = ReadFailure::text(report);
        m_isLoading = false;
        m_isRefreshing = false;
        Q_EMIT changed();
        m_notifier.error(QStringLiteral("Failed to fetch data: %1").arg(report.httpStatus));
        co_return;
    }
    if (!report.ok()) {
        failLoad(failureText(report), ReadFailure::text(report));
        co_return;
    }

    // Reading the answer and crediting every record is the heavy part of a
    // busy month: it runs on a worker, the screen stays responsive.
    QByteArray body = report.body;
    // The worker gets copies, because the members may change on this thread while it runs.
    const QHash<QString, QString> centres = userCenters;
    const SalesOrderedMap<double> excess = m_excess.byUser;
    // Read once, so that all invoices of the load are judged overdue against the same moment.
    const QDateTime now = m_clock.now();
    // A snapshot of the screen's choices, compared with the live ones when the worker is done.
    const ReportView view{isTeamView(),     m_isAdmin,     m_userEmail, m_userCostCenter,
                          m_selectedStatus, m_searchQuery, m_fromDate, m_toDate};
    auto work = [body = std::move(body), centres, excess, now, view]() {
        return readReport(body, centres, excess, now, view);
    };
    ReportReading reading = co_await runInWorker(std::move(work));
    if (superseded())
        co_return;

    if (reading.kind == ReportReading::Kind::NotJson) {
        failLoad(apiErrorText(ApiError::NotJson), ReadFailure::unreadable());
        co_return;
    }
    // A read that failed leaves the figures held of this range shown (from
    // the last load); those of another range are not this one's.
    if (reading.kind == ReportReading::Kind::ServerError) {
        if (!holdsFigures()) {
            m_filteredInvoices.clear();
            m_filteredPayments.clear();
        }
        m_loadError = QStringLiteral("The server could not give the records: ") + PostFailure::plainText(reading.serverText)
            + QStringLiteral(". Try again; if it keeps happening, tell the administrator.");
        m_isLoading = false;
        m_isRefreshing = false;
        Q_EMIT changed();
        // The server's own words, without any markup they may carry.
        m_notifier.error(QStringLiteral("Server Error: ") + PostFailure::plainText(reading.serverText), 10000);
        co_return;
    }
    if (reading.kind == ReportReading::Kind::NoData) {
        if (!holdsFigures()) {
            m_filteredInvoices.clear();
            m_filteredPayments.clear();
        }
        m_loadError = ReadFailure::unreadable();
        m_isLoading = false;
        m_isRefreshing = false;
        Q_EMIT changed();
        m_notifier.error(QStringLiteral("No data found or invalid response structure"));
        co_return;
    }
    if (reading.kind == ReportReading::Kind::NotAMap) {
        failLoad(QStringLiteral("the report data is not a map of users"), ReadFailure::unreadable());
        co_return;
    }

    SalesAttribution &attribution = reading.attribution;
    // From here to the changed() that ends the load there is no wait, so no other coroutine of
    // this thread can run between the first member replaced and the last.
    m_invoicesByUser = std::move(attribution.invoicesByUser);
    m_paymentsByUser = std::move(attribution.paymentsByUser);
    m_expensesByUser = std::move(attribution.expensesByUser);
    m_userSummaries = std::move(attribution.userSummaries);
    m_costCenterSummaries = std::move(attribution.costCenterSummaries);
    m_returnsByInvoice = std::move(reading.returnsByInvoice);
    m_totalInvoicesCount = reading.totalInvoices;
    // Status and search can change while the worker runs without starting a new load, so
    // superseded() does not notice them. If any choice differs, the worker's lists belong to the
    // old one and are built again below from the records just stored.
    const bool sameView = view.team == isTeamView() && view.admin == m_isAdmin
        && view.userCostCenter == m_userCostCenter && view.status == m_selectedStatus
        && view.query == m_searchQuery && view.from == m_fromDate && view.to == m_toDate;
    if (sameView && reading.filtered) {
        // Scoped, filtered and summed on the worker with the screen's own choices.
        m_allInvoices = std::move(reading.allInvoices);
        m_allPayments = std::move(reading.allPayments);
        m_filteredInvoices = std::move(reading.filtered->first);
        m_filteredPayments = std::move(reading.filtered->second);
        m_summary = std::move(reading.summary);
    } else {
        // The order counts: buildScopeLists puts the whole scope into the filtered lists, and
        // applyFilters then narrows them. On the backdated choice applyFilters returns early,
        // which leaves the whole scope in place, and only the separate call below brings the
        // summary up to date.
        buildScopeLists();
        applyFilters();
        calculateSummaryData();
    }
    // Needed on both paths, since the worker does not work out the range totals.
    calculateRangeTotals();
    m_lastLoadSucceeded = true;
    m_loadError.clear();
    // Notes which range the held figures belong to. It is written only after a complete load, so a
    // failed one does not claim the old figures for the new range.
    m_figuresRead = true;
    m_figuresFrom = m_fromDate;
    m_figuresTo = m_toDate;
    m_isLoading = false;
    m_isRefreshing = false;
    Q_EMIT changed();

    // Comes after the figures are shown, so a slow or failed count neither delays the report nor
    // marks it as failed.
    co_await fetchBackdatedCount();
    if (!self)
        co_return;
    co_await fetchExcessCash();
    if (!self)
        co_return;
    qCInfo(lcInvoices).noquote() << LogSym::Ok << "Data loaded successfully";
    qCInfo(lcInvoices).noquote() << LogSym::Info << "Users:" << m_userSummaries.size() << "| cost centers:"
                                 << m_costCenterSummaries.keys().join(QStringLiteral(", "))
                                 << "| invoices:" << m_allInvoices.size() << "| payments:" << m_allPayments.size();
}

bool SalesWorkspace::isCurrentRange(const QDate &from, const QDate &to) const
{
    // Compares days and not times, since days are all the server calls are given.
    return m_fromDate.date() == from && m_toDate.date() == to;
}

void SalesWorkspace::buildScopeLists()
{
    if (isTeamView()) {
        m_allInvoices = SalesFilters::concatenated(m_invoicesByUser);
        m_allPayments = SalesFilters::concatenated(m_paymentsByUser);
    } else {
        // A user the report does not name gets empty lists.
        m_allInvoices = m_invoicesByUser.value(m_userEmail);
        m_allPayments = m_paymentsByUser.value(m_userEmail);
    }
    m_filteredInvoices = m_allInvoices;
    m_filteredPayments = m_allPayments;
}

// Answers true only when this range's excess cash has been stored. False covers a failed call, an
// unreadable answer, a range changed meanwhile and a destroyed workspace, so a caller has to test
// for the last two itself before it speaks of a failure.
QCoro::Task<bool> SalesWorkspace::fetchExcessCash()
{
    QPointer<SalesWorkspace> self(this);
    const QDate from = m_fromDate.date();
    const QDate to = m_toDate.date();
    qCInfo(lcInvoices).noquote() << "Fetching excess cash from:" << SalesWorkspaceApi::kExcessCash
                                 << from.toString(Qt::ISODate) << to.toString(Qt::ISODate);
    ApiReply reply = co_await m_api.excessCash(from, to);
    if (!self || !isCurrentRange(from, to))
        co_return false;
    qCInfo(lcInvoices).noquote() << "Excess Cash Response Status:" << reply.httpStatus;
    // What was read before stays (from the last load) and says so.
    const auto failed = [&](const QString &reason) {
        m_excessError = reason;
        Q_EMIT changed();
        return false;
    };
    if (!reply.ok()) {
        if (reply.answeredWithStatus())
            qCWarning(lcInvoices).noquote() << "Excess cash response error:" << reply.httpStatus;
        else
            qCWarning(lcInvoices).noquote() << "Error fetching excess cash:" << reply.errorMessage;
        co_return failed(ReadFailure::text(reply));
    }
    // The view is read after the wait, so a switch made while the call was out decides whose
    // excess cash is kept.
    const std::optional<QString> ownUser = isTeamView() ? std::nullopt : std::optional<QString>(m_userEmail);
    std::optional<ExcessCashResult> result = ExcessCash::parse(reply.message(), ownUser);
    if (!result)
        co_return failed(ReadFailure::unreadable());
    // QJsonObject sorts keys: rows sent as a map keep the server's order.
    ExcessCashJournal::keepAccountsOrder(result->entries, reply.body);
    m_excess = std::move(*result);
    // Stored together with the figures and left alone on failure, so it names the range m_excess
    // really belongs to.
    m_excessFor = {from, to};
    m_excessError.clear();
    qCInfo(lcInvoices).noquote() << "Excess cash users:" << m_excess.byUser.keys().join(QStringLiteral(", "))
                                 << "| entries:" << m_excess.entries.size();
    Q_EMIT changed();
    co_return true;
}

QCoro::Task<> SalesWorkspace::fetchBackdatedCount()
{
    QPointer<SalesWorkspace> self(this);
    const QDate from = m_fromDate.date();
    const QDate to = m_toDate.date();
    ApiReply reply = co_await m_api.backdatedSales(from, to);
    if (!self || !isCurrentRange(from, to))
        co_return;
    // A count read before stays (from the last load) and says so.
    const auto failed = [&](const QString &reason) {
        m_backdatedError = reason;
        Q_EMIT changed();
    };
    if (!reply.ok()) {
        if (!reply.answeredWithStatus())
            qCWarning(lcInvoices).noquote() << LogSym::Error << "Error fetching backdated data:" << reply.errorMessage;
        failed(ReadFailure::text(reply));
        co_return;
    }
    const QJsonObject message = reply.messageObject();
    const QJsonValue data = message.value(QLatin1String("data"));
    if (Json::text(message.value(QLatin1String("status"))) != QLatin1String("success") || data.isNull()
        || data.isUndefined()) {
        failed(ReadFailure::unreadable());
        co_return;
    }
    if (!data.isObject()) {
        qCWarning(lcInvoices).noquote() << LogSym::Error << "Error fetching backdated data: the data is not a map of users";
        failed(ReadFailure::unreadable());
        co_return;
    }
    const QJsonObject users = data.toObject();
    int count = 0;
    for (auto it = users.constBegin(); it != users.constEnd(); ++it) {
        // Outside the team view only the own sales count, so the number depends on the view and
        // has to be fetched again after a switch.
        if (!shouldShowUser(it.key()))
            continue;
        // An entry without a list of sales adds nothing, because Qt then gives an empty array.
        const QJsonValue sales = it.value().toObject().value(QLatin1String("sales"));
        for (const QJsonValue &sale : sales.toArray())
            if (!SalesRecords::isReturn(sale.toObject()))
                ++count;
    }
    m_backdatedCount = count;
    m_backdatedFor = {from, to};
    m_backdatedError.clear();
    Q_EMIT changed();
}

void SalesWorkspace::applyFilters()
{
    if (m_selectedStatus == QLatin1String(SalesFilters::kBackdated)) {
        // The backdated choice has no list of its own here: the report is asked for by signal,
        // naming a user only outside the team view, and the lists and figures stay as they are.
        Q_EMIT backdatedReportRequested(m_fromDate, m_toDate, isTeamView() ? QString() : m_userEmail);
        return;
    }
    const bool team = isTeamView();
    // Filtering starts from the full lists each time and not from the last result, so a shorter
    // search text or another status brings rows back.
    const SalesRecordList invoices = team ? SalesFilters::concatenated(m_invoicesByUser) : m_allInvoices;
    const SalesRecordList payments = team ? SalesFilters::concatenated(m_paymentsByUser) : m_allPayments;
    m_filteredInvoices = SalesFilters::filterInvoices(invoices, m_selectedStatus, m_searchQuery, m_fromDate, m_toDate);
    m_filteredPayments = SalesFilters::filterPayments(payments, m_searchQuery, m_fromDate, m_toDate);
    calculateSummaryData();
    calculateRangeTotals();
}

// In the own view this reads m_filteredInvoices, so it has to run after the filters. The summary
// passed along is null when the report has none for the user.
void SalesWorkspace::calculateSummaryData()
{
    m_summary = isTeamView() ? SalesFilters::teamSummary(scopeUsers(), m_invoicesByUser)
                             : SalesFilters::ownSummary(userSummaryByEmail(m_userEmail), m_filteredInvoices);
    Q_EMIT changed();
}

void SalesWorkspace::calculateRangeTotals()
{
    // Built from the users' totals for the whole range, which status and search do not alter. In
    // the own view, a user without a summary leaves the fresh totals as they are.
    SalesTotals totals;
    if (isTeamView()) {
        for (const UserSummary &s : scopeUsers())
            totals.add(SalesTotals::of(s));
    } else if (const UserSummary *own = userSummaryByEmail(m_userEmail)) {
        totals = SalesTotals::of(*own);
    }
    m_rangeTotals = totals;
    Q_EMIT changed();
}

void SalesWorkspace::filterInvoicesBySearch(const QString &text)
{
    // Kept in lower case, as lookFor does, so the matching code gets the query in one form from
    // either source.
    m_searchQuery = text.toLower();
    applyFilters();
    // applyFilters leaves before its own recalculation when the backdated choice is on, so these
    // two calls are what renews the figures in that case. The same holds in filterInvoices.
    calculateSummaryData();
    calculateRangeTotals();
}

void SalesWorkspace::filterInvoices(const QString &status)
{
    m_selectedStatus = status;
    applyFilters();
    calculateSummaryData();
    calculateRangeTotals();
}

void SalesWorkspace::toggleBackdated()
{
    // The status chosen before is not remembered: going from Paid to Backdated and back ends on
    // All.
    filterInvoices(QString::fromLatin1(m_selectedStatus == QLatin1String(SalesFilters::kBackdated)
                                           ? SalesFilters::kAll
                                           : SalesFilters::kBackdated));
}

void SalesWorkspace::startReload(bool withSideFetches)
{
    // A QCoro task starts running at the call, so the request number is taken and the loading flag
    // is up before this returns. The side fetches do not wait for the report and may be answered
    // before it.
    detach(fetchCombinedData());
    if (withSideFetches) {
        detach(fetchBackdatedCount());
        detach(fetchExcessCash());
    }
}

void SalesWorkspace::applyQuickRange(SalesQuickRange range)
{
    const auto [from, to] = SalesFilters::quickRange(range, m_clock.now());
    m_fromDate = from;
    m_toDate = to;
    Q_EMIT changed();
    startReload(false);
}

void SalesWorkspace::applyDateRange(const QDateTime &from, const QDateTime &to)
{
    m_fromDate = from;
    // An end before the start is raised to the start, so the range never runs backwards: 5 May to
    // 2 May becomes 5 May to 5 May.
    m_toDate = to < from ? from : to;
    Q_EMIT changed();
    startReload(true);
}

void SalesWorkspace::clearFilters()
{
    // Asked of the clock again, so a workspace left open past midnight moves to the new day.
    const QDate today = m_clock.now().date();
    m_selectedStatus = QString::fromLatin1(SalesFilters::kAll);
    m_searchQuery.clear();
    m_fromDate = DateRules::startOfDay(today);
    m_toDate = DateRules::endOfDay(today);
    // Sent when status, query and range already hold their new values, so a listener that reads
    // them back finds the cleared state. The lists themselves are renewed by the reload that
    // follows.
    Q_EMIT searchCleared();
    Q_EMIT changed();
    startReload(true);
    Notifier::Options options;
    options.isError = false;
    m_notifier.show(QStringLiteral("Filters cleared successfully"), options);
}

void SalesWorkspace::toggleAdminSalesView()
{
    // Other users have no team view to switch to, so their flag stays false.
    if (!m_isAdmin && !m_isManager)
        return;
    m_showAdminSales = !m_showAdminSales;
    // Opened rows, status and search all start afresh, so a choice made in one view does not
    // unfold or narrow the other.
    m_expandedUsers.clear();
    m_expandedExpenses.clear();
    m_expandedPayments.clear();
    m_expandedCostCenters.clear();
    m_selectedStatus = QString::fromLatin1(SalesFilters::kAll);
    m_searchQuery.clear();
    Q_EMIT searchCleared();
    Q_EMIT changed();
    startReload(true);
}

void SalesWorkspace::refresh()
{
    // Raised besides m_isLoading; the load takes both down together, on success and on each
    // failure it reports.
    m_isRefreshing = true;
    Q_EMIT changed();
    startReload(false);
}

QSet<QString> &SalesWorkspace::expandedSet(Expandable kind)
{
    switch (kind) {
    case Expandable::CostCenter: return m_expandedCostCenters;
    case Expandable::User: return m_expandedUsers;
    case Expandable::Expenses: return m_expandedExpenses;
    // Payment leaves the switch for the return below it, which gives the function a result on
    // every path.
    case Expandable::Payment: break;
    }
    return m_expandedPayments;
}

const QSet<QString> &SalesWorkspace::expandedSet(Expandable kind) const
{
    // The cast is sound only because the other overload picks a member and changes nothing; it has
    // to stay that way.
    return const_cast<SalesWorkspace *>(this)->expandedSet(kind);
}

void SalesWorkspace::toggleExpanded(Expandable kind, const QString &key)
{
    QSet<QString> &set = expandedSet(kind);
    // remove() tells whether the key was there, so a single call both closes an open row and shows
    // that a closed one must be opened.
    if (!set.remove(key))
        set.insert(key);
    Q_EMIT changed();
}

bool SalesWorkspace::isExpanded(Expandable kind, const QString &key) const
{
    return expandedSet(kind).contains(key);
}

void SalesWorkspace::setMobileNavIndex(int index)
{
    // An unchanged index emits nothing, so a view that writes its index back on changed() cannot
    // start a loop.
    if (m_mobileNavIndex == index)
        return;
    m_mobileNavIndex = index;
    Q_EMIT changed();
}

bool SalesWorkspace::shouldShowUser(const QString &userKey) const
{
    return isTeamView() || userKey == m_userEmail;
}

SalesRecordList SalesWorkspace::getFilteredUserInvoices(const QString &email) const
{
    const SalesRecordList list = m_invoicesByUser.value(email);
    // Without a status or a search the list is handed out whole, returns and cancelled invoices
    // included.
    if (m_selectedStatus == QLatin1String(SalesFilters::kAll) && m_searchQuery.isEmpty())
        return list;
    SalesRecordList out;
    for (const SalesRecord &invoice : list)
        if (SalesFilters::userInvoiceMatches(invoice, m_selectedStatus, m_searchQuery))
            out.append(invoice);
    return out;
}

QList<UserSummary> SalesWorkspace::getFilteredUsers() const
{
    // Outside the team view the list is not narrowed, not even to the own user; shouldShowUser is
    // the test for that.
    if (!isTeamView() || (m_selectedStatus == QLatin1String(SalesFilters::kAll) && m_searchQuery.isEmpty()))
        return m_userSummaries;
    QList<UserSummary> out;
    for (const UserSummary &s : m_userSummaries) {
        for (const SalesRecord &invoice : m_invoicesByUser.value(s.email)) {
            if (SalesFilters::userInvoiceMatches(invoice, m_selectedStatus, m_searchQuery)) {
                out.append(s);
                // One matching invoice is enough, and stopping here keeps a user with several from
                // being listed twice.
                break;
            }
        }
    }
    return out;
}

int SalesWorkspace::getTotalInvoicesCount() const
{
    // Set by the last complete load and not recounted when a filter or the search changes.
    return m_totalInvoicesCount;
}

int SalesWorkspace::chipCount(const QString &status) const
{
    // All and Backdated are choices and not statuses of an invoice, so their numbers come from the
    // summary's invoice count and from the separate backdated fetch. A status nobody has counts 0.
    if (status == QLatin1String(SalesFilters::kAll))
        return m_summary.invoiceCount;
    if (status == QLatin1String(SalesFilters::kBackdated))
        return m_backdatedCount;
    return m_summary.counts.value(status, 0);
}

QList<UserSummary> SalesWorkspace::scopeUsers() const
{
    return usersInScope(m_userSummaries, isTeamView(), m_isAdmin, m_userEmail, m_userCostCenter);
}

const UserSummary *SalesWorkspace::userSummaryByEmail(const QString &email) const
{
    // Points into m_userSummaries, which the next load replaces, so the result must not be kept
    // across a co_await.
    return summaryOf(m_userSummaries, email);
}
