#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class ApiCancel;
class ApiClient;
class InternetProbe;

// Product pictures of the item cards: downloaded from the server address, "/"
// and the item's picture path, without credentials, decoded and scaled off the
// event loop, and kept in memory. A picture that cannot be had (no address,
// an address off the server, a download the server refused, an unreadable
// file) is remembered as failed so that the card keeps its fallback without
// asking again. A download that failed because of the line (no answer at all,
// or any failure while the server is known to be unreachable) is remembered
// only until the line returns (lineReturned(), or the probe finding the
// server again): the cards then ask again.
//
// Cards ask while they are painted; the most recent requests go first, a few
// at a time, and requests for cards scrolled far away are dropped.
class ItemImageLoader : public QObject
{
    Q_OBJECT
public:
    using BaseUrl = std::function<QString()>;

    // `probe`: the shared check of the server (none: only the failures
    // themselves tell whether the line was at fault).
    ItemImageLoader(ApiClient &api, BaseUrl baseUrl, InternetProbe *probe = nullptr, QObject *parent = nullptr);
    ~ItemImageLoader() override;

    // The box pictures are shown in: each is scaled to cover it (aspect kept)
    // and cut to it, so that painting is a plain copy.
    void setTargetSize(const QSize &size, qreal devicePixelRatio = 1.0)
    {
        m_targetSize = size;
        m_devicePixelRatio = devicePixelRatio;
    }

    // The picture when it is in memory; otherwise a null image, and a download
    // is queued unless the picture is known to fail.
    QImage image(const QString &imagePath);
    bool hasFailed(const QString &imagePath) const;
    // The line is back: the pictures it kept from coming are asked for again
    // when their cards next show (lineFailuresForgotten()).
    void lineReturned();

    static constexpr int kMaxConcurrent = 4;
    static constexpr int kMaxQueued = 48;

Q_SIGNALS:
    void imageReady(const QString &imagePath);
    void imageFailed(const QString &imagePath);
    // Pictures that failed for the line may come now: the visible cards should ask again.
    void lineFailuresForgotten();

private:
    QString cacheKey(const QString &imagePath) const;
    void pump();
    void download(QString key, QString imagePath);
    // `forNow`: the line kept it from coming; asked again once the line returns.
    void fail(const QString &key, const QString &imagePath, bool forNow = false);
    bool lineKnownDown() const;

    ApiClient &m_api;
    BaseUrl m_baseUrl;
    InternetProbe *m_probe;
    QSize m_targetSize{124, 124};
    qreal m_devicePixelRatio = 1.0;
    QCache<QString, QImage> m_cache; // cost in kilobytes
    QSet<QString> m_failed;
    QSet<QString> m_failedForNow; // by the line, until it returns
    QSet<QString> m_inFlight;
    QStringList m_queue; // keys of queued requests, newest last
    QHash<QString, QString> m_queuedPaths;
    std::shared_ptr<ApiCancel> m_cancel;
    bool m_pumpScheduled = false;
    mutable QString m_keysBase;
    mutable QHash<QString, QString> m_keys; // picture path -> address
};
