#pragma once
#include "model/TasksAssignedToDate.h"

#include <QUrl>
#include <QWidget>
#include <memory>
#include <optional>

namespace kit {
class AudioPlayer;
class Timer;
} // namespace kit

namespace drovel {

// What the two voice-note players share: the selected task's recording of one audio field found on
// the device or fetched into "DrovelAgent", played from memory, and stopped whenever another player
// or recorder posts "stopAudio" (so at most one player exists at a time). The row and the strip item
// differ only in their looks, which they give through the hooks below.
class VoiceNoteView : public QWidget {
    Q_OBJECT
public:
    static inline const QString stopAudioNotification = QStringLiteral("stopAudio");

    explicit VoiceNoteView(QWidget *parent = nullptr);
    ~VoiceNoteView() override;

    std::unique_ptr<kit::AudioPlayer> player;
    // Progress timer, every 0.01 s while the view has one.
    std::shared_ptr<kit::Timer> timer;

    // Play or pause the field's recording; without a player, stop every other player first, then
    // play the local copy or download the recording.
    void togglePlayback(std::optional<int> fieldIndex);
    void downloadAudio(const std::optional<QUrl> &url, int fieldIndex);
    // Starts playback of the file on the main queue.
    void playAudio(const QUrl &fileURL);
    void stopPlayingAudio();
    void audioPlayerDidFinishPlaying(bool successfully);
    static QUrl getDocumentsDirectory();
    // Where a field's recording is kept on the device.
    static QString localAudioPath(qint64 jobId, int fieldIndex);

    bool takesTouches() const { return !testAttribute(Qt::WA_TransparentForMouseEvents); }
    void setTakesTouches(bool takes) { setAttribute(Qt::WA_TransparentForMouseEvents, !takes); }

protected:
    // Restarts the progress timer while there is a player, else stops it.
    void restartProgressTimer();
    virtual void progressWith() = 0;
    // Pause or resume of an existing player.
    virtual void playerToggled(bool playing) = 0;
    virtual void downloadStarted() = 0;
    // The download task is over, whatever its outcome (before the outcome is handled).
    virtual void downloadTaskEnded() {}
    // Back at rest after a failed download or an unplayable file.
    virtual void returnToIdle() = 0;
    // The new player plays.
    virtual void playbackStarted() = 0;
    // A stop ("stopAudio") or a finish; the player is still there.
    virtual void playerStopping(bool finished) = 0;
    virtual QString existingFileLine() const = 0;

private:
    void startPlayback(const QUrl &fileURL);
    void handleDownloadCompletion(const TaskPtr &task, const QUrl &remote, int fieldIndex, const std::optional<QUrl> &file,
                                  const std::optional<QString> &error);
};

} // namespace drovel
