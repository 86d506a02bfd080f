/*
 * Keeps one server address as a small JSON object on disk. Saving normalises the address, builds
 * the object by hand and hands it to writeWholeFile; loading reads the file back and takes the
 * "base_url" text as it stands. Nothing is cached, so load() and isSet() read the file anew on
 * each call and see what another instance has saved meanwhile.
 */
#include "core/storage/ServerAddressFile.h"

#include "core/platform/AppPaths.h"
#include "core/platform/Clock.h"
#include "core/platform/Logging.h"
#include "core/storage/WholeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// Both references are kept, not copied: the paths and the clock must outlive this object.
ServerAddressFile::ServerAddressFile(const AppPaths &paths, const Clock &clock)
    : m_paths(paths)
    , m_clock(clock)
{
}

QString ServerAddressFile::normalise(const QString &url)
{
    QString s = url.trimmed();
    if (s.endsWith(u'/'))
        s.chop(1);
    if (!s.startsWith(QLatin1String("http://")) && !s.startsWith(QLatin1String("https://")))
        s.prepend(QLatin1String("https://"));
    return s;
}

QString ServerAddressFile::directory() const
{
    return m_paths.configDir();
}

QString ServerAddressFile::filePath() const
{
    return m_paths.configFile();
}

std::optional<QString> ServerAddressFile::save(const QString &url, QString *error) const
{
    const QString value = normalise(url);
    // Member order matters to people reading the file, so write it by hand.
    const auto quoted = [](const QString &s) {
        // A one-element array lets Qt do the escaping of quotes, backslashes and control
        // characters; cutting the first and last byte takes off the brackets and leaves the quoted
        // text.
        const QByteArray json = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);
        return json.mid(1, json.size() - 2);
    };
    QByteArray body = "{\"base_url\":" + quoted(value)
        + ",\"saved_at\":" + quoted(m_clock.now().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")))
        + ",\"version\":\"1.0\""
        + ",\"machine\":" + quoted(QHostInfo::localHostName()) + "}";

    QString message;
    // False does not prove that the old address still stands: the folder sync can fail after the
    // new file has taken its place.
    if (!writeWholeFile(filePath(), body, &message)) {
        qCWarning(lcConfig).noquote() << LogSym::Error << "Cannot save server address:" << message;
        if (error)
            *error = message;
        return std::nullopt;
    }
    qCInfo(lcConfig).noquote() << LogSym::Ok << "Server address saved to" << filePath() << ":" << value;
    return value;
}

std::optional<QString> ServerAddressFile::load() const
{
    QFile file(filePath());
    if (!file.exists()) {
        qCInfo(lcConfig).noquote() << LogSym::Info << "No server address configured";
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcConfig).noquote() << LogSym::Error << "Cannot read" << filePath() << ":" << file.errorString();
        return std::nullopt;
    }
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) {
        qCWarning(lcConfig).noquote() << LogSym::Warn << "Server address file is damaged:" << filePath();
        return std::nullopt;
    }
    // A missing member comes back undefined, so it is refused together with numbers, null and
    // other non-text values.
    const QJsonValue v = doc.object().value(QLatin1String("base_url"));
    if (!v.isString()) {
        qCWarning(lcConfig).noquote() << LogSym::Warn << "Server address file holds no address:" << filePath();
        return std::nullopt;
    }
    qCInfo(lcConfig).noquote() << LogSym::Ok << "Server address loaded from" << filePath() << ":" << v.toString();
    return v.toString();
}

bool ServerAddressFile::isSet() const
{
    // An empty stored text loads successfully, hence the second test.
    const auto url = load();
    return url && !url->isEmpty();
}
