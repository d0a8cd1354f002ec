#pragma once
#include <QString>
#include <QStringList>
#include <functional>

namespace kit {

class ViewController;

// Screens by storyboard and identifier. Each screen folder registers its screens once, from its
// registerScenes(), which the entry calls at start; asking for an identifier that nobody has
// registered gives no controller.
class Storyboard {
public:
    using Factory = std::function<ViewController *()>;

    explicit Storyboard(QString name) : m_name(std::move(name)) {}
    const QString &name() const { return m_name; }

    // A new controller, owned by the caller, with its storyboard identifier set; null when unknown.
    ViewController *instantiateViewController(const QString &identifier) const;
    bool hasScene(const QString &identifier) const;

    static void registerScene(const QString &storyboard, const QString &identifier, Factory factory);
    // A scene whose controller is a T made with its default constructor.
    template <class T>
    static void registerScene(const QString &storyboard, const QString &identifier)
    {
        registerScene(storyboard, identifier, []() -> ViewController * { return new T; });
    }
    static void unregisterScene(const QString &storyboard, const QString &identifier);
    // The factory registered under the identifier; empty when none is.
    static Factory factory(const QString &storyboard, const QString &identifier);
    static QStringList identifiers(const QString &storyboard);

private:
    QString m_name;
};

} // namespace kit
