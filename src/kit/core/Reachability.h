#pragma once
#include <QObject>
#include <atomic>
#include <optional>

namespace kit {

// Whether the network can be reached, from the system's network information (glib backend),
// with a switch that tests and the demo force. Without any backend the network counts as reachable.
// Thread: the main thread changes the switch; isReachable may be asked from any thread.
class Reachability : public QObject {
    Q_OBJECT
public:
    static Reachability &shared();

    bool isReachable() const;
    void force(std::optional<bool> reachable);
    std::optional<bool> forced() const
    {
        const int forced = m_forced.load();
        return forced == kNotForced ? std::nullopt : std::optional<bool>(forced == 1);
    }

Q_SIGNALS:
    void reachabilityChanged(bool reachable);

private:
    Reachability();
    static constexpr int kNotForced = -1;
    std::atomic<int> m_forced{kNotForced}; // read from any thread
    bool m_backendLoaded = false;
};

} // namespace kit
