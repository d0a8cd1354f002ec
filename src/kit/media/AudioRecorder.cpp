#include "kit/media/AudioRecorder.h"

#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/core/LocalFiles.h"
#include "kit/core/Paths.h"
#include "kit/media/StandInSlot.h"

#include <QAudioDevice>
#include <QAudioInput>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaRecorder>
#include <QUrl>
#include <mutex>

namespace kit {
namespace {
std::mutex g_mutex;

// The mutex is not recursive and both callers already hold it here, so code reached from this
// function must not lock it again.
std::shared_ptr<AudioRecorderProvider> &providerSlot()
{
    return standInSlot<AudioRecorderProvider>(g_mutex);
}

// The platform's quality scale (0-127) on Qt's five steps.
QMediaRecorder::Quality qualityFor(int quality)
{
    if (quality >= 127)
        return QMediaRecorder::VeryHighQuality;
    if (quality >= 96)
        return QMediaRecorder::HighQuality;
    if (quality >= 64)
        return QMediaRecorder::NormalQuality;
    if (quality >= 32)
        return QMediaRecorder::LowQuality;
    return QMediaRecorder::VeryLowQuality;
}

qint64 nowMs()
{
    return Clock::now().toMSecsSinceEpoch();
}
} // namespace

void AudioRecorder::setProvider(std::shared_ptr<AudioRecorderProvider> provider)
{
    std::lock_guard lock(g_mutex);
    providerSlot() = std::move(provider);
}

std::shared_ptr<AudioRecorderProvider> AudioRecorder::provider()
{
    std::lock_guard lock(g_mutex);
    return providerSlot();
}

AudioRecorder::Permission AudioRecorder::recordPermission()
{
    const auto stand = provider();
    return stand ? stand->permission : Permission::granted;
}

void AudioRecorder::requestRecordPermission(std::function<void(bool granted)> answer)
{
    bool granted = true;
    if (const auto stand = provider()) {
        ++stand->permissionRequests;
        granted = stand->grantsPermission;
        // Stored before the answer is posted, so recordPermission already agrees with the result
        // when the callback runs.
        stand->permission = granted ? Permission::granted : Permission::denied;
    }
    Dispatch::main([answer = std::move(answer), granted] {
        if (answer)
            answer(granted);
    });
}

bool AudioRecorder::hasAacEncoder()
{
    QMediaFormat format(QMediaFormat::MPEG4);
    format.setAudioCodec(QMediaFormat::AudioCodec::AAC);
    if (format.isSupported(QMediaFormat::Encode))
        return true;
    // Qt's query said no, so look for the plugin files themselves. Each variable may name several
    // folders, "/a:/b" giving two, and an unset one adds none. The first matching file settles it;
    // the plugin is not loaded, only its presence is checked.
    QStringList folders;
    for (const char *variable : {"GST_PLUGIN_SYSTEM_PATH_1_0", "GST_PLUGIN_SYSTEM_PATH", "GST_PLUGIN_PATH_1_0", "GST_PLUGIN_PATH"})
        folders += qEnvironmentVariable(variable).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const char *lib : {"/usr/lib/x86_64-linux-gnu", "/usr/lib/aarch64-linux-gnu", "/usr/lib", "/usr/lib64", "/usr/local/lib"})
        folders << QString::fromLatin1(lib) + QStringLiteral("/gstreamer-1.0");
    for (const QString &folder : std::as_const(folders))
        for (const char *plugin : {"libgstlibav.so", "libgstvoaacenc.so", "libgstfaac.so", "libgstfdkaac.so"})
            if (LocalFiles::inspectOutside(folder + QLatin1Char('/') + QString::fromLatin1(plugin)).kind
                == LocalFiles::Outside::Kind::file)
                return true;
    return false;
}

std::unique_ptr<AudioRecorder> AudioRecorder::make(const QString &filePath, const Settings &settings, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return std::unique_ptr<AudioRecorder>();
    };
    if (filePath.isEmpty())
        return fail(QStringLiteral("No file to record into"));
    const auto stand = provider();
    if (stand) {
        if (!stand->canRecord)
            return fail(QStringLiteral("The recorder could not be made"));
        stand->madeFiles.append(filePath);
    } else {
        if (QMediaDevices::defaultAudioInput().isNull())
            return fail(QStringLiteral("This machine has no audio input"));
        if (!hasAacEncoder())
            return fail(QStringLiteral("This machine has no AAC encoder for MPEG-4 files"));
    }

    std::unique_ptr<AudioRecorder> recorder(new AudioRecorder(filePath, settings));
    // The encoder writes by path: into a fresh owner-only folder made through the door under the
    // home's tmp, so no link stands at any level as it is made and nobody else can plant one in it.
    if (!LocalFiles::makeUniqueFolder(Paths::tmp(), QStringLiteral("recording-"), &recorder->m_staging))
        return fail(QStringLiteral("No folder to record into: ") + LocalFiles::lastError());
    recorder->m_staged = recorder->m_staging + QStringLiteral("/recording.m4a");
    if (stand) {
        recorder->m_provider = stand;
        return recorder;
    }
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    QMediaFormat format(QMediaFormat::MPEG4);
    format.setAudioCodec(QMediaFormat::AudioCodec::AAC);
    const QString staged = recorder->m_staged;
    recorder->m_session = new QMediaCaptureSession(recorder.get());
    recorder->m_input = new QAudioInput(device, recorder.get());
    recorder->m_recorder = new QMediaRecorder(recorder.get());
    recorder->m_session->setAudioInput(recorder->m_input);
    recorder->m_session->setRecorder(recorder->m_recorder);
    QMediaRecorder *media = recorder->m_recorder;
    media->setMediaFormat(format);
    media->setAudioSampleRate(settings.sampleRate);
    media->setAudioChannelCount(settings.channels);
    media->setQuality(qualityFor(settings.quality));
    // In this mode the encoder follows the quality step set above rather than a bit rate.
    media->setEncodingMode(QMediaRecorder::ConstantQualityEncoding);
    media->setOutputLocation(QUrl::fromLocalFile(staged));
    AudioRecorder *self = recorder.get();
    // The move happens only in the stopped state, when the encoder has closed the file, and its
    // result becomes the success flag. The m_started test keeps the answer to one per recording:
    // after an error finish has already cleared it, so the stop that follows is ignored.
    connect(media, &QMediaRecorder::recorderStateChanged, self, [self, staged](QMediaRecorder::RecorderState state) {
        if (state == QMediaRecorder::StoppedState && self->m_started)
            self->finish(LocalFiles::move(staged, self->m_path));
    });
    connect(media, &QMediaRecorder::errorOccurred, self, [self](QMediaRecorder::Error, const QString &) {
        if (self->m_started)
            self->finish(false);
    });
    return recorder;
}

AudioRecorder::AudioRecorder(const QString &filePath, const Settings &settings) : m_path(filePath), m_settings(settings) {}

AudioRecorder::~AudioRecorder()
{
    if (m_recorder) {
        // Disconnected first, because stopping would otherwise run the state handler on an object
        // being destroyed and move an abandoned recording to its path. Left unmoved, the file goes
        // with the staging folder below.
        m_recorder->disconnect(this);
        m_recorder->stop();
    }
    // The recording is gone from it already when it was moved to its path.
    if (!m_staging.isEmpty())
        LocalFiles::removeFolder(m_staging);
}

bool AudioRecorder::record()
{
    if (m_recording)
        return true;
    if (m_recorder) {
        m_recorder->record();
        // A failed first start returns before m_started is set, so the handlers stay silent and
        // the caller learns of it from the return value alone.
        if (m_recorder->error() != QMediaRecorder::NoError)
            return false;
    }
    m_started = true;
    m_recording = true;
    m_resumedAt = nowMs();
    return true;
}

void AudioRecorder::pause()
{
    if (!m_recording)
        return;
    if (m_recorder)
        m_recorder->pause();
    // Closes the running stretch: resumed at 10000 ms and paused at 12500 ms adds 2.5 seconds.
    m_recorded += (nowMs() - m_resumedAt) / 1000.0;
    m_recording = false;
}

void AudioRecorder::stop()
{
    // Tests m_started rather than m_recording, so a paused recording can be stopped too.
    if (!m_started)
        return;
    // Adds the last stretch to the total, so currentTime stands still while the encoder finishes;
    // it changes nothing if already paused.
    pause();
    if (m_recorder) {
        m_recorder->stop(); // the file is done when the recorder says it stopped
        return;
    }
    // The stand-in's encoder leaves its bytes where the device's would.
    const bool encoded = m_provider->encoder ? m_provider->encoder(m_staged, m_provider->fileBytes)
                                             : LocalFiles::write(m_staged, m_provider->fileBytes);
    // When encoding fails the move is not tried, and whatever stood at the destination path is
    // left alone.
    finish(encoded && LocalFiles::move(m_staged, m_path));
}

void AudioRecorder::stopAndRelease(std::unique_ptr<AudioRecorder> recorder, std::function<void()> done)
{
    if (!recorder || !recorder->isStarted()) {
        if (done)
            done();
        return;
    }
    // The file is complete only once the recorder says it stopped: it lives until then.
    AudioRecorder *stopping = recorder.release();
    stopping->didFinishRecording = [stopping, done](bool) {
        // Deferred, since this handler is stored in the recorder itself: deleting it at once would
        // destroy the function while it runs.
        stopping->deleteLater();
        if (done)
            done();
    };
    stopping->stop();
}

void AudioRecorder::finish(bool successfully)
{
    // Both flags fall before the answer is posted, so isStarted is already false when
    // didFinishRecording runs. If the recorder is destroyed in between, the guarded pointer turns
    // null and the answer is dropped.
    m_started = false;
    m_recording = false;
    QPointer<AudioRecorder> self(this);
    Dispatch::main([self, successfully] {
        if (self && self->didFinishRecording)
            self->didFinishRecording(successfully);
    });
}

double AudioRecorder::currentTime() const
{
    // Finished stretches plus the running one: 2.5 seconds stored and resumed 1000 ms ago gives
    // 3.5.
    return m_recorded + (m_recording ? (nowMs() - m_resumedAt) / 1000.0 : 0);
}

} // namespace kit
