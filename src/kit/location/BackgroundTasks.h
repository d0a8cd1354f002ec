#pragma once
#include <QList>
#include <functional>

namespace kit {

// The stand-in for the application's background tasks: a desktop process is never suspended, so a
// task is only bookkeeping. Identifiers come from a counter; 0 is the invalid one. Nothing expires
// on its own; tests can expire the open tasks. Any thread.
class BackgroundTasks {
public:
    using Identifier = unsigned long;
    static constexpr Identifier invalid = 0;
    enum class RefreshStatus { available, denied, restricted };

    // The invalid identifier when the device refuses one (setCanBegin(false)).
    static Identifier begin(std::function<void()> expirationHandler);
    static void end(Identifier task);
    static QList<Identifier> openTasks();
    // Runs the expiration handler of every open task (which stay open unless a handler ends them).
    static void expireAll();

    // Test and demo settings.
    static bool canBegin();
    static void setCanBegin(bool can);
    // Background refresh as the device reports it.
    static RefreshStatus refreshStatus();
    static void setRefreshStatus(RefreshStatus status);
};

} // namespace kit
