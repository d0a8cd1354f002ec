#pragma once
#include <QHash>
#include <QImage>
#include <QString>
#include <list>
#include <mutex>
#include <optional>

namespace drovel {

// An in-memory image cache safe to use from any thread. It may drop any entry at any time
// (least recently used first, past its byte budget), so every reader must be ready to fetch again.
class ImageCache {
public:
    explicit ImageCache(qint64 budgetBytes = 64ll * 1024 * 1024) : m_budget(budgetBytes) {}

    std::optional<QImage> object(const QString &key);
    void setObject(const QString &key, const QImage &image);
    void removeObject(const QString &key);
    void removeAll();
    int count() const;

private:
    struct Entry {
        QImage image;
        std::list<QString>::iterator order;
    };
    void evictLocked();

    mutable std::mutex m_mutex;
    qint64 m_budget;
    qint64 m_bytes = 0;
    QHash<QString, Entry> m_entries;
    std::list<QString> m_order; // most recent first
};

} // namespace drovel
