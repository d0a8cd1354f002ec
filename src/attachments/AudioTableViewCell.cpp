/*
 * Draws a table row whose round microphone button records a voice note while it is held down. A
 * long press starts the recording and its end saves it, while a pan on the same button stops the
 * recording, moves the button with the finger and discards the note if the slide ends past the
 * middle of the row. Both gestures share the recorder, the two timers and the button's scale and
 * offset, from which one layout method places everything. The recorder may stop later than the
 * call that asks for it, so the finished file goes to the delegate only once no stop is pending.
 * Delayed callbacks hold the row through a QPointer, because it may be gone when they run.
 */
#include "attachments/AudioTableViewCell.h"

#include "attachments/SaveAudioDelegate.h"
#include "attachments/SavedAudioTableViewCell.h"
#include "attachments/VoiceNoteView.h"
#include "state/Constants.h"
#include "state/Singleton.h"
#include "util/Texts.h"

#include "kit/core/Clock.h"
#include "kit/core/Device.h"
#include "kit/core/Dispatch.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/LocalFiles.h"
#include "kit/media/AudioRecorder.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/View.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace drovel {

namespace {
// The button's style sheet in the constructor spells out the same colour in digits, so a change
// here has to be made there too.
const QColor accent(70, 149, 246);
constexpr int micSide = 44;
constexpr int micMargin = 12;

bool rightToLeft() { return QApplication::layoutDirection() == Qt::RightToLeft; }
} // namespace

AudioTableViewCell::AudioTableViewCell(QWidget *parent)
    : QWidget(parent), micButton(new QPushButton(this)), icon(new kit::ImageView(this)), placeholderLabel(new QLabel(this)),
      timerLabel(new QLabel(this)), rightArrow(new kit::ImageView(this))
{
    setFixedHeight(64);
    kit::View::setBackgroundColor(this, Qt::white);
    micButton->setFlat(true);
    kit::View::setBackgroundColor(micButton, accent);
    micButton->setStyleSheet(QStringLiteral("QPushButton{background-color:rgb(70,149,246);border:none;border-radius:%1px;}").arg(micSide / 2));
    kit::View::setCornerRadius(micButton, micSide / 2.0);
    kit::View::setTemplateImage(micButton, Singleton::shared().imageFromBundle(QStringLiteral("mic")), Qt::white);
    icon->setContentMode(kit::ImageView::ContentMode::scaleAspectFit);
    rightArrow->setContentMode(kit::ImageView::ContentMode::scaleAspectFit);
    // Both see the finger: the slide is followed while the press lasts.
    auto *press = new kit::LongPressGestureRecognizer(micButton, [this](kit::GestureRecognizer &g) { pressActionWithTap(g.state()); });
    press->minimumPressDuration = 0.5;
    // So large a distance keeps the slide from failing the press, whose end is what saves the note
    // and resets the row.
    press->allowableMovement = 1e9;
    press->setCancelsTouchesInView(false);
    auto *pan = new kit::PanGestureRecognizer(micButton, [this](kit::GestureRecognizer &g) {
        // The mic follows the finger, so its own coordinates move with it: add its travel back.
        panActionWithPan(g.state(), static_cast<kit::PanGestureRecognizer &>(g).translation().x() + m_micTranslation);
    });
    pan->setCancelsTouchesInView(false);
    setUpCell();
}

// Both timers repeat, so they are stopped here rather than left ticking for a row that no longer
// exists.
AudioTableViewCell::~AudioTableViewCell()
{
    for (const auto &t : {timer, animationTimer})
        if (t)
            t->invalidate();
}

QUrl AudioTableViewCell::recordingURL(qint64 jobId, int sectionIndex)
{
    // In the agent's folder, so it leaves with the agent; apart from the saved note, never over it.
    const QString note = Singleton::agentFilePath(Singleton::attachmentFileName(jobId, sectionIndex, std::nullopt, QStringLiteral("m4a")));
    const QFileInfo at(note);
    // A note at /agent/a.m4a is recorded to /agent/Recordings/a.m4a: same name, one folder deeper.
    return QUrl::fromLocalFile(at.path() + QStringLiteral("/Recordings/") + at.fileName());
}

// The players' clock text: the same minutes and seconds.
QString AudioTableViewCell::minuteSecondText(double seconds) { return SavedAudioTableViewCell::formatPlaybackTime(seconds); }

void AudioTableViewCell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutContent();
}

// Scale and offset go into the button's real geometry, not just its painting, so the end of a
// press can tell from geometry() how far the mic was slid.
void AudioTableViewCell::setMicTransform(double scale, double translation)
{
    m_micScale = scale;
    m_micTranslation = translation;
    layoutContent();
}

// Places everything from the row's size, the mic's transform and the arrow and text margins,
// mirrored for right-to-left. In a left-to-right row 360 wide the mic's centre rests at 360 - 12 -
// 22 = 326. While recording, the timer takes 48, so the text starts at 16 + 22 + 8 + 48 + 8 = 102.
// With a trailing margin of 102 it may run to 298, and the arrow with its gap takes 30 of that,
// leaving the text 166.
void AudioTableViewCell::layoutContent()
{
    const int w = width(), h = height();
    const bool rtl = rightToLeft();
    const int side = int(std::lround(micSide * m_micScale));
    const int baseCentre = rtl ? micMargin + micSide / 2 : w - micMargin - micSide / 2;
    micButton->setGeometry(int(baseCentre + m_micTranslation) - side / 2, (h - side) / 2, side, side);
    micButton->setIconSize(QSize(side / 2, side / 2));
    const int iconX = rtl ? w - 16 - 22 : 16;
    icon->setGeometry(iconX, (h - 22) / 2, 22, 22);
    const int timerWidth = timerLabel->text().isEmpty() ? 0 : 48;
    timerLabel->setGeometry(rtl ? iconX - 8 - timerWidth : iconX + 30, 0, timerWidth, h);
    const int start = 16 + 22 + 8 + timerWidth + (timerWidth ? 8 : 0);
    // Never left of the start, so a narrow row or a long slide gives an empty text and not a
    // negative width.
    const int end = std::max(start, w - int(placeholderTrailing) + 40);
    const int arrowWidth = int(rightArrowWidth);
    const int textWidth = std::max(0, end - start - arrowWidth - int(rightArrowLeading));
    placeholderLabel->setGeometry(rtl ? w - start - textWidth : start, 0, textWidth, h);
    const int arrowX = start + textWidth + int(rightArrowLeading);
    rightArrow->setGeometry(rtl ? w - arrowX - arrowWidth : arrowX, (h - 20) / 2, arrowWidth, 20);
    // The mic slides across the text and the arrow, so it has to stay on top of them.
    micButton->raise();
}

// The change shows at once; the empty half-second animation only serves as a delay before done is
// called.
void AudioTableViewCell::crossDissolve(QWidget *view, std::function<void()> change, std::function<void()> done)
{
    change();
    view->update();
    kit::animate(0.5, [] {}, [done](bool) {
        if (done)
            done();
    });
}

void AudioTableViewCell::setUpCell()
{
    const Singleton &shared = Singleton::shared();
    QImage arrow = shared.imageFromBundle(QStringLiteral("rightArrowLarge"));
    // The cancelling slide runs the other way in a right-to-left row, so the arrow is turned to
    // match.
    if (rightToLeft())
        arrow = arrow.mirrored(true, false);
    rightArrow->setImage(arrow);
    rightArrowLeading = 0;
    rightArrowWidth = 0;
    rightArrow->hide();
    icon->setImage(shared.imageFromBundle(QStringLiteral("recIcon")));
    const QFont font = kit::Fonts::font(QStringLiteral("Montserrat-Light"), constants::scaledToScreenWidth(16));
    placeholderLabel->setFont(font);
    kit::View::setTextColor(placeholderLabel, QColor(0, 0, 0, 128));
    placeholderLabel->setText(tapAndHoldTheMicText());
    placeholderLabel->setWordWrap(true);
    placeholderLabel->setAlignment((rightToLeft() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    timerLabel->setFont(font);
    kit::View::setTextColor(timerLabel, Qt::black);
    timerLabel->clear();
    layoutContent();
}

void AudioTableViewCell::pressActionWithTap(State state)
{
    QPointer<AudioTableViewCell> self(this);
    if (state == State::began) {
        // Only what this press records is handed over: not a reused row's earlier file.
        audioURL.clear();
        kit::Device::vibrate();
        crossDissolve(icon, [this] { icon->setImage(Singleton::shared().imageFromBundle(QStringLiteral("recIconRed"))); }, [self] {
            if (!self)
                return;
            // Set only half a second after the press began. Until then panActionWithPan ignores
            // the finger.
            self->isRecording = true;
            self->prepareRecording();
        });
        kit::animate(0.5, [this] {
            rightArrowLeading = 10;
            rightArrowWidth = 20;
            layoutContent();
        });
        crossDissolve(rightArrow, [this] { rightArrow->show(); });
        crossDissolve(placeholderLabel, [this] {
            placeholderLabel->setText(slideToCancelText());
            placeholderLabel->setWordWrap(false);
            placeholderLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        });
        crossDissolve(timerLabel, [this] {
            timerLabel->setText(QStringLiteral("00:00"));
            layoutContent();
        });
        kit::animate(0.5, [this] { setMicTransform(1.25, m_micTranslation); });
        return;
    }
    // Moves during the press are left to the pan; here only its beginning and its end count.
    if (state != State::ended)
        return;
    if (animationTimer)
        animationTimer->invalidate();
    animationTimer.reset();
    kit::View::setAlpha(icon, 1);
    // Read before the transform is reset below, or the mic would always seem to be at rest. In a
    // row 360 wide, a mic of scale 1.25 slid by -150 has its left edge at 326 - 150 - 27 = 149,
    // short of 180, so nothing is saved.
    const QRect mic = micButton->geometry();
    const bool onItsSide = rightToLeft() ? mic.left() < width() / 2.0 : mic.left() > width() / 2.0;
    if (recordingSession && onItsSide)
        saveRecording();
    crossDissolve(icon, [this] { icon->setImage(Singleton::shared().imageFromBundle(QStringLiteral("recIcon"))); }, [self] {
        if (self)
            self->isRecording = false;
    });
    kit::animate(0.5, [this] {
        rightArrowLeading = 0;
        rightArrowWidth = 0;
        layoutContent();
    });
    crossDissolve(rightArrow, [this] { rightArrow->hide(); });
    crossDissolve(placeholderLabel, [this] {
        placeholderLabel->setText(tapAndHoldTheMicText());
        placeholderLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        placeholderLabel->setWordWrap(true);
    });
    crossDissolve(timerLabel, [this] { timerLabel->clear(); });
    // This also lays the row out again, which takes back the width of the timer text cleared just
    // above.
    kit::animate(0.5, [this] { setMicTransform(1, 0); });
}

// Starts the blinking icon, then records only if permission is already there; otherwise this press
// just asks for it.
void AudioTableViewCell::prepareRecording()
{
    if (animationTimer)
        animationTimer->invalidate();
    QPointer<AudioTableViewCell> self(this);
    animationTimer = kit::Timer::scheduled(0.5, true, [self] {
        if (self)
            self->showRecording();
    });
    recordingSession = true;
    if (kit::AudioRecorder::recordPermission() == kit::AudioRecorder::Permission::granted) {
        startRecordingOnMain();
        return;
    }
    // A yes records with the next press.
    kit::AudioRecorder::requestRecordPermission([](bool granted) {
        // The answer may come long after the press, so the callback uses nothing of the row.
        if (!granted)
            Singleton::shared().showErrorMessage(permitAudioText(), ERROR_TYPE::error);
    });
}

void AudioTableViewCell::showRecording()
{
    // Copied before the flip below, so the animation heads for this tick's value and the next tick
    // for the opposite one.
    const double target = alphaRecording;
    kit::animate(0.5, [this, target] { kit::View::setAlpha(icon, target); });
    alphaRecording = alphaRecording == 0 ? 1 : 0;
}

void AudioTableViewCell::startRecordingOnMain()
{
    QPointer<AudioTableViewCell> self(this);
    kit::Dispatch::main([self] {
        if (self)
            self->startRecording();
    });
}

void AudioTableViewCell::startRecording()
{
    // A running timer means a recording is under way, and a second start must not disturb it.
    if (timer && timer->isValid())
        return;
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!task || !task->jobId || !sectionIndex || *sectionIndex < 0)
        return;
    const QUrl url = recordingURL(*task->jobId, *sectionIndex);
    if (!audioRecorder) {
        QString error;
        audioRecorder = kit::AudioRecorder::make(url.toLocalFile(), {44100, 1, 127}, &error);
        if (!audioRecorder) {
            // Nothing of an earlier recording of this reused row may be handed over now.
            audioURL.clear();
            timerLabel->setText(QStringLiteral("00:00"));
            finishRecording();
            Singleton::shared().showErrorMessage(error, ERROR_TYPE::error);
            return;
        }
    }
    kit::NotificationCenter::defaultCenter().post(VoiceNoteView::stopAudioNotification, {}, this);
    audioRecorder->record();
    // Only the last entry is filled: section 2 gives two empty entries and then the address.
    // saveRecording looks it up by the same index.
    audioURL = QList<std::optional<QUrl>>(*sectionIndex + 1);
    audioURL[*sectionIndex] = url;
    startTimer = kit::Clock::now();
    QPointer<AudioTableViewCell> self(this);
    timer = kit::Timer::scheduled(0.1, true, [self] {
        if (self)
            self->updateTimer();
    });
}

void AudioTableViewCell::updateTimer()
{
    currentTimer = kit::Clock::now();
    if (!startTimer)
        return;
    // Measured from the clock and not by counting ticks, so late ticks do not make the time drift.
    duration = stopDuration + startTimer->msecsTo(*currentTimer) / 1000.0;
    timerLabel->setText(minuteSecondText(*duration));
}

void AudioTableViewCell::panActionWithPan(State state, double t)
{
    // From here on, any pan event ends the recording, however small the move; what follows only
    // decides whether the note is dropped.
    if (!isRecording)
        return;
    if (animationTimer)
        animationTimer->invalidate();
    animationTimer.reset();
    kit::View::setAlpha(icon, 1);
    icon->setImage(Singleton::shared().imageFromBundle(QStringLiteral("recIcon")));
    if (timer)
        timer->invalidate();
    timer.reset();
    finishRecording();

    // The mic's resting centre, which must agree with layoutContent. In a left-to-right row 360
    // wide it is 326 and the middle is 180, so a slide of -100 (226) keeps the note and one of
    // -150 (176) discards it on release.
    const double c = (rightToLeft() ? micMargin + micSide / 2.0 : width() - micMargin - micSide / 2.0);
    const double half = width() / 2.0;
    // Sliding right is the cancelling direction in a right-to-left row. In a left-to-right one the
    // mic already rests beyond this limit, so it does not move.
    if (t > 0 && state == State::changed) {
        if (c + t <= width() - micButton->width() - 15) {
            placeholderTrailing = 102 - t;
            setMicTransform(m_micScale, t);
        } else {
            kit::View::setTextColor(timerLabel, Qt::black);
        }
    } else if (t > 0 && state == State::ended) {
        if (c + t > half) {
            placeholderTrailing = 102;
            discardRecording();
        }
    } else if (t <= 0 && state == State::changed) {
        if (c + t > half) {
            placeholderTrailing = 102 - t;
            setMicTransform(m_micScale, t);
        }
        kit::View::setTextColor(timerLabel, QColor(0, 0, 0, 128));
    } else if (t <= 0 && state == State::ended) {
        if (c + t <= half) {
            placeholderTrailing = 102;
            discardRecording();
        }
    }
}

// May be called again when nothing is recording: it then resets the clock fields and returns
// before counting a stop.
void AudioTableViewCell::finishRecording()
{
    if (timer)
        timer->invalidate();
    timer.reset();
    startTimer.reset();
    currentTimer.reset();
    stopDuration = 0;
    if (!audioRecorder)
        return;
    // Counts stops still under way. With two pending, the first callback brings the count to 1 and
    // returns, and the second reaches 0 and runs the waiting hand-over.
    ++m_stopping;
    QPointer<AudioTableViewCell> self(this);
    kit::AudioRecorder::stopAndRelease(std::move(audioRecorder), [self] {
        // The count goes down before the hand-over is looked at, so it stays right even when
        // nothing is waiting.
        if (!self || --self->m_stopping > 0 || !self->m_afterStop)
            return;
        // Moved out and cleared before it runs, so it runs once.
        const auto next = std::move(self->m_afterStop);
        self->m_afterStop = nullptr;
        next();
    });
}

// Asks the recorder to stop, then checks the file's size and hands it over. With no address for
// this section, as when permission was missing, nothing is handed over.
void AudioTableViewCell::saveRecording()
{
    finishRecording();
    const auto handOver = [this] {
        if (!sectionIndex || *sectionIndex < 0 || *sectionIndex >= audioURL.size() || !audioURL.at(*sectionIndex))
            return;
        const QUrl url = *audioURL.at(*sectionIndex);
        const std::unique_ptr<QIODevice> file = kit::LocalFiles::open(url.toLocalFile());
        // A file of exactly the maximum size is still accepted.
        if (file && file->size() > maximumFileBytes) {
            Singleton::shared().showErrorMessage(fileSize5MBText(), ERROR_TYPE::error);
            return;
        }
        if (saveAudioDelegate)
            saveAudioDelegate->audioRecordingSaved(url, *sectionIndex);
    };
    // The size means something only once the recorder has finished with the file. If no stop is
    // pending, the hand-over happens right here.
    if (m_stopping > 0)
        m_afterStop = handOver;
    else
        handOver();
}

void AudioTableViewCell::discardRecording()
{
    if (timer)
        timer->invalidate();
    timer.reset();
    if (audioRecorder)
        audioRecorder->pause();
    finishRecording();
    // Cleared after the stop was requested; the pending callback still lowers the count, then
    // finds nothing to run.
    m_afterStop = nullptr; // a discarded recording is never handed over
    if (saveAudioDelegate && sectionIndex)
        saveAudioDelegate->audioRecordingDiscarded(*sectionIndex);
    timerLabel->setText(QStringLiteral("00:00"));
    finishRecording();
}

} // namespace drovel
