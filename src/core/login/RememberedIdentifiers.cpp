/*
 * Keeps login identifiers in the preference store under two keys, a single string for the
 * remembered one and a string list for quick access. The object holds no copy of the list: a
 * caller reads it, passes it back as `current` to add or remove an entry, and goes on with the
 * list returned. Each write replaces the whole stored list, so an outdated `current` would undo
 * changes stored since. A failed write is only logged, and the new list is still returned.
 */
#include "core/login/RememberedIdentifiers.h"

#include "core/platform/Logging.h"
#include "core/storage/PreferenceStore.h"

RememberedIdentifiers::RememberedIdentifiers(PreferenceStore &prefs)
    : m_prefs(prefs)
{
}

QString RememberedIdentifiers::savedUsername() const
{
    return m_prefs.getString(kSavedUsernameKey).value_or(QString());
}

void RememberedIdentifiers::saveRememberMe(bool rememberMe, const QString &identifier)
{
    if (rememberMe && !identifier.isEmpty()) {
        if (!m_prefs.setString(kSavedUsernameKey, identifier))
            qCWarning(lcLoginScreen).noquote() << LogSym::Warn << "Could not remember the login identifier";
    } else {
        forgetUsername();
    }
}

void RememberedIdentifiers::forgetUsername()
{
    m_prefs.remove(kSavedUsernameKey);
}

QList<RememberedIdentifiers::Entry> RememberedIdentifiers::savedCredentials() const
{
    return parse(m_prefs.getStringList(kSavedCredentialsKey).value_or(QStringList()));
}

QList<RememberedIdentifiers::Entry> RememberedIdentifiers::withAdded(const QList<Entry> &current,
                                                                      const QString &identifier, const QString &type)
{
    if (identifier.isEmpty())
        return current;
    // Only the identifier is compared, so one already listed keeps its place and its old type.
    for (const Entry &e : current) {
        if (e.identifier == identifier)
            return current;
    }
    QList<Entry> out = current;
    out.prepend({identifier, type});
    // With five entries held, a sixth goes in front and the last, the oldest, drops off.
    while (out.size() > kMaxEntries)
        out.removeLast();
    return out;
}

QList<RememberedIdentifiers::Entry> RememberedIdentifiers::saveToQuickAccess(const QList<Entry> &current,
                                                                              const QString &identifier,
                                                                              const QString &type)
{
    // Returns before the write, so an empty identifier leaves the stored list untouched.
    if (identifier.isEmpty())
        return current;
    const QList<Entry> next = withAdded(current, identifier, type);
    if (!m_prefs.setStringList(kSavedCredentialsKey, serialise(next)))
        qCWarning(lcLoginScreen).noquote() << LogSym::Warn << "Could not store the quick-access list";
    return next;
}

QList<RememberedIdentifiers::Entry> RememberedIdentifiers::removeCredential(const QList<Entry> &current,
                                                                             const QString &identifier)
{
    QList<Entry> next;
    // The order of the remaining entries is kept; an identifier that is not listed leaves the list
    // as it was, and it is written again.
    for (const Entry &e : current) {
        if (e.identifier != identifier)
            next.append(e);
    }
    if (!m_prefs.setStringList(kSavedCredentialsKey, serialise(next)))
        qCWarning(lcLoginScreen).noquote() << LogSym::Warn << "Could not store the quick-access list";
    return next;
}

QList<RememberedIdentifiers::Entry> RememberedIdentifiers::parse(const QStringList &stored)
{
    QList<Entry> out;
    out.reserve(stored.size());
    for (const QString &s : stored) {
        // "jane|username" gives both fields, while "jane" alone gives one part and takes the
        // default type, the same text as LoginRules::kEmail.
        const QStringList parts = s.split(u'|');
        out.append({parts.value(0), parts.size() > 1 ? parts.at(1) : QStringLiteral("email")});
    }
    return out;
}

QStringList RememberedIdentifiers::serialise(const QList<Entry> &entries)
{
    QStringList out;
    out.reserve(entries.size());
    // Stored order is list order, so parse reads the newest entry back first.
    for (const Entry &e : entries)
        out.append(e.identifier + u'|' + e.type);
    return out;
}
