#pragma once

#include "core/catalogue/ItemRecord.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <qcorotask.h>

class Clock;
class Notifier;
class PreferenceStore;

// The storage side of the item catalogue: one user's catalogue in the
// preference store, as one JSON text (up to 500,000 characters) or, larger,
// in pieces of 450,000 bytes of a compact binary form (pieces of JSON text,
// as earlier builds stored them, still read), plus the record of an unfinished download with the pages it has
// already received ("staged" pages, one value per page, each in the compact
// form with its check; earlier builds' pages of JSON text still read).
//
// Every write and every multi-value read goes through one queue, so a reader
// never sees half of a write and a clearing is never overtaken by a write that
// started before it. Encoding and decoding run on a worker thread.
class ItemCatalogueCache : public QObject
{
    Q_OBJECT
public:
    static constexpr qsizetype kSingleValueLimit = 500000; // UTF-16 code units
    static constexpr qsizetype kChunkLength = 450000;
    static constexpr qint64 kFreshForMs = 300000;
    // Up to this many items the catalogue is first written as JSON text, kept
    // when it fits one value; otherwise it goes in the compact binary form
    // (ItemCatalogueBinary), in pieces of kChunkLength bytes.
    static constexpr qsizetype kJsonUpTo = 5000;

    // Keys of one user's catalogue.
    static QString itemsKey(const QString &user);          // cached_items_<user>
    static QString chunkKey(const QString &user, int i);   // items_chunk_<user>_<i>
    static QString chunksCountKey(const QString &user);    // items_chunks_count_<user>
    static QString countKey(const QString &user);          // last_items_count_<user>
    static QString timestampKey(const QString &user);      // last_fetch_time_<user>
    static QString offsetsKey(const QString &user);        // fetched_offsets_<user>
    static QString totalKey(const QString &user);          // fetch_total_items_<user>
    static QString openEndedKey(const QString &user);      // fetch_total_open_<user>
    static QString pageKey(const QString &user, qint64 offset); // fetched_page_<user>_<offset>
    static QString checkKey(const QString &user);          // items_check_<user>: the digest of the one JSON value

    // Whether a key belongs to some user's catalogue, or to this user's.
    static bool isCatalogueKey(const QString &key);
    static bool isUserCatalogueKey(const QString &key, const QString &user);

    // The plain JSON list of the items (what other readers of cached_items_<user> expect).
    static QString encodeItemsJson(const QList<ItemRecord> &items);
    // Nothing when the text is not a JSON list; elements that are not objects are skipped.
    static std::optional<QList<ItemRecord>> decodeItemsJson(const QString &text);
    // The same, for large catalogues: encoding and decoding split over the
    // worker threads (the text is the same as with the functions above). The
    // decoder takes the text in pieces, in order, as they are stored.
    static QCoro::Task<QString> encodeItemsJsonInWorkers(QList<ItemRecord> items);
    static QCoro::Task<std::optional<QList<ItemRecord>>> decodeItemsJsonInWorkers(QStringList pieces);
    // The same as UTF-8, the form the store reads and writes: a large
    // catalogue never passes through a UTF-16 copy of its text.
    static QCoro::Task<QByteArray> encodeUtf8InWorkers(QList<ItemRecord> items);
    static QCoro::Task<std::optional<QList<ItemRecord>>> decodeUtf8InWorkers(QByteArray json);
    // The compact binary form, encoded and decoded in parts on the worker
    // threads. Nothing when the value is damaged or truncated.
    static QCoro::Task<QByteArray> encodeBinaryInWorkers(QList<ItemRecord> items);
    static QCoro::Task<std::optional<QList<ItemRecord>>> decodeBinaryInWorkers(QByteArray value);
    // Consecutive pieces of kChunkLength (one less where a cut would split a surrogate pair).
    static QStringList splitJsonIntoChunks(const QString &text);
    // The first item of each code, in first-seen order; items without a code are dropped.
    static QList<ItemRecord> removeDuplicates(const QList<ItemRecord> &items);

    // What an unfinished download has recorded.
    struct DownloadRecord
    {
        QList<qint64> offsets; // pages received and staged, ascending
        qint64 total = 0;      // items expected (a lower bound while openEnded)
        bool openEnded = false; // the server gave no total: page on until a short page
    };
    struct StagedPage
    {
        qint64 offset = 0;
        QList<ItemRecord> items;
    };
    using StillWanted = std::function<bool()>;

    // `notifier` tells the cashier of a stored catalogue that was dropped as damaged.
    ItemCatalogueCache(PreferenceStore &prefs, const Clock &clock, Notifier *notifier = nullptr,
                       QObject *parent = nullptr);

    // Stores a catalogue as the user's current one. The value or the pieces,
    // the removal of the other form and of stale pieces (and, with
    // finishDownload, of the download record and its staged pages) are one
    // transaction. `wanted` is asked once the queue is free; false skips the write.
    QCoro::Task<bool> store(QString user, QList<ItemRecord> items, bool finishDownload, StillWanted wanted = {});
    // The stored catalogue; when none is stored, what an unfinished download has
    // staged. Nothing when neither can be read. A load asked for while one of
    // the same user is under way, with no write asked for in between, shares
    // its answer instead of reading and decoding the catalogue a second time.
    // A stored catalogue that does not read back as it was written (its check
    // fails, or it cannot be read at all) is dropped, so that it is fetched
    // again, and the cashier is told once.
    QCoro::Task<std::optional<QList<ItemRecord>>> load(QString user);

    DownloadRecord readRecord(const QString &user) const;
    // A new download: forgets any earlier record and its staged pages.
    QCoro::Task<bool> startRecord(QString user, qint64 total, bool openEnded, StillWanted wanted = {});
    // Stores received pages, then records their offsets (never the other way
    // round) and the new total. Empty pages are not staged nor recorded.
    // A staged page that does not read back as it was written is dropped and
    // leaves the record (the cashier is told once, as for a damaged catalogue):
    // load() shows the other pages, loadStagedPage() answers nothing for it.
    QCoro::Task<bool> stagePages(QString user, QList<StagedPage> pages, qint64 total, bool openEnded,
                                 StillWanted wanted = {});
    QCoro::Task<std::optional<QList<ItemRecord>>> loadStagedPage(QString user, qint64 offset);

    // A store of at least one item less than kFreshForMs ago.
    bool isFresh(const QString &user) const;
    // When the user's catalogue was last stored; nothing when it never was.
    std::optional<QDateTime> storedAt(const QString &user) const;

    QCoro::Task<> clearUser(QString user);
    QCoro::Task<> clearAll();
    // A read, write or clearance is under way (also one nobody awaits).
    bool isBusy() const { return m_busy; }

Q_SIGNALS:
    void queueFree(); // internal: wakes the next queued operation
    void loadDone();  // internal: wakes the loads that share another's answer

private:
    struct SharedLoad
    {
        QString user;
        quint64 writes = 0; // m_writes when the load was asked for
        bool done = false;
        std::optional<QList<ItemRecord>> items;
    };

    QCoro::Task<std::optional<QList<ItemRecord>>> readStored(QString user);
    QCoro::Task<> dropDamaged(QString user, quint64 writesDone);
    QCoro::Task<> dropDamagedPages(QString user, QList<qint64> offsets, quint64 writesDone);
    // Tells the cashier, once per user, that kept items were found damaged.
    void tellDamaged(const QString &user);
    // False when the cache went away while waiting its turn.
    QCoro::Task<bool> acquire();
    QCoro::Task<bool> acquireToWrite();
    void release();
    QStringList userKeys(const QString &user) const;

    PreferenceStore &m_prefs;
    const Clock &m_clock;
    Notifier *m_notifier;
    bool m_busy = false;
    quint64 m_writes = 0; // writes and clearances asked for so far
    quint64 m_writesDone = 0; // writes and clearances that have taken the queue so far
    QSet<QString> m_toldDamaged; // the users told of a damaged catalogue
    std::shared_ptr<SharedLoad> m_load; // the load under way, if any
};
