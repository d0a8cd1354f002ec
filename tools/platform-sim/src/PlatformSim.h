#pragma once
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QPair>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace drovel::sim {

// One request as the stand-in received it.
struct RecordedRequest {
    QByteArray method;                              // "GET", "POST", ...; "UNKNOWN" for anything else
    QString path;                                   // decoded, without the leading "/"
    QByteArray target;                              // path and query exactly as encoded on the wire
    QByteArray query;                               // the encoded query, without "?"
    QList<QPair<QByteArray, QByteArray>> headers;   // in the order received
    QByteArray body;
    QJsonObject parameters;                         // from the JSON body, the form fields or the query

    QByteArray header(const QByteArray &name) const; // case-insensitive; empty when absent
    bool hasHeader(const QByteArray &name) const;
};

struct SimReply {
    int httpStatus = 200;
    QByteArray body;
    QByteArray contentType = "application/json";

    static SimReply json(const QJsonObject &object, int httpStatus = 200);
};

// Ways the stand-in can be told to fail a path.
enum class Failure {
    timeout,        // accept the request and never answer
    htmlBody,       // 200 with an HTML page
    serverError,    // 500 with an HTML page
    dropConnection, // close the connection without an answer
};

class SimServices;
class OfflineLedger;
class TaskBoard;
class TableStore;

class PlatformSim {
public:
    class State;
    using Handler = std::function<SimReply(const RecordedRequest &request, PlatformSim &sim)>;

    // One path of the API: its method, the keys it requires and who answers it. A path ending in
    // "*" answers every path that starts with the text before it (an exact path wins).
    struct Route {
        QString path;
        QString method = QStringLiteral("POST");
        QStringList requiredKeys;
        bool needsToken = true; // "access_token" must be present and valid, else status 101
        Handler handler;
    };

    static QString defaultDataDir();
    // Valid from the start; the log-in fixtures hand it out.
    static const QString defaultAccessToken;

    explicit PlatformSim(QString dataDir = defaultDataDir());
    ~PlatformSim();
    PlatformSim(const PlatformSim &) = delete;
    PlatformSim &operator=(const PlatformSim &) = delete;

    // Listens on 127.0.0.1 only, on its own thread; port 0 picks a free one.
    bool start(quint16 port = 0);
    bool startHttps(const QSslCertificate &certificate, const QSslKey &key, quint16 port = 0);
    // Stops listening and hangs up on the requests it holds. The destructor stops too.
    void stop();
    // Called by stop() on its caller's thread while the stand-in still answers (and still holds what
    // it holds), once for each stand-in that stops; the tests' harness lets the answers on their way
    // to it land first. An empty watcher drops it.
    using StopWatcher = std::function<void(const PlatformSim &sim)>;
    static void setStopWatcher(StopWatcher watcher);
    quint16 port() const;
    // "http://127.0.0.1:PORT/" (or https), ending in "/".
    QString baseUrl() const;

    // The test certificate under the data folder (for 127.0.0.1, ::1 and localhost).
    static std::optional<QPair<QSslCertificate, QSslKey>> testCertificate(const QString &dataDir = defaultDataDir());

    void addRoute(Route route);
    // The web services beside the API: object storage, map services, the datagram echo.
    SimServices &services() const;
    // The offline changes and uploads this stand-in applied.
    OfflineLedger &offlineLedger() const;
    // The status of each job as the platform holds it.
    TaskBoard &taskBoard() const;
    // The "Table" custom fields of each job as the platform holds them.
    TableStore &tables() const;
    // A handler answering with a JSON file of the data folder.
    Handler fixture(const QString &fileName) const;
    QJsonObject readFixture(const QString &fileName) const;
    // The bytes of a file the stand-in serves as a download ("attachments/<name>"); absent for a
    // name that is not a plain file name of that folder.
    std::optional<QByteArray> attachment(const QString &name) const;

    // Answers the path with this reply from now on, whatever its route says (a canned reply).
    void setReply(const QString &path, const SimReply &reply);
    // Answers the path with a 302 to the address, its body claiming success (as a misbehaving proxy
    // might); an empty address ends it.
    void setRedirect(const QString &path, const QByteArray &location);
    void clearReply(const QString &path);
    // Fails the path ("*" for every path) until cleared with std::nullopt.
    void setFailure(const QString &path, std::optional<Failure> failure);
    // Fails this share (0 to 1) of the path's requests in the given way, chosen by a generator
    // seeded here so a run repeats; each call adds a way, a share of 0 drops it. A fixed failure
    // (setFailure) wins.
    void setFailureShare(const QString &path, Failure failure, double share, quint32 seed = 1);
    // Asked, for each request that no fixed failure names, how to fail it; std::nullopt lets the
    // route answer. Runs on the stand-in's thread. An empty chooser drops it.
    using FailureChooser = std::function<std::optional<Failure>(const QString &path)>;
    void setFailureChooser(FailureChooser chooser);

    // The location points "update_fleet_location" accepted, in the order they arrived.
    QList<QJsonObject> acceptedLocationPoints() const;
    // Keeps the points it accepts and returns them; points whose "tm_stmp" was withheld are not
    // acknowledged (the reply's "location" lists only the kept ones).
    QList<QJsonObject> keepLocationPoints(const QList<QJsonObject> &points);
    // "tm_stmp" values the next uploads leave unacknowledged; an empty set acknowledges everything.
    void withholdLocationPoints(const QSet<QString> &timestamps);

    void issueToken(const QString &token);
    void revokeToken(const QString &token);
    bool isValidToken(const QString &token) const;

    QList<RecordedRequest> requests() const;
    // The requests to one path, oldest first.
    QList<RecordedRequest> requests(const QString &path) const;
    void clearRequests();
    // Requests held without an answer (Failure::timeout).
    int heldCount() const;
    // Answers the requests held so far with this reply, oldest first: a late answer.
    void answerHeld(const SimReply &reply);
    // Answers them as their routes would have, the routes doing their work: a change the platform
    // takes, answered late.
    void answerHeldAsRoutes();

    // One request held without an answer, by the number it got on arrival (counting from 1).
    struct HeldRequest {
        quint64 id = 0;
        RecordedRequest request;
        bool connected = false; // false once the client has hung up
    };
    // The requests held now, oldest first.
    QList<HeldRequest> heldRequests() const;
    // Answers one held request with this reply, or as its route would (std::nullopt); false when
    // no request is held under the number.
    bool answerHeld(quint64 id, const std::optional<SimReply> &reply);
    // Answers one held request as its route would, the reply changed by `change` before it leaves.
    bool answerHeldChanged(quint64 id, const std::function<SimReply(const SimReply &)> &change);
    // Closes one held request's connection without an answer.
    bool dropHeld(quint64 id);
    // How a held request's answer can break off on the way.
    enum class Cut {
        shortBody, // the head declares more bytes than follow, then the connection closes
        gzipCut,   // a gzip-coded body of the length declared, its stream ending part way
    };
    // Answers one held request with this reply, or as its route would (std::nullopt, the route
    // doing its work), the answer cut so.
    bool cutHeld(quint64 id, Cut cut, const std::optional<SimReply> &reply = std::nullopt);

private:
    std::unique_ptr<State> d;
    std::unique_ptr<SimServices> m_services;
    std::unique_ptr<OfflineLedger> m_ledger;
    std::unique_ptr<TaskBoard> m_taskBoard;
    std::unique_ptr<TableStore> m_tables;
    bool startOn(quint16 port, const std::optional<QPair<QSslCertificate, QSslKey>> &tls);
};

// The paths this stand-in answers out of the box.
QList<PlatformSim::Route> builtInRoutes(const PlatformSim &sim);
// The map services', the directions service's and the storage bucket's paths.
QList<PlatformSim::Route> serviceRoutes(const PlatformSim &sim);
// The day's tasks and their pages.
QList<PlatformSim::Route> dayTaskRoutes(const PlatformSim &sim);
// Task offers.
QList<PlatformSim::Route> offerRoutes(const PlatformSim &sim);
// Pool tasks and task templates.
QList<PlatformSim::Route> poolRoutes(const PlatformSim &sim);
// Status changes and the task state they move.
QList<PlatformSim::Route> taskStateRoutes(const PlatformSim &sim);
// What the task detail asks besides status changes (masked calls, video sessions, invoices).
QList<PlatformSim::Route> detailRoutes(const PlatformSim &sim);
// The notification list, calls and video signalling.
QList<PlatformSim::Route> notificationRoutes(const PlatformSim &sim);
// New tasks from the agent's points and edits of a task.
QList<PlatformSim::Route> createRoutes(const PlatformSim &sim);
// The agent's travelled day.
QList<PlatformSim::Route> historyRoutes(const PlatformSim &sim);
// The agent's weekly earnings.
QList<PlatformSim::Route> earningsRoutes(const PlatformSim &sim);
QList<PlatformSim::Route> availabilityRoutes(const PlatformSim &sim);
// Self sign-up.
QList<PlatformSim::Route> signupRoutes(const PlatformSim &sim);
// The agent's wallet and payouts.
QList<PlatformSim::Route> walletRoutes(const PlatformSim &sim);

} // namespace drovel::sim
