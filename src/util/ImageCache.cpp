/*
 * Keeps decoded images in memory under text keys and drops the least recently used ones once their
 * total size passes the budget. The public handle holds no data and forwards each call to one
 * shared store. There a hash finds the entry and a list holds the order of use, both guarded by
 * one mutex.
 */
#include "util/ImageCache.h"

#include "kit/core/Shared.h"

#include <QHash>
#include <list>
#include <mutex>

namespace drovel {

class ImageCache::Store {
public:
    std::optional<QImage> object(const QString &key)
    {
        std::lock_guard lock(m_mutex);
        auto it = m_entries.find(key);
        if (it == m_entries.end())
            return std::nullopt;
        // Splicing moves the node without invalidating the iterator held in the entry.
        m_order.splice(m_order.begin(), m_order, it->order);
        return it->image;
    }

    void setObject(const QString &key, const QImage &image)
    {
        std::lock_guard lock(m_mutex);
        // Replacing a key must first take out its old node and bytes, or the image would count
        // twice.
        removeLocked(key);
        m_order.push_front(key);
        m_entries.insert(key, Entry{image, m_order.begin()});
        m_bytes += image.sizeInBytes();
        // Keep at least the newest entry, whatever its size.
        while (m_bytes > budgetBytes && m_order.size() > 1) {
            // A copy, because the removal destroys the list node that holds this text.
            const QString oldest = m_order.back();
            removeLocked(oldest);
        }
    }

    void removeObject(const QString &key)
    {
        std::lock_guard lock(m_mutex);
        removeLocked(key);
    }

    void removeAll()
    {
        std::lock_guard lock(m_mutex);
        m_entries.clear();
        m_order.clear();
        m_bytes = 0;
    }

    int count() const
    {
        std::lock_guard lock(m_mutex);
        return int(m_entries.size());
    }

private:
    struct Entry {
        QImage image;
        std::list<QString>::iterator order;
    };

    // The caller must already hold the mutex, which is not recursive. Bytes, list node and hash
    // entry go together, the hash entry last because the other two steps read from it.
    void removeLocked(const QString &key)
    {
        if (auto it = m_entries.find(key); it != m_entries.end()) {
            m_bytes -= it->image.sizeInBytes();
            m_order.erase(it->order);
            m_entries.erase(it);
        }
    }

    mutable std::mutex m_mutex;
    qint64 m_bytes = 0;
    QHash<QString, Entry> m_entries;
    std::list<QString> m_order; // most recent first
};

ImageCache::Store &ImageCache::store()
{
    static kit::SharedInstance<Store> instance([] { return new Store; });
    return instance.get();
}

ImageCache &ImageCache::shared()
{
    static ImageCache handle;
    return handle;
}

std::optional<QImage> ImageCache::object(const QString &key) const
{
    return store().object(key);
}

void ImageCache::setObject(const QString &key, const QImage &image) const
{
    store().setObject(key, image);
}

void ImageCache::removeObject(const QString &key) const
{
    store().removeObject(key);
}

void ImageCache::removeAll() const
{
    store().removeAll();
}

int ImageCache::count() const
{
    return store().count();
}

} // namespace drovel
