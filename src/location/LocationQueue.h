#pragma once
#include "location/LocationPoint.h"

#include <QJsonArray>
#include <QList>
#include <memory>

namespace kit {
class Timer;
}

namespace drovel {

// The location points waiting for the upload, oldest first, at most 1000. The queue lives in
// memory and is written to the user defaults ("locationArray") at most once a second, and at once
// when emptied, so a fix costs no file write and a cleared queue never comes back from a late save.
// Main thread only.
class LocationQueue {
public:
    static constexpr qsizetype capacity = 1000;
    static constexpr double saveDelay = 1.0; // seconds

    // Reads what the last run left in the user defaults.
    LocationQueue();
    ~LocationQueue();
    LocationQueue(const LocationQueue &) = delete;
    LocationQueue &operator=(const LocationQueue &) = delete;

    const QList<LocationPoint> &points() const { return m_points; }
    qsizetype size() const { return m_points.size(); }
    bool isEmpty() const { return m_points.isEmpty(); }

    // Puts the point after every point not later than it (at the end for a fix in order). At the
    // cap the oldest point goes first. A unique point gets a "tm_stmp" no queued point has.
    enum class Identity { asGiven, unique };
    void add(LocationPoint point, Identity identity = Identity::asGiven);
    // For each sent point, removes the first queued point with its "tm_stmp"; returns how many.
    qsizetype removeAcknowledged(const QJsonArray &sent);
    // Empties the queue and its stored copy at once.
    void clear();
    // Points the cap pushed out since the queue was made.
    qint64 droppedCount() const { return m_dropped; }

    QJsonArray toJson() const;
    // The queue as the upload sends it: pretty-printed JSON.
    QString toJsonText() const;

    // Writes the stored copy now (stop, exit).
    void save();
    bool hasPendingSave() const;

private:
    void scheduleSave();

    QList<LocationPoint> m_points;
    qint64 m_dropped = 0;
    std::shared_ptr<kit::Timer> m_pendingSave;
};

} // namespace drovel
