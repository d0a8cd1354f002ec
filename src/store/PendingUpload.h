#pragma once
#include "store/StoreRecords.h"

#include <QJsonObject>
#include <QString>
#include <functional>
#include <optional>

namespace drovel {

// One file change waiting for upload, as the sync pass sends it: which of the four roads takes the
// record, the request it makes, and the file put into object storage first. Planned on the main
// thread (it reads the session's token and the agent's position), sent on the pass's worker.
class PendingUpload {
public:
    enum class Road { taskImage, fieldImage, audio, document };
    // The blocking sender of the platform request.
    enum class Sender { imageMultipart, imageJSON, fileMultipart, form, customFieldForm };
    // Where the record's file is: a name in the image folder, or a full path.
    enum class FileKind { none, imageFolder, fullPath };
    enum class Storage { none, image, audio, document };

    PendingImageRecord record;
    // Absent when no road takes the record (an unknown kind, a kind that has no conditional road,
    // an audio note or document whose caption asks for nothing known): it can never be sent.
    std::optional<Road> road;
    bool conditionalRoad = false;
    // A field image named by its platform id without asking for its removal: the record is dropped
    // without a request.
    bool dropWithoutRequest = false;

    QString path;
    Sender sender = Sender::imageMultipart;
    QString partName;
    // As sent, but for the stored object's address, which goes under addressKey.
    QJsonObject parameters;
    QString addressKey;
    FileKind file = FileKind::none;
    Storage storage = Storage::none;
    bool acknowledgement = false;
    // Images: the name the stored object is made from. Documents: their name and extension.
    QString uploadFileName;
    QString documentName;
    QString extension;

    // latitude and longitude are the request's location texts; fileTimestamp names image uploads.
    static PendingUpload plan(const PendingImageRecord &record, const QString &accessToken, const QString &latitude,
                              const QString &longitude, const QString &fileTimestamp);
    // With the session's token, the agent's position and the time now; main thread.
    static PendingUpload plan(const PendingImageRecord &record);

    // The conditional dictionary of the record, or absent for the plain road.
    static std::optional<QJsonObject> conditionalDictionary(const QString &conditionalData);

    // The local file behind the record, by the path it was stored under; empty when it has none.
    QString localFilePath() const;
    // Removes a record's file by the text it was stored under: a name in the image folder, or a full
    // path, which is removed only inside the app's documents folder; kept while a record still names it.
    static void removeStoredFile(const QString &image);

    struct Result {
        enum class Kind {
            reply,          // the request was made; reply holds its answer, or nothing
            unreadableFile, // the record's file cannot be read: nothing was sent
            undecodable,    // the file is not an image: nothing was sent
            noNetwork,      // nothing was sent
            storageFailed,  // object storage refused the file
            dropped,        // dropWithoutRequest
            unsendable,     // no road
        };
        Kind kind = Kind::reply;
        std::optional<QJsonObject> reply;
    };
    // Blocking work, off the main thread: reads the file, stores it, makes the request. done runs
    // once, on the calling thread or on object storage's.
    void send(const std::function<void(Result)> &done) const;
};

} // namespace drovel
