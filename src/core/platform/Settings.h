#pragma once

#include <QString>

class PreferenceStore;

// Deployment settings with built-in defaults. A shop may override any of them
// in the preference store under "setting.<name>" (for example a probe host of
// its own network).
class Settings
{
public:
    explicit Settings(const PreferenceStore *prefs = nullptr);

    QString value(const QString &name, const QString &fallback) const;

    // Host name looked up to decide whether the internet can be reached.
    QString probeHost() const;

private:
    const PreferenceStore *m_prefs;
};
