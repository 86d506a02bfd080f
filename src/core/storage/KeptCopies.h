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
    // Removes every copy of an entry that is not among these.
    void keepOnly(const KeptValue &value, const QStringList &entries) const;
    // The kept entries, in their order; a copy that cannot be read is skipped.
    QStringList entries(const KeptValue &value) const;

private:
    QString folderOf(const KeptValue &value) const;

    QString m_folder;
    QList<KeptValue> m_values;
};
