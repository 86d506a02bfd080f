#pragma once

#include <QString>
#include <optional>

class AppPaths;
class Clock;

// The server base URL, kept in a JSON file of its own (Config/nuvex_pos_config.json)
// so that sign-out, cache clearing and database upgrades never touch it.
class ServerAddressFile
{
public:
    ServerAddressFile(const AppPaths &paths, const Clock &clock);

    // Trim, drop one trailing "/", and put "https://" in front of an address
    // that names no scheme.
    static QString normalise(const QString &url);

    // Normalises and writes the address; returns it, or nothing with *error set
    // when the file cannot be written.
    std::optional<QString> save(const QString &url, QString *error = nullptr) const;
    // The stored address; nothing when the file is missing or damaged. An empty
    // stored text comes back empty.
    std::optional<QString> load() const;
    // Whether the file holds a usable (non-empty) address.
    bool isSet() const;

    QString directory() const;
    // The profile whose address this is.
    const AppPaths &paths() const { return m_paths; }
    QString filePath() const;

private:
    const AppPaths &m_paths;
    const Clock &m_clock;
};
