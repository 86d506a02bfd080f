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

// Product pictures of the item cards: downloaded from the server address, "/"
// and the item's picture path, without credentials, decoded and scaled off the
// event loop, and kept in memory. A picture that cannot be had (no address,
// an address off the server, a failed download, an unreadable file) is
// remembered as failed so that the card keeps its fallback without asking again.
//
// Cards ask while they are painted; the most recent requests go first, a few
// at a time, and requests for cards scrolled far away are dropped.
class ItemImageLoader : public QObject
{
    Q_OBJECT
public:
    using BaseUrl = std::function<QString()>;

    ItemImageLoader(ApiClient &api, BaseUrl baseUrl, QObject *parent = nullptr);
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

    static constexpr int kMaxConcurrent = 4;
    static constexpr int kMaxQueued = 48;

Q_SIGNALS:
    void imageReady(const QString &imagePath);
    void imageFailed(const QString &imagePath);

private:
    QString cacheKey(const QString &imagePath) const;
    void pump();
    void download(QString key, QString imagePath);
    void fail(const QString &key, const QString &imagePath);

    ApiClient &m_api;
    BaseUrl m_baseUrl;
    QSize m_targetSize{124, 124};
    qreal m_devicePixelRatio = 1.0;
    QCache<QString, QImage> m_cache; // cost in kilobytes
    QSet<QString> m_failed;
    QSet<QString> m_inFlight;
    QStringList m_queue; // keys of queued requests, newest last
    QHash<QString, QString> m_queuedPaths;
    std::shared_ptr<ApiCancel> m_cancel;
    bool m_pumpScheduled = false;
    mutable QString m_keysBase;
    mutable QHash<QString, QString> m_keys; // picture path -> address
};
