/*
 * One process-wide map from name to factory, guarded by one mutex, stands behind the static calls.
 * Registering a name again replaces its factory.
 */
#include "kit/ui/Nib.h"

#include <QHash>
#include <mutex>

namespace kit {
namespace {
struct Registry {
    std::mutex mutex;
    QHash<QString, Nib::Factory> nibs;
};
Registry &registry()
{
    static Registry r;
    return r;
}
} // namespace

void Nib::registerNib(const QString &name, Factory factory)
{
    auto &r = registry();
    std::lock_guard lock(r.mutex);
    r.nibs.insert(name, std::move(factory));
}

void Nib::unregisterNib(const QString &name)
{
    auto &r = registry();
    std::lock_guard lock(r.mutex);
    r.nibs.remove(name);
}

bool Nib::exists(const QString &name)
{
    auto &r = registry();
    std::lock_guard lock(r.mutex);
    return r.nibs.contains(name);
}

QList<QWidget *> Nib::load(const QString &name)
{
    // Copied out under the lock and run after its release: the mutex is not recursive, so a
    // factory that itself loads or registers a nib would otherwise deadlock.
    Factory factory;
    {
        auto &r = registry();
        std::lock_guard lock(r.mutex);
        factory = r.nibs.value(name);
    }
    return factory ? factory() : QList<QWidget *>{};
}

} // namespace kit
