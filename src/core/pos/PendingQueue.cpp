#include "core/pos/PendingQueue.h"

#include "core/format/Counted.h"
#include "core/format/Json.h"
#include "core/format/Sentences.h"
#include "core/platform/Clock.h"
#include "core/platform/InternetProbe.h"
#include "core/platform/Logging.h"
#include "core/pos/ErrorText.h"
#include "core/pos/InvoiceService.h"
#include "core/pos/PendingTransaction.h"
#include "core/pos/SaleName.h"
#include "core/pos/SalesBeingPosted.h"
#include "core/storage/PreferenceStore.h"

#include <QPointer>
#include <QPromise>
#include <qcorofuture.h>
#include <utility>

namespace {
const QString kStoreKey = QString::fromLatin1(PendingTransaction::kStoreKey);
const QString kState = QStringLiteral("state");
const QString kTimestamp = QStringLiteral("timestamp");
const QString kError = QStringLiteral("error");
const QString kRetryCount = QStringLiteral("retry_count");
const QString kLastSyncAttempt = QStringLiteral("last_sync_attempt");
const QString kPrintCount = QStringLiteral("print_count");
const QString kMayBeRecorded = QString::fromLatin1(PendingTransaction::kMayBeRecorded);
constexpr quint64 kMaxUnstoredChanges = 16;

// What a failed post leaves in the entry: a refusal reads as the error the
// posting raised ("Exception: " and its message), a transport failure as its
// own description; both cleaned of mark-up.
QString failureText(const InvoicePostResult &result)
{
    const QString text = result.refused ? QStringLiteral("Exception: ") + result.error : result.error;
    return extractPlainErrorMessage(text);
}

// What came of a post whose answer says neither yes nor no: nothing (the
// connection dropped, the time ran out), or an answer that is not the
// server's yes or no, told in the words the checkout tells it ("The server's
// gateway answered 504 Gateway Time-out."): the first sentence of its
// failure, without what it asks to check.
QString whatCame(const InvoicePostResult &result)
{
    const QString text = failureText(result);
    if (InvoiceAnswer::saysMayBeRecorded(text))
        return QStringLiteral("No answer came from the server.");
    const qsizetype end = text.indexOf(QLatin1String(". "));
    return end < 0 ? text : text.left(end + 1);
}

// What a run left for the cashier: the sales that may already be on the server.
QString awaitingCheck(int count)
{
    if (count == 0)
        return {};
    return PendingTransaction::toCheckText(count) + QStringLiteral(": see Pending Transactions.");
}
} // namespace

// Counts a coroutine of the queue as running for its whole life.
class PendingQueue::BusyGuard
{
public:
    explicit BusyGuard(PendingQueue *queue)
        : m_queue(queue)
    {
        queue->enterBusy();
    }
    ~BusyGuard()
    {
        if (m_queue)
            m_queue->leaveBusy();
    }
    BusyGuard(const BusyGuard &) = delete;
    BusyGuard &operator=(const BusyGuard &) = delete;

private:
    QPointer<PendingQueue> m_queue;
};

void PendingPresenter::progress(const QString &message, int durationMs) const
{
    if (notifier && isShown())
        notifier->progress(message, QString::fromLatin1(kSyncWork), durationMs);
}

void PendingPresenter::success(const QString &message, int durationMs) const
{
    if (notifier && isShown())
        notifier->success(message, durationMs, QString::fromLatin1(kSyncWork));
}

void PendingPresenter::error(const QString &message, int durationMs) const
{
    if (notifier && isShown())
        notifier->error(message, durationMs, QString::fromLatin1(kSyncWork));
}

void PendingPresenter::info(const QString &message, int durationMs) const
{
    if (notifier && isShown())
        notifier->info(message, durationMs, QString::fromLatin1(kSyncWork));
}

void PendingPresenter::warning(const QString &message, int durationMs) const
{
    if (notifier && isShown())
        notifier->warning(message, durationMs, QString::fromLatin1(kSyncWork));
}

PendingQueue::PendingQueue(PreferenceStore &prefs, ApiClient &api, InternetProbe &probe, Clock &clock,
                           QObject *parent)
    : QObject(parent)
    , m_prefs(prefs)
    , m_probe(probe)
    , m_clock(clock)
    , m_invoices(new InvoiceService(api, this))
    , m_salesBeingPosted(new SalesBeingPosted(prefs, clock, this))
{
    readStore();
}

PendingQueue::~PendingQueue() = default;

// ---------------------------------------------------------------- entries

PendingQueue::Entry PendingQueue::makeEntry(QString text)
{
    Entry e;
    e.record = PendingTransaction::decode(text);
    if (e.record)
        e.pendingId = PendingTransaction::pendingIdOf(*e.record);
    e.text = std::move(text);
    return e;
}

void PendingQueue::readStore()
{
    const QStringList stored = m_prefs.getStringList(kStoreKey).value_or(QStringList());
    m_entries.clear();
    m_entries.reserve(stored.size());
    m_readable = 0;
    for (const QString &text : stored) {
        Entry e = makeEntry(text);
        if (e.record)
            ++m_readable;
        else
            qCWarning(lcPending).noquote() << LogSym::Warn
                                           << "Error validating pending transaction: not a JSON object; kept as stored";
        m_entries.append(std::move(e));
    }
    // Before anything can post: a sale whose post never settled may be on the server.
    if (applySendingNotes())
        changed();
}

bool PendingQueue::applySendingNotes()
{
    const QHash<QString, qint64> notes = m_prefs.unsettledSendings(kStoreKey);
    bool marked = false;
    for (auto it = notes.cbegin(); it != notes.cend(); ++it) {
        const int i = indexOf(it.key());
        if (i < 0) {
            // Its sale has left the queue for good (sent and recorded, or
            // deleted): the note stands for nothing now. Not so where the
            // store could not be read: its sales may come back later.
            if (m_prefs.isOpen())
                m_prefs.settleSending(kStoreKey, it.key());
            continue;
        }
        Entry &e = m_entries[i];
        if (PendingTransaction::mayBeRecorded(*e.record))
            continue;
        e.record = PendingTransaction::markedMayBeRecorded(*e.record, QString::fromLatin1(PendingTransaction::kUnsettledPost),
                                                           it.value());
        e.text = PendingTransaction::encode(*e.record);
        e.shownText.reset();
        marked = true;
        qCWarning(lcPending).noquote() << LogSym::Warn << "Sale" << it.key()
                                       << "was being posted and its answer never settled: it waits for a check";
    }
    return marked;
}

quint64 PendingQueue::changed()
{
    ++m_version;
    if (!m_writing)
        writeBehind();
    return m_version;
}

QCoro::Task<> PendingQueue::writeBehind()
{
    QPointer<PendingQueue> self(this);
    BusyGuard busy(this);
    m_writing = true;
    while (m_storedVersion != m_version) {
        const quint64 version = m_version;
        QStringList texts;
        texts.reserve(m_entries.size());
        for (const Entry &e : std::as_const(m_entries))
            texts.append(e.text);
        QPromise<bool> done;
        done.start();
        m_writeDone = done.future();
        m_writeVersion = version;
        PreferenceStore &prefs = m_prefs;
        const bool ok = co_await prefs.setStringListAsync(kStoreKey, std::move(texts));
        if (!self) {
            done.addResult(false);
            done.finish();
            co_return;
        }
        if (!ok) {
            // Tried again with the next change, or by whoever waits for it.
            m_dirty = true;
            ++m_refusedWrites;
            m_writing = false;
            qCWarning(lcPending).noquote() << LogSym::Error << "Sync error: the pending transactions could not be stored";
            done.addResult(false);
            done.finish();
            Q_EMIT storeWritten(version, false);
            co_return;
        }
        m_dirty = false;
        m_storedVersion = version;
        // Done before telling the waiters, so that a change they make starts
        // a writer of its own rather than finding this one about to stop.
        const bool finished = m_storedVersion == m_version;
        if (finished)
            m_writing = false;
        done.addResult(true);
        done.finish();
        Q_EMIT storeWritten(version, true);
        if (finished || !self)
            co_return;
    }
    m_writing = false;
}

QCoro::Task<bool> PendingQueue::flushed(quint64 version)
{
    QPointer<PendingQueue> self(this);
    while (self && m_storedVersion < version) {
        if (!m_writing) {
            // A refused write left the store behind: try once more.
            if (m_dirty)
                writeBehind();
            if (!m_writing)
                co_return m_storedVersion >= version;
        }
        QFuture<bool> write = m_writeDone;
        const quint64 writeVersion = m_writeVersion;
        const bool ok = co_await write;
        if (!self)
            co_return false;
        if (!ok && writeVersion >= version)
            co_return false;
    }
    co_return static_cast<bool>(self);
}

QCoro::Task<bool> PendingQueue::flush()
{
    const bool ok = co_await flushed(m_version);
    co_return ok;
}

int PendingQueue::indexOf(const QString &pendingId) const
{
    if (pendingId.isEmpty())
        return -1;
    for (int i = 0; i < m_entries.size(); ++i)
        if (m_entries.at(i).record && m_entries.at(i).pendingId == pendingId)
            return i;
    return -1;
}

int PendingQueue::rowOf(int index) const
{
    int row = 0;
    for (int i = 0; i < index; ++i)
        if (m_entries.at(i).record)
            ++row;
    return row;
}

std::optional<QJsonObject> PendingQueue::record(const QString &pendingId) const
{
    const int i = indexOf(pendingId);
    if (i < 0)
        return std::nullopt;
    return m_entries.at(i).record;
}

QStringList PendingQueue::pendingTransactions() const
{
    QStringList out;
    out.reserve(m_readable);
    for (const Entry &e : m_entries) {
        if (!e.record)
            continue;
        if (!e.shownText)
            e.shownText = PendingTransaction::encode(PendingTransaction::normalised(*e.record));
        out.append(*e.shownText);
    }
    return out;
}

QList<QJsonObject> PendingQueue::records() const
{
    QList<QJsonObject> out;
    out.reserve(m_readable);
    for (const Entry &e : m_entries)
        if (e.record)
            out.append(*e.record);
    return out;
}

int PendingQueue::failedCount() const
{
    int n = 0;
    for (const Entry &e : m_entries)
        if (e.record && PendingTransaction::isFailed(*e.record))
            ++n;
    return n;
}

void PendingQueue::publish()
{
    Q_EMIT pendingTransactionsChanged(pendingTransactions());
}

void PendingQueue::setSending(const QString &pendingId, bool sending)
{
    if (sending)
        m_inFlight.insert(pendingId);
    else
        m_inFlight.remove(pendingId);
    Q_EMIT sendingChanged(pendingId, sending);
}

void PendingQueue::replaceEntry(int index, const QJsonObject &record)
{
    Entry &e = m_entries[index];
    e.record = record;
    e.text = PendingTransaction::encode(record);
    e.shownText.reset();
    Q_EMIT entryChanged(rowOf(index), record);
}

// ---------------------------------------------------------------- changes

void PendingQueue::loadPendingTransactions()
{
    // Memory is the truth while posts are settling or a write is owed.
    if (m_busy == 0 && !storeLags()) {
        readStore();
        Q_EMIT entriesReset();
    }
    qCInfo(lcPending).noquote() << LogSym::Ok << "Loaded" << m_readable << "pending transactions";
    publish();
}

QString PendingQueue::newPendingId()
{
    qint64 id = m_clock.nowMs();
    if (id <= m_lastIssuedId)
        id = m_lastIssuedId + 1;
    while (indexOf(QString::number(id)) >= 0)
        ++id;
    m_lastIssuedId = id;
    return QString::number(id);
}

QCoro::Task<std::optional<QJsonObject>> PendingQueue::saveToPendingTransactions(QJsonObject record)
{
    record.insert(kState, QString::fromLatin1(PendingTransaction::kPending));
    record.insert(kTimestamp, m_clock.nowMs());
    // A marked sale keeps the reason that says why it waits for a check.
    if (!PendingTransaction::mayBeRecorded(record))
        record.insert(kError, QJsonValue::Null);
    const QString id = PendingTransaction::pendingIdOf(record);

    QPointer<PendingQueue> self(this);
    BusyGuard busy(this);
    m_entries.append(makeEntry(PendingTransaction::encode(record)));
    ++m_readable;
    m_unstored.insert(id);
    Q_EMIT entryInserted(m_readable - 1, record);
    publish();
    const quint64 version = changed();
    const bool stored = co_await flushed(version);
    if (!self)
        co_return std::nullopt;
    m_unstored.remove(id);
    if (!stored) {
        // Not stored, so not queued: the checkout keeps the cart, and a later
        // write must not bring this entry in behind the cashier's back.
        for (int i = m_entries.size() - 1; i >= 0; --i) {
            if (m_entries.at(i).record && m_entries.at(i).pendingId == id) {
                const int row = rowOf(i);
                m_entries.removeAt(i);
                --m_readable;
                Q_EMIT entryRemoved(row);
                break;
            }
        }
        changed();
        publish();
        qCWarning(lcPending).noquote() << LogSym::Error << "Sale" << id << "could not be queued";
        co_return std::nullopt;
    }
    qCInfo(lcPending).noquote() << LogSym::Ok << "Queued sale" << id;
    co_return record;
}

void PendingQueue::acceptById(const QString &pendingId)
{
    bool removed = false;
    for (int i = m_entries.size() - 1; i >= 0; --i) {
        const Entry &e = m_entries.at(i);
        if (!e.record || e.pendingId != pendingId)
            continue;
        const int row = rowOf(i);
        m_entries.removeAt(i);
        --m_readable;
        removed = true;
        Q_EMIT entryRemoved(row);
    }
    if (removed || m_dirty)
        changed();
    publish();
}

void PendingQueue::acceptPosted(const QString &pendingId)
{
    if (pendingId.isEmpty())
        return;
    if (settleAccepted(pendingId))
        m_prefs.settleSending(kStoreKey, pendingId);
}

QString PendingQueue::unrecordedText(const QJsonObject &sale, bool runStopped)
{
    // The sale first, named as its card names it: a notice shows two lines at first.
    const QString name = SaleName::of(PendingTransaction::customerName(sale), PendingTransaction::saleTotal(sale),
                                      QStringLiteral("queued"), Json::integer(sale.value(kTimestamp)));
    return QStringLiteral("Sale for %1: the server accepted it, but this computer could not record that it was "
                          "sent%2. It waits in Pending Transactions as a sale to check: find it in the sales records, "
                          "then delete it there.")
        .arg(name, runStopped ? QStringLiteral(", so the sync stopped") : QString());
}

bool PendingQueue::recordSent(const QString &pendingId)
{
    if (indexOf(pendingId) < 0)
        return true;
    if (m_prefs.recordSent(kStoreKey, pendingId))
        return true;
    qCWarning(lcPending).noquote() << LogSym::Error << "The sending of" << pendingId << "could not be recorded";
    return false;
}

bool PendingQueue::settleAccepted(const QString &pendingId)
{
    const bool recorded = recordSent(pendingId);
    // Out of the queue all the same: the next write that the store takes
    // notes its leaving, which a start reads.
    acceptById(pendingId);
    return recorded;
}

bool PendingQueue::settleOwnAccepted(const QString &pendingId)
{
    if (recordSent(pendingId)) {
        acceptById(pendingId);
        m_prefs.settleSending(kStoreKey, pendingId);
        return true;
    }
    // Nothing records that it went: it stays for the cashier, marked as on
    // the server, and its note keeps it marked where the store cannot.
    markMayBeRecordedById(pendingId, QString::fromLatin1(PendingTransaction::kAcceptedNotRecorded), m_clock.nowMs());
    return false;
}

void PendingQueue::markMayBeRecordedById(const QString &pendingId, const QString &reason, qint64 sinceMs)
{
    const int i = indexOf(pendingId);
    if (i < 0)
        return;
    replaceEntry(i, PendingTransaction::markedMayBeRecorded(*m_entries.at(i).record, reason, sinceMs));
    changed();
    publish();
}

bool PendingQueue::markedByUnsettledNote(const QString &pendingId)
{
    if (m_inFlight.contains(pendingId) || !m_prefs.sendingNoted(kStoreKey, pendingId))
        return false;
    const std::optional<QJsonObject> current = record(pendingId);
    if (current && !PendingTransaction::mayBeRecorded(*current)) {
        qCWarning(lcPending).noquote() << LogSym::Warn << "Sale" << pendingId
                                       << "has a post whose answer never settled: it waits for a check";
        markMayBeRecordedById(pendingId, QString::fromLatin1(PendingTransaction::kUnsettledPost),
                              m_prefs.unsettledSendings(kStoreKey).value(pendingId));
    }
    return true;
}

void PendingQueue::markFailedById(const QString &pendingId, const QString &error, bool mayBeRecorded)
{
    const int i = indexOf(pendingId);
    if (i < 0)
        return; // deleted meanwhile: it stays deleted
    QJsonObject record = *m_entries.at(i).record;
    record.insert(kState, QString::fromLatin1(PendingTransaction::kFailed));
    record.insert(kError, error);
    record.insert(kLastSyncAttempt, m_clock.nowMs());
    record.insert(kRetryCount, PendingTransaction::retryCount(record) + 1);
    if (mayBeRecorded)
        record.insert(kMayBeRecorded, true);
    replaceEntry(i, record);
    changed();
    publish();
}

QCoro::Task<bool> PendingQueue::removePendingTransaction(QString pendingId)
{
    QPointer<PendingQueue> self(this);
    BusyGuard busy(this);
    QList<QPair<int, Entry>> removed; // stored position and entry, last first
    for (int i = m_entries.size() - 1; i >= 0; --i) {
        const Entry &e = m_entries.at(i);
        if (!e.record || e.pendingId != pendingId)
            continue;
        const int row = rowOf(i);
        removed.append({i, m_entries.takeAt(i)});
        --m_readable;
        Q_EMIT entryRemoved(row);
    }
    if (removed.isEmpty() && !storeLags()) {
        publish();
        co_return true;
    }
    publish();
    const bool stored = co_await flushed(changed());
    if (!self)
        co_return false;
    if (!stored) {
        // The store still holds the sale: so does the queue, where it was.
        for (auto it = removed.crbegin(); it != removed.crend(); ++it) {
            const int at = std::min<int>(it->first, static_cast<int>(m_entries.size()));
            m_entries.insert(at, it->second);
            ++m_readable;
            Q_EMIT entryInserted(rowOf(at), *it->second.record);
        }
        changed();
        publish();
        qCWarning(lcPending).noquote() << LogSym::Error << "Error removing pending transaction" << pendingId;
        co_return false;
    }
    // Gone for good: so is the note of any post of it.
    m_prefs.settleSending(kStoreKey, pendingId);
    qCInfo(lcPending).noquote() << LogSym::Ok << "Removed pending transaction" << pendingId;
    co_return true;
}

QCoro::Task<bool> PendingQueue::updateTransactionInPrefs(QJsonObject record)
{
    const int i = indexOf(PendingTransaction::pendingIdOf(record));
    if (i < 0)
        co_return true; // it has left the queue: nothing to write back
    QPointer<PendingQueue> self(this);
    BusyGuard busy(this);
    QJsonObject stored = *m_entries.at(i).record;
    for (const QString &key : {kState, kError, kRetryCount, kLastSyncAttempt, kPrintCount, kMayBeRecorded})
        if (record.contains(key))
            stored.insert(key, record.value(key));
    replaceEntry(i, stored);
    publish();
    const bool ok = co_await flushed(changed());
    if (self && !ok)
        qCWarning(lcPending).noquote() << LogSym::Error << "Error updating transaction in prefs";
    co_return self && ok;
}

QCoro::Task<bool> PendingQueue::incrementPrintCount(QString pendingId)
{
    const int i = indexOf(pendingId);
    if (i < 0)
        co_return true;
    QPointer<PendingQueue> self(this);
    BusyGuard busy(this);
    QJsonObject record = *m_entries.at(i).record;
    record.insert(kPrintCount, PendingTransaction::printCount(record) + 1);
    replaceEntry(i, record);
    publish();
    const bool ok = co_await flushed(changed());
    co_return self && ok;
}

void PendingQueue::updatePendingTransactions()
{
    publish();
}

// ---------------------------------------------------------------- lifetime

void PendingQueue::enterBusy()
{
    ++m_busy;
}

void PendingQueue::leaveBusy()
{
    if (--m_busy == 0 && m_releaseWhenIdle)
        deleteLater();
}

void PendingQueue::releaseWhenIdle()
{
    setParent(nullptr);
    m_releaseWhenIdle = true;
    if (m_busy == 0)
        deleteLater();
}

// ---------------------------------------------------------------- posting

QCoro::Task<PendingQueue::SyncSummary> PendingQueue::syncPendingTransactions(Presenter presenter)
{
    SyncSummary summary;
    QJsonObject unrecordedSale; // the sale accepted whose sending could not be recorded
    // What came of this run's posts that got no clear answer (none came, a
    // gateway's page, one that could not be read): each way once, in order.
    QStringList came;
    if (!presenter.isShown()) {
        summary.outcome = SyncSummary::Outcome::NotShown;
        co_return summary;
    }
    if (m_isSyncing) {
        summary.outcome = SyncSummary::Outcome::AlreadyRunning;
        co_return summary;
    }
    QPointer<PendingQueue> self(this);
    BusyGuard busy(this);
    m_isSyncing = true;
    Q_EMIT syncingChanged(true);
    qCInfo(lcPending).noquote() << LogSym::Start << "Syncing pending transactions";

    const bool online = co_await m_probe.checkInternetConnection();
    if (!self)
        co_return summary;
    if (!online) {
        if (presenter.offlineTold && presenter.offlineTold())
            qCInfo(lcPending).noquote() << LogSym::Warn << "No internet connection: the pending transactions wait";
        else
            presenter.error(QStringLiteral("No internet connection. Cannot sync."), 5000);
        summary.outcome = SyncSummary::Outcome::Offline;
    } else {
        // A run the program started, where the sales to check stand told, says
        // it is syncing only once it has something to send: a run that finds
        // only sales to check passes without a word.
        const bool quietUntilSending = presenter.offlineTold && presenter.isCheckTold();
        bool syncingTold = false;
        const auto tellSyncing = [&presenter, &syncingTold] {
            if (!std::exchange(syncingTold, true))
                presenter.progress(QStringLiteral("Syncing pending transactions..."), 5000);
        };
        if (!quietUntilSending)
            tellSyncing();
        if (unreadableCount() > 0)
            qCWarning(lcPending).noquote() << LogSym::Warn << unreadableCount()
                                           << "stored pending entries cannot be read; they stay as stored";
        const quint64 refusedBefore = m_refusedWrites;
        // The entries queued when the run starts; later ones wait for the next run.
        QStringList ids;
        for (const Entry &e : std::as_const(m_entries))
            if (e.record)
                ids.append(e.pendingId);

        if (ids.isEmpty()) {
            tellSyncing();
            presenter.success(QStringLiteral("No pending transactions to sync"), 5000);
            summary.outcome = SyncSummary::Outcome::Empty;
        } else {
            for (const QString &id : std::as_const(ids)) {
                if (!presenter.isShown()) {
                    summary.outcome = SyncSummary::Outcome::Stopped;
                    break;
                }
                const std::optional<QJsonObject> current = record(id);
                if (!current || m_inFlight.contains(id) || m_unstored.contains(id)) {
                    ++summary.skipped;
                    continue;
                }
                // It may be on the server already: only the cashier, having
                // checked the records, posts it again. So may a sale with a
                // post noted and never settled.
                if (PendingTransaction::mayBeRecorded(*current) || markedByUnsettledNote(id)) {
                    ++summary.awaitingCheck;
                    continue;
                }
                // Noted before it goes, where every later start reads it: a
                // post whose outcome cannot be recorded then still never goes
                // out again by itself. Not posted without that note.
                if (const std::optional<QString> why = m_prefs.noteSending(kStoreKey, id, m_clock.nowMs())) {
                    summary.outcome = SyncSummary::Outcome::NotRecorded;
                    summary.reason = *why;
                    break;
                }
                tellSyncing();
                setSending(id, true);
                const InvoicePostResult result = co_await m_invoices->postInvoiceToAPI(*current);
                if (!self)
                    co_return summary;
                setSending(id, false);
                if (result.ok) {
                    ++summary.succeeded;
                    if (!settleOwnAccepted(id)) {
                        summary.outcome = SyncSummary::Outcome::StoreFailed;
                        summary.unrecorded = id;
                        unrecordedSale = *current;
                        break;
                    }
                } else {
                    // No answer of the server's own read whole (none came, a
                    // gateway's, one that could not be read): the server may
                    // have booked it. It waits for the cashier's check, like
                    // the sales left alone, and its note stays to say so.
                    if (result.mayHaveBeenRecorded) {
                        ++summary.unanswered;
                        ++summary.awaitingCheck;
                        if (const QString what = whatCame(result); !what.isEmpty() && !came.contains(what))
                            came.append(what);
                    } else {
                        ++summary.failed;
                    }
                    markFailedById(id, failureText(result), result.mayHaveBeenRecorded);
                    // Refused: the server did not book it.
                    if (!result.mayHaveBeenRecorded)
                        m_prefs.settleSending(kStoreKey, id);
                }
                // A fast server may answer quicker than the store writes: the
                // run waits when too many answers are not stored yet.
                if (m_version - m_storedVersion > kMaxUnstoredChanges) {
                    co_await flush();
                    if (!self)
                        co_return summary;
                }
            }
            // A list the store refused is written again with the next change;
            // the sales sent meanwhile are recorded as sent all the same.
            if (summary.outcome != SyncSummary::Outcome::StoreFailed) {
                const bool stored = co_await flush();
                if (!self)
                    co_return summary;
                if (!stored || m_refusedWrites != refusedBefore)
                    qCWarning(lcPending).noquote() << LogSym::Warn
                                                   << "The pending transactions could not be stored; the sales sent "
                                                      "are recorded as sent";
            }
        }
    }

    if (summary.outcome == SyncSummary::Outcome::NotRecorded) {
        qCWarning(lcPending).noquote() << LogSym::Error << "Sync stopped after" << summary.succeeded + summary.failed
                                       << "posts: sendings cannot be recorded:" << summary.reason;
        presenter.error(Sentences::join(QStringLiteral("%1The pending transactions stay queued: this computer cannot "
                                                       "record which of them were sent (%2).")
                                            .arg(summary.succeeded + summary.failed > 0
                                                     ? QStringLiteral("Sync stopped after %1 succeeded, %2 failed. ")
                                                           .arg(summary.succeeded)
                                                           .arg(summary.failed)
                                                     : QStringLiteral("Sync stopped. "),
                                                 summary.reason),
                                        presenter.isCheckTold() ? QString() : awaitingCheck(summary.awaitingCheck)),
                        8000);
    } else if (summary.outcome == SyncSummary::Outcome::StoreFailed) {
        qCWarning(lcPending).noquote() << LogSym::Error << "Sync error: the run stopped after"
                                       << summary.succeeded + summary.failed << "posts";
        // Told wherever the screen is: nothing else says why the run stopped.
        // The sale itself, marked, stands as one to check while it waits.
        if (presenter.notifier)
            presenter.notifier->error(unrecordedText(unrecordedSale, true), 8000,
                                      QString::fromLatin1(PendingPresenter::kSyncWork));
    } else if (summary.outcome == SyncSummary::Outcome::Stopped && (summary.failed > 0 || summary.unanswered > 0)
               && presenter.notifier) {
        // The screen that asked has gone, but what failed meanwhile, or got
        // no answer, is still told.
        const QString failed = summary.failed == 0 ? QString()
                                                   : QStringLiteral(": %1 failed")
                                                         .arg(Counted::of(summary.failed, QStringLiteral("transaction"),
                                                                          QStringLiteral("transactions")));
        const QString told = Sentences::join(QStringLiteral("Sync stopped") + failed, awaitingCheck(summary.unanswered));
        // Nothing known to have failed: the sales to check are a warning.
        if (summary.failed == 0)
            presenter.notifier->warning(told, 8000, QString::fromLatin1(PendingPresenter::kSyncWork));
        else
            presenter.notifier->error(told, summary.unanswered > 0 ? 8000 : 5000,
                                      QString::fromLatin1(PendingPresenter::kSyncWork));
    } else if (summary.outcome == SyncSummary::Outcome::Completed) {
        qCInfo(lcPending).noquote() << LogSym::Ok << "Sync run:" << summary.succeeded << "succeeded,"
                                    << summary.failed << "failed," << summary.skipped << "skipped";
        // Where the place for what stands tells the sales to check, the run
        // tells only what came of its own posts.
        const bool checkTold = presenter.isCheckTold();
        // What this run's own posts left to check is said all the same.
        const QString waiting = awaitingCheck(checkTold ? summary.unanswered : summary.awaitingCheck);
        // Nothing posted, nothing failed: only sales that wait for a check,
        // which the run leaves alone. Nothing went wrong, so nothing is said
        // in red: a run the program started says nothing where they stand
        // told; one the cashier asked for says calmly why nothing went.
        if (summary.succeeded == 0 && summary.failed == 0 && summary.unanswered == 0 && summary.awaitingCheck > 0) {
            if (!checkTold)
                presenter.info(Sentences::join(QStringLiteral("Nothing was synced"), waiting), 8000);
            else if (!presenter.offlineTold)
                presenter.info(QStringLiteral("Nothing was synced: the sales that may already be on the server wait "
                                              "for your check in Pending Transactions."),
                               5000);
        } else {
            QString head;
            if (summary.succeeded == 0 && summary.failed == 0 && summary.awaitingCheck > 0)
                // A post without a clear answer may have reached the server:
                // not "nothing". Said as it came: no answer, a gateway's page
                // or one that could not be read are not the same.
                head = came.isEmpty() ? QStringLiteral("No answer came from the server.") : came.join(u' ');
            else if (summary.failed == 0)
                head = QStringLiteral("Sync completed: %1 succeeded").arg(summary.succeeded);
            else if (summary.succeeded == 0)
                head = QStringLiteral("Sync failed: %1 failed")
                           .arg(Counted::of(summary.failed, QStringLiteral("transaction"), QStringLiteral("transactions")));
            else
                head = QStringLiteral("Sync completed: %1 succeeded, %2 failed").arg(summary.succeeded).arg(summary.failed);
            // Told as a success only when every sale went and none waits for a
            // check (none that this run posted, where the others stand told).
            const bool leftToCheck = checkTold ? summary.unanswered > 0 : summary.awaitingCheck > 0;
            if (summary.failed == 0 && !leftToCheck)
                presenter.success(head, 5000);
            else if (summary.failed == 0)
                // Nothing is known to have failed: what waits is a warning.
                presenter.warning(Sentences::join(head, waiting), 8000);
            else
                presenter.error(Sentences::join(head, waiting), waiting.isEmpty() ? 5000 : 8000);
        }
    }
    m_isSyncing = false;
    Q_EMIT syncingChanged(false);
    co_return summary;
}

QCoro::Task<PendingQueue::RetryResult> PendingQueue::retryPendingTransaction(QJsonObject given,
                                                                            std::function<void(qint64)> onAttempt,
                                                                            bool confirmed)
{
    RetryResult result;
    result.record = given;
    const QString id = PendingTransaction::pendingIdOf(given);
    QPointer<PendingQueue> self(this);
    BusyGuard busy(this);

    const bool online = co_await m_probe.checkInternetConnection();
    if (!self)
        co_return result;
    if (!online) {
        result.outcome = RetryResult::Outcome::Offline;
        co_return result;
    }
    // The stored entry, not the caller's copy: a card or a notification may be
    // older than the queue.
    const std::optional<QJsonObject> stored = record(id);
    if (!stored) {
        result.outcome = RetryResult::Outcome::NotQueued;
        qCInfo(lcPending).noquote() << LogSym::Info << "Retry of" << id << "skipped: no longer queued";
        publish();
        co_return result;
    }
    if (m_inFlight.contains(id) || m_unstored.contains(id)) {
        result.outcome = RetryResult::Outcome::Busy;
        co_return result;
    }
    // A post of it noted and never settled: it may be on the server too.
    markedByUnsettledNote(id);
    const QJsonObject current = record(id).value_or(*stored);
    const bool wasMarked = PendingTransaction::mayBeRecorded(current);
    if (wasMarked && !confirmed) {
        result.outcome = RetryResult::Outcome::MayBeRecorded;
        result.record = current;
        co_return result;
    }

    // Noted before it goes, as a run notes its posts; not posted without it.
    if (const std::optional<QString> why = m_prefs.noteSending(kStoreKey, id, m_clock.nowMs())) {
        result.outcome = RetryResult::Outcome::NotRecorded;
        result.error = QStringLiteral("The sale was not sent: this computer cannot record that it was (%1). It stays "
                                      "queued.")
                           .arg(*why);
        co_return result;
    }

    QJsonObject attempt = current;
    attempt.insert(kState, QString::fromLatin1(PendingTransaction::kPending));
    attempt.insert(kError, QJsonValue::Null);
    attempt.insert(kRetryCount, PendingTransaction::retryCount(attempt) + 1);
    attempt.insert(kLastSyncAttempt, m_clock.nowMs());
    result.attempt = PendingTransaction::retryCount(attempt);
    if (onAttempt)
        onAttempt(result.attempt);

    setSending(id, true);
    const InvoicePostResult posted = co_await m_invoices->postInvoiceToAPI(attempt);
    if (!self)
        co_return result;
    setSending(id, false);

    if (posted.ok) {
        result.recorded = settleOwnAccepted(id);
        co_await flush(); // a refused write is retried with the next change; the sale stays accepted
        if (!self)
            co_return result;
        result.outcome = RetryResult::Outcome::Accepted;
        result.record = posted.record;
        qCInfo(lcPending).noquote() << LogSym::Ok << "Retried transaction" << id << "posted";
        co_return result;
    }
    result.outcome = RetryResult::Outcome::Failed;
    result.error = failureText(posted);
    result.unanswered = posted.mayHaveBeenRecorded;
    attempt.insert(kState, QString::fromLatin1(PendingTransaction::kFailed));
    attempt.insert(kError, result.error);
    attempt.insert(kLastSyncAttempt, m_clock.nowMs());
    // Once it may be on the server, it stays so: a refusal of a later post
    // does not say it is not, and its note stays to say so.
    if (posted.mayHaveBeenRecorded || wasMarked)
        attempt.insert(kMayBeRecorded, true);
    else
        m_prefs.settleSending(kStoreKey, id); // refused: the server did not book it
    result.record = attempt;
    co_await updateTransactionInPrefs(attempt);
    if (!self)
        co_return result;
    qCWarning(lcPending).noquote() << LogSym::Error << "Retry of" << id << "failed:" << result.error;
    co_return result;
}
