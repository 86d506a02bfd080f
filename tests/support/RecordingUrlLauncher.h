#pragma once

#include "core/platform/UrlLauncher.h"

#include <QList>
#include <QSet>
#include <QUrl>

// Records the links handed over; schemes listed in `refused` cannot be opened
// (a computer without a mail client refuses "mailto").
class RecordingUrlLauncher final : public UrlLauncher
{
public:
    struct Opened
    {
        QUrl url;
        bool external = false;
    };

    bool canOpen(const QUrl &url) const override { return url.isValid() && !refused.contains(url.scheme()); }
    bool open(const QUrl &url, bool external = false) override
    {
        m_opened.append({url, external});
        return true;
    }

    QList<Opened> opened() const { return m_opened; }
    QSet<QString> refused;

private:
    QList<Opened> m_opened;
};
