#pragma once

#include "core/platform/StandingBoard.h"

#include <QList>
#include <QString>
#include <QStringList>

class PreferenceStore;
struct KeptValue;

// What stands until the cashier closes it, because nothing the program can
// read tells when it stops being true: above all what came of the writes to
// the server (a payment, a claim, a transfer) that were not told at once to
// the one who made them, and those whose answer was lost or could not be
// read, each of which may have been recorded and stands, naming what was
// written, until the cashier has checked. However many screens closed
// meanwhile, nothing else takes one away.
//
// Such an outcome belongs to the person who made the write, like the sale it
// may have booked: it is kept in the store under that user (keepIn), as
// safely as a queued sale (a kept value: each notice also in a file of its
// own), shown while that user is signed in (setUser), again after a restart
// and after a sign-out and sign-in, and never to another user nor while
// nobody is signed in. A notice that could not be kept says so in its own
// words. What concerns the till itself (addForTill: its store was found
// damaged) is shown to whoever is there.
//
// The writes under way are noted here too, from the moment they are sent
// until what came of them is told (beginWrite, settleWrite): signing out asks
// about the signed-in user's, and a note that a start finds (the program
// ended before the answer came) stands for its maker as a write that may
// have been recorded.
class ClosableNotices final : public StandingSource
{
    Q_OBJECT
public:
    using StandingSource::StandingSource;

    // The stored value that keeps every user's notices, as the store keeps
    // its sales: an entry per notice, each in a file of its own too.
    static constexpr const char *kStoreKey = "notices_until_closed";
    static KeptValue keptValue();

    // Where the notices are kept; without a store they live in memory. Reads
    // what the store holds: the notices of every user, and the writes a
    // program that ended left under way.
    void keepIn(PreferenceStore *store);
    // Who is signed in now (empty: nobody): whose notices are shown.
    void setUser(const QString &userKey);
    QString user() const { return m_user; }

    // Adds one for `maker`, the user signed in when the write started (empty:
    // nobody was, and it concerns the till), whoever is signed in when its
    // answer comes. The same words again are another one (another write).
    // False when it could not be kept (it stands until the program closes,
    // saying so).
    bool addFor(const QString &maker, const QString &text, StandingItem::Tone tone = StandingItem::Tone::Warning);
    // Adds one for the user signed in now.
    bool add(const QString &text, StandingItem::Tone tone = StandingItem::Tone::Warning) { return addFor(m_user, text, tone); }
    // Adds one that concerns the till, whoever is signed in.
    void addForTill(const QString &text, StandingItem::Tone tone = StandingItem::Tone::Warning);
    // The texts shown now.
    QStringList texts() const;

    // A write of `maker` named `what` is sent now: noted until settled. Its id.
    QString beginWrite(const QString &maker, const QString &what);
    // Told at once where its maker looks: its note goes.
    void settleWrite(const QString &id);
    // Its outcome stands for its maker in its note's place: false when it
    // could not be kept.
    bool settleWrite(const QString &id, const QString &text, StandingItem::Tone tone);
    // What `maker`'s writes still under way are, in the order sent.
    QStringList underWay(const QString &maker) const;

    QList<StandingItem> standingItems() const override;
    void close(const QString &key) override;

    // What a notice that could not be kept adds to its words.
    static QString notKeptText();
    // How a write that a program left under way stands at the next start.
    static QString interruptedText(const QString &what);

Q_SIGNALS:
    // A write began or was settled: underWay() changed.
    void underWayChanged();

private:
    struct Entry
    {
        QString id;
        QString maker; // empty: the till's
        QString text;  // a write under way: what it is
        StandingItem::Tone tone = StandingItem::Tone::Warning;
        bool underWay = false; // sent in this run, not settled yet
        bool kept = true;      // the store holds it
    };
    static QString newId();
    void readStored();
    bool store();
    qsizetype indexOf(const QString &id) const;

    PreferenceStore *m_store = nullptr;
    QString m_user;
    // Every user's, in the order they came, and the till's.
    QList<Entry> m_entries;
};
