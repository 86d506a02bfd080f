#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class PreferenceStore;

// The identifiers that signed in on this computer: the remembered one
// ("savedUsername") and the quick-access list ("savedCredentials": newest
// first, at most five, no identifier twice). Never a password.
class RememberedIdentifiers
{
public:
    struct Entry
    {
        QString identifier;
        QString type; // "email", "phone" or "username"
        bool operator==(const Entry &) const = default;
    };

    static constexpr int kMaxEntries = 5;
    static inline const QString kSavedUsernameKey = QStringLiteral("savedUsername");
    static inline const QString kSavedCredentialsKey = QStringLiteral("savedCredentials");

    explicit RememberedIdentifiers(PreferenceStore &prefs);

    // The remembered identifier; empty when none.
    QString savedUsername() const;
    // Stores the identifier when rememberMe is set and it is not empty;
    // otherwise forgets the remembered one.
    void saveRememberMe(bool rememberMe, const QString &identifier);
    void forgetUsername();

    QList<Entry> savedCredentials() const;
    // The list with the identifier added in front (unchanged when it is empty
    // or already listed), stored; returns what was stored.
    QList<Entry> saveToQuickAccess(const QList<Entry> &current, const QString &identifier, const QString &type);
    // The list without the identifier, stored; returns what was stored.
    QList<Entry> removeCredential(const QList<Entry> &current, const QString &identifier);

    // "identifier|type"; an entry without "|" is an e-mail address.
    static QList<Entry> parse(const QStringList &stored);
    static QStringList serialise(const QList<Entry> &entries);
    static QList<Entry> withAdded(const QList<Entry> &current, const QString &identifier, const QString &type);

private:
    PreferenceStore &m_prefs;
};
