/*
 * Plays audio held in memory, by one of two routes fixed when the player is made. Without a
 * provider, QMediaPlayer reads the bytes from a buffer and its signals report the end or a
 * failure. With one, nothing is decoded: the position is worked out from the kit clock and a timer
 * marks the end. Both routes end in finish(), which clears the playing state and hands the result
 * to didFinishPlaying through the main dispatcher.
 */
#include "kit/media/AudioPlayer.h"

#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/media/StandInSlot.h"

#include <QAudioOutput>
#include <QBuffer>
#include <QMediaPlayer>
#include <QUrl>
#include <mutex>

namespace kit {
namespace {
std::mutex g_mutex;

std::shared_ptr<AudioPlayerProvider> &providerSlot()
{
    return standInSlot<AudioPlayerProvider>(g_mutex);
}

qint64 nowMs()
{
    return Clock::now().toMSecsSinceEpoch();
}

// The container's name for the player's format guess.
QString containerName(const QByteArray &d)
{
    if (d.size() >= 12 && d.mid(4, 4) == "ftyp")
        return QStringLiteral("voice.m4a");
    if (d.startsWith("RIFF") && d.mid(8, 4) == "WAVE")
        return QStringLiteral("voice.wav");
    // This must come before the MP3 test, whose looser mask also accepts ADTS. The mask keeps four
    // sync bits and the two layer bits: a second byte of F1 gives F0 and is AAC, while FB gives F2
    // and falls through to MP3.
    if (d.size() >= 2 && uchar(d[0]) == 0xFF && (uchar(d[1]) & 0xF6) == 0xF0)
        return QStringLiteral("voice.aac"); // an ADTS frame: layer bits 00
    if (d.startsWith("ID3") || (d.size() >= 2 && uchar(d[0]) == 0xFF && (uchar(d[1]) & 0xE0) == 0xE0))
        return QStringLiteral("voice.mp3");
    if (d.startsWith("OggS"))
        return QStringLiteral("voice.ogg");
    if (d.startsWith("fLaC"))
        return QStringLiteral("voice.flac");
    if (d.startsWith("caff"))
        return QStringLiteral("voice.caf");
    return QString();
}
} // namespace

void AudioPlayer::setProvider(std::shared_ptr<AudioPlayerProvider> provider)
{
    std::lock_guard lock(g_mutex);
    providerSlot() = std::move(provider);
}

std::shared_ptr<AudioPlayerProvider> AudioPlayer::provider()
{
    std::lock_guard lock(g_mutex);
    return providerSlot();
}

bool AudioPlayer::looksLikeAudio(const QByteArray &data)
{
    return !containerName(data).isEmpty();
}

std::unique_ptr<AudioPlayer> AudioPlayer::make(const QByteArray &data, QString *error)
{
    const QString name = containerName(data);
    if (name.isEmpty()) {
        if (error)
            *error = QStringLiteral("The data is not an audio file");
        return nullptr;
    }
    std::unique_ptr<AudioPlayer> player(new AudioPlayer);
    // The provider is taken once and kept by the player, so replacing it later affects only
    // players made afterwards. Data of no recognised format has been refused before this point on
    // either route.
    if (const auto stand = provider()) {
        ++stand->made;
        player->m_provider = stand;
        return player;
    }
    AudioPlayer *self = player.get();
    self->m_buffer = new QBuffer(self);
    self->m_buffer->setData(data);
    self->m_buffer->open(QIODevice::ReadOnly);
    self->m_output = new QAudioOutput(self);
    self->m_player = new QMediaPlayer(self);
    self->m_player->setAudioOutput(self->m_output);
    connect(self->m_player, &QMediaPlayer::mediaStatusChanged, self, [self](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::EndOfMedia)
            self->finish(true);
        else if (status == QMediaPlayer::InvalidMedia)
            self->finish(false);
    });
    connect(self->m_player, &QMediaPlayer::errorOccurred, self, [self](QMediaPlayer::Error e, const QString &) {
        if (e != QMediaPlayer::NoError)
            self->finish(false);
    });
    connect(self->m_player, &QMediaPlayer::durationChanged, self, [self](qint64) {
        if (self->durationChanged)
            self->durationChanged();
    });
    // The sound is read from the buffer; the URL only carries a file name whose extension hints at
    // the format.
    self->m_player->setSourceDevice(self->m_buffer, QUrl(name));
    return player;
}

AudioPlayer::~AudioPlayer()
{
    if (m_end)
        m_end->invalidate();
    if (m_player) {
        // Disconnecting first keeps status changes caused by stop() from calling finish() on a
        // player being destroyed.
        m_player->disconnect(this);
        m_player->stop();
    }
}

bool AudioPlayer::play()
{
    if (m_playing)
        return true;
    m_playing = true;
    if (m_player) {
        m_player->play();
        return true;
    }
    ++m_provider->plays;
    // Playing again after the end starts over, because the end leaves the position at the full
    // duration.
    if (m_position >= m_provider->duration)
        m_position = 0;
    m_startedAt = nowMs();
    scheduleEnd();
    return true;
}

void AudioPlayer::scheduleEnd()
{
    if (m_end)
        m_end->invalidate();
    QPointer<AudioPlayer> self(this);
    // The timer covers only what is left: with a duration of 10 and a position of 4 it fires after
    // 6 seconds. An earlier timer is invalidated first, so a seek can't leave two ends pending.
    m_end = Timer::scheduled(std::max(0.0, m_provider->duration - m_position), false, [self] {
        if (self) {
            self->m_position = self->m_provider->duration;
            self->finish(true);
        }
    });
}

void AudioPlayer::pause()
{
    if (!m_playing)
        return;
    if (m_player) {
        m_player->pause();
    } else {
        // Read while m_playing is still true, since currentTime() adds the elapsed time only then;
        // clearing the flag first would lose everything played since the last start.
        m_position = currentTime();
        if (m_end)
            m_end->invalidate();
    }
    m_playing = false;
}

void AudioPlayer::stop()
{
    pause();
    if (m_player)
        m_player->stop();
    // Reset after pause(), which stores the position reached.
    m_position = 0;
}

double AudioPlayer::currentTime() const
{
    if (m_player)
        return m_player->position() / 1000.0;
    // m_position is where the current run began: 2 seconds plus 1500 ms on the clock gives 3.5,
    // capped at the duration in case the timer is late.
    const double position = m_position + (m_playing ? (nowMs() - m_startedAt) / 1000.0 : 0);
    return std::min(position, m_provider->duration);
}

void AudioPlayer::setCurrentTime(double seconds)
{
    if (m_player) {
        m_player->setPosition(qint64(seconds * 1000));
        return;
    }
    // A seek during play starts a new run from here, so both the start time and the end timer are
    // set again.
    m_position = std::clamp(seconds, 0.0, m_provider->duration);
    if (m_playing) {
        m_startedAt = nowMs();
        scheduleEnd();
    }
}

double AudioPlayer::duration() const
{
    return m_player ? m_player->duration() / 1000.0 : m_provider->duration;
}

void AudioPlayer::finish(bool successfully)
{
    // A normal end counts only during play, but a failure is passed on even before play() was
    // called, as when the media can't be loaded.
    if (!m_playing && successfully)
        return;
    m_playing = false;
    if (m_end)
        m_end->invalidate();
    // The player may be deleted before the block runs, so it is held weakly. The playing flag is
    // already cleared, which lets the callback call play() again.
    QPointer<AudioPlayer> self(this);
    Dispatch::main([self, successfully] {
        if (self && self->didFinishPlaying)
            self->didFinishPlaying(successfully);
    });
}

} // namespace kit
