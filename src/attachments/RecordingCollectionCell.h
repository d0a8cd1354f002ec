#pragma once
#include "attachments/VoiceNoteView.h"
#include "util/WeakDelegate.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace kit {
class ActivityIndicatorView;
}

namespace drovel {

class CellButton;

// What the strip of an audio field hears from its item.
class RecordingCollectionCellDelegate {
public:
    virtual ~RecordingCollectionCellDelegate() = default;
    virtual void removeRecording(int itemIndex) = 0;
};

// An audio field's recording as an item of an attachment strip: a coloured tile with a play/pause
// glyph (green at rest, blue while playing), a progress bar, a caption and a remove button whose tag
// is the item's index. The strip's selection calls togglePlayback with the field's index. Loaded
// from the nib "RecordingCollectionCell".
class RecordingCollectionCell : public VoiceNoteView {
    Q_OBJECT
public:
    explicit RecordingCollectionCell(QWidget *parent = nullptr);

    QWidget *backgroundColoredView = nullptr;
    // Shows the glyph; the item takes the touches.
    QPushButton *playPauseButton = nullptr;
    QLabel *fileNameLabel = nullptr;
    CellButton *removeButton = nullptr;
    // Parts per thousand played.
    QProgressBar *progressView = nullptr;
    kit::ActivityIndicatorView *activityIndicator = nullptr;
    WeakDelegate<RecordingCollectionCellDelegate> delegate;

    void removeAction();
    void setPlayPauseImage(bool playing);
    void startProgressTimer();
    void updatePlaybackState(bool playing, bool showProgress);
    // The glyph's image name and the tile's colour now.
    QString glyphName() const;
    QColor tileColor() const;
    double progress() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void progressWith() override;
    void playerToggled(bool playing) override { updatePlaybackState(playing, true); }
    void downloadStarted() override;
    void downloadTaskEnded() override;
    void returnToIdle() override;
    void playbackStarted() override;
    void playerStopping(bool finished) override;
    QString existingFileLine() const override { return QStringLiteral("The file already exists at path"); }

private:
    void setProgress(double fraction);
};

} // namespace drovel
