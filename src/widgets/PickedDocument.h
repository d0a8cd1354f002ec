#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class QObject;

// A document the agent picked from the device, copied into the agent's folder before it is used.
// Every screen that takes picked documents copies them here, so one size rule holds for all.
namespace drovel::PickedDocument {

// The largest document taken: 9,999,999 bytes; 10,000,000 or more are refused with the size banner.
inline constexpr qint64 largestBytes = 9'999'999;

// The document types the task's and the sign-up's document fields offer to pick.
QStringList documentTypes();

struct Copied {
    bool ok = false;
    QByteArray bytes;
    // What the worker step made of the bytes, if one was given.
    QVariant made;
};

// Copies the file at `source` to `destination` (a path of the agent's folder) on a worker, under
// the activity overlay. A path that is no plain file is refused unread (a FIFO would hold the
// worker), and a file too large with the size banner: at once when its size says so, else once
// read. Returns false when refused at once; otherwise `done` runs later on the main thread, exactly
// once while `screen` lives, ok only when the bytes were read, within the limit and stored (a copy
// that could not be stored is told with the banner). A copy no screen takes (`screen` has closed,
// or the application ends first) is removed on a worker. `onWorker` runs
// on the worker with the bytes read (a decode that should not hold the screen).
bool copy(QObject *screen, const QString &source, const QString &destination,
          std::function<void(const Copied &)> done, std::function<QVariant(const QByteArray &)> onWorker = {});

} // namespace drovel::PickedDocument
