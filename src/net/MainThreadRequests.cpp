#include "net/MainThreadRequests.h"
#include "net/RequestParts.h"

#include "net/Completion.h"
#include "net/IJReachability.h"
#include "net/Logging.h"
#include "net/NetworkingHelper.h"
#include "net/RequestRegistry.h"
#include "util/JsonView.h"
#include "util/MappedBytes.h"
#include "util/ReplyKeys.h"
#include "util/Texts.h"

#include "kit/core/Dispatch.h"
#include "kit/core/Shared.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QSemaphore>
#include <QThreadPool>
#include <utility>

namespace drovel {

using requests::failureReply;
using requests::logUnreadableBody;
using requests::platformRequest;
using requests::requestTarget;

namespace {

// The main thread's own manager, made on first use and dropped with the shared instances.
QNetworkAccessManager *mainThreadManager()
{
    static QPointer<QNetworkAccessManager> manager;
    static const bool resetRegistered = [] {
        kit::Shared::registerReset([] { delete manager.data(); });
        return true;
    }();
    Q_UNUSED(resetRegistered);
    if (!manager)
        manager = new QNetworkAccessManager(QCoreApplication::instance());
    return manager;
}

// A body this large is read on a worker: the main thread only sends and answers.
constexpr qsizetype kReadOffMainBytes = 256 * 1024;

// Large replies are read on threads that end as soon as their work does, and what a read made is
// freed on its own thread once the main thread has answered with it. The allocator keeps an arena's
// pages while any block in it lives, and a thread keeps a few of the blocks it freed cached for its
// next allocations: a reader's block freed on the main thread would wait in the main thread's cache,
// and a reader that lived on would keep its own, each holding the whole arena resident. So the
// reader frees what it made and then ends, and makes nothing that outlives the read: the slot for
// its result and the call that answers are made here, and the API log is written on the main
// thread. The pool is never destroyed: a reader waiting for the main thread must not hold up the
// process's exit.
QThreadPool &readers()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setExpiryTimeout(0);
        return p;
    }();
    return *pool;
}

// Runs read on a reader and answer with what it made on the main thread; the request counts as
// running until the answer is queued. What read made is dropped on the reader once answer has run
// (or was dropped as the application ended); what answer kept lives on with its holder.
template <typename Read, typename Answer>
void readOffMain(Read read, Answer answer)
{
    using Made = decltype(read());
    Q_ASSERT(kit::Dispatch::isMainThread());
    RequestRegistry::shared().holdAnswer();
    auto made = std::make_shared<std::optional<Made>>();
    auto answered = std::make_shared<QSemaphore>();
    std::shared_ptr<void> handBack(nullptr, [answered](void *) { answered->release(); });
    auto call = std::make_shared<kit::MainCall>([made, answer = std::move(answer), handBack]() mutable {
        answer(**made);
        made.reset();
    });
    handBack.reset();
    readers().start([read = std::move(read), made, answered, call]() mutable {
        made->emplace(read());
        call->queue();
        call.reset();
        RequestRegistry::shared().releaseAnswer();
        answered->acquire();
        made.reset();
    });
}

// The reply's "data" as a head keeps it: of an object only the named members, an array empty (its
// items are what a head reader never needs).
QJsonValue keptData(const QJsonValue &data, const QStringList &dataKeys)
{
    if (data.isArray())
        return QJsonArray();
    if (!data.isObject())
        return data;
    const QJsonObject whole = data.toObject();
    QJsonObject kept;
    for (const QString &key : dataKeys)
        if (whole.contains(key))
            kept.insert(key, whole.value(key));
    return kept;
}

QJsonValue keptData(const json::View &data, const QStringList &dataKeys)
{
    if (data.isArray())
        return QJsonArray();
    if (!data.isObject())
        return data.toJsonValue();
    const json::ObjectView whole = data.toObject();
    QJsonObject kept;
    for (const QString &key : dataKeys) {
        const QByteArray name = key.toUtf8();
        const json::View value = whole.value(std::string_view(name.constData(), size_t(name.size())));
        if (!value.isUndefined())
            kept.insert(key, value.toJsonValue());
    }
    return kept;
}

// The members in the caller's head: "data" left out, or kept as keptData when dataKeys is given.
QJsonObject headOf(const json::ObjectView &root, const QString &data, const std::optional<QStringList> &dataKeys)
{
    QJsonObject head;
    // In order, so a key given twice keeps its last value.
    for (auto it = root.begin(); it != root.end(); ++it) {
        if (it.key() != "data")
            head.insert(QString::fromUtf8(it.key().data(), qsizetype(it.key().size())), it.value().toJsonValue());
        else if (dataKeys)
            head.insert(data, keptData(it.value(), *dataKeys));
    }
    return head;
}

// The top-level members as headOf keeps them, read in place.
std::optional<QJsonObject> headFromBody(const QByteArray &body, const QString &invalidText, const QByteArray &contentType,
                                        const std::optional<QStringList> &dataKeys)
{
    const QString data = QStringLiteral("data");
    // Parted when "data" holds the items, each item checked alone: nothing the size of the body is
    // built beside it.
    json::ReplyParts parts(body);
    if (parts.isSplit() && parts.readItems([](const json::View &) {}))
        return headOf(parts.head(), data, dataKeys);
    const json::Document document(body);
    if (!document.isRead()) {
        // simdjson refused bytes QJsonDocument may still take: it decides.
        auto object = replyObjectFromBody(body, invalidText, contentType);
        if (object && object->contains(data)) {
            if (dataKeys)
                object->insert(data, keptData(object->value(data), *dataKeys));
            else
                object->remove(data);
        }
        return object;
    }
    if (!document.root().isObject()) {
        logUnreadableBody(QStringLiteral("not an object"), body, invalidText, contentType);
        return std::nullopt;
    }
    return headOf(document.root().toObject(), data, dataKeys);
}

// A reply's bytes on their way to a reader: a large task list's in a mapping of its own
// (DataTaskResult::mapped), shared while they travel, then handed to the reader that holds them alone.
struct Bytes {
    QByteArray plain;
    std::shared_ptr<MappedBytes> mapped;

    // Valid while this is held.
    QByteArray view() const { return mapped ? mapped->view() : plain; }
    qsizetype size() const { return mapped ? qsizetype(mapped->size()) : plain.size(); }
};

using BytesCompletion = std::function<void(bool success, const QJsonObject &head, Bytes body)>;

// The records read from the bytes; a mapping held by nobody else is handed over, so its pages go
// as the records are made.
std::optional<QList<TaskPtr>> tasksFrom(Bytes body)
{
    if (body.mapped && body.mapped.use_count() == 1) {
        MappedBytes own = std::move(*body.mapped);
        body.mapped.reset();
        return TasksAssignedToDate::itemsFromReply(std::move(own));
    }
    return TasksAssignedToDate::itemsFromReply(body.view());
}

// As sendEncodedBodyRequestOnMain; with mapLargeBody, a large body comes in a mapping.
void bodyRequestOnMain(const QString &encodedPath, const QJsonObject &parameters, const QString &method,
                       BytesCompletion completion, bool mapLargeBody)
{
    auto request = platformRequest(encodedPath, parameters, method);
    if (!request) {
        kit::Dispatch::main([encodedPath, completion = std::move(completion)] {
            logAPIEvent(false, encodedPath);
            completion(false, {}, {});
        });
        return;
    }
    const auto answer = [encodedPath, completion = std::move(completion)](const DataTaskResult &r) {
        if (!r.data || !r.response) {
            logAPIEvent(false, encodedPath);
            completion(false, {}, {});
            return;
        }
        struct Read {
            std::optional<QJsonObject> head;
            Bytes body;
        };
        readOffMain(
            [r = DataTaskResult(r)]() mutable {
                Read read{replyHeadFromBody(*r.data, r.response->contentType), {}};
                // Moved on, so that the reader of the records may be the mapping's only holder.
                read.body = Bytes{r.mapped ? QByteArray() : *r.data, std::move(r.mapped)};
                r.data.reset();
                return read;
            },
            [encodedPath, completion](Read &read) {
                logAPIEvent(read.head.has_value(), encodedPath);
                if (read.head)
                    completion(true, *read.head, std::move(read.body));
                else
                    completion(false, {}, {});
            });
    };
    Q_ASSERT(kit::Dispatch::isMainThread());
    requests::startDataTask(mainThreadManager(), *request, answer, NSURLSession::maxReplyBytes(), mapLargeBody);
}

// As sendBodyRequest; with mapLargeBody, a large body comes in a mapping.
void bodyRequest(const QString &path, const QJsonObject &parameters, const QString &method, BytesCompletion completion,
                 Ask context, bool mapLargeBody)
{
    Q_ASSERT(kit::Dispatch::isMainThread());
    const CompletionContext recipient(context);
    if (!IJReachability::isConnectedToNetwork()) {
        answerOnMain(recipient, [completion = std::move(completion)] {
            completion(false, failureReply(0, serverUnreachableText()), {});
        });
        return;
    }
    bodyRequestOnMain(
        requestTarget(path, parameters, method), parameters, method,
        [recipient, completion = std::move(completion)](bool success, const QJsonObject &head, Bytes body) {
            NetworkingHelper::handleResponse(success, head, guarded(recipient, ReplyCompletion([&](bool judged, QJsonObject reply) {
                reply.remove(replyKey::data); // the records are in the bytes
                completion(judged, reply, judged ? std::move(body) : Bytes());
            })));
        },
        mapLargeBody);
}

} // namespace

void mainThreadDataTask(URLRequest request, NSURLSession::Completion completion)
{
    Q_ASSERT(kit::Dispatch::isMainThread());
    requests::startDataTask(mainThreadManager(), request, std::move(completion), NSURLSession::maxReplyBytes());
}

void mainThreadHeadTask(URLRequest request, QStringList dataKeys, QString invalidText, HeadCompletion completion)
{
    mainThreadDataTask(std::move(request), [dataKeys = std::move(dataKeys), invalidText = std::move(invalidText),
                                            completion = std::move(completion)](const DataTaskResult &r) {
        if (!r.data) {
            if (r.error)
                qCWarning(lcNet).noquote() << *r.error;
            completion(std::nullopt);
            return;
        }
        if (r.data->size() < kReadOffMainBytes) {
            completion(replyHeadFromBody(*r.data, dataKeys, invalidText));
            return;
        }
        readOffMain([body = *r.data, dataKeys, invalidText]() mutable {
                        return replyHeadFromBody(std::exchange(body, QByteArray()), dataKeys, invalidText);
                    },
                    [completion](const std::optional<QJsonObject> &head) { completion(head); });
    });
}

void sendEncodedJSONRequestOnMain(const QString &encodedPath, const QJsonObject &parameters, const QString &method,
                                  ReplyCompletion completion)
{
    auto request = platformRequest(encodedPath, parameters, method);
    if (!request) {
        kit::Dispatch::main([encodedPath, completion = std::move(completion)] {
            logAPIEvent(false, encodedPath);
            completion(false, {});
        });
        return;
    }
    mainThreadDataTask(std::move(*request), [encodedPath, completion = std::move(completion)](const DataTaskResult &r) {
        if (!r.data || !r.response || r.data->size() < kReadOffMainBytes) {
            parseAPIReply(r.data, r.response, r.error, encodedPath, completion);
            return;
        }
        readOffMain([body = *r.data, contentType = r.response->contentType]() mutable {
                        return replyObjectFromBody(std::exchange(body, QByteArray()), QString(), contentType);
                    },
                    [encodedPath, completion](const std::optional<QJsonObject> &reply) {
                        logAPIEvent(reply.has_value(), encodedPath);
                        completion(reply.has_value(), reply.value_or(QJsonObject()));
                    });
    });
}

std::optional<QJsonObject> replyHeadFromBody(const QByteArray &body, const QByteArray &contentType)
{
    return headFromBody(body, QString(), contentType, std::nullopt);
}

std::optional<QJsonObject> replyHeadFromBody(const QByteArray &body, const QStringList &dataKeys,
                                             const QString &invalidText, const QByteArray &contentType)
{
    return headFromBody(body, invalidText, contentType, dataKeys);
}

void sendEncodedBodyRequestOnMain(const QString &encodedPath, const QJsonObject &parameters, const QString &method,
                                  BodyCompletion completion)
{
    bodyRequestOnMain(
        encodedPath, parameters, method,
        [completion = std::move(completion)](bool success, const QJsonObject &head, const Bytes &body) {
            completion(success, head, body.plain);
        },
        false);
}

void sendBodyRequest(const QString &path, const QJsonObject &parameters, const QString &method,
                     BodyCompletion completion, Ask context)
{
    bodyRequest(
        path, parameters, method,
        [completion = std::move(completion)](bool success, const QJsonObject &head, const Bytes &body) {
            completion(success, head, body.plain);
        },
        std::move(context), false);
}

void sendTasksRequest(const QString &path, const QJsonObject &parameters, const QString &method,
                      TasksCompletion completion, Ask context)
{
    // The head is judged at the door; the request ends where the records are answered.
    bodyRequest(
        path, parameters, method,
        [recipient = context, completion = std::move(completion)](bool success, const QJsonObject &head, Bytes body) {
            if (!success) {
                answerThrough(recipient, completion, false, head, std::optional<QList<TaskPtr>>());
                return;
            }
            if (body.size() < kReadOffMainBytes) {
                answerThrough(recipient, completion, true, head, tasksFrom(std::move(body)));
                return;
            }
            readOffMain([body = std::move(body)]() mutable { return tasksFrom(std::move(body)); },
                        [recipient, completion, head](const std::optional<QList<TaskPtr>> &tasks) {
                            answerThrough(recipient, completion, true, head, tasks);
                        });
        },
        context.deferringEnd(), true);
}

} // namespace drovel
