/*
 * Names and serialises the credential-store entry of one session. entryKey joins the normalised
 * server address with the profile's folder, encode packs secrets and user into one JSON text, and
 * decode accepts such a text only when it is complete. Both directions share the field constants,
 * so renaming one makes entries already stored unreadable.
 */
#include "core/session/SessionSecrets.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace SessionSecrets {

namespace {

const QString kSid = QStringLiteral("sid");
const QString kKey = QStringLiteral("api_key");
const QString kSecret = QStringLiteral("api_secret");
const QString kUser = QStringLiteral("user");
const QString kFullName = QStringLiteral("full_name");

} // namespace

QString serverOf(const QString &baseUrl)
{
    if (baseUrl.isEmpty())
        return {};
    const QUrl url(baseUrl);
    if (!url.isValid() || url.host().isEmpty())
        return baseUrl;
    const QString scheme = url.scheme().toLower();
    const int defaultPort = scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1;
    QString out = scheme + QStringLiteral("://") + url.host().toLower();
    // With https, port 443 is dropped and 8443 is kept. An unknown scheme has the default -1, so
    // an explicit port stays.
    if (url.port() != -1 && url.port() != defaultPort)
        out += u':' + QString::number(url.port());
    QString path = url.path();
    // Without this, "/erp" and "/erp/" would give one server two keys.
    while (path.endsWith(u'/'))
        path.chop(1);
    return out + path;
}

QString entryKey(const QString &profileDataFolder, const QString &baseUrl)
{
    // The two-argument arg() fills both places in one pass, so a "%2" inside the address is not
    // taken for a place marker.
    return QStringLiteral("session for %1 in %2")
        .arg(serverOf(baseUrl), QDir::cleanPath(QDir(profileDataFolder).absolutePath()));
}

QString encode(const Entry &entry)
{
    const QJsonObject o{
        {kSid, entry.credentials.sessionId},
        {kKey, entry.credentials.apiKey},
        {kSecret, entry.credentials.apiSecret},
        {kUser, entry.user},
        {kFullName, entry.fullName},
    };
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

std::optional<Entry> decode(const QString &text)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    for (const QString &name : {kSid, kKey, kSecret, kUser, kFullName})
        if (!o.value(name).isString())
            return std::nullopt;
    Entry entry;
    // Filled by position: key, secret, session id. All are strings, so a swapped order would still
    // compile.
    entry.credentials = {o.value(kKey).toString(), o.value(kSecret).toString(), o.value(kSid).toString()};
    entry.user = o.value(kUser).toString();
    entry.fullName = o.value(kFullName).toString();
    if (entry.credentials.apiKey.isEmpty() || entry.credentials.apiSecret.isEmpty()
        || entry.credentials.sessionId.isEmpty())
        return std::nullopt;
    return entry;
}

QStringList legacyKeys()
{
    return {QStringLiteral("sidToken"), QStringLiteral("apiKey"), QStringLiteral("apiSecret")};
}

} // namespace SessionSecrets
