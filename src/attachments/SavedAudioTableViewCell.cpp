/*
 * Shows an attached voice note as a row and keeps its controls in step with the player inherited
 * from VoiceNoteView. The overridden hooks carry changes to the row: a download swaps the play
 * button for the spinner, the start of playback sets the slider's range and the label's timer, and
 * a stop brings back the play picture. User actions go the other way, to togglePlayback, to the
 * player's position or to the delegate. The slider holds whole hundredths of a second while the
 * player works in seconds, so values are converted between the two.
 */
#include "attachments/SavedAudioTableViewCell.h"

#include "attachments/ImageTableDelegate.h"
#include "state/Constants.h"
#include "state/Singleton.h"

#include "kit/core/Clock.h"
#include "kit/core/DateFormatter.h"
#include "kit/media/AudioPlayer.h"
#include "kit/ui/ActivityIndicatorView.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/View.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QTimeZone>

namespace drovel {

namespace {

// The style sheets below spell out the same colour as rgb(70,149,246), so a change here has to be
// made there too.
const QColor accent(70, 149, 246);

// Taps on the slider seek to where they land.
class TapSlider : public QSlider {
public:
    using QSlider::QSlider;
    // Receives x in the coordinates of the slider's parent, not of the slider.
    std::function<void(int x)> tapped;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // Runs before the slider's own press handling, which still follows.
        if (tapped)
            tapped(mapToParent(event->position().toPoint()).x());
        QSlider::mousePressEvent(event);
    }
};

} // namespace

SavedAudioTableViewCell::SavedAudioTableViewCell(QWidget *parent)
    : VoiceNoteView(parent), icon(new kit::ImageView(this)), playPauseButton(new QPushButton(this)),
      progressSlider(new TapSlider(Qt::Horizontal, this)), timerLabel(new QLabel(this)), deleteButton(new QPushButton(this)),
      activityIndicator(new kit::ActivityIndicatorView(this, accent))
{
    setFixedHeight(56);
    kit::View::setBackgroundColor(this, Qt::white);
    const Singleton &shared = Singleton::shared();
    icon->setImage(shared.imageFromBundle(QStringLiteral("recIcon")));
    icon->setContentMode(kit::ImageView::ContentMode::scaleAspectFit);
    playPauseButton->setFlat(true);
    playPauseButton->setFixedSize(36, 36);
    kit::View::setBackgroundColor(playPauseButton, accent);
    playPauseButton->setStyleSheet(QStringLiteral("QPushButton{background-color:rgb(70,149,246);border:none;border-radius:18px;}"));
    kit::View::setCornerRadius(playPauseButton, 18);
    deleteButton->setFlat(true);
    deleteButton->setFixedSize(24, 24);
    kit::View::setBackgroundColor(deleteButton, Qt::white);
    kit::View::setCornerRadius(deleteButton, 12);
    kit::View::setTemplateImage(deleteButton, shared.imageFromBundle(QStringLiteral("remove")), Qt::black);
    setPlayPauseImage(false);
    timerLabel->setText(QStringLiteral("00:00"));
    timerLabel->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Light"), constants::scaledToScreenWidth(12)));
    kit::View::setTextColor(timerLabel, QColor(0, 0, 0, 128));
    progressSlider->setRange(0, 0);
    progressSlider->setStyleSheet(QStringLiteral(
        "QSlider::groove:horizontal{height:3px;background:rgb(237,237,237);}"
        "QSlider::sub-page:horizontal{background:rgb(70,149,246);}"
        "QSlider::handle:horizontal{width:12px;margin:-5px 0;border-radius:6px;background:rgb(70,149,246);}"));
    // The cast holds because the constructor made this slider a TapSlider. The header knows it
    // just as a QSlider, since the subclass is local to this file.
    static_cast<TapSlider *>(progressSlider)->tapped = [this](int x) { tapActionWithTap(x); };
    activityIndicator->stopAnimating();

    connect(playPauseButton, &QPushButton::clicked, this, &SavedAudioTableViewCell::playPauseAction);
    connect(deleteButton, &QPushButton::clicked, this, &SavedAudioTableViewCell::deleteAction);
    // sliderMoved comes only while the handle is held down, so progress updates outside a drag do
    // not make the player seek.
    connect(progressSlider, &QSlider::sliderMoved, this, &SavedAudioTableViewCell::changeAudioPositionAction);
}

SavedAudioTableViewCell::~SavedAudioTableViewCell()
{
    if (statusUpdateTimer)
        statusUpdateTimer->invalidate();
}

void SavedAudioTableViewCell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int h = height();
    icon->setGeometry(16, (h - 24) / 2, 24, 24);
    playPauseButton->move(48, (h - 36) / 2);
    // Centred over the play button, whose place it takes during a download.
    activityIndicator->move(48 + (36 - activityIndicator->width()) / 2, (h - activityIndicator->height()) / 2);
    deleteButton->move(width() - 16 - 24, (h - 24) / 2);
    timerLabel->setGeometry(deleteButton->x() - 52, 0, 44, h);
    // In a row 360 wide the delete button starts at 320 and the label at 268, so the slider runs
    // from 96 to 260, 8 short of the label. A very narrow row gives a width of 0, not a negative
    // one.
    progressSlider->setGeometry(96, (h - 20) / 2, std::max(0, timerLabel->x() - 104), 20);
}

double SavedAudioTableViewCell::sliderValue() const { return progressSlider->value() / 100.0; }
double SavedAudioTableViewCell::sliderMaximum() const { return progressSlider->maximum() / 100.0; }

// Rounds to the nearest hundredth, so 12.346 s becomes 1235. QSlider then clamps the value to its
// range.
void SavedAudioTableViewCell::setSlider(double seconds)
{
    progressSlider->setValue(int(std::lround(seconds * 100)));
}

QString SavedAudioTableViewCell::formatPlaybackTime(double seconds)
{
    static const kit::DateFormatter formatter(QStringLiteral("mm:ss"), QStringLiteral("en_US_POSIX"), QStringLiteral("UTC"));
    return formatter.string(QDateTime::fromMSecsSinceEpoch(qint64(std::floor(seconds * 1000)), QTimeZone::utc()));
}

void SavedAudioTableViewCell::setPlayPauseImage(bool playing)
{
    const QString name = playing ? QStringLiteral("pauseAudio") : QStringLiteral("playAudio");
    playPauseButton->setProperty("imageName", name);
    kit::View::setTemplateImage(playPauseButton, Singleton::shared().imageFromBundle(name), Qt::white);
}

void SavedAudioTableViewCell::updatePlaybackState(bool playing)
{
    restartProgressTimer();
    setPlayPauseImage(playing);
}

void SavedAudioTableViewCell::playPauseAction() { togglePlayback(sectionNo); }

void SavedAudioTableViewCell::deleteAction()
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    // The tap is dropped unless there is a task with custom fields, a delegate and a section index
    // to report.
    if (!task || !task->customFieldArray || task->customFieldArray->isEmpty() || !delegate || !sectionNo)
        return;
    delegate->deleteItem(0, *sectionNo, ImageType::audio);
}

void SavedAudioTableViewCell::changeAudioPositionAction()
{
    if (player)
        player->setCurrentTime(sliderValue());
}

void SavedAudioTableViewCell::tapActionWithTap(int x)
{
    // Without a player there is nothing to seek, and a width of 0 would be divided by below.
    if (!player || progressSlider->width() <= 0)
        return;
    // The slider's own x is taken off because x is measured in the cell. With the slider at 96,
    // 200 wide and a maximum of 40 s, a tap at 146 gives 50 * 40 / 200 = 10 s.
    const double time = double(x - progressSlider->x()) * sliderMaximum() / progressSlider->width();
    player->setCurrentTime(time);
    setSlider(time);
}

// Falls back to the start of the slider when there is no player.
void SavedAudioTableViewCell::progressWith() { setSlider(player ? player->currentTime() : 0); }

void SavedAudioTableViewCell::updateTimer()
{
    if (player)
        timerLabel->setText(formatPlaybackTime(player->currentTime()));
}

void SavedAudioTableViewCell::downloadStarted()
{
    // playbackStarted leaves the spinner fully transparent, so a later download has to make it
    // visible again.
    kit::View::setAlpha(activityIndicator, 1);
    activityIndicator->show();
    activityIndicator->startAnimating();
    playPauseButton->hide();
    setTakesTouches(false);
}

void SavedAudioTableViewCell::returnToIdle()
{
    activityIndicator->stopAnimating();
    activityIndicator->hide();
    playPauseButton->show();
    setTakesTouches(true);
}

// Needs player to be set already, as it is used below without a check.
void SavedAudioTableViewCell::playbackStarted()
{
    kit::View::setAlpha(activityIndicator, 0);
    // Stops the timer of an earlier start, so two never update the label at once.
    if (statusUpdateTimer)
        statusUpdateTimer->invalidate();
    QPointer<SavedAudioTableViewCell> self(this);
    statusUpdateTimer = kit::Timer::scheduled(0.5, true, [self] {
        if (self)
            self->updateTimer();
    });
    activityIndicator->stopAnimating();
    activityIndicator->hide();
    playPauseButton->show();
    // Kept as a function because it runs twice over: now, and whenever the player reports a new
    // duration. A note of 41.3 s gives a range of 0 to 4130.
    const auto setRange = [self] {
        if (self && self->player)
            self->progressSlider->setRange(0, int(std::lround(self->player->duration() * 100)));
    };
    // Must come before setSlider. The range starts as 0 to 0, and any position set within it would
    // be clamped to 0.
    setRange();
    player->durationChanged = setRange;
    setSlider(player->currentTime());
    updatePlaybackState(true);
}

// At the end of the note the label's timer is stopped and the time goes back to zero. On any other
// stop both are left alone, so the row keeps showing how far it got.
void SavedAudioTableViewCell::playerStopping(bool finished)
{
    if (finished) {
        if (statusUpdateTimer)
            statusUpdateTimer->invalidate();
        statusUpdateTimer.reset();
        timerLabel->setText(QStringLiteral("00:00"));
    }
    setPlayPauseImage(false);
}

} // namespace drovel
