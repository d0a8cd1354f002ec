#pragma once
#include <QByteArray>
#include <QJsonDocument>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

namespace drovel {

class MappedBytes;

// A prepared request: method, header fields in the order they were added, body, the longest time
// in seconds the transfer may stay idle before it fails, and the longest it may take in all (a
// peer that trickles a byte now and then never looks idle).
struct URLRequest {
    QUrl url;
    QByteArray method = "GET";
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    double timeoutInterval = 60;
    double deadlineInterval = 120;
    // The registry's count of cancels when the session took the request (set by the session): a
    // log-out's cancel that comes before the request leaves covers it.
    std::optional<quint64> cancelsWhenTaken;

    void setValue(const QByteArray &value, const QByteArray &field) { headers.append({field, value}); }
};

struct URLResponse {
    int statusCode = 0;
    QByteArray contentType; // as the server sent it; empty when it sent none
};

// What a finished transfer hands back. After a transport failure (no connection, time-out,
// refused TLS, cancelled) data and response are both absent and error says why.
struct DataTaskResult {
    std::optional<QByteArray> data;
    std::optional<URLResponse> response;
    std::optional<QString> error;
    // Only for a transfer started to keep a large body in a mapping of its own (startDataTask in
    // RequestParts.h): the body, which data then only views while this is held.
    std::shared_ptr<MappedBytes> mapped;
};

// What a finished download hands back: after an HTTP answer (any status), the body in a file of the
// temporary folder that the caller now owns. After a transport failure, a cancellation, a body past
// the size limit or the session's end, only an error, and no file is left behind.
struct DownloadTaskResult {
    std::optional<QString> filePath;
    std::optional<URLResponse> response;
    std::optional<QString> error;
};

// The process-wide URL session: one network manager on its own thread, where every transfer's
// completion runs (the main thread's platform requests keep a manager of their own instead, see
// MainThreadRequests.h). Every transfer is registered for cancellation at log-out; its idle time-out and
// its deadline run on the kit clock. Certificate checks are never relaxed. A request whose method is
// not safe (GET, HEAD, OPTIONS, TRACE) follows no redirect (a POST must not turn into a GET somewhere
// else); a safe one that carries the access token follows none to another origin.
class NSURLSession {
public:
    // Reply bodies of data tasks stop past the user-defaults integer "maxReplyBytes"
    // (defaultMaxReplyBytes when unset): the transfer fails instead of filling memory.
    static const QString maxReplyBytesKey;
    static constexpr qint64 defaultMaxReplyBytes = 32 * 1024 * 1024;
    static qint64 maxReplyBytes();
    // A size limit in bytes kept as a user-defaults integer; absent or not positive: the fallback.
    static qint64 byteLimit(const QString &key, qint64 fallback);

    using Completion = std::function<void(const DataTaskResult &)>;
    using DownloadCompletion = std::function<void(const DownloadTaskResult &)>;

    static NSURLSession &shared();

    // Starts the transfer at once; the completion runs exactly once, on the session's thread (as a
    // failure when the session ends first).
    // Only the safe methods, PUT and DELETE may be sent again by the transport when a kept-alive
    // connection closes before the answer; any other method (POST, PATCH) reaches the server at most
    // once and fails instead.
    void dataTask(URLRequest request, Completion completion);
    // Like dataTask, but the body goes to a file as it arrives, never whole in memory. Past maxBytes
    // the transfer stops.
    void downloadTask(URLRequest request, qint64 maxBytes, DownloadCompletion completion);
    // Runs fn on the session's thread, later.
    void perform(std::function<void()> fn);
    bool isSessionThread() const;

    // Blocking forms for worker threads: they hold the caller until the transfer ends and never
    // report an error other than an absent result. They refuse to run on the main thread (the
    // screen would freeze) and on the session's own thread (it would wait for itself).
    static std::optional<QByteArray> requestSynchronousData(const URLRequest &request);
    static std::optional<QByteArray> requestSynchronousDataWithURLString(const QString &urlText);
    // The body read as JSON with an object or an array at the top; absent otherwise.
    static std::optional<QJsonDocument> requestSynchronousJSON(const URLRequest &request);
    static std::optional<QJsonDocument> requestSynchronousJSONWithURLString(const QString &urlText);

    NSURLSession(const NSURLSession &) = delete;
    NSURLSession &operator=(const NSURLSession &) = delete;
    ~NSURLSession();

private:
    NSURLSession();
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace drovel
