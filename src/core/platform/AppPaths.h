#pragma once

#include <QString>

// Where the program keeps its files: the configuration folder and the data
// folder under the application support directory. Tests and the demo pass
// their own root so that nothing touches the real profile.
class AppPaths
{
public:
    // Root = QStandardPaths::AppDataLocation.
    AppPaths();
    explicit AppPaths(QString root);

    QString root() const { return m_root; }
    // Each creates the folder (with its parents) when missing.
    QString configDir() const;
    QString dataDir() const;

    QString configFile() const;     // Config/nuvex_pos_config.json
    QString databaseFile() const;   // Data/nuvex_pos.db
    QString preferencesFile() const; // Data/nuvex_pos_prefs.db

private:
    QString ensureDir(const QString &name) const;
    QString m_root;
};
