#include "core/catalogue/PictureAddress.h"

namespace PictureAddress {

namespace {
int effectivePort(const QUrl &u)
{
    const QString scheme = u.scheme().toLower();
    return u.port(scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1);
}
} // namespace

QUrl pictureUrl(const QString &baseUrl, const QString &image)
{
    if (baseUrl.isEmpty() || image.trimmed().isEmpty())
        return {};
    const QUrl base(baseUrl, QUrl::StrictMode);
    const QString scheme = base.scheme().toLower();
    if (!base.isValid() || base.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};

    // One slash between the two: servers hand out paths such as "/files/x.jpg",
    // and an address may be written with a trailing slash.
    QString head = baseUrl;
    while (head.endsWith(u'/'))
        head.chop(1);
    QString path = image.trimmed();
    while (path.startsWith(u'/'))
        path.remove(0, 1);
    if (path.isEmpty())
        return {};
    QUrl url(head + u'/' + path, QUrl::TolerantMode);
    if (!url.isValid())
        return {};
    if (url.scheme().toLower() != scheme || url.host().compare(base.host(), Qt::CaseInsensitive) != 0
        || effectivePort(url) != effectivePort(base))
        return {};
    url.setUserInfo(QString());
    return url;
}

} // namespace PictureAddress
