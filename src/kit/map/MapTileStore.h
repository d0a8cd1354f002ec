#pragma once
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>
#include <memory>

class QNetworkAccessManager;

namespace kit {

class MapStyle;
class Timer;

// Map tiles for every map view: fetched from the tile address, kept in a bounded disk cache under the
// caches folder and a small memory cache, decoded (and styled) off the main thread. A tile in the disk
// cache loads without a request, online or not. The disk cache is kept through the door
// (PrivateFolder): with a link at any level from the home to a tile, no tile is written, read or
// removed through it, and the map draws from the network alone. A tile that fails (no answer, an
// error status, bytes that are not an image) is asked again after retryAfter seconds, not before.
// Thread: the main thread.
class MapTileStore : public QObject {
    Q_OBJECT
public:
    struct Key {
        int z = 0, x = 0, y = 0;
        quint64 style = 0; // which style the picture is drawn in
        bool operator==(const Key &) const = default;
    };
    static constexpr double requestTimeout = 15; // seconds on the kit clock
    static constexpr double retryAfter = 30;
    static constexpr int maxRequestsInFlight = 8;

    static MapTileStore &shared();
    ~MapTileStore() override;

    // The tile address, a setting: "{z}", "{x}" and "{y}" are the only parts filled in, with numbers.
    // https, or http on loopback (tests and the demo). Anything else is refused (false) and leaves
    // the map without tiles. Empty: no tiles, a plain background. The first value comes from
    // $DROVEL_MAP_TILES when set.
    bool setAddressTemplate(const QString &addressTemplate);
    QString addressTemplate() const { return m_template; }
    // The address of one tile, or empty without a template or for a tile outside the world.
    QUrl tileUrl(int z, int x, int y) const;

    // The tile when it is in memory; else null, and it is loaded (unless it failed lately), and
    // `tileArrived` tells when it is there.
    QImage tile(const Key &key, const MapStyle *style);
    QImage cachedTile(const Key &key) const;
    bool isLoading(const Key &key) const;
    // Tiles asked for that are not in memory yet.
    int pendingCount() const;
    // Forget queued tiles that are no longer wanted (requests on the wire run on).
    void keepOnly(const QSet<QString> &wantedIds);

    qint64 diskCacheLimit() const;
    void setDiskCacheLimit(qint64 bytes);
    qint64 diskCacheSize() const;
    void clearMemory();
    // Requests sent to the tile server since start (tests and benchmarks).
    int requestCount() const { return m_requests; }
    static QString idOf(const Key &key);

Q_SIGNALS:
    void tileArrived(const kit::MapTileStore::Key &key);
    void tileFailed(const kit::MapTileStore::Key &key);

private:
    MapTileStore();
    struct Pending;
    struct Memory;
    struct Disk;
    Disk &disk();
    void startNext();
    void fetch(const std::shared_ptr<Pending> &pending);
    void decode(const std::shared_ptr<Pending> &pending, QByteArray bytes);
    void finish(const std::shared_ptr<Pending> &pending, const QImage &image);
    void fail(const std::shared_ptr<Pending> &pending, bool badBytes);

    QString m_template;
    qint64 m_diskLimit = 50ll * 1024 * 1024;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::unique_ptr<Disk> m_disk; // made on first use
    std::unique_ptr<Memory> m_memory;
    QHash<QString, std::shared_ptr<Pending>> m_pending; // by idOf
    QList<QString> m_queue;                              // waiting for a request slot, newest first
    QHash<QString, double> m_failedAt;
    int m_inFlight = 0;
    int m_requests = 0;
};

} // namespace kit
