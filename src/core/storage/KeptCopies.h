#pragma once

#include <QChar>
#include <QHash>
#include <QSet>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <limits>
#include <optional>
#include <utility>

// A stored value whose entries must outlive damage to the preference store
// (held and queued sales): besides the store's row, each entry is kept in a
// file of its own, which salvage reads back when the row is lost.
struct KeptValue
{
    enum class Form {
        StringList,   // a string list; its entries are the strings
        JsonListText, // a text holding a JSON list; its entries are the list's members
    };
    QString key;
    Form form = Form::StringList;
    // What names an entry's sale through the rewrites of its entry (a queued
    // sale's id); empty when an entry is never rewritten and stands for itself.
    std::function<QString(const QJsonObject &)> identity;
    // How the user is told of an entry's sale ("the queued sale of …").
    std::function<QString(const QJsonObject &)> describe;
    // The id an entry's sale is posted under (its pendingId); empty when it
    // has none. A sale posted under it never comes back.
    std::function<QString(const QJsonObject &)> saleId;
    // What an entry is, for a sale no trusted source names ("held sale").
    QString noun = QStringLiteral("sale");
    // Whether its entries are sales, counted as held or queued sales where
    // the user is told what came back (a notice kept for a user is not).
    bool sales = true;
};

// A kept value's row as the store holds it.
struct KeptRow
{
    bool readable = true; // false: the store could not read it
    bool found = false;
    QChar type;
    QString text;
};

// The files of the kept values, `<store>.kept/<key>/<order>-<digest>.json`.
// A copy is written once, complete or not at all, before the store's row
// holds its entry; the order is that of keeping. A copy is trusted only when
// its content has the digest its name gives.
//
// A copy goes only once its sale left through a write of the program, and
// that leaving is written first to `<store>.kept/<key>.left` (the sale's
// identity and the last order its copies had then), which every start reads:
// a copy or a row entry of a sale that left is never brought back, even when
// the store loses its last writes or the copy could not be removed.
// A sale posted under its id is noted there too, once, as `$<id>` (the
// checkout's sales pass through the held sales while they are posted): none of
// its entries or copies ever comes back, whatever its other writes did. A
// note is dropped once nothing can bring its sale back: no copy of it is left
// and the store's removal of it is in the store's file, not only in its log;
// that is checked whenever the notes pass a few kilobytes, so that they stay
// small whatever the till's uptime.
// A copy that could not be removed is also named in `<store>.kept/<key>.gone`
// (never read back; its removal is tried again). `<store>.kept/<key>.order`
// keeps the order in which the value last held its entries. Copies found
// changed are moved to `<store>.kept/<key>.untrusted/` (where it cannot be
// made, renamed `<name>.untrusted` in place), never deleted.
// One writer per key at a time; the object itself never changes, so workers
// may use copies of it.
class KeptCopies
{
public:
    // A sale that left for good (posted): no copy of it ever comes back.
    static constexpr qint64 kForever = std::numeric_limits<qint64>::max();

    KeptCopies() = default;
    KeptCopies(const QString &storeFile, QList<KeptValue> values);

    const QList<KeptValue> &values() const { return m_values; }
    const KeptValue *find(const QString &key) const;
    QString folder() const { return m_folder; }

    // The entries of a stored value (its type letter and text) read in the
    // key's form; nothing when the value has another form.
    static std::optional<QStringList> entriesOf(const KeptValue &value, QChar type, const QString &text);
    // The stored value (type letter and text) holding these entries.
    static std::pair<QChar, QString> storedForm(const KeptValue &value, const QStringList &entries);
    // What names an entry's sale: its identity, or its digest when it has none.
    static QString identityOf(const KeptValue &value, const QString &entry);

    // Writes a copy of each entry that has none. False when one could not be written.
    bool keep(const KeptValue &value, const QStringList &entries) const;
    // Records the leaving of every sale whose copies these entries no longer
    // hold; nothing when none left, the lines written otherwise (to undo them
    // when the write that removes the sales is refused). Nothing written and
    // nullopt when they could not be recorded.
    std::optional<QStringList> recordLeaving(const KeptValue &value, const QStringList &entries) const;
    // Records that the sale posted under this id left for good.
    bool recordSent(const KeptValue &value, const QString &saleId) const;
    void undoLeaving(const KeptValue &value, const QStringList &lines) const;
    // The notes of sendings under way (`<store>.kept/<key>.<saleId>.sending`):
    // a sale's note is written whole, and synced, before each post of it, and
    // goes only once the answer is settled, so that a note found afterwards
    // names a sale whose post may have reached the server. Written by the
    // event loop only.
    // Nothing when noted; else why it could not be, as it follows "this
    // computer cannot record that it was sent": "its disk is full", else
    // "the folder <path> cannot be written".
    std::optional<QString> noteSending(const QString &key, const QString &saleId, qint64 atMs) const;
    // The note goes; false when it is still there.
    bool settleSending(const QString &key, const QString &saleId) const;
    bool sendingNoted(const QString &key, const QString &saleId) const;
    // The notes found, by sale: when each post was made (0 when not readable).
    QHash<QString, qint64> sendings(const QString &key) const;
    // Forgets the leavings recorded for sales of which no copy is left: the
    // store holds their leaving on its own once its log is in its file.
    void forgetSettledLeavings(const KeptValue &value) const;
    // Whether the notes of leavings have grown enough to be worth forgetting
    // the settled ones.
    bool leavingsWantForgetting(const KeptValue &value) const;
    // The ids of the sales of which a copy (trusted or not) is left.
    QSet<QString> salesHeld(const KeptValue &value) const;

    // Removes every copy of an entry that is not among these (and tries again
    // those whose removal failed before). False when one could not be removed
    // nor named as gone.
    bool keepOnly(const KeptValue &value, const QStringList &entries) const;
    // The trusted kept entries, in their order.
    QStringList entries(const KeptValue &value) const;
    // Whether copies of this value have ever been kept (its folder exists):
    // a store written before copies were kept has none.
    bool keepsCopies(const KeptValue &value) const;

    // What a kept value holds, from its row, its copies and the recorded
    // leavings; `sent` names sales posted that the store itself recorded
    // (where their leaving could not be noted in the folder).
    //
    // A row that reads whole keeps every sale it holds: an entry whose copy is
    // missing keeps its sale (its copy is written again), an entry whose copy
    // holds another version of its sale takes that version (the row's is
    // older or changed), a sale whose leaving was recorded is left out, and a
    // trusted copy of a sale the row lacks brings that sale back.
    // A row reads whole when it reads in the key's form and does not both hold
    // an entry no copy stands for and lack a sale a copy holds: that pair is
    // damage inside the row (an entry changed beyond recognition), and then,
    // as for a missing or unreadable row, the trusted copies give the value.
    struct Settled
    {
        QStringList entries;
        bool asStored = false;     // nothing to tell the row by (no copy, no leaving): it stays as stored
        bool whole = false;        // the row was found and reads whole
        bool damaged = false;      // the row was found (or not readable) and does not read whole
        int fromCopies = 0;        // entries taken from copies rather than the row
        QStringList broughtBack;   // the sales a whole row lacked, brought back from their copies
        QStringList replaced;      // the sales a whole row held in another version than their copies
        // The changed copies whose sale no trusted source holds (their file
        // names): nothing trusted says what they held, so they are named by
        // where they lie.
        QStringList lost;
        int leftDropped = 0;       // entries of the row whose sale had left
        QStringList untrusted;     // the names of the changed copies
    };
    Settled settle(const KeptValue &value, const KeptRow &row, const QSet<QString> &sent = {}) const;
    // Where a changed copy lies before it is moved, and where it is moved to.
    QString pathOf(const KeptValue &value, const QString &name) const;
    QString asideOf(const KeptValue &value, const QString &name) const;
    // Moves changed copies out of the way, so that they are neither read nor
    // told again: to asideOf, or, where that folder cannot take them, beside
    // themselves under a name that no copy has. Where each lies afterwards.
    QHash<QString, QString> setAside(const KeptValue &value, const QStringList &names) const;
    // How the sale of a lost copy is told: by the place its file lies (`at`).
    QString lostSale(const KeptValue &value, const QString &name, const QString &at) const;

private:
    struct Copy;
    QList<Copy> copies(const KeptValue &value) const;
    QHash<QString, qint64> leavings(const KeptValue &value) const;
    qint64 lastOrder(const KeptValue &value) const;
    QString folderOf(const KeptValue &value) const;
    QString goneFileOf(const KeptValue &value) const;
    QString orderFileOf(const KeptValue &value) const;
    QString leftFileOf(const KeptValue &value) const;
    QString sendingFileOf(const QString &key, const QString &saleId) const;
    QStringList goneNames(const KeptValue &value) const;
    bool setGoneNames(const KeptValue &value, const QStringList &names) const;
    bool appendLeavings(const KeptValue &value, const QStringList &lines) const;

    QString m_folder;
    QList<KeptValue> m_values;
};
