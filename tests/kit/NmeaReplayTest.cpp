/*
 * Checks the device that replays a recorded NMEA log, second by second on the kit clock, as input
 * for Qt's position source. The first two tests look at the drive log and the void-fix check on
 * their own, the third steps the clock and watches when bytes become readable, and the last sends
 * parts of the drive log through QNmeaPositionInfoSource. Cutting the log by seconds relies on two
 * lines a second with the RMC first, a layout the first test verifies.
 */
#include "kit/core/Clock.h"
#include "kit/location/NmeaReplayDevice.h"

#include <QFile>
#include <QMap>
#include <QNmeaPositionInfoSource>
#include <gtest/gtest.h>

using kit::NmeaReplayDevice;

namespace {
// A final line end leaves an empty piece after the split; it is dropped so that an index stands
// for a sentence. A carriage return stays on its line, so readers trim.
QList<QByteArray> driveLogLines()
{
    QFile f(QStringLiteral(DROVEL_SOURCE_DIR "/tools/drive-log/drive.nmea"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = f.readAll().split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Seconds [from, to) of the drive log, which writes an RMC and a GGA sentence each second.
QByteArray slice(const QList<QByteArray> &lines, const QList<std::pair<int, int>> &seconds)
{
    QByteArray out;
    for (const auto &[from, to] : seconds)
        for (int i = 2 * from; i < 2 * to; ++i)
            out += lines[i] + '\n';
    return out;
}

// Cuts the checksum off, which would otherwise cling to the last field. Index 0 is the sentence
// name and 1, in RMC and GGA, the time. An empty line gives one empty field, so index 0 exists
// even then.
QList<QByteArray> fieldsOf(const QByteArray &line)
{
    return line.trimmed().split('*').first().split(',');
}

// "hhmmss.ss", whole seconds.
QTime timeOf(const QByteArray &field)
{
    return QTime(field.left(2).toInt(), field.mid(2, 2).toInt(), field.mid(4, 2).toInt());
}

// Takes whole lines, so bytes without a line end would stay in the device.
QByteArray readAll(NmeaReplayDevice &device)
{
    QByteArray read;
    while (device.canReadLine())
        read += device.readLine();
    return read;
}
} // namespace

TEST(NmeaReplay, DriveLogIsWellFormed)
{
    const QList<QByteArray> lines = driveLogLines();
    ASSERT_GE(lines.size(), 2 * 1100);
    QTime previous;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype star = line.lastIndexOf('*');
        ASSERT_TRUE(line.startsWith('$') && star > 0) << i;
        // An NMEA checksum is the XOR of the characters between '$' and '*', written in hex after
        // the star. The cast to quint8 stops a negative char from turning into a negative int.
        char sum = 0;
        for (const char c : line.mid(1, star - 1))
            sum ^= c;
        EXPECT_EQ(line.mid(star + 1).toInt(nullptr, 16), int(quint8(sum))) << line.constData();
        const QList<QByteArray> fields = fieldsOf(line);
        EXPECT_EQ(fields[0], i % 2 ? "$GPGGA" : "$GPRMC") << i;
        const QTime time = timeOf(fields[1]);
        if (i % 2 == 0) {
            ASSERT_TRUE(time.isValid()) << line.constData();
            // secsTo() turns negative across midnight, so this check also requires the log to stay
            // within one day.
            EXPECT_TRUE(!previous.isValid() || previous.secsTo(time) == 1) << line.constData();
            previous = time;
        }
    }
}

TEST(NmeaReplay, VoidFixes)
{
    struct Case {
        QByteArray sentence;
        bool isVoid;
    };
    // The mark sits in another place for each type: RMC has V in field 2, GLL has V in field 6,
    // and GGA has 0 or nothing in field 6. GSA carries no position, so it is not void even when it
    // reports no fix.
    const QList<Case> cases = {
        {"$GPRMC,091730.00,V,,,,,,,140524,,,N*77", true},
        {"$GNRMC,092700.00,V,4025.0140,N,00342.2100,W,0.00,,140524,,,N*00", true}, // stale position
        {"$GPRMC,091200.00,A,4025.01398,N,00342.20863,W,17.49,330.3,140524,,,A*42", false},
        {"$GPGGA,091730.00,,,,,0,00,99.99,,,,,,*6A", true},
        {"$GPGGA,091730.00,4025.0140,N,00342.2100,W,,03,25.5,655.0,M,51.5,M,,*00", true},
        {"$GPGGA,091200.00,4025.01398,N,00342.20863,W,1,10,1.0,656.2,M,51.5,M,,*78", false},
        {"$GPGLL,4025.0140,N,00342.2100,W,091730.00,V,N*00", true},
        {"$GPGSA,A,1,,,,,,,,,,,,,99.99,99.99,99.99*30", false},
        {"", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NmeaReplayDevice::isVoidFix(c.sentence), c.isVoid) << c.sentence.constData();
}

TEST(NmeaReplay, ReleasesEachSecondWhenTheLogsClockReachesIt)
{
    const QByteArray log = "$GPRMC,235958.00,A,4025.01398,N,00342.20863,W,0.0,0.0,140524,,,A*00\r\n"
                           "$GPGGA,235958.00,4025.01398,N,00342.20863,W,1,10,1.0,656.2,M,51.5,M,,*00\r\n"
                           "$GPGSA,A,3,01,02,03,04,,,,,,,,,1.8,1.0,1.5*00\r\n" // no time: joins its second
                           "$GPRMC,235959.00,V,,,,,,,140524,,,N*00\r\n"
                           "$GPGGA,235959.00,,,,,0,00,99.99,,,,,,*00\r\n"
                           "$GPRMC,000001.00,A,4025.01398,N,00342.20863,W,0.0,0.0,150524,,,A*00\r\n"
                           "$GPRMC,030000.00,A,4025.01398,N,00342.20863,W,0.0,0.0,150524,,,A*00"; // no line end
    NmeaReplayDevice device(log);
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    // Goes up once for each second released, not for each sentence: the first second has three
    // sentences and counts as one.
    int readyReads = 0;
    QObject::connect(&device, &QIODevice::readyRead, [&] { ++readyReads; });
    EXPECT_EQ(device.bytesAvailable(), 0); // nothing until the clock turns

    // Moves no time but runs what is due, and the log's first second is due at once.
    kit::Clock::advance(0);
    const QByteArray first = readAll(device);
    EXPECT_EQ(first.count('\n'), 3);
    EXPECT_TRUE(first.contains("235958") && first.contains("GPGSA"));
    kit::Clock::advance(2.9); // the void second releases nothing
    EXPECT_EQ(device.bytesAvailable(), 0);
    EXPECT_EQ(readyReads, 1);
    kit::Clock::advance(0.1); // past midnight: three seconds after 23:59:58
    EXPECT_TRUE(readAll(device).startsWith("$GPRMC,000001.00,A"));
    // The real gap is 2:59:59. Stopping 0.1 seconds short of the shortened pause shows that the
    // sentence does not come early either.
    kit::Clock::advance(NmeaReplayDevice::kLongestPause - 0.1); // three hours, shortened
    EXPECT_FALSE(device.isReleased());
    kit::Clock::advance(0.1);
    EXPECT_TRUE(device.isReleased());
    // The log's last sentence has no line end, so the device has to add one; without it
    // canReadLine() would not report the line.
    EXPECT_EQ(readAll(device), QByteArray("$GPRMC,030000.00,A,4025.01398,N,00342.20863,W,0.0,0.0,150524,,,A*00\r\n"));
    EXPECT_EQ(readyReads, 3);

    // Closed or destroyed, it releases nothing more.
    auto replay = std::make_unique<NmeaReplayDevice>(log);
    replay->open(QIODevice::ReadOnly);
    kit::Clock::advance(0);
    // Later seconds are still pending here. The ten seconds that follow would run a timer left
    // behind by the destroyed device.
    replay.reset();
    kit::Clock::advance(10);
}

TEST(NmeaReplay, RealTimeSourceReadsTheDriveWithoutVoidFixes)
{
    const QList<QByteArray> lines = driveLogLines();
    // Poor accuracy, an outage written with empty fields, one repeating the last position, and
    // the stretch south of the equator.
    const QByteArray log = slice(lines, {{190, 200}, {325, 350}, {895, 915}, {1175, 1200}});
    QMap<QTime, double> hdopOfValidSeconds;
    int voidSentences = 0;
    for (const QByteArray &line : log.split('\n')) {
        const QList<QByteArray> f = fieldsOf(line);
        voidSentences += NmeaReplayDevice::isVoidFix(line);
        // Field 6 is the fix quality and field 8 the HDOP. The log ends with a line end, so the
        // last piece is empty, and testing the name first keeps field 6 from being read there.
        if (f[0] == "$GPGGA" && f[6] != "0")
            hdopOfValidSeconds.insert(timeOf(f[1]),
                                      f[8].toDouble());
    }
    // A void second gives two void sentences, so 15 and 8 seconds without a fix make at least 46.
    ASSERT_GE(voidSentences, 2 * (15 + 8));

    NmeaReplayDevice device(log, NmeaReplayDevice::Pace::Immediate);
    QNmeaPositionInfoSource source(QNmeaPositionInfoSource::RealTimeMode);
    constexpr double kRangeError = 5;
    source.setUserEquivalentRangeError(kRangeError);
    source.setDevice(&device);
    QList<QGeoPositionInfo> fixes;
    QObject::connect(&source, &QGeoPositionInfoSource::positionUpdated,
                     [&](const QGeoPositionInfo &fix) { fixes.append(fix); });
    source.startUpdates();
    kit::Clock::advance(0);

    // Qt holds each fix until a sentence of a later second arrives (or its own short timer, which
    // this test does not wait for), so every valid second but the last comes out, in order.
    QList<QTime> expected = hdopOfValidSeconds.keys();
    expected.removeLast();
    QList<QTime> reported;
    int south = 0;
    for (const QGeoPositionInfo &fix : fixes) {
        const QTime time = fix.timestamp().toUTC().time();
        reported.append(time);
        SCOPED_TRACE(time.toString().toStdString());
        EXPECT_EQ(fix.timestamp().toUTC().date(), QDate(2024, 5, 14));
        ASSERT_TRUE(fix.hasAttribute(QGeoPositionInfo::HorizontalAccuracy));
        const double accuracy = fix.attribute(QGeoPositionInfo::HorizontalAccuracy);
        const double hdop = hdopOfValidSeconds.value(time);
        EXPECT_NEAR(accuracy / hdop, 2 * kRangeError, 1e-6); // Qt's 95% figure: twice HDOP times the error
        // With an error of 5 the accuracy is ten times the HDOP, so over 20 metres means an HDOP
        // over 2.
        EXPECT_EQ(accuracy > 20, hdop > 2);
        EXPECT_LT(fix.coordinate().longitude(), 0); // west of Greenwich throughout
        const bool inBuenosAires = fix.coordinate().longitude() < -50;
        EXPECT_EQ(fix.coordinate().latitude() < 0, inBuenosAires);
        south += inBuenosAires;
    }
    EXPECT_EQ(reported, expected);
    EXPECT_GT(south, 20);
}
