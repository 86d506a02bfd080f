#include "ui/pos/ItemImageLoader.h"

#include "core/api/ApiClient.h"
#include "core/api/LineFailure.h"
#include "core/catalogue/PictureAddress.h"
#include "core/platform/InternetProbe.h"
#include "core/platform/Logging.h"
#include "core/platform/Worker.h"

#include <QPainter>
#include <QPointer>
#include <QUrl>

namespace {
constexpr int kCacheKilobytes = 64 * 1024;
constexpr std::chrono::milliseconds kPictureTimeout{20000};
} // namespace

ItemImageLoader::ItemImageLoader(ApiClient &api, BaseUrl baseUrl, InternetProbe *probe, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_baseUrl(std::move(baseUrl))
    , m_probe(probe)
    , m_cancel(std::make_shared<ApiCancel>())
{
    m_cache.setMaxCost(kCacheKilobytes);
    if (m_probe)
        connect(&m_probe->reachability(), &Reachability::changed, this, [this](bool online) {
            if (online)
                lineReturned();
        });
}

bool ItemImageLoader::lineKnownDown() const
{
    return m_probe && (m_probe->isKnownUnreachable() || !m_probe->reachability().isOnline());
}

void ItemImageLoader::lineReturned()
{
    if (m_failedForNow.isEmpty())
        return;
    qCDebug(lcPos).noquote() << LogSym::Info << "The line is back:" << m_failedForNow.size()
                             << "pictures are asked for again";
    m_failedForNow.clear();
    Q_EMIT lineFailuresForgotten();
}

ItemImageLoader::~ItemImageLoader()
{
    m_cancel->cancel();
}

QString ItemImageLoader::cacheKey(const QString &imagePath) const
{
    // Cards ask on every paint: the address of a path is worked out once per server address.
    const QString base = m_baseUrl ? m_baseUrl() : QString();
    if (base != m_keysBase) {
        m_keys.clear();
        m_keysBase = base;
    }
    auto it = m_keys.constFind(imagePath);
    if (it == m_keys.cend()) {
        if (m_keys.size() > 20000)
            m_keys.clear();
        it = m_keys.insert(imagePath, PictureAddress::pictureUrl(base, imagePath).toString(QUrl::FullyEncoded));
    }
    return it.value();
}

bool ItemImageLoader::hasFailed(const QString &imagePath) const
{
    const QString key = cacheKey(imagePath);
    return key.isEmpty() || m_failed.contains(key) || m_failedForNow.contains(key);
}

QImage ItemImageLoader::image(const QString &imagePath)
{
    if (imagePath.isEmpty())
        return {};
    const QString key = cacheKey(imagePath);
    if (key.isEmpty() || m_failed.contains(key) || m_failedForNow.contains(key))
        return {};
    if (const QImage *cached = m_cache.object(key))
        return *cached;
    if (m_inFlight.contains(key))
        return {};
    // Newest request last; an older request for the same picture moves up.
    if (m_queuedPaths.contains(key))
        m_queue.removeOne(key);
    m_queue.append(key);
    m_queuedPaths.insert(key, imagePath);
    while (m_queue.size() > kMaxQueued)
        m_queuedPaths.remove(m_queue.takeFirst());
    // Cards ask while they are painted: start the downloads after the paint.
    if (!m_pumpScheduled) {
        m_pumpScheduled = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_pumpScheduled = false;
                pump();
            },
            Qt::QueuedConnection);
    }
    return {};
}

void ItemImageLoader::pump()
{
    while (m_inFlight.size() < kMaxConcurrent && !m_queue.isEmpty()) {
        const QString key = m_queue.takeLast();
        const QString path = m_queuedPaths.take(key);
        m_inFlight.insert(key);
        download(key, path);
    }
}

void ItemImageLoader::fail(const QString &key, const QString &imagePath, bool forNow)
{
    (forNow ? m_failedForNow : m_failed).insert(key);
    Q_EMIT imageFailed(imagePath);
}

void ItemImageLoader::download(QString key, QString imagePath)
{
    [](QPointer<ItemImageLoader> self, QString key, QString imagePath) -> QCoro::Task<> {
        const QUrl url(key);
        // The address is already checked and carries no user information; the
        // request goes to exactly that origin and path.
        const QString origin =
            url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment).toString(QUrl::FullyEncoded);
        ApiRequest req = ApiRequest::get(QString(), CredentialStyle::None);
        req.baseUrl = origin;
        req.rawPath = key.mid(origin.size());
        req.contentTypeJson = false;
        req.expectJson = false;
        req.timeout = kPictureTimeout;
        req.cancel = self->m_cancel;
        ApiClient &api = self->m_api;
        const qreal dpr = self->m_devicePixelRatio;
        const QSize target = self->m_targetSize * dpr;

        ApiReply reply = co_await api.send(std::move(req));
        if (!self)
            co_return;
        const bool answered = reply.ok() && reply.httpStatus == 200;
        if (!answered) {
            self->m_inFlight.remove(key);
            // No answer, or any failure while the line is known to be down,
            // says nothing of the picture itself.
            if (reply.error != ApiError::Cancelled)
                self->fail(key, imagePath, isLineFailure(reply.error) || self->lineKnownDown());
            self->pump();
            co_return;
        }

        QByteArray body = std::move(reply.body);
        auto decode = [body = std::move(body), target, dpr]() -> QImage {
            QImage img = QImage::fromData(body);
            if (img.isNull() || !target.isValid())
                return img;
            img = img.scaled(target, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            img = img.copy((img.width() - target.width()) / 2, (img.height() - target.height()) / 2, target.width(),
                           target.height());
            img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            // Rounded corners, so that the card copies the picture without clipping.
            QImage mask(img.size(), QImage::Format_ARGB32_Premultiplied);
            mask.fill(Qt::transparent);
            {
                QPainter p(&mask);
                p.setRenderHint(QPainter::Antialiasing, true);
                p.setPen(Qt::NoPen);
                p.setBrush(Qt::black);
                p.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(img.size())), 8 * dpr, 8 * dpr);
            }
            {
                QPainter p(&img);
                p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
                p.drawImage(0, 0, mask);
            }
            img.setDevicePixelRatio(dpr);
            return img;
        };
        QImage img = co_await runInWorker(std::move(decode));
        if (!self)
            co_return;
        if (img.isNull()) {
            qCDebug(lcPos).noquote() << LogSym::Warn << "Picture could not be read:" << imagePath;
            // A page in the picture's place (a shop network's sign-in page
            // answers every address) says nothing of the picture while the
            // server's own check fails too: it is asked for again when the
            // server answers.
            bool forNow = self->lineKnownDown();
            if (!forNow && self->m_probe) {
                InternetProbe *probe = self->m_probe;
                const bool reachable = co_await probe->checkUnlessKnownUnreachable();
                if (!self)
                    co_return;
                forNow = !reachable;
            }
            self->m_inFlight.remove(key);
            self->fail(key, imagePath, forNow);
        } else {
            self->m_inFlight.remove(key);
            const int kilobytes = std::max<int>(1, static_cast<int>(img.sizeInBytes() / 1024));
            self->m_cache.insert(key, new QImage(std::move(img)), kilobytes);
            Q_EMIT self->imageReady(imagePath);
        }
        self->pump();
    }(QPointer<ItemImageLoader>(this), std::move(key), std::move(imagePath));
}
