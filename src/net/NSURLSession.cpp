#include "net/NSURLSession.h"
#include "net/RequestParts.h"
#include "net/Logging.h"

#include "net/ReplyBody.h"
#include "net/RequestRegistry.h"

#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/core/LocalFiles.h"
#include "kit/core/Paths.h"
#include "kit/core/Shared.h"
#include "kit/core/UserDefaults.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSemaphore>
#include <QThread>
#include <QUrlQuery>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <utility>

namespace drovel {

using requests::BufferSink;
using requests::ReplyBody;

namespace {


// One transfer in flight. The reply pointer is cleared, under the lock, when the transfer ends or
// the reply is destroyed, so the time-out check never touches a dead reply.
struct Flight {
    std::mutex mutex;
    QNetworkReply *reply = nullptr;
    bool timedOut = false;
    bool finished = false;
    std::atomic<qint64> lastActivity{0};
    qint64 timeoutMSecs = 0;
    qint64 deadlineAtMSecs = 0;
    std::shared_ptr<kit::Timer> timer; // under the lock
};

void armTimeout(const std::shared_ptr<Flight> &flight, qint64 afterMSecs);

// Runs where the kit clock fires the timer: the session's thread, or wherever a manual clock is
// advanced.
void checkTimeout(const std::weak_ptr<Flight> &weak)
{
    auto flight = weak.lock();
    if (!flight)
        return;
    std::lock_guard lock(flight->mutex);
    if (flight->finished)
        return;
    const qint64 now = kit::Clock::nowMSecs();
    const qint64 idle = now - flight->lastActivity.load();
    if (idle < flight->timeoutMSecs && now < flight->deadlineAtMSecs) {
        armTimeout(flight, std::min(flight->timeoutMSecs - idle, flight->deadlineAtMSecs - now));
        return;
    }
    flight->timer.reset();
    flight->timedOut = true;
    QNetworkReply *reply = flight->reply;
    if (!reply)
        return; // destroyed without finishing: nothing left to end
    // Work in flight until the reply has taken it: the time-out ends the transfer before anything waits on it.
    QMetaObject::invokeMethod(reply, [reply, counted = kit::WorkInFlight::token()] { reply->abort(); }, Qt::QueuedConnection);
}

void armTimeout(const std::shared_ptr<Flight> &flight, qint64 afterMSecs)
{
    std::weak_ptr<Flight> weak = flight;
    flight->timer = kit::Timer::scheduled(double(afterMSecs) / 1000.0, false, [weak] { checkTimeout(weak); });
}

URLResponse responseOf(QNetworkReply *reply)
{
    return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->rawHeader("Content-Type")};
}

// The body read as it arrives into one buffer sized by the declared length, so no second copy of
// the whole body is ever made.
DataTaskResult resultOf(QNetworkReply *reply, bool timedOut, requests::ReplyBody &reader, QByteArray &body,
                        MappedBytes *large)
{
    requests::BufferSink sink(body, large);
    reader.pull(*reply, sink);
    // Whatever the outcome, the mapping is not held until the reply goes.
    auto mapped = large && large->isMapped() ? std::make_shared<MappedBytes>(std::move(*large)) : nullptr;
    DataTaskResult result;
    if (auto failure = reader.failure(*reply, timedOut, QStringLiteral("reply"))) {
        result.error = std::move(failure);
        return result;
    }
    const URLResponse response = responseOf(reply);
    if (response.statusCode >= 300 && response.statusCode < 400) {
        // A redirect left unfollowed: its body is no answer to the request.
        result.error = QStringLiteral("The request was redirected (%1 from %2)").arg(response.statusCode).arg(loggableAddress(reply->url()));
        return result;
    }
    result.response = response;
    result.data = mapped ? mapped->view() : std::exchange(body, QByteArray());
    result.mapped = std::move(mapped);
    return result;
}

// Methods that change nothing at the server.
bool isSafe(const QByteArray &method)
{
    return method == "GET" || method == "HEAD" || method == "OPTIONS" || method == "TRACE";
}

// Methods that may reach the server twice: the safe ones, and those whose second arrival leaves what
// the first did (the same object put under the same key, the same one deleted). Qt's HTTP layer sends
// a request again, on a new connection, when a kept-alive connection closes before any answer came
// (a server lets an idle one go at any moment). Every other method carries a OneShotBody.
bool maySendAgain(const QByteArray &method)
{
    return isSafe(method) || method == "PUT" || method == "DELETE";
}

// Qt follows redirects by default, and a 302 turns a POST into a GET at the new address, whose
// answer would then stand for the POST. Requests that are not safe follow none; safe ones that carry
// the session's token follow none away from their origin.
QNetworkRequest::RedirectPolicy redirectPolicy(const URLRequest &request)
{
    if (!isSafe(request.method))
        return QNetworkRequest::ManualRedirectPolicy;
    if (QUrlQuery(request.url).hasQueryItem(QStringLiteral("access_token")))
        return QNetworkRequest::SameOriginRedirectPolicy;
    return QNetworkRequest::NoLessSafeRedirectPolicy;
}

// A request body that can be read once only. Qt rewinds the body before it sends a request again;
// this one refuses, so the transfer fails (ContentReSendError) instead of repeating the request.
class OneShotBody : public QIODevice {
public:
    explicit OneShotBody(QByteArray data) : m_data(std::move(data)) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_data.size(); }
    bool reset() override { return false; }

protected:
    qint64 readData(char *out, qint64 maxSize) override
    {
        const qint64 n = std::min<qint64>(maxSize, m_data.size() - pos());
        std::memcpy(out, m_data.constData() + pos(), size_t(n));
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
};

// A download in flight, on the session's thread only.
struct Download : requests::ReplyBody::Sink {
    explicit Download(qint64 maxBytes) : body(maxBytes) {}

    std::unique_ptr<QIODevice> file;
    QString path;
    requests::ReplyBody body;
    std::optional<QString> writeError;
    QByteArray buffer;

    // Moves what has arrived to the file; stops the transfer past the limit, when the body cannot
    // be decoded or when the disk refuses. In pieces: the reply may hold megabytes by the time it
    // says so, and a copy of all of them on the way would be one more.
    void pull(QNetworkReply *reply)
    {
        if (!reply->isOpen())
            return;
        if (!body.pull(*reply, *this) && !reply->isFinished())
            reply->abort();
    }

    char *room(qint64 n) override
    {
        if (buffer.size() < n)
            buffer.resize(qsizetype(n));
        return buffer.data();
    }
    bool keep(qint64 n) override
    {
        if (n > 0 && file->write(buffer.constData(), n) != n) {
            writeError = file->errorString();
            return false;
        }
        return true;
    }
    qint64 piece() const override { return 64 * 1024; }
};

constexpr qint64 kReadBufferBytes = 1024 * 1024;

// Asks the transport to hold back what the body has not taken yet past kReadBufferBytes, so that a
// body past its limit never piles up in memory before it is read and refused.
void holdBack(QNetworkReply *reply)
{
    reply->setReadBufferSize(kReadBufferBytes);
}

using Finished = std::function<void(QNetworkReply *reply, bool timedOut)>;
// Hooks up what reads a reply; run for each reply the request is sent as.
using Attach = std::function<void(QNetworkReply *reply)>;
// Sends the request on the manager's thread, registered for cancellation and with its idle time-out
// armed. finished runs once, on that thread, before the reply is let go.
void sendOn(QNetworkAccessManager *manager, const URLRequest &request, Finished finished, Attach attach);
void takeRequest(URLRequest &request);

} // namespace

struct NSURLSession::Private {
    QThread thread;
    QObject *context = nullptr;
    QNetworkAccessManager *manager = nullptr; // made and used on the thread only

    void send(const URLRequest &request, Finished finished, Attach attach);
    void download(const URLRequest &request, qint64 maxBytes, DownloadCompletion completion);
};

NSURLSession &NSURLSession::shared()
{
    static kit::SharedInstance<NSURLSession> instance([] { return new NSURLSession; });
    return instance.get();
}

NSURLSession::NSURLSession() : d(std::make_unique<Private>())
{
    d->thread.setObjectName(QStringLiteral("drovel.urlsession"));
    d->context = new QObject;
    d->context->moveToThread(&d->thread);
    d->thread.start();
}

NSURLSession::~NSURLSession()
{
    // Transfers still running end here as failures, each with its completion (a download's file
    // goes), before the manager goes with their replies.
    QMetaObject::invokeMethod(
        d->context, [p = d.get()] {
            if (p->manager)
                for (QNetworkReply *reply : p->manager->findChildren<QNetworkReply *>(Qt::FindDirectChildrenOnly))
                    reply->abort();
            delete p->manager;
            p->manager = nullptr;
        },
        Qt::BlockingQueuedConnection);
    d->thread.quit();
    d->thread.wait();
    delete d->context;
}

bool NSURLSession::isSessionThread() const
{
    return QThread::currentThread() == &d->thread;
}

void NSURLSession::perform(std::function<void()> fn)
{
    // Work in flight until it has run: a request handed over is counted before it is registered.
    QMetaObject::invokeMethod(d->context, [counted = kit::WorkInFlight::token(), fn = std::move(fn)] { fn(); },
                              Qt::QueuedConnection);
}

const QString NSURLSession::maxReplyBytesKey = QStringLiteral("maxReplyBytes");

qint64 NSURLSession::byteLimit(const QString &key, qint64 fallback)
{
    const auto &defaults = kit::UserDefaults::standard();
    if (defaults.kind(key) != kit::UserDefaults::Kind::Integer || defaults.integer(key) <= 0)
        return fallback;
    return defaults.integer(key);
}

qint64 NSURLSession::maxReplyBytes()
{
    return byteLimit(maxReplyBytesKey, defaultMaxReplyBytes);
}

void NSURLSession::dataTask(URLRequest request, Completion completion)
{
    takeRequest(request);
    const qint64 maxBytes = maxReplyBytes();
    perform([p = d.get(), request = std::move(request), completion = std::move(completion), maxBytes] {
        if (!p->manager)
            p->manager = new QNetworkAccessManager(p->context);
        requests::startDataTask(p->manager, request, completion, maxBytes);
    });
}

void NSURLSession::downloadTask(URLRequest request, qint64 maxBytes, DownloadCompletion completion)
{
    takeRequest(request);
    perform([p = d.get(), request = std::move(request), maxBytes, completion = std::move(completion)] {
        p->download(request, maxBytes, completion);
    });
}

void NSURLSession::Private::download(const URLRequest &request, qint64 maxBytes, DownloadCompletion completion)
{
    auto state = std::make_shared<Download>(maxBytes);
    // A finished download's file is the caller's; a failed one goes.
    state->file = kit::LocalFiles::create(kit::Paths::tmp(), QStringLiteral("download-"), &state->path);
    if (!state->file) {
        completion({std::nullopt, std::nullopt, QStringLiteral("The download could not be stored: %1").arg(kit::LocalFiles::lastError())});
        return;
    }
    const auto finished = [state, completion](QNetworkReply *reply, bool timedOut) {
        state->pull(reply);
        state->file->close();
        DownloadTaskResult result;
        if (state->writeError)
            result.error = QStringLiteral("The download could not be stored: %1").arg(*state->writeError);
        else
            result.error = state->body.failure(*reply, timedOut, QStringLiteral("download"));
        if (result.error) {
            kit::LocalFiles::remove(state->path);
        } else {
            result.response = responseOf(reply);
            result.filePath = state->path;
        }
        completion(result);
    };
    send(request, finished, [state](QNetworkReply *reply) {
        // A declared length past the limit stops the transfer before any of it is stored.
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [state, reply] {
            state->body.start(*reply);
            if (state->body.stopped())
                reply->abort(); // before any of it is stored
        });
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [state, reply] { state->pull(reply); });
    });
}

void NSURLSession::Private::send(const URLRequest &request, Finished finished, Attach attach)
{
    if (!manager)
        manager = new QNetworkAccessManager(context);
    sendOn(manager, request, std::move(finished), std::move(attach));
}

namespace {

// One request while it is in flight: what it takes to send it again.
struct Sending {
    QNetworkAccessManager *manager;
    URLRequest request;
    QNetworkRequest qrequest;
    Finished finished;
    Attach attach;
    std::shared_ptr<Flight> flight;
    bool sentAgain = false;
};

void issue(const std::shared_ptr<Sending> &sending);

// A request cancelled before it was handed to Qt: it ends as an aborted transfer does, on a later
// turn, and never leaves. Once Qt has a request its transfer is already queued to start, so an
// abort then can come after the request has gone.
class CancelledReply : public QNetworkReply {
public:
    CancelledReply(QNetworkRequest request, const QByteArray &method, QObject *parent) : QNetworkReply(parent)
    {
        request.setAttribute(QNetworkRequest::CustomVerbAttribute, method);
        setRequest(request);
        setUrl(request.url());
        setOperation(QNetworkAccessManager::CustomOperation);
        setError(OperationCanceledError, QStringLiteral("Operation canceled"));
        open(ReadOnly);
        setFinished(true);
        QMetaObject::invokeMethod(this, [this] {
            Q_EMIT errorOccurred(OperationCanceledError);
            Q_EMIT finished();
        }, Qt::QueuedConnection);
    }
    void abort() override {}
    qint64 bytesAvailable() const override { return 0; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
};

// The request goes on to the session's thread: what is cancelled from now on covers it.
void takeRequest(URLRequest &request)
{
    if (!request.cancelsWhenTaken)
        request.cancelsWhenTaken = RequestRegistry::shared().cancels();
}

void sendOn(QNetworkAccessManager *manager, const URLRequest &request, Finished finished, Attach attach)
{
    QNetworkRequest qrequest(request.url);
    for (const auto &[field, value] : request.headers)
        qrequest.setRawHeader(field, value);
    qrequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, redirectPolicy(request));
    requests::acceptGzip(qrequest);
    auto flight = std::make_shared<Flight>();
    flight->lastActivity = kit::Clock::nowMSecs();
    flight->timeoutMSecs = std::max<qint64>(1, std::llround(request.timeoutInterval * 1000.0));
    flight->deadlineAtMSecs = flight->lastActivity + std::max<qint64>(1, std::llround(request.deadlineInterval * 1000.0));
    // The time-out is armed here, on the manager's thread, before the request leaves, so a peer
    // that answers (or holds) at once can never get ahead of it, and no hop to another thread
    // costs each request.
    {
        std::lock_guard lock(flight->mutex);
        armTimeout(flight, flight->timeoutMSecs);
    }
    auto sending = std::make_shared<Sending>(
        Sending{manager, request, std::move(qrequest), std::move(finished), std::move(attach), std::move(flight)});
    issue(sending);
}

void issue(const std::shared_ptr<Sending> &sending)
{
    const URLRequest &request = sending->request;
    const std::shared_ptr<Flight> &flight = sending->flight;
    QNetworkReply *reply;
    {
        std::lock_guard lock(flight->mutex);
        // A cancel that came while the request was on its way to this thread covers it as one that
        // comes later would: it ends here, cancelled, before Qt has it.
        if (request.cancelsWhenTaken && RequestRegistry::shared().cancelledSince(*request.cancelsWhenTaken, request.url)) {
            reply = new CancelledReply(sending->qrequest, request.method, sending->manager);
        } else if (maySendAgain(request.method)) {
            reply = request.body.isEmpty() ? sending->manager->sendCustomRequest(sending->qrequest, request.method)
                                           : sending->manager->sendCustomRequest(sending->qrequest, request.method, request.body);
        } else {
            auto *body = new OneShotBody(request.body);
            reply = sending->manager->sendCustomRequest(sending->qrequest, request.method, body);
            body->setParent(reply);
        }
        flight->reply = reply;
    }
    // Qt passes the bound on to a transfer that has started only: at once for a request without a
    // body, on a later turn of the event loop for one with a body, and afresh for each redirect it
    // follows. So it is given now, once the transfer has started, and with each head.
    holdBack(reply);
    QMetaObject::invokeMethod(reply, [reply] { holdBack(reply); }, Qt::QueuedConnection);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply] { holdBack(reply); });

    // Bytes moving count as activity. The report that the whole body is out does not: it may
    // arrive well after the bytes left, and would otherwise restart the idle time late.
    auto sent = std::make_shared<qint64>(0);
    QObject::connect(reply, &QNetworkReply::uploadProgress, reply, [flight, sent](qint64 bytes, qint64 total) {
        if (bytes > *sent && bytes < total)
            flight->lastActivity = kit::Clock::nowMSecs();
        *sent = bytes;
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [flight] { flight->lastActivity = kit::Clock::nowMSecs(); });
    auto wholeOut = std::make_shared<bool>(false);
    QObject::connect(reply, &QNetworkReply::requestSent, reply, [wholeOut] { *wholeOut = true; });
    QObject::connect(reply, &QObject::destroyed, [flight, reply] {
        std::lock_guard lock(flight->mutex);
        if (flight->reply == reply)
            flight->reply = nullptr;
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [sending, reply, wholeOut] {
        const std::shared_ptr<Flight> &flight = sending->flight;
        bool timedOut;
        {
            std::lock_guard lock(flight->mutex);
            timedOut = flight->timedOut;
        }
        // Qt fails a request still waiting for a connection when the peer closes another one to the
        // host under it (an answer cut short): no whole request left, so none can have acted, and it
        // goes again, once.
        if (!timedOut && !*wholeOut && !sending->sentAgain && reply->error() == QNetworkReply::RemoteHostClosedError) {
            sending->sentAgain = true;
            reply->deleteLater();
            issue(sending);
            return;
        }
        {
            std::lock_guard lock(flight->mutex);
            flight->reply = nullptr;
            flight->finished = true;
            if (flight->timer)
                flight->timer->invalidate();
            flight->timer.reset();
        }
        reply->deleteLater();
        sending->finished(reply, timedOut);
    });
    if (sending->attach)
        sending->attach(reply);
    // Registered after the handler above, so a request leaves the registry only once its answer
    // has been passed on (or it has gone again): no request running means no answer still to come.
    RequestRegistry::shared().add(reply);
    // One that came as the request was handed to Qt.
    if (request.cancelsWhenTaken && RequestRegistry::shared().cancelledSince(*request.cancelsWhenTaken, request.url))
        reply->abort();
}

} // namespace

void requests::startDataTask(QNetworkAccessManager *manager, const URLRequest &request,
                             NSURLSession::Completion completion, qint64 maxBytes, bool mapLargeBody)
{
    auto reader = std::make_shared<ReplyBody>(maxBytes);
    auto body = std::make_shared<QByteArray>();
    auto large = mapLargeBody ? std::make_shared<MappedBytes>() : nullptr;
    const auto finished = [completion = std::move(completion), reader, body, large](QNetworkReply *reply, bool timedOut) {
        completion(resultOf(reply, timedOut, *reader, *body, large.get()));
    };
    sendOn(manager, request, finished, [reader, body, large](QNetworkReply *reply) {
        // Past the limit, declared or arrived, the transfer stops at once: the body holds the limit
        // at most, and the transport no more than its read buffer beside it (sendOn).
        const auto pull = [reply, reader, body, large] {
            BufferSink sink(*body, large.get());
            if (!reader->pull(*reply, sink) && !reply->isFinished())
                reply->abort();
        };
        QObject::connect(reply, &QNetworkReply::readyRead, reply, pull);
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, reader, body, large] {
            reader->start(*reply);
            if (reader->stopped())
                reply->abort(); // before any of the body is read
            else
                BufferSink::prepare(*body, reader->declaredPlainLength(), large.get());
        });
    });
}

std::optional<QByteArray> NSURLSession::requestSynchronousData(const URLRequest &request)
{
    if (kit::Dispatch::isMainThread() || shared().isSessionThread()) {
        qCWarning(lcNet).noquote() << "A synchronous request was refused: it must run on a worker thread ("
                             << request.url.path() << ")";
        return std::nullopt;
    }
    struct Holder {
        std::optional<QByteArray> data;
        QSemaphore done;
        kit::WorkInFlight::Wait waiting;
    };
    auto holder = std::make_shared<Holder>();
    shared().dataTask(request, [holder](const DataTaskResult &result) {
        holder->data = result.data;
        if (result.error && !result.data)
            qCWarning(lcNet).noquote() << *result.error;
        // Counted again before the request leaves the registry: no moment counts neither.
        holder->waiting.resume();
        holder->done.release();
    });
    // Only once the request is counted as handed over: waiting on it is not work.
    holder->waiting.leave();
    holder->done.acquire();
    return holder->data;
}

std::optional<QByteArray> NSURLSession::requestSynchronousDataWithURLString(const QString &urlText)
{
    const QUrl url(urlText, QUrl::StrictMode);
    if (urlText.isEmpty() || !url.isValid())
        return std::nullopt;
    URLRequest request;
    request.url = url;
    request.timeoutInterval = 60;
    return requestSynchronousData(request);
}

std::optional<QJsonDocument> NSURLSession::requestSynchronousJSON(const URLRequest &request)
{
    const auto data = requestSynchronousData(request);
    if (!data)
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(*data);
    if (doc.isNull())
        return std::nullopt;
    return doc;
}

std::optional<QJsonDocument> NSURLSession::requestSynchronousJSONWithURLString(const QString &urlText)
{
    const QUrl url(urlText, QUrl::StrictMode);
    if (urlText.isEmpty() || !url.isValid())
        return std::nullopt;
    URLRequest request;
    request.url = url;
    request.method = "GET";
    request.setValue("application/json", "Content-Type");
    return requestSynchronousJSON(request);
}

} // namespace drovel
