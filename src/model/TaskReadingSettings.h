#pragma once
#include <QString>
#include <functional>

namespace drovel {

// What the task reader takes from the agent profile held in Singleton: the display time format
// and the rating switch. With no profile held the reader uses its own defaults. The profile
// installs its source once it exists; until then no profile counts as held.
struct TaskReadingSettings {
    bool profileHeld = false;
    QString timeFormat;
    qint64 ratingComments = 0;

    using Source = std::function<TaskReadingSettings()>;
    static TaskReadingSettings current();
    // An empty source restores "no profile held".
    static void setSource(Source source);
};

} // namespace drovel
