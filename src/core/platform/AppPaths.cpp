/*
 * Derives the file paths from one root. Asking for a folder or file path also creates its folder,
 * so these getters touch the disk.
 */
#include "core/platform/AppPaths.h"

#include <QDir>
#include <QStandardPaths>

AppPaths::AppPaths()
    : m_root(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
{
}

AppPaths::AppPaths(QString root)
    : m_root(std::move(root))
{
}

QString AppPaths::ensureDir(const QString &name) const
{
    // mkpath accepts a folder that already exists. Its result is not passed on: the path comes
    // back either way.
    QDir dir(m_root);
    dir.mkpath(name);
    return QDir(dir.filePath(name)).absolutePath();
}

QString AppPaths::configDir() const { return ensureDir(QStringLiteral("Config")); }
QString AppPaths::dataDir() const { return ensureDir(QStringLiteral("Data")); }

QString AppPaths::configFile() const
{
    return QDir(configDir()).filePath(QStringLiteral("nuvex_pos_config.json"));
}

QString AppPaths::databaseFile() const
{
    return QDir(dataDir()).filePath(QStringLiteral("nuvex_pos.db"));
}

QString AppPaths::preferencesFile() const
{
    return QDir(dataDir()).filePath(QStringLiteral("nuvex_pos_prefs.db"));
}
