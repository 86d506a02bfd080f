#pragma once

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>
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
};

// The files of the kept values, `<store>.kept/<key>/<order>-<digest>.json`.
// A copy is written once, complete or not at all, before the store's row
// holds its entry, and removed once the row no longer does; so the copies
// hold at least what the row holds. The order is that of first keeping.
// A copy that could not be removed is named in `<store>.kept/<key>.gone`:
// it counts as removed (never read back) and its removal is tried again.
// `<store>.kept/<key>.order` keeps the order in which the value last held its
// entries, so that a copy written again later is read back in its place.
// One writer per key at a time; the object itself never changes, so workers
// may use copies of it.
class KeptCopies
{
public:
    KeptCopies() = default;
    KeptCopies(const QString &storeFile, QList<KeptValue> values);

    const QList<KeptValue> &values() const { return m_values; }
    const KeptValue *find(const QString &key) const;

    // The entries of a stored value (its type letter and text) read in the
    // key's form; nothing when the value has another form.
    static std::optional<QStringList> entriesOf(const KeptValue &value, QChar type, const QString &text);
    // The stored value (type letter and text) holding these entries.
    static std::pair<QChar, QString> storedForm(const KeptValue &value, const QStringList &entries);

    // Writes a copy of each entry that has none. False when one could not be written.
    bool keep(const KeptValue &value, const QStringList &entries) const;
    // Removes every copy of an entry that is not among these (and tries again
    // those whose removal failed before). False when one could not be removed
    // nor named as gone.
    bool keepOnly(const KeptValue &value, const QStringList &entries) const;
    // The kept entries, in their order; a copy that cannot be read is skipped.
    QStringList entries(const KeptValue &value) const;
    // Whether copies of this value have ever been kept (its folder exists):
    // a store written before copies were kept has none.
    bool keepsCopies(const KeptValue &value) const;
    // Whether a stored value (type letter and text) holds all it should: false
    // when copies are kept and the value does not read in the key's form, or
    // holds an entry without a copy (an entry is never stored before its copy,
    // so such an entry is one that damage changed). Copies of entries it no
    // longer holds are no sign of damage: a write cut short leaves them.
    bool readsWhole(const KeptValue &value, QChar type, const QString &text) const;

private:
    QString folderOf(const KeptValue &value) const;
    QString goneFileOf(const KeptValue &value) const;
    QString orderFileOf(const KeptValue &value) const;
    QStringList goneNames(const KeptValue &value) const;
    bool setGoneNames(const KeptValue &value, const QStringList &names) const;

    QString m_folder;
    QList<KeptValue> m_values;
};
