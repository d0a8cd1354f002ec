#pragma once
#include "location/LocationPoint.h"

#include <QJsonArray>
#include <QList>
#include <memory>

namespace kit {
class BackgroundFileWriter;
class Timer;
}

namespace drovel {

// The location points waiting for the upload, oldest first, at most 1000. The queue lives in
// memory and is written to a file of its own (fileName in the preferences folder, owner-only,
// replaced whole) at most once a second, and at once when emptied, so a fix costs no file write and
// a cleared queue never comes back from a late save. The file is written on a writer thread, so the
// main thread never waits for the disk; a killed process loses at most its last second of points.
// A queue that an earlier version left in the user defaults ("locationArray") moves to the file the
// first time. Main thread only.
class LocationQueue {
public:
    static constexpr qsizetype capacity = 1000;
    static constexpr double saveDelay = 1.0; // seconds
    static constexpr char fileName[] = "locationQueue.json";
    static QString filePath();
    // What the file holds now (an empty list when it is missing or unreadable).
    static QList<LocationPoint> readStored();

    // Reads what the last run left.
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

    // Hands the stored copy to the writer now (stop, exit).
    void save();
    bool hasPendingSave() const;
    // Blocks until what was handed to the writer is on the disk (exit).
    void waitUntilWritten() const;

private:
    void scheduleSave();

    QList<LocationPoint> m_points;
    qint64 m_dropped = 0;
    std::shared_ptr<kit::Timer> m_pendingSave;
    std::unique_ptr<kit::BackgroundFileWriter> m_writer;
};

} // namespace drovel
