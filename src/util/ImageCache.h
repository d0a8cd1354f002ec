#pragma once
#include <QImage>
#include <QString>
#include <optional>

namespace drovel {

// The process-wide in-memory image cache, safe to use from any thread. It may drop any entry at any
// time (least recently used first, past its byte budget), so every reader must be ready to fetch
// again. Each ImageCache is a handle onto the one cache: copies are free and all see the same images.
class ImageCache {
public:
    static constexpr qint64 budgetBytes = 64ll * 1024 * 1024;

    static ImageCache &shared();

    std::optional<QImage> object(const QString &key) const;
    void setObject(const QString &key, const QImage &image) const;
    void removeObject(const QString &key) const;
    void removeAll() const;
    int count() const;

private:
    class Store;
    static Store &store();
};

} // namespace drovel
