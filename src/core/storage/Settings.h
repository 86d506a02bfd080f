#pragma once

#include <QString>

class PreferenceStore;

// Deployment settings with built-in defaults. A shop may override any of them
// in the preference store under "setting.<name>" (for example a support
// contact of its own).
class Settings
{
public:
    explicit Settings(const PreferenceStore *prefs = nullptr);

    QString value(const QString &name, const QString &fallback) const;

    // Support contacts offered on the sign-in screen.
    QString supportPhoneDisplay() const; // as shown: "+256 700 123 456"
    QString supportPhoneDial() const;    // as dialled: "+256700123456"
    QString supportEmail() const;
    QString supportEmailSubject() const;
    QString supportWebsite() const;      // the full web address
    QString supportWebsiteHost() const;  // its host name, as shown
    QString vendorName() const;

private:
    const PreferenceStore *m_prefs;
};
