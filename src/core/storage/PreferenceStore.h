#pragma once

#include "core/storage/KeptCopies.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <qcorotask.h>

// Key-value preferences in their own SQLite file. Every write is its own
// transaction (a queued sale survives a crash or a power cut). Values are typed:
// reading a key with another type than it was written with gives nothing.
// Large values should go through the *Async calls, which run on a worker
// thread with a connection of their own. The `kept` values (held and queued
// sales) are also kept entry by entry in files of their own (KeptCopies), so
// that they outlive damage to the store.
class PreferenceStore
{
public:
    // Several writes and removals applied in one transaction.
    struct Batch
    {
        QList<QPair<QString, QString>> strings;
        // Text values handed over as UTF-8: stored exactly as `strings` stores
        // text, without a UTF-16 copy of a large value. They may point into
        // `backing` (QByteArray::fromRawData), which the batch keeps alive.
        QList<QPair<QString, QByteArray>> utf8;
        QByteArray backing;
        QStringList removals;
    };

    explicit PreferenceStore(QString filePath, QList<KeptValue> kept = {});
    ~PreferenceStore();
    PreferenceStore(const PreferenceStore &) = delete;
    PreferenceStore &operator=(const PreferenceStore &) = delete;

    bool isOpen() const { return m_open; }
    // Opened from a location this user cannot write to: reads work, every write is refused.
    bool isReadOnly() const { return m_readOnly; }
    QString filePath() const { return m_filePath; }

    // What opening had to do with a damaged file: the `recoveredKeys` that
    // could still be read (and the kept values from their copies) were written
    // into a fresh store, and the damaged file was moved aside to `damagedCopy`
    // (never deleted). Also when an empty store is found beside a damaged copy
    // that was never salvaged: that copy is salvaged into it.
    struct Recovery
    {
        QString damagedCopy;
        QStringList recoveredKeys;
    };
    std::optional<Recovery> recovery() const { return m_recovery; }

    // What the user must be told at start about this store, once: that a
    // damaged store was replaced, or held and queued sales were brought back
    // from their copies or could not be (kept in the store until taken, so a
    // crash before it was shown does not lose it), or that offline sales
    // cannot be kept because the store is read-only (and maybe damaged),
    // could not be opened, or is damaged (or empty) and what it held could
    // not be brought back yet.
    std::optional<QString> takeStartupNotice();

    // A sale of a kept value (held while it was posted, or queued), posted
    // under `saleId`, was sent and accepted: it is recorded where every later
    // start reads it, so that neither the store nor the copies ever bring it
    // back: beside the copies, also when the store cannot be written, else
    // (that folder cannot be written) in the store. False when neither could
    // record it.
    bool recordSent(const QString &key, const QString &saleId);
    // Where the store records the sales posted whose leaving could not be
    // noted beside the copies: a list of their ids.
    static constexpr const char *kSentSalesKey = "prefs_sent_sales";
    // The note that a sale of this kept value is being sent, written whole
    // beside the copies before each post of it (KeptCopies::noteSending):
    // nothing when it was written, else why it could not be. A sale must not
    // be sent without it.
    std::optional<QString> noteSending(const QString &key, const QString &saleId, qint64 atMs);
    // The post's answer is settled: its note goes. False when it could not.
    bool settleSending(const QString &key, const QString &saleId);
    bool sendingNoted(const QString &key, const QString &saleId) const;
    // The notes found, by sale: when each post was made.
    QHash<QString, qint64> unsettledSendings(const QString &key) const;

    std::optional<QString> getString(const QString &key) const;
    std::optional<QStringList> getStringList(const QString &key) const;
    std::optional<qint64> getInt(const QString &key) const;
    std::optional<bool> getBool(const QString &key) const;

    bool setString(const QString &key, const QString &value);
    bool setStringList(const QString &key, const QStringList &value);
    bool setInt(const QString &key, qint64 value);
    bool setBool(const QString &key, bool value);

    bool remove(const QString &key);
    bool contains(const QString &key) const;
    QStringList keys() const;
    bool apply(const Batch &batch);

    QCoro::Task<std::optional<QString>> getStringAsync(const QString &key) const;
    // A text value as its UTF-8 bytes (nothing when missing or not a text).
    QCoro::Task<std::optional<QByteArray>> getUtf8Async(const QString &key) const;
    // Several text values as UTF-8, in the order of `keys` (an empty array for
    // a missing one), or joined into one buffer (missing ones skipped; runs of
    // the keys are read side by side, so the caller keeps writers of those
    // keys away meanwhile).
    QCoro::Task<QList<QByteArray>> getUtf8ListAsync(QStringList keys) const;
    QCoro::Task<QByteArray> getJoinedUtf8Async(QStringList keys) const;
    QCoro::Task<bool> setStringAsync(const QString &key, const QString &value);
    // A string list encoded and written on a worker; concurrent calls for the
    // same key may land in any order, so the caller keeps one in flight.
    QCoro::Task<bool> setStringListAsync(const QString &key, QStringList value);
    QCoro::Task<bool> applyAsync(Batch batch);
    // Gives the pages that removed values left free back to the disk and cuts
    // the write-ahead log back, on a worker, in short steps (a write on
    // another connection waits for one step at most). Worth it after a large
    // value was replaced or removed; false when something was left for later.
    QCoro::Task<bool> giveBackFreeSpaceAsync();

    // Once the window shows: a store made before free pages were given back
    // holds on to every page it ever used; it is rewritten once, on a worker,
    // into a copy that gives them back, while writes go on (a write made
    // meanwhile sends the rewrite round again), and the copy takes its place
    // between two writes. A rewrite that failed for want of room on the disk
    // is tried again only a day later or once the disk has gained that room.
    enum class SpaceGiveBack {
        NotNeeded, // nothing to give back, or the store cannot be written
        Done,
        Deferred,  // not tried now: it failed for want of room lately, or writes kept coming
        NoRoom,    // the disk has not the room the rewrite takes
        Failed,
    };
    QCoro::Task<SpaceGiveBack> giveSpaceBackAfterStart();

    // Work of this store on workers (a connection of its own to the file)
    // and its writes, counted so that the file is replaced only between them.
    struct Activity;

private:
    void openInReadOnlyLocation(bool exists);
    void recoverDamagedFile();
    bool salvageLeftDamagedCopy();
    void settleKeptValues();
    void settleInMemory();
    void forgetSettledSentSales(const QSet<QString> &sent);
    void closeUnsalvaged(const QString &source, const QString &cause);
    void retell(const QList<std::pair<QString, QString>> &words);
    bool keptValuesReadWhole() const;
    bool canWrite() const { return m_open && !m_readOnly && m_unavailable.isEmpty(); }
    std::optional<QString> takeRecoveryNotice();
    std::optional<QString> read(const QString &key, QChar type) const;
    bool write(const QString &key, QChar type, const QString &value);
    bool replaceWith(const QString &compact);

    QString m_filePath;
    QString m_connection;
    bool m_open = false;
    bool m_readOnly = false;
    bool m_damaged = false;   // read-only over a damaged store
    QString m_unavailable;    // why a store not known to be damaged could not be opened for writing
    QString m_notice;         // told at start when the store could not keep it
    std::shared_ptr<Activity> m_activity;
    KeptCopies m_kept;
    // What holds the values that could not be brought back (the damaged file,
    // a damaged copy or the kept copies): the store stays closed, so that no
    // write can replace what is still to come back.
    QString m_unsalvaged;
    QString m_unsalvagedCause; // why it could not be replaced, as SQLite said
    // Kept values as they are settled (from their row, copies and recorded
    // leavings) where the store cannot be written to hold them (type letter
    // and text by key); how many of their entries came from copies.
    QHash<QString, std::pair<QChar, QString>> m_fromCopies;
    int m_fromCopiesEntries = 0;
    QStringList m_lost; // the sales of changed copies that nothing trusted holds, where the store cannot say so
    QStringList m_lostNotices; // the notices kept for the users likewise
    QStringList m_lostTold; // the changed copies whose sales the salvage at this opening told of
    std::optional<Recovery> m_recovery;
};
