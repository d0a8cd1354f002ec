#pragma once
#include "net/Completion.h"
#include "net/RequestBuilder.h"

#include <QByteArray>
#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

class QObject;

// Multipart form POSTs to the platform: a field part per parameter, then the file or image parts.
// The asynchronous forms append the path unchanged and judge the reply with parseAPIReply; the
// completion runs once, on the main thread, after the call returns, and not at all once the context
// (when given) is destroyed. The synchronous forms percent-encode the path, block a worker thread
// (never the main thread) and return the reply object or absent.
namespace drovel {

// The image as JPEG at the quality (0 to 100); empty when it cannot be encoded.
QByteArray jpegData(const QImage &image, int quality);

void postFormData(const QString &path, const QJsonObject &parameters, ReplyCompletion completion,
                  Ask context = {});
// With attach, one part per content, all with the same field name and file name.
void uploadFileMultipart(const QString &path, const QJsonObject &parameters, bool attach,
                         const QList<QByteArray> &contents, const QString &fieldName, const QString &fileName,
                         ReplyCompletion completion, Ask context = {});
// With attach, one "photoName.jpeg" part per image, as JPEG of quality 0.5 (empty when it cannot be encoded).
void uploadImageMultipart(const QString &path, const QJsonObject &parameters, bool attach,
                          const QList<QImage> &images, const QString &fieldName, ReplyCompletion completion,
                          Ask context = {});

std::optional<QJsonObject> postFormDataSync(const QString &path, const QJsonObject &parameters);
std::optional<QJsonObject> postCustomFieldFormSync(const QString &path, const QJsonObject &parameters);
// The part's filename is the last path component of fileName; the content type comes from all of it.
std::optional<QJsonObject> uploadFileMultipartSync(const QString &path, const QJsonObject &parameters,
                                                   const std::optional<QByteArray> &content, const QString &fieldName,
                                                   const QString &fileName);
// The image bytes go as they are. asJSON sends the parameters as a JSON body instead of a form.
std::optional<QJsonObject> uploadImageMultipartSync(const QString &path, const QJsonObject &parameters,
                                                    const std::optional<QByteArray> &imageBytes,
                                                    const QString &fieldName, bool asJSON);

} // namespace drovel
