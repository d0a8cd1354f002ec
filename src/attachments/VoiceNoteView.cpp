/*
 * Plays the voice note of a task's audio field, fetching it first when no local copy exists.
 * togglePlayback either pauses and resumes the current player or looks for a source, and each
 * source ends in playAudio, which creates the player on the main queue. A download is tied to the
 * task it began for, so its result is recorded there even if the view is gone or another task is
 * open. The presence of player is the shared state: while it exists a toggle acts on it, and
 * stopping clears it and puts the progress back.
 */
#include "attachments/VoiceNoteView.h"

#include "attachments/Logging.h"
#include "net/FileDownloads.h"
#include "net/Logging.h"
#include "state/Singleton.h"
#include "util/Texts.h"

#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/LocalFiles.h"
#include "kit/core/Paths.h"
#include "kit/media/AudioPlayer.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

namespace drovel {

namespace {

// Null for a missing task, a missing list or an index outside it, so callers need one check only.
CustomFieldsPtr fieldAt(const TaskPtr &task, int index)
{
    if (!task || !task->customFieldArray || index < 0 || index >= task->customFieldArray->size())
        return nullptr;
    return task->customFieldArray->at(index);
}

// Moves a downloaded recording into the task's folder and records it in the field, whether or not a
// view is left to play it. Answers the local copy the field now records; absent without the field.
std::optional<QUrl> keepDownloadedAudio(const TaskPtr &task, const QUrl &remote, int fieldIndex, const QUrl &file)
{
    // Fallback location, used when the task has no job id or the move fails: a remote path ending
    // in note.m4a gives note.m4a in the documents folder.
    QUrl local = QUrl::fromLocalFile(QDir(kit::Paths::documents())
                                         .filePath(Singleton::safeFileName(QFileInfo(remote.path()).fileName())));
    if (task->jobId) {
        const QString path = VoiceNoteView::localAudioPath(*task->jobId, fieldIndex);
        if (FileDownloads::moveInto(file.toLocalFile(), path)) {
            local = QUrl::fromLocalFile(path);
            qCDebug(lcAttachments) << "fileExists";
        } else {
            qCWarning(lcAttachments).noquote() << "Error in writing Path = " + path;
        }
    }
    const CustomFieldsPtr field = fieldAt(task, fieldIndex);
    if (!field)
        return std::nullopt;
    // Both lists are replaced, not extended, so the field ends up with one remote address and its
    // one local copy.
    field->addedAudioArray = {remote.toString(QUrl::FullyEncoded)};
    field->addedLocalAudioArray = {local.toString()};
    return local;
}


} // namespace

VoiceNoteView::VoiceNoteView(QWidget *parent) : QWidget(parent)
{
    // Lets any poster of this notification silence the view, which is how starting one note stops
    // another.
    kit::NotificationCenter::defaultCenter().addObserver(this, stopAudioNotification,
                                                         [this](const kit::Notification &) { stopPlayingAudio(); });
}

VoiceNoteView::~VoiceNoteView()
{
    if (timer)
        timer->invalidate();
}

QUrl VoiceNoteView::getDocumentsDirectory()
{
    qCDebug(lcAttachments) << "getDocumentsDirectory";
    return QUrl::fromLocalFile(kit::Paths::documents());
}

// Depends only on job and field index, so togglePlayback finds under this path what an earlier
// download stored there.
QString VoiceNoteView::localAudioPath(qint64 jobId, int fieldIndex)
{
    return Singleton::agentFilePath(Singleton::attachmentFileName(jobId, fieldIndex, std::nullopt, QStringLiteral("m4a")));
}

// Cancels the old timer first, so two never run together. Without a player it amounts to a plain
// stop.
void VoiceNoteView::restartProgressTimer()
{
    if (timer)
        timer->invalidate();
    timer.reset();
    if (player) {
        // The timer may fire after the view is destroyed; the guarded pointer makes that tick do
        // nothing.
        QPointer<VoiceNoteView> self(this);
        timer = kit::Timer::scheduled(0.01, true, [self] {
            if (self)
                self->progressWith();
        });
    }
}

void VoiceNoteView::togglePlayback(std::optional<int> fieldIndex)
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!task || !task->customFieldArray || task->customFieldArray->isEmpty())
        return;
    // An existing player wins and fieldIndex is ignored; a paused player is kept so that it
    // resumes where it stopped.
    if (player) {
        if (player->isPlaying())
            player->pause();
        else
            player->play();
        playerToggled(player->isPlaying());
        return;
    }
    // Posted before a source is chosen, so other notes fall silent even if this one has to be
    // downloaded. This view has no player at this point and so loses nothing by it.
    kit::NotificationCenter::defaultCenter().post(stopAudioNotification, {}, this);
    if (!task->jobId || !fieldIndex)
        return;
    const QString local = localAudioPath(*task->jobId, *fieldIndex);
    if (kit::LocalFiles::exists(local)) {
        qCDebug(lcAttachments).noquote() << existingFileLine();
        playAudio(QUrl::fromLocalFile(local));
        return;
    }
    // Second choice after the task's own path: a copy recorded elsewhere for this field. The
    // download comes last.
    if (const std::optional<QUrl> kept = Singleton::shared().localAudioFileURL(*fieldIndex)) {
        playAudio(*kept);
        return;
    }
    const CustomFieldsPtr field = fieldAt(task, *fieldIndex);
    if (!field || field->addedAudioArray.isEmpty())
        return;
    const QUrl remote(field->addedAudioArray.first());
    // An unusable address is passed on as absent, which downloadAudio reports as a corrupted file.
    downloadAudio(remote.isValid() && !remote.isEmpty() ? std::optional<QUrl>(remote) : std::nullopt, *fieldIndex);
}

void VoiceNoteView::downloadAudio(const std::optional<QUrl> &url, int fieldIndex)
{
    if (!url) {
        Singleton::shared().showErrorMessage(fileCorruptedText(), ERROR_TYPE::error);
        return;
    }
    // The download belongs to the task it started for, whichever task is open when it ends.
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!task)
        return;
    downloadStarted();
    qCDebug(lcAttachments).noquote() << "urlfordownload----> " + loggableAddress(*url);
    task->isAudioDownloading = true;
    task->errorStringForAudio = audioDownloadingText();
    std::optional<QUrl> destination;
    // Without a job id there is no fixed path, so no destination is given.
    if (task->jobId)
        destination = QUrl::fromLocalFile(localAudioPath(*task->jobId, fieldIndex));
    QPointer<VoiceNoteView> self(this);
    const QUrl remote = *url;
    Singleton::downloadFileIfNeeded(url, destination, [self, task, remote, fieldIndex](const Singleton::FileDownload &result) {
        // Cleared before any branch, so the task does not stay marked as downloading after a
        // failure or once the view is gone.
        task->isAudioDownloading = false;
        // The recording is the task's: its field keeps the copy once no view is left to play it.
        if (!self) {
            if (result.done && result.fileURL)
                keepDownloadedAudio(task, remote, fieldIndex, *result.fileURL);
            return;
        }
        self->handleDownloadCompletion(task, remote, fieldIndex, result.done ? result.fileURL : std::nullopt, result.error);
    });
}

// Calls downloadTaskEnded first on every path, then ends in either playback or returnToIdle.
void VoiceNoteView::handleDownloadCompletion(const TaskPtr &task, const QUrl &remote, int fieldIndex,
                                             const std::optional<QUrl> &file, const std::optional<QString> &error)
{
    downloadTaskEnded();
    // Errors are on the banner already (the download shows them); offline gives neither.
    if (error || !file) {
        returnToIdle();
        return;
    }
    const std::optional<QUrl> local = keepDownloadedAudio(task, remote, fieldIndex, *file);
    if (!local) {
        returnToIdle();
        return;
    }
    // The copy is already recorded in its field; it is played only if the user still has that task
    // open.
    if (Singleton::shared().selectedTaskDetails == task)
        playAudio(*local);
    else
        returnToIdle();
}

// Playback starts in a later turn of the main queue, so player is not yet set when this returns.
void VoiceNoteView::playAudio(const QUrl &fileURL)
{
    QPointer<VoiceNoteView> self(this);
    kit::Dispatch::main([self, fileURL] {
        if (self)
            self->startPlayback(fileURL);
    });
}

void VoiceNoteView::startPlayback(const QUrl &fileURL)
{
    // A URL without a file scheme, such as a bare path, is used as its text.
    const std::optional<QByteArray> bytes =
        kit::LocalFiles::read(fileURL.isLocalFile() ? fileURL.toLocalFile() : fileURL.toString());
    std::unique_ptr<kit::AudioPlayer> made;
    if (bytes)
        made = kit::AudioPlayer::make(*bytes);
    // An unreadable file and undecodable bytes end here alike. The new player is held in a local
    // until it is known to work, so a failure leaves the current one untouched.
    if (!made) {
        Singleton::shared().showErrorMessage(fileCorruptedText(), ERROR_TYPE::error);
        returnToIdle();
        return;
    }
    player = std::move(made);
    QPointer<VoiceNoteView> self(this);
    player->didFinishPlaying = [self](bool successfully) {
        if (self)
            self->audioPlayerDidFinishPlaying(successfully);
    };
    setTakesTouches(true);
    player->play();
    playbackStarted();
}

// Touches are given back even without a player. playerStopping is called while the player still
// exists, and the timer and progress are handled after it is gone.
void VoiceNoteView::stopPlayingAudio()
{
    setTakesTouches(true);
    if (!player)
        return;
    playerStopping(false);
    player->stop();
    player.reset();
    // The position goes back to the start once; no timer runs without a player.
    restartProgressTimer();
    progressWith();
}

void VoiceNoteView::audioPlayerDidFinishPlaying(bool successfully)
{
    if (!successfully)
        return;
    setTakesTouches(true);
    if (!player)
        return;
    // Passes true for a note that played to its end, where stopPlayingAudio passes false.
    playerStopping(true);
    player->stop();
    player.reset();
    // The position goes back to the start once; no timer runs without a player.
    restartProgressTimer();
    progressWith();
}

} // namespace drovel
