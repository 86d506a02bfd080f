#include "core/catalogue/ItemFetchService.h"
#include "core/format/Counted.h"

#include "core/api/ApiClient.h"
#include "core/api/LineFailure.h"
#include "core/catalogue/ItemCatalogueCache.h"
#include "core/catalogue/ItemFetchRun.h"
#include "core/catalogue/SharedStrings.h"
#include "core/platform/Clock.h"
#include "core/platform/FreedMemory.h"
#include "core/platform/InternetProbe.h"
#include "core/platform/Logging.h"
#include "core/platform/Notifier.h"
#include "core/platform/SignalWait.h"
#include "core/platform/Worker.h"
#include "core/session/SessionInfo.h"
#include "core/storage/PreferenceStore.h"

#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace ItemFetchDetail {

FetchResult makeResult(bool success, const QString &message, const QList<ItemRecord> &items)
{
    FetchResult r;
    r.success = success;
    r.message = message;
    r.items = items;
    return r;
}

FetchResult serviceGone()
{
    return makeResult(false, QStringLiteral("Fetch was cancelled"), {});
}

QString seconds(qint64 ms)
{
    return QString::number(static_cast<double>(ms) / 1000.0, 'f', 1);
}

QJsonArray extractItemsFromResponse(const QJsonObject &answer)
{
    const QJsonValue message = answer.value(QLatin1String("message"));
    if (message.isArray())
        return message.toArray();
    if (message.isObject()) {
        const QJsonValue data = message.toObject().value(QLatin1String("data"));
        if (data.isArray())
            return data.toArray();
    }
    return {};
}

QCoro::Task<QList<ItemRecord>> assembleInWorker(QMap<qint64, QList<ItemRecord>> pages)
{
    auto work = [pages = std::move(pages)]() mutable {
        qsizetype size = 0;
        for (const QList<ItemRecord> &items : std::as_const(pages))
            size += items.size();
        QList<ItemRecord> all;
        all.reserve(size);
        QSet<QString> seen;
        seen.reserve(size);
        // Records move out of the pages nobody else holds, and each page goes
        // once taken: the catalogue is never held twice here.
        for (auto it = pages.begin(); it != pages.end(); ++it) {
            QList<ItemRecord> page = std::move(it.value());
            const bool own = page.isDetached();
            for (qsizetype i = 0; i < page.size(); ++i) {
                const ItemRecord &item = std::as_const(page).at(i);
                if (item.itemCode.isEmpty() || seen.contains(item.itemCode))
                    continue;
                seen.insert(item.itemCode);
                if (own)
                    all.append(std::move(page[i]));
                else
                    all.append(item);
            }
        }
        return all;
    };
    QList<ItemRecord> all = co_await runInWorker(std::move(work));
    co_return all;
}

bool isSocketError(ApiError e)
{
    return e == ApiError::ConnectionRefused || e == ApiError::HostNotFound || e == ApiError::Connection;
}

QString userFriendlyErrorMessage(bool authKind, const QString &errorText, bool unreadable)
{
    if (authKind)
        return QStringLiteral("Session expired. Please login again.");
    // The server answered, so the line is not to blame.
    if (unreadable)
        return QString::fromLatin1(ItemFetchService::kUnreadableAnswer);
    const QString t = errorText.toLower();
    auto has = [&t](const char *word) { return t.contains(QLatin1String(word)); };
    if (has("auth") || has("401") || has("403") || has("session"))
        return QStringLiteral("Session expired. Please login again.");
    if (has("timeout"))
        return QStringLiteral("Connection timeout. Please check your internet and try again.");
    if (has("network") || has("socket"))
        return QStringLiteral("Network error. Please check your internet connection.");
    if (has("500"))
        return QStringLiteral("Server error. Please try again later.");
    if (has("memory") || has("limit"))
        return QStringLiteral("Too many items. Please use filters to reduce results.");
    if (has("429"))
        return QStringLiteral("Server is busy. Please try again in a few minutes.");
    return QStringLiteral("Failed to load items. Please check your connection.");
}

} // namespace ItemFetchDetail

using namespace ItemFetchDetail;

ItemFetchService::ItemFetchService(ApiClient &api, PreferenceStore &prefs, Clock &clock, Notifier *notifier,
                                   QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_prefs(prefs)
    , m_clock(clock)
    , m_notifier(notifier)
    , m_cache(new ItemCatalogueCache(prefs, clock, notifier, this))
{
    qRegisterMetaType<FetchProgress>();
}

ItemFetchService::~ItemFetchService()
{
    // First: what the cancel below wakes must already see the service gone.
    *m_alive = false;
    if (m_cancelToken)
        m_cancelToken->cancel();
}

void ItemFetchService::setTimeouts(std::chrono::milliseconds count, std::chrono::milliseconds page)
{
    m_countTimeout = count;
    m_pageTimeout = page;
}

void ItemFetchService::setProbe(InternetProbe *probe)
{
    m_probe = probe;
    m_probeAlive = probe ? &probe->reachability() : nullptr;
}

bool ItemFetchService::serverKnownUnreachable() const
{
    return m_probeAlive && m_probe->isKnownUnreachable();
}

QCoro::Task<bool> ItemFetchService::serverReachable()
{
    if (!m_probeAlive)
        co_return true;
    InternetProbe *probe = m_probe;
    const bool reachable = co_await probe->checkUnlessKnownUnreachable();
    co_return reachable;
}

std::optional<ItemFetchService::Failure> ItemFetchService::unanswered(const ApiReply &reply)
{
    if (reply.error == ApiError::Timeout)
        return Failure{Failure::Timeout, QStringLiteral("TimeoutException: no answer in time")};
    if (isSocketError(reply.error))
        return Failure{Failure::Socket, QStringLiteral("SocketException: ") + reply.errorMessage};
    return std::nullopt;
}

// ---- helpers -------------------------------------------------------------

QString ItemFetchService::formatNumber(qint64 n)
{
    // One decimal, halves rounded up.
    if (n > 999999) {
        const qint64 tenths = (n + 50000) / 100000;
        return QStringLiteral("%1.%2M").arg(tenths / 10).arg(tenths % 10);
    }
    if (n < 1000)
        return QString::number(n);
    const qint64 tenths = (n + 50) / 100;
    return QStringLiteral("%1.%2K").arg(tenths / 10).arg(tenths % 10);
}

std::optional<QList<ItemRecord>> ItemFetchService::validateItems(const QJsonArray &items, QString *error)
{
    QList<ItemRecord> out;
    out.reserve(items.size());
    QSet<QString> seen;
    seen.reserve(items.size());
    SharedStrings shared;
    for (const QJsonValue &value : items) {
        if (!value.isObject()) {
            if (error)
                *error = QStringLiteral("an item is not an object");
            return std::nullopt;
        }
        const QJsonObject item = value.toObject();
        const QJsonValue code = item.value(QLatin1String("item_code"));
        if (code.isUndefined() || code.isNull())
            continue;
        if (!code.isString()) {
            if (error)
                *error = QStringLiteral("item_code is not text");
            return std::nullopt;
        }
        const QString text = code.toString();
        if (text.isEmpty() || seen.contains(text))
            continue;
        seen.insert(text);
        // fromJson fills the name, group and stock unit when missing, reads the
        // stock as a whole number (0 when unreadable) and the units as a list.
        ItemRecord record = ItemRecord::fromJson(item);
        shared.share(record);
        out.append(std::move(record));
    }
    return out;
}



void ItemFetchService::notify(const Run &run, const QString &text, int ms, Notice kind) const
{
    if (!m_notifier || !run.mounted())
        return;
    // While the server is known to be unreachable and the till has said so,
    // in a notice of its own that stands until the line returns, what a
    // download ends with (the cached data in use, or no answer) is only logged.
    if (kind != Notice::Step && m_offlineTold && serverKnownUnreachable() && m_offlineTold()) {
        qCInfo(lcItemFetch).noquote() << LogSym::Info << "Not told, the server being unreachable:" << text;
        return;
    }
    Notifier::Options o;
    o.durationMs = ms;
    o.isError = kind == Notice::Failure;
    o.inProgress = kind == Notice::Step;
    o.work = QString::fromLatin1(kNoticeWork);
    m_notifier->show(text, o);
}

void ItemFetchService::updateProgress(const FetchProgress &event)
{
    Q_EMIT progress(event);
}

void ItemFetchService::setMemory(QList<ItemRecord> items, const QString &user)
{
    QList<ItemRecord> replaced = std::exchange(m_cachedItems, std::move(items));
    if (m_cachedItems.isEmpty())
        m_memoryFetchedAt.reset();
    m_memoryAskedAtMs = 0;
    m_currentUserId = user;
    ++m_memoryGeneration;
    // The catalogue replaced may be the last copy: freed off the event loop.
    if (replaced.size() > 1000)
        FreedMemory::disposeInWorker(std::move(replaced));
}

void ItemFetchService::setDownloaded(QList<ItemRecord> items, const Run &run, bool clearsStale)
{
    setMemory(std::move(items), run.user);
    m_memoryFetchedAt = m_clock.now();
    // A resumed download holds pages of earlier runs: when they were asked is not known.
    m_memoryAskedAtMs = clearsStale ? run.startedMs : 0;
    if (clearsStale)
        m_stockChangesCovered = std::max(m_stockChangesCovered, run.stockChangesBefore);
}

void ItemFetchService::markStockChanged()
{
    ++m_stockChanges;
    qCInfo(lcItemFetch).noquote() << LogSym::Info << "Stock changed on the server: the catalogue in memory is out of date";
    Q_EMIT stockChanged();
}

void ItemFetchService::markSold()
{
    ++m_stockChanges;
    Q_EMIT sold();
}

void ItemFetchService::useMemoryOf(const QString &user)
{
    // The catalogue in memory is one user's: another user starts from nothing.
    if (user != m_currentUserId && !m_cachedItems.isEmpty())
        setMemory({}, user);
    m_currentUserId = user;
}

void ItemFetchService::mergeIntoMemory(Run &run, const QList<ItemRecord> &items)
{
    if (run.cancelled())
        return;
    if (run.memoryGeneration != m_memoryGeneration) {
        run.memoryCodes.clear();
        run.memoryCodes.reserve(m_cachedItems.size() + items.size());
        for (const ItemRecord &item : std::as_const(m_cachedItems))
            run.memoryCodes.insert(item.itemCode);
    }
    // Items already in memory keep their values until the download completes.
    for (const ItemRecord &item : items) {
        if (run.memoryCodes.contains(item.itemCode))
            continue;
        run.memoryCodes.insert(item.itemCode);
        m_cachedItems.append(item);
    }
    m_currentUserId = run.user;
    run.memoryGeneration = ++m_memoryGeneration;
}

std::shared_ptr<ItemFetchService::Run> ItemFetchService::startRun(const SessionInfo &provider, QPointer<QObject> context,
                                                                 ProgressCallback onProgress, bool showNotifications)
{
    const QString user = provider.userKey();
    useMemoryOf(user);
    if (m_cancelToken)
        m_cancelToken->cancel();

    auto run = std::make_shared<Run>();
    run->token = std::make_shared<ApiCancel>();
    run->alive = m_alive;
    run->user = user;
    run->provider = &provider;
    run->context = context;
    run->onProgress = std::move(onProgress);
    run->showNotifications = showNotifications;
    run->startedMs = m_clock.nowMs();
    run->stockChangesBefore = m_stockChanges;
    m_cancelToken = run->token;
    m_fetchingUser = user;
    m_isFetching = true;
    return run;
}

void ItemFetchService::finishRun(const Run &run, const FetchResult &result)
{
    // A cancelled download that ends after a newer one has started leaves the
    // newer one's report, flag and token alone.
    if (m_cancelToken != run.token)
        return;
    FetchProgress end;
    end.stage = result.success ? FetchProgress::Stage::Done : FetchProgress::Stage::Failed;
    end.fetched = static_cast<int>(result.success ? result.items.size() : run.fetched);
    end.total = result.success ? end.fetched : static_cast<int>(std::max(run.total, run.fetched));
    end.message = result.message;
    m_isFetching = false;
    m_cancelToken.reset();
    m_fetchingUser.clear();
    // Told once the service is free again: a listener may start the next load.
    updateProgress(end);
}

QCoro::Task<ItemFetchService::Current> ItemFetchService::currentItems(const SessionInfo &provider,
                                                                       QPointer<QObject> context,
                                                                       bool showNotifications)
{
    const std::shared_ptr<const bool> alive = m_alive;
    Current out;
    // A download refused because another began meanwhile waits for that one.
    for (int attempt = 0; attempt < 2; ++attempt) {
        co_await untilIdle();
        if (!*alive)
            co_return out;
        if (!m_cachedItems.isEmpty() && !isMemoryStale()) {
            out.success = true;
            out.fromMemory = true;
            out.items = m_cachedItems;
            co_return out;
        }
        FetchResult result = co_await fetchAllItems(provider, context, true, showNotifications);
        if (!*alive)
            co_return out;
        out.message = result.message;
        if (result.success && !result.items.isEmpty()) {
            out.success = true;
            out.items = std::move(result.items);
            co_return out;
        }
        if (!m_isFetching)
            break;
    }
    co_return out;
}

QCoro::Task<> ItemFetchService::untilIdle()
{
    QPointer<ItemFetchService> self(this);
    const std::shared_ptr<const bool> alive = m_alive;
    // A cancelled download ends without a final report: look again every second.
    while (*alive && self && self->m_isFetching)
        co_await nextEmission(self.data(), &ItemFetchService::progress, std::chrono::seconds(1));
}

void ItemFetchService::cancelFetch()
{
    if (m_cancelToken)
        m_cancelToken->cancel();
    m_isFetching = false;
}

// ---- server calls ---------------------------------------------------------

ItemFetchService::CallToken::CallToken(const Run &run, InternetProbe *probe)
{
    ApiCancel *token = m_token.get();
    if (run.cancelled())
        token->cancel();
    // Both end with the token, which lives as long as the call.
    QObject::connect(run.token.get(), &ApiCancel::cancelled, token, [token] { token->cancel(); });
    if (probe) {
        const std::shared_ptr<bool> lineDown = m_lineDown;
        QObject::connect(&probe->reachability(), &Reachability::changed, token, [probe, token, lineDown](bool online) {
            if (!online && probe->isKnownUnreachable()) {
                *lineDown = true;
                token->cancel();
            }
        });
    }
}

QCoro::Task<ItemFetchService::Count> ItemFetchService::getTotalItemCount(std::shared_ptr<Run> run)
{
    Count out;
    ApiRequest req = ApiRequest::get(QStringLiteral("item.get_item_count"));
    req.contentTypeJson = false;
    req.timeout = m_countTimeout;
    const CallToken call(*run, m_probeAlive ? m_probe : nullptr);
    req.cancel = call.token();
    req.baseUrl = run->provider->apiBaseUrl();
    req.credentials = run->provider->apiCredentials();
    const ApiReply reply = co_await m_api.send(std::move(req));
    if (run->cancelled())
        co_return out;
    if (call.lineDown()) {
        qCInfo(lcItemFetch).noquote() << LogSym::Warn
                                      << "The server was found unreachable while the item count was awaited; "
                                         "the stored catalogue is used";
        out.offline = true;
        co_return out;
    }
    if (reply.answeredWithStatus()) {
        qCWarning(lcItemFetch).noquote() << LogSym::Warn << "Item count answered HTTP" << reply.httpStatus;
        co_return out;
    }
    if (!reply.ok()) {
        if (reply.error != ApiError::Cancelled)
            qCWarning(lcItemFetch).noquote() << LogSym::Warn << "Could not get total count: " + reply.errorMessage;
        // No answer at all: the rest of the download would wait as long for
        // each of its calls, unless the server still answers a check.
        if (const std::optional<Failure> failure = unanswered(reply)) {
            const bool reachable = co_await serverReachable();
            if (!reachable)
                out.unreachable = failure;
        } else if (mayBeAnotherPage(reply)) {
            // A page in the server's place: the stored catalogue serves.
            const bool reachable = co_await serverReachable();
            out.offline = !reachable && !run->cancelled();
        }
        co_return out;
    }
    const QJsonValue message = reply.message();
    if (message.isUndefined() || message.isNull())
        co_return out;
    const double value = message.toDouble(-1);
    if (!message.isDouble() || value < 0 || std::trunc(value) != value || value > 1e12) {
        qCWarning(lcItemFetch).noquote() << LogSym::Warn << "Could not get total count: the answer is not a whole number";
        co_return out;
    }
    out.total = static_cast<qint64>(value);
    co_return out;
}

QCoro::Task<std::optional<qint64>> ItemFetchService::estimateTotalItems(std::shared_ptr<Run> run)
{
    // One item asked for: an empty answer means the server has no items. Any
    // other answer leaves the total unknown, and the download then pages on
    // until a short page.
    ApiRequest req = ApiRequest::get(QStringLiteral("item.get_item_details"));
    req.query.append({QStringLiteral("limit"), QStringLiteral("1")});
    req.query.append({QStringLiteral("offset"), QStringLiteral("0")});
    req.query.append({QStringLiteral("_"), QString::number(m_clock.nowMs())});
    req.acceptJson = true;
    req.timeout = m_pageTimeout;
    const CallToken call(*run, m_probeAlive ? m_probe : nullptr);
    req.cancel = call.token();
    req.baseUrl = run->provider->apiBaseUrl();
    req.credentials = run->provider->apiCredentials();
    const ApiReply reply = co_await m_api.send(std::move(req));
    // Ended because the server was found unreachable: the caller sees it so too.
    if (call.lineDown())
        co_return std::nullopt;
    if (reply.ok() && reply.json.isObject() && extractItemsFromResponse(reply.json.object()).isEmpty())
        co_return qint64(0);
    if (!reply.ok() && reply.error != ApiError::Cancelled)
        qCWarning(lcItemFetch).noquote() << LogSym::Warn << "Error estimating total items: " + reply.errorMessage;
    co_return std::nullopt;
}

QCoro::Task<ItemFetchService::PageOutcome> ItemFetchService::fetchPage(std::shared_ptr<Run> run, qint64 offset,
                                                                       bool reportProgress)
{
    PageOutcome out;
    if (run->cancelled()) {
        out.state = PageOutcome::Cancelled;
        co_return out;
    }
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        ApiRequest req = ApiRequest::get(QStringLiteral("item.get_item_details"));
        req.query.append({QStringLiteral("limit"), QString::number(kPageSize)});
        req.query.append({QStringLiteral("offset"), QString::number(offset)});
        req.query.append({QStringLiteral("_"), QString::number(m_clock.nowMs())});
        req.acceptJson = true;
        req.timeout = m_pageTimeout;
        const CallToken call(*run, m_probeAlive ? m_probe : nullptr);
        req.cancel = call.token();
        req.baseUrl = run->provider->apiBaseUrl();
        req.credentials = run->provider->apiCredentials();
        const ApiReply reply = co_await m_api.send(std::move(req));
        if (run->cancelled()) {
            out.state = PageOutcome::Cancelled;
            co_return out;
        }
        if (call.lineDown()) {
            qCInfo(lcItemFetch).noquote() << LogSym::Warn << "Page at offset" << offset
                                          << "was awaited when the server was found unreachable; giving up";
            out.state = PageOutcome::Failed;
            out.offline = true;
            out.failure = {Failure::Socket, QStringLiteral("SocketException: the server cannot be reached")};
            co_return out;
        }
        if (reply.error == ApiError::Cancelled) {
            out.state = PageOutcome::Cancelled;
            co_return out;
        }

        std::chrono::milliseconds wait{0};
        out.state = PageOutcome::Failed;
        if (reply.ok()) {
            if (!reply.json.isObject()) {
                out.failure = {Failure::Format, QStringLiteral("FormatException: the answer is not a JSON object")};
                co_return out;
            }
            QString problem;
            std::optional<QList<ItemRecord>> items = validateItems(extractItemsFromResponse(reply.json.object()), &problem);
            if (!items) {
                qCWarning(lcItemFetch).noquote() << LogSym::Error << "Page at offset" << offset << "is unusable:" << problem;
                out.failure = {Failure::Format, QStringLiteral("FormatException: ") + problem};
                co_return out;
            }
            out.state = PageOutcome::Ok;
            out.items = std::move(*items);
            if (reportProgress) {
                run->fetched += out.items.size();
                const qint64 total = std::max(run->total, run->fetched);
                if (run->onProgress)
                    run->onProgress(static_cast<int>(run->fetched), static_cast<int>(total));
                FetchProgress event;
                event.fetched = static_cast<int>(run->fetched);
                event.total = static_cast<int>(total);
                event.message = QStringLiteral("Fetched ") + formatNumber(run->fetched) + u'/' + formatNumber(total)
                    + u' ' + Counted::noun(total, QStringLiteral("item"), QStringLiteral("items"));
                updateProgress(event);
            }
            co_return out;
        }
        if (reply.answeredWithStatus() && reply.httpStatus == 429) {
            if (attempt == kAttempts) {
                // Still refused: the page is missing, so the download must not
                // pass for complete.
                out.failure = {Failure::Http, QStringLiteral("Server error: 429 (too many requests)")};
                co_return out;
            }
            wait = std::chrono::milliseconds(1000 * attempt);
        } else if (reply.answeredWithStatus()) {
            out.failure = {Failure::Http, QStringLiteral("Server error: %1").arg(reply.httpStatus)};
            co_return out;
        } else if (const std::optional<Failure> failure = unanswered(reply)) {
            out.failure = *failure;
            if (attempt == kAttempts)
                co_return out;
            // Tried again only while the server answers a check: with the
            // line down, each attempt would wait out its whole time-out.
            const bool reachable = co_await serverReachable();
            if (run->cancelled()) {
                out.state = PageOutcome::Cancelled;
                co_return out;
            }
            if (!reachable) {
                qCInfo(lcItemFetch).noquote() << LogSym::Warn << "Page at offset" << offset
                                              << "got no answer and the server cannot be reached; giving up";
                co_return out;
            }
            const int step = failure->kind == Failure::Timeout ? 1000 : 2000;
            wait = std::chrono::milliseconds(step * attempt);
        } else if (reply.error == ApiError::NotJson) {
            out.failure = {Failure::Format, QStringLiteral("FormatException: ") + reply.errorMessage};
            // A page in the server's place, not the server's own answer: the
            // download ends as offline.
            if (mayBeAnotherPage(reply)) {
                const bool reachable = co_await serverReachable();
                if (run->cancelled()) {
                    out.state = PageOutcome::Cancelled;
                    co_return out;
                }
                out.offline = !reachable;
            }
            co_return out;
        } else {
            out.failure = {Failure::Plain, QStringLiteral("Exception: ") + reply.errorMessage};
            co_return out;
        }
        qCDebug(lcItemFetch).noquote() << LogSym::Warn << "Page at offset" << offset << "attempt" << attempt
                                       << "failed; retrying in" << wait.count() << "ms";
        co_await m_clock.delay(wait);
        if (run->cancelled()) {
            out.state = PageOutcome::Cancelled;
            co_return out;
        }
    }
    co_return out; // not reached
}

QCoro::Task<ItemFetchService::PageOutcome> ItemFetchService::fetchPair(std::shared_ptr<Run> run, qint64 first,
                                                                       qint64 second, bool reportProgress,
                                                                       QList<QPair<qint64, QList<ItemRecord>>> *pages)
{
    // Both requests are in flight together; each result keeps its page's place.
    QCoro::Task<PageOutcome> firstTask = fetchPage(run, first, reportProgress);
    std::optional<QCoro::Task<PageOutcome>> secondTask;
    if (second >= 0)
        secondTask.emplace(fetchPage(run, second, reportProgress));
    PageOutcome a = co_await std::move(firstTask);
    PageOutcome b;
    if (secondTask) {
        PageOutcome got = co_await std::move(*secondTask);
        b = std::move(got);
    }

    PageOutcome out;
    if (run->cancelled() || a.state == PageOutcome::Cancelled || b.state == PageOutcome::Cancelled) {
        out.state = PageOutcome::Cancelled;
    } else if (a.state == PageOutcome::Failed) {
        out = a;
    } else if (b.state == PageOutcome::Failed) {
        out = b;
    } else {
        pages->append({first, std::move(a.items)});
        if (second >= 0)
            pages->append({second, std::move(b.items)});
    }
    co_return out;
}

// ---- download ---------------------------------------------------------------

QCoro::Task<FetchResult> ItemFetchService::fetchAllItems(const SessionInfo &provider, QPointer<QObject> context,
                                                         bool forceRefresh, bool showNotifications,
                                                         ProgressCallback onProgress)
{
    const QString user = provider.userKey();
    if (user.isEmpty()) {
        m_currentUserId.clear();
        co_return makeResult(false, QStringLiteral("User not logged in"), {});
    }
    if (m_isFetching)
        co_return makeResult(false, QStringLiteral("Fetch already in progress"), m_cachedItems);
    std::shared_ptr<Run> run = startRun(provider, context, std::move(onProgress), showNotifications);

    FetchResult result = co_await runFetch(run, forceRefresh);
    if (run->serviceGone())
        co_return result;
    finishRun(*run, result);
    co_return result;
}

QCoro::Task<FetchResult> ItemFetchService::runFetch(std::shared_ptr<Run> run, bool forceRefresh)
{
    const SessionInfo &provider = *run->provider;
    std::optional<Failure> failure;
    bool servedNone = false; // the download ended whole with no item in it
    if (!provider.isLoggedIn()) {
        failure = Failure{Failure::Auth, QStringLiteral("User not logged in. Please login again.")};
    } else if (!provider.checkInternetConnection() || serverKnownUnreachable()) {
        FetchResult offline = co_await answerOffline(run);
        co_return offline;
    } else if (!forceRefresh && isCacheValid(provider)) {
        if (run->showNotifications)
            notify(*run, QStringLiteral("Using cached data (%1 items)").arg(m_cachedItems.size()), 5000, Notice::Success);
        co_return makeResult(true, QStringLiteral("Using cached data"), m_cachedItems);
    } else if (provider.isTokenExpired()) {
        failure = Failure{Failure::Auth, QStringLiteral("Session expired. Please login again.")};
    }

    if (!failure) {
        if (run->showNotifications)
            notify(*run, QStringLiteral("Fetching items from server..."), 5000, Notice::Step);
        Download download = co_await fetchPaginatedItems(run);
        if (run->serviceGone())
            co_return serviceGone();
        if (download.offline && !run->cancelled()) {
            FetchResult offline = co_await answerOffline(run);
            co_return offline;
        }
        const qint64 elapsed = m_clock.nowMs() - run->startedMs;
        const ItemCatalogueCache::StillWanted wanted = [run] { return !run->cancelled(); };
        if (download.failure) {
            failure = download.failure;
        } else if (!run->mounted() || run->cancelled()) {
            if (!run->cancelled() && download.complete && !download.items.isEmpty()) {
                // The screen went away, but every page arrived: keep them.
                const bool stored = co_await m_cache->store(run->user, download.items, true, wanted);
                if (run->serviceGone())
                    co_return serviceGone();
                if (stored)
                    setDownloaded(download.items, *run);
            }
            co_return makeResult(false, QStringLiteral("Fetch was cancelled"), m_cachedItems);
        } else if (!download.items.isEmpty()) {
            const bool stored = co_await m_cache->store(run->user, download.items, true, wanted);
            if (run->serviceGone())
                co_return serviceGone();
            if (!stored && run->cancelled())
                co_return makeResult(false, QStringLiteral("Fetch was cancelled"), m_cachedItems);
            setDownloaded(download.items, *run);
            const qsizetype count = download.items.size();
            qCInfo(lcItemFetch).noquote() << LogSym::Ok << "Loaded" << count << "items in" << seconds(elapsed) << "s";
            if (run->showNotifications)
                notify(*run, QStringLiteral("Loaded %1 in %2s").arg(Counted::of(count, QStringLiteral("item"), QStringLiteral("items")), seconds(elapsed)), 3000, Notice::Success);
            co_return makeResult(true, QStringLiteral("Successfully loaded ") + Counted::of(count, QStringLiteral("item"), QStringLiteral("items")), download.items);
        } else if (!m_cachedItems.isEmpty()) {
            co_return makeResult(false,
                                 QStringLiteral("No items found online. Using cached data (%1 items).").arg(m_cachedItems.size()),
                                 m_cachedItems);
        } else {
            failure = Failure{Failure::Plain, QStringLiteral("Exception: No items found and no cached data available")};
            servedNone = true;
        }
    }

    qCWarning(lcItemFetch).noquote() << LogSym::Error << "Error fetching items: " + failure->text;
    if (run->mounted() && !run->cancelled()) {
        const QList<ItemRecord> loaded = co_await loadCachedItems(provider);
        Q_UNUSED(loaded);
        if (run->serviceGone())
            co_return serviceGone();
        const QString text = userFriendlyErrorMessage(failure->kind == Failure::Auth, failure->text,
                                                      failure->kind == Failure::Format);
        if (run->showNotifications)
            notify(*run, text, 4000, Notice::Failure);
        FetchResult result = makeResult(false, text, m_cachedItems);
        result.servedNone = servedNone;
        co_return result;
    }
    co_return makeResult(false, QStringLiteral("Fetch cancelled"), m_cachedItems);
}

QCoro::Task<FetchResult> ItemFetchService::answerOffline(std::shared_ptr<Run> run)
{
    const QList<ItemRecord> loaded = co_await loadCachedItems(*run->provider);
    Q_UNUSED(loaded);
    if (run->serviceGone())
        co_return serviceGone();
    if (run->showNotifications)
        notify(*run, QStringLiteral("Offline mode. Using cached data (%1 items).").arg(m_cachedItems.size()), 5000,
               Notice::Success);
    FetchResult offline = makeResult(true, QStringLiteral("Offline mode"), m_cachedItems);
    offline.offline = true;
    co_return offline;
}

QCoro::Task<ItemFetchService::Download> ItemFetchService::fetchPaginatedItems(std::shared_ptr<Run> run)
{
    Download d;
    const ItemCatalogueCache::StillWanted wanted = [run] { return !run->cancelled(); };
    const Count count = co_await getTotalItemCount(run);
    // Cancelled (the service may have gone, and the session with it): no further call.
    if (run->cancelled())
        co_return d;
    if (count.offline) {
        d.offline = true;
        co_return d;
    }
    if (count.unreachable) {
        d.failure = count.unreachable;
        co_return d;
    }
    qint64 total = count.total;
    bool openEnded = false;
    if (total <= 0) {
        const std::optional<qint64> estimate = co_await estimateTotalItems(run);
        if (run->cancelled())
            co_return d;
        if (serverKnownUnreachable()) {
            d.offline = true;
            co_return d;
        }
        if (estimate) {
            qCInfo(lcItemFetch).noquote() << LogSym::Info << "No items found";
            d.complete = true;
            co_return d;
        }
        openEnded = true;
    }
    if (run->cancelled())
        co_return d;

    const qint64 pageCount = openEnded ? 0 : (total + kPageSize - 1) / kPageSize;
    run->openEnded = openEnded;
    run->total = openEnded ? 2 * kPageSize : total;
    co_await m_cache->startRecord(run->user, run->total, openEnded, wanted);

    QMap<qint64, QList<ItemRecord>> received;
    QList<ItemRecord> gathered; // since the last merge into memory
    for (qint64 page = 0;; page += 2) {
        if (run->cancelled())
            co_return d;
        // Found unreachable since the last pair: no call that would wait out its time-out.
        if (serverKnownUnreachable()) {
            d.offline = true;
            co_return d;
        }
        const qint64 first = page * kPageSize;
        const qint64 second = (openEnded || page + 1 < pageCount) ? (page + 1) * kPageSize : -1;
        QList<QPair<qint64, QList<ItemRecord>>> pair;
        const PageOutcome outcome = co_await fetchPair(run, first, second, true, &pair);
        if (outcome.state == PageOutcome::Failed && outcome.offline && !run->cancelled()) {
            // The pages received so far stay staged for a resume.
            d.offline = true;
            co_return d;
        }
        if (outcome.state == PageOutcome::Failed) {
            d.failure = outcome.failure;
            co_return d;
        }
        if (outcome.state == PageOutcome::Cancelled)
            co_return d;

        bool shortPage = false;
        QList<ItemCatalogueCache::StagedPage> staged;
        for (const auto &[offset, items] : pair) {
            shortPage = shortPage || items.size() < kPageSize;
            if (items.isEmpty())
                continue;
            received.insert(offset, items);
            staged.append({offset, items});
            gathered += items;
        }
        const bool last = openEnded ? shortPage : page + 2 >= pageCount;
        if (openEnded) {
            if (shortPage) {
                run->openEnded = false;
                run->total = received.isEmpty() ? 0 : received.lastKey() + received.last().size();
            } else {
                run->total = (page + 2) * kPageSize;
            }
        }
        co_await m_cache->stagePages(run->user, std::move(staged), run->total, run->openEnded, wanted);
        if (run->cancelled())
            co_return d;

        const qint64 n = run->fetched;
        if (run->showNotifications && n > 0 && (n % kPageSize == 0 || n == run->total))
            notify(*run, QStringLiteral("Loaded ") + formatNumber(n) + u'/' + formatNumber(run->total) + u' ' + Counted::noun(run->total, QStringLiteral("item"), QStringLiteral("items")), 800, Notice::Step);
        if (!gathered.isEmpty() && (page % 4 == 0 || last)) {
            mergeIntoMemory(*run, gathered);
            gathered.clear();
        }
        if (last)
            break;
    }

    QList<ItemRecord> assembled = co_await assembleInWorker(std::move(received));
    d.items = std::move(assembled);
    d.complete = true;
    co_return d;
}
// ---- cache ------------------------------------------------------------------

bool ItemFetchService::isCacheValid(const SessionInfo &provider) const
{
    const QString user = provider.userKey();
    if (user.isEmpty() || user != m_currentUserId)
        return false;
    return m_cache->isFresh(user) && !m_cachedItems.isEmpty();
}

QCoro::Task<QList<ItemRecord>> ItemFetchService::loadCachedItems(const SessionInfo &provider)
{
    const QString user = provider.userKey();
    // A member named in co_return is moved from by g++ 12: return copies.
    if (user.isEmpty()) {
        QList<ItemRecord> current = m_cachedItems;
        co_return current;
    }
    const quint64 generation = m_memoryGeneration;
    const std::shared_ptr<const bool> alive = m_alive;
    std::optional<QList<ItemRecord>> items = co_await m_cache->load(user);
    if (!*alive)
        co_return QList<ItemRecord>();
    // A download that finished meanwhile has put a newer catalogue in memory.
    if (items && generation == m_memoryGeneration) {
        setMemory(std::move(*items), user);
        if (!m_cachedItems.isEmpty())
            m_memoryFetchedAt = m_cache->storedAt(user);
    }
    QList<ItemRecord> current = m_cachedItems;
    co_return current;
}

QCoro::Task<bool> ItemFetchService::cacheItems(const SessionInfo &provider, QList<ItemRecord> items)
{
    const QString user = provider.userKey();
    if (user.isEmpty())
        co_return false;
    const bool ok = co_await m_cache->store(user, std::move(items), false);
    co_return ok;
}

QCoro::Task<> ItemFetchService::clearCacheForUser(QString userKey)
{
    // A download of this user must not write back what is being cleared.
    if (m_cancelToken && m_fetchingUser == userKey)
        cancelFetch();
    // The catalogue in memory goes at once; the store follows off the UI thread.
    if (m_currentUserId == userKey)
        setMemory({}, userKey);
    co_await m_cache->clearUser(userKey);
    qCInfo(lcItemFetch).noquote() << LogSym::Ok << "Cleared item cache for user" << userKey;
}

QCoro::Task<> ItemFetchService::clearCache()
{
    co_await clearAllCaches();
}

QCoro::Task<> ItemFetchService::clearAllCaches()
{
    if (m_cancelToken)
        cancelFetch();
    const std::shared_ptr<const bool> alive = m_alive;
    co_await m_cache->clearAll();
    if (!*alive)
        co_return;
    setMemory({}, m_currentUserId);
    qCInfo(lcItemFetch).noquote() << LogSym::Ok << "Cleared all user item caches";
}
