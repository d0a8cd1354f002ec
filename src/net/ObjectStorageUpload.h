#pragma once
#include <QByteArray>
#include <QImage>
#include <QString>
#include <functional>
#include <optional>

// Files reach the platform as addresses: each is first stored as a public object in the agent's
// storage bucket, and the caller then sends the object's address.
namespace drovel {

// (success, the object's public address, the caller's tag). Called exactly once, on a background
// thread, never the main one: the one asynchronous request of the net layer that does not answer on
// the main thread, because the offline sync makes blocking requests from this completion. Callers
// hop to the main queue before touching screens.
using ObjectUploadCompletion = std::function<void(bool success, const QString &address, int tag)>;

// Stores one JPEG image (at quality 0.1), document or audio note; callers pass exactly one of the
// three. The key is made from the kind of file (document, audio note, acknowledgement image,
// profile image, task image), the cleaned file name and, for documents, the cleaned extension.
// Credentials and the public base address come from the signed-in agent's settings.
void uploadToS3(const std::optional<QImage> &image, const std::optional<QByteArray> &document,
                const std::optional<QByteArray> &audio, const QString &fileExtension, const QString &fileName,
                bool isAcknowledgement, bool isProfile, int tag, ObjectUploadCompletion completion);

// The file name up to its first "." without the characters an object name leaves out (the image
// and the document sets differ).
QString objectBaseName(const QString &fileName, bool isImage);
// Letters and digits only, at most 10: an extension cannot reach into a key, a content type or a path.
QString cleanedExtension(const QString &extension);

} // namespace drovel
