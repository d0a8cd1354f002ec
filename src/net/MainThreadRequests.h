#pragma once
#include "net/NSURLSession.h"
#include "net/Completion.h"
#include "net/RequestBuilder.h"

#include "model/TasksAssignedToDate.h"

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

// Platform requests that stay on the main thread: the transfer runs on the main thread's own
// network manager, so neither the request nor its answer crosses to the URL session's thread and
// back. Only the bytes of a large answer are read elsewhere, so the screen never waits for them.
namespace drovel {

// Main thread only. As NSURLSession::dataTask (registered for cancellation, idle time-out and
// deadline on the kit clock, body cap, redirect rules), but the completion runs on the main thread,
// once, after the call has returned.
void mainThreadDataTask(URLRequest request, NSURLSession::Completion completion);

// Main thread only. As mainThreadDataTask, for a caller that judges an answer by its head alone:
// the completion gets replyHeadFromBody(body, dataKeys, invalidText), absent when no whole body came
// (the failure logged) or it is no JSON object. A large body is read on a worker meanwhile.
using HeadCompletion = std::function<void(const std::optional<QJsonObject> &head)>;
void mainThreadHeadTask(URLRequest request, QStringList dataKeys, QString invalidText, HeadCompletion completion);

// Main thread only. As sendEncodedJSONRequest, but the completion runs on the main thread, after
// the call has returned. A large body is read on a worker meanwhile.
void sendEncodedJSONRequestOnMain(const QString &encodedPath, const QJsonObject &parameters, const QString &method,
                                  ReplyCompletion completion);

// A success flag, the reply's top-level members but "data", and the reply's bytes, for a caller
// that reads the records in the bytes itself (in place, off the main thread) instead of from one
// tree of the whole reply.
using BodyCompletion = std::function<void(bool success, const QJsonObject &head, const QByteArray &body)>;

// Main thread only. As sendEncodedJSONRequestOnMain, but what the completion gets is the reply's
// head and its bytes; the bytes are checked to be one JSON object on a worker, without a tree of
// "data". Failures hand an empty head and no bytes.
void sendEncodedBodyRequestOnMain(const QString &encodedPath, const QJsonObject &parameters, const QString &method,
                                  BodyCompletion completion);

// As NetworkingHelper::sendRequest (reachability, a GET's query, the platform's statuses judged, the
// context), for a caller that reads the records in the bytes: the completion gets the judged head
// (sendRequest's reply without "data") and, on success, the bytes.
void sendBodyRequest(const QString &path, const QJsonObject &parameters, const QString &method,
                     BodyCompletion completion, Ask context = {});

// A success flag, the judged head (as sendBodyRequest's) and, on success, the items of the reply's
// "data" list (TasksAssignedToDate::itemsFromReply: a record for each task object, null for any
// other item; absent when "data" is not a list).
using TasksCompletion =
    std::function<void(bool success, const QJsonObject &head, const std::optional<QList<TaskPtr>> &tasks)>;

// As sendBodyRequest, for a reply whose "data" is a list of tasks: the records are read from the
// bytes a few tasks at a time, a large body off the main thread, so no tree of the whole reply is
// ever made beside them. Answers on the main thread, unless the context has gone.
void sendTasksRequest(const QString &path, const QJsonObject &parameters, const QString &method,
                      TasksCompletion completion, Ask context = {});

// The body's top-level members but "data", or absent after logging why not (as
// replyObjectFromBody). The bytes are read whole, so a body QJsonDocument refuses is refused here.
std::optional<QJsonObject> replyHeadFromBody(const QByteArray &body, const QByteArray &contentType = QByteArray());

// The same head for a caller that judges a reply by it (any thread), with of "data" only the named
// members when it is an object, and nothing of it when it is an array: a large body is never read
// into one tree. Absent as replyObjectFromBody, invalidText standing in the log line for a body
// that is not UTF-8.
std::optional<QJsonObject> replyHeadFromBody(const QByteArray &body, const QStringList &dataKeys,
                                             const QString &invalidText = QString(),
                                             const QByteArray &contentType = QByteArray());

} // namespace drovel
