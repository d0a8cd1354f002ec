/*
 * Keeps images in a hash for lookup and their keys in a list for recency, each entry holding its
 * own position in that list. The two and the byte total change together under one mutex.
 */
#include "net/ImageCache.h"

namespace drovel {

std::optional<QImage> ImageCache::object(const QString &key)
{
    std::lock_guard lock(m_mutex);
    auto it = m_entries.find(key);
    if (it == m_entries.end())
        return std::nullopt;
    // Splicing moves the node without invalidating the stored iterator.
    m_order.splice(m_order.begin(), m_order, it->order);
    return it->image;
}

void ImageCache::setObject(const QString &key, const QImage &image)
{
    std::lock_guard lock(m_mutex);
    if (auto it = m_entries.find(key); it != m_entries.end()) {
        // The replaced image's bytes leave the total first, or they would be counted twice.
        m_bytes -= it->image.sizeInBytes();
        m_order.erase(it->order);
        m_entries.erase(it);
    }
    m_order.push_front(key);
    m_entries.insert(key, Entry{image, m_order.begin()});
    m_bytes += image.sizeInBytes();
    evictLocked();
}

void ImageCache::removeObject(const QString &key)
{
    std::lock_guard lock(m_mutex);
    if (auto it = m_entries.find(key); it != m_entries.end()) {
        m_bytes -= it->image.sizeInBytes();
        m_order.erase(it->order);
        m_entries.erase(it);
    }
}

void ImageCache::removeAll()
{
    std::lock_guard lock(m_mutex);
    m_entries.clear();
    m_order.clear();
    m_bytes = 0;
}

int ImageCache::count() const
{
    std::lock_guard lock(m_mutex);
    return int(m_entries.size());
}

// Call with the mutex held. With a budget of 64 and images of 30, 30 and 10, the oldest goes and
// 40 remain.
void ImageCache::evictLocked()
{
    // Keep at least the newest entry, whatever its size.
    while (m_bytes > m_budget && m_order.size() > 1) {
        const QString oldest = m_order.back();
        m_order.pop_back();
        auto it = m_entries.find(oldest);
        m_bytes -= it->image.sizeInBytes();
        m_entries.erase(it);
    }
}

} // namespace drovel
