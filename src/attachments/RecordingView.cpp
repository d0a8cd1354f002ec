/*
 * Drives one voice-note recording and keeps its panel in step. A tap on the microphone passes
 * through the permission check and the main queue to beginRecording, which opens the recorder
 * through startRecording and starts the pulse. A live timer tells recording from paused, and a set
 * audioRecorder tells a resume from a new file. Pausing keeps the recorder and banks the elapsed
 * time, while stopping hands the recorder away to be closed and clears the clock. The file may be
 * unfinished right after a stop, which is what whenFileComplete waits for.
 */
#include "attachments/RecordingView.h"

#include "attachments/AudioTableViewCell.h"
#include "attachments/Logging.h"
#include "model/TasksAssignedToDate.h"
#include "state/Constants.h"
#include "state/Singleton.h"
#include "util/Texts.h"
#include "util/ViewExtensions.h"

#include "kit/core/Clock.h"
#include "kit/core/DateFormatter.h"
#include "kit/core/Dispatch.h"
#include "kit/media/AudioRecorder.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/View.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimeZone>

namespace drovel {

namespace {
// Side of the microphone button in pixels. Its corner radius, the ring and the places of the two
// side buttons are worked out from it.
constexpr int micSide = 72;
}

RecordingView::RecordingView(QWidget *parent)
    : QWidget(parent), timerLabel(new QLabel(this)), outerViewOfRecordingButton(new QWidget(this)), pausePlayButton(new QPushButton(this)),
      stopButton(new QPushButton(this)), micButton(new QPushButton(this)), outerView(new QWidget(this)), recordingStatusLabel(new QLabel(this))
{
    // Created after the buttons and stretched over the whole panel, so without this it would lie
    // on top of them and take their clicks.
    outerView->lower();
    recordingStatusLabel->hide();
    kit::View::setBackgroundColor(this, Qt::transparent);
    setUpOuterView();
    setUpMicButton();
    setUpTimerLabel();
    setUpPulseView();
    setUpPauseButton();
    setUpStopButton();
    setUpStatusLabel();
    connect(micButton, &QPushButton::clicked, this, &RecordingView::recordingAction);
    connect(pausePlayButton, &QPushButton::clicked, this, &RecordingView::playPauseAction);
    connect(stopButton, &QPushButton::clicked, this, &RecordingView::stopButtonAction);
    resize(320, 260);
}

// Defined here because the header only forward-declares kit::AudioRecorder, and the unique_ptr
// needs the full type to delete it. The timers are shared objects, so they are stopped by hand
// instead of relying on the last reference going away.
RecordingView::~RecordingView()
{
    for (const auto &t : {timer, animationTimer})
        if (t)
            t->invalidate();
}

void RecordingView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutContent();
}

void RecordingView::layoutContent()
{
    const int w = width(), h = height();
    outerView->setGeometry(rect());
    timerLabel->setGeometry(0, 16, w, 60);
    recordingStatusLabel->setGeometry(0, 76, w, 24);
    // In a 320 by 260 panel the centre is (160, 200), which is 260 less the margin of 24 and half
    // of 72. Pause then starts at x 56 and stop at x 220, both 24 clear of the microphone.
    const QPoint centre(w / 2, h - 24 - micSide / 2);
    micButton->setGeometry(centre.x() - micSide / 2, centre.y() - micSide / 2, micSide, micSide);
    // Scale 1 gives a ring of 72 and scale 2 one of 144. It is placed from the centre again on
    // every pass, so it grows evenly around the button.
    const int ring = int(micSide * m_ringScale);
    outerViewOfRecordingButton->setGeometry(centre.x() - ring / 2, centre.y() - ring / 2, ring, ring);
    kit::View::setCornerRadius(outerViewOfRecordingButton, ring / 2.0);
    pausePlayButton->setGeometry(centre.x() - micSide / 2 - 24 - 44, centre.y() - 22, 44, 44);
    stopButton->setGeometry(centre.x() + micSide / 2 + 24, centre.y() - 22, 44, 44);
    // The ring overlaps the microphone, so the button has to stay in front of it.
    micButton->raise();
}

// Treats the seconds as a moment after the epoch and formats it in GMT, so no local offset creeps
// in: 3,725 s gives "01:02:05". Being a time of day, it starts again from "00:00:00" after 24
// hours.
QString RecordingView::hourMinuteSecondText(double seconds)
{
    static const kit::DateFormatter formatter(QStringLiteral("HH:mm:ss"), QStringLiteral("en_US_POSIX"), QStringLiteral("GMT"));
    return formatter.string(QDateTime::fromMSecsSinceEpoch(qint64(std::floor(seconds * 1000)), QTimeZone::utc()));
}

QString RecordingView::imageName(const QPushButton *button) { return button->property("imageName").toString(); }

// Changes the picture and the enabled state together. The name is kept as a property because
// imageName reads it back from there.
void RecordingView::setControlImage(QPushButton *button, const QString &name, double alpha, bool active)
{
    button->setProperty("imageName", name);
    kit::View::setTemplateImage(button, Singleton::shared().imageFromBundle(name), QColor(255, 255, 255, int(255 * alpha)));
    button->setEnabled(active);
}

void RecordingView::setUpOuterView()
{
    kit::View::setBackgroundColor(outerView, Qt::transparent);
    kit::View::setBorder(outerView, 1, Qt::white);
    kit::View::setCornerRadius(outerView, 10);
}

void RecordingView::setUpMicButton()
{
    kit::View::setBackgroundColor(micButton, QColor(229, 57, 53));
    kit::View::setCornerRadius(micButton, micSide / 2.0);
    // A flat button paints no palette fill.
    micButton->setStyleSheet(QStringLiteral("QPushButton{background-color:rgb(229,57,53);border:none;border-radius:%1px;}"
                                            "QPushButton:disabled{background-color:rgba(229,57,53,140);}").arg(micSide / 2));
    micButton->setFlat(true);
    micButton->setIconSize(QSize(32, 32));
    setControlImage(micButton, QStringLiteral("mic"), 1, true);
    micButton->setText(QString());
}

void RecordingView::setUpTimerLabel()
{
    timerLabel->setFont(kit::Fonts::font(QStringLiteral("Montserrat-ExtraLight"), constants::scaledToScreenWidth(45)));
    kit::View::setTextColor(timerLabel, QColor(255, 255, 255, 128));
    timerLabel->setAlignment(Qt::AlignCenter);
    timerLabel->setText(QStringLiteral("00:00:00"));
    addCharacterSpacing(timerLabel, 1);
    // No recorder exists yet, so this just clears the clock fields and counts no stop.
    finishRecording();
}

void RecordingView::setUpPulseView()
{
    kit::View::setBackgroundColor(outerViewOfRecordingButton, QColor(255, 255, 255, 26));
    outerViewOfRecordingButton->hide();
}

void RecordingView::styleControlButton(QPushButton *button)
{
    button->setFlat(true);
    kit::View::setBorder(button, 0.5, Qt::white);
    kit::View::setBackgroundColor(button, Qt::transparent);
    kit::View::setCornerRadius(button, 22);
}

void RecordingView::setUpPauseButton()
{
    styleControlButton(pausePlayButton);
    showPauseInactive();
}

void RecordingView::showPauseInactive() { setControlImage(pausePlayButton, QStringLiteral("pauseInactive"), 0.5, false); }

void RecordingView::setUpStopButton()
{
    styleControlButton(stopButton);
    showStopInactive();
}

void RecordingView::showStopInactive() { setControlImage(stopButton, QStringLiteral("stopRecordingInactive"), 0.5, false); }

void RecordingView::setUpStatusLabel()
{
    recordingStatusLabel->setFont(kit::Fonts::font(QStringLiteral("Montserrat-SemiBold"), constants::scaledToScreenWidth(16)));
    kit::View::setTextColor(recordingStatusLabel, Qt::white);
    recordingStatusLabel->setAlignment(Qt::AlignCenter);
    recordingStatusLabel->setText(tapMicrophoneToRecordText());
    addCharacterSpacing(recordingStatusLabel, 2);
}

void RecordingView::prepareRecording()
{
    recordingSession = true;
    if (kit::AudioRecorder::recordPermission() == kit::AudioRecorder::Permission::granted) {
        startRecordingOnMain();
        return;
    }
    // The answer can arrive after the panel is gone. A late grant is then dropped, while a refusal
    // is still shown to the user.
    QPointer<RecordingView> self(this);
    kit::AudioRecorder::requestRecordPermission([self](bool granted) {
        if (!granted)
            Singleton::shared().showErrorMessage(permitAudioText(), ERROR_TYPE::error);
        else if (self)
            self->startRecordingOnMain();
    });
}

// Queues the start instead of calling it, so the widget work runs on the main queue whichever path
// led here.
void RecordingView::startRecordingOnMain()
{
    QPointer<RecordingView> self(this);
    kit::Dispatch::main([self] {
        if (self)
            self->beginRecording();
    });
}

// Begins with a ring the size of the button and 2 as the next target. A pulse timer that is still
// valid is kept, since a second one would flip the target twice a second.
void RecordingView::startPulse()
{
    m_ringScale = 1;
    layoutContent();
    zoomScale = 2;
    if (!animationTimer || !animationTimer->isValid()) {
        QPointer<RecordingView> self(this);
        animationTimer = kit::Timer::scheduled(1.0, true, [self] {
            if (self)
                self->animateOuterView();
        });
    }
}

void RecordingView::beginRecording()
{
    // The host hears of the start before the recorder is tried. If the recorder then fails,
    // recordingStopped(false) and recordingFailedToStart follow, in that order.
    if (delegate)
        delegate->recordingStarted();
    // A recorder that cannot be made leaves the panel idle.
    if (!startRecording())
        return;
    micButton->setEnabled(false);
    setControlImage(pausePlayButton, QStringLiteral("pause"), 1, true);
    setControlImage(stopButton, QStringLiteral("stopRecording"), 1, true);
    recordingStatusLabel->setText(recordingAudioText());
    startPulse();
}

void RecordingView::animateOuterView()
{
    // Copied because zoomScale is flipped below for the next tick, so the targets run 2, 1, 2, 1.
    // The first tick comes a second after the start, and the ring stays hidden until then.
    const double target = zoomScale;
    kit::animate(1.0, [this, target] {
        outerViewOfRecordingButton->show();
        m_ringScale = target;
        layoutContent();
    });
    zoomScale = zoomScale == 2 ? 1 : 2;
}

void RecordingView::playPauseAction()
{
    // A valid timer means recording is under way, so the same button pauses. Otherwise it resumes.
    if (timer && timer->isValid()) {
        pauseRecording();
        return;
    }
    if (delegate)
        delegate->recordingPauseChanged(true);
    // Pausing left audioRecorder set, so this goes on with the same file.
    startRecording();
    setControlImage(pausePlayButton, QStringLiteral("pause"), 1, true);
    recordingStatusLabel->setText(recordingAudioText());
    startPulse();
}

void RecordingView::pauseRecording()
{
    if (delegate)
        delegate->recordingPauseChanged(false);
    pauseTimers();
    setControlImage(pausePlayButton, QStringLiteral("resumeRecording"), 1, true);
    recordingStatusLabel->setText(recordingPausedText());
    outerViewOfRecordingButton->hide();
}

void RecordingView::pauseTimers()
{
    // Banks the time as of the last tick, so the count continues after a resume: 12.0 s banked and
    // 3.5 s since the resume show as 15.5 s.
    if (duration)
        stopDuration = *duration;
    if (timer)
        timer->invalidate();
    timer.reset();
    if (audioRecorder)
        audioRecorder->pause();
    if (animationTimer)
        animationTimer->invalidate();
    animationTimer.reset();
}

void RecordingView::stopRecording(bool byStopButton)
{
    // Comes first so that audioRecorder is already empty when the delegate is told. The file
    // itself may still be being written at that point.
    finishRecording();
    micButton->setEnabled(true);
    showStopInactive();
    showPauseInactive();
    recordingStatusLabel->setText(tapMicrophoneToRecordText());
    if (delegate)
        delegate->recordingStopped(byStopButton);
    outerViewOfRecordingButton->hide();
}

void RecordingView::stopButtonAction()
{
    // stopRecording puts the panel back in its ready state, so the two changes below must follow
    // it. Within this class the microphone comes back on only through another stopRecording.
    stopRecording(true);
    recordingStatusLabel->setText(recordingStoppedText());
    micButton->setEnabled(false);
}

void RecordingView::updateTimer()
{
    currentTimer = kit::Clock::now();
    if (!startTimer)
        return;
    duration = stopDuration + startTimer->msecsTo(*currentTimer) / 1000.0;
    timerLabel->setText(hourMinuteSecondText(*duration));
}

void RecordingView::finishRecording()
{
    for (const auto &t : {timer, animationTimer})
        if (t)
            t->invalidate();
    timer.reset();
    animationTimer.reset();
    startTimer.reset();
    currentTimer.reset();
    stopDuration = 0;
    if (!audioRecorder)
        return;
    // Counts the stops whose file is still being completed. With two under way, the first
    // completion leaves 1 and returns, and the second reaches 0 and runs the waiting callbacks.
    ++m_stopping;
    QPointer<RecordingView> self(this);
    kit::AudioRecorder::stopAndRelease(std::move(audioRecorder), [self] {
        if (!self || --self->m_stopping > 0)
            return;
        // Moved to a local list first, so a callback can register another wait, or delete the
        // panel, without disturbing the loop.
        const auto waiting = std::move(self->m_afterStop);
        self->m_afterStop.clear();
        for (const auto &then : waiting)
            then();
    });
}

void RecordingView::whenFileComplete(std::function<void()> then)
{
    // With no file being completed, the callback runs inside this call, so the caller must have
    // its own state ready beforehand.
    if (m_stopping > 0)
        m_afterStop.push_back(std::move(then));
    else
        then();
}

bool RecordingView::startRecording()
{
    if (timer && timer->isValid())
        return true;
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    // The file's place is derived from the job id and the section index, so a start without a
    // task, a job id or an index of 0 or more is turned down.
    if (!task || !task->jobId || !sectionIndex || *sectionIndex < 0)
        return false;
    const QUrl url = AudioTableViewCell::recordingURL(*task->jobId, *sectionIndex);
    if (audioRecorder) {
        audioRecorder->record();
    } else {
        QString error;
        audioRecorder = kit::AudioRecorder::make(url.toLocalFile(), {12000, 1, 64}, &error);
        if (!audioRecorder || !audioRecorder->record()) {
            qCWarning(lcAttachments).noquote() << "errorrrrrrrrrrrrrr" << error;
            // Dropped before stopRecording below, so that finishRecording finds no recorder and
            // counts no file to wait for.
            audioRecorder.reset();
            // No file of an earlier recording is handed over for this one.
            audioURL.clear();
            timerLabel->setText(QStringLiteral("00:00:00"));
            stopRecording(false);
            if (delegate)
                delegate->recordingFailedToStart();
            if (!error.isEmpty())
                Singleton::shared().showErrorMessage(error, ERROR_TYPE::error);
            return false;
        }
    }
    // Rebuilt on each start, with empty slots before this section: index 2 gives three entries, of
    // which only the last is set.
    audioURL = QList<std::optional<QUrl>>(*sectionIndex + 1);
    audioURL[*sectionIndex] = url;
    // Counts afresh from now. Earlier stretches are carried by stopDuration, so the length of a
    // pause is left out.
    startTimer = kit::Clock::now();
    QPointer<RecordingView> self(this);
    timer = kit::Timer::scheduled(0.1, true, [self] {
        if (self)
            self->updateTimer();
    });
    return true;
}

} // namespace drovel
