#pragma once

#include "core/pos/HeldTransaction.h"
#include "core/pos/SalesBeingPosted.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class Clock;
class Notifier;
class PosState;
class PreferenceStore;

// The held sales of the selling screen and their store `held_transactions`:
// holding the cart, parking a sale whose post failed, loading one back into
// the cart and clearing them all. The list itself lives in PosState, whose
// stock accounting counts the held lines as taken.
//
// A stored entry that cannot be read is skipped (and logged) without hiding
// the others, and every later save writes it back unchanged; a stored text
// that is not a JSON list at all is moved aside to `held_transactions_unreadable`
// before the first save replaces it.
class HeldSales : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kStoreKey = "held_transactions";
    static constexpr const char *kUnreadableKey = "held_transactions_unreadable";

    // `defaultCustomer` gives the company's default customer name at the
    // moment of a save. `posting` is the program's record of the sales being
    // posted (PendingQueue::salesBeingPosted()); without one these held sales
    // keep their own.
    HeldSales(PosState &state, PreferenceStore &prefs, Clock &clock, Notifier *notifier,
              std::function<QString()> defaultCustomer, SalesBeingPosted *posting = nullptr, QObject *parent = nullptr);
    ~HeldSales() override;

    // Start-up: the stored held sales replace the state's list; a stored
    // customer name becomes the first record of `customers` with that
    // `customer_name`, else a record holding only the name. A sale whose post
    // is still under way is left out (SalesBeingPosted). Answers how many
    // were restored; nothing changes when nothing is stored.
    int loadHeldTransactionsFromPrefs(const QList<QJsonObject> &customers);
    // Writes every held sale (and the entries that could not be read). False
    // when the store refuses; the stored value then stays as it was.
    bool saveHeldTransactionsToPrefs();

    static constexpr const char *kClosedDuringPost =
        "The program closed while this sale was being posted. It may have been recorded: check the sales records "
        "before retrying.";
    static constexpr const char *kHoldFailed = "The sale could not be held: it could not be saved on this computer.";
    static constexpr const char *kRemoveFailed =
        "The sale could not be removed from Held sales: it could not be saved on this computer.";
    static constexpr const char *kLoadFailed =
        "The sale could not be loaded: the held sales could not be saved on this computer. It is still held.";

    // "Hold": the cart becomes a held sale, keeping its stock and its pending
    // id; a sale back from the held sales that may be on the server stays
    // the sale it was there: marked, with its reason and the time of the
    // sale. False, with "Your cart is empty!", when there is nothing to hold;
    // false, with the cart kept, when the cart is locked by a checkout or the
    // store refuses the write.
    bool holdTransaction(const QJsonObject &customer, bool isHeldCreditSale);
    // Parks the cart after a failed post, with the cleaned error; the cart is
    // emptied (its stock stays taken). False when the store refused the write
    // (the sale is then held in memory only).
    bool saveCurrentCartToHeldTransactions(const QString &message, double total, const QJsonObject &customer,
                                           bool isCreditSale, const QString &pendingId = {},
                                           const QJsonObject &checkoutData = {});
    // Parks a sale whose post failed, built from the posted lines; a record
    // of the post in progress (below) with its id is replaced by it. The cart
    // is not touched.
    bool parkSale(HeldTransaction sale);

    // Before a post starts: the sale is written to the store among the held
    // sales, with kClosedDuringPost, so that a close or crash before the
    // answer finds it there at the next start. Not shown while it is posted.
    // False when the store refuses (the sale must not be posted then).
    bool recordPostStarting(HeldTransaction sale);
    // The post settled and the sale went elsewhere (posted or queued): its
    // record leaves the store. A `posted` sale is first recorded as sent, so
    // that it never comes back whatever becomes of that write. False when
    // nothing recorded that it left (the store refused, and a posted sale's
    // sending could not be recorded either).
    bool recordPostSettled(const QString &pendingId, bool posted = false);
    bool isPosting(const QString &pendingId) const;
    SalesBeingPosted *salesBeingPosted() const { return m_posting.data(); }
    // A post settled elsewhere (its screen closed or its cashier signed out):
    // every held sale with the id leaves, the refused sale `parked` (when
    // given) joins them, the stock is recounted and the list is written.
    // False when the store refused or these held sales are closed.
    bool settle(const QString &pendingId, std::optional<HeldTransaction> parked);

    // Sign-out: the screen's list is forgotten, so these held sales write no
    // more (the store keeps what it holds) and settle no other screen's post.
    void close();
    bool isOpen() const { return !m_closed; }
    // Loads the held sale at `position` into the cart and answers it (its
    // customer, credit flag and discount are the screen's to take over). The
    // store is written first: when it refuses, the sale stays held, the cart
    // stays as it was, kLoadFailed is told and nothing comes back.
    std::optional<HeldTransaction> loadHeldTransaction(int position);
    // A held sale that may be on the server, found there by the cashier,
    // leaves the held sales without loading it into the cart: no stock comes
    // back (the server's figure holds it) and stockOutOfDate() is told. The
    // store is written first: when it refuses, nothing changes and false
    // comes back.
    bool removeRecordedSale(int position);
    // Gives the stock of every held line back and empties the list; a sale
    // that may be on the server already gives nothing back and tells
    // stockOutOfDate() instead. The store is written first: when it refuses,
    // nothing changes and false comes back.
    bool clearAllHeldTransactions(QString *error = nullptr);

    int unreadableCount() const { return static_cast<int>(m_unreadable.size()); }
    // The last write of the list was refused: the sales held since are kept
    // only until the program closes (or the next write goes through).
    bool storeLags() const { return m_storeLags; }

    // The saved form of one held sale (timestamp `now` when it has none).
    static QJsonObject savedForm(const HeldTransaction &held, const QString &defaultCustomer, qint64 now);
    // Whether a stored entry can be read as a held sale: an object whose
    // `items`, when present, is a list of objects.
    static bool isReadable(const QJsonValue &entry);

Q_SIGNALS:
    // The shelf's figures may be wrong until the next catalogue load (a sale
    // that may be on the server was cleared without giving stock back).
    void stockOutOfDate();
    void storeLagChanged();

private:
    void ensureLoaded();
    // `position` in the list shown, as it stands once the stored sales are read.
    int loadedPosition(int position);
    // The held sales without the one at `position`.
    QList<HeldTransaction> without(int position) const;
    QJsonArray savedList(const QList<HeldTransaction> &held) const;
    bool write(const QJsonArray &list);
    void notifySuccess(const QString &message, int durationMs);
    void notifyError(const QString &message, int durationMs);

    PosState &m_state;
    PreferenceStore &m_prefs;
    Clock &m_clock;
    Notifier *m_notifier;
    std::function<QString()> m_defaultCustomer;
    QJsonArray m_unreadable;         // stored entries that could not be read
    std::optional<QString> m_unparsable; // a stored text that was no JSON list
    bool m_loaded = false;               // the store has been read
    // The held sale last loaded into the cart, without its lines: held
    // again while the cart still is that sale, it keeps what it was.
    std::optional<HeldTransaction> m_inCart;
    std::unique_ptr<SalesBeingPosted> m_ownPosting;
    QPointer<SalesBeingPosted> m_posting; // sales whose post is under way
    bool m_closed = false;
    bool m_storeLags = false;
};
