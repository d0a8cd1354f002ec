#include "kit/map/MapTileStore.h"
#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/core/Logging.h"
#include "kit/map/MapStyle.h"
#include "kit/core/Paths.h"
#include "kit/core/Reachability.h"
#include "kit/core/Shared.h"

#include <QCache>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QtConcurrent>
#include <optional>

namespace kit {
namespace {
constexpr int kMemoryTiles = 160;

bool isLoopback(const QString &host)
{
    if (host == QLatin1String("localhost"))
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// Only the template's own text and three numbers make the address: nothing from elsewhere goes in.
bool acceptable(const QString &addressTemplate)
{
    for (const char *part : {"{z}", "{x}", "{y}"})
        if (!addressTemplate.contains(QLatin1String(part)))
            return false;
    QString probe = addressTemplate;
    probe.replace(QLatin1String("{z}"), QLatin1String("0"))
        .replace(QLatin1String("{x}"), QLatin1String("0"))
        .replace(QLatin1String("{y}"), QLatin1String("0"));
    const QUrl url(probe, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    return url.scheme() == QLatin1String("https") || (url.scheme() == QLatin1String("http") && isLoopback(url.host()));
}
} // namespace

struct MapTileStore::Memory {
    QCache<QString, QImage> tiles{kMemoryTiles};
};

struct MapTileStore::Pending {
    Key key;
    std::optional<MapStyle> style;
    std::shared_ptr<Timer> timeout;
};

MapTileStore &MapTileStore::shared()
{
    static SharedInstance<MapTileStore> instance([] { return new MapTileStore; });
    return instance.get();
}

MapTileStore::MapTileStore() : m_memory(std::make_unique<Memory>())
{
    const QString fromEnvironment = qEnvironmentVariable("DROVEL_MAP_TILES");
    if (!fromEnvironment.isEmpty() && !setAddressTemplate(fromEnvironment))
        qCWarning(lcKit) << "The map tile address in DROVEL_MAP_TILES is refused: https, or http on loopback, with {z}, {x} and {y}";
}

MapTileStore::~MapTileStore()
{
    for (const auto &pending : std::as_const(m_pending))
        if (pending->timeout)
            pending->timeout->invalidate();
}

bool MapTileStore::setAddressTemplate(const QString &addressTemplate)
{
    if (!addressTemplate.isEmpty() && !acceptable(addressTemplate)) {
        m_template.clear();
        return false;
    }
    m_template = addressTemplate;
    m_failedAt.clear();
    return true;
}

QUrl MapTileStore::tileUrl(int z, int x, int y) const
{
    const qint64 side = qint64(1) << std::clamp(z, 0, 30);
    if (m_template.isEmpty() || z < 0 || z > 30 || x < 0 || y < 0 || x >= side || y >= side)
        return {};
    QString address = m_template;
    address.replace(QLatin1String("{z}"), QString::number(z))
        .replace(QLatin1String("{x}"), QString::number(x))
        .replace(QLatin1String("{y}"), QString::number(y));
    return QUrl(address);
}

QString MapTileStore::idOf(const Key &key)
{
    return QStringLiteral("%1/%2/%3/%4").arg(key.z).arg(key.x).arg(key.y).arg(key.style);
}

QNetworkDiskCache *MapTileStore::disk()
{
    if (!m_network) {
        m_network = std::make_unique<QNetworkAccessManager>();
        m_disk = new QNetworkDiskCache(m_network.get());
        m_disk->setCacheDirectory(Paths::caches() + QStringLiteral("/map-tiles"));
        m_disk->setMaximumCacheSize(m_diskLimit);
        m_network->setCache(m_disk);
    }
    return m_disk;
}

QImage MapTileStore::cachedTile(const Key &key) const
{
    const QImage *image = m_memory->tiles.object(idOf(key));
    return image ? *image : QImage();
}

bool MapTileStore::isLoading(const Key &key) const
{
    return m_pending.contains(idOf(key));
}

int MapTileStore::pendingCount() const
{
    return int(m_pending.size());
}

QImage MapTileStore::tile(const Key &key, const MapStyle *style)
{
    const QString id = idOf(key);
    if (const QImage *image = m_memory->tiles.object(id))
        return *image;
    const QUrl url = tileUrl(key.z, key.x, key.y);
    if (!url.isValid() || m_pending.contains(id))
        return {};
    if (const auto failed = m_failedAt.constFind(id); failed != m_failedAt.cend()) {
        if (Clock::nowSeconds() - *failed < retryAfter)
            return {};
        m_failedAt.erase(failed);
    }
    auto pending = std::make_shared<Pending>();
    pending->key = key;
    if (style)
        pending->style = *style;

    // A tile kept on disk needs no request, online or not.
    if (const std::unique_ptr<QIODevice> data(disk()->data(url)); data) {
        m_pending.insert(id, pending);
        decode(pending, data->readAll());
        return {};
    }
    if (!Reachability::shared().isReachable())
        return {};
    m_pending.insert(id, pending);
    m_queue.prepend(id);
    startNext();
    return {};
}

void MapTileStore::keepOnly(const QSet<QString> &wantedIds)
{
    for (auto it = m_queue.begin(); it != m_queue.end();) {
        if (wantedIds.contains(*it)) {
            ++it;
        } else {
            m_pending.remove(*it);
            it = m_queue.erase(it);
        }
    }
}

void MapTileStore::startNext()
{
    while (m_inFlight < maxRequestsInFlight && !m_queue.isEmpty()) {
        const QString id = m_queue.takeFirst();
        if (auto pending = m_pending.value(id))
            fetch(pending);
    }
}

void MapTileStore::fetch(const std::shared_ptr<Pending> &pending)
{
    QNetworkRequest request(tileUrl(pending->key.z, pending->key.x, pending->key.y));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferNetwork);
    disk();
    QNetworkReply *reply = m_network->get(request);
    ++m_inFlight;
    ++m_requests;
    // A server that never answers must not hold the slot: give up on the kit clock.
    QPointer<QNetworkReply> guarded(reply);
    pending->timeout = Timer::scheduled(requestTimeout, false, [guarded] {
        if (guarded)
            guarded->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, pending] {
        reply->deleteLater();
        pending->timeout->invalidate();
        pending->timeout.reset();
        --m_inFlight;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() != QNetworkReply::NoError || status != 200)
            fail(pending, false);
        else
            decode(pending, reply->readAll());
        startNext();
    });
}

void MapTileStore::decode(const std::shared_ptr<Pending> &pending, QByteArray bytes)
{
    const auto decode = [bytes = std::move(bytes), style = pending->style]() -> QImage {
        QImage image;
        if (!image.loadFromData(bytes))
            return {};
        if (image.size() != QSize(256, 256))
            image = image.scaled(256, 256, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (style)
            return style->apply(image);
        return image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                       : image.convertToFormat(QImage::Format_RGB32);
    };
    (void)QtConcurrent::run([self = QPointer<MapTileStore>(this), pending, decode] {
        const QImage image = decode();
        Dispatch::main([self, pending, image] {
            if (!self)
                return;
            if (image.isNull())
                self->fail(pending, true);
            else
                self->finish(pending, image);
        });
    });
}

void MapTileStore::finish(const std::shared_ptr<Pending> &pending, const QImage &image)
{
    const QString id = idOf(pending->key);
    if (m_pending.value(id) == pending)
        m_pending.remove(id);
    m_memory->tiles.insert(id, new QImage(image));
    Q_EMIT tileArrived(pending->key);
}

void MapTileStore::fail(const std::shared_ptr<Pending> &pending, bool badBytes)
{
    const QString id = idOf(pending->key);
    if (m_pending.value(id) == pending)
        m_pending.remove(id);
    m_failedAt.insert(id, Clock::nowSeconds());
    // Bytes that are not a picture must not come back from the disk cache.
    if (badBytes && m_disk)
        m_disk->remove(tileUrl(pending->key.z, pending->key.x, pending->key.y));
    Q_EMIT tileFailed(pending->key);
}

qint64 MapTileStore::diskCacheLimit() const
{
    return m_diskLimit;
}

void MapTileStore::setDiskCacheLimit(qint64 bytes)
{
    m_diskLimit = std::max<qint64>(bytes, 0);
    if (m_disk)
        m_disk->setMaximumCacheSize(m_diskLimit);
}

qint64 MapTileStore::diskCacheSize() const
{
    return m_disk ? m_disk->cacheSize() : 0;
}

void MapTileStore::clearMemory()
{
    m_memory->tiles.clear();
}

} // namespace kit
