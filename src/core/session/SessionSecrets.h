#pragma once

#include "core/api/ApiClient.h"

#include <QString>
#include <QStringList>
#include <optional>

// How a session's secrets are kept in the computer's credential store, which
// every profile of one computer account shares: one entry per profile (its
// data folder) and server (its address), so that a profile signed in to one
// server never reads the secrets another profile got from another server.
// The entry also names the user they were issued to, so that the greeting
// read from the profile's preferences is checked against the secrets it goes
// with.
namespace SessionSecrets {

struct Entry
{
    ApiCredentials credentials;
    QString user;     // the user id of the sign-in ("" when it named none)
    QString fullName; // the greeting's name
};

// The server as the entry names it: scheme, host in lower case, a port that
// is not the scheme's own, and the path ("" for no address).
QString serverOf(const QString &baseUrl);
// The entry's name for a profile's data folder and a server address.
QString entryKey(const QString &profileDataFolder, const QString &baseUrl);

QString encode(const Entry &entry);
// Nothing for a text that is not a whole entry (all three secrets present).
std::optional<Entry> decode(const QString &text);

// The names one entry per secret had, for the whole computer account, before
// entries were kept per profile and server: whose they are cannot be told.
QStringList legacyKeys();

} // namespace SessionSecrets
