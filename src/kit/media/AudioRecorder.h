#pragma once
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QAudioInput;
class QMediaCaptureSession;
class QMediaRecorder;

namespace kit {

struct AudioRecorderProvider;

// Records the microphone into an MPEG-4 file with AAC audio (".m4a"), at the rate, channel count
// and encoder quality asked (127 very high, 96 high, 64 normal, 32 low, 0 lowest). Made for one
// file; record starts or resumes, pause holds, stop ends the file and answers didFinishRecording on
// the main thread. The encoder writes by path into a fresh owner-only folder of its own, made through
// LocalFiles under the home's tmp (a link at any level there refuses the recorder); the finished
// file is moved to its path through LocalFiles, so a link planted there is replaced, never written
// through. A machine without an audio input or an AAC encoder makes no recorder and says why. A
// test provider (setProvider) stands in for the device and its encoder, timed on the kit clock.
class AudioRecorder : public QObject {
    Q_OBJECT
public:
    enum class Permission { undetermined, denied, granted };
    struct Settings {
        int sampleRate = 44100;
        int channels = 1;
        int quality = 127;
    };

    // There is no permission prompt here: granted, unless the provider says otherwise.
    static Permission recordPermission();
    // Answers on the main thread after the call returns.
    static void requestRecordPermission(std::function<void(bool granted)> answer);

    // Whether an AAC encoder is installed: Qt's format query, or one of GStreamer's AAC encoder
    // plugins (the query leaves out libav's avenc_aac, which the recorder's encoder still finds).
    static bool hasAacEncoder();
    // Null, with the reason in `error`, when the machine cannot record.
    static std::unique_ptr<AudioRecorder> make(const QString &filePath, const Settings &settings, QString *error = nullptr);
    ~AudioRecorder() override;

    QString filePath() const { return m_path; }
    Settings settings() const { return m_settings; }
    // Starts, or resumes after pause; false when recording cannot start.
    bool record();
    void pause();
    // Ends the file; does nothing when never started.
    void stop();
    bool isRecording() const { return m_recording; }
    // From the first record until the stop (pauses included).
    bool isStarted() const { return m_started; }
    // Seconds recorded so far, pauses left out.
    double currentTime() const;

    // Once per stop of a started recording; false when the file could not be written.
    std::function<void(bool successfully)> didFinishRecording;

    // Stops the recorder and lets it go once its file is complete, then runs `done` on the main
    // thread (at once for a recorder that never started or none at all).
    static void stopAndRelease(std::unique_ptr<AudioRecorder> recorder, std::function<void()> done);

    static void setProvider(std::shared_ptr<AudioRecorderProvider> provider);
    static std::shared_ptr<AudioRecorderProvider> provider();

private:
    AudioRecorder(const QString &filePath, const Settings &settings);
    void finish(bool successfully);

    QString m_path;
    Settings m_settings;
    bool m_started = false;
    bool m_recording = false;
    double m_recorded = 0;  // seconds before the running stretch
    qint64 m_resumedAt = 0; // kit clock, ms
    std::shared_ptr<AudioRecorderProvider> m_provider;
    QMediaCaptureSession *m_session = nullptr;
    QAudioInput *m_input = nullptr;
    QMediaRecorder *m_recorder = nullptr;
    // The recorder's own folder under the home's tmp, and the file in it the encoder writes until
    // the recording is moved to its path.
    QString m_staging;
    QString m_staged;
};

// Stands in for the microphone and the encoder in tests: permission, whether a recorder can be made,
// and the bytes a stopped recording leaves in its file.
struct AudioRecorderProvider {
    AudioRecorder::Permission permission = AudioRecorder::Permission::granted;
    bool grantsPermission = true;
    bool canRecord = true;
    QByteArray fileBytes = QByteArray("\0\0\0\x18" "ftypM4A ", 12);
    // Writes the bytes at the staged path as the device's encoder would (by path); unset, they go
    // through LocalFiles. False when nothing was written.
    std::function<bool(const QString &stagedPath, const QByteArray &bytes)> encoder;
    // What was made and asked, oldest first.
    QStringList madeFiles;
    int permissionRequests = 0;
};

} // namespace kit
