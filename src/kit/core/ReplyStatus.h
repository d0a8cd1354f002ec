#pragma once
#include <QNetworkReply>
#include <optional>

namespace kit {

// The error Qt's HTTP layer gives a finished reply for its status alone (NoError below 400).
QNetworkReply::NetworkError errorOfStatus(int status);

// The status of the server's answer a finished reply holds, or absent when the transfer failed: no
// status came, or the reply's error is not its status's own (a lost connection, a refused
// certificate, a body Qt could not decode, a cancellation). An error page is an answer; a transfer
// that broke off after the status line is not.
std::optional<int> answeredStatus(const QNetworkReply &reply);

} // namespace kit
