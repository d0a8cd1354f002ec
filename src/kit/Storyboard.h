#pragma once
#include <QString>
#include <QStringList>
#include <functional>

namespace kit {

class ViewController;

// Screens by storyboard and identifier. Each screen joins the registry once, usually from a static
// initialiser in its own source file (KIT_REGISTER_SCENE); asking for an identifier that nobody has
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
    static void unregisterScene(const QString &storyboard, const QString &identifier);
    static QStringList identifiers(const QString &storyboard);

private:
    QString m_name;
};

} // namespace kit

#define KIT_SCENE_CONCAT2(a, b) a##b
#define KIT_SCENE_CONCAT(a, b) KIT_SCENE_CONCAT2(a, b)
// Registers Type, made with its default constructor, as a scene of a storyboard.
#define KIT_REGISTER_SCENE(storyboard, identifier, Type)                                                        \
    static const bool KIT_SCENE_CONCAT(kitScene_, __LINE__) = [] {                                              \
        ::kit::Storyboard::registerScene(QStringLiteral(storyboard), QStringLiteral(identifier),                \
                                         []() -> ::kit::ViewController * { return new Type; });                  \
        return true;                                                                                             \
    }()
