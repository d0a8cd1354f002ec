#pragma once
#include <QObject>
#include <optional>

namespace kit {

// Whether the network can be reached, from the system's network information (glib backend),
// with a switch that tests and the demo force. Without any backend the network counts as reachable.
class Reachability : public QObject {
    Q_OBJECT
public:
    static Reachability &shared();

    bool isReachable() const;
    void force(std::optional<bool> reachable);
    std::optional<bool> forced() const { return m_forced; }

Q_SIGNALS:
    void reachabilityChanged(bool reachable);

private:
    Reachability();
    std::optional<bool> m_forced;
    bool m_backendLoaded = false;
};

} // namespace kit
