#include "net/NSURLSession.h"

#include "net/RequestRegistry.h"

#include "kit/Clock.h"
#include "kit/Dispatch.h"
#include "kit/Shared.h"

#include <QDebug>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSemaphore>
#include <QThread>
#include <atomic>
#include <cmath>
#include <mutex>

namespace drovel {
namespace {

std::mutex g_mutex;
std::unique_ptr<NSURLSession> g_shared;

// One transfer in flight. The reply pointer is cleared, under the lock, when the transfer ends or
// the reply is destroyed, so the time-out check on the main thread never touches a dead reply.
struct Flight {
    std::mutex mutex;
    QNetworkReply *reply = nullptr;
    bool timedOut = false;
    bool finished = false;
    std::atomic<qint64> lastActivity{0};
    qint64 timeoutMSecs = 0;
    std::shared_ptr<kit::Timer> timer; // main thread only
};

void armTimeout(const std::shared_ptr<Flight> &flight, qint64 afterMSecs);

// Runs on the main thread, where the kit clock's timers fire.
void checkTimeout(const std::weak_ptr<Flight> &weak)
{
    auto flight = weak.lock();
    if (!flight)
        return;
    std::lock_guard lock(flight->mutex);
    if (flight->finished)
        return;
    const qint64 idle = kit::Clock::nowMSecs() - flight->lastActivity.load();
    if (idle < flight->timeoutMSecs) {
        armTimeout(flight, flight->timeoutMSecs - idle);
        return;
    }
    flight->timedOut = true;
    QNetworkReply *reply = flight->reply;
    if (!reply)
        return; // destroyed without finishing: nothing left to end
    QMetaObject::invokeMethod(reply, [reply] { reply->abort(); }, Qt::QueuedConnection);
}

void armTimeout(const std::shared_ptr<Flight> &flight, qint64 afterMSecs)
{
    std::weak_ptr<Flight> weak = flight;
    flight->timer = kit::Timer::scheduled(double(afterMSecs) / 1000.0, false, [weak] { checkTimeout(weak); });
}

DataTaskResult resultOf(QNetworkReply *reply, bool timedOut)
{
    DataTaskResult result;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int error = int(reply->error());
    // Below 200 the failure is in the connection (network, TLS, proxy), not in an HTTP answer.
    const bool transportFailure = !status.isValid() || (error > 0 && error < 200);
    if (transportFailure) {
        // Named by kind and address without its query, so no key or token reaches a log.
        const QString where = reply->url().toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo);
        const QString kind = timedOut ? QStringLiteral("TimeoutError")
                                      : QString::fromLatin1(QMetaEnum::fromType<QNetworkReply::NetworkError>()
                                                                .valueToKey(reply->error()));
        result.error = QStringLiteral("The request failed: %1 (%2)").arg(kind, where);
        return result;
    }
    result.response = URLResponse{status.toInt(), reply->rawHeader("Content-Type")};
    result.data = reply->readAll();
    return result;
}

bool wantsBody(const QByteArray &method, const QByteArray &body)
{
    return !body.isEmpty() || method == "POST" || method == "PUT" || method == "PATCH";
}

} // namespace

struct NSURLSession::Private {
    QThread thread;
    QObject *context = nullptr;
    QNetworkAccessManager *manager = nullptr; // made and used on the thread only

    void start(URLRequest request, Completion completion);
};

NSURLSession &NSURLSession::shared()
{
    static const bool registered = [] {
        kit::Shared::registerReset([] {
            std::unique_ptr<NSURLSession> old;
            {
                std::lock_guard lock(g_mutex);
                old.swap(g_shared);
            }
        });
        return true;
    }();
    (void)registered;
    std::lock_guard lock(g_mutex);
    if (!g_shared)
        g_shared.reset(new NSURLSession);
    return *g_shared;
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
    // Transfers still running end here, without completions.
    QMetaObject::invokeMethod(
        d->context, [p = d.get()] {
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
    QMetaObject::invokeMethod(d->context, std::move(fn), Qt::QueuedConnection);
}

void NSURLSession::dataTask(URLRequest request, Completion completion)
{
    perform([p = d.get(), request = std::move(request), completion = std::move(completion)]() mutable {
        p->start(std::move(request), std::move(completion));
    });
}

void NSURLSession::Private::start(URLRequest request, Completion completion)
{
    if (!manager)
        manager = new QNetworkAccessManager(context);
    QNetworkRequest qrequest(request.url);
    for (const auto &[field, value] : request.headers)
        qrequest.setRawHeader(field, value);
    auto flight = std::make_shared<Flight>();
    flight->lastActivity = kit::Clock::nowMSecs();
    flight->timeoutMSecs = std::max<qint64>(1, std::llround(request.timeoutInterval * 1000.0));
    // The time-out is armed before the request leaves, so a peer that answers (or holds) at once
    // can never get ahead of it.
    kit::Dispatch::main([flight] {
        std::lock_guard lock(flight->mutex);
        if (!flight->finished)
            armTimeout(flight, flight->timeoutMSecs);
    });

    QNetworkReply *reply;
    {
        std::lock_guard lock(flight->mutex);
        reply = wantsBody(request.method, request.body)
            ? manager->sendCustomRequest(qrequest, request.method, request.body)
            : manager->sendCustomRequest(qrequest, request.method);
        flight->reply = reply;
    }
    RequestRegistry::shared().add(reply);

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
    QObject::connect(reply, &QObject::destroyed, [flight] {
        std::lock_guard lock(flight->mutex);
        flight->reply = nullptr;
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [flight, reply, completion = std::move(completion)] {
        bool timedOut;
        {
            std::lock_guard lock(flight->mutex);
            flight->reply = nullptr;
            flight->finished = true;
            timedOut = flight->timedOut;
        }
        kit::Dispatch::main([flight] {
            if (flight->timer)
                flight->timer->invalidate();
        });
        const DataTaskResult result = resultOf(reply, timedOut);
        reply->deleteLater();
        completion(result);
    });
}

std::optional<QByteArray> NSURLSession::requestSynchronousData(const URLRequest &request)
{
    if (kit::Dispatch::isMainThread() || shared().isSessionThread()) {
        qWarning().noquote() << "A synchronous request was refused: it must run on a worker thread ("
                             << request.url.path() << ")";
        return std::nullopt;
    }
    struct Holder {
        std::optional<QByteArray> data;
        QSemaphore done;
    };
    auto holder = std::make_shared<Holder>();
    shared().dataTask(request, [holder](const DataTaskResult &result) {
        holder->data = result.data;
        if (result.error && !result.data)
            qWarning().noquote() << *result.error;
        holder->done.release();
    });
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
