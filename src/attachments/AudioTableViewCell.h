#pragma once
#include "util/WeakDelegate.h"

#include "kit/ui/Gestures.h"

#include <QDateTime>
#include <QUrl>
#include <QWidget>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;

namespace kit {
class AudioRecorder;
class ImageView;
class Timer;
} // namespace kit

namespace drovel {

class SaveAudioDelegate;

// The row of an audio field without a recording: hold the microphone for half a second to record,
// lift the finger to hand the file over, slide to stop (and past the middle of the row to discard).
// It writes the file itself (44.1 kHz, one channel, very high quality) and posts "stopAudio" when
// it starts, so every player stops. Loaded from the nib "AudioTableViewCell".
class AudioTableViewCell : public QWidget {
    Q_OBJECT
public:
    using State = kit::GestureRecognizer::State;
    // The file's size limit: a larger recording is not handed over.
    static constexpr qint64 maximumFileBytes = 4'999'999;

    explicit AudioTableViewCell(QWidget *parent = nullptr);
    ~AudioTableViewCell() override;

    QPushButton *micButton = nullptr;
    kit::ImageView *icon = nullptr;
    QLabel *placeholderLabel = nullptr;
    double placeholderTrailing = 102;
    QLabel *timerLabel = nullptr;
    kit::ImageView *rightArrow = nullptr;
    double rightArrowLeading = 0;
    double rightArrowWidth = 0;

    bool isRecording = false;
    std::optional<QDateTime> startTimer;
    std::optional<QDateTime> currentTimer;
    std::optional<double> duration;
    double stopDuration = 0;
    std::shared_ptr<kit::Timer> timer;
    std::shared_ptr<kit::Timer> animationTimer;
    std::unique_ptr<kit::AudioRecorder> audioRecorder;
    // The entry at sectionIndex is the file of the last recording started.
    QList<std::optional<QUrl>> audioURL;
    // Set at the first preparation; a release hands a file over only once it is.
    bool recordingSession = false;
    std::optional<int> sectionIndex;
    WeakDelegate<SaveAudioDelegate> saveAudioDelegate;
    double alphaRecording = 0;

    // The resting look.
    void setUpCell();
    void pressActionWithTap(State state);
    // t: the finger's horizontal travel since it started moving.
    void panActionWithPan(State state, double t);
    void prepareRecording();
    void showRecording();
    void startRecordingOnMain();
    void startRecording();
    void updateTimer();
    void finishRecording();
    void discardRecording();
    void saveRecording();
    // Minutes and seconds, whole hours dropped ("01:05" after 61 min 5 s).
    static QString minuteSecondText(double seconds);
    // Where the field's recording goes.
    static QUrl recordingURL(qint64 jobId, int sectionIndex);
    bool takesTouches() const { return !testAttribute(Qt::WA_TransparentForMouseEvents); }
    void setTakesTouches(bool takes) { setAttribute(Qt::WA_TransparentForMouseEvents, !takes); }
    double micScale() const { return m_micScale; }
    double micTranslation() const { return m_micTranslation; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutContent();
    void crossDissolve(QWidget *view, std::function<void()> change, std::function<void()> done = {});
    void setMicTransform(double scale, double translation);
    // Recorders still writing their file after a stop, and the hand-over waiting for them.
    int m_stopping = 0;
    std::function<void()> m_afterStop;
    double m_micScale = 1;
    double m_micTranslation = 0;
};

} // namespace drovel
