#pragma once
#include <QString>
#include <QVariantMap>
#include <functional>
#include <mutex>
#include <vector>

class QObject;

namespace kit {

struct Notification {
    QString name;
    QVariantMap userInfo;
    const void *object = nullptr;
};

// Named notifications between screens and services. Delivery is synchronous, on the posting thread.
class NotificationCenter {
public:
    using Handler = std::function<void(const Notification &)>;

    static NotificationCenter &defaultCenter();

    // A QObject owner is forgotten automatically when it is destroyed.
    void addObserver(const QObject *owner, const QString &name, Handler handler);
    // Any other owner must remove itself before it dies.
    void addObserver(const void *owner, const QString &name, Handler handler);
    void removeObserver(const void *owner);
    void removeObserver(const void *owner, const QString &name);

    void post(const QString &name, const QVariantMap &userInfo = {}, const void *object = nullptr);
    int observerCount(const QString &name) const;

private:
    struct Entry {
        const void *owner;
        QString name;
        std::shared_ptr<Handler> handler;
    };
    mutable std::mutex m_mutex;
    std::vector<Entry> m_entries;
};

} // namespace kit
