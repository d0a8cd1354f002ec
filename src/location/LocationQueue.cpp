/*
 * Keeps points in time order in memory and mirrors them to a JSON file. The constructor loads the
 * file, or else the old defaults key; add and removeAcknowledged change the list and call
 * scheduleSave, whose timer ends in save, which gives the writer a copy of the list. clear goes to
 * save directly. Duplicate stamps are allowed unless the caller asks for a unique one, so
 * acknowledgement has to count them.
 */
#include "location/LocationQueue.h"

#include "location/Logging.h"
#include "util/DefaultsKeys.h"

#include "kit/core/BackgroundFileWriter.h"
#include "kit/core/Clock.h"
#include "kit/core/Paths.h"
#include "kit/core/PrivateFolder.h"
#include "kit/core/UserDefaults.h"

#include <QHash>
#include <QJsonDocument>
#include <cmath>

namespace drovel {
namespace {

// Entries that fromVariant rejects are skipped, so one damaged entry does not cost the rest.
void appendStored(QList<LocationPoint> &points, const QVariantList &stored)
{
    for (const QVariant &entry : stored) {
        if (const auto point = LocationPoint::fromVariant(entry.toMap()))
            points.append(*point);
    }
}

QByteArray fileBytes(const QList<LocationPoint> &points)
{
    QJsonArray array;
    for (const LocationPoint &p : points)
        array.append(p.toJson());
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

} // namespace

QString LocationQueue::filePath()
{
    return kit::Paths::preferences() + QLatin1Char('/') + QLatin1String(fileName);
}

QList<LocationPoint> LocationQueue::readStored()
{
    QList<LocationPoint> points;
    kit::PrivateFolder folder(kit::Paths::preferences(), kit::PrivateFolder::Access::AsItIs);
    const auto bytes = folder.read(QLatin1String(fileName));
    if (!folder.error().isEmpty())
        qCWarning(lcLocation).noquote() << "Location queue not read:" << folder.error();
    if (bytes)
        appendStored(points, QJsonDocument::fromJson(*bytes).array().toVariantList());
    return points;
}

LocationQueue::LocationQueue()
    : m_writer(std::make_unique<kit::BackgroundFileWriter>(filePath(), QStringLiteral("Location queue")))
{
    auto &defaults = kit::UserDefaults::standard();
    kit::PrivateFolder folder(kit::Paths::preferences(), kit::PrivateFolder::Access::AsItIs);
    // Once the file exists it wins: a leftover old key is deleted unread, so its points cannot be
    // added a second time.
    if (folder.entry(QLatin1String(fileName)) == kit::PrivateFolder::Entry::file) {
        m_points = readStored();
        if (defaults.contains(keys::locationArray))
            defaults.remove(keys::locationArray);
    } else if (const auto stored = defaults.array(keys::locationArray)) {
        appendStored(m_points, *stored);
        // The old key goes only once its points are in the file: a kill in between, or a file that
        // cannot be written (a link at its name), loses nothing.
        if (m_writer->writeNow(fileBytes(m_points)))
            defaults.remove(keys::locationArray);
    } else if (defaults.contains(keys::locationArray)) {
        defaults.remove(keys::locationArray);
    }
    while (m_points.size() > capacity)
        m_points.removeFirst();
}

LocationQueue::~LocationQueue()
{
    // The timer's callback uses this object, so it must not fire after the queue is gone.
    if (m_pendingSave)
        m_pendingSave->invalidate();
}

void LocationQueue::add(LocationPoint point, Identity identity)
{
    // Searches from the end, because a fix in order belongs there and stops the loop at once. A
    // point with an equal time goes after those already queued.
    qsizetype at = m_points.size();
    while (at > 0 && m_points[at - 1].timeMSecs > point.timeMSecs)
        --at;
    if (identity == Identity::unique) {
        // Equal stamps sit side by side in a queue in time order; step past them.
        auto taken = [&](const QString &stamp) {
            for (qsizetype i = at - 1; i >= 0 && m_points[i].timeMSecs == point.timeMSecs; --i)
                if (m_points[i].tmStmp == stamp)
                    return true;
            return false;
        };
        // Each pass moves the time to the next representable double, then moves the index past
        // points no later than it, to keep the order. A taken 1700000000123.0 becomes
        // 1700000000123.0002, as doubles of that size lie about 0.00024 apart.
        while (taken(point.tmStmp)) {
            point.timeMSecs = std::nextafter(point.timeMSecs, HUGE_VAL);
            point.tmStmp = LocationPoint::timestampText(point.timeMSecs);
            while (at < m_points.size() && m_points[at].timeMSecs <= point.timeMSecs)
                ++at;
        }
    }
    if (m_points.size() >= capacity) {
        // Dropping the head shifts the other points down by one, so the index follows: 1000
        // becomes 999, the new end. A point older than all others has index 0 and stays at the
        // front.
        m_points.removeFirst();
        at = qMax<qsizetype>(0, at - 1);
        if (m_dropped++ % 100 == 0)
            qCWarning(lcLocation).noquote() << "Location queue full: oldest point dropped," << m_dropped << "so far";
    }
    m_points.insert(at, std::move(point));
    scheduleSave();
}

qsizetype LocationQueue::removeAcknowledged(const QJsonArray &sent)
{
    // Counts stamps instead of collecting a set: a stamp sent twice removes two queued points, and
    // a third with the same stamp stays for a later upload.
    QHash<QString, int> acknowledged;
    for (const QJsonValue &v : sent) {
        const QJsonValue stamp = v.toObject().value(QStringLiteral("tm_stmp"));
        if (stamp.isString())
            ++acknowledged[stamp.toString()];
    }
    if (acknowledged.isEmpty())
        return 0;
    const qsizetype before = m_points.size();
    m_points.removeIf([&](const LocationPoint &p) {
        auto it = acknowledged.find(p.tmStmp);
        if (it == acknowledged.end() || it.value() == 0)
            return false;
        --it.value();
        return true;
    });
    const qsizetype removed = before - m_points.size();
    if (removed > 0)
        scheduleSave();
    return removed;
}

void LocationQueue::clear()
{
    m_points.clear();
    save();
}

QJsonArray LocationQueue::toJson() const
{
    QJsonArray out;
    for (const LocationPoint &p : m_points)
        out.append(p.toJson());
    return out;
}

QString LocationQueue::toJsonText() const
{
    return QString::fromUtf8(QJsonDocument(toJson()).toJson(QJsonDocument::Indented));
}

void LocationQueue::save()
{
    if (m_pendingSave) {
        m_pendingSave->invalidate();
        m_pendingSave.reset();
    }
    // Already once a second at most: handed over now, so a killed process loses no more than that.
    m_writer->write([points = m_points] { return fileBytes(points); });
}

void LocationQueue::waitUntilWritten() const
{
    m_writer->waitUntilWritten();
}

bool LocationQueue::hasPendingSave() const
{
    return m_pendingSave && m_pendingSave->isValid();
}

void LocationQueue::scheduleSave()
{
    // A waiting timer is not restarted, so steady additions cannot push the save back for ever.
    if (hasPendingSave())
        return;
    m_pendingSave = kit::Timer::scheduled(saveDelay, false, [this] { save(); });
}

} // namespace drovel
