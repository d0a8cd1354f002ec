#pragma once
#include "net/NSURLSession.h"

#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

namespace drovel {

// A success flag and a reply dictionary; called exactly once.
using ReplyCompletion = std::function<void(bool success, const QJsonObject &reply)>;

// The path with every character a URL query does not allow unescaped turned into %XX (UTF-8,
// upper-case hex). "&", "=", "+", "?" and "/" stay; a "%" already there is escaped again.
QString percentEncodedPath(const QString &path);

// The base address stored under "selectedServer" followed directly by pathText; absent when no
// base address is stored or the text is no valid address.
std::optional<QUrl> platformURL(const QString &pathText);

// Sends a JSON request to the platform and returns at once. A "POST" (exactly) carries the
// parameters as compact JSON with the headers "version", "accept-language", "Content-Type" and
// "Accept"; any other method carries no body and none of them. The completion runs once, on the
// URL session's thread: true and the reply's top-level object, or false and an empty object.
void sendJSONRequest(const QString &path, const QJsonObject &parameters, const QString &method,
                     ReplyCompletion completion);
// The same, for a path (and query) the caller has encoded already.
void sendEncodedJSONRequest(const QString &encodedPath, const QJsonObject &parameters, const QString &method,
                            ReplyCompletion completion);

// Makes the request a "POST" of the parameters as compact JSON, with the header fields "version",
// "accept-language", "Content-Type" and "Accept", in this order.
void setJSONBody(URLRequest &request, const QJsonObject &parameters);

// Judges one finished transfer by its body alone and logs "API_SUCCESS" or "API_FAILURE".
void parseAPIReply(const std::optional<QByteArray> &body, const std::optional<URLResponse> &response,
                   const std::optional<QString> &error, const QString &path, const ReplyCompletion &completion);

// Both analytics loggers, with "API" = the path without its query (a query may carry a token).
void logAPIEvent(bool success, const QString &path);

// The body's top-level JSON object, or absent after logging why not. The log line names the
// body's length and content type and quotes only its first characters, without control
// characters: an error page can be megabytes long and carry anything. invalidText stands for a
// body that is not valid UTF-8.
std::optional<QJsonObject> replyObjectFromBody(const QByteArray &body, const QString &invalidText = QString(),
                                               const QByteArray &contentType = QByteArray());

} // namespace drovel
