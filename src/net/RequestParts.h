#pragma once
// Shared by the request units (NSURLSession.cpp, RequestBuilder.cpp, NetworkingHelperRequest.cpp and
// MainThreadRequests.cpp) only.
#include "net/NSURLSession.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>

class QNetworkAccessManager;

namespace drovel::requests {

// Starts the transfer on the manager's thread (time-outs, body cap, redirect rules); the completion
// runs there once. With mapLargeBody, a large body comes in DataTaskResult::mapped, for a reader
// that gives its pages back as it reads.
void startDataTask(QNetworkAccessManager *manager, const URLRequest &request, NSURLSession::Completion completion,
                   qint64 maxBytes, bool mapLargeBody = false);

void logUnreadableBody(const QString &why, const QByteArray &body, const QString &invalidText,
                       const QByteArray &contentType);

// The platform's request for the path, or absent when no base address is stored.
std::optional<URLRequest> platformRequest(const QString &encodedPath, const QJsonObject &parameters,
                                          const QString &method);

// The percent-encoded path, with a GET's parameters as its query.
QString requestTarget(const QString &path, const QJsonObject &parameters, const QString &method);

QJsonObject failureReply(qint64 status, const QString &message);

} // namespace drovel::requests
