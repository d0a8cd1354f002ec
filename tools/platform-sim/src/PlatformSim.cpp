/*
 * Serves a scripted HTTP API on loopback from a thread of its own, while callers on other threads
 * set routes, failures and replies and read what arrived. Each request is recorded, then meets in
 * turn a configured failure, a redirect, a canned reply or its route. A timeout failure parks the
 * request in a list, from which a caller can later answer, change, drop or cut it. Shared settings
 * sit behind one mutex; sockets and parked requests are touched on the server thread, which
 * callers reach by blocking calls.
 */
#include "PlatformSim.h"
#include "SimAgents.h"
#include "SimDuty.h"
#include "SimMenuRoutes.h"
#include "SimProfile.h"
#include "SimOfflineLedger.h"
#include "SimTaskBoard.h"
#include "SimServices.h"
#include "SimSettingsRoutes.h"
#include "SimTableRoutes.h"
#include "SimTables.h"

#include <QPointer>
#include <QFile>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QMap>
#include <QSet>
#include <QTcpSocket>
#include <QThread>
#include <QUrlQuery>
#include <list>
#include <mutex>
#include <random>

namespace drovel::sim {

const QString PlatformSim::defaultAccessToken = QStringLiteral("sim-access-token");

// The fields fall into two groups. The settings, tokens, records and heldCount are shared between
// threads and are used under the mutex. The server and the held list belong to the server thread
// and need no lock, as long as code reaches them through a call queued on `context`.
class PlatformSim::State {
public:
    mutable std::mutex mutex;
    QString dataDir;
    QMap<QString, Route> routes;
    QMap<QString, SimReply> canned;
    QMap<QString, QByteArray> redirects;
    QMap<QString, Failure> failures;
    // For each path, the kinds of failure and the share of requests that each one takes, from 0 to
    // 1.
    QMap<QString, QList<QPair<Failure, double>>> failureShares;
    // A fixed seed makes the run of failures the same each time; setFailureShare() seeds it again.
    std::mt19937 chance{1};
    FailureChooser chooser;
    // Source of the ids of held requests. It is raised before use, so the first id is 1.
    quint64 arrivals = 0;
    QList<QJsonObject> locationPoints;
    QSet<QString> withheldLocations;
    QSet<QString> tokens;
    QList<RecordedRequest> requests;
    // Mirrors the size of `held`, so that a caller can poll it under the mutex without a trip to
    // the server thread.
    int heldCount = 0;

    // Server-thread objects.
    QThread thread;
    // Lives on the server thread as the target of queued calls. It also tells whether the server
    // runs: null means stopped.
    QObject *context = nullptr;
    QHttpServer *server = nullptr;
    // Keeps the route and the canned reply as they were on arrival, so settings changed in the
    // meantime do not alter how this request is answered.
    struct Held {
        quint64 id = 0;
        QHttpServerResponder responder;
        // The client may hang up while its request is held; its socket goes with it.
        QPointer<QIODevice> socket;
        RecordedRequest request;
        std::optional<Route> route;
        std::optional<SimReply> canned;
    };
    std::list<Held> held;
    quint16 port = 0;
    bool https = false;

    void handle(PlatformSim &sim, const QHttpServerRequest &request, QHttpServerResponder &&responder);
    // Takes one held request off the list and hands it to `settle` (server thread).
    bool settleHeld(quint64 id, const std::function<void(Held &)> &settle);
    // What the canned reply or the route answers, the route doing its work.
    static SimReply answer(PlatformSim &sim, const RecordedRequest &r, const std::optional<Route> &route,
                           const std::optional<SimReply> &cannedReply);
};

namespace {

QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    case QHttpServerRequest::Method::Head: return "HEAD";
    default: return "UNKNOWN";
    }
}

// The text fields of a multipart form (file parts are skipped).
QJsonObject formFields(const QByteArray &contentType, const QByteArray &body)
{
    QJsonObject fields;
    const qsizetype at = contentType.indexOf("boundary=");
    if (at < 0)
        return fields;
    // In the body each boundary is led by two dashes; the 9 skips the word "boundary=".
    const QByteArray delimiter = "--" + contentType.mid(at + 9).trimmed();
    qsizetype pos = body.indexOf(delimiter);
    while (pos >= 0) {
        const qsizetype start = pos + delimiter.size();
        // Two dashes after the delimiter mark the end of the form.
        if (body.mid(start, 2) == "--")
            break;
        const qsizetype next = body.indexOf("\r\n" + delimiter, start);
        if (next < 0)
            break;
        // Skips the line break after the delimiter and stops before the one that leads the next. A
        // part reading name="tag", a blank line and 7 becomes the field tag with the value 7.
        const QByteArray part = body.mid(start + 2, next - start - 2);
        const qsizetype split = part.indexOf("\r\n\r\n");
        if (split >= 0) {
            const QByteArray head = part.left(split);
            const qsizetype nameAt = head.indexOf("name=\"");
            // A part that names a file is left out, as is one without a name.
            if (nameAt >= 0 && !head.contains("filename=")) {
                const qsizetype nameEnd = head.indexOf('"', nameAt + 6);
                fields.insert(QString::fromUtf8(head.mid(nameAt + 6, nameEnd - nameAt - 6)),
                              QString::fromUtf8(part.mid(split + 4)));
            }
        }
        // Steps over the line break, so the position is again at the start of a delimiter, as the
        // loop expects.
        pos = next + 2;
    }
    return fields;
}

RecordedRequest record(const QHttpServerRequest &request)
{
    RecordedRequest r;
    r.method = methodName(request.method());
    const QUrl url = request.url();
    // The leading slash is cut off, so route paths and the paths given to the setters are written
    // without one.
    r.path = url.path().mid(1);
    r.query = url.query(QUrl::FullyEncoded).toLatin1();
    r.target = url.path(QUrl::FullyEncoded).toLatin1() + (url.hasQuery() ? "?" + r.query : QByteArray());
    r.headers = request.headers();
    r.body = request.body();
    const QByteArray contentType = r.header("Content-Type");
    if (contentType.startsWith("application/json"))
        r.parameters = QJsonDocument::fromJson(r.body).object();
    else if (contentType.startsWith("multipart/form-data"))
        r.parameters = formFields(contentType, r.body);
    // Values in the body win over the query: with tag=1 in the body and tag=2 in the address, the
    // handler sees 1. For a key repeated in the query, the first value stays.
    const auto items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    for (const auto &[key, value] : items)
        if (!r.parameters.contains(key))
            r.parameters.insert(key, value);
    return r;
}

const QByteArray kHtml = "<!DOCTYPE html><html><body><h1>Service unavailable</h1></body></html>";

} // namespace

// Gives the first field whose name matches in any case. An absent field and an empty one both give
// an empty value; hasHeader() tells them apart.
QByteArray RecordedRequest::header(const QByteArray &name) const
{
    for (const auto &[field, value] : headers)
        if (field.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

bool RecordedRequest::hasHeader(const QByteArray &name) const
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

SimReply SimReply::json(const QJsonObject &object, int httpStatus)
{
    return {httpStatus, QJsonDocument(object).toJson(QJsonDocument::Compact), "application/json"};
}

QString PlatformSim::defaultDataDir()
{
    return QStringLiteral(DROVEL_PLATFORM_SIM_DATA);
}

// The order of registration matters, because a later route with the same path and method replaces
// the earlier one.
PlatformSim::PlatformSim(QString dataDir) : d(std::make_unique<State>()), m_ledger(std::make_unique<OfflineLedger>()),
      m_taskBoard(std::make_unique<TaskBoard>()), m_tables(std::make_unique<TableStore>(*m_taskBoard))
{
    d->dataDir = std::move(dataDir);
    d->tokens.insert(defaultAccessToken);
    for (Route &route : builtInRoutes(*this))
        addRoute(std::move(route));
    // Tokens of the built-in agents are accepted from the start, next to the default one.
    for (const QString &token : agents::validTokens(*this))
        d->tokens.insert(token);
    m_services = std::make_unique<SimServices>();
    for (Route &route : serviceRoutes(*this))
        addRoute(std::move(route));
    for (Route &route : faceCompareRoutes(*this))
        addRoute(std::move(route));
    // These functions share one signature, so they can be walked as a plain list.
    for (const auto &routes : {dayTaskRoutes, offerRoutes, poolRoutes, taskStateRoutes, detailRoutes, createRoutes,
                               notificationRoutes, dutyRoutes, historyRoutes, earningsRoutes,
                               availabilityRoutes, signupRoutes, walletRoutes})
        for (Route &route : routes(*this))
            addRoute(std::move(route));
    for (Route &route : menuRoutes(*this))
        addRoute(std::move(route));
    for (Route &route : profileRoutes(*this))
        addRoute(std::move(route));
    // After the built-in routes: its language list replaces theirs.
    for (Route &route : settingsRoutes(*this))
        addRoute(std::move(route));
    for (Route &route : tableRoutes(*this))
        addRoute(std::move(route));
}

PlatformSim::~PlatformSim()
{
    // The server thread works on this object, so it has to end before the members are destroyed.
    stop();
}

SimServices &PlatformSim::services() const
{
    return *m_services;
}

OfflineLedger &PlatformSim::offlineLedger() const
{
    return *m_ledger;
}

TaskBoard &PlatformSim::taskBoard() const
{
    return *m_taskBoard;
}

TableStore &PlatformSim::tables() const
{
    return *m_tables;
}

// Gives nothing if either file cannot be opened or parsed. The key is read as an elliptic-curve
// key, so one of another kind is refused as well.
std::optional<QPair<QSslCertificate, QSslKey>> PlatformSim::testCertificate(const QString &dataDir)
{
    QFile certFile(dataDir + QStringLiteral("/test-localhost.crt"));
    QFile keyFile(dataDir + QStringLiteral("/test-localhost.key"));
    if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
        return std::nullopt;
    QSslCertificate cert(certFile.readAll(), QSsl::Pem);
    QSslKey key(keyFile.readAll(), QSsl::Ec, QSsl::Pem);
    if (cert.isNull() || key.isNull())
        return std::nullopt;
    return QPair<QSslCertificate, QSslKey>{cert, key};
}

bool PlatformSim::start(quint16 port)
{
    return startOn(port, std::nullopt);
}

bool PlatformSim::startHttps(const QSslCertificate &certificate, const QSslKey &key, quint16 port)
{
    return startOn(port, QPair<QSslCertificate, QSslKey>{certificate, key});
}

// Returns once the server is listening or has failed to, because the setup runs as a blocking call
// on the new thread. Port 0 lets the system choose, and the port really taken is stored. A second
// start while running returns false and changes nothing.
bool PlatformSim::startOn(quint16 port, const std::optional<QPair<QSslCertificate, QSslKey>> &tls)
{
    if (d->context)
        return false;
    d->thread.setObjectName(QStringLiteral("platform-sim"));
    d->context = new QObject;
    d->context->moveToThread(&d->thread);
    d->thread.start();
    QMetaObject::invokeMethod(
        d->context,
        [this, port, tls] {
            // Built on the server thread, so that the server and its sockets belong to that
            // thread.
            d->server = new QHttpServer;
            // No route is registered with the server itself, so each request counts as missing and
            // ends up in handle(), where the routes can change while it runs.
            d->server->setMissingHandler([this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
                d->handle(*this, request, std::move(responder));
            });
            if (tls)
                d->server->sslSetup(tls->first, tls->second);
            d->https = tls.has_value();
            d->port = d->server->listen(QHostAddress::LocalHost, port);
        },
        Qt::BlockingQueuedConnection);
    if (d->port == 0) {
        // Takes down the thread and the half-built server, which leaves the object ready for
        // another start.
        stop();
        return false;
    }
    return true;
}

namespace {
// The watcher is shared by all simulators in the process, so it has a lock of its own, apart from
// the per-object one.
std::mutex g_stopWatcherMutex;
PlatformSim::StopWatcher g_stopWatcher;
} // namespace

void PlatformSim::setStopWatcher(StopWatcher watcher)
{
    std::lock_guard lock(g_stopWatcherMutex);
    g_stopWatcher = std::move(watcher);
}

// Does nothing if the server is not running, so it may be called again, as the destructor does. It
// must not be called from a route handler: that runs on the server thread, and a blocking call to
// one's own thread never returns.
void PlatformSim::stop()
{
    if (!d->context)
        return;
    StopWatcher watcher;
    {
        std::lock_guard lock(g_stopWatcherMutex);
        watcher = g_stopWatcher;
    }
    // Runs on a copy and outside the lock, so the watcher may itself set another one. Nothing is
    // taken down yet, so it can still look at the held requests.
    if (watcher)
        watcher(*this);
    QMetaObject::invokeMethod(
        d->context,
        [this] {
            // The held responders go before the server whose connections they write to, and both
            // go on the thread that owns them.
            d->held.clear();
            delete d->server;
            d->server = nullptr;
        },
        Qt::BlockingQueuedConnection);
    d->thread.quit();
    d->thread.wait();
    // Deleted after the thread has ended, when no event can be under way on it.
    delete d->context;
    d->context = nullptr;
    d->port = 0;
    std::lock_guard lock(d->mutex);
    d->heldCount = 0;
}

quint16 PlatformSim::port() const
{
    return d->port;
}

QString PlatformSim::baseUrl() const
{
    return QStringLiteral("%1://127.0.0.1:%2/").arg(d->https ? QStringLiteral("https") : QStringLiteral("http")).arg(d->port);
}

// The first method seen for a path is stored under the bare path, and a different one under
// "METHOD path". With GET on "tasks" in place, a POST is stored as "POST tasks", while another GET
// replaces the first. handle() looks up keys in the same form.
void PlatformSim::addRoute(Route route)
{
    std::lock_guard lock(d->mutex);
    const auto existing = d->routes.constFind(route.path);
    if (existing != d->routes.cend() && existing->method != route.method) {
        const QString key = route.method + QLatin1Char(' ') + route.path;
        d->routes.insert(key, std::move(route));
        return;
    }
    d->routes.insert(route.path, std::move(route));
}

QJsonObject PlatformSim::readFixture(const QString &fileName) const
{
    QFile f(d->dataDir + QLatin1Char('/') + fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        // A missing file is reported in the log and read as an empty object, so the request still
        // gets a reply.
        qWarning().noquote() << "platform-sim: missing fixture" << f.fileName();
        return {};
    }
    return QJsonDocument::fromJson(f.readAll()).object();
}

std::optional<QByteArray> PlatformSim::attachment(const QString &name) const
{
    // Takes a plain file name and nothing else: "../x" is refused for its slash and ".." for its
    // leading dot, so the lookup stays inside the attachments folder.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.startsWith(QLatin1Char('.')))
        return std::nullopt;
    QFile f(d->dataDir + QStringLiteral("/attachments/") + name);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return f.readAll();
}

PlatformSim::Handler PlatformSim::fixture(const QString &fileName) const
{
    // The file is read again for each request, so an edited fixture shows without a restart.
    return [fileName](const RecordedRequest &, PlatformSim &sim) { return SimReply::json(sim.readFixture(fileName)); };
}

// An empty location removes the redirect.
void PlatformSim::setRedirect(const QString &path, const QByteArray &location)
{
    std::lock_guard lock(d->mutex);
    if (location.isEmpty())
        d->redirects.remove(path);
    else
        d->redirects.insert(path, location);
}

// A canned reply stands in for the whole route: answer() then checks neither method, parameters
// nor token.
void PlatformSim::setReply(const QString &path, const SimReply &reply)
{
    std::lock_guard lock(d->mutex);
    d->canned.insert(path, reply);
}

void PlatformSim::clearReply(const QString &path)
{
    std::lock_guard lock(d->mutex);
    d->canned.remove(path);
}

// The path "*" covers requests whose own path has no failure set. Passing no failure removes the
// entry.
void PlatformSim::setFailure(const QString &path, std::optional<Failure> failure)
{
    std::lock_guard lock(d->mutex);
    if (failure)
        d->failures.insert(path, *failure);
    else
        d->failures.remove(path);
}

// The chooser is called on the server thread with the mutex held, so it must not call methods of
// this class that take the lock; the mutex is not recursive and the call would hang.
void PlatformSim::setFailureChooser(FailureChooser chooser)
{
    std::lock_guard lock(d->mutex);
    d->chooser = std::move(chooser);
}

// Replaces the share that this kind of failure had on the path; a share of 0 or less just removes
// it. The generator is common to all paths, so the new seed restarts the draws for the others too.
void PlatformSim::setFailureShare(const QString &path, Failure failure, double share, quint32 seed)
{
    std::lock_guard lock(d->mutex);
    auto &ways = d->failureShares[path];
    ways.removeIf([failure](const QPair<Failure, double> &way) { return way.first == failure; });
    if (share > 0)
        ways.append({failure, share});
    d->chance.seed(seed);
}

QList<QJsonObject> PlatformSim::acceptedLocationPoints() const
{
    std::lock_guard lock(d->mutex);
    return d->locationPoints;
}

// Drops the points whose tm_stmp is on the withheld list, stores the others and returns them, so
// the caller knows which ones were taken.
QList<QJsonObject> PlatformSim::keepLocationPoints(const QList<QJsonObject> &points)
{
    std::lock_guard lock(d->mutex);
    QList<QJsonObject> kept;
    for (const QJsonObject &point : points)
        if (!d->withheldLocations.contains(point.value(QStringLiteral("tm_stmp")).toString()))
            kept.append(point);
    d->locationPoints.append(kept);
    return kept;
}

void PlatformSim::withholdLocationPoints(const QSet<QString> &timestamps)
{
    std::lock_guard lock(d->mutex);
    // Replaces the former set; an empty one withholds nothing.
    d->withheldLocations = timestamps;
}

void PlatformSim::issueToken(const QString &token)
{
    std::lock_guard lock(d->mutex);
    d->tokens.insert(token);
}

void PlatformSim::revokeToken(const QString &token)
{
    std::lock_guard lock(d->mutex);
    d->tokens.remove(token);
}

bool PlatformSim::isValidToken(const QString &token) const
{
    std::lock_guard lock(d->mutex);
    // No token is valid unless issued; a test may issue the empty one, as a platform answering a
    // request sent with none.
    return d->tokens.contains(token);
}

QList<RecordedRequest> PlatformSim::requests() const
{
    std::lock_guard lock(d->mutex);
    return d->requests;
}

QList<RecordedRequest> PlatformSim::requests(const QString &path) const
{
    QList<RecordedRequest> out;
    // Works on the copy returned by requests(), which takes the lock itself; locking here as well
    // would hang.
    for (const RecordedRequest &r : requests())
        if (r.path == path)
            out.append(r);
    return out;
}

void PlatformSim::clearRequests()
{
    std::lock_guard lock(d->mutex);
    d->requests.clear();
}

int PlatformSim::heldCount() const
{
    std::lock_guard lock(d->mutex);
    return d->heldCount;
}

// Gives the same reply to all held requests. Those whose client has hung up are dropped without a
// write.
void PlatformSim::answerHeld(const SimReply &reply)
{
    if (!d->context)
        return;
    QMetaObject::invokeMethod(
        d->context,
        [this, reply] {
            for (State::Held &h : d->held)
                if (h.socket)
                    h.responder.write(reply.body, reply.contentType, QHttpServerResponder::StatusCode(reply.httpStatus));
            d->held.clear();
        },
        Qt::BlockingQueuedConnection);
    std::lock_guard lock(d->mutex);
    d->heldCount = 0;
}

void PlatformSim::answerHeldAsRoutes()
{
    if (!d->context)
        return;
    QMetaObject::invokeMethod(
        d->context,
        [this] {
            for (State::Held &h : d->held) {
                if (!h.socket)
                    continue;
                // The route does its work now and not on arrival, so the reply reflects the state
                // at the time of release.
                const SimReply reply = State::answer(*this, h.request, h.route, h.canned);
                h.responder.write(reply.body, reply.contentType, QHttpServerResponder::StatusCode(reply.httpStatus));
            }
            d->held.clear();
        },
        Qt::BlockingQueuedConnection);
    std::lock_guard lock(d->mutex);
    d->heldCount = 0;
}

QList<PlatformSim::HeldRequest> PlatformSim::heldRequests() const
{
    QList<HeldRequest> out;
    if (!d->context)
        return out;
    // The call blocks until the list is filled, which is why a local can be captured by reference.
    QMetaObject::invokeMethod(
        d->context,
        [this, &out] {
            for (const State::Held &h : d->held) {
                const auto *socket = qobject_cast<const QAbstractSocket *>(h.socket.data());
                // A request whose client has gone stays listed, marked as not connected.
                out.append({h.id, h.request, socket && socket->state() == QAbstractSocket::ConnectedState});
            }
        },
        Qt::BlockingQueuedConnection);
    return out;
}

// Returns whether the id was held. For a client that has hung up this is still true, though
// `settle` is not called. The request leaves the list either way, so it can be settled once at
// most.
bool PlatformSim::State::settleHeld(quint64 id, const std::function<void(Held &)> &settle)
{
    for (auto it = held.begin(); it != held.end(); ++it) {
        if (it->id != id)
            continue;
        Held h = std::move(*it);
        held.erase(it);
        {
            // Released before `settle` runs, because that may lead to answer() and its token
            // check, which takes the same mutex.
            std::lock_guard lock(mutex);
            heldCount = std::max(0, heldCount - 1);
        }
        if (h.socket)
            settle(h);
        return true;
    }
    return false;
}

bool PlatformSim::answerHeld(quint64 id, const std::optional<SimReply> &reply)
{
    if (!d->context)
        return false;
    bool found = false;
    QMetaObject::invokeMethod(
        d->context,
        [this, id, &reply, &found] {
            found = d->settleHeld(id, [this, &reply](State::Held &h) {
                // Without a reply the request gets what its route or canned reply would have
                // answered.
                const SimReply answer = reply ? *reply : State::answer(*this, h.request, h.route, h.canned);
                h.responder.write(answer.body, answer.contentType, QHttpServerResponder::StatusCode(answer.httpStatus));
            });
        },
        Qt::BlockingQueuedConnection);
    return found;
}

bool PlatformSim::answerHeldChanged(quint64 id, const std::function<SimReply(const SimReply &)> &change)
{
    if (!d->context)
        return false;
    bool found = false;
    QMetaObject::invokeMethod(
        d->context,
        [this, id, &change, &found] {
            found = d->settleHeld(id, [this, &change](State::Held &h) {
                // `change` is given the normal answer and returns the one to send. It runs on the
                // server thread, so it must not call the blocking methods of this class.
                const SimReply answer = change(State::answer(*this, h.request, h.route, h.canned));
                h.responder.write(answer.body, answer.contentType, QHttpServerResponder::StatusCode(answer.httpStatus));
            });
        },
        Qt::BlockingQueuedConnection);
    return found;
}

bool PlatformSim::dropHeld(quint64 id)
{
    if (!d->context)
        return false;
    bool found = false;
    QMetaObject::invokeMethod(
        d->context,
        [this, id, &found] { found = d->settleHeld(id, [](State::Held &h) {
                if (auto *socket = qobject_cast<QAbstractSocket *>(h.socket.data()))
                    socket->abort();
                else
                    h.socket->close();
            }); },
        Qt::BlockingQueuedConnection);
    return found;
}

// Sends a response that breaks off in its body. The bytes are written straight to the socket,
// because the responder would send a matching length.
bool PlatformSim::cutHeld(quint64 id, Cut cut, const std::optional<SimReply> &reply)
{
    if (!d->context)
        return false;
    bool found = false;
    QMetaObject::invokeMethod(
        d->context,
        [this, id, cut, &reply, &found] {
            found = d->settleHeld(id, [this, cut, &reply](State::Held &h) {
                const SimReply answer = reply ? *reply : State::answer(*this, h.request, h.route, h.canned);
                QByteArray body = answer.body;
                QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.httpStatus) + " OK\r\nContent-Type: " + answer.contentType
                    + "\r\nConnection: close\r\n";
                if (cut == Cut::shortBody) {
                    // Half the body of a length that promises all of it and more.
                    head += "Content-Length: " + QByteArray::number(body.size() + 64) + "\r\n";
                    // A body of 100 bytes is announced as 164 and 50 are sent.
                    body = body.left(body.size() / 2);
                } else {
                    // A zlib stream (which a gzip reader takes too) without its last half.
                    const QByteArray packed = qCompress(body, 9).mid(4);
                    // The four bytes that qCompress puts in front are already cut off. The length
                    // announced here is that of the cut data, so the transfer is complete and it
                    // is the unpacking that fails. At least one byte is sent.
                    body = packed.left(std::max<qsizetype>(1, packed.size() / 2));
                    head += "Content-Encoding: gzip\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
                }
                h.socket->write(head + "\r\n" + body);
                // Closed once what was written has left: the reader sees the body end where it was cut.
                if (auto *socket = qobject_cast<QAbstractSocket *>(h.socket.data()))
                    socket->disconnectFromHost();
                else
                    h.socket->close();
            });
        },
        Qt::BlockingQueuedConnection);
    return found;
}

// The checks run in a fixed order: canned reply, unknown path, wrong method, missing parameters,
// invalid token, and last the handler. No lock is held here, so a handler may call the simulator's
// locking methods.
SimReply PlatformSim::State::answer(PlatformSim &sim, const RecordedRequest &r, const std::optional<Route> &route,
                                   const std::optional<SimReply> &cannedReply)
{
    SimReply reply;
    if (cannedReply) {
        reply = *cannedReply;
    } else if (!route) {
        reply = SimReply::json({{"status", 404}, {"message", QStringLiteral("No such path: ") + r.path}}, 404);
    } else if (route->method.toLatin1() != r.method) {
        reply = SimReply::json({{"status", 405}, {"message", QStringLiteral("Method not allowed")}}, 405);
    } else {
        QStringList missing;
        QStringList required = route->requiredKeys;
        // Put first, so a missing token leads the list in the message. Presence is all that is
        // checked at this stage: an empty value passes here and is judged by the token check.
        if (route->needsToken)
            required.prepend(QStringLiteral("access_token"));
        for (const QString &key : std::as_const(required))
            if (!r.parameters.contains(key))
                missing << key;
        if (!missing.isEmpty())
            reply = SimReply::json({{"status", 400},
                                    {"message", QStringLiteral("Missing parameter: ") + missing.join(QStringLiteral(", "))},
                                    {"data", QJsonObject()}},
                                   400);
        else if (route->needsToken && !sim.isValidToken(r.parameters.value(QStringLiteral("access_token")).toString()))
            reply = SimReply::json({{"status", 101}, {"message", QStringLiteral("Invalid Access Token")}, {"data", QJsonObject()}});
        else
            reply = route->handler(r, sim);
    }
    // Fixtures name the files this stand-in serves by a scheme of their own, as its port is known
    // only once it listens.
    if (reply.contentType == "application/json")
        reply.body.replace("sim://attachments/", (sim.baseUrl() + QStringLiteral("attachments/")).toUtf8());
    return reply;
}

// Reads all the shared settings in one locked block and answers after it, so handlers and socket
// writes run without the lock and one request sees one consistent set of settings.
void PlatformSim::State::handle(PlatformSim &sim, const QHttpServerRequest &request, QHttpServerResponder &&responder)
{
    const RecordedRequest r = record(request);
    std::optional<Failure> failure;
    std::optional<SimReply> cannedReply;
    QByteArray redirect;
    std::optional<Route> route;
    quint64 heldId = 0;
    {
        std::lock_guard lock(mutex);
        // Recorded before any failure is chosen, so requests that are dropped or held are in the
        // list too.
        requests.append(r);
        // A failure set for the path comes first, then the one for "*", then the chooser, and the
        // random shares last.
        if (failures.contains(r.path)) {
            failure = failures.value(r.path);
        } else if (failures.contains(QStringLiteral("*"))) {
            failure = failures.value(QStringLiteral("*"));
        } else {
            if (chooser)
                failure = chooser(r.path);
            if (!failure && failureShares.contains(r.path)) {
                // One draw is laid against the shares in turn. With shares of 0.2 and 0.3, a draw
                // of 0.35 misses the first, leaves 0.15 and hits the second; 0.6 misses both and
                // the request goes through.
                double draw = std::uniform_real_distribution<double>(0, 1)(chance);
                for (const auto &[way, share] : failureShares.value(r.path)) {
                    if (draw < share) {
                        failure = way;
                        break;
                    }
                    draw -= share;
                }
            }
        }
        if (canned.contains(r.path))
            cannedReply = canned.value(r.path);
        redirect = redirects.value(r.path);
        // A path served for two methods keeps the second under "METHOD path"; that comes first.
        const auto find = [&](const QString &prefix) -> std::optional<Route> {
            const QString key = prefix + r.path;
            if (routes.contains(key))
                return routes.value(key);
            for (auto it = routes.cbegin(); it != routes.cend(); ++it)
                if (it.key().endsWith(QLatin1Char('*')) && key.startsWith(it.key().chopped(1)))
                    return it.value();
            return std::nullopt;
        };
        route = find(QString::fromLatin1(r.method) + QLatin1Char(' '));
        if (!route)
            route = find(QString());
        if (failure == Failure::timeout) {
            // Counted and numbered under the lock; the request itself joins the list below, which
            // needs no lock on this thread.
            ++heldCount;
            heldId = ++arrivals;
        }
    }

    if (failure) {
        switch (*failure) {
        case Failure::timeout: {
            QPointer<QIODevice> socket(responder.socket());
            // The responder is kept without an answer, so the client goes on waiting until one of
            // the held-request methods settles it or the server stops.
            held.push_back({heldId, std::move(responder), socket, r, route, cannedReply});
            return;
        }
        case Failure::dropConnection:
            responder.socket()->abort();
            return;
        case Failure::htmlBody:
            // Sends HTML with a success status, for a client that expects JSON; the next case
            // sends the same page as a server error.
            responder.write(kHtml, "text/html");
            return;
        case Failure::serverError:
            responder.write(kHtml, "text/html", QHttpServerResponder::StatusCode::InternalServerError);
            return;
        }
    }
    // Comes after the failures but before canned replies and routes, so a redirected path uses
    // neither.
    if (!redirect.isEmpty()) {
        responder.write(R"({"status":200})", {{"Content-Type", "application/json"}, {"Location", redirect}},
                        QHttpServerResponder::StatusCode::Found);
        return;
    }
    const SimReply reply = answer(sim, r, route, cannedReply);
    responder.write(reply.body, reply.contentType, QHttpServerResponder::StatusCode(reply.httpStatus));
}

} // namespace drovel::sim
