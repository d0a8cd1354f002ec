#pragma once
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class QAudioOutput;
class QBuffer;
class QMediaPlayer;

namespace kit {

class Timer;
struct AudioPlayerProvider;

// Plays a sound held in memory (a voice note's bytes). Bytes that are no known audio container make
// no player, with the reason. play, pause and stop as a media player's; the position can be read and
// set in seconds; the length is known once the sound is loaded (durationChanged). A finish, or a
// sound that cannot be decoded after all, answers didFinishPlaying on the main thread. A test
// provider (setProvider) plays on the kit clock instead of the device.
class AudioPlayer : public QObject {
    Q_OBJECT
public:
    // Null, with the reason in `error`, for bytes that hold no audio.
    static std::unique_ptr<AudioPlayer> make(const QByteArray &data, QString *error = nullptr);
    // Whether the bytes start like an audio file (MPEG-4, WAV, MP3, AAC, Ogg, FLAC, CAF).
    static bool looksLikeAudio(const QByteArray &data);
    ~AudioPlayer() override;

    bool play();
    void pause();
    // Stops and goes back to the start.
    void stop();
    bool isPlaying() const { return m_playing; }
    double currentTime() const;
    void setCurrentTime(double seconds);
    // 0 until the sound is loaded.
    double duration() const;

    std::function<void(bool successfully)> didFinishPlaying;
    std::function<void()> durationChanged;

    static void setProvider(std::shared_ptr<AudioPlayerProvider> provider);
    static std::shared_ptr<AudioPlayerProvider> provider();

private:
    AudioPlayer() = default;
    void finish(bool successfully);
    void scheduleEnd();

    bool m_playing = false;
    std::shared_ptr<AudioPlayerProvider> m_provider;
    // The stand-in's clock: the position when it last started, and when.
    double m_position = 0;
    qint64 m_startedAt = 0;
    std::shared_ptr<Timer> m_end;
    QBuffer *m_buffer = nullptr;
    QMediaPlayer *m_player = nullptr;
    QAudioOutput *m_output = nullptr;
};

// Stands in for the device's player in tests: the length every sound has, and what was played.
struct AudioPlayerProvider {
    double duration = 5;
    int made = 0;
    int plays = 0;
};

} // namespace kit
