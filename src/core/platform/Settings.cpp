/*
 * Looks a setting up in the preference store on each call, trimmed, and falls back to the caller's
 * default when the store, the entry or its text is missing.
 */
#include "platform/Settings.h"

#include "storage/PreferenceStore.h"

Settings::Settings(const PreferenceStore *prefs)
    : m_prefs(prefs)
{
}

QString Settings::value(const QString &name, const QString &fallback) const
{
    if (m_prefs) {
        const auto v = m_prefs->getString(QStringLiteral("setting.") + name);
        if (v && !v->trimmed().isEmpty())
            return v->trimmed();
    }
    return fallback;
}

QString Settings::probeHost() const
{
    return value(QStringLiteral("probe_host"), QStringLiteral("google.com"));
}
