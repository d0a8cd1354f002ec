#pragma once
#include <QDateTime>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;

namespace kit {
class AudioRecorder;
class Timer;
} // namespace kit

namespace drovel {

// What the recording panel tells its host.
class RecordingDelegate {
public:
    virtual ~RecordingDelegate() = default;
    // The recording ended and its recorder is gone: by the stop button (true), or a failed start or
    // the host's reset (false).
    virtual void recordingStopped(bool byStopButton) = 0;
    virtual void recordingStarted() = 0;
    virtual void recordingFailedToStart() = 0;
    // false on pause, true on resume.
    virtual void recordingPauseChanged(bool recording) = 0;
};

// The voice-note panel of the signature popup: a microphone that starts a recording, pause and
// resume of the same file, stop, the elapsed "HH:mm:ss" and a ring pulsing while it records
// (12 kHz, one channel, normal quality). The host reads the file from audioURL when the agent
// confirms. Loaded from the nib "RecordingView".
class RecordingView : public QWidget {
    Q_OBJECT
public:
    explicit RecordingView(QWidget *parent = nullptr);
    ~RecordingView() override;

    QLabel *timerLabel = nullptr;
    QWidget *outerViewOfRecordingButton = nullptr;
    QPushButton *pausePlayButton = nullptr;
    QPushButton *stopButton = nullptr;
    QPushButton *micButton = nullptr;
    QWidget *outerView = nullptr;
    QLabel *recordingStatusLabel = nullptr;
    std::optional<QDateTime> startTimer;
    std::optional<QDateTime> currentTimer;
    std::optional<double> duration;
    std::shared_ptr<kit::Timer> timer;
    std::shared_ptr<kit::Timer> animationTimer;
    double stopDuration = 0;
    double zoomScale = 2;
    RecordingDelegate *delegate = nullptr;
    std::unique_ptr<kit::AudioRecorder> audioRecorder;
    QList<std::optional<QUrl>> audioURL;
    bool recordingSession = false;
    std::optional<int> sectionIndex;

    void recordingAction() { prepareRecording(); }
    void prepareRecording();
    void startRecordingOnMain();
    void beginRecording();
    void playPauseAction();
    void stopButtonAction();
    void stopRecording(bool byStopButton);
    void pauseRecording();
    void animateOuterView();
    void updateTimer();
    void pauseTimers();
    void finishRecording();
    // false when no recorder could be made.
    bool startRecording();
    // Runs when the last stopped recording's file is complete (at once when none is being written).
    void whenFileComplete(std::function<void()> then);
    static QString hourMinuteSecondText(double seconds);
    // The pulse ring's scale now, and the image name a control shows.
    double ringScale() const { return m_ringScale; }
    static QString imageName(const QPushButton *button);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void setUpStatusLabel();
    void setUpTimerLabel();
    void setUpPulseView();
    void setUpPauseButton();
    void showPauseInactive();
    void setUpStopButton();
    void showStopInactive();
    void setUpMicButton();
    void setUpOuterView();
    void styleControlButton(QPushButton *button);
    void setControlImage(QPushButton *button, const QString &name, double alpha, bool active);
    void startPulse();
    void layoutContent();

    double m_ringScale = 1;
    int m_stopping = 0;
    std::vector<std::function<void()>> m_afterStop;
};

} // namespace drovel
