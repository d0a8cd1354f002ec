/*
 * Delivers named notifications to registered handlers, on the posting thread and in the order they
 * were added. One mutex guards the list of entries, and each entry carries an owner pointer that
 * serves purely as a key for removal. A QObject owner is wrapped so that its entries also go when
 * it is destroyed.
 */
#include "kit/core/NotificationCenter.h"
#include "kit/core/Shared.h"

#include <QObject>
#include <QPointer>

namespace kit {

NotificationCenter &NotificationCenter::defaultCenter()
{
    // Never deleted, so it can still be used while other statics are torn down. The reset empties
    // it in place and references to it stay good.
    static NotificationCenter *center = [] {
        auto *c = new NotificationCenter;
        Shared::registerReset([c] {
            std::lock_guard lock(c->m_mutex);
            c->m_entries.clear();
        });
        return c;
    }();
    return *center;
}

void NotificationCenter::addObserver(const QObject *owner, const QString &name, Handler handler)
{
    const void *key = owner;
    QPointer<const QObject> guard(owner);
    // The handler checks its owner too: a notification posted on another thread can race the destruction.
    addObserver(key, name, [guard, h = std::move(handler)](const Notification &n) {
        if (guard)
            h(n);
    });
    // Only the owner's address is used here, as the key. The lambda holds this, so the center must
    // outlive its QObject owners.
    QObject::connect(owner, &QObject::destroyed, [this, key] { removeObserver(key); });
}

void NotificationCenter::addObserver(const void *owner, const QString &name, Handler handler)
{
    std::lock_guard lock(m_mutex);
    m_entries.push_back({owner, name, std::make_shared<Handler>(std::move(handler))});
}

void NotificationCenter::removeObserver(const void *owner)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_entries, [owner](const Entry &e) { return e.owner == owner; });
}

void NotificationCenter::removeObserver(const void *owner, const QString &name)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_entries, [&](const Entry &e) { return e.owner == owner && e.name == name; });
}

void NotificationCenter::post(const QString &name, const QVariantMap &userInfo, const void *object)
{
    // Handlers are called with the mutex free, so they may add, remove or post without a deadlock.
    // One removed after this copy is still called, and the shared pointer keeps it alive.
    std::vector<std::shared_ptr<Handler>> handlers;
    {
        std::lock_guard lock(m_mutex);
        for (const auto &e : m_entries)
            if (e.name == name)
                handlers.push_back(e.handler);
    }
    const Notification n{name, userInfo, object};
    for (const auto &h : handlers)
        (*h)(n);
}

int NotificationCenter::observerCount(const QString &name) const
{
    std::lock_guard lock(m_mutex);
    return int(std::count_if(m_entries.begin(), m_entries.end(), [&](const Entry &e) { return e.name == name; }));
}

} // namespace kit
