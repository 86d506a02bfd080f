#pragma once

#include <QString>
#include <QUrl>

// Where an item's picture is downloaded from: the server address, "/" and the
// item's `image` path, joined as plain text with exactly one slash between them. The result is refused (an empty
// QUrl) unless it stays on the configured server: same scheme, host and port
// as the base address, http or https only. User information is never carried.
namespace PictureAddress {

QUrl pictureUrl(const QString &baseUrl, const QString &image);

} // namespace PictureAddress
