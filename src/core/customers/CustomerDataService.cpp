/*
 * Reads customers and what they owe from the server, keeps them sorted by size of balance and
 * mirrors them in the preference store. A full refresh reads the names page by page, then a
 * statement per distinct name in batches, and swaps in the list and balances together at the end.
 * A single customer's balance can also be read again and applied, even while a full refresh runs;
 * the sets of marked, unread and changed names settle afterwards what is still out of date and
 * what to ask again. Coroutines check the shared alive flag after waiting, before they touch
 * members again.
 */
#include "core/customers/CustomerDataService.h"

#include "core/customers/CustomerRecord.h"
#include "core/api/ReadFailure.h"
#include "core/format/Json.h"
#include "core/platform/Clock.h"
#include "core/platform/Logging.h"
#include "core/session/SessionInfo.h"
#include "core/storage/PreferenceStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

const QString kCustomersFunction = QStringLiteral("customer.get_customer_details");
const QString kStatementFunction = QStringLiteral("statement.customer_balance.get_sales_invoice_details_and_payments");

// A statement total: missing or null counts as 0; a number or numeric text is
// read; anything else makes the answer unusable.
std::optional<double> statementNumber(const QJsonObject &message, const char *key)
{
    const QJsonValue v = message.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return 0.0;
    // NaN serves as the fallback so that an unreadable value can be told from a real 0.
    const double d = Json::number(v, std::nan(""));
    if (std::isnan(d))
        return std::nullopt;
    return d;
}

// The customer's position over the range: brought forward + invoiced - paid.
std::optional<double> balanceFromStatement(const QJsonValue &message, QString *error)
{
    if (!message.isObject()) {
        *error = QStringLiteral("the answer holds no statement");
        return std::nullopt;
    }
    const QJsonObject m = message.toObject();
    const auto broughtForward = statementNumber(m, "balance_brought_forward");
    const auto grandTotal = statementNumber(m, "grand_total_amount");
    const auto totalPaid = statementNumber(m, "total_paid_amount");
    if (!broughtForward || !grandTotal || !totalPaid) {
        *error = QStringLiteral("a statement total is not a number");
        return std::nullopt;
    }
    // With 500 brought forward, 1200 invoiced and 1500 paid the customer owes 200; had 2000 been
    // paid, the result would be -300, a credit.
    const double balance = *broughtForward + *grandTotal - *totalPaid;
    // Finite totals can still overflow when added, and an infinite balance must not reach the
    // sorting or the stored JSON.
    if (!std::isfinite(balance)) {
        *error = QStringLiteral("the statement totals are out of range");
        return std::nullopt;
    }
    return balance;
}

// JSON text of one value (a key or a non-numeric value) without a surrounding list.
QString jsonFragment(const QJsonValue &v)
{
    // QJsonDocument takes only an array or an object at the top, so the value is wrapped in an
    // array and the two brackets are cut off again: `[null]` has 6 bytes, and the 4 from position
    // 1 are `null`.
    QJsonArray a;
    a.append(v);
    const QByteArray text = QJsonDocument(a).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(text.mid(1, text.size() - 2));
}

// Writes a number so that it still reads as a real one: 1234 becomes "1234.0", while 12.5 and
// texts with an exponent stay as they are. JSON has no infinity or NaN, so those are written as
// 0.0.
QString realText(double d)
{
    if (!std::isfinite(d))
        d = 0.0;
    QString s = QString::number(d, 'g', QLocale::FloatingPointShortest);
    if (!s.contains(u'.') && !s.contains(u'e') && !s.contains(u'E'))
        s += QStringLiteral(".0");
    return s;
}

} // namespace

CustomerDataService::CustomerDataService(ApiClient &api, PreferenceStore &prefs, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_prefs(prefs)
    , m_clock(clock)
{
}

// Running coroutines hold their own copy of this flag. When one resumes after the service is gone,
// the false value tells it to return without using a member.
CustomerDataService::~CustomerDataService()
{
    *m_alive = false;
}

// Does nothing but log when a refresh is running; otherwise the outcome is left in the members
// that forceFetchBalancesOnly sets, as its bool is dropped here.
QCoro::Task<> CustomerDataService::fetchCustomerBalances(const SessionInfo &provider)
{
    if (m_isLoading) {
        qCInfo(lcCustomers).noquote() << LogSym::Info << "A balance refresh is already running";
        co_return;
    }
    co_await forceFetchBalancesOnly(provider);
}

// Runs a full refresh and answers true only when the list was replaced. A failed or empty read of
// the names leaves the list, the balances and the stored copy alone, and m_lastRefreshError tells
// why.
QCoro::Task<bool> CustomerDataService::forceFetchBalancesOnly(const SessionInfo &provider)
{
    if (m_isLoading) {
        m_lastRefreshError = QStringLiteral("A refresh is already running");
        co_return false;
    }
    // Set before the first co_await, so a second call made while this one waits is turned away
    // above.
    m_isLoading = true;
    m_lastRefreshError.reset();
    // Marks made from now on are marks this refresh may not have seen.
    const bool wholeListStaleBefore = std::exchange(m_wholeListStale, false);
    // The marks are copied, not cleared, because they may go only once the new balances are in. If
    // A, B and C were marked, B's statement could not be read and C was marked again meanwhile,
    // only A loses its mark at the end.
    const QSet<QString> staleBefore = m_staleParties;
    m_markedDuringRefresh.clear();
    m_unreadInRefresh.clear();
    // Starts with the customers whose single read is still pending. Their answers may arrive
    // during this run and then be overwritten by a statement the run read earlier, so they are
    // asked again at the end.
    m_changedDuringRefresh.clear();
    for (auto it = m_latestAsk.constBegin(); it != m_latestAsk.constEnd(); ++it)
        m_changedDuringRefresh.insert(it.key());
    notifyListeners();
    qCInfo(lcCustomers).noquote() << LogSym::Start << "Fetching customer balances";

    const Alive alive = m_alive;
    // Address and credentials are read once, so the pages and statements of one run are all asked
    // with the same ones.
    Endpoint endpoint{provider.apiBaseUrl(), provider.apiCredentials()};

    QString error;
    std::optional<QList<CustomerBalanceEntry>> names = co_await fetchCustomerNamesOnly(endpoint, alive, &error);
    if (!*alive)
        co_return false;

    bool replaced = false;
    // Only a failed read of the names counts here. An empty answer sets m_lastRefreshError but not
    // this flag, and single statements that fail do not set it either.
    m_lastReadFailed = !names;
    if (!names) {
        qCWarning(lcCustomers).noquote() << LogSym::Error << "Error fetching balances:" << error;
        m_lastRefreshError = error;
    } else if (names->isEmpty()) {
        qCWarning(lcCustomers).noquote() << LogSym::Warn << "No customers came from the server";
        m_lastRefreshError = QStringLiteral("No customers came from the server");
    } else {
        QList<CustomerBalanceEntry> fetched = co_await fetchBalancesForCustomers(endpoint, std::move(*names), alive);
        if (!*alive)
            co_return false;
        // One step: the list, the balances and the stored copy change together.
        QMap<QString, double> balances = m_balances;
        // The map was copied from m_balances after the wait, so it includes single balances
        // applied meanwhile, and customers the server no longer lists keep their entry. Names
        // fetched now overwrite theirs.
        for (const CustomerBalanceEntry &e : std::as_const(fetched))
            if (!e.partyName.isEmpty())
                balances.insert(e.partyName, e.balance);
        m_customers = sortCustomersByBalance(std::move(fetched));
        m_balances = std::move(balances);
        saveToCache();
        m_lastFetchTime = m_clock.now();
        saveFetchTime();
        replaced = true;
        notifyListeners();
        qCInfo(lcCustomers).noquote() << LogSym::Ok << "Fetched" << m_customers.size() << "customers," << m_balances.size()
                                      << "balances";
    }

    // Cleared before the single reads below start; otherwise refreshBalance would file them under
    // a refresh that is already over.
    m_isLoading = false;
    notifyListeners();
    const QSet<QString> changed = std::exchange(m_changedDuringRefresh, {});
    if (!replaced) {
        // Nothing was replaced: what was out of date still is, and the
        // balances set meanwhile stand.
        m_wholeListStale = m_wholeListStale || wholeListStaleBefore;
        co_return false;
    }
    // The customers this refresh has read are up to date, unless marked
    // again while it ran.
    for (const QString &party : staleBefore)
        if (!m_unreadInRefresh.contains(party) && !m_markedDuringRefresh.contains(party))
            m_staleParties.remove(party);
    // The flag was reset at the start, so if it is set now the mark is a new one. This is worked
    // out before the loop below, since those reads can take names out of m_markedDuringRefresh.
    const bool markedMeanwhile = m_wholeListStale || !m_markedDuringRefresh.isEmpty();
    // The run may have read such a customer's statement before the account changed. If the run
    // read 200, a single read then applied 300 and the run wrote 200 back, asking once more brings
    // the later figure in again.
    for (const QString &party : changed)
        accountChanged(party);
    // markOutOfDate already signalled while the refresh was running; the signal is repeated now
    // that a new refresh would be accepted.
    if (markedMeanwhile)
        Q_EMIT wentOutOfDate();
    co_return true;
}

// Collects the names page by page, with balances still 0. One failed page gives up the whole read,
// so the caller never takes a partial list for the full one. Repeated names stay in the result,
// and deduplicateCustomers drops them later. If the service is gone the answer is empty and
// `error` is left untouched.
QCoro::Task<std::optional<QList<CustomerBalanceEntry>>>
CustomerDataService::fetchCustomerNamesOnly(Endpoint endpoint, Alive alive, QString *error)
{
    QList<CustomerBalanceEntry> entries;
    QSet<QString> seen;
    int offset = 0;

    if (endpoint.baseUrl.isEmpty()) {
        *error = apiErrorText(ApiError::NoBaseUrl);
        qCWarning(lcCustomers).noquote() << LogSym::Error << "Error fetching customers page" << offset << ":" << *error;
        co_return std::nullopt;
    }

    for (;;) {
        ApiRequest request = ApiRequest::get(kCustomersFunction);
        request.withQuery(QStringLiteral("limit"), QString::number(kPageSize));
        request.withQuery(QStringLiteral("offset"), QString::number(offset));
        request.noCache = true;
        request.contentTypeJson = false;
        request.timeout = kPageTimeout;
        request.baseUrl = endpoint.baseUrl;
        request.credentials = endpoint.credentials;
        ApiReply reply = co_await m_api.send(std::move(request));
        if (!*alive)
            co_return std::nullopt;

        if (!reply.ok()) {
            *error = ReadFailure::text(reply);
            qCWarning(lcCustomers).noquote() << LogSym::Error << "Error fetching customers page" << offset << ":" << *error;
            co_return std::nullopt;
        }

        const QJsonValue message = reply.message();
        // A missing or null `message` passes as an empty page and ends the loop; any other value
        // that is not an array is a failure, not the end of the list.
        if (!message.isUndefined() && !message.isNull() && !message.isArray()) {
            *error = ReadFailure::unreadable();
            qCWarning(lcCustomers).noquote() << LogSym::Error << "Error fetching customers page" << offset << ":" << *error;
            co_return std::nullopt;
        }
        const QJsonArray rows = message.toArray();
        if (rows.isEmpty())
            break;

        // Tells whether this page brought a name not met on an earlier one, which is what the
        // check for a repeating server below relies on.
        bool anyNew = false;
        for (const QJsonValue &row : rows) {
            if (!row.isObject())
                continue;
            CustomerBalanceEntry e;
            e.partyName = CustomerRecord::fromJson(row.toObject()).displayName();
            if (!seen.contains(e.partyName)) {
                seen.insert(e.partyName);
                anyNew = true;
            }
            entries.append(e);
        }
        offset += kPageSize;
        // A short page is the last one. If kPageSize were 100, 250 customers would come as 100,
        // 100 and 50 and stop here, while exactly 200 would need a third, empty page to stop
        // above.
        if (rows.size() < kPageSize)
            break;
        if (!anyNew) {
            // A full page of names already seen: a server that ignores the offset
            // would otherwise be paged through for ever.
            qCWarning(lcCustomers).noquote() << LogSym::Warn << "Customer page at offset" << offset - kPageSize
                                             << "repeats earlier customers; stopping";
            break;
        }
    }

    qCInfo(lcCustomers).noquote() << LogSym::Ok << "Fetched" << entries.size() << "customer names";
    co_return entries;
}

// Keeps the first entry of each name in the given order and drops empty names, so A, "", B, A
// becomes A, B. Names are compared exactly, including case. Without this a repeated customer would
// be asked for and listed twice.
QList<CustomerBalanceEntry> CustomerDataService::deduplicateCustomers(const QList<CustomerBalanceEntry> &entries)
{
    QList<CustomerBalanceEntry> out;
    QSet<QString> seen;
    for (const CustomerBalanceEntry &e : entries) {
        if (e.partyName.isEmpty() || seen.contains(e.partyName))
            continue;
        seen.insert(e.partyName);
        out.append(e);
    }
    return out;
}

// Reads a statement per distinct name, several at once but never more than kBatchSize, since a
// batch is awaited to its end before the next one starts. If the service goes away it returns what
// it has so far, which the caller discards.
QCoro::Task<QList<CustomerBalanceEntry>>
CustomerDataService::fetchBalancesForCustomers(Endpoint endpoint, QList<CustomerBalanceEntry> entries, Alive alive)
{
    const QString fromDate = QLatin1String(kHistoryStart);
    // Taken once, so a run that passes midnight still uses one date range for all customers.
    const QString toDate = formatDate(m_clock.today());
    const QList<CustomerBalanceEntry> unique = deduplicateCustomers(entries);
    const int total = static_cast<int>(unique.size());

    QList<CustomerBalanceEntry> result;
    result.reserve(total);
    for (int start = 0; start < total; start += kBatchSize) {
        const int end = std::min(start + kBatchSize, total);
        std::vector<QCoro::Task<CustomerBalanceEntry>> batch;
        batch.reserve(static_cast<size_t>(end - start));
        for (int i = start; i < end; ++i) {
            // Pauses between groups inside a batch, but not before its first request. With a batch
            // of 10 and groups of 5, the pause would come before the 6th request only.
            if (i > start && (i - start) % kGroupSize == 0) {
                co_await m_clock.delay(kGroupGap);
                if (!*alive)
                    co_return result;
            }
            // A QCoro task starts running when it is called, so the request goes out here and the
            // loop below only collects the answers.
            batch.push_back(fetchOneBalance(endpoint, unique.at(i), fromDate, toDate, alive));
        }
        // Awaited in the order they were started, so the result follows the order of the names
        // whichever answer comes first. The later stable sort depends on that for customers with
        // equal balances.
        for (QCoro::Task<CustomerBalanceEntry> &task : batch) {
            CustomerBalanceEntry e = co_await task;
            result.append(std::move(e));
        }
        if (!*alive)
            co_return result;

        // Listeners still see the old list at this point; the fetched balances are held in
        // `result` until forceFetchBalancesOnly swaps them in.
        notifyListeners();
        const int done = end;
        // Whole-number division rounds down: 50 of 120 is logged as 41%. `total` cannot be 0
        // inside the loop.
        qCInfo(lcCustomers).noquote() << LogSym::Info << QStringLiteral("Balances %1% (%2/%3)")
                                                             .arg(done * 100 / total)
                                                             .arg(done)
                                                             .arg(total);
    }
    co_return result;
}

// Answers with an entry even when the statement cannot be read, so one failure does not stop the
// run. The parameters are taken by value because the coroutine goes on after the caller's loop has
// moved to the next name.
QCoro::Task<CustomerBalanceEntry> CustomerDataService::fetchOneBalance(Endpoint endpoint, CustomerBalanceEntry entry,
                                                                       QString fromDate, QString toDate, Alive alive)
{
    const QString name = entry.partyName;
    ApiRequest request = ApiRequest::get(kStatementFunction);
    request.withQuery(QStringLiteral("customer"), name);
    request.withQuery(QStringLiteral("from_date"), fromDate);
    request.withQuery(QStringLiteral("to_date"), toDate);
    request.contentTypeJson = false;
    request.timeout = kBalanceTimeout;
    request.baseUrl = endpoint.baseUrl;
    request.credentials = endpoint.credentials;
    ApiReply reply = co_await m_api.send(std::move(request));

    CustomerBalanceEntry out = entry;
    out.partyName = name.isEmpty() ? QStringLiteral("Unknown") : name;
    if (!*alive)
        co_return out;

    // Only a readable statement returns from here. An answer without usable totals falls through
    // to the last known balance, just as an HTTP error or a lost connection does.
    if (reply.ok()) {
        QString error;
        if (const std::optional<double> balance = balanceFromStatement(reply.message(), &error)) {
            out.balance = *balance;
            co_return out;
        }
        qCWarning(lcCustomers).noquote() << LogSym::Error << "Error fetching balance for" << name << ":" << error;
    } else if (reply.answeredWithStatus()) {
        qCWarning(lcCustomers).noquote() << LogSym::Warn << "Balance for" << name << "answered HTTP" << reply.httpStatus;
    } else {
        qCWarning(lcCustomers).noquote() << LogSym::Error << "Error fetching balance for" << name << ":"
                                         << reply.errorMessage;
    }
    // Keep the last known balance rather than showing a debtor as owing nothing.
    out.balance = m_balances.value(name, 0.0);
    // Noted so that a customer who was already marked out of date keeps the mark when the refresh
    // ends.
    m_unreadInRefresh.insert(name);
    co_return out;
}

// Sorts by size whatever the sign, largest first: 500, -900, 20 becomes -900, 500, 20. A NaN would
// break the ordering std::stable_sort needs; balanceFromStatement and decodeBalances keep it out.
QList<CustomerBalanceEntry> CustomerDataService::sortCustomersByBalance(QList<CustomerBalanceEntry> entries)
{
    // Stable, so customers of equal magnitude keep the server's order.
    std::stable_sort(entries.begin(), entries.end(), [](const CustomerBalanceEntry &a, const CustomerBalanceEntry &b) {
        return std::abs(a.balance) > std::abs(b.balance);
    });
    return entries;
}

QString CustomerDataService::formatDate(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

// Builds the JSON text by hand so that numbers go through realText: {"A":1234,"B":"x"} is written
// as {"A":1234.0,"B":"x"}. Values that are not numbers are written back unchanged, so a single
// update does not lose entries it cannot interpret.
QString CustomerDataService::encodeBalances(const QJsonObject &balances)
{
    QString out = QStringLiteral("{");
    bool first = true;
    for (auto it = balances.constBegin(); it != balances.constEnd(); ++it) {
        if (!first)
            out += u',';
        first = false;
        out += jsonFragment(QJsonValue(it.key()));
        out += u':';
        out += it.value().isDouble() ? realText(it.value().toDouble()) : jsonFragment(it.value());
    }
    out += u'}';
    return out;
}

QString CustomerDataService::encodeBalances(const QMap<QString, double> &balances)
{
    QJsonObject o;
    for (auto it = balances.constBegin(); it != balances.constEnd(); ++it)
        o.insert(it.key(), it.value());
    return encodeBalances(o);
}

// Reads the stored text back. `ok` is false only when the text as a whole is not a JSON object;
// one bad value just adds its key to `skipped`. From {"A":1200.0,"C":null} the result holds A, and
// C is skipped. Both pointers may be null.
QMap<QString, double> CustomerDataService::decodeBalances(const QString &text, bool *ok, QStringList *skipped)
{
    QMap<QString, double> out;
    bool parsed = false;
    const QJsonObject o = Json::parseObject(text.toUtf8(), &parsed);
    if (ok)
        *ok = parsed;
    if (!parsed)
        return out;
    for (auto it = o.constBegin(); it != o.constEnd(); ++it) {
        // Whole numbers and fractions alike: a value written without ".0" is
        // still the customer's balance.
        const double d = it.value().isDouble() || it.value().isString() ? Json::number(it.value(), std::nan(""))
                                                                         : std::nan("");
        if (std::isnan(d)) {
            if (skipped)
                skipped->append(it.key());
            continue;
        }
        out.insert(it.key(), d);
    }
    return out;
}

// An empty map is not written, so it cannot replace balances stored earlier.
void CustomerDataService::saveBalancesToCache()
{
    if (m_balances.isEmpty())
        return;
    if (!m_prefs.setString(QLatin1String(kBalancesKey), encodeBalances(m_balances))) {
        qCWarning(lcCustomers).noquote() << LogSym::Error << "Error saving balances to cache: the store refused the write";
        return;
    }
    qCInfo(lcCustomers).noquote() << LogSym::Ok << "Saved" << m_balances.size() << "balances to cache";
}

void CustomerDataService::saveToCache()
{
    // An empty list never overwrites the stored one.
    if (!m_customers.isEmpty()) {
        QStringList texts;
        texts.reserve(m_customers.size());
        for (const CustomerBalanceEntry &e : std::as_const(m_customers))
            texts.append(QString::fromUtf8(Json::compact(e.toJson())));
        if (!m_prefs.setStringList(QLatin1String(kCustomersKey), texts)) {
            qCWarning(lcCustomers).noquote() << LogSym::Error << "Error saving to cache: the store refused the write";
            // Returning here also leaves the balances unwritten, so a refused list does not end up
            // beside newer balances.
            return;
        }
    }
    saveBalancesToCache();
    qCInfo(lcCustomers).noquote() << LogSym::Ok << "Saved all customer data to cache";
}

// Changes one balance in the stored text without needing the list in memory. Answers false when
// nothing is stored yet, as it does not start a new store entry for one customer.
bool CustomerDataService::saveSingleBalanceToCache(const QString &partyName, double balance)
{
    const std::optional<QString> stored = m_prefs.getString(QLatin1String(kBalancesKey));
    if (!stored || stored->isEmpty())
        return false;
    bool ok = false;
    // Edited as a JSON object, not through decodeBalances, which would drop the entries it cannot
    // read and so erase them on writing back.
    QJsonObject o = Json::parseObject(stored->toUtf8(), &ok);
    if (!ok) {
        qCWarning(lcCustomers).noquote() << LogSym::Error << "Error saving balance to cache: the stored balances are not readable";
        return false;
    }
    o.insert(partyName, balance);
    if (!m_prefs.setString(QLatin1String(kBalancesKey), encodeBalances(o))) {
        qCWarning(lcCustomers).noquote() << LogSym::Error << "Error saving balance to cache: the store refused the write";
        return false;
    }
    qCInfo(lcCustomers).noquote() << LogSym::Ok << "Saved updated balance to cache for" << partyName;
    return true;
}

// Replaces the list and balances in memory with the stored ones. The balances have to be read
// first, because the customers take theirs from m_balances; if that text is unreadable, the
// customers are still listed, with balance 0.
void CustomerDataService::loadFromCache()
{
    m_balances.clear();
    const std::optional<QString> balancesText = m_prefs.getString(QLatin1String(kBalancesKey));
    if (balancesText && !balancesText->isEmpty()) {
        bool ok = false;
        QStringList skipped;
        m_balances = decodeBalances(*balancesText, &ok, &skipped);
        if (!ok)
            qCWarning(lcCustomers).noquote() << LogSym::Error << "Error parsing balances cache: not a JSON object";
        for (const QString &name : std::as_const(skipped))
            qCWarning(lcCustomers).noquote() << LogSym::Warn << "Error parsing balances cache: the balance of" << name
                                             << "is not a number; skipped";
    }

    QList<CustomerBalanceEntry> decoded;
    const std::optional<QStringList> customerTexts = m_prefs.getStringList(QLatin1String(kCustomersKey));
    if (customerTexts) {
        for (const QString &text : *customerTexts) {
            bool ok = false;
            const QJsonObject o = Json::parseObject(text.toUtf8(), &ok);
            if (!ok) {
                qCWarning(lcCustomers).noquote() << LogSym::Error << "Error parsing cached customer: not a JSON object";
                continue;
            }
            CustomerBalanceEntry e = CustomerBalanceEntry::fromJson(o);
            // The stored balances are the authority: they carry later single updates.
            e.balance = m_balances.value(e.partyName, 0.0);
            decoded.append(std::move(e));
        }
    }

    m_customers = sortCustomersByBalance(std::move(decoded));
    // The stored list says when it was fetched, also after a restart.
    if (const std::optional<qint64> ms = m_prefs.getInt(QLatin1String(kFetchTimeKey)); ms && *ms > 0)
        m_lastFetchTime = QDateTime::fromMSecsSinceEpoch(*ms);
    notifyListeners();
    if (m_customers.isEmpty())
        qCInfo(lcCustomers).noquote() << LogSym::Info << "No customers found in the cache";
    else
        qCInfo(lcCustomers).noquote() << LogSym::Ok << "Loaded" << m_customers.size() << "customers from the cache";
}

// The three keys are removed in one batch. The list and balances in memory are emptied even when
// the store refuses.
void CustomerDataService::clearCache()
{
    PreferenceStore::Batch batch;
    batch.removals << QLatin1String(kCustomersKey) << QLatin1String(kBalancesKey) << QLatin1String(kFetchTimeKey);
    if (!m_prefs.apply(batch))
        qCWarning(lcCustomers).noquote() << LogSym::Error << "Error clearing the customer cache";
    m_balances.clear();
    m_customers.clear();
    notifyListeners();
    qCInfo(lcCustomers).noquote() << LogSym::Ok << "Customer cache cleared";
}

// Without a list in memory no time is written, so an empty result is not stored as a fetch.
void CustomerDataService::saveFetchTime()
{
    if (!m_lastFetchTime || m_customers.isEmpty())
        return;
    if (!m_prefs.setInt(QLatin1String(kFetchTimeKey), m_lastFetchTime->toMSecsSinceEpoch()))
        qCWarning(lcCustomers).noquote() << LogSym::Error << "Error saving the fetch time: the store refused the write";
}

void CustomerDataService::accountChanged(const QString &party)
{
    refreshBalance(party); // runs on by itself
}

// Reads one customer's balance again and applies it. An empty answer means that the customer is
// not known, the read failed, a later ask took over, or the service is gone; the balance held is
// not changed in any of these cases.
QCoro::Task<std::optional<double>> CustomerDataService::refreshBalance(QString party)
{
    if (party.trimmed().isEmpty()) {
        markOutOfDate(QString(), QStringLiteral("an account changed whose customer is not known"));
        co_return std::nullopt;
    }
    // Numbers the asks so that only the newest for a customer counts. If asks 7 and 8 are both out
    // for A, answer 7 finds 8 recorded and is dropped; if 8 came first and removed the entry, 7
    // finds the default 0 and is dropped as well.
    const quint64 ask = ++m_asks;
    m_latestAsk.insert(party, ask);
    // The running refresh may write an older figure over this answer, so it is told to ask for the
    // customer again when it ends.
    if (m_isLoading)
        m_changedDuringRefresh.insert(party);
    const Alive alive = m_alive;

    QString error;
    const std::optional<double> balance = co_await fetchHistoryBalance(party, &error);
    if (!*alive)
        co_return std::nullopt;
    if (m_latestAsk.value(party) != ask)
        co_return std::nullopt; // a later ask for the same customer decides
    // Removed once answered, whether or not the read succeeded, so m_latestAsk holds only pending
    // asks; forceFetchBalancesOnly relies on that when it starts.
    m_latestAsk.remove(party);
    if (m_isLoading)
        m_changedDuringRefresh.insert(party);
    if (!balance) {
        markOutOfDate(party, QStringLiteral("the balance of %1 could not be read again: %2").arg(party, error));
        co_return std::nullopt;
    }
    // This read is newer than either mark, so both go, including one set while a refresh is still
    // running.
    m_staleParties.remove(party);
    m_markedDuringRefresh.remove(party);
    applyBalance(party, *balance);
    co_return balance;
}

// Asks for the same range as fetchOneBalance, from kHistoryStart to today, so a single read and a
// full refresh measure the same thing. It sets no address or credentials on the request. `error`
// must outlive the wait, which holds because refreshBalance awaits the result.
QCoro::Task<std::optional<double>> CustomerDataService::fetchHistoryBalance(QString party, QString *error)
{
    ApiRequest request = ApiRequest::get(kStatementFunction);
    request.withQuery(QStringLiteral("customer"), party);
    request.withQuery(QStringLiteral("from_date"), QLatin1String(kHistoryStart));
    request.withQuery(QStringLiteral("to_date"), formatDate(m_clock.today()));
    request.contentTypeJson = false;
    request.timeout = kBalanceTimeout;
    const Alive alive = m_alive;
    ApiReply reply = co_await m_api.send(std::move(request));
    if (!*alive)
        co_return std::nullopt;
    if (!reply.ok()) {
        *error = reply.answeredWithStatus() ? QStringLiteral("HTTP %1").arg(reply.httpStatus) : reply.errorMessage;
        co_return std::nullopt;
    }
    co_return balanceFromStatement(reply.message(), error);
}

// Puts one balance into the map, the list and the store, then tells the listeners.
void CustomerDataService::applyBalance(const QString &party, double balance)
{
    m_balances.insert(party, balance);
    bool listed = false;
    for (CustomerBalanceEntry &e : m_customers) {
        if (e.partyName == party) {
            e.balance = balance;
            listed = true;
            break;
        }
    }
    if (!m_customers.isEmpty()) {
        // A customer new to the list (created since it was fetched) joins it.
        if (!listed)
            m_customers.append(CustomerBalanceEntry{party, balance});
        // The new balance may belong elsewhere in the order: in 900, 500, 100 a change of the last
        // to 700 gives 900, 700, 500.
        m_customers = sortCustomersByBalance(std::move(m_customers));
        saveToCache();
    } else {
        // No list held: an empty list must not stand for the stored one.
        saveSingleBalanceToCache(party, balance);
    }
    qCInfo(lcCustomers).noquote() << LogSym::Ok << "Balance of" << party << "is now" << balance;
    notifyListeners();
}

// An empty party marks the whole list, a name only that customer. The marks are set before the
// listeners are told, so whoever reacts already finds them.
void CustomerDataService::markOutOfDate(const QString &party, const QString &why)
{
    qCInfo(lcCustomers).noquote() << LogSym::Warn << "Customer balances out of date:" << why;
    if (party.isEmpty()) {
        m_wholeListStale = true;
    } else {
        m_staleParties.insert(party);
        // Lets the running refresh keep this mark when it ends, as it may have read the customer
        // before the change. The whole-list flag needs no such set, because the refresh resets it
        // at its start.
        if (m_isLoading)
            m_markedDuringRefresh.insert(party);
    }
    notifyListeners();
    Q_EMIT wentOutOfDate();
}
