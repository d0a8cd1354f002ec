/*
 * Replays a log as a sequential, read-only device. The constructor sorts the sentences into groups
 * that share a time, each with the pause before it. Opening arms a one-shot timer; when it fires,
 * releaseNext moves the next group into m_released, arms the timer again and signals readyRead,
 * until no group is left. Reads advance m_readPosition through m_released, and the bytes read are
 * dropped at the next release.
 */
#include "kit/location/NmeaReplayDevice.h"

#include "kit/core/Clock.h"
#include "kit/core/LocalFiles.h"

#include <algorithm>
#include <optional>

namespace kit {

namespace {
constexpr double kSecondsPerDay = 24 * 3600;

// The fields of a sentence, without the "$", the checksum and the line end.
QList<QByteArray> fieldsOf(const QByteArray &line)
{
    QByteArray sentence = line.trimmed();
    if (sentence.startsWith('$'))
        sentence.remove(0, 1);
    if (const qsizetype star = sentence.lastIndexOf('*'); star >= 0)
        sentence.truncate(star);
    return sentence.split(',');
}

// "RMC" of "GPRMC", "GNRMC", ...: the talker is the first two letters.
QByteArray typeOf(const QList<QByteArray> &fields)
{
    // split() gives at least one field even for an empty line, so fields[0] exists. A shorter name
    // gives an empty type, which matches none of the types tested.
    return fields[0].size() < 5 ? QByteArray() : fields[0].sliced(2);
}

// Seconds since midnight of the sentence's time field ("hhmmss.ss"), for the sentences that carry
// one.
std::optional<double> timeOfDay(const QList<QByteArray> &fields)
{
    const QByteArray type = typeOf(fields);
    // GLL puts its position first and its time at index 5. Types given -1 stay in the group being
    // gathered.
    const int at = type == "GLL" ? 5 : (type == "RMC" || type == "GGA" || type == "GNS" || type == "ZDA") ? 1 : -1;
    // Six characters are needed for the fixed cuts below to stay in range.
    if (at < 0 || fields.size() <= at || fields[at].size() < 6)
        return std::nullopt;
    const QByteArray &t = fields[at];
    bool hoursOk = false, minutesOk = false, secondsOk = false;
    const int hours = t.first(2).toInt(&hoursOk);
    const int minutes = t.sliced(2, 2).toInt(&minutesOk);
    const double seconds = t.sliced(4).toDouble(&secondsOk);
    if (!hoursOk || !minutesOk || !secondsOk)
        return std::nullopt;
    // "123519.50" gives 12 * 3600 + 35 * 60 + 19.5 = 45319.5.
    return hours * 3600 + minutes * 60 + seconds;
}
} // namespace

bool NmeaReplayDevice::isVoidFix(const QByteArray &sentence)
{
    // A sentence too short to hold its status field does not count as void and is kept.
    const QList<QByteArray> fields = fieldsOf(sentence);
    const QByteArray type = typeOf(fields);
    if (type == "RMC")
        return fields.size() > 2 && fields[2] == "V";
    if (type == "GLL")
        return fields.size() > 6 && fields[6] == "V";
    if (type == "GGA")
        return fields.size() > 6 && (fields[6].isEmpty() || fields[6] == "0");
    return false;
}

NmeaReplayDevice::NmeaReplayDevice(const QByteArray &log, Pace pace, QObject *parent)
    : QIODevice(parent), m_pace(pace)
{
    std::optional<double> current; // the time of the second being gathered
    double dayOffset = 0;
    for (const QByteArray &line : log.split('\n')) {
        const QByteArray sentence = line.trimmed();
        if (sentence.isEmpty())
            continue;
        const QList<QByteArray> fields = fieldsOf(sentence);
        // A void fix still marks the time: the pause over an outage stays as long as the outage.
        if (std::optional<double> time = timeOfDay(fields)) {
            *time += dayOffset;
            // Half a day tells midnight from sentences slightly out of order. After 23:59:59
            // (86399), 00:00:01 (1) lies below 43199, so it becomes 86401 and the pause is 2 s.
            if (current && *time < *current - kSecondsPerDay / 2) { // past midnight
                dayOffset += kSecondsPerDay;
                *time += kSecondsPerDay;
            }
            if (!current || *time != *current) {
                // A step back in time gives 0, and a gap of 600 s is cut to 60.
                const double pause = current ? std::clamp(*time - *current, 0.0, kLongestPause) : 0.0;
                m_seconds.append(Second{QByteArray(), pause});
                current = time;
            }
        }
        // Sentences ahead of the first time field need a group to go into, as last() requires a
        // non-empty list.
        if (m_seconds.isEmpty())
            m_seconds.append(Second{});
        if (!isVoidFix(sentence)) {
            m_seconds.last().sentences.append(sentence);
            // Trimming took the line end off; canReadLine() looks for this newline.
            m_seconds.last().sentences.append("\r\n");
        }
    }
}

std::unique_ptr<NmeaReplayDevice> NmeaReplayDevice::fromFile(const QString &path, Pace pace, QObject *parent)
{
    // A day of sentences at one a second is a few megabytes.
    const std::optional<QByteArray> sentences = LocalFiles::readOutside(path, 512 * 1024 * 1024);
    if (!sentences)
        return nullptr;
    return std::make_unique<NmeaReplayDevice>(*sentences, pace, parent);
}

NmeaReplayDevice::~NmeaReplayDevice()
{
    // The callback captures this, so a pending release must not outlive the device.
    if (m_timer)
        m_timer->invalidate();
}

bool NmeaReplayDevice::open(OpenMode mode)
{
    // ReadWrite contains the WriteOnly bit, so it is refused too.
    if (mode & WriteOnly)
        return false;
    if (!QIODevice::open(mode))
        return false;
    m_next = 0;
    m_released.clear();
    m_readPosition = 0;
    scheduleNext();
    return true;
}

void NmeaReplayDevice::close()
{
    if (m_timer)
        m_timer->invalidate();
    m_timer.reset();
    QIODevice::close();
}

void NmeaReplayDevice::scheduleNext()
{
    if (isReleased())
        return;
    // Counted from the release before: groups at 10, 11 and 15 s wait 0, 1 and 4 s.
    const double pause = m_next == 0 || m_pace == Pace::Immediate ? 0.0 : m_seconds[m_next].pauseBefore;
    m_timer = Timer::scheduled(pause, false, [this] { releaseNext(); });
}

void NmeaReplayDevice::releaseNext()
{
    // Drop what has been read, so a long replay does not keep the whole log twice.
    m_released.remove(0, m_readPosition);
    m_readPosition = 0;
    // Taken after the drop, so the comparison below sees only what this release adds. A group of
    // void fixes alone adds nothing and gives no signal, though its pause was kept.
    const qsizetype before = m_released.size();
    do {
        m_released.append(m_seconds[m_next++].sentences);
    } while (m_pace == Pace::Immediate && !isReleased());
    // Armed before the signal, so a slot that closes the device also cancels this timer.
    scheduleNext();
    if (m_released.size() > before)
        Q_EMIT readyRead();
}

qint64 NmeaReplayDevice::bytesAvailable() const
{
    // QIODevice may hold bytes in its own buffer that it has already taken through readData, so
    // its count is added.
    return m_released.size() - m_readPosition + QIODevice::bytesAvailable();
}

bool NmeaReplayDevice::canReadLine() const
{
    return m_released.indexOf('\n', m_readPosition) >= 0 || QIODevice::canReadLine();
}

qint64 NmeaReplayDevice::readData(char *data, qint64 maxSize)
{
    // With nothing left to read this gives 0, not the -1 of an error, since more may be released
    // later.
    const qint64 n = std::min<qint64>(maxSize, m_released.size() - m_readPosition);
    std::copy_n(m_released.constData() + m_readPosition, n, data);
    m_readPosition += n;
    return n;
}

qint64 NmeaReplayDevice::writeData(const char *, qint64)
{
    return -1;
}

} // namespace kit
