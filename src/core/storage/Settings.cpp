/*
 * Answers each setting from the preference store when it holds usable text there, else from a
 * default given at the call. Lookups go through value() and are not cached, so a changed
 * preference shows at the next call.
 */
#include "core/storage/Settings.h"

#include "core/storage/PreferenceStore.h"

#include <QUrl>

// The store is borrowed and must outlive this object; with null, every lookup gives its default.
Settings::Settings(const PreferenceStore *prefs)
    : m_prefs(prefs)
{
}

QString Settings::value(const QString &name, const QString &fallback) const
{
    if (m_prefs) {
        // Text of blanks only counts as not set, so an override cannot blank out a contact.
        const auto v = m_prefs->getString(QStringLiteral("setting.") + name);
        if (v && !v->trimmed().isEmpty())
            return v->trimmed();
    }
    return fallback;
}

QString Settings::supportPhoneDisplay() const
{
    return value(QStringLiteral("support_phone_display"), QStringLiteral("+256 700 123 456"));
}

QString Settings::supportPhoneDial() const
{
    return value(QStringLiteral("support_phone_dial"), QStringLiteral("+256700123456"));
}

QString Settings::supportEmail() const
{
    return value(QStringLiteral("support_email"), QStringLiteral("support@nuvexpos.com"));
}

QString Settings::supportEmailSubject() const
{
    return value(QStringLiteral("support_email_subject"), QStringLiteral("NUVEX POS Support Request"));
}

QString Settings::supportWebsite() const
{
    return value(QStringLiteral("support_website"), QStringLiteral("https://www.nuvexpos.com"));
}

QString Settings::supportWebsiteHost() const
{
    const QString configured = value(QStringLiteral("support_website_host"), QString());
    if (!configured.isEmpty())
        return configured;
    // QUrl finds no host in an address written without a scheme, as it takes the text for a path;
    // the whole address is then shown.
    const QString host = QUrl(supportWebsite()).host();
    return host.isEmpty() ? supportWebsite() : host;
}

QString Settings::vendorName() const
{
    return value(QStringLiteral("vendor_name"), QStringLiteral("Nuvex Technologies"));
}
