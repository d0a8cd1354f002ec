/*
 * Draws the state of a voice note on a small tile: glyph, colour, progress bar and download
 * spinner. The playback and download steps are driven by the VoiceNoteView base class, whose hooks
 * are overridden here to change only the look and whether the item takes touches. Playback hooks
 * switch glyph and colour together, and progressWith moves the bar from the player's time. Removal
 * takes a separate path, from the button to the delegate.
 */
#include "attachments/RecordingCollectionCell.h"

#include "state/Constants.h"
#include "state/Singleton.h"
#include "widgets/CellButton.h"

#include "kit/media/AudioPlayer.h"
#include "kit/ui/ActivityIndicatorView.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/View.h"

#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>

namespace drovel {

namespace {
const QColor playingTile(70, 149, 246);
const QColor restingTile(15, 189, 52);
} // namespace

RecordingCollectionCell::RecordingCollectionCell(QWidget *parent)
    : VoiceNoteView(parent), backgroundColoredView(new QWidget(this)), playPauseButton(new QPushButton(backgroundColoredView)),
      fileNameLabel(new QLabel(QStringLiteral("Voice note"), this)), removeButton(new CellButton(this)),
      progressView(new QProgressBar(backgroundColoredView)), activityIndicator(new kit::ActivityIndicatorView(backgroundColoredView, Qt::white))
{
    playPauseButton->setFlat(true);
    // Clicks pass through the glyph to the item beneath, so a press on it counts as a press on the
    // tile.
    playPauseButton->setAttribute(Qt::WA_TransparentForMouseEvents);
    progressView->hide();
    // QProgressBar holds whole numbers, so fractions are stored in thousandths; setProgress and
    // progress() convert with the same 1000.
    progressView->setRange(0, 1000);
    progressView->setTextVisible(false);
    progressView->setStyleSheet(QStringLiteral("QProgressBar{border:0;background:rgba(255,255,255,128);}"
                                               "QProgressBar::chunk{background:white;}"));
    kit::View::setBackgroundColor(this, Qt::white);
    kit::View::setBackgroundColor(removeButton, Qt::white);
    removeButton->setNormalImage(QStringLiteral("remove"));
    kit::View::setCornerRadius(removeButton, 12);
    setPlayPauseImage(false);
    kit::View::setBackgroundColor(backgroundColoredView, restingTile);
    kit::View::setCornerRadius(backgroundColoredView, 3);
    fileNameLabel->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Light"), constants::scaledToScreenWidth(12)));
    fileNameLabel->setAlignment(Qt::AlignCenter);
    kit::View::setTextColor(fileNameLabel, Qt::black);
    activityIndicator->stopAnimating();
    activityIndicator->hide();
    connect(removeButton, &QPushButton::clicked, this, &RecordingCollectionCell::removeAction);
    resize(82, 82);
}

void RecordingCollectionCell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int w = width();
    // The bottom 20 are for the caption. At the initial 82 by 82 the tile is 62 high, the glyph
    // sits at (25, 15), the progress bar at y = 54 and the remove button at x = 58.
    const int tile = height() - 20;
    backgroundColoredView->setGeometry(0, 0, w, tile);
    playPauseButton->setGeometry((w - 32) / 2, (tile - 32) / 2, 32, 32);
    playPauseButton->setIconSize(QSize(28, 28));
    activityIndicator->move((w - activityIndicator->width()) / 2, (tile - activityIndicator->height()) / 2);
    progressView->setGeometry(4, tile - 8, w - 8, 4);
    fileNameLabel->setGeometry(0, tile, w, 20);
    removeButton->setGeometry(w - 24, 0, 24, 24);
    // The remove button overlaps the tile's corner and has to stay above it to be seen and
    // clicked.
    removeButton->raise();
}

// Touches on the item reach the strip's selection, as an item's do.
void RecordingCollectionCell::mouseReleaseEvent(QMouseEvent *event) { event->ignore(); }

// Reads back the name that setPlayPauseImage stored as a property, since the button itself holds
// only the picture.
QString RecordingCollectionCell::glyphName() const { return playPauseButton->property("imageName").toString(); }
QColor RecordingCollectionCell::tileColor() const { return kit::View::backgroundColor(backgroundColoredView).value_or(QColor()); }
double RecordingCollectionCell::progress() const { return progressView->value() / 1000.0; }

// Values outside 0 to 1 are clamped, then rounded: 0.3336 becomes 334 and 1.2 becomes 1000.
void RecordingCollectionCell::setProgress(double fraction)
{
    progressView->setValue(int(std::lround(std::clamp(fraction, 0.0, 1.0) * 1000)));
}

void RecordingCollectionCell::removeAction()
{
    // The tag is read at the click, so it must be kept equal to the item's current index.
    if (delegate)
        delegate->removeRecording(removeButton->tag);
}

void RecordingCollectionCell::setPlayPauseImage(bool playing)
{
    const QString name = playing ? QStringLiteral("pause") : QStringLiteral("playRecording");
    playPauseButton->setProperty("imageName", name);
    kit::View::setTemplateImage(playPauseButton, Singleton::shared().imageFromBundle(name), Qt::white);
}

// The bar is hidden by the constructor, so it is shown here before the timer starts to move it.
void RecordingCollectionCell::startProgressTimer()
{
    progressView->show();
    restartProgressTimer();
}

void RecordingCollectionCell::updatePlaybackState(bool playing, bool showProgress)
{
    // playerStopping hides the bar through its alpha, not with hide(), so show() alone would leave
    // it invisible; the alpha has to be restored as well.
    if (showProgress)
        kit::View::setAlpha(progressView, 1);
    startProgressTimer();
    kit::View::setBackgroundColor(backgroundColoredView, playing ? playingTile : restingTile);
    setPlayPauseImage(playing);
}

// With no player, or a duration still at zero, the bar goes to 0, which also avoids a division by
// zero. A position of 15 in a recording of 60 gives 0.25.
void RecordingCollectionCell::progressWith()
{
    setProgress(player && player->duration() > 0 ? player->currentTime() / player->duration() : 0);
}

// Shows the spinner and stops the item from taking touches, so a second tap cannot act on it
// during the download. downloadTaskEnded undoes both.
void RecordingCollectionCell::downloadStarted()
{
    kit::View::setAlpha(activityIndicator, 1);
    activityIndicator->show();
    activityIndicator->startAnimating();
    setTakesTouches(false);
}

void RecordingCollectionCell::downloadTaskEnded()
{
    activityIndicator->stopAnimating();
    activityIndicator->hide();
    setTakesTouches(true);
}

void RecordingCollectionCell::returnToIdle() { downloadTaskEnded(); }

// Reads the player without a null check, so it must exist before this hook is called. Progress is
// set at once so that the bar does not show an old position until the timer's first tick.
void RecordingCollectionCell::playbackStarted()
{
    activityIndicator->stopAnimating();
    activityIndicator->hide();
    setProgress(player->duration() > 0 ? player->currentTime() / player->duration() : 0);
    kit::View::setAlpha(progressView, 1);
    startProgressTimer();
    kit::View::setBackgroundColor(backgroundColoredView, playingTile);
    setPlayPauseImage(true);
}

// Returns the tile to its resting look. The argument is ignored: both values give the same result.
void RecordingCollectionCell::playerStopping(bool)
{
    kit::View::setAlpha(progressView, 0);
    kit::View::setBackgroundColor(backgroundColoredView, restingTile);
    setPlayPauseImage(false);
}

} // namespace drovel
