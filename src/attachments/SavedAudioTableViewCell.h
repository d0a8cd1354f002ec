#pragma once
#include "attachments/VoiceNoteView.h"
#include "util/WeakDelegate.h"

#include <optional>

class QLabel;
class QPushButton;
class QSlider;

namespace kit {
class ActivityIndicatorView;
class ImageView;
} // namespace kit

namespace drovel {

class ImageTableDelegate;

// The row of an audio field's voice note already attached: play/pause, a position slider, the time
// played ("mm:ss"), a delete button and a spinner while the note downloads. Loaded from the nib
// "SavedAudioTableViewCell".
class SavedAudioTableViewCell : public VoiceNoteView {
    Q_OBJECT
public:
    explicit SavedAudioTableViewCell(QWidget *parent = nullptr);
    ~SavedAudioTableViewCell() override;

    // Label timer, every 0.5 s while playing.
    std::shared_ptr<kit::Timer> statusUpdateTimer;
    WeakDelegate<ImageTableDelegate> delegate;
    // The audio field's index in the selected task's custom fields.
    std::optional<int> sectionNo;

    kit::ImageView *icon = nullptr;
    QPushButton *playPauseButton = nullptr;
    // In hundredths of a second.
    QSlider *progressSlider = nullptr;
    QLabel *timerLabel = nullptr;
    QPushButton *deleteButton = nullptr;
    kit::ActivityIndicatorView *activityIndicator = nullptr;

    void playPauseAction();
    void deleteAction();
    // The slider's action: the player jumps to the slider's position.
    void changeAudioPositionAction();
    // A tap at x in the cell: the position under it.
    void tapActionWithTap(int x);
    void updateTimer();
    void setPlayPauseImage(bool playing);
    void updatePlaybackState(bool playing);
    // Minutes and seconds of the hour ("01:05"; 3,725 s gives "02:05").
    static QString formatPlaybackTime(double seconds);

    double sliderValue() const;
    double sliderMaximum() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void progressWith() override;
    void playerToggled(bool playing) override { updatePlaybackState(playing); }
    void downloadStarted() override;
    void returnToIdle() override;
    void playbackStarted() override;
    void playerStopping(bool finished) override;
    QString existingFileLine() const override { return QStringLiteral("The file already exists at path!!!!!!!!"); }

private:
    void setSlider(double seconds);
};

} // namespace drovel
