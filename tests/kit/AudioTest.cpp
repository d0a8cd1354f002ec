#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/media/AudioPlayer.h"
#include "kit/media/AudioRecorder.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace kit;

namespace {

QString fileIn(const QString &name)
{
    return QDir(drovel::test::testHome()).filePath(name);
}

// A short mono 16-bit WAV of silence.
QByteArray wav(double seconds)
{
    // The sizes below follow from these two: 0.1 seconds gives 800 samples, 1600 bytes of sound
    // and a file of 1644 bytes with its 44-byte header.
    const quint32 rate = 8000;
    const quint32 samples = quint32(rate * seconds);
    QByteArray out("RIFF");
    // WAV numbers are little endian on any host. The value arrives as a copy, so it can be swapped
    // in place, and the explicit length keeps its zero bytes.
    auto u32 = [&out](quint32 v) { out.append(reinterpret_cast<const char *>(&(v = qToLittleEndian(v))), 4); };
    auto u16 = [&out](quint16 v) { out.append(reinterpret_cast<const char *>(&(v = qToLittleEndian(v))), 2); };
    // The RIFF size leaves out the first eight bytes of the file: 36 more header bytes plus the
    // sound, 1636 for 0.1 seconds.
    u32(36 + samples * 2);
    out.append("WAVEfmt ");
    u32(16);
    // Format 1 is uncompressed PCM; the 1 after it is the channel count.
    u16(1);
    u16(1);
    u32(rate);
    // Bytes per second, then bytes per sample frame: one channel of 16 bits makes 2, so 16000 a
    // second.
    u32(rate * 2);
    u16(2);
    u16(16);
    out.append("data");
    u32(samples * 2);
    out.append(QByteArray(int(samples * 2), '\0'));
    return out;
}

TEST(AudioRecorderTest, StandInRecordsOnTheKitClockAndWritesItsFile)
{
    auto device = std::make_shared<AudioRecorderProvider>();
    AudioRecorder::setProvider(device);

    device->permission = AudioRecorder::Permission::undetermined;
    device->grantsPermission = false;
    // Stays empty until the answer comes, which tells a refusal from no answer yet.
    std::optional<bool> answer;
    AudioRecorder::requestRecordPermission([&](bool granted) { answer = granted; });
    EXPECT_FALSE(answer) << "answers after the call returns";
    Dispatch::drainMain();
    EXPECT_EQ(answer, false);
    EXPECT_EQ(AudioRecorder::recordPermission(), AudioRecorder::Permission::denied);

    const QString path = fileIn("4711_2.m4a");
    auto recorder = AudioRecorder::make(path, {12000, 1, 64});
    ASSERT_TRUE(recorder);
    EXPECT_EQ(recorder->settings().quality, 64);
    int finished = 0;
    bool success = false;
    recorder->didFinishRecording = [&](bool ok) {
        ++finished;
        success = ok;
    };
    ASSERT_TRUE(recorder->record());
    Clock::advance(2);
    recorder->pause();
    Clock::advance(5); // paused time does not count
    EXPECT_DOUBLE_EQ(recorder->currentTime(), 2);
    recorder->record();
    Clock::advance(1.5);
    // The second record() carries on the same recording: 2 + 1.5 seconds, without the 5 spent
    // paused.
    EXPECT_DOUBLE_EQ(recorder->currentTime(), 3.5);
    recorder->stop();
    EXPECT_FALSE(recorder->isRecording());
    // stop() only queues the finish, so the count rises with the drain and not before.
    EXPECT_EQ(finished, 0);
    Dispatch::drainMain();
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(success);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), device->fileBytes);
    recorder->stop(); // a second stop ends nothing
    Dispatch::drainMain();
    EXPECT_EQ(finished, 1);

    device->canRecord = false;
    QString why;
    EXPECT_FALSE(AudioRecorder::make(fileIn("x.m4a"), {}, &why));
    EXPECT_FALSE(why.isEmpty());
}

// The machine's own recorder: AAC in MPEG-4 where there is a microphone, a clear refusal where not.
TEST(AudioRecorderTest, RealRecorderWritesAacOrSaysWhyNot)
{
    QString why;
    const QString path = fileIn("real.m4a");
    auto recorder = AudioRecorder::make(path, {44100, 1, 127}, &why);
    if (!recorder) {
        EXPECT_FALSE(why.isEmpty());
        GTEST_SKIP() << "this machine cannot record: " << why.toStdString();
    }
    bool done = false;
    recorder->didFinishRecording = [&](bool) { done = true; };
    ASSERT_TRUE(recorder->record());
    // The condition is never true, so this just lets real time pass while the device records; the
    // kit Clock plays no part here.
    drovel::test::waitUntil([] { return false; }, 800);
    recorder->stop();
    ASSERT_TRUE(drovel::test::waitUntil([&] {
        Dispatch::drainMain();
        return done;
    }, 10000));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // An MPEG-4 file opens with a four-byte box size, so the type of its first box stands at
    // offset 4.
    EXPECT_EQ(bytes.mid(4, 4), "ftyp");
    EXPECT_TRUE(bytes.contains("mp4a")) << "AAC audio";
}

// Whether or not a microphone is here, the backend must be able to write what the recorder asks for.
TEST(AudioRecorderTest, TheBackendEncodesAacInMpeg4)
{
    EXPECT_TRUE(AudioRecorder::hasAacEncoder());
}

TEST(AudioPlayerTest, RefusesBytesThatAreNoAudio)
{
    QString why;
    EXPECT_FALSE(AudioPlayer::make("%PDF-1.7 not a sound", &why));
    EXPECT_EQ(why, "The data is not an audio file");
    EXPECT_FALSE(AudioPlayer::make(QByteArray(), &why));
    // The explicit lengths keep zero bytes that would otherwise end the string. The literal is
    // split after \x18 because the f of ftyp is a hex digit and would be drawn into the escape.
    for (const QByteArray &sound : {wav(0.1), QByteArray("\0\0\0\x18" "ftypM4A ", 12), QByteArray("ID3\x04"),
                                    QByteArray("\xFF\xF1\x50\x80", 4), QByteArray("OggS"), QByteArray("fLaC")})
        EXPECT_TRUE(AudioPlayer::looksLikeAudio(sound)) << sound.left(4).toHex().toStdString();
}

TEST(AudioPlayerTest, StandInPlaysOnTheKitClock)
{
    auto device = std::make_shared<AudioPlayerProvider>();
    device->duration = 65;
    AudioPlayer::setProvider(device);
    auto player = AudioPlayer::make(wav(0.1));
    ASSERT_TRUE(player);
    int finished = 0;
    // A good finish adds 1 and a failed one 100, so a total of exactly 1 means one finish and a
    // good one.
    player->didFinishPlaying = [&](bool ok) { finished += ok ? 1 : 100; };
    EXPECT_DOUBLE_EQ(player->duration(), 65);
    player->play();
    Clock::advance(10);
    EXPECT_DOUBLE_EQ(player->currentTime(), 10);
    player->pause();
    Clock::advance(10);
    EXPECT_DOUBLE_EQ(player->currentTime(), 10);
    // Five seconds are left from here: 4 do not reach the end, and 1.5 more pass it at 65.
    player->setCurrentTime(60);
    player->play();
    Clock::advance(4);
    EXPECT_EQ(finished, 0);
    Clock::advance(1.5);
    Dispatch::drainMain();
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(player->isPlaying());
    Clock::advance(30);
    Dispatch::drainMain();
    EXPECT_EQ(finished, 1) << "one finish";
    player->play(); // from the start again
    Clock::advance(1);
    player->stop();
    EXPECT_DOUBLE_EQ(player->currentTime(), 0);
    Clock::advance(100);
    Dispatch::drainMain();
    EXPECT_EQ(finished, 1) << "a stop is no finish";
}

// The machine's own player, from bytes, to the end.
TEST(AudioPlayerTest, RealPlayerPlaysBytesToTheEnd)
{
    auto player = AudioPlayer::make(wav(0.3));
    ASSERT_TRUE(player);
    std::optional<bool> finished;
    player->didFinishPlaying = [&](bool ok) { finished = ok; };
    ASSERT_TRUE(player->play());
    // The finish comes in real time but is delivered on the main queue, so the queue is drained at
    // each poll.
    ASSERT_TRUE(drovel::test::waitUntil([&] {
        Dispatch::drainMain();
        return finished.has_value();
    }, 15000));
    EXPECT_TRUE(*finished);
    EXPECT_NEAR(player->duration(), 0.3, 0.05);
}

} // namespace
