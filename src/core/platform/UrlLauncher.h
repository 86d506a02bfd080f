#pragma once

#include <QUrl>

// Opens web, e-mail and telephone links in the system's own applications.
class UrlLauncher
{
public:
    virtual ~UrlLauncher() = default;
    // Whether a link of this kind can be handed to the system at all.
    virtual bool canOpen(const QUrl &url) const = 0;
    // Hands the link over; false when the system refused it. `external` asks
    // for an application of its own (the browser) rather than an embedded view.
    virtual bool open(const QUrl &url, bool external = false) = 0;
};

// QDesktopServices: the desktop's registered handler for the link's scheme.
class DesktopUrlLauncher final : public UrlLauncher
{
public:
    bool canOpen(const QUrl &url) const override;
    bool open(const QUrl &url, bool external = false) override;
};
