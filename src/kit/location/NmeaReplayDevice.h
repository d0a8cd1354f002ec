#pragma once
#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <memory>

namespace kit {

class Timer;

// A recorded NMEA log read back as if a receiver were writing it: each second's sentences become
// readable when the log's own clock reaches them (on kit::Clock, so a manual clock steps the
// replay), or all at once. Void fixes (RMC or GLL status V, GGA quality 0) are left out, so a
// reader in real-time mode sees only the fixes the receiver stood by. Main thread only.
class NmeaReplayDevice : public QIODevice {
    Q_OBJECT
public:
    enum class Pace {
        LogTime,   // the first second on opening, each later one after the log's own interval
        Immediate, // the whole log on opening
    };

    explicit NmeaReplayDevice(const QByteArray &log, Pace pace = Pace::LogTime, QObject *parent = nullptr);
    // nullptr when the file cannot be read.
    static std::unique_ptr<NmeaReplayDevice> fromFile(const QString &path, Pace pace = Pace::LogTime,
                                                      QObject *parent = nullptr);
    ~NmeaReplayDevice() override;

    // A sentence reporting that the receiver has no fix.
    static bool isVoidFix(const QByteArray &sentence);

    // Opens for reading only; the release starts, on the next turn of the clock, at the log's start.
    bool open(OpenMode mode) override;
    void close() override;
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;
    bool canReadLine() const override;
    // True once every sentence of the log has been released (read or not).
    bool isReleased() const { return m_next >= m_seconds.size(); }

    // Longest pause between two seconds of the log: a longer gap (logs joined together, a receiver
    // left off) is shortened to this.
    static constexpr double kLongestPause = 60.0;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 maxSize) override;

private:
    struct Second {
        QByteArray sentences; // void fixes already left out
        double pauseBefore = 0; // seconds since the previous one, per the log
    };

    void releaseNext();
    void scheduleNext();

    QList<Second> m_seconds;
    Pace m_pace;
    qsizetype m_next = 0;
    QByteArray m_released;
    qsizetype m_readPosition = 0;
    std::shared_ptr<Timer> m_timer;
};

} // namespace kit
