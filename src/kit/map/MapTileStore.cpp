/*
 * Fetches map tiles by address, recolours them and keeps them in memory and on disk. tile()
 * answers at once from memory, or returns a null picture and starts the work: the disk first, then
 * a queue of network requests limited in number. Both ways go through decode(), which makes the
 * picture on a worker and comes back to the main thread, where finish() or fail() updates the
 * records and signals the result. The disk holds the bytes as received, so one file serves
 * different styles, while memory holds finished pictures by key, style included.
 */
#include "kit/map/MapTileStore.h"
#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/core/Logging.h"
#include "kit/map/MapStyle.h"
#include "kit/core/Paths.h"
#include "kit/core/PrivateFolder.h"
#include "kit/core/Reachability.h"
#include "kit/core/Shared.h"

#include <QCache>
#include <QCryptographicHash>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtConcurrent>
#include <algorithm>
#include <optional>

namespace kit {
namespace {
// A tile costs 1, so this counts pictures; at 256 x 256 and 4 bytes a pixel, 160 take 40 MiB.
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
    // Braces are not allowed in a strict address, so zeros take their place for the check.
    QString probe = addressTemplate;
    probe.replace(QLatin1String("{z}"), QLatin1String("0"))
        .replace(QLatin1String("{x}"), QLatin1String("0"))
        .replace(QLatin1String("{y}"), QLatin1String("0"));
    const QUrl url(probe, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    return url.scheme() == QLatin1String("https") || (url.scheme() == QLatin1String("http") && isLoopback(url.host()));
}
// The folder of the kept tiles, reached from the home one level at a time (none may be a link).
PrivateFolder openTiles(const QString &folder, PrivateFolder::Missing missing)
{
    return PrivateFolder(folder, PrivateFolder::Access::OwnerOnly, PrivateFolder::Temporaries::sweep, missing);
}

// What keeping a tile came to, on a worker: the bytes written, or why none were.
struct Kept {
    // -1 with an empty refusal means that no write was tried.
    qint64 bytes = -1;
    QString refusal;
};

// The tile's picture at 256 x 256, in its style; null when the bytes are no picture.
QImage picture(const QByteArray &bytes, const std::optional<MapStyle> &style)
{
    QImage image;
    if (!image.loadFromData(bytes))
        return {};
    if (image.size() != QSize(256, 256))
        image = image.scaled(256, 256, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (style)
        return style->apply(image);
    return image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                   : image.convertToFormat(QImage::Format_RGB32);
}

Kept keep(const QString &folder, const QString &name, const QByteArray &bytes)
{
    PrivateFolder tiles = openTiles(folder, PrivateFolder::Missing::Create);
    if (tiles.write(name, bytes))
        return {bytes.size(), {}};
    return {-1, tiles.error()};
}
} // namespace

// The tiles kept on disk, a file a tile named by a hash of its address, every step through the door.
// Bounded: once past the limit the oldest go, down to nine tenths of it.
struct MapTileStore::Disk {
    QString folder;
    qint64 limit = 0;
    // A tile written again is counted twice and remove() takes nothing off, so this can run high
    // until trim() counts again.
    qint64 size = 0; // what the tiles held at the last count, and what was written since
    bool refusalSaid = false;

    static QString nameOf(const QUrl &url)
    {
        return QString::fromLatin1(QCryptographicHash::hash(url.toEncoded(), QCryptographicHash::Sha256).toHex());
    }
    static bool isTileName(const QString &name)
    {
        // Must match what nameOf() gives: SHA-256 in lower-case hex, 64 characters.
        return name.size() == 64
            && std::all_of(name.cbegin(), name.cend(), [](QChar c) {
                   return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
               });
    }
    // Once: a refused folder stays refused for every tile after it.
    void sayRefused(const QString &why)
    {
        if (why.isEmpty() || std::exchange(refusalSaid, true))
            return;
        qCWarning(lcKit).noquote() << "The map's tiles are not kept on disk:" << why;
    }
    std::optional<QByteArray> read(const QUrl &url)
    {
        PrivateFolder tiles = openTiles(folder, PrivateFolder::Missing::Leave);
        std::optional<QByteArray> bytes = tiles.isOpen() ? tiles.read(nameOf(url)) : std::nullopt;
        if (!bytes)
            sayRefused(tiles.error());
        return bytes;
    }
    void remove(const QUrl &url)
    {
        PrivateFolder tiles = openTiles(folder, PrivateFolder::Missing::Leave);
        if (!tiles.isOpen() || !tiles.remove(nameOf(url)))
            sayRefused(tiles.error());
    }
    void wrote(qint64 bytes)
    {
        size += bytes;
        if (size > limit)
            trim();
    }
    // Counts the tiles again, and past the limit removes the oldest. Only the cache's own names: a
    // write under way (its temporary) is left alone.
    void trim()
    {
        PrivateFolder tiles = openTiles(folder, PrivateFolder::Missing::Leave);
        size = 0;
        if (!tiles.isOpen()) {
            sayRefused(tiles.error());
            return;
        }
        struct Tile {
            QString name;
            PrivateFolder::FileStatus status;
        };
        QList<Tile> kept;
        for (const QString &name : tiles.files())
            if (isTileName(name))
                if (const auto status = tiles.status(name)) {
                    kept.append({name, *status});
                    size += status->size;
                }
        if (size <= limit)
            return;
        std::sort(kept.begin(), kept.end(),
                  [](const Tile &a, const Tile &b) { return a.status.modifiedMs < b.status.modifiedMs; });
        for (const Tile &tile : std::as_const(kept)) {
            // Stopping below the limit leaves room for later writes before the next removal: a
            // limit of 1000 goes down to 900. With a limit of 0 every tile that can be removed
            // goes.
            if (size <= limit / 10 * 9)
                break;
            if (tiles.remove(tile.name))
                size -= tile.status.size;
            else
                sayRefused(tiles.error());
        }
    }
};

struct MapTileStore::Memory {
    QCache<QString, QImage> tiles{kMemoryTiles};
};

struct MapTileStore::Pending {
    Key key;
    // A copy, since the worker uses it after the caller of tile() has moved on.
    std::optional<MapStyle> style;
    std::shared_ptr<Timer> timeout;
    bool fromDisk = false;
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
        // A refused template also drops the one in use, so tile() starts nothing new until a valid
        // one is set.
        m_template.clear();
        return false;
    }
    m_template = addressTemplate;
    // The failures belonged to the old address, so those tiles may be tried again at once.
    m_failedAt.clear();
    return true;
}

QUrl MapTileStore::tileUrl(int z, int x, int y) const
{
    // z is clamped here only to keep the shift defined; the test below turns away what is out of
    // range. At z = 2 the side is 4, so x and y run 0..3.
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
    // The same text keys the memory, the pending and failed tiles and the queue, and it is what
    // keepOnly() expects.
    return QStringLiteral("%1/%2/%3/%4").arg(key.z).arg(key.x).arg(key.y).arg(key.style);
}

MapTileStore::Disk &MapTileStore::disk()
{
    if (!m_disk) {
        m_disk = std::make_unique<Disk>();
        m_disk->folder = Paths::caches() + QStringLiteral("/map-tiles");
        m_disk->limit = m_diskLimit;
        // Counts the tiles already in the folder, so that they weigh against the limit from the
        // first write.
        m_disk->trim();
    }
    return *m_disk;
}

QImage MapTileStore::cachedTile(const Key &key) const
{
    // Looking a tile up also marks it as recently used in the QCache. The caller gets a copy, as
    // the cache may delete its own image at a later insert.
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
    // One piece of work per key: a tile already under way reports through the signals.
    if (!url.isValid() || m_pending.contains(id))
        return {};
    // A tile that failed waits retryAfter seconds, so repeated redraws do not ask for it each
    // time.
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
    if (std::optional<QByteArray> kept = disk().read(url)) {
        pending->fromDisk = true;
        m_pending.insert(id, pending);
        // Even a tile on disk arrives later through tileArrived, because decoding is left to a
        // worker.
        decode(pending, std::move(*kept));
        return {};
    }
    // Being offline is not recorded as a failure, so the next call may try again at once.
    if (!Reachability::shared().isReachable())
        return {};
    m_pending.insert(id, pending);
    // The tile asked for last is fetched before those already waiting.
    m_queue.prepend(id);
    startNext();
    return {};
}

void MapTileStore::keepOnly(const QSet<QString> &wantedIds)
{
    // The queue holds only what has not been sent; requests under way and tiles being decoded run
    // on and can still reach memory.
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
    if (!m_network)
        m_network = std::make_unique<QNetworkAccessManager>();
    QNetworkReply *reply = m_network->get(request);
    ++m_inFlight;
    ++m_requests;
    // A server that never answers must not hold the slot: give up on the kit clock.
    QPointer<QNetworkReply> guarded(reply);
    // abort() makes the reply finish with an error, so a timeout takes the same path as other
    // failures below. The guard covers a reply already deleted.
    pending->timeout = Timer::scheduled(requestTimeout, false, [guarded] {
        if (guarded)
            guarded->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, pending] {
        reply->deleteLater();
        pending->timeout->invalidate();
        pending->timeout.reset();
        // The slot is freed before startNext() below, which would otherwise see it as taken.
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
    // A tile from the network is kept once it proved to be a picture, off the main thread as well.
    QString folder, name;
    // Folder and name are worked out here because the worker must not touch the store; left empty
    // for a tile from disk, they mean there is nothing to write.
    if (!pending->fromDisk) {
        folder = disk().folder;
        name = Disk::nameOf(tileUrl(pending->key.z, pending->key.x, pending->key.y));
    }
    (void)QtConcurrent::run([self = QPointer<MapTileStore>(this), pending, bytes = std::move(bytes), folder, name] {
        const QImage image = picture(bytes, pending->style);
        const Kept kept = image.isNull() || folder.isEmpty() ? Kept{} : keep(folder, name, bytes);
        Dispatch::main([self, pending, image, kept] {
            // The store may have gone while the worker ran; self is looked at only here, on the
            // main thread.
            if (!self)
                return;
            if (kept.bytes >= 0 && self->m_disk)
                self->m_disk->wrote(kept.bytes);
            else if (self->m_disk)
                self->m_disk->sayRefused(kept.refusal);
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
    // The QCache owns the new image. It goes in before the signal, so a receiver calling tile()
    // gets the picture.
    m_memory->tiles.insert(id, new QImage(image));
    Q_EMIT tileArrived(pending->key);
}

void MapTileStore::fail(const std::shared_ptr<Pending> &pending, bool badBytes)
{
    const QString id = idOf(pending->key);
    if (m_pending.value(id) == pending)
        m_pending.remove(id);
    // Noted before the signal, so a receiver calling tile() at once is held off by the retry wait.
    m_failedAt.insert(id, Clock::nowSeconds());
    // Bytes that are not a picture must not come back from the disk cache.
    if (badBytes && pending->fromDisk && m_disk)
        m_disk->remove(tileUrl(pending->key.z, pending->key.x, pending->key.y));
    Q_EMIT tileFailed(pending->key);
}

qint64 MapTileStore::diskCacheLimit() const
{
    return m_diskLimit;
}

void MapTileStore::setDiskCacheLimit(qint64 bytes)
{
    // A negative limit counts as 0, with which trim() removes every tile it can.
    m_diskLimit = std::max<qint64>(bytes, 0);
    disk().limit = m_diskLimit;
    disk().trim();
}

qint64 MapTileStore::diskCacheSize() const
{
    // Stays 0 until something first uses the disk; asking does not open it.
    return m_disk ? m_disk->size : 0;
}

void MapTileStore::clearMemory()
{
    // Disk files and work under way stay, so a kept tile can be decoded again without a request.
    m_memory->tiles.clear();
}

} // namespace kit
