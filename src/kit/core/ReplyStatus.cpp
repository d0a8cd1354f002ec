/*
 * Maps an HTTP status to the error Qt sets for it, then uses that table to tell a server's answer
 * from a broken transfer. A reply whose error is its status's own was answered. Another error
 * means the transfer failed, whatever status had arrived.
 */
#include "kit/core/ReplyStatus.h"

namespace kit {

QNetworkReply::NetworkError errorOfStatus(int status)
{
    // As Qt's HTTP layer maps them. 407 is left out: Qt gives it a proxy's error (below 200), and a
    // proxy's demand is no answer of the server.
    switch (status) {
    case 400:
    case 418:
        return QNetworkReply::ProtocolInvalidOperationError;
    case 401:
        return QNetworkReply::AuthenticationRequiredError;
    case 403:
        return QNetworkReply::ContentAccessDenied;
    case 404:
        return QNetworkReply::ContentNotFoundError;
    case 405:
        return QNetworkReply::ContentOperationNotPermittedError;
    case 409:
        return QNetworkReply::ContentConflictError;
    case 410:
        return QNetworkReply::ContentGoneError;
    case 500:
        return QNetworkReply::InternalServerError;
    case 501:
        return QNetworkReply::OperationNotImplementedError;
    case 503:
        return QNetworkReply::ServiceUnavailableError;
    default:
        // 501 and 503 are taken above, so 502 lands here; 422 falls to the next test, and 302 or
        // 407 to NoError.
        if (status > 500)
            return QNetworkReply::UnknownServerError;
        if (status >= 400 && status != 407)
            return QNetworkReply::UnknownContentError;
        return QNetworkReply::NoError;
    }
}

std::optional<int> answeredStatus(const QNetworkReply &reply)
{
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return std::nullopt;
    const QNetworkReply::NetworkError error = reply.error();
    // A 404 with ContentNotFoundError yields 404; a 200 with RemoteHostClosedError is absent, as
    // 200 maps to NoError.
    if (error != QNetworkReply::NoError && error != errorOfStatus(status.toInt()))
        return std::nullopt;
    return status.toInt();
}

} // namespace kit
