#include "core/catalogue/ItemCatalogueCache.h"

#include "core/catalogue/ItemCatalogueBinary.h"
#include "core/catalogue/ItemCatalogueJson.h"

#include "core/platform/Clock.h"
#include "core/platform/FreedMemory.h"
#include "core/platform/Logging.h"
#include "core/platform/Notifier.h"
#include "core/platform/SignalWait.h"
#include "core/platform/Worker.h"
#include "core/storage/PreferenceStore.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QSet>
#include <QThread>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <vector>

namespace {

const QString kItemsPrefix = QStringLiteral("cached_items_");
const QString kChunkPrefix = QStringLiteral("items_chunk_");
const QString kChunksCountPrefix = QStringLiteral("items_chunks_count_");
const QString kCountPrefix = QStringLiteral("last_items_count_");
const QString kTimestampPrefix = QStringLiteral("last_fetch_time_");
const QString kOffsetsPrefix = QStringLiteral("fetched_offsets_");
const QString kTotalPrefix = QStringLiteral("fetch_total_items_");
const QString kOpenEndedPrefix = QStringLiteral("fetch_total_open_");
const QString kPagePrefix = QStringLiteral("fetched_page_");
const QString kCheckPrefix = QStringLiteral("items_check_");

// What the one JSON value must read back as: the digest of its UTF-8 bytes.
QString checkOf(QByteArrayView json)
{
    return QString::fromLatin1(QCryptographicHash::hash(json, QCryptographicHash::Sha1).toHex());
}

// "<prefix><user>_<digits>": a piece or a staged page of exactly this user
// (user "a" must not match the keys of user "a_1").
bool hasNumberedSuffix(const QString &key, const QString &prefix, const QString &user)
{
    const qsizetype head = prefix.size() + user.size() + 1;
    if (key.size() <= head || !key.startsWith(prefix) || key.at(head - 1) != u'_'
        || QStringView(key).mid(prefix.size(), user.size()) != user)
        return false;
    for (qsizetype i = head; i < key.size(); ++i)
        if (!key.at(i).isDigit())
            return false;
    return true;
}

struct PreparedStore
{
    PreferenceStore::Batch batch;
    qsizetype length = 0;
    int pieces = 0;
};

// `text` is JSON text, or with `binary` the compact form, which always goes
// in pieces (the single value stays JSON text for those that read it as such).
PreparedStore prepareStore(const QString &user, QByteArray text, bool binary, const QStringList &existing,
                           bool finishDownload)
{
    PreparedStore p;
    p.length = binary ? text.size() : ItemCatalogueJson::utf16Length(text);
    QSet<QString> written;
    if (!binary && p.length <= ItemCatalogueCache::kSingleValueLimit) {
        // Its check goes with it, in the same transaction (the compact form
        // carries its own).
        p.batch.strings.append({ItemCatalogueCache::checkKey(user), checkOf(text)});
        p.batch.utf8.append({ItemCatalogueCache::itemsKey(user), text});
        written.insert(ItemCatalogueCache::itemsKey(user));
        written.insert(ItemCatalogueCache::checkKey(user));
    } else {
        // The pieces are views into the one text, which the batch keeps.
        QList<qsizetype> starts;
        if (binary)
            for (qsizetype at = ItemCatalogueCache::kChunkLength; at < text.size(); at += ItemCatalogueCache::kChunkLength)
                starts << at;
        else
            starts = ItemCatalogueJson::pieceStarts(text, ItemCatalogueCache::kChunkLength);
        starts.prepend(0);
        starts.append(text.size());
        p.pieces = static_cast<int>(starts.size() - 1);
        p.batch.strings.append({ItemCatalogueCache::chunksCountKey(user), QString::number(p.pieces)});
        written.insert(ItemCatalogueCache::chunksCountKey(user));
        for (int i = 0; i < p.pieces; ++i) {
            const qsizetype from = starts.at(i);
            p.batch.utf8.append({ItemCatalogueCache::chunkKey(user, i),
                                 QByteArray::fromRawData(text.constData() + from, starts.at(i + 1) - from)});
            written.insert(ItemCatalogueCache::chunkKey(user, i));
        }
        p.batch.backing = std::move(text);
    }
    for (const QString &key : existing) {
        if (written.contains(key))
            continue;
        const bool formKey = key == ItemCatalogueCache::itemsKey(user) || key == ItemCatalogueCache::chunksCountKey(user)
            || key == ItemCatalogueCache::checkKey(user) || hasNumberedSuffix(key, kChunkPrefix, user);
        const bool recordKey = key == ItemCatalogueCache::offsetsKey(user) || key == ItemCatalogueCache::totalKey(user)
            || key == ItemCatalogueCache::openEndedKey(user) || hasNumberedSuffix(key, kPagePrefix, user);
        if (formKey || (finishDownload && recordKey))
            p.batch.removals << key;
    }
    return p;
}

// A staged page as it was written: the compact form, which checks itself;
// the JSON text of an earlier build's page (it has no check) is read as it is.
std::optional<QList<ItemRecord>> decodeStagedPage(const QByteArray &page)
{
    if (ItemCatalogueBinary::isBinary(page))
        return ItemCatalogueBinary::decode(page);
    return ItemCatalogueJson::decode(page);
}

QList<ItemRecord> firstOfEachCode(const QList<ItemRecord> &items)
{
    QList<ItemRecord> out;
    out.reserve(items.size());
    QSet<QString> seen;
    seen.reserve(items.size());
    for (const ItemRecord &item : items) {
        if (item.itemCode.isEmpty() || seen.contains(item.itemCode))
            continue;
        seen.insert(item.itemCode);
        out.append(item);
    }
    return out;
}

} // namespace

QString ItemCatalogueCache::itemsKey(const QString &user) { return kItemsPrefix + user; }
QString ItemCatalogueCache::chunkKey(const QString &user, int i) { return kChunkPrefix + user + u'_' + QString::number(i); }
QString ItemCatalogueCache::chunksCountKey(const QString &user) { return kChunksCountPrefix + user; }
QString ItemCatalogueCache::countKey(const QString &user) { return kCountPrefix + user; }
QString ItemCatalogueCache::timestampKey(const QString &user) { return kTimestampPrefix + user; }
QString ItemCatalogueCache::offsetsKey(const QString &user) { return kOffsetsPrefix + user; }
QString ItemCatalogueCache::totalKey(const QString &user) { return kTotalPrefix + user; }
QString ItemCatalogueCache::openEndedKey(const QString &user) { return kOpenEndedPrefix + user; }
QString ItemCatalogueCache::pageKey(const QString &user, qint64 offset)
{
    return kPagePrefix + user + u'_' + QString::number(offset);
}
QString ItemCatalogueCache::checkKey(const QString &user) { return kCheckPrefix + user; }

bool ItemCatalogueCache::isCatalogueKey(const QString &key)
{
    static const QStringList prefixes = {kItemsPrefix,  kTimestampPrefix, kCountPrefix,     kChunksCountPrefix, kChunkPrefix,
                                         kOffsetsPrefix, kTotalPrefix,     kOpenEndedPrefix, kPagePrefix,
                                         kCheckPrefix};
    return std::any_of(prefixes.cbegin(), prefixes.cend(), [&key](const QString &p) { return key.startsWith(p); });
}

bool ItemCatalogueCache::isUserCatalogueKey(const QString &key, const QString &user)
{
    if (user.isEmpty())
        return false;
    return key == itemsKey(user) || key == chunksCountKey(user) || key == countKey(user) || key == timestampKey(user)
        || key == offsetsKey(user) || key == totalKey(user) || key == openEndedKey(user) || key == checkKey(user)
        || hasNumberedSuffix(key, kChunkPrefix, user) || hasNumberedSuffix(key, kPagePrefix, user);
}

QString ItemCatalogueCache::encodeItemsJson(const QList<ItemRecord> &items)
{
    return QString::fromUtf8("[" + ItemCatalogueJson::encodeRange(items, 0, items.size()) + "]");
}

std::optional<QList<ItemRecord>> ItemCatalogueCache::decodeItemsJson(const QString &text)
{
    return ItemCatalogueJson::decode(text.toUtf8());
}

namespace {

int workerParts(qsizetype amount, qsizetype perPart)
{
    const int threads = std::clamp(QThread::idealThreadCount(), 1, 8);
    return static_cast<int>(std::clamp<qsizetype>(amount / std::max<qsizetype>(1, perPart), 1, threads));
}

using RangeEncoder = QByteArray (*)(const QList<ItemRecord> &, qsizetype, qsizetype);
using DecodeJob = QCoro::Task<std::optional<QList<ItemRecord>>>;

// The items encoded in ranges side by side on the workers, in list order.
QCoro::Task<QList<QByteArray>> encodeRangesInWorkers(QList<ItemRecord> items, qsizetype perPart, RangeEncoder encode)
{
    const qsizetype n = items.size();
    const int parts = workerParts(n, perPart);
    std::vector<QCoro::Task<QByteArray>> jobs;
    jobs.reserve(static_cast<size_t>(parts));
    for (int k = 0; k < parts; ++k) {
        const qsizetype from = n * k / parts;
        const qsizetype to = n * (k + 1) / parts;
        auto work = [items, from, to, encode]() { return encode(items, from, to); };
        jobs.push_back(runInWorker(std::move(work)));
    }
    QList<QByteArray> runs;
    for (auto &job : jobs) {
        QByteArray run = co_await std::move(job);
        runs << std::move(run);
    }
    co_return runs;
}

// Every run of a decode, in order, or nothing when any run failed: a damaged
// value gives no catalogue rather than part of one. Every job is awaited.
QCoro::Task<std::optional<QList<QList<ItemRecord>>>> awaitEveryRun(std::vector<DecodeJob> jobs)
{
    QList<QList<ItemRecord>> runs;
    bool ok = true;
    for (auto &job : jobs) {
        std::optional<QList<ItemRecord>> part = co_await std::move(job);
        if (!part)
            ok = false;
        else if (ok)
            runs.append(std::move(*part));
    }
    if (!ok)
        co_return std::nullopt;
    co_return runs;
}

// The runs as one list, joined on a worker: 200,000 records are too many to
// move on the event loop.
QCoro::Task<QList<ItemRecord>> joinRunsInWorker(QList<QList<ItemRecord>> runs)
{
    auto join = [runs = std::move(runs)]() mutable {
        qsizetype size = 0;
        for (const QList<ItemRecord> &r : std::as_const(runs))
            size += r.size();
        QList<ItemRecord> all;
        all.reserve(size);
        for (QList<ItemRecord> &r : runs) {
            all.append(std::move(r));
            r = QList<ItemRecord>();
        }
        return all;
    };
    QList<ItemRecord> all = co_await runInWorker(std::move(join));
    co_return all;
}

} // namespace

QCoro::Task<QString> ItemCatalogueCache::encodeItemsJsonInWorkers(QList<ItemRecord> items)
{
    QByteArray json = co_await encodeUtf8InWorkers(std::move(items));
    QString text = QString::fromUtf8(json);
    co_return text;
}

QCoro::Task<QByteArray> ItemCatalogueCache::encodeUtf8InWorkers(QList<ItemRecord> items)
{
    QList<QByteArray> runs = co_await encodeRangesInWorkers(std::move(items), 1000, &ItemCatalogueJson::encodeRange);
    auto join = [runs = std::move(runs)]() mutable {
        qsizetype size = 2 + runs.size();
        for (const QByteArray &r : std::as_const(runs))
            size += r.size();
        QByteArray out;
        out.reserve(size);
        out += '[';
        bool first = true;
        for (QByteArray &r : runs) {
            if (r.isEmpty())
                continue;
            if (!first)
                out += ',';
            first = false;
            out += r;
            r = QByteArray(); // each run goes once copied
        }
        out += ']';
        return out;
    };
    QByteArray text = co_await runInWorker(std::move(join));
    co_return text;
}

QCoro::Task<QByteArray> ItemCatalogueCache::encodeBinaryInWorkers(QList<ItemRecord> items)
{
    const qsizetype n = items.size();
    QList<QByteArray> runs = co_await encodeRangesInWorkers(std::move(items), 2000, &ItemCatalogueBinary::encodePart);
    auto join = [runs = std::move(runs), n]() { return ItemCatalogueBinary::join(runs, n); };
    QByteArray value = co_await runInWorker(std::move(join));
    co_return value;
}

QCoro::Task<std::optional<QList<ItemRecord>>> ItemCatalogueCache::decodeBinaryInWorkers(QByteArray value)
{
    auto cut = [value]() { return ItemCatalogueBinary::parts(value); };
    const std::optional<QList<ItemCatalogueBinary::Part>> parts = co_await runInWorker(std::move(cut));
    if (!parts)
        co_return std::nullopt;
    std::vector<DecodeJob> jobs;
    jobs.reserve(static_cast<size_t>(parts->size()));
    for (const ItemCatalogueBinary::Part &p : *parts) {
        auto work = [value, p]() { return ItemCatalogueBinary::decodePart(value, p); };
        jobs.push_back(runInWorker(std::move(work)));
    }
    std::optional<QList<QList<ItemRecord>>> runs = co_await awaitEveryRun(std::move(jobs));
    value = QByteArray();
    if (!runs)
        co_return std::nullopt;
    QList<ItemRecord> all = co_await joinRunsInWorker(std::move(*runs));
    co_return all;
}

QCoro::Task<std::optional<QList<ItemRecord>>> ItemCatalogueCache::decodeItemsJsonInWorkers(QStringList pieces)
{
    QByteArray json = pieces.join(QString()).toUtf8();
    pieces.clear();
    std::optional<QList<ItemRecord>> items = co_await decodeUtf8InWorkers(std::move(json));
    co_return items;
}

QCoro::Task<std::optional<QList<ItemRecord>>> ItemCatalogueCache::decodeUtf8InWorkers(QByteArray json)
{
    const int parts = workerParts(json.size(), 500000);
    QList<QList<ItemRecord>> runs;
    // First cut where the writer's own text allows it without a full pass;
    // should a guessed cut fall inside an element, that run fails to read and
    // the text is cut again by following it through.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const bool guess = attempt == 0;
        auto cut = [json, parts, guess]() {
            return guess ? ItemCatalogueJson::guessTopLevel(json, parts) : ItemCatalogueJson::splitTopLevel(json, parts);
        };
        const QList<ItemCatalogueJson::Range> ranges = co_await runInWorker(std::move(cut));
        if (ranges.isEmpty())
            co_return std::nullopt;
        std::vector<DecodeJob> jobs;
        jobs.reserve(static_cast<size_t>(ranges.size()));
        for (const ItemCatalogueJson::Range &r : ranges) {
            auto work = [json, r]() { return ItemCatalogueJson::decodeRange(json, r); };
            jobs.push_back(runInWorker(std::move(work)));
        }
        // Cuts fall only between elements, so the list is valid exactly when every run is.
        std::optional<QList<QList<ItemRecord>>> read = co_await awaitEveryRun(std::move(jobs));
        if (read) {
            runs = std::move(*read);
            break;
        }
        if (!guess || ranges.size() == 1)
            co_return std::nullopt; // a single run is the whole list: it is not valid
    }
    json = QByteArray();
    QList<ItemRecord> all = co_await joinRunsInWorker(std::move(runs));
    co_return all;
}

QStringList ItemCatalogueCache::splitJsonIntoChunks(const QString &text)
{
    QStringList chunks;
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype length = std::min(kChunkLength, text.size() - at);
        // A piece must never end inside a surrogate pair: each piece is stored
        // as UTF-8 text on its own, where half a pair cannot be represented.
        if (at + length < text.size() && text.at(at + length - 1).isHighSurrogate())
            --length;
        chunks << text.mid(at, length);
        at += length;
    }
    return chunks;
}

QList<ItemRecord> ItemCatalogueCache::removeDuplicates(const QList<ItemRecord> &items)
{
    return firstOfEachCode(items);
}

ItemCatalogueCache::ItemCatalogueCache(PreferenceStore &prefs, const Clock &clock, Notifier *notifier,
                                       QObject *parent)
    : QObject(parent)
    , m_prefs(prefs)
    , m_clock(clock)
    , m_notifier(notifier)
{
}

QCoro::Task<bool> ItemCatalogueCache::acquire()
{
    QPointer<ItemCatalogueCache> self(this);
    while (m_busy) {
        const auto woke = co_await nextEmission(this, &ItemCatalogueCache::queueFree);
        if (!woke || !self)
            co_return false;
    }
    m_busy = true;
    co_return true;
}

QCoro::Task<bool> ItemCatalogueCache::acquireToWrite()
{
    QPointer<ItemCatalogueCache> self(this);
    const bool here = co_await acquire();
    if (!here || !self)
        co_return false;
    ++m_writesDone;
    co_return true;
}

void ItemCatalogueCache::release()
{
    m_busy = false;
    // Woken from the event loop, not from inside the operation that ends here.
    QTimer::singleShot(0, this, &ItemCatalogueCache::queueFree);
}

QStringList ItemCatalogueCache::userKeys(const QString &user) const
{
    QStringList out;
    for (const QString &key : m_prefs.keys())
        if (isUserCatalogueKey(key, user))
            out << key;
    return out;
}

QCoro::Task<bool> ItemCatalogueCache::store(QString user, QList<ItemRecord> items, bool finishDownload, StillWanted wanted)
{
    if (user.isEmpty())
        co_return false;
    ++m_writes;
    // Every step stops once the cache has gone (its owner was closed).
    QPointer<ItemCatalogueCache> self(this);
    if (!co_await acquireToWrite())
        co_return false;
    if (wanted && !wanted()) {
        release();
        co_return false;
    }
    const QStringList existing = userKeys(user);
    const qsizetype count = items.size();
    // A small catalogue stays one JSON value; a larger one is stored in the
    // compact form, which reads several times faster than JSON text.
    QByteArray text;
    bool binary = count > kJsonUpTo;
    if (!binary) {
        QByteArray json = co_await encodeUtf8InWorkers(items);
        if (!self)
            co_return false;
        binary = ItemCatalogueJson::utf16Length(json) > kSingleValueLimit;
        text = std::move(json);
    }
    if (binary) {
        QByteArray compact = co_await encodeBinaryInWorkers(std::move(items));
        if (!self)
            co_return false;
        text = std::move(compact);
    }
    auto work = [user, text = std::move(text), binary, existing, finishDownload]() mutable {
        return prepareStore(user, std::move(text), binary, existing, finishDownload);
    };
    PreparedStore prepared = co_await runInWorker(std::move(work));
    if (!self)
        co_return false;
    const bool ok = co_await m_prefs.applyAsync(std::move(prepared.batch));
    FreedMemory::releaseSoon(); // the text of the whole catalogue is gone
    if (!self)
        co_return ok;
    if (ok) {
        m_prefs.setInt(countKey(user), count);
        m_prefs.setInt(timestampKey(user), m_clock.nowMs());
        qCDebug(lcItemFetch).noquote() << LogSym::Ok << "Cached" << count << "items ("
                                       << (prepared.pieces > 0 ? QStringLiteral("%1 pieces").arg(prepared.pieces)
                                                               : QStringLiteral("one value"))
                                       << "," << prepared.length << (binary ? "bytes)" : "characters)");
    } else {
        qCWarning(lcItemFetch).noquote() << LogSym::Error << "Error caching items: the preference store refused the write";
    }
    // What the catalogue replaced (an earlier one, a download's pages) goes back to the disk.
    co_await m_prefs.giveBackFreeSpaceAsync();
    if (self)
        release();
    co_return ok;
}

QCoro::Task<std::optional<QList<ItemRecord>>> ItemCatalogueCache::load(QString user)
{
    if (user.isEmpty())
        co_return std::nullopt;
    // The screen and the service both read the catalogue at start-up: one
    // read serves both, unless something was written meanwhile.
    if (m_load && m_load->user == user && m_load->writes == m_writes) {
        const std::shared_ptr<SharedLoad> shared = m_load;
        while (!shared->done) {
            const auto woke = co_await nextEmission(this, &ItemCatalogueCache::loadDone);
            if (!woke)
                co_return std::nullopt; // the cache went away
        }
        std::optional<QList<ItemRecord>> items = shared->items;
        co_return items;
    }
    auto mine = std::make_shared<SharedLoad>();
    mine->user = user;
    mine->writes = m_writes;
    m_load = mine;
    QPointer<ItemCatalogueCache> self(this);
    std::optional<QList<ItemRecord>> items = co_await readStored(user);
    if (!self)
        co_return std::nullopt;
    mine->items = items;
    mine->done = true;
    if (m_load == mine)
        m_load.reset();
    Q_EMIT loadDone();
    // Only the waiters keep the shared answer: it goes with the last of them.
    co_return items;
}

namespace {

// A stored catalogue as it was written, or nothing: the compact form checks
// itself part by part; the JSON text of a small catalogue is held to its
// digest (an earlier build's text, which has none, is read as it is; the next
// store writes the compact form when it is large).
QCoro::Task<std::optional<QList<ItemRecord>>> decodeAsWritten(QByteArray value, std::optional<QString> check)
{
    if (ItemCatalogueBinary::isBinary(value)) {
        std::optional<QList<ItemRecord>> items = co_await ItemCatalogueCache::decodeBinaryInWorkers(std::move(value));
        co_return items;
    }
    auto checked = [value, check]() { return !check || checkOf(value) == *check; };
    const bool same = co_await runInWorker(std::move(checked));
    if (!same)
        co_return std::nullopt;
    std::optional<QList<ItemRecord>> items = co_await ItemCatalogueCache::decodeUtf8InWorkers(std::move(value));
    co_return items;
}

} // namespace

QCoro::Task<std::optional<QList<ItemRecord>>> ItemCatalogueCache::readStored(QString user)
{
    QPointer<ItemCatalogueCache> self(this);
    if (!co_await acquire())
        co_return std::nullopt;
    const quint64 writesDone = m_writesDone;
    QByteArray json;
    std::optional<QString> check;
    QList<QByteArray> pages;
    const std::optional<QString> countText = m_prefs.getString(chunksCountKey(user));
    if (countText) {
        const int count = countText->trimmed().toInt();
        // The pieces are read straight into one buffer; missing ones are skipped.
        QStringList keys;
        for (int i = 0; i < count; ++i)
            keys << chunkKey(user, i);
        QByteArray joined = co_await m_prefs.getJoinedUtf8Async(std::move(keys));
        if (!self)
            co_return std::nullopt;
        json = std::move(joined);
    } else {
        std::optional<QByteArray> single = co_await m_prefs.getUtf8Async(itemsKey(user));
        if (!self)
            co_return std::nullopt;
        if (single)
            json = std::move(*single);
        // Earlier builds wrote no check: their value is read as it is.
        check = m_prefs.getString(checkKey(user));
    }
    const bool staged = json.isEmpty();
    QList<qint64> offsets;
    if (staged) {
        // Nothing complete stored yet (an interrupted first download): the
        // pages it has received are the best catalogue this computer holds.
        offsets = readRecord(user).offsets;
        QStringList keys;
        for (qint64 offset : std::as_const(offsets))
            keys << pageKey(user, offset);
        QList<QByteArray> read = co_await m_prefs.getUtf8ListAsync(std::move(keys));
        if (!self)
            co_return std::nullopt;
        pages = std::move(read);
    }
    release();
    if (json.isEmpty() && std::all_of(pages.cbegin(), pages.cend(), [](const QByteArray &p) { return p.isEmpty(); }))
        co_return std::nullopt;

    if (!staged) {
        std::optional<QList<ItemRecord>> items = co_await decodeAsWritten(std::move(json), std::move(check));
        if (!self)
            co_return std::nullopt;
        if (!items) {
            qCWarning(lcItemFetch).noquote() << LogSym::Error
                                             << "Error loading cached items: the stored catalogue does not read back as "
                                                "it was written; it is dropped";
            co_await dropDamaged(user, writesDone);
        }
        co_return items;
    }
    // Each page read back as it was written, or not at all: a damaged page
    // goes, so that its items are fetched again, and the others are shown.
    struct StagedRead
    {
        std::optional<QList<ItemRecord>> items;
        QList<qint64> damaged;
    };
    auto work = [pages = std::move(pages), offsets]() {
        StagedRead out;
        QList<ItemRecord> all;
        bool any = false;
        for (qsizetype i = 0; i < pages.size(); ++i) {
            if (pages.at(i).isEmpty())
                continue; // recorded, never stored: fetched again by the resume
            std::optional<QList<ItemRecord>> items = decodeStagedPage(pages.at(i));
            if (!items) {
                out.damaged << offsets.at(i);
                continue;
            }
            any = true;
            all.append(std::move(*items));
        }
        if (any)
            out.items = firstOfEachCode(all);
        return out;
    };
    StagedRead read = co_await runInWorker(std::move(work));
    if (!self)
        co_return std::nullopt;
    if (!read.damaged.isEmpty()) {
        qCWarning(lcItemFetch).noquote() << LogSym::Error << "Error loading cached items:" << read.damaged.size()
                                         << "staged pages do not read back as they were written; they are dropped";
        co_await dropDamagedPages(user, read.damaged, writesDone);
    }
    co_return read.items;
}

void ItemCatalogueCache::tellDamaged(const QString &user)
{
    if (m_notifier && !m_toldDamaged.contains(user)) {
        m_toldDamaged.insert(user);
        m_notifier->error(QStringLiteral("The items kept on this computer were found damaged and have been dropped; "
                                         "they are loaded again from the server (once it can be reached)."),
                          8000);
    }
}

// Damaged staged pages go, and their offsets leave the record, so that a
// resume asks for them again; unless a write since the read has replaced them.
QCoro::Task<> ItemCatalogueCache::dropDamagedPages(QString user, QList<qint64> offsets, quint64 writesDone)
{
    tellDamaged(user);
    ++m_writes;
    QPointer<ItemCatalogueCache> self(this);
    if (!co_await acquire())
        co_return;
    if (m_writesDone == writesDone) {
        ++m_writesDone;
        PreferenceStore::Batch batch;
        for (qint64 offset : std::as_const(offsets))
            batch.removals << pageKey(user, offset);
        const bool removed = co_await m_prefs.applyAsync(std::move(batch));
        if (!self)
            co_return;
        QStringList recorded = m_prefs.getStringList(offsetsKey(user)).value_or(QStringList());
        recorded.removeIf([&offsets](const QString &text) {
            bool ok = false;
            const qint64 offset = text.trimmed().toLongLong(&ok);
            return ok && offsets.contains(offset);
        });
        if (!removed || !m_prefs.setStringList(offsetsKey(user), recorded))
            qCWarning(lcItemFetch).noquote() << LogSym::Error
                                             << "Cannot drop the damaged staged pages: the preference store refused the write";
    }
    release();
}

// A damaged catalogue goes, so that the next load finds none and the
// catalogue is fetched again, unless a write since the read has replaced it.
QCoro::Task<> ItemCatalogueCache::dropDamaged(QString user, quint64 writesDone)
{
    tellDamaged(user);
    ++m_writes;
    QPointer<ItemCatalogueCache> self(this);
    if (!co_await acquire())
        co_return;
    if (m_writesDone == writesDone) {
        ++m_writesDone;
        PreferenceStore::Batch batch;
        batch.removals = userKeys(user);
        if (!batch.removals.isEmpty() && !co_await m_prefs.applyAsync(std::move(batch)))
            qCWarning(lcItemFetch).noquote() << LogSym::Error
                                             << "Cannot drop the damaged catalogue: the preference store refused the removal";
    }
    if (self)
        release();
}

ItemCatalogueCache::DownloadRecord ItemCatalogueCache::readRecord(const QString &user) const
{
    DownloadRecord r;
    if (user.isEmpty())
        return r;
    const QStringList offsets = m_prefs.getStringList(offsetsKey(user)).value_or(QStringList());
    for (const QString &text : offsets) {
        bool ok = false;
        const qint64 offset = text.trimmed().toLongLong(&ok);
        if (ok && offset >= 0 && !r.offsets.contains(offset))
            r.offsets << offset;
        else if (!ok)
            qCWarning(lcItemFetch).noquote() << LogSym::Warn << "Ignoring an unreadable recorded offset:" << text;
    }
    std::sort(r.offsets.begin(), r.offsets.end());
    r.total = m_prefs.getInt(totalKey(user)).value_or(0);
    r.openEnded = m_prefs.getBool(openEndedKey(user)).value_or(false);
    return r;
}

QCoro::Task<bool> ItemCatalogueCache::startRecord(QString user, qint64 total, bool openEnded, StillWanted wanted)
{
    if (user.isEmpty())
        co_return false;
    ++m_writes;
    QPointer<ItemCatalogueCache> self(this);
    if (!co_await acquireToWrite())
        co_return false;
    if (wanted && !wanted()) {
        release();
        co_return false;
    }
    PreferenceStore::Batch batch;
    for (const QString &key : userKeys(user))
        if (hasNumberedSuffix(key, kPagePrefix, user))
            batch.removals << key;
    batch.removals << openEndedKey(user);
    bool ok = co_await m_prefs.applyAsync(std::move(batch));
    if (!self)
        co_return false;
    ok = m_prefs.setInt(totalKey(user), total) && ok;
    ok = m_prefs.setStringList(offsetsKey(user), {}) && ok;
    if (openEnded)
        ok = m_prefs.setBool(openEndedKey(user), true) && ok;
    if (!ok)
        qCWarning(lcItemFetch).noquote() << LogSym::Error << "Error starting the download record";
    release();
    co_return ok;
}

QCoro::Task<bool> ItemCatalogueCache::stagePages(QString user, QList<StagedPage> pages, qint64 total, bool openEnded,
                                                 StillWanted wanted)
{
    if (user.isEmpty())
        co_return false;
    ++m_writes;
    QPointer<ItemCatalogueCache> self(this);
    if (!co_await acquireToWrite())
        co_return false;
    if (wanted && !wanted()) {
        release();
        co_return false;
    }
    QList<qint64> offsets;
    for (const StagedPage &p : pages)
        if (!p.items.isEmpty())
            offsets << p.offset;
    // In the compact form, which carries its check: a page that does not
    // read back as written is never taken for what the server sent.
    auto work = [user, pages = std::move(pages)]() {
        PreferenceStore::Batch batch;
        for (const StagedPage &p : pages)
            if (!p.items.isEmpty())
                batch.utf8.append({pageKey(user, p.offset), ItemCatalogueBinary::encode(p.items)});
        return batch;
    };
    PreferenceStore::Batch batch = co_await runInWorker(std::move(work));
    if (!self)
        co_return false;
    bool ok = true;
    if (!batch.utf8.isEmpty()) {
        const bool applied = co_await m_prefs.applyAsync(std::move(batch));
        if (!self)
            co_return false;
        ok = applied;
    }
    // Offsets are recorded only once their items are stored, and only while
    // this download is still the current one.
    if (ok && (!wanted || wanted())) {
        QStringList recorded = m_prefs.getStringList(offsetsKey(user)).value_or(QStringList());
        for (qint64 offset : offsets)
            if (!recorded.contains(QString::number(offset)))
                recorded << QString::number(offset);
        ok = m_prefs.setStringList(offsetsKey(user), recorded);
        // Each write is a transaction of its own on this thread: only what changed.
        if (m_prefs.getInt(totalKey(user)) != std::optional<qint64>(total))
            ok = m_prefs.setInt(totalKey(user), total) && ok;
        if (m_prefs.getBool(openEndedKey(user)).value_or(false) != openEnded)
            ok = (openEnded ? m_prefs.setBool(openEndedKey(user), true) : m_prefs.remove(openEndedKey(user))) && ok;
    }
    if (!ok)
        qCWarning(lcItemFetch).noquote() << LogSym::Error << "Error marking offset done: the preference store refused the write";
    release();
    co_return ok;
}

QCoro::Task<std::optional<QList<ItemRecord>>> ItemCatalogueCache::loadStagedPage(QString user, qint64 offset)
{
    QPointer<ItemCatalogueCache> self(this);
    if (!co_await acquire())
        co_return std::nullopt;
    const quint64 writesDone = m_writesDone;
    std::optional<QByteArray> text = co_await m_prefs.getUtf8Async(pageKey(user, offset));
    if (!self)
        co_return std::nullopt;
    release();
    if (!text || text->isEmpty())
        co_return std::nullopt;
    auto work = [t = std::move(*text)]() { return decodeStagedPage(t); };
    std::optional<QList<ItemRecord>> items = co_await runInWorker(std::move(work));
    if (!self)
        co_return std::nullopt;
    if (!items) {
        qCWarning(lcItemFetch).noquote() << LogSym::Error << "The staged page at offset" << offset
                                         << "does not read back as it was written; it is dropped";
        const QList<qint64> damaged{offset};
        co_await dropDamagedPages(user, damaged, writesDone);
    }
    co_return items;
}

bool ItemCatalogueCache::isFresh(const QString &user) const
{
    if (user.isEmpty())
        return false;
    const qint64 storedAt = m_prefs.getInt(timestampKey(user)).value_or(0);
    const qint64 count = m_prefs.getInt(countKey(user)).value_or(0);
    const qint64 age = m_clock.nowMs() - storedAt;
    // A store "in the future" (the clock was set back) is not trusted as fresh.
    return age >= 0 && age < kFreshForMs && count >= 1;
}

std::optional<QDateTime> ItemCatalogueCache::storedAt(const QString &user) const
{
    if (user.isEmpty())
        return std::nullopt;
    const std::optional<qint64> ms = m_prefs.getInt(timestampKey(user));
    if (!ms || *ms <= 0)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(*ms);
}

QCoro::Task<> ItemCatalogueCache::clearUser(QString user)
{
    if (user.isEmpty())
        co_return;
    ++m_writes;
    QPointer<ItemCatalogueCache> self(this);
    if (!co_await acquireToWrite())
        co_return;
    PreferenceStore::Batch batch;
    batch.removals = userKeys(user);
    const bool removing = !batch.removals.isEmpty();
    bool ok = true;
    if (removing) {
        const bool applied = co_await m_prefs.applyAsync(std::move(batch));
        if (!self)
            co_return;
        ok = applied;
    }
    if (!ok)
        qCWarning(lcItemFetch).noquote() << LogSym::Error << "Error clearing cache for user " + user + ": the preference store refused the removal";
    else if (removing)
        co_await m_prefs.giveBackFreeSpaceAsync();
    if (self)
        release();
}

QCoro::Task<> ItemCatalogueCache::clearAll()
{
    ++m_writes;
    QPointer<ItemCatalogueCache> self(this);
    if (!co_await acquireToWrite())
        co_return;
    PreferenceStore::Batch batch;
    for (const QString &key : m_prefs.keys())
        if (isCatalogueKey(key))
            batch.removals << key;
    const bool removing = !batch.removals.isEmpty();
    bool ok = true;
    if (removing) {
        const bool applied = co_await m_prefs.applyAsync(std::move(batch));
        if (!self)
            co_return;
        ok = applied;
    }
    if (!ok)
        qCWarning(lcItemFetch).noquote() << LogSym::Error << "Error clearing all caches: the preference store refused the removal";
    else if (removing)
        co_await m_prefs.giveBackFreeSpaceAsync();
    if (self)
        release();
}
