/*
 * Keeps factories in a map by storyboard name and then by identifier, with one mutex around each
 * access. Objects of the class hold only a name, so two with the same name see the same scenes.
 */
#include "kit/ui/Storyboard.h"
#include "kit/ui/ViewController.h"

#include <QHash>
#include <mutex>

namespace kit {
namespace {
// Process-wide and never reset: each folder registers its screens once, at start.
struct Registry {
    std::mutex mutex;
    QHash<QString, QHash<QString, Storyboard::Factory>> scenes;
};
Registry &registry()
{
    static Registry r;
    return r;
}
} // namespace

ViewController *Storyboard::instantiateViewController(const QString &identifier) const
{
    // Run only after the lock is released: a factory that itself asks a storyboard for a
    // controller would otherwise deadlock on the mutex, which is not recursive.
    Factory factory;
    {
        auto &r = registry();
        std::lock_guard lock(r.mutex);
        // An unknown storyboard yields an empty inner map and an unknown identifier an empty
        // factory; neither lookup adds an entry.
        factory = r.scenes.value(m_name).value(identifier);
    }
    if (!factory)
        return nullptr;
    ViewController *controller = factory();
    // A factory may return null, which is passed on to the caller.
    if (controller)
        controller->setStoryboardIdentifier(identifier);
    return controller;
}

bool Storyboard::hasScene(const QString &identifier) const
{
    auto &r = registry();
    std::lock_guard lock(r.mutex);
    return r.scenes.value(m_name).contains(identifier);
}

void Storyboard::registerScene(const QString &storyboard, const QString &identifier, Factory factory)
{
    auto &r = registry();
    std::lock_guard lock(r.mutex);
    // The storyboard's inner map is made on first use, and an identifier registered again gets the
    // new factory.
    r.scenes[storyboard].insert(identifier, std::move(factory));
}

void Storyboard::unregisterScene(const QString &storyboard, const QString &identifier)
{
    auto &r = registry();
    std::lock_guard lock(r.mutex);
    r.scenes[storyboard].remove(identifier);
}

Storyboard::Factory Storyboard::factory(const QString &storyboard, const QString &identifier)
{
    auto &r = registry();
    std::lock_guard lock(r.mutex);
    return r.scenes.value(storyboard).value(identifier);
}

QStringList Storyboard::identifiers(const QString &storyboard)
{
    auto &r = registry();
    std::lock_guard lock(r.mutex);
    // The keys come in no fixed order, so a caller that needs one must sort them.
    return r.scenes.value(storyboard).keys();
}

} // namespace kit
