#pragma once

#include "core/platform/Notifier.h"

#include <QFuture>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <qcorotask.h>

class ApiClient;
class Clock;
class InternetProbe;
class InvoiceService;
class PreferenceStore;
class SalesBeingPosted;

// Where the run reports, and whether the screen that asked is still shown
// (a run stops walking once it is not, and then reports nothing).
struct PendingPresenter
{
    // The steps and the outcome of one sync run share one toast.
    static constexpr const char *kSyncWork = "pending-sync";

    Notifier *notifier = nullptr;
    std::function<bool()> shown;
    // For a run the program started by itself (at start, when the line
    // returns): whether the till has told already, in a notice of its own,
    // that it works offline. A server found unreachable is then only logged.
    std::function<bool()> offlineTold;
    // Whether the window's place for what stands tells the sales that wait
    // for a check, for as long as they wait (SaleStanding): the run then
    // leaves them out of its own words, which pass.
    std::function<bool()> checkTold;

    bool isShown() const { return !shown || shown(); }
    bool isCheckTold() const { return checkTold && checkTold(); }
    // Said of the sync run (kSyncWork).
    void progress(const QString &message, int durationMs) const;
    void success(const QString &message, int durationMs) const;
    void error(const QString &message, int durationMs) const;
    void info(const QString &message, int durationMs) const;
    void warning(const QString &message, int durationMs) const;
};

struct PendingSyncSummary
{
    enum class Outcome {
        AlreadyRunning, // another run was in progress: nothing was done
        NotShown,       // asked by a screen that is gone
        Offline,        // the probe found no connection: nothing changed
        Empty,          // nothing to post
        Completed,      // every entry of the run was posted or marked failed
        Stopped,        // the screen went away during the walk
        StoreFailed,    // a sale was accepted but its sending could not be recorded: the run stopped (`unrecorded`)
        NotRecorded,    // a sale's post could not be noted on this computer: no (further) sale was posted
    };
    Outcome outcome = Outcome::Completed;
    int succeeded = 0;
    int failed = 0;
    int skipped = 0; // deleted, accepted or in flight elsewhere meanwhile
    // They may already be on the server (PendingTransaction::mayBeRecorded)
    // and wait for the cashier to check: left alone by the run, or posted by
    // it without an answer (`unanswered`). Neither counts as failed.
    int awaitingCheck = 0;
    int unanswered = 0;
    QString reason;  // why a post could not be noted (NotRecorded)
    QString unrecorded; // the pendingId of the sale accepted whose sending could not be recorded (StoreFailed)

    // The run posted everything it tried and nothing failed.
    bool isCleanSuccess() const
    {
        return (outcome == Outcome::Completed || outcome == Outcome::Empty) && failed == 0;
    }
};

struct PendingRetryResult
{
    enum class Outcome {
        Offline,   // nothing changed
        NotQueued, // the sale has left the queue meanwhile: not posted again
        Busy,      // its post is in flight already: not posted a second time
        Accepted,  // posted; `record` carries the fiscal data
        Failed,    // marked failed with `error`
        NotRecorded, // not posted: its post could not be noted on this computer (`error` says why)
        MayBeRecorded, // not posted: it may already be on the server, and the retry was not confirmed
    };
    Outcome outcome = Outcome::Offline;
    QJsonObject record; // the record as attempted (state, error, counts)
    QString error;
    qint64 attempt = 0; // retry_count of this attempt
    // Accepted, but its sending could not be recorded on this computer: it
    // stays queued, marked as on the server, until the cashier acts on it.
    bool recorded = true;
    // Failed without an answer: the server may have booked this very post.
    bool unanswered = false;
};

// The offline queue of sales that still have to reach the server, and the one
// writer of the stored list `pendingTransactions`: queuing, the synchronisation
// run, manual retries, removals, failure marks and print counts all go through
// it, one change at a time on the event loop.
//
// It keeps the stored list in memory, which is the truth, and writes the whole
// list behind every change (on a worker, one write at a time, the newest state
// each time), so a change never starts from a stale read:
// - a run posts one entry at a time and, when its post settles, removes or
//   marks that one entry in the list as it is then (a sale queued, deleted or
//   retried meanwhile is never undone by the run);
// - an entry whose post is in flight (run or manual retry) is not posted a
//   second time until that post has settled;
// - each post of a sale is noted beside the kept copies before it goes out
//   (PreferenceStore::noteSending, written whole and synced); a sale whose
//   note cannot be written is not posted: it stays queued and the run or the
//   retry says why. The note is settled by the answer: it goes with the sale
//   accepted, and after a refusal; it stays after a lost answer and where the
//   sending of an accepted sale could not be recorded;
// - an entry the server accepted leaves the list at once, before anything else
//   can read it, even when the store then refuses the write (the write is
//   retried with the next change): its sending is recorded first where every
//   later start reads it (PreferenceStore::recordSent), so that neither the
//   store nor the kept copies ever bring it back, and the run goes on; where
//   its sending cannot be recorded, it stays, marked as on the server, and
//   the run says so, naming it, and sends nothing more;
// - a sale that may already be on the server (a post of it got no answer of
//   the server's own read whole, or its note was found unsettled, at a start
//   or by a later run) is marked so in its stored entry, and its note keeps
//   that mark through every start where the store cannot be written: runs
//   leave it alone and count it, and only a retry the cashier confirmed posts
//   it again;
// - queuing a sale and deleting one complete only once the store holds the
//   change; when it refuses, the change is undone and reported;
// - a sale is posted (by a run or a retry) only once the store holds it.
//
// Stored texts that are not JSON objects are kept as they are: never posted,
// never matched, never shown.
class PendingQueue : public QObject
{
    Q_OBJECT
public:
    using Presenter = PendingPresenter;
    using SyncSummary = PendingSyncSummary;
    using RetryResult = PendingRetryResult;

    PendingQueue(PreferenceStore &prefs, ApiClient &api, InternetProbe &probe, Clock &clock,
                 QObject *parent = nullptr);
    ~PendingQueue() override;

    InvoiceService &invoices() { return *m_invoices; }
    // The checkout's sales being posted, whose stored copies among the held
    // sales their answers settle.
    SalesBeingPosted &salesBeingPosted() { return *m_salesBeingPosted; }

    // ---- what the screens show
    // The queued sales that can be read, in queue order, in their shown form
    // (PendingTransaction::normalised), as JSON texts.
    QStringList pendingTransactions() const;
    QList<QJsonObject> records() const;
    int count() const { return m_readable; }
    int failedCount() const;
    int unreadableCount() const { return static_cast<int>(m_entries.size()) - m_readable; }
    bool contains(const QString &pendingId) const { return indexOf(pendingId) >= 0; }
    std::optional<QJsonObject> record(const QString &pendingId) const;
    bool isSyncing() const { return m_isSyncing; }
    bool isInFlight(const QString &pendingId) const { return m_inFlight.contains(pendingId); }
    // No run, retry, post or write of this queue is under way.
    bool isIdle() const { return m_busy == 0; }
    // The last write of the list was refused; the next change tries again.
    bool storeLags() const { return m_dirty || m_storedVersion != m_version; }

    // ---- changes
    // Reads the stored list again (start-up) and publishes it. While work is
    // under way, or a write is still owed to the store, memory stays the truth.
    void loadPendingTransactions();
    // A new sale identity: the clock's epoch milliseconds, moved on when that
    // would repeat an id already handed out or queued.
    QString newPendingId();
    static constexpr const char *kSaveFailed = "The sale could not be saved on this computer";

    // Queues a finished sale: sets `state` "pending", `timestamp` now and
    // `error` null (a sale marked as maybe on the server keeps its reason) and
    // stores it at the end; answers the record as queued once
    // the store holds it. Nothing (and the queue unchanged) when the store
    // refuses.
    QCoro::Task<std::optional<QJsonObject>> saveToPendingTransactions(QJsonObject record);
    // Posts every queued sale, oldest first, one at a time. One run at a time:
    // a second request while one runs returns AlreadyRunning at once.
    QCoro::Task<SyncSummary> syncPendingTransactions(Presenter presenter = {});
    // Posts one queued sale again by hand. The attempt starts from the stored
    // entry, raises its retry_count and stamps last_sync_attempt;
    // `onAttempt(retryCount)` runs just before the post. A sale that may
    // already be on the server is posted only when `confirmed` (the cashier
    // has checked the records), else MayBeRecorded comes back.
    QCoro::Task<RetryResult> retryPendingTransaction(QJsonObject record, std::function<void(qint64)> onAttempt = {},
                                                     bool confirmed = false);
    // Drops every entry with this id. False, and nothing dropped, when the
    // store refuses.
    QCoro::Task<bool> removePendingTransaction(QString pendingId);
    // Writes the queue's own keys of the record (state, error, retry_count,
    // last_sync_attempt, print_count) over the stored entry with the same id;
    // a sale no longer queued is left alone. False when the store refuses.
    QCoro::Task<bool> updateTransactionInPrefs(QJsonObject record);
    // One more receipt printed for a queued sale (nothing when it has left).
    QCoro::Task<bool> incrementPrintCount(QString pendingId);
    // Completes once the store holds every change made so far; false when a
    // write was refused.
    QCoro::Task<bool> flush();
    // Publishes the list again.
    void updatePendingTransactions();
    // A post made elsewhere (the checkout) was accepted: any queued entry with
    // that id leaves the queue.
    void acceptPosted(const QString &pendingId);

    // "Sale for <customer, total, queued time>: the server accepted it, but
    // this computer could not record that it was sent[, so the sync stopped].
    // It waits in Pending Transactions …": what is said of such a sale.
    static QString unrecordedText(const QJsonObject &sale, bool runStopped);

    // For an owner that goes away while posts may be in flight: the queue
    // deletes itself once idle, so that their results are still recorded.
    void releaseWhenIdle();

Q_SIGNALS:
    // The shown list changed (any change of the queue).
    void pendingTransactionsChanged(const QStringList &list);
    // Row-wise changes of the shown list, for list models.
    void entryInserted(int row, const QJsonObject &record);
    void entryRemoved(int row);
    void entryChanged(int row, const QJsonObject &record);
    void entriesReset();
    void syncingChanged(bool syncing);
    // A post of this queued sale went out (isInFlight), or settled; what came
    // of it changes the entry after this says it settled.
    void sendingChanged(const QString &pendingId, bool sending);
    // The store holds the list as it was at `version` (ok), or refused it.
    void storeWritten(quint64 version, bool ok);

private:
    struct Entry
    {
        QString text;                      // as stored
        std::optional<QJsonObject> record; // nothing when the text is not a JSON object
        QString pendingId;
        mutable std::optional<QString> shownText;
    };
    class BusyGuard;

    static Entry makeEntry(QString text);
    void readStore();
    // The list changed: the store is brought up to date behind it.
    quint64 changed();
    QCoro::Task<> writeBehind();
    QCoro::Task<bool> flushed(quint64 version);
    int indexOf(const QString &pendingId) const;
    int rowOf(int index) const;
    void publish();
    void replaceEntry(int index, const QJsonObject &record);
    void setSending(const QString &pendingId, bool sending);
    // After an accepted post: drops the entry (never rolled back).
    void acceptById(const QString &pendingId);
    // Records that a queued sale was sent, before it leaves the queue.
    bool recordSent(const QString &pendingId);
    // An accepted post: the sale's sending is recorded and it leaves the
    // queue. False when its sending could not be recorded.
    bool settleAccepted(const QString &pendingId);
    // An accepted post of this queue's own: as settleAccepted, and its note
    // goes with it; where its sending could not be recorded, it stays
    // queued, marked as on the server, and so does its note (false).
    bool settleOwnAccepted(const QString &pendingId);
    // After a failed post of a run: marks the entry as it is now.
    void markFailedById(const QString &pendingId, const QString &error, bool mayBeRecorded);
    // Marks the entry as one that may be on the server (`reason` as its error).
    void markMayBeRecordedById(const QString &pendingId, const QString &reason, qint64 sinceMs);
    // A post of the sale was noted and never settled (not one in flight
    // here): it may be on the server. Marks it so, when it is not yet; true
    // when such a note stands.
    bool markedByUnsettledNote(const QString &pendingId);
    // After reading the store: the sales with an unsettled note are marked;
    // the notes of sales no longer queued go.
    bool applySendingNotes();
    void enterBusy();
    void leaveBusy();

    PreferenceStore &m_prefs;
    InternetProbe &m_probe;
    Clock &m_clock;
    InvoiceService *m_invoices;
    SalesBeingPosted *m_salesBeingPosted;

    QList<Entry> m_entries; // the stored list, as it is or is about to be written
    int m_readable = 0;
    quint64 m_version = 0;        // of m_entries; each change adds one
    quint64 m_storedVersion = 0;  // what the store holds
    bool m_writing = false;
    // The write under way: settles once, with whether the store took it.
    // Waiters wait for this, never for storeWritten, which fires again.
    QFuture<bool> m_writeDone;
    quint64 m_writeVersion = 0;
    bool m_dirty = false;         // the last write was refused
    quint64 m_refusedWrites = 0;
    QSet<QString> m_inFlight;
    // Queued sales whose first write is not confirmed yet: never posted, for
    // the store may still refuse them and the checkout then keeps the cart.
    QSet<QString> m_unstored;
    bool m_isSyncing = false;
    int m_busy = 0;
    bool m_releaseWhenIdle = false;
    qint64 m_lastIssuedId = 0;
};
