#include "Walk.h"

#include "SimAgents.h"
#include "SimTables.h"
#include "SimServices.h"
#include "SimTaskBoard.h"

#include "attachments/SignatureView.h"
#include "detail/DetailController.h"
#include "detail/DetailModel.h"
#include "detail/JobDetailView.h"
#include "detail/StatusControls.h"
#include "entry/SigninViewController.h"
#include "fields/TaskTableController.h"
#include "home/HomeBaseController.h"
#include "lists/NewTasksController.h"
#include "location/LocationTracker.h"
#include "model/CustomFields.h"
#include "model/TaskDataModel.h"
#include "model/TaskTableData.h"
#include "model/TasksAssignedToDate.h"
#include "net/APIPaths.h"
#include "net/NSURLSession.h"
#include "net/NetworkingHelper.h"
#include "net/RequestRegistry.h"
#include "state/Singleton.h"
#include "state/FieldEditing.h"
#include "state/PagedList.h"
#include "state/ServerSettings.h"
#include "store/DatabaseManager.h"
#include "store/OfflineDataModel.h"
#include "store/SyncPass.h"
#include "support/TestEnvironment.h"
#include "taxi/TaxiController.h"
#include "util/AuxillaryDates.h"
#include "util/DefaultsKeys.h"
#include "util/NotificationNames.h"
#include "widgets/ActivityIndicator.h"
#include "widgets/CustomSlider.h"
#include "widgets/DetailHeaderView.h"

#include "kit/core/Clock.h"
#include "kit/core/Device.h"
#include "kit/core/Dispatch.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/Reachability.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Gestures.h"
#include "kit/ui/ItemListView.h"
#include "kit/ui/Storyboard.h"
#include "kit/map/MapTileStore.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScopedValueRollback>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QTextEdit>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <execinfo.h>
#include <unistd.h>

extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

namespace drovel::test {
namespace {

// One turn of the app's loop as the walk runs it. A screen the walk's back closed is deleted in it,
// as the app's own loop deletes one closed by a tap; outside any loop Qt would keep it.
void turn()
{
    kit::Dispatch::drainMain();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The step under way and the last lines of the trace, kept where a crash can still print them.
char g_where[512] = "the walk has not started";
constexpr int kRecentLines = 30;
char g_recent[kRecentLines][256] = {};
int g_recentNext = 0;

void keepForCrash(const QString &line)
{
    const QByteArray bytes = line.toUtf8().left(254);
    char *slot = g_recent[g_recentNext];
    std::memcpy(slot, bytes.constData(), size_t(bytes.size()));
    slot[bytes.size()] = '\n';
    slot[bytes.size() + 1] = '\0';
    g_recentNext = (g_recentNext + 1) % kRecentLines;
}

void printWhere()
{
    const auto say = [](const char *text) { (void)!::write(STDERR_FILENO, text, std::strlen(text)); };
    say("\nwalk: the last steps before the crash:\n");
    for (int i = 0; i < kRecentLines; ++i)
        say(g_recent[(g_recentNext + i) % kRecentLines]);
    say("walk: crashed at ");
    say(g_where);
    say("\n");
}

void onCrash(int signal)
{
    printWhere();
    // The signal and the frames, so a crash no core was kept of still names its place
    // (addr2line -e <binary> <offset> reads a frame of the binary).
    const auto say = [](const char *text) { (void)!::write(STDERR_FILENO, text, std::strlen(text)); };
    say("walk: signal ");
    say(sigabbrev_np(signal) ? sigabbrev_np(signal) : "?");
    say(", frames:\n");
    void *frames[64];
    backtrace_symbols_fd(frames, backtrace(frames, 64), STDERR_FILENO);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void watchCrashes()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    // The first backtrace loads what it needs; in the handler it must not allocate.
    void *frame[1];
    (void)backtrace(frame, 1);
    for (int signal : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL})
        std::signal(signal, onCrash);
    if (__sanitizer_set_death_callback)
        __sanitizer_set_death_callback(printWhere);
}

// Long enough for every delay a request's own handling arms (the overlay's show, a retry).
constexpr double kTimersRun = 5;
// Screens a list moment asks twice, at most.
constexpr int kListsPerMoment = 4;
// Due never: a request a moment answers itself.
constexpr qint64 kClaimed = std::numeric_limits<qint64>::max();
// The user the stand-in's generated day tasks belong to.
constexpr qint64 kDayTasksUser = 300;
// Real time the app gets to come to rest after a step: only a bound, as on a loaded machine under
// the sanitizers a reply can take seconds, and the clock must not run past it into its time-out.
constexpr int kSettleLimitMs = 20000;
// Past the longest time-out a request is given.
constexpr double kPastTimeouts = 65;
// What the stand-in puts in a reply that must not show: one an earlier ask of a list gets after a
// later ask's, and one of a session that has ended.
const sim::ReplyMark kSupersededMark{QStringLiteral("\u00a7\u00a7"), 97531};
const sim::ReplyMark kEndedMark{QStringLiteral("\u00a4\u00a4"), 86419};
const QString kDemoLogin = QStringLiteral("demo.agent");
const QString kDemoPassword = QStringLiteral("drovel-demo");

bool trace()
{
    static const bool on = qEnvironmentVariableIsSet("DROVEL_WALK_TRACE");
    return on;
}

QString describe(const QWidget *w)
{
    if (!w)
        return QStringLiteral("nothing");
    QString text = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        text += QLatin1Char('#') + w->objectName();
    if (const auto *button = qobject_cast<const QAbstractButton *>(w); button && !button->text().isEmpty())
        text += QStringLiteral(" \"%1\"").arg(button->text().left(30));
    return text;
}

QPoint centreInWindow(const QWidget *w, const QWidget *window)
{
    return w->mapTo(window, w->rect().center());
}

bool showing(const QWidget *w, const QWidget *window)
{
    return w && w->isEnabled() && w->isVisibleTo(window) && w->width() > 0 && w->height() > 0;
}

// A label's text as it reads: without the markup of a rich one.
QString plainText(const QString &text)
{
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    return QString(text).remove(tags).simplified();
}

// Where the agent stood at the start, and the place it drives from.
const QGeoCoordinate kStart(-37.8136, 144.9631);

int connectedHeld(const sim::PlatformSim &sim)
{
    int n = 0;
    for (const auto &h : sim.heldRequests())
        n += h.connected ? 1 : 0;
    return n;
}

} // namespace

bool inView(const QWidget *w, const QWidget *window)
{
    return showing(w, window) && window->rect().contains(centreInWindow(w, window));
}

bool tappable(const QWidget *w, const QWidget *window)
{
    return showing(w, window) && !w->testAttribute(Qt::WA_TransparentForMouseEvents);
}

bool reachable(const QWidget *w, const QWidget *window)
{
    return tappable(w, window) && inView(w, window);
}

QString answerName(int answer)
{
    static const char *const names[] = {"accepted", "refused", "101", "dropped", "never", "5xx", "html", "broken json",
                                        "cut short", "gzip cut", "210", "201", "999"};
    return QString::fromLatin1(names[answer]);
}

QString invariantName(Invariant kind)
{
    switch (kind) {
    case Invariant::overlay: return QStringLiteral("overlay");
    case Invariant::touch: return QStringLiteral("touch");
    case Invariant::sessionEnd: return QStringLiteral("session-end");
    case Invariant::endedSession: return QStringLiteral("ended-session");
    case Invariant::reach: return QStringLiteral("reach");
    case Invariant::sync: return QStringLiteral("sync");
    case Invariant::ownTask: return QStringLiteral("own-task");
    case Invariant::keptOffline: return QStringLiteral("kept-offline");
    case Invariant::history: return QStringLiteral("history");
    case Invariant::latestAsk: return QStringLiteral("latest-ask");
    case Invariant::rideOver: return QStringLiteral("ride-over");
    }
    return {};
}

QString WalkFailure::report() const
{
    return text() + QStringLiteral("\n  the last steps before it:\n    ") + recent.join(QStringLiteral("\n    "));
}

QString WalkFailure::text() const
{
    return QStringLiteral("[%1] seed %2 step %3 (%4) on %5: %6")
        .arg(invariantName(kind))
        .arg(seed)
        .arg(step)
        .arg(action, screen, what);
}

Walk::Walk(sim::PlatformSim &sim, quint32 seed) : m_sim(sim), m_seed(seed), m_rng(seed)
{
    watchCrashes();
    // A text cursor blinks on the real clock, and each blink paints what the screen lays out as it
    // paints: the walk's screens keep a steady cursor, so what they do follows the walk's clock only.
    QApplication::setCursorFlashTime(0);
    for (const QString &storyboard : {QStringLiteral("Home"), QStringLiteral("Main")})
        for (const QString &identifier : kit::Storyboard::identifiers(storyboard))
            m_scenes << storyboard + QLatin1Char('/') + identifier;
    std::sort(m_scenes.begin(), m_scenes.end());
    // Every request of the API and of the storage bucket waits for the walk to let it go. Map tiles
    // and the face check go out through their kit clients, beside the session's registry: they are
    // answered at once, in turn accepted and failed.
    // Those services are the stand-in's too: nothing leaves the machine.
    const QString base = m_sim.baseUrl();
    ServerSettings::setMapServiceLoopbackOverride(base + QStringLiteral("maps/"));
    ServerSettings::setObjectStorageLoopbackOverride(base + QStringLiteral("s3"));
    ServerSettings::setFaceComparisonLoopbackOverride(base + QStringLiteral("rekognition"));
    kit::MapTileStore::shared().setAddressTemplate(base + QStringLiteral("tiles/{z}/{x}/{y}.png"));
    chooseBesideAnswers();
    // The demo agent's fleet bills its tasks: a finished task's invoice is asked for, so the walk
    // reaches the roads that ask it. The agent is the day's tasks' user, so what it does offline is
    // kept on the device for the next pass, whose files go to the stand-in's bucket.
    m_sim.addRoute({QStringLiteral("v2/fleetLoginViaSdk"), QStringLiteral("POST"), {QStringLiteral("api_key"), QStringLiteral("login_id")},
                    false, [login = sim::agents::login()](const sim::RecordedRequest &request, sim::PlatformSim &sim) {
                        sim::SimReply reply = login(request, sim);
                        QJsonObject body = QJsonDocument::fromJson(reply.body).object();
                        QJsonObject data = body.value(QStringLiteral("data")).toObject();
                        QJsonArray agents = data.value(QStringLiteral("fleet_info")).toArray();
                        if (agents.isEmpty())
                            return reply;
                        QJsonObject agent = agents.at(0).toObject();
                        agent.insert(QStringLiteral("has_invoicing_module"), 1);
                        agent.insert(QStringLiteral("user_id"), kDayTasksUser);
                        agent.insert(QStringLiteral("aws"), QJsonObject{{"aws_access_key_id", sim::SimServices::storageAccessKeyId},
                                                                        {"aws_secret_key", sim::SimServices::storageSecretKey}});
                        agents.replace(0, agent);
                        data.insert(QStringLiteral("fleet_info"), agents);
                        body.insert(QStringLiteral("data"), data);
                        return sim::SimReply::json(body, reply.httpStatus);
                    }});
    // Every finished task of the day carries its invoice, as the stand-in's invoice names it, so the
    // agent can open one and move on while it is asked again; a ride carries its own from the start,
    // so finishing it asks for the invoice.
    for (sim::PlatformSim::Route route : sim::dayTaskRoutes(m_sim)) {
        route.handler = [day = route.handler](const sim::RecordedRequest &request, sim::PlatformSim &sim) {
            sim::SimReply reply = day(request, sim);
            QJsonObject body = QJsonDocument::fromJson(reply.body).object();
            QJsonObject data = body.value(QStringLiteral("data")).toObject();
            QJsonArray groups = data.value(QStringLiteral("tasks")).toArray();
            for (qsizetype g = 0; g < groups.size(); ++g) {
                QJsonArray group = groups.at(g).toArray();
                for (qsizetype t = 0; t < group.size(); ++t) {
                    QJsonObject task = group.at(t).toObject();
                    QJsonObject fields = task.value(QStringLiteral("fields")).toObject();
                    QJsonObject extras = fields.value(QStringLiteral("extras")).toObject();
                    const bool billed = task.value(QStringLiteral("job_status")).toInt() == 2
                        || task.value(QStringLiteral("vertical")).toVariant().toInt() == 1;
                    if (!billed || extras.contains(QStringLiteral("invoice_html")))
                        continue;
                    extras.insert(QStringLiteral("invoice_html"), QStringLiteral("<html><body><p>Task #%1</p></body></html>")
                                                                     .arg(task.value(QStringLiteral("job_id")).toInteger()));
                    fields.insert(QStringLiteral("extras"), extras);
                    task.insert(QStringLiteral("fields"), fields);
                    group.replace(t, task);
                }
                groups.replace(g, group);
            }
            data.insert(QStringLiteral("tasks"), groups);
            body.insert(QStringLiteral("data"), data);
            return sim::SimReply::json(body, reply.httpStatus);
        };
        m_sim.addRoute(std::move(route));
    }
}

Walk::~Walk()
{
    // The whole trace, written only now: printed as it goes, it would change the timing it traces.
    if (m_keepsTrace) {
        QFile file(qEnvironmentVariable("DROVEL_WALK_TRACE_FILE") + QStringLiteral(".seed%1").arg(m_seed));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(m_trace.join(QLatin1Char('\n')).toUtf8() + '\n');
    }
    m_sim.setFailureChooser({});
    kit::MapTileStore::shared().setAddressTemplate({});
    Singleton::shared().appWindow = nullptr;
    m_window.reset();
    kit::Dispatch::drainMain();
    std::snprintf(g_where, sizeof g_where, "after the walk of seed %u", m_seed);
}

// ---- Starting and signing in ----

bool Walk::start()
{
    auto &defaults = kit::UserDefaults::standard();
    // A first-run tutorial seen, notifications allowed: the agent goes straight to the day.
    for (const QString &flag : {keys::fullTutorial, keys::onlyAssignedTutorial, keys::onlyNewTaskTutorial,
                                keys::afterAcceptTutorial, keys::newTaskTutorial, keys::allClearTutorial})
        defaults.setBool(flag, true);
    kit::Device::setNotificationPermission(kit::Device::NotificationPermission::Authorized);
    kit::Animation::setEnabled(false);
    kit::Clock::setNow(QDateTime(QDate(2026, 12, 16), QTime(8, 0), Qt::UTC));
    kit::Reachability::shared().force(true);
    m_window = std::make_unique<kit::Window>();
    Singleton::shared().appWindow = m_window.get();
    m_window->setRootViewController(new kit::NavigationController(new kit::ViewController));
    m_window->makeKeyAndVisible();
    m_host.applicationDidBecomeActive();
    allowDevice();
    // The agent stands in the day's area.
    standAt(kStart);
    m_action = QStringLiteral("sign in");
    return signIn();
}

bool Walk::signIn()
{
    return signInAs(kDemoLogin, kDemoPassword);
}

bool Walk::signInAs(const QString &login, const QString &password)
{
    // The walk's own door back in: what the sign-in asks is accepted, dealing by path or not.
    const QScopedValueRollback<bool> noDealing(m_dealByPath, false);
    // A sign-in the walk has the platform refuse is not told as a fault.
    const bool refusalAhead = m_signInAnswer.has_value();
    m_calm = true;
    kit::Reachability::shared().force(true);
    auto *screen = qobject_cast<SigninViewController *>(
        kit::Storyboard(SigninViewController::storyboardName).instantiateViewController(SigninViewController::identifier));
    if (!screen)
        return false;
    m_window->setRootViewController(new kit::NavigationController(screen));
    pump();
    const QPointer<SigninViewController> shown(screen);
    if (shown && shown->userNameTextField && shown->passwordTextField) {
        shown->userNameTextField->setText(login);
        shown->passwordTextField->setText(password);
        shown->signInAction();
        // The tracker's next fix, which a sign-in waiting for one goes on with.
        kit::NotificationCenter::defaultCenter().post(notificationName::getCurentLocationCoordinates);
    }
    bool home = false;
    // Past the sign-in's time-out where the walk leaves it unanswered.
    const int rounds = refusalAhead ? int(2 * kPastTimeouts) : 120;
    for (int round = 0; round < rounds && !home; ++round) {
        advance(0.5);
        auto *navigation = qobject_cast<kit::NavigationController *>(m_window->rootViewController());
        home = signedIn() && navigation && qobject_cast<HomeBaseController *>(navigation->topViewController());
    }
    m_calm = false;
    if (!home) {
        const auto *alert = qobject_cast<kit::AlertController *>(topScreen());
        note(QStringLiteral("walk: seed %1: no home after signing in (signed in: %2, top: %3, %4 held, %5 running): %6")
                 .arg(m_seed)
                 .arg(int(signedIn()))
                 .arg(screenName())
                 .arg(connectedHeld(m_sim))
                 .arg(RequestRegistry::shared().runningCount())
                 .arg(alert ? alert->message() : QString()),
             !refusalAhead);
        return false;
    }
    ++m_session;
    m_ended = false;
    m_storeTaken = false;
    m_storedAtEnd.clear();
    m_opened.insert(QStringLiteral("Main/") + SigninViewController::identifier);
    return true;
}

QSet<qint64> Walk::offeredJobs()
{
    QSet<qint64> jobs;
    for (const auto &offer : std::as_const(NetworkingHelper::shared().newTaskListArray))
        for (const TaskPtr &t : offer)
            if (t && t->jobId)
                jobs.insert(*t->jobId);
    return jobs;
}

bool Walk::signedIn() const
{
    return !Singleton::shared().getAccessToken().isEmpty();
}

// ---- The network: holding and letting go ----

bool Walk::resting(bool mainToo) const
{
    const RequestRegistry::Wire wire = RequestRegistry::shared().wire();
    if (wire.reading != 0 || wire.leaving
        || QThreadPool::globalInstance()->activeThreadCount() != kit::WorkInFlight::waitingOffQueues()
        || kit::WorkInFlight::count() != (mainToo ? 0 : kit::WorkInFlight::forMain()))
        return false;
    // Matched by path: each request out is held by the stand-in, but for one read on the main
    // thread that the main loop has not read yet when it is left out.
    QMap<QString, int> held, offMain, onMain;
    for (const auto &h : m_sim.heldRequests())
        held[h.request.path] += h.connected ? 1 : 0;
    for (const RequestRegistry::Out &out : wire.out)
        ++(out.readOnMain ? onMain : offMain)[out.url.path().mid(1)];
    QSet<QString> paths;
    for (const auto *counts : {&held, &offMain, &onMain})
        for (auto it = counts->cbegin(); it != counts->cend(); ++it)
            paths.insert(it.key());
    for (const QString &path : std::as_const(paths)) {
        const int h = held.value(path), all = offMain.value(path) + onMain.value(path);
        if (mainToo ? h != all : (h < offMain.value(path) || h > all))
            return false;
    }
    return true;
}

void Walk::settle()
{
    // Still twice, with a turn of the main loop between: what the last work posted there has run
    // and handed nothing on.
    int stillTurns = 0;
    const bool settled = waitUntil(
        [&] {
            turn();
            stillTurns = resting(true) ? stillTurns + 1 : 0;
            return stillTurns >= 2;
        },
        kSettleLimitMs);
    if (!settled)
        unsettled(QStringLiteral("the app did not come to rest"));
    m_outAtRest = RequestRegistry::shared().wire().out.size();
}

void Walk::unsettled(const QString &what)
{
    // From here on the walk's steps and answers may differ from another run of the seed.
    ++m_unsettled;
    const RequestRegistry::Wire wire = RequestRegistry::shared().wire();
    note(QStringLiteral("walk: step %1: %2 within %3 s (%4 requests out, %5 held, %6 leaving, %7 answers read, %8 pieces of "
                        "work, %9 pool threads busy, %10 of them waiting on a request)")
             .arg(m_step)
             .arg(what)
             .arg(kSettleLimitMs / 1000)
             .arg(wire.out.size())
             .arg(connectedHeld(m_sim))
             .arg(wire.leaving ? QStringLiteral("some") : QStringLiteral("none"))
             .arg(wire.reading)
             .arg(kit::WorkInFlight::count())
             .arg(QThreadPool::globalInstance()->activeThreadCount())
             .arg(kit::WorkInFlight::waitingOffQueues()),
         true);
}

void Walk::noteJobs(const QJsonObject &parameters, QSet<qint64> &into) const
{
    for (const QString &key : {QStringLiteral("job_id"), QStringLiteral("jobId")}) {
        const QJsonValue value = parameters.value(key);
        const qint64 id = value.isString() ? value.toString().toLongLong() : value.toInteger();
        if (id > 0)
            into.insert(id);
    }
}

void Walk::adopt()
{
    QList<Pending> fresh;
    for (const auto &held : m_sim.heldRequests()) {
        if (!held.connected) {
            // The client gave up (its time-out, a cancel): nothing will read an answer.
            if (const auto gone = m_pending.find(held.id); gone != m_pending.end()) {
                note(QStringLiteral("walk:   the app gave up on %1 %2").arg(gone->number).arg(gone->path));
                // Left unanswered to the end (as dealt, or held): that outcome is met, whatever was to
                // come later. Any other dealt to it was read by nothing, so it is dealt again.
                if (gone->answer == Answer::never || gone->dealt == Answer::never)
                    m_outcomes[gone->path].insert(int(Answer::never));
                undeal(*gone);
            }
            m_timedOut += m_pending.remove(held.id);
            m_sim.dropHeld(held.id);
            continue;
        }
        if (m_seen.contains(held.id))
            continue;
        m_seen.insert(held.id);
        Pending p;
        p.id = held.id;
        p.path = stablePath(held.request.path);
        // The parameters, not the body: a form's boundary is new each time.
        p.order = p.path.toUtf8() + '\n' + QJsonDocument(held.request.parameters).toJson(QJsonDocument::Compact);
        p.hasToken = !held.request.parameters.value(QStringLiteral("access_token")).toString().isEmpty();
        if (p.hasToken)
            m_pathsWithToken.insert(p.path);
        // The start-up's log-in by the kept token starts a session of its own, as the sign-in does.
        p.session = p.hasToken && signedIn() && p.path != api::fleetAccessTokenLogin ? m_session : 0;
        p.fromPass = SyncPass::isRunning();
        noteJobs(held.request.parameters, p.jobIds);
        if (p.path == api::updateTbCustomField && held.request.parameters.value(QStringLiteral("flag")).toVariant().toInt() == 1
            && p.jobIds.size() == 1) {
            p.tableEdit = QStringLiteral("%1\n%2").arg(*p.jobIds.cbegin()).arg(
                held.request.parameters.value(QStringLiteral("custom_field_label")).toString());
            // Not taken until the platform's answer says so.
            m_tableEditsNotTaken.insert(p.tableEdit);
        }
        fresh << p;
    }
    // The order the stand-in saw them in depends on the connections; their contents do not.
    std::sort(fresh.begin(), fresh.end(), [](const Pending &a, const Pending &b) {
        return a.order != b.order ? a.order < b.order : a.id < b.id;
    });
    const Pending *twin = nullptr;
    for (Pending &p : fresh) {
        p.number = ++m_takenIn;
        // Dealing by path, what a road would have accepted is dealt too: a road goes on once what it
        // asks has met every outcome.
        const bool dealt = dealsByPath(p.path);
        // Asks of one content taken in together cannot be told apart: which of the app's asks the
        // stand-in numbered first depends on the connections. Drawn, they get one answer at one
        // time, so the app ends the same whichever it reads first; where outcomes are dealt, each
        // is one to meet.
        if (!m_dealByPath && twin && twin->order == p.order) {
            p.answer = twin->answer;
            p.dueMs = twin->dueMs;
            note(QStringLiteral("walk:   took in %1 %2: as %3").arg(p.number).arg(p.path).arg(twin->number));
            m_pending.insert(p.id, p);
            continue;
        }
        twin = &p;
        if (m_calm && !dealt) {
            p.answer = Answer::accepted;
            if (m_signInAnswer && p.path == api::fleetLoginViaSdk)
                p.answer = *std::exchange(m_signInAnswer, std::nullopt);
            p.dueMs = kit::Clock::nowMSecs();
        } else {
            p.answer = drawAnswer(p);
            if (dealt)
                p.dealt = p.answer;
            static constexpr double kHolds[] = {0, 0, 0.2, 0.5, 1, 2, 4, 10};
            const double hold = kHolds[std::uniform_int_distribution<int>(0, int(std::size(kHolds)) - 1)(m_rng)];
            p.dueMs = kit::Clock::nowMSecs() + qint64(hold * 1000);
        }
        // Dealt, an answer comes at once: the screen that asked may not stay for a late one.
        if (dealt)
            p.dueMs = kit::Clock::nowMSecs();
        if (m_roadAccepts.contains(p.path) && !dealt) {
            p.answer = Answer::accepted;
            p.dueMs = kit::Clock::nowMSecs();
        }
        // A moment answers these itself, in its own time, with answers of its own.
        if (m_claimed.contains(p.path)) {
            p.dueMs = kClaimed;
            undeal(p);
        }
        note(QStringLiteral("walk:   took in %1 %2: %3")
                 .arg(p.number)
                 .arg(p.path,
                      p.dueMs == kClaimed ? QStringLiteral("the moment answers it")
                                          : QStringLiteral("%1 in %2 s").arg(answerName(int(p.answer))).arg((p.dueMs - kit::Clock::nowMSecs()) / 1000.0)));
        m_pending.insert(p.id, p);
    }
}

bool Walk::releaseOne(bool all)
{
    const qint64 now = kit::Clock::nowMSecs();
    const Pending *next = nullptr;
    for (const Pending &p : std::as_const(m_pending)) {
        if (p.answer == Answer::never || (!all && p.dueMs > now))
            continue;
        if (!next || std::tie(p.dueMs, p.order, p.number) < std::tie(next->dueMs, next->order, next->number))
            next = &p;
    }
    if (!next)
        return false;
    Pending p = *next;
    m_pending.remove(p.id);
    const bool wasIn = signedIn();
    const int sessionBefore = m_session;
    bool delivered = false;
    // An answer written over the dealt one: the dealt one is dealt again.
    if (p.dealt && *p.dealt != p.answer)
        undeal(p);
    ++m_answered[int(p.answer)];
    const bool metBefore = m_outcomes.value(p.path).contains(int(p.answer));
    m_outcomes[p.path].insert(int(p.answer));
    switch (p.answer) {
    case Answer::accepted:
    case Answer::accepted210: {
        // What must not show comes marked: a reply of a session that has ended (but the sync pass's,
        // which it settles whatever the session), and an earlier ask's answered after a later one's.
        const bool ofEnded = p.session != 0 && (p.session != m_session || !wasIn) && !p.fromPass;
        const sim::ReplyMark *mark = ofEnded ? &kEndedMark : p.superseded ? &kSupersededMark : nullptr;
        const bool as210 = p.answer == Answer::accepted210;
        if (mark || as210) {
            if (mark)
                ++m_marked[mark == &kEndedMark ? 1 : 0];
            // A 210 stands for a success: what the platform refused goes to the app as it was.
            bool refused = false;
            delivered = m_sim.answerHeldChanged(p.id, [mark, as210, &refused](const sim::SimReply &reply) {
                const sim::SimReply marked = mark ? sim::markedReply(reply, *mark) : reply;
                refused = QJsonDocument::fromJson(reply.body).object().value(QStringLiteral("status")).toInt() != 200;
                return as210 && !refused ? withStatus(marked, 210) : marked;
            });
            // Not met, so dealt again.
            if (as210 && refused) {
                if (!metBefore)
                    m_outcomes[p.path].remove(int(Answer::accepted210));
                undeal(p);
            }
        } else if (!p.tableEdit.isEmpty()) {
            bool taken = false;
            delivered = m_sim.answerHeldChanged(p.id, [&taken](const sim::SimReply &reply) {
                taken = QJsonDocument::fromJson(reply.body).object().value(QStringLiteral("status")).toInt() == 200;
                return reply;
            });
            const bool another = std::any_of(m_pending.cbegin(), m_pending.cend(),
                                             [&p](const Pending &other) { return other.tableEdit == p.tableEdit; });
            if (delivered && taken && !another)
                m_tableEditsNotTaken.remove(p.tableEdit);
        } else {
            delivered = m_sim.answerHeld(p.id, std::nullopt);
        }
        m_touched.unite(p.jobIds);
        break;
    }
    case Answer::refused:
        delivered = m_sim.answerHeld(
            p.id, sim::SimReply::json({{"status", 400}, {"message", "Refused by the walk"}, {"data", QJsonObject()}}, 400));
        break;
    case Answer::lostSession:
        // Only an answer someone still waits for can end the session.
        for (const auto &held : m_sim.heldRequests())
            if (held.id == p.id && !held.connected)
                p.answer = Answer::never;
        delivered = p.answer == Answer::lostSession && m_sim.answerHeld(
            p.id, sim::SimReply::json({{"status", 101}, {"message", "Invalid Access Token"}, {"data", QJsonObject()}}));
        break;
    case Answer::transport:
        delivered = m_sim.dropHeld(p.id);
        break;
    case Answer::never:
        break;
    default:
        delivered = answerBroken(p);
        break;
    }
    QList<qint64> jobs(p.jobIds.begin(), p.jobIds.end());
    std::sort(jobs.begin(), jobs.end());
    QStringList named;
    for (qint64 job : std::as_const(jobs))
        named << QString::number(job);
    note(QStringLiteral("walk:   answer %1 %2%3: %4")
             .arg(p.number)
             .arg(p.path, named.isEmpty() ? QString() : QStringLiteral(" (task %1)").arg(named.join(QLatin1Char(','))),
                  answerName(int(p.answer)) + (p.superseded ? QStringLiteral(", superseded") : QString())));
    settle();
    adopt();
    if (p.answer == Answer::lostSession && delivered && wasIn) {
        if (p.session == sessionBefore && signedIn() && SyncPass::isRunning())
            m_lostInPass = {p.path, sessionBefore};
        else if (p.session == sessionBefore && signedIn())
            fail(Invariant::sessionEnd, QStringLiteral("a 101 to %1 left the session going").arg(p.path));
        // The start-up's log-in by the kept token is of no session the walk counts: its 101 ends the
        // one it was sent over, as a refused kept token should.
        else if (p.session != sessionBefore && !signedIn() && p.path != api::fleetAccessTokenLogin)
            fail(Invariant::endedSession, QStringLiteral("a 101 to %1, sent before the last sign-in, ended the new session").arg(p.path));
    }
    watchSession();
    checkPassEndedSession();
    return true;
}

// A sync pass ends a lost session once its replies in flight are settled, not at the first 101.
void Walk::checkPassEndedSession()
{
    if (!m_lostInPass || SyncPass::isRunning())
        return;
    if (m_session == m_lostInPass->second && signedIn())
        fail(Invariant::sessionEnd, QStringLiteral("a 101 to %1 left the session going once its sync pass ended").arg(m_lostInPass->first));
    m_lostInPass.reset();
}

void Walk::pump()
{
    settle();
    adopt();
    watchSession();
    while (releaseOne(false)) {
    }
}

void Walk::advance(double seconds)
{
    // One timer or one answer at a time, the app at rest after each: what one started has ended
    // before the clock moves on, whatever the threads' pace.
    // What the last action sent is taken in at the time it was sent.
    pump();
    const qint64 until = kit::Clock::nowMSecs() + qint64(std::llround(seconds * 1000.0));
    for (qint64 now = kit::Clock::nowMSecs(); now < until; now = kit::Clock::nowMSecs()) {
        qint64 next = until;
        for (const Pending &p : std::as_const(m_pending))
            if (p.answer != Answer::never && p.dueMs > now)
                next = std::min(next, p.dueMs);
        kit::Clock::advanceToNextTimer((next - now) / 1000.0);
        // Most timers only draw (a spinner's spoke, a shimmer's frame): what starts nothing needs no wait.
        const bool answerDue = std::any_of(m_pending.cbegin(), m_pending.cend(), [](const Pending &p) {
            return p.answer != Answer::never && p.dueMs <= kit::Clock::nowMSecs();
        });
        if (answerDue || !startedNothing())
            pump();
    }
}

bool Walk::startedNothing() const
{
    const RequestRegistry::Wire wire = RequestRegistry::shared().wire();
    return kit::WorkInFlight::count() == 0 && !wire.leaving && wire.reading == 0 && wire.out.size() == m_outAtRest
        && QThreadPool::globalInstance()->activeThreadCount() == kit::WorkInFlight::waitingOffQueues();
}

void Walk::undeal(Pending &p)
{
    if (p.dealt && !m_outcomes.value(p.path).contains(int(*p.dealt)))
        m_dealtByPath[p.path].remove(int(*p.dealt));
    p.dealt.reset();
}

void Walk::drain()
{
    // What was dealt stays until the answer leaves: a request the app gives up on first still
    // meets the "never" dealt to it.
    for (Pending &p : m_pending) {
        p.answer = Answer::accepted;
        p.dueMs = kit::Clock::nowMSecs();
    }
    while (releaseOne(true)) {
    }
    advance(kPastTimeouts);
    for (int round = 0; round < 5 && !m_pending.isEmpty(); ++round) {
        while (releaseOne(true)) {
        }
        advance(kTimersRun);
    }
}

// ---- The screens ----

kit::ViewController *Walk::topScreen() const
{
    return m_window ? m_window->visibleViewController() : nullptr;
}

QString Walk::screenName() const
{
    kit::ViewController *top = topScreen();
    if (!top)
        return QStringLiteral("no screen");
    QString name = QString::fromLatin1(top->metaObject()->className());
    if (!top->storyboardIdentifier().isEmpty() && top->storyboardIdentifier() != name)
        name += QStringLiteral(" (%1)").arg(top->storyboardIdentifier());
    return name;
}

QList<QWidget *> Walk::tapTargets() const
{
    QList<QWidget *> targets;
    QWidget *root = workRoot();
    if (!root)
        return targets;
    QWidget *window = m_window->widget();
    const auto add = [&](QWidget *w) {
        if (reachable(w, window) && !targets.contains(w))
            targets << w;
    };
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>())
        add(button);
    for (kit::ItemListView *list : root->findChildren<kit::ItemListView *>())
        if (reachable(list, window))
            for (QWidget *cell : list->visibleCells())
                add(cell);
    for (kit::TapGestureRecognizer *tap : root->findChildren<kit::TapGestureRecognizer *>())
        if (tap->isEnabled())
            add(tap->view());
    // Where they are on the screen, then what they are: the same order on every run.
    std::sort(targets.begin(), targets.end(), [window](QWidget *a, QWidget *b) {
        const QPoint pa = centreInWindow(a, window), pb = centreInWindow(b, window);
        const auto ka = std::make_tuple(pa.y(), pa.x(), QByteArray(a->metaObject()->className()), a->objectName());
        const auto kb = std::make_tuple(pb.y(), pb.x(), QByteArray(b->metaObject()->className()), b->objectName());
        return ka < kb;
    });
    return targets;
}

QWidget *Walk::workRoot() const
{
    kit::ViewController *top = topScreen();
    if (!top || !top->isViewLoaded())
        return nullptr;
    QWidget *window = m_window->widget();
    // A task open over the list: the agent works in its sheet.
    if (auto *home = qobject_cast<HomeBaseController *>(top); home && home->taskDetailViewController
        && home->taskDetailViewController->isViewLoaded() && home->taskDetailViewController->view()->isVisibleTo(window))
        return home->taskDetailViewController->view();
    return top->view();
}

void Walk::tap()
{
    // Now and then the agent first scrolls to what is below the fold, or fills the form in.
    const int first = std::uniform_int_distribution<int>(0, 5)(m_rng);
    if (first == 0)
        scrollSomewhere();
    else if (first == 1)
        fillForm();
    const QList<QWidget *> targets = tapTargets();
    if (targets.isEmpty()) {
        m_action = QStringLiteral("tap: nothing to tap");
        return;
    }
    const int pick = std::uniform_int_distribution<int>(0, int(targets.size()) - 1)(m_rng);
    QWidget *target = targets.at(pick);
    noteOffered(targets, target);
    const QPoint at = centreInWindow(target, m_window->widget());
    m_action = QStringLiteral("tap %1 (%2 of %3, at %4,%5)").arg(describe(target)).arg(pick + 1).arg(targets.size()).arg(at.x()).arg(at.y());
    std::snprintf(g_where, sizeof g_where, "seed %u step %d (%s) on %s", m_seed, m_step, qPrintable(m_action),
                  qPrintable(screenName()));
    // A tap where the agent's finger lands: whatever covers the control takes it.
    QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
}

void Walk::type()
{
    kit::ViewController *top = topScreen();
    QList<QWidget *> fields;
    if (top && top->isViewLoaded()) {
        QWidget *window = m_window->widget();
        for (QWidget *w : top->view()->findChildren<QWidget *>()) {
            const auto *line = qobject_cast<QLineEdit *>(w);
            const auto *text = qobject_cast<QTextEdit *>(w);
            const auto *plain = qobject_cast<QPlainTextEdit *>(w);
            if (!(line && !line->isReadOnly()) && !(text && !text->isReadOnly()) && !(plain && !plain->isReadOnly()))
                continue;
            if (inView(w, window))
                fields << w;
        }
        std::sort(fields.begin(), fields.end(), [window](QWidget *a, QWidget *b) {
            const QPoint pa = centreInWindow(a, window), pb = centreInWindow(b, window);
            return std::make_pair(pa.y(), pa.x()) < std::make_pair(pb.y(), pb.x());
        });
    }
    if (fields.isEmpty()) {
        m_action = QStringLiteral("type: no field");
        return;
    }
    static const QStringList texts = {QStringLiteral("12"), QStringLiteral("Left at the door"), QStringLiteral("0"),
                                      QStringLiteral("walk@example.com"), QStringLiteral("3.5"), QStringLiteral(" ")};
    QWidget *field = fields.at(std::uniform_int_distribution<int>(0, int(fields.size()) - 1)(m_rng));
    const QString text = texts.at(std::uniform_int_distribution<int>(0, int(texts.size()) - 1)(m_rng));
    m_action = QStringLiteral("type \"%1\" into %2").arg(text, describe(field));
    std::snprintf(g_where, sizeof g_where, "seed %u step %d (%s) on %s", m_seed, m_step, qPrintable(m_action),
                  qPrintable(screenName()));
    QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
    kit::Dispatch::drainMain();
    if (field->isVisible() && field->hasFocus())
        QTest::keyClicks(field, text);
}

void Walk::back()
{
    kit::ViewController *top = topScreen();
    if (!top) {
        m_action = QStringLiteral("back: no screen");
        return;
    }
    // The app's loop turns once the closing tap has been taken: what it closed is gone by then.
    if (top->presentingViewController()) {
        m_action = QStringLiteral("back: dismiss %1").arg(screenName());
        top->presentingViewController()->dismiss(false);
        turn();
        return;
    }
    if (auto *navigation = top->navigationController(); navigation && navigation->viewControllers().size() > 1) {
        m_action = QStringLiteral("back: pop %1").arg(screenName());
        navigation->popViewController(false);
        turn();
        return;
    }
    m_action = QStringLiteral("back: nowhere to go");
}

HomeBaseController *Walk::homeScreen() const
{
    auto *navigation = qobject_cast<kit::NavigationController *>(m_window->rootViewController());
    HomeBaseController *home = nullptr;
    for (kit::ViewController *screen : navigation ? navigation->viewControllers() : QList<kit::ViewController *>())
        if (auto *found = qobject_cast<HomeBaseController *>(screen))
            home = found;
    return home;
}

bool Walk::openTaskFromHome()
{
    HomeBaseController *home = homeScreen();
    if (!home || home->filteredTasksListArray.isEmpty())
        return false;
    // As the agent taps a row of the list: half the time one of the first two groups (the task with
    // a field of every kind, the ride), else any.
    const auto &groups = home->filteredTasksListArray;
    const int pick = std::uniform_int_distribution<int>(0, 3)(m_rng);
    const int section = pick < 2 && pick < groups.size() ? pick : std::uniform_int_distribution<int>(0, int(groups.size()) - 1)(m_rng);
    if (groups.at(section).isEmpty())
        return false;
    const int row = std::uniform_int_distribution<int>(0, int(groups.at(section).size()) - 1)(m_rng);
    if (!groups.at(section).at(row))
        return false;
    openListed(home, section, row);
    return true;
}

// A moment that needs the platform starts only while the network is there.
bool Walk::openListedTaskOnline(const std::function<bool(const TasksAssignedToDate &)> &fits)
{
    return kit::Reachability::shared().isReachable() && openListedTask(fits);
}

bool Walk::openListedTask(const std::function<bool(const TasksAssignedToDate &)> &fits)
{
    HomeBaseController *home = homeScreen();
    if (!home)
        return false;
    QList<QPair<int, int>> rows;
    const auto &groups = home->filteredTasksListArray;
    for (int section = 0; section < groups.size(); ++section)
        for (int row = 0; row < groups.at(section).size(); ++row)
            if (const TaskPtr &task = groups.at(section).at(row); task && task->jobId && fits(*task))
                rows << qMakePair(section, row);
    if (rows.isEmpty())
        return false;
    const auto [section, row] = rows.at(std::uniform_int_distribution<int>(0, int(rows.size()) - 1)(m_rng));
    openListed(home, section, row);
    return true;
}

void Walk::openListed(HomeBaseController *home, int section, int row)
{
    const TaskPtr task = home->filteredTasksListArray.at(section).at(row);
    m_action = QStringLiteral("open task %1 from the list").arg(task->jobId.value_or(0));
    std::snprintf(g_where, sizeof g_where, "seed %u step %d (%s)", m_seed, m_step, qPrintable(m_action));
    closeOverHome(home);
    if (task->vertical == 1) {
        Singleton::shared().selectedTaskDetails = task;
        home->openTaxiTask(row, section);
    } else {
        home->openTask(row, section);
    }
    // The screen comes up once its opening has run on the clock: the agent waits for it.
    for (int wait = 0; wait < 6 && !detailShown() && topScreen() == home; ++wait)
        advance(0.5);
}

void Walk::closeOverHome(HomeBaseController *home)
{
    // A screen pushed inside a presented one has no presenter of its own: what the home's stack
    // presents goes, and with it everything over it.
    auto *navigation = home->navigationController();
    for (int guard = 0; guard < 20; ++guard) {
        kit::ViewController *top = topScreen();
        kit::ViewController *presenter = top ? top->presentingViewController() : nullptr;
        if (!presenter && navigation && navigation->presentedViewController())
            presenter = navigation;
        if (!presenter)
            break;
        presenter->dismiss(false);
        kit::Dispatch::drainMain();
    }
    if (navigation && navigation->topViewController() != home)
        navigation->popToViewController(home, false);
    kit::Dispatch::drainMain();
}

DetailController *Walk::detailShown() const
{
    kit::ViewController *top = topScreen();
    if (!top || !top->isViewLoaded())
        return nullptr;
    QWidget *window = m_window->widget();
    if (auto *home = qobject_cast<HomeBaseController *>(top)) {
        kit::ViewController *sheet = home->taskDetailViewController;
        top = sheet && sheet->isViewLoaded() && sheet->view()->isVisibleTo(window) ? sheet : nullptr;
    }
    auto *detail = qobject_cast<DetailController *>(top);
    return detail && detail->view()->isVisibleTo(window) ? detail : nullptr;
}

// ---- Moments ----

void Walk::drag(QWidget *w, QPointF from, QPointF by)
{
    const auto send = [w](QEvent::Type type, QPointF at, Qt::MouseButtons held) {
        QMouseEvent event(type, at, w->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(w, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    // A finger's pace: a move every few pixels, as a slider follows it.
    const int moves = std::max(4, int(std::hypot(by.x(), by.y()) / 8));
    for (int i = 1; i <= moves; ++i)
        send(QEvent::MouseMove, from + by * (double(i) / moves), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, from + by, Qt::NoButton);
}

void Walk::standAt(const QGeoCoordinate &place)
{
    kit::Location fix;
    fix.coordinate = place;
    fix.horizontalAccuracy = 5;
    fix.timestamp = kit::Clock::now();
    LocationTracker::shared().didUpdateLocations({fix});
    LocationTracker::shared().myLocation = fix;
}

void Walk::driveTo(const QGeoCoordinate &place)
{
    // From 120 m south, a fix every two seconds, 30 m apart: slow enough for the tracker to queue
    // each; then the second in which it keeps the last position.
    for (int metres = 120; metres >= 0; metres -= 30) {
        advance(2);
        standAt(place.atDistanceAndAzimuth(metres, 180));
    }
    advance(1);
}

QGeoCoordinate Walk::placeOf(const TasksAssignedToDate &task, bool pickup)
{
    const auto degrees = [](const std::optional<QString> &text) {
        bool ok = false;
        const double value = text.value_or(QString()).toDouble(&ok);
        return ok ? std::optional<double>(value) : std::nullopt;
    };
    const auto lat = degrees(pickup ? task.jobPickupLatitude : task.jobLatitude);
    const auto lng = degrees(pickup ? task.jobPickupLongitude : task.jobLongitude);
    return lat && lng ? QGeoCoordinate(*lat, *lng) : kStart;
}

quint64 Walk::lastSeen() const
{
    quint64 last = 0;
    for (quint64 id : m_seen)
        last = std::max(last, id);
    return last;
}

Walk::Pending *Walk::sentSince(quint64 mark, const QString &path)
{
    settle();
    adopt();
    Pending *first = nullptr;
    for (Pending &p : m_pending)
        if (p.id > mark && p.path == path && (!first || p.id < first->id))
            first = &p;
    return first;
}

Walk::Pending *Walk::awaitSent(quint64 mark, const QString &path, double seconds)
{
    // A status change flushes the queued points first and is sent on the flush's answer; a road
    // that finds another upload under way waits for it a second at a time.
    for (double waited = 0;; waited += 0.5) {
        if (Pending *sent = sentSince(mark, path))
            return sent;
        if (Pending *flush = sentSince(mark, api::updateFleetLocation); flush && flush->dueMs == kClaimed) {
            answerIn(flush, Answer::accepted, 0);
            continue;
        }
        if (waited >= seconds)
            return nullptr;
        advance(0.5);
    }
}

void Walk::goBack()
{
    const QString doing = m_action;
    back();
    m_action = doing + QStringLiteral(", ") + m_action;
}

void Walk::landUploads()
{
    // A location upload in flight holds every status road back until it is answered.
    bool any = false;
    for (Pending &p : m_pending)
        if (p.path == api::updateFleetLocation) {
            answerIn(&p, Answer::accepted, 0);
            any = true;
        }
    if (any)
        pump();
}

Walk::Answer Walk::roadAnswer(const Pending &p) const
{
    // Dealing by path, every request was dealt its answer as it was taken in.
    return dealsByPath(p.path) ? p.answer : Answer::accepted;
}

void Walk::answerIn(Pending *p, Answer answer, double seconds)
{
    if (p->dealt != answer)
        undeal(*p);
    p->answer = answer;
    p->dueMs = kit::Clock::nowMSecs() + qint64(seconds * 1000);
}

namespace {
struct MomentKind {
    const char *name;
    bool (Walk::*run)();
    int cards; // copies in the deck
};
} // namespace

bool Walk::moment()
{
    // A list asked twice three cards in the deck: each walk judges every list it learned.
    static const MomentKind kKinds[] = {
        {"status", &Walk::statusThenLeave, 2},
        {"signature", &Walk::signatureOfflineThenClose, 1},
        {"the ride's retry", &Walk::rideClosedDuringFlushRetry, 1},
        {"invoice", &Walk::invoiceThenAnotherTask, 1},
        {"the ride's end", &Walk::rideFinishedThenClosed, 1},
        {"offers asked twice", &Walk::offersAskedTwice, 1},
        {"a list asked twice", &Walk::listAskedTwice, 3},
        {"asked signed out", &Walk::askedSignedOutAnsweredSignedIn, 1},
        {"work after the end", &Walk::workAfterSessionEnd, 1},
        {"status while a pass runs", &Walk::statusWhilePassThenEnd, 1},
        {"refresh across an end", &Walk::refreshAcrossEnd, 1},
        {"another agent", &Walk::otherAgentAfterKeptWork, 1},
        {"the list beside unsent work", &Walk::listBesideUnsentWork, 1},
        {"an offer taken", &Walk::offerTakenThenDayAgain, 1},
        {"pictures in turn", &Walk::picturesOneAfterAnother, 1},
        {"face check", &Walk::faceCheckBeforeDuty, 1},
        {"asks across a relaunch and an end", &Walk::asksAcrossSessionEdges, 1},
        {"a task's work judged whole", &Walk::taskWorkJudgedWhole, 1},
    };
    constexpr int kListKind = 6;
    if (m_momentDeck.isEmpty()) {
        for (int kind = 0; kind < int(std::size(kKinds)); ++kind) {
            m_momentsRun.insert(QString::fromLatin1(kKinds[kind].name), m_momentsRun.value(QString::fromLatin1(kKinds[kind].name)));
            for (int card = 0; card < kKinds[kind].cards; ++card)
                m_momentDeck << kind;
        }
        std::shuffle(m_momentDeck.begin(), m_momentDeck.end(), m_rng);
    }
    m_claimed = {api::changeJobStatus, api::updateFleetLocation, api::getExtras, api::getNewTasks};
    int kind = m_momentDeck.takeLast();
    bool done = (this->*kKinds[kind].run)();
    // Where the dealt one's start is not there, its card goes back under the deck (twice at most,
    // as a start may not come back) and the lists are asked twice in its place.
    if (!done && kind != kListKind && m_momentRedealt[kind]++ < 2)
        m_momentDeck.prepend(kind);
    if (!done && kind != kListKind && listAskedTwice()) {
        done = true;
        kind = kListKind;
    }
    if (done)
        ++m_momentsRun[QString::fromLatin1(kKinds[kind].name)];
    // What the moment left unanswered goes on as any request does.
    m_claimed.clear();
    for (Pending &p : m_pending)
        if (p.dueMs == kClaimed)
            answerIn(&p, Answer::accepted, 0.5);
    return done;
}

// The agent drives to a task still to be worked, moves it on (the slider or the status button) and
// leaves the detail at once or part way through the reply's hold: the accepted change must still be
// applied whole, its history line included, with nothing on top to draw it.
bool Walk::statusThenLeave()
{
    if (!openListedTaskOnline([](const TasksAssignedToDate &t) {
            const qint64 s = t.jobStatus.value_or(-1);
            return t.vertical != 1 && (s == 0 || s == 1 || s == 4 || s == 7);
        }))
        return false;
    pump();
    DetailController *detail = detailShown();
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!detail || !task || !task->jobId)
        return true;
    const qint64 job = *task->jobId;
    // To the task's door: an arrival is sent only within its radius.
    const quint64 beforeDrive = lastSeen();
    const auto historyOf = [](const TaskPtr &t) { return t->taskHistoryArray ? t->taskHistoryArray->size() : qsizetype(-1); };
    qsizetype history = historyOf(task);
    std::optional<qint64> statusBefore = task->jobStatus;
    qsizetype applied = m_sim.taskBoard().log(job).size();
    driveTo(placeOf(*task, false));
    if (detailShown() != detail)
        return true;
    // An arrival in range goes by itself, and a tap's change would wait behind it: that one is the
    // change followed.
    TaskPtr asked = task;
    Pending *sent = sentSince(beforeDrive, api::changeJobStatus);
    const bool arrival = sent;
    if (arrival) {
        m_action = QStringLiteral("moment: task %1, its arrival sent in range").arg(job);
        // The change is made on the copy the detail holds when it goes, which the detail's own
        // fetch may have replaced on the way.
        if (const TaskPtr held = Singleton::shared().selectedTaskDetails; held && held->jobId == job && held != task) {
            asked = held;
            history = historyOf(held);
            statusBefore = held->jobStatus;
        }
    } else {
        landUploads();
        // The change is made on the copy the detail holds when it is asked: a reply to the
        // detail's own fetch may have replaced the one it opened with.
        asked = Singleton::shared().selectedTaskDetails;
        if (!asked || asked->jobId != job)
            return true;
        QWidget *window = m_window->widget();
        const quint64 mark = lastSeen();
        history = historyOf(asked);
        statusBefore = asked->jobStatus;
        applied = m_sim.taskBoard().log(job).size();
        StatusControls &controls = *detail->statusControls;
        if (controls.slider && reachable(controls.slider, window) && controls.slider->slidingImage) {
            m_action = QStringLiteral("moment: task %1, swipe the slider on").arg(job);
            QLabel *thumb = controls.slider->slidingImage;
            drag(thumb, thumb->rect().center(), QPointF(controls.slider->width(), 0));
        } else if (reachable(controls.positiveStatusButton, window)) {
            m_action = QStringLiteral("moment: task %1, tap %2").arg(job).arg(describe(controls.positiveStatusButton));
            QTest::mouseClick(controls.positiveStatusButton, Qt::LeftButton, {}, controls.positiveStatusButton->rect().center());
        } else {
            m_action = QStringLiteral("moment: task %1 has no status control").arg(job);
            return true;
        }
        sent = awaitSent(mark, api::changeJobStatus, 12);
        if (!sent) {
            m_action += QStringLiteral(": nothing sent");
            if (const auto *alert = qobject_cast<kit::AlertController *>(topScreen()))
                m_action += QStringLiteral(" (\"%1\")").arg(alert->message().simplified().left(60));
            return true;
        }
    }
    static constexpr double kHolds[] = {0.2, 0.5, 1, 2, 4};
    const double hold = kHolds[std::uniform_int_distribution<int>(0, int(std::size(kHolds)) - 1)(m_rng)];
    answerIn(sent, Answer::accepted, hold);
    const quint64 sentId = sent->id;
    // Back at once, or when part of the hold has gone; the session ends just as the reply's failure
    // (kept offline, were it applied), or the reply, has been read, and it lands on an ended
    // session, or the session goes on: the three in turn, so a walk with few such moments still
    // ends one where a failure lands.
    const double before = hold * std::uniform_int_distribution<int>(0, 3)(m_rng) / 4.0;
    static constexpr int kTurns[] = {1, 2, 0};
    const int ends = kTurns[m_statusMoments++ % int(std::size(kTurns))];
    const bool sessionEnds = ends < 2;
    m_action += QStringLiteral(", back after %1 s of a %2 s hold%3")
                    .arg(before)
                    .arg(hold)
                    .arg(sessionEnds ? ends == 0 ? QStringLiteral(", the session ended as it landed")
                                                 : QStringLiteral(", the session ended as its failure landed")
                                     : QString());
    if (before > 0)
        advance(before);
    if (topScreen() == detail)
        goBack();
    if (sessionEnds) {
        settle();
        if (m_pending.contains(sentId))
            endSessionAs(m_pending.value(sentId), ends == 1);
    }
    advance(hold - before + 0.5);
    // The answer is read on the network's own threads: judged once it has been taken in.
    settle();
    // Judged only where the answer was applied: the platform took the change and the task moved on.
    // A late reply to the detail's own fetch may replace the session's copy while an arrival
    // travels; the reply brings that copy in step, so either copy may carry the line.
    const auto lacksLine = [&](const TaskPtr &t) {
        return t && t->jobStatus != statusBefore && t->taskHistoryArray && t->taskHistoryArray->size() <= history;
    };
    const TaskPtr held = Singleton::shared().selectedTaskDetails;
    const bool heldToo = arrival && held && held != asked && held->jobId == job;
    if (history >= 0 && m_sim.taskBoard().log(job).size() > applied && lacksLine(asked) && (!heldToo || lacksLine(held)))
        fail(Invariant::history, QStringLiteral("the platform took task %1's status change, its history has no line for it").arg(job));
    return true;
}

std::optional<Walk::ShownSection> Walk::shownSection(DETAIL_SECTION kind) const
{
    DetailController *detail = detailShown();
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    JobDetailView *sheet = detail ? detail->jobDetailsView.data() : nullptr;
    if (!sheet || !sheet->model || !sheet->detailsTable || !task || !task->jobId)
        return std::nullopt;
    const int section = int(sheet->model->sections.indexOf(kind));
    auto *header = section >= 0 ? qobject_cast<DetailHeaderView *>(sheet->detailsTable->headerView(section)) : nullptr;
    return ShownSection{detail, task, *task->jobId, header && header->addButton ? header : nullptr};
}

// Out of coverage the agent signs on the pad, saves and closes the task, or the app ends with the
// turn that saved it: the signature must be kept for the next sync either way, in the second case
// by what that turn itself stored.
bool Walk::signatureOfflineThenClose()
{
    if (!openListedTask([](const TasksAssignedToDate &t) {
            return t.vertical != 1 && isCustomFieldEditable(t, false) && t.signatureOptionalField
                && t.signatureOptionalField->value == 1;
        }))
        return false;
    pump();
    const std::optional<ShownSection> shown = shownSection(DETAIL_SECTION::signature);
    if (!shown)
        return true;
    DetailController *detail = shown->detail;
    const TaskPtr task = shown->task;
    const qint64 job = shown->job;
    DetailHeaderView *header = shown->header;
    if (!header) {
        m_action = QStringLiteral("moment: task %1 asks no signature").arg(job);
        return true;
    }
    const bool wasOnline = kit::Reachability::shared().isReachable();
    // One time in three the agent signs online, and the session ends as the upload's answer, or its
    // failure, lands: nothing of it may be kept after the end.
    const int online = signedIn() ? std::uniform_int_distribution<int>(0, 5)(m_rng) : 5;
    if (online < 2) {
        m_claimed.insert(api::addTaskDetails);
        kit::Reachability::shared().force(true);
    } else {
        kit::Reachability::shared().force(false);
    }
    const quint64 mark = lastSeen();
    QTest::mouseClick(header->addButton, Qt::LeftButton, {}, header->addButton->rect().center());
    kit::Dispatch::drainMain();
    SignatureView *pad = detail->signatureView;
    QWidget *window = m_window->widget();
    if (!pad || !reachable(pad, window) || !pad->signaturePlace || !pad->doneButton) {
        m_action = QStringLiteral("moment: task %1, no signature pad").arg(job);
        kit::Reachability::shared().force(wasOnline);
        return true;
    }
    const QRect place = pad->signaturePlace->rect();
    drag(pad->signaturePlace, QPointF(place.width() / 4.0, place.height() / 2.0), QPointF(place.width() / 2.0, place.height() / 5.0));
    const bool appEnds = std::uniform_int_distribution<int>(0, 1)(m_rng) == 0;
    m_action = QStringLiteral("moment: %1, sign task %2, save, %3")
                   .arg(online < 2 ? QStringLiteral("online") : QStringLiteral("offline"))
                   .arg(job)
                   .arg(appEnds ? QStringLiteral("the app ends with that turn") : QStringLiteral("close the task"));
    if (online < 2) {
        QTest::mouseClick(pad->doneButton, Qt::LeftButton, {}, pad->doneButton->rect().center());
        Pending *upload = awaitSent(mark, api::addTaskDetails, 5);
        m_action += upload ? QStringLiteral(", the session ends as its upload %1 lands").arg(online == 0 ? QStringLiteral("failure") : QStringLiteral("answer"))
                           : QStringLiteral(", no upload sent");
        if (upload)
            endSessionAs(*upload, online == 0);
        m_claimed.remove(api::addTaskDetails);
        kit::Reachability::shared().force(wasOnline);
        return true;
    }
    const auto lastSignature = [&task]() -> TaskHistoryPtr {
        return task->addedSignatureArray && !task->addedSignatureArray->isEmpty() ? task->addedSignatureArray->last() : nullptr;
    };
    const TaskHistoryPtr before = lastSignature();
    QTest::mouseClick(pad->doneButton, Qt::LeftButton, {}, pad->doneButton->rect().center());
    const auto pendingRow = [job] {
        DatabaseManager::shared().waitForQueuedWrites();
        for (const PendingImageRecord &row : DatabaseManager::shared().fetchPendingImages())
            if (row.job_id == job && row.type == 2)
                return true;
        return false;
    };
    // Read before the main loop turns again when the app ends with the saving turn.
    const bool keptByThen = appEnds && pendingRow();
    for (int guard = 0; guard < 3 && detailShown() == detail; ++guard)
        goBack();
    kit::Dispatch::drainMain();
    const bool kept = appEnds ? keptByThen : pendingRow();
    const bool saved = lastSignature() && lastSignature() != before;
    const bool caching = Singleton::shared().isAppCachingEnabled(task->userId);
    m_action += saved ? (caching ? QStringLiteral(" (saved, kept on the device)") : QStringLiteral(" (saved, not kept)"))
                      : QStringLiteral(" (nothing saved)");
    // Judged only when the pad saved a signature (a stroke too short is not one).
    if (caching && saved && !kept)
        fail(Invariant::keptOffline, QStringLiteral("task %1's signature, saved offline, has no pending row").arg(job));
    kit::Reachability::shared().force(wasOnline);
    return true;
}

// On a ride the agent drives on, then swipes: the points queued are flushed first. The flush's
// answer is lost, so it is tried again in a second, and the agent closes the ride inside that second.
bool Walk::rideClosedDuringFlushRetry()
{
    if (!openListedTaskOnline([](const TasksAssignedToDate &t) {
            return t.vertical == 1 && !TaskDataModel::isFinishedStatus(t.jobStatus);
        }))
        return false;
    pump();
    auto *ride = qobject_cast<TaxiController *>(topScreen());
    if (!ride || !ride->isViewLoaded() || !ride->slider || !reachable(ride->slider, m_window->widget()) || !ride->slider->slidingImage) {
        m_action = QStringLiteral("moment: no ride's slider to swipe");
        return true;
    }
    // Driving to the pickup, or on to the drop once picked up.
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!task)
        return true;
    const qint64 status = task->jobStatus.value_or(-1);
    driveTo(placeOf(*task, status == 0 || status == 7));
    if (topScreen() != ride || !reachable(ride->slider, m_window->widget()))
        return true;
    landUploads();
    const quint64 mark = lastSeen();
    QLabel *thumb = ride->slider->slidingImage;
    drag(thumb, thumb->rect().center(), QPointF(ride->slider->width(), 0));
    // The road waits while another upload is under way, a second at a time.
    Pending *flush = nullptr;
    for (int waited = 0; waited < 17 && !flush && topScreen() == ride; ++waited) {
        flush = sentSince(mark, api::updateFleetLocation);
        if (!flush)
            advance(1);
    }
    if (!flush) {
        m_action = QStringLiteral("moment: swipe the ride's slider, %1 points queued, no flush").arg(LocationTracker::shared().queue().size());
        return true;
    }
    answerIn(flush, Answer::transport, 0);
    pump();
    static constexpr double kInside[] = {0, 0.25, 0.5, 0.75};
    const double after = kInside[std::uniform_int_distribution<int>(0, int(std::size(kInside)) - 1)(m_rng)];
    m_action = QStringLiteral("moment: the ride's flush lost, the ride closed %1 s into the retry's second").arg(after);
    if (after > 0) {
        advance(after);
    }
    goBack();
    // The retry's second runs out with the ride gone.
    advance(1.25 - after);
    return true;
}

// The agent swipes a ride on to its end; the platform has no invoice for it, and the agent closes
// the ride while that answer is on its way: the ride is over, with no screen left to say so.
bool Walk::rideFinishedThenClosed()
{
    if (!openListedTaskOnline([](const TasksAssignedToDate &t) {
            return t.vertical == 1 && !t.invoiceHtml.isEmpty() && !TaskDataModel::isFinishedStatus(t.jobStatus);
        }))
        return false;
    pump();
    auto *ride = qobject_cast<TaxiController *>(topScreen());
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!ride || !task || !task->jobId)
        return true;
    const qint64 job = *task->jobId;
    const int session = m_session;
    quint64 mark = lastSeen();
    int swipes = 0;
    // Each swipe moves the ride on one status; the platform takes each at once.
    for (; swipes < 5 && !TaskDataModel::isFinishedStatus(task->jobStatus); ++swipes) {
        if (topScreen() != ride || !ride->isViewLoaded() || !ride->slider || !ride->slider->slidingImage
            || !reachable(ride->slider, m_window->widget()))
            break;
        const qint64 status = task->jobStatus.value_or(-1);
        driveTo(placeOf(*task, status == 0 || status == 7));
        if (topScreen() != ride)
            break;
        landUploads();
        mark = lastSeen();
        QLabel *thumb = ride->slider->slidingImage;
        drag(thumb, thumb->rect().center(), QPointF(ride->slider->width(), 0));
        Pending *change = awaitSent(mark, api::changeJobStatus, 17);
        if (!change)
            break;
        answerIn(change, Answer::accepted, 0);
        advance(0.5);
        settle();
    }
    m_action = QStringLiteral("moment: ride %1 swiped %2 times").arg(job).arg(swipes);
    if (!TaskDataModel::isFinishedStatus(task->jobStatus)) {
        m_action += QStringLiteral(", not finished");
        return true;
    }
    Pending *invoice = awaitSent(mark, api::getExtras, 1);
    if (!invoice) {
        m_action += QStringLiteral(", finished: no invoice asked");
        return true;
    }
    static constexpr double kHolds[] = {0.5, 1, 2};
    const double hold = kHolds[std::uniform_int_distribution<int>(0, int(std::size(kHolds)) - 1)(m_rng)];
    answerIn(invoice, Answer::refused, hold);
    m_action += QStringLiteral(", finished: no invoice after %1 s, the ride closed before").arg(hold);
    // The ride's earnings may be over it: back to the home.
    for (int guard = 0; guard < 4 && topScreen() != homeScreen(); ++guard)
        goBack();
    advance(hold + 0.5);
    settle();
    // The home opens the selected ride again when it shows while the ride is still on; a ride
    // screen, once loaded, is taxi mode again, so only a home with no ride over it is judged.
    if (qobject_cast<TaxiController *>(topScreen())) {
        m_action += QStringLiteral(", the home opened the ride again");
        return true;
    }
    // A session that ended first took the invoice's answer with it; the next sign-in reads the
    // rides again.
    if (!signedIn() || m_session != session) {
        m_action += QStringLiteral(", the session ended first");
        return true;
    }
    if (Singleton::shared().isTaxiTask)
        fail(Invariant::rideOver, QStringLiteral("ride %1 is finished with no invoice, and taxi mode is still on").arg(job));
    return true;
}

// The agent opens a finished task's invoice and, while the invoice is on its way, goes back and
// opens another task: the invoice is the asked task's.
bool Walk::invoiceThenAnotherTask()
{
    const auto billed = [](const TasksAssignedToDate &t) {
        return t.vertical != 1 && t.jobStatus == 2 && !t.invoiceHtml.isEmpty();
    };
    if (!openListedTaskOnline(billed))
        return false;
    pump();
    const std::optional<ShownSection> shown = shownSection(DETAIL_SECTION::invoice);
    if (!shown)
        return true;
    const qint64 job = shown->job;
    DetailHeaderView *header = shown->header;
    if (!header) {
        m_action = QStringLiteral("moment: task %1 shows no invoice").arg(job);
        return true;
    }
    const quint64 mark = lastSeen();
    m_action = QStringLiteral("moment: task %1, view the invoice").arg(job);
    QTest::mouseClick(header->addButton, Qt::LeftButton, {}, header->addButton->rect().center());
    Pending *invoice = awaitSent(mark, api::getExtras, 1);
    if (!invoice) {
        m_action += QStringLiteral(": no invoice asked");
        return true;
    }
    static constexpr double kHolds[] = {0.5, 1, 2, 4};
    const double hold = kHolds[std::uniform_int_distribution<int>(0, int(std::size(kHolds)) - 1)(m_rng)];
    answerIn(invoice, roadAnswer(*invoice), hold);
    const QString first = m_action;
    for (int guard = 0; guard < 3 && detailShown(); ++guard)
        goBack();
    openListedTask([job](const TasksAssignedToDate &t) { return t.jobId != job && t.vertical != 1; });
    m_action = first + QStringLiteral(", then ") + m_action + QStringLiteral(" during its %1 s hold").arg(hold);
    advance(hold + 0.5);
    checkOwnTasks();
    return true;
}

// The offers list asked for twice (opened, closed, opened again), the first reply held longer than
// the second; an offer is taken elsewhere between the two replies, so they differ: the list must
// show the later ask's.
bool Walk::offersAskedTwice()
{
    if (!kit::Reachability::shared().isReachable() || !homeScreen())
        return false;
    auto &net = NetworkingHelper::shared();
    const auto ask = [this]() -> Pending * {
        kit::ViewController *top = topScreen();
        kit::ViewController *screen = kit::Storyboard(QStringLiteral("Home")).instantiateViewController(QStringLiteral("NewTasksController"));
        if (!top || !screen)
            return nullptr;
        const quint64 mark = lastSeen();
        top->present(screen, false);
        return sentSince(mark, api::getNewTasks);
    };
    Pending *first = ask();
    if (!first) {
        m_action = QStringLiteral("moment: the offers list asked nothing");
        return true;
    }
    static constexpr double kLonger[] = {1, 2, 4};
    const double longer = kLonger[std::uniform_int_distribution<int>(0, int(std::size(kLonger)) - 1)(m_rng)];
    const double shorter = longer * std::uniform_int_distribution<int>(0, 2)(m_rng) / 4.0;
    answerIn(first, Answer::accepted, longer);
    const quint64 firstId = first->id;
    if (qobject_cast<NewTasksController *>(topScreen()))
        goBack();
    Pending *second = ask();
    m_action = QStringLiteral("moment: the offers asked twice, replies held %1 s then %2 s").arg(longer).arg(shorter);
    if (!second)
        return true;
    answerIn(second, Answer::accepted, shorter);
    const quint64 secondId = second->id;
    const PagedList::Asked latest = net.newTaskRequests.ask(0);
    if (shorter > 0)
        advance(shorter);
    else
        pump();
    if (m_pending.contains(secondId) || !m_pending.contains(firstId))
        return true;
    // An offer the later reply listed is taken elsewhere: the earlier reply, answered now, lacks it.
    const QSet<qint64> later = offeredJobs();
    if (later.size() < 2)
        return true;
    const std::optional<qint64> taken = *std::max_element(later.begin(), later.end());
    m_sim.taskBoard().setStatus(*taken, 8);
    m_action += QStringLiteral(", offer %1 taken between").arg(*taken);
    advance(longer - shorter + 0.5);
    // Only while no later ask has replaced the second.
    if (m_pending.contains(firstId) || net.newTaskRequests.ask(0).generation != latest.generation)
        return true;
    // Exactly the later list less that offer is what only the earlier reply holds (the list may
    // also be emptied meanwhile, as a pushed offer's pop-up does).
    QSet<qint64> earlier = later;
    earlier.remove(*taken);
    if (offeredJobs() == earlier)
        fail(Invariant::latestAsk, QStringLiteral("the offers show the earlier ask's reply: offer %1, in the later reply, is gone").arg(*taken));
    return true;
}

bool Walk::listAskedTwice()
{
    if (!signedIn())
        return false;
    // The lists are asked online: the network comes back for it.
    kit::Reachability::shared().force(true);
    // The screens asked twice least so far first, a few at a time: each list is judged in every walk.
    // A screen only ever opened offline or signed out may ask a list too: it is tried as well.
    QList<QPair<int, QString>> order;
    for (const QString &scene : std::as_const(m_scenes))
        if (m_listScenes.contains(scene) || (m_opened.contains(scene) && !m_openedOnline.contains(scene)))
            order << qMakePair(m_askedTwice.value(scene), scene);
    if (order.isEmpty())
        return false;
    std::stable_sort(order.begin(), order.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList done;
    for (int i = 0; i < int(order.size()) && i < kListsPerMoment && signedIn() && kit::Reachability::shared().isReachable(); ++i) {
        const QString &scene = order.at(i).second;
        ++m_askedTwice[scene];
        const QString outcome = askTwice(scene);
        done << outcome;
        if (m_failedKinds.contains(Invariant::latestAsk))
            break;
    }
    m_action = QStringLiteral("moment: ") + done.join(QStringLiteral("; "));
    return true;
}

QString Walk::askTwice(const QString &scene)
{
    const QString moment = QStringLiteral("%1 asked twice").arg(scene);
    // From the first home with nothing over it: no other screen of the kind asks the same beside.
    auto *navigation = qobject_cast<kit::NavigationController *>(m_window->rootViewController());
    HomeBaseController *home = nullptr;
    for (kit::ViewController *screen : navigation ? navigation->viewControllers() : QList<kit::ViewController *>())
        if (!home)
            home = qobject_cast<HomeBaseController *>(screen);
    if (!home)
        return moment + QStringLiteral(", no home");
    closeOverHome(home);
    turn();
    const QSet<QString> claimedBefore = m_claimed;
    // A screen not seen asking yet: any list it asks is held for the moment.
    for (const QString &path : m_listScenes.contains(scene) ? m_listScenes.value(scene) : listPaths())
        m_claimed.insert(path);
    const QPointer<kit::ViewController> over(topScreen());
    const QPointer<kit::ViewController> root(navigation);
    QPointer<kit::ViewController> shown;
    const auto ask = [&]() -> QList<quint64> {
        // What the screens under it asked as it was uncovered is not its ask.
        settle();
        adopt();
        const quint64 mark = lastSeen();
        shown = over ? presentScene(scene, false) : nullptr;
        if (!shown)
            return {};
        QList<quint64> asks = listAsksSince(mark);
        return root && m_window->rootViewController() == root ? asks : QList<quint64>();
    };
    // Closed as the agent closes it: its own late replies have no screen left to draw on.
    const auto close = [&] {
        if (shown && shown->presentingViewController()) {
            shown->presentingViewController()->dismiss(false);
            turn();
        }
    };
    // What this screen's asks left unanswered goes on as any request does.
    const auto release = [&](const QString &outcome) {
        m_claimed = claimedBefore;
        for (Pending &p : m_pending)
            if (p.dueMs == kClaimed && !m_claimed.contains(p.path))
                answerIn(&p, Answer::accepted, 0.5);
        return outcome;
    };
    const QList<quint64> first = ask();
    const QPointer<kit::ViewController> firstScreen = shown;
    if (shown) {
        m_openedOnline.insert(scene);
        for (quint64 id : first)
            m_listScenes[scene].insert(m_pending.value(id).path);
    }
    if (first.isEmpty())
        return release(moment + QStringLiteral(", nothing asked"));
    // A list the agent can pull is asked again by the same screen; any other by the screen opened again.
    const QList<kit::RefreshControl *> pulls = shown->findChildren<kit::RefreshControl *>();
    const bool pulled = !pulls.isEmpty() && !pulls.first()->isRefreshing();
    QList<quint64> second;
    if (pulled) {
        settle();
        adopt();
        const quint64 mark = lastSeen();
        pulls.first()->pull();
        second = listAsksSince(mark);
    } else {
        close();
        if (firstScreen)
            return release(moment + QStringLiteral(", the first screen outlived its close"));
        second = ask();
    }
    // The same ask twice: the later one is the list's.
    QList<QPair<quint64, quint64>> pairs;
    QSet<quint64> paired;
    for (quint64 earlier : first)
        for (quint64 later : second)
            if (!paired.contains(later) && m_pending.contains(earlier) && m_pending.contains(later)
                && m_pending.value(earlier).order == m_pending.value(later).order) {
                pairs << qMakePair(earlier, later);
                paired.insert(later);
                break;
            }
    if (pairs.isEmpty())
        return release(moment + QStringLiteral(", not the same ask"));
    QStringList paths;
    for (const auto &[earlier, later] : std::as_const(pairs))
        paths << m_pending.value(later).path;
    // One time in four the earlier is answered first, and the session ends as the later, the
    // list's own, lands: nothing of either may show.
    if (std::uniform_int_distribution<int>(0, 3)(m_rng) == 0) {
        for (const auto &[earlier, later] : std::as_const(pairs))
            if (auto it = m_pending.find(earlier); it != m_pending.end()) {
                it->superseded = true;
                answerIn(&*it, Answer::accepted, 0);
            }
        pump();
        for (const auto &[earlier, later] : std::as_const(pairs)) {
            if (!m_pending.contains(later))
                continue;
            if (signedIn())
                endSessionAs(m_pending.value(later), false);
            else
                answerIn(&m_pending[later], Answer::accepted, 0);
        }
        pump();
        settle();
        const QString outcome = moment + QStringLiteral(" (%1), the session ended as the later landed").arg(paths.join(QStringLiteral(", ")));
        m_action = QStringLiteral("moment: ") + outcome;
        checkMarks();
        close();
        return release(outcome);
    }
    for (const auto &[earlier, later] : std::as_const(pairs))
        answerIn(&m_pending[later], Answer::accepted, 0);
    pump();
    for (const auto &[earlier, later] : std::as_const(pairs))
        if (auto it = m_pending.find(earlier); it != m_pending.end()) {
            it->superseded = true;
            answerIn(&*it, Answer::accepted, 0);
        }
    pump();
    // Else opened once more, its asks held: the screen shows what the list holds now.
    if (!pulled) {
        close();
        ask();
    }
    settle();
    const QString outcome = moment + QStringLiteral(" (%1)%2, the earlier answered last")
                                         .arg(paths.join(QStringLiteral(", ")), pulled ? QStringLiteral(", pulled") : QStringLiteral(", opened again"));
    m_action = QStringLiteral("moment: ") + outcome;
    checkMarks();
    close();
    return release(outcome);
}

void Walk::checkMarks()
{
    struct Judged {
        const sim::ReplyMark &mark;
        Invariant kind;
        QString what;
        QRegularExpression number;
    };
    // An amount as a screen writes it: grouped, or with its decimals.
    const auto amount = [](qint64 n) {
        const QString digits = QString::number(n);
        return QRegularExpression(QStringLiteral("(?<![0-9])%1[,.\\s\\x{00a0}']?%2(?![0-9])").arg(digits.left(2), digits.mid(2)));
    };
    static const QList<Judged> judged{
        {kSupersededMark, Invariant::latestAsk, QStringLiteral("an earlier ask's reply, answered after a later ask's,"),
         amount(kSupersededMark.number)},
        {kEndedMark, Invariant::endedSession, QStringLiteral("a reply of an ended session"), amount(kEndedMark.number)}};
    for (QWidget *w : QApplication::allWidgets()) {
        if (!w->isVisible())
            continue;
        QString text;
        if (const auto *label = qobject_cast<const QLabel *>(w))
            text = label->text();
        else if (const auto *button = qobject_cast<const QAbstractButton *>(w))
            text = button->text();
        else if (const auto *line = qobject_cast<const QLineEdit *>(w))
            text = line->text();
        else if (const auto *rich = qobject_cast<const QTextEdit *>(w))
            text = rich->toPlainText();
        else if (const auto *plain = qobject_cast<const QPlainTextEdit *>(w))
            text = plain->toPlainText();
        if (text.isEmpty())
            continue;
        for (const Judged &j : judged)
            if (!m_failedKinds.contains(j.kind) && (text.contains(j.mark.text) || j.number.match(text).hasMatch()))
                fail(j.kind, QStringLiteral("%1 shows in %2: \"%3\"").arg(j.what, describe(w), plainText(text).left(80)));
    }
    const QMap<QString, QList<QByteArray>> rows = storeRows();
    for (auto table = rows.cbegin(); table != rows.cend(); ++table)
        for (const QByteArray &row : table.value())
            for (const Judged &j : judged)
                if (!m_failedKinds.contains(j.kind) && row.contains(j.mark.text.toUtf8()))
                    fail(j.kind, QStringLiteral("%1 is in the store's %2 table").arg(j.what, table.key()));
}

Walk::StoreFile Walk::readStoreFile()
{
    StoreFile out;
    const QString path = DatabaseManager::storePath();
    if (!QFile::exists(path))
        return out;
    DatabaseManager::shared().waitForQueuedWrites();
    const QString name = QStringLiteral("walk-store-reader");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            for (const QString &tableName : db.tables()) {
                QSqlQuery query(db);
                query.setForwardOnly(true);
                if (!query.exec(QStringLiteral("SELECT * FROM \"%1\"").arg(tableName)))
                    continue;
                StoreFile::Table &table = out.tables[tableName];
                const QSqlRecord record = query.record();
                for (int column = 0; column < record.count(); ++column)
                    table.columns << record.fieldName(column);
                while (query.next()) {
                    QList<QByteArray> &row = table.rows.emplace_back();
                    for (int column = 0; column < table.columns.size(); ++column) {
                        const QVariant value = query.value(column);
                        row << (value.typeId() == QMetaType::QByteArray ? value.toByteArray() : value.toString().toUtf8());
                    }
                }
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return out;
}

QByteArray Walk::StoreFile::Table::cell(const QList<QByteArray> &row, const QString &column) const
{
    const qsizetype at = columns.indexOf(column);
    return at >= 0 && at < row.size() ? row.at(at) : QByteArray();
}

QMap<QString, QList<QByteArray>> Walk::storeRows() const
{
    const QString path = DatabaseManager::storePath();
    if (!QFile::exists(path))
        return {};
    DatabaseManager::shared().waitForQueuedWrites();
    // Read again only once the file (or its journal) has been written since.
    QStringList signature;
    for (const QString &file : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-journal")}) {
        const QFileInfo info(file);
        signature << QStringLiteral("%1:%2:%3").arg(info.exists()).arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch());
    }
    if (signature == m_storeSignature)
        return m_storeRead;
    QMap<QString, QList<QByteArray>> out;
    const StoreFile file = readStoreFile();
    for (auto table = file.tables.cbegin(); table != file.tables.cend(); ++table) {
        // Each row as one string of its cells, to find a value in and to compare whole.
        QList<QByteArray> &kept = out[table.key()];
        for (const QList<QByteArray> &cells : table->rows) {
            QByteArray row;
            for (const QByteArray &cell : cells)
                row += cell + '\x1f';
            kept << row;
        }
        std::sort(kept.begin(), kept.end());
    }
    m_storeSignature = signature;
    m_storeRead = out;
    return out;
}

void Walk::checkStoreSinceEnd()
{
    if (!m_ended || signedIn())
        return;
    // A sync pass settles the replies it hears whatever the session: the rows are judged from its end.
    if (SyncPass::isRunning()) {
        m_storeTaken = false;
        return;
    }
    const QMap<QString, QList<QByteArray>> rows = storeRows();
    if (!m_storeTaken) {
        m_storeAtEnd = rows;
        m_storeTaken = true;
        return;
    }
    // Rows may go (the end clears what the session kept); none may come or change.
    QStringList changed;
    for (auto table = rows.cbegin(); table != rows.cend(); ++table) {
        const QList<QByteArray> before = m_storeAtEnd.value(table.key());
        const QSet<QByteArray> was(before.begin(), before.end());
        int fresh = 0;
        for (const QByteArray &row : table.value())
            fresh += was.contains(row) ? 0 : 1;
        if (fresh)
            changed << QStringLiteral("%1 (%2 rows new or changed)").arg(table.key()).arg(fresh);
    }
    if (!changed.isEmpty())
        fail(Invariant::endedSession, QStringLiteral("after the session ended, the store changed: %1").arg(changed.join(QStringLiteral(", "))));
    m_storeAtEnd = rows;
}

void Walk::checkOwnTasks()
{
    // The stand-in's invoice names the task it was asked for.
    static const QRegularExpression named(QStringLiteral("Task #(\\d+)"));
    QList<TaskPtr> tasks;
    for (const auto &group : NetworkingHelper::shared().dayTasksListArray)
        tasks << group;
    tasks << Singleton::shared().selectedTaskDetails;
    for (const TaskPtr &task : std::as_const(tasks)) {
        if (!task || !task->jobId || task->invoiceHtml.isEmpty())
            continue;
        const QRegularExpressionMatch match = named.match(task->invoiceHtml);
        if (match.hasMatch() && match.captured(1).toLongLong() != *task->jobId) {
            fail(Invariant::ownTask, QStringLiteral("task %1 holds the invoice of task %2").arg(*task->jobId).arg(match.captured(1)));
            return;
        }
    }
}

void Walk::open()
{
    if (m_scenes.isEmpty())
        return;
    // Once every screen has been opened, most openings are the list's: a task's detail or ride.
    if (unreached().isEmpty() && std::uniform_int_distribution<int>(0, 2)(m_rng) > 0 && openTaskFromHome())
        return;
    // The screens not opened yet first, so a run of enough steps reaches them all.
    QStringList choices;
    for (const QString &scene : std::as_const(m_scenes))
        if (!m_opened.contains(scene))
            choices << scene;
    if (choices.isEmpty())
        choices = m_scenes;
    const QString scene = choices.at(std::uniform_int_distribution<int>(0, int(choices.size()) - 1)(m_rng));
    settle();
    adopt();
    const quint64 mark = lastSeen();
    const QPointer<kit::ViewController> root(m_window->rootViewController());
    if (!presentScene(scene, std::uniform_int_distribution<int>(0, 1)(m_rng) == 0))
        return;
    learnListsSince(scene, mark, root);
}

void Walk::learnListsSince(const QString &scene, quint64 mark, const QPointer<kit::ViewController> &root)
{
    // The lists it asks for as it opens: a moment asks them twice. A screen that goes on to a new
    // home at once (a sign-up already acknowledged) asks nothing of its own.
    const QList<quint64> asks = listAsksSince(mark);
    if (root && m_window->rootViewController() == root) {
        for (quint64 id : asks)
            m_listScenes[scene].insert(m_pending.value(id).path);
        if (signedIn() && kit::Reachability::shared().isReachable())
            m_openedOnline.insert(scene);
    }
}

kit::ViewController *Walk::presentScene(const QString &scene, bool push)
{
    const QString storyboard = scene.section(QLatin1Char('/'), 0, 0);
    const QString identifier = scene.section(QLatin1Char('/'), 1);
    kit::ViewController *top = topScreen();
    if (!top) {
        m_action = QStringLiteral("open %1: no screen to open it over").arg(scene);
        return nullptr;
    }
    // A screen about a task opens on one of the day's, as the list opens it: half the time one of
    // the first two (the task with a field of every kind, the ride), else any.
    QList<TaskPtr> tasks;
    for (const auto &group : NetworkingHelper::shared().dayTasksListArray)
        for (const TaskPtr &task : group)
            if (task && task->jobId)
                tasks << task;
    TaskPtr task;
    if (!tasks.isEmpty()) {
        const int first = std::uniform_int_distribution<int>(0, 3)(m_rng);
        task = first < 2 && first < tasks.size() ? tasks.at(first)
                                                 : tasks.at(std::uniform_int_distribution<int>(0, int(tasks.size()) - 1)(m_rng));
        Singleton::shared().selectedTaskDetails = task;
    }
    // The menu, the app's one road to the wallet, gives it today's day as it opens it.
    if (identifier == QLatin1String("AgentWalletController"))
        NetworkingHelper::shared().currentDateForWallet = Auxillary::todayDateString();
    kit::ViewController *screen = kit::Storyboard(storyboard).instantiateViewController(identifier);
    if (!screen) {
        m_action = QStringLiteral("open %1: not made").arg(scene);
        return nullptr;
    }
    if (auto *table = qobject_cast<TaskTableController *>(screen); table && task) {
        table->currentTask = task;
        table->selectedIndex = 0;
        if (task->customFieldArray)
            for (int i = 0; i < task->customFieldArray->size(); ++i)
                if (task->customFieldArray->at(i)->dataType == QStringLiteral("Table")) {
                    table->selectedIndex = i;
                    break;
                }
        table->jobId = task->jobId;
        table->jobStatus = task->jobStatus;
        table->appOptionalField = task->arrivedOptionalField ? task->arrivedOptionalField->value : std::nullopt;
        const qint64 status = task->jobStatus.value_or(0);
        table->taskStatus = status == 2 || status == 3 || status == 8 || status == 9;
    }
    m_opened.insert(scene);
    auto *navigation = top->navigationController();
    push = push && navigation && !qobject_cast<kit::NavigationController *>(screen);
    m_action = QStringLiteral("open %1 (%2)").arg(scene, push ? QStringLiteral("pushed") : QStringLiteral("presented"));
    std::snprintf(g_where, sizeof g_where, "seed %u step %d (%s) on %s", m_seed, m_step, qPrintable(m_action),
                  qPrintable(screenName()));
    if (push)
        navigation->pushViewController(screen, false);
    else
        top->present(screen, false);
    return screen;
}

QList<quint64> Walk::listAsksSince(quint64 mark)
{
    settle();
    adopt();
    QList<const Pending *> asks;
    for (const Pending &p : std::as_const(m_pending))
        if (p.id > mark && listPaths().contains(p.path))
            asks << &p;
    std::sort(asks.begin(), asks.end(), [](const Pending *a, const Pending *b) { return a->number < b->number; });
    QList<quint64> ids;
    for (const Pending *p : std::as_const(asks))
        ids << p->id;
    return ids;
}

void Walk::toggleNetwork()
{
    const bool on = !kit::Reachability::shared().isReachable();
    m_action = on ? QStringLiteral("network back") : QStringLiteral("network gone");
    kit::Reachability::shared().force(on);
}

void Walk::wait(double seconds)
{
    m_action = QStringLiteral("wait %1 s").arg(seconds);
    advance(seconds);
}

void Walk::logOut()
{
    m_action = QStringLiteral("log out");
    takeStoreAhead();
    m_host.logout();
    // A log-out that waits (for a sync pass, for the agent's answer to an alert) has not ended the
    // session: the store is taken when the session does end, not now.
    if (signedIn())
        m_storeTaken = m_storeAhead = false;
}

void Walk::endSessionAsReplyLands()
{
    QList<Pending> open;
    for (const Pending &p : std::as_const(m_pending))
        if (p.session == m_session && p.answer != Answer::never)
            open << p;
    if (open.isEmpty()) {
        m_action = QStringLiteral("session ends: no reply on its way");
        takeStoreAhead();
        Singleton::clearUserSession();
        return;
    }
    std::sort(open.begin(), open.end(), [](const Pending &a, const Pending &b) { return a.order < b.order; });
    const Pending p = open.at(std::uniform_int_distribution<int>(0, int(open.size()) - 1)(m_rng));
    const bool lost = std::uniform_int_distribution<int>(0, 2)(m_rng) == 0;
    m_action = QStringLiteral("session ends as the %1 to %2 lands").arg(lost ? QStringLiteral("failure") : QStringLiteral("answer"), p.path);
    endSessionAs(p, lost);
}

void Walk::endSessionAs(const Pending &p, bool lost, const std::optional<sim::SimReply> &reply)
{
    // p may be the pending entry itself, gone once removed.
    const quint64 id = p.id;
    m_pending.remove(id);
    if (lost) {
        m_sim.dropHeld(id);
    } else if (reply) {
        m_sim.answerHeld(id, reply);
    } else {
        ++m_marked[1];
        m_sim.answerHeldChanged(id, [](const sim::SimReply &reply) { return sim::markedReply(reply, kEndedMark); });
    }
    // The answer is read and handed to the main thread, where it waits behind the session's end:
    // off the main thread nothing moves but what the walk holds.
    QDeadlineTimer limit(kSettleLimitMs);
    while (!resting(false) && !limit.hasExpired())
        QThread::msleep(1);
    if (!resting(false))
        unsettled(QStringLiteral("the answer was not read off the main thread"));
    takeStoreAhead();
    Singleton::clearUserSession();
}

void Walk::takeStoreAhead()
{
    if (SyncPass::isRunning())
        return;
    m_storeAtEnd = storeRows();
    m_storeTaken = m_storeAhead = true;
}

// ---- The walk ----

bool Walk::reachUnsentPath()
{
    // The two kinds in turn, the other where this one has none left: a seed whose draws favoured one
    // kind never reached the other's roads.
    if (m_onlyAccountRoads)
        return *m_onlyAccountRoads ? reachUnsentAccountPath() : reachUnsentTaskPath();
    m_accountRoadsNext = !m_accountRoadsNext;
    if (!m_accountRoadsNext)
        return reachUnsentTaskPath() || reachUnsentAccountPath();
    return reachUnsentAccountPath() || reachUnsentTaskPath();
}

void Walk::run(int steps)
{
    for (m_step = 1; m_step <= steps; ++m_step) {
        std::snprintf(g_where, sizeof g_where, "seed %u step %d on %s", m_seed, m_step, qPrintable(screenName()));
        const int draw = std::uniform_int_distribution<int>(0, 99)(m_rng);
        // Until every registered screen has been opened, half the steps open one.
        const bool unopened = !unreached().isEmpty();
        // From the first step, about one step in five is a moment, between the screens opened: a walk
        // of the CI's length meets each kind.
        const bool momentNow = signedIn() && std::uniform_int_distribution<int>(0, 4)(m_rng) == 0;
        if (!signedIn() && draw < 30) {
            m_action = QStringLiteral("sign in again");
            // The platform first fails the sign-in with an outcome it has not met yet, then one time
            // in three with a drawn one (a walk signs in too seldom for draws to meet each): the agent
            // then signs in again.
            static constexpr Answer kSignInFails[] = {Answer::refused,   Answer::transport, Answer::serverError, Answer::htmlPage,
                                                      Answer::brokenJson, Answer::shortBody, Answer::gzipCut,     Answer::refused201,
                                                      Answer::status999, Answer::never};
            const int how = std::uniform_int_distribution<int>(0, 8)(m_rng);
            const QSet<int> met = m_outcomes.value(api::fleetLoginViaSdk);
            const auto *unmet = std::find_if(std::begin(kSignInFails), std::end(kSignInFails),
                                             [&met](Answer a) { return !met.contains(int(a)); });
            if (unmet != std::end(kSignInFails) || how < 3) {
                m_signInAnswer = unmet != std::end(kSignInFails) ? *unmet : kSignInFails[how];
                m_action += QStringLiteral(" (the first %1)").arg(answerName(int(*m_signInAnswer)));
                if (signIn())
                    fail(Invariant::touch, QStringLiteral("a sign-in the platform did not accept reached the home"));
                m_signInAnswer.reset();
            }
            if (!signedIn() && !signIn())
                fail(Invariant::touch, QStringLiteral("the demo agent could not sign in again"));
        } else if (momentNow && moment()) {
            ++m_moments;
        } else if (unopened && draw % 2 == 0) {
            // A screen not opened yet: at times its controls are swept as it opens.
            if (draw % 4 == 0)
                sweep();
            else
                open();
        } else if (draw < 34) {
            tap();
        } else if (draw < 40) {
            // A screen still offering a control never tapped, its controls tapped in turn.
            sweep();
        } else if (draw < 45) {
            type();
        } else if (draw < 50) {
            gesture();
        } else if (draw < 56) {
            back();
        } else if (draw < 62) {
            open();
        } else if (draw < 64) {
            sweep();
        } else if (draw < 76) {
            // A road toward paths not sent yet: a walk of the CI's length takes every road's.
            if (!reachUnsentPath())
                sweep();
        } else if (draw < 81) {
            toggleNetwork();
        } else if (draw < 85) {
            hostEntry();
        } else if (draw < 95) {
            static constexpr double kWaits[] = {0.3, 1, 3, 12, 30, 70};
            wait(kWaits[std::uniform_int_distribution<int>(0, int(std::size(kWaits)) - 1)(m_rng)]);
        } else if (draw < 97 && signedIn()) {
            logOut();
        } else if (signedIn()) {
            endSessionAsReplyLands();
        } else {
            tap();
        }
        if (unopened && unreached().isEmpty())
            m_allOpenedAt = m_step;
        note(QStringLiteral("walk: seed %1 step %2: %3 -> %4").arg(m_seed).arg(m_step).arg(m_action, screenName()));
        // The agent's pace: the held answers fall due as the clock goes on.
        advance(std::uniform_int_distribution<int>(1, 8)(m_rng) * 0.25);
        check();
    }
}

void Walk::sweepEvery(int passes)
{
    m_step = 0;
    // The tasks first, while the list shows every one of the day (the filter's screen, swept,
    // leaves its choice behind).
    sweepEveryTask(3);
    for (const QString &scene : QStringList(m_scenes)) {
        for (int pass = 0; pass < passes && (pass == 0 || offersUntapped(scene, true)); ++pass)
            checkedStep("sweep", [&] {
                kit::Reachability::shared().force(true);
                sweepScene(scene);
            });
    }
}

void Walk::sweepEveryTask(int passes)
{
    // A document field's chooser picks what the device holds.
    const DocumentOnDevice device;
    pullEmptyDay();
    QList<qint64> jobs;
    if (HomeBaseController *home = backToHome())
        for (const auto &group : home->filteredTasksListArray)
            for (const TaskPtr &task : group)
                if (task && task->jobId && task->vertical != 1 && !jobs.contains(*task->jobId))
                    jobs << *task->jobId;
    // A detail's controls follow its sections and its status: two tasks of each kind are enough
    // (the second for what the first's taps took away: the "Failed" beside a "Successful" tapped).
    QMap<QString, int> kinds;
    for (const qint64 job : std::as_const(jobs)) {
        QString detailAs;
        for (int pass = 0; pass < passes && (pass == 0 || offersUntappedAs(detailAs, false) || leadsOnAs(detailAs)); ++pass)
            checkedStep("sweep", [&] {
                kit::Reachability::shared().force(true);
                settle();
                adopt();
                // The day's list, not a history copy over it; the task looked up again there, as the
                // list may have been made again.
                pullEmptyDay();
                if (!backToHome() || !openListedTask([job](const TasksAssignedToDate &t) { return t.jobId == job; })) {
                    m_action = QStringLiteral("sweep task %1: not listed").arg(job);
                    return;
                }
                DetailController *detail = detailShown();
                const TaskPtr task = Singleton::shared().selectedTaskDetails;
                if (!detail || !detail->jobDetailsView || !detail->jobDetailsView->model || !task) {
                    m_action = QStringLiteral("sweep task %1: its detail did not open").arg(job);
                    return;
                }
                QStringList kind{QString::number(task->jobStatus.value_or(-1))};
                for (const DETAIL_SECTION section : std::as_const(detail->jobDetailsView->model->sections))
                    kind << QString::number(int(section));
                // Past those, only for a control in view never tapped.
                const QList<QWidget *> targets = tapTargets();
                const bool fresh = std::any_of(targets.cbegin(), targets.cend(), [this](const QWidget *w) {
                    const QString k = controlKey(w);
                    return !k.isEmpty() && !k.contains(QStringLiteral(" row ")) && !m_tappedControls.contains(k);
                });
                int &swept = kinds[kind.join(QLatin1Char(','))];
                if (pass == 0 && !fresh && swept >= 2) {
                    m_action = QStringLiteral("sweep task %1: a kind swept before").arg(job);
                    return;
                }
                swept += pass == 0 ? 1 : 0;
                advance(0.5);
                // The detail's own screen, or the home its sheet is open over.
                detailAs = screenName();
                const QStringList tapped = tapThrough(topScreen(), detailAs);
                m_action = QStringLiteral("sweep task %1: %2").arg(job).arg(tapped.isEmpty() ? QStringLiteral("nothing new to tap")
                                                                                              : tapped.join(QStringLiteral(", ")));
            });
    }
}

void Walk::checkedStep(const char *kind, const std::function<void()> &act)
{
    ++m_step;
    std::snprintf(g_where, sizeof g_where, "seed %u %s %d on %s", m_seed, kind, m_step, qPrintable(screenName()));
    // A step that ended the session (a log-out, a drawn 101) leaves the next one signed out.
    if (!signedIn() && !signIn())
        fail(Invariant::touch, QStringLiteral("the demo agent could not sign in again"));
    m_action.clear();
    act();
    note(QStringLiteral("walk: seed %1 %2 %3: %4 -> %5").arg(m_seed).arg(QLatin1String(kind)).arg(m_step).arg(m_action, screenName()));
    advance(1);
    check();
}

void Walk::takeEveryRoad(int rounds)
{
    m_step = 0;
    roadsInTurn(rounds);
    // Then every registered screen, opened once: some paths go out only as their screen opens.
    openEveryScreen(1);
    // Then every moment in the deck, once: some paths (the face check's) go out only there.
    for (int dealt = 0; dealt < rounds && (dealt == 0 || !m_momentDeck.isEmpty()); ++dealt)
        checkedStep("road", [&] {
            if (moment())
                ++m_moments;
        });
}

void Walk::dealEveryOutcome(Reach reach, int rounds)
{
    m_step = 0;
    m_dealByPath = true;
    if (reach == Reach::screens) {
        openEveryScreen(kAnswerKinds);
    } else {
        m_onlyAccountRoads = reach != Reach::taskRoads;
        if (reach != Reach::taskRoads)
            m_asAnother = reach == Reach::otherAgentRoads;
        roadsInTurn(rounds);
        m_onlyAccountRoads.reset();
        m_asAnother.reset();
    }
    m_dealByPath = false;
}

void Walk::roadsInTurn(int rounds)
{
    // Both kinds of road tried, and none had a path left to send that it could reach.
    bool went = true;
    for (int round = 0; round < rounds && went; ++round)
        checkedStep("road", [&] { went = reachUnsentPath(); });
}

void Walk::openEveryScreen(int times)
{
    // A screen opened again only while what it asks is dealt an outcome it had not met.
    for (const QString &scene : QStringList(m_scenes))
        for (int time = 0; time < times; ++time) {
            const QMap<QString, QSet<int>> dealtBefore = m_dealtByPath;
            checkedStep("road", [&] { openForRoad(scene, false); });
            backToHome();
            if (m_dealtByPath == dealtBefore)
                break;
        }
}

void Walk::watchSession()
{
    if (signedIn()) {
        // Rows taken ahead of an end that did not come (a log-out the platform refused) are void.
        m_storeAhead = m_storeTaken = false;
        for (const auto &group : NetworkingHelper::shared().dayTasksListArray)
            for (const TaskPtr &task : group)
                if (task && task->jobId)
                    m_knownJobs.insert(*task->jobId);
        return;
    }
    auto &store = DatabaseManager::shared();
    if (!m_ended) {
        // The session has just ended: what the store keeps now is the unsent work it may keep.
        m_ended = true;
        // What the store holds as the session ends, before any of its late replies land (taken
        // before the end where the walk ends it).
        if (!m_storeTaken)
            m_storeTaken = !SyncPass::isRunning();
        if (m_storeTaken && !m_storeAhead)
            m_storeAtEnd = storeRows();
        m_storeAhead = false;
        m_storedAtEnd.clear();
        for (qint64 job : std::as_const(m_knownJobs))
            if (store.taskExists(job))
                m_storedAtEnd.insert(job);
    }
    QStringList refilled;
    const auto &net = NetworkingHelper::shared();
    if (!net.dayTasksListArray.isEmpty())
        refilled << QStringLiteral("the day's tasks");
    if (!net.newTaskListArray.isEmpty())
        refilled << QStringLiteral("the offers");
    if (Singleton::shared().fleetDetails)
        refilled << QStringLiteral("the agent's profile");
    QList<qint64> jobs(m_knownJobs.begin(), m_knownJobs.end());
    std::sort(jobs.begin(), jobs.end());
    for (qint64 job : jobs)
        if (!m_storedAtEnd.contains(job) && store.taskExists(job)) {
            refilled << QStringLiteral("task %1 in the store").arg(job);
            m_storedAtEnd.insert(job);
            break;
        }
    if (!refilled.isEmpty())
        fail(Invariant::endedSession, QStringLiteral("after the session ended, a reply filled %1").arg(refilled.join(QStringLiteral(", "))));
}

void Walk::check()
{
    watchSession();
    checkPassEndedSession();
    checkOwnTasks();
    checkMarks();
    checkStoreSinceEnd();
    // The walk starts the app with animations off: a screen that turns them off for a moment gives
    // them back as it found them.
    if (kit::Animation::enabled()) {
        fail(Invariant::touch, QStringLiteral("animations are on again, though the app was started with them off"));
        kit::Animation::setEnabled(false);
    }
    // A sync pass covers the window on purpose until it ends; its uploads go beside the registry.
    const auto busy = [] { return RequestRegistry::shared().runningCount() != 0 || SyncPass::isRunning(); };
    if (busy())
        return;
    // Nothing in flight: every timer the last answers armed runs, and then the app must be usable.
    for (double waited = 0; waited < kTimersRun; waited += 1) {
        advance(1);
        if (busy())
            return;
    }
    ++m_quietChecks;
    if (ActivityIndicator::shared().isShowing()) {
        // Under the overlay nothing takes a tap: one fault, told once.
        fail(Invariant::overlay, QStringLiteral("the progress overlay is up with no request in flight"));
        return;
    }
    if (QWidget *modal = QApplication::activeModalWidget())
        fail(Invariant::touch, QStringLiteral("a modal %1 blocks the app").arg(describe(modal)));
    kit::ViewController *top = topScreen();
    if (!top || !top->isViewLoaded())
        return;
    QWidget *window = m_window->widget();
    QWidget *view = top->view();
    const QRect shown = QRect(view->mapTo(window, QPoint(0, 0)), view->size()).intersected(window->rect());
    if (shown.isEmpty() || !view->isVisibleTo(window))
        return;
    QWidget *hit = window->childAt(shown.center());
    if (hit && hit != view && !view->isAncestorOf(hit)) {
        QStringList chain;
        for (const QWidget *w = hit; w && w != window; w = w->parentWidget())
            chain << describe(w);
        fail(Invariant::touch, QStringLiteral("a tap on the screen lands on %1").arg(chain.join(QStringLiteral(" < "))));
    }
}

void Walk::note(const QString &line, bool always)
{
    if (always || trace())
        std::fprintf(stderr, "%s\n", qPrintable(line));
    keepForCrash(line);
    if (m_keepsTrace)
        m_trace << line;
    m_recent << line;
    if (m_recent.size() > kRecentLines)
        m_recent.removeFirst();
}

void Walk::fail(Invariant kind, const QString &what)
{
    WalkFailure failure{kind, m_seed, m_step, m_action, screenName(), what, {}};
    note(QStringLiteral("walk: ") + failure.text());
    // The first of each kind tells where it broke; the rest follow from it.
    if (m_failedKinds.contains(kind))
        return;
    failure.recent = m_recent;
    m_failedKinds.insert(kind);
    m_failures << failure;
}

QString Walk::summary() const
{
    QStringList moments;
    for (auto it = m_momentsRun.cbegin(); it != m_momentsRun.cend(); ++it)
        moments << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
    return QStringLiteral("seed %1: %2 sign-ins, answers accepted %3, refused %4, 101 %5, dropped %6, never %7 (timed out), "
                          "%8 quiet checks, %9 of %10 screens opened%11, %12 tasks touched, %13 moments (%14), "
                          "%15 lists learned, marked replies: %16 superseded, %17 of an ended session%18")
        .arg(m_seed)
        .arg(m_session)
        .arg(m_answered[int(Answer::accepted)])
        .arg(m_answered[int(Answer::refused)])
        .arg(m_answered[int(Answer::lostSession)])
        .arg(m_answered[int(Answer::transport)])
        .arg(m_timedOut)
        .arg(m_quietChecks)
        .arg(m_scenes.size() - unreached().size())
        .arg(m_scenes.size())
        .arg(m_allOpenedAt ? QStringLiteral(" by step %1").arg(m_allOpenedAt) : QString())
        .arg(m_touched.size())
        .arg(m_moments)
        .arg(moments.join(QStringLiteral(", ")))
        .arg(m_listScenes.size())
        .arg(m_marked[0])
        .arg(m_marked[1])
        .arg(m_unsettled ? QStringLiteral(", the app did not come to rest %1 times: the replay may differ from there").arg(m_unsettled)
                         : QString())
        + QStringLiteral("; ") + endSummary();
}

QStringList Walk::unreached() const
{
    QStringList out;
    for (const QString &scene : m_scenes)
        if (!m_opened.contains(scene))
            out << scene;
    return out;
}

// ---- The end: one sync pass, then memory, store and stand-in compared ----

void Walk::finish()
{
    m_step = 0;
    m_action = QStringLiteral("the end: online, every answer accepted, one sync pass");
    std::snprintf(g_where, sizeof g_where, "seed %u at the end", m_seed);
    m_calm = true;
    kit::Reachability::shared().force(true);
    // The agent leaves every screen first: a question still open on one (the sync's "Try again" or
    // "Continue offline") settles its item as a screen closed under it does.
    backToHome();
    drain();
    check();
    if (!signedIn() && !signIn()) {
        fail(Invariant::sync, QStringLiteral("the demo agent could not sign in for the last sync pass"));
        return;
    }
    m_calm = true;
    for (qint64 job : DatabaseManager::shared().fetchJobIdsToSync())
        m_touched.insert(job);
    // A request sent on a connection the stand-in closed while the walk ran can fail once on the
    // wire, as it can for an agent: what a pass leaves, the next one sends.
    for (int pass = 0; pass < 3; ++pass) {
        const qsizetype tasks = DatabaseManager::shared().fetchJobIdsToSync().size();
        const int pictures = DatabaseManager::shared().countPendingImages();
        if (pass > 0 && tasks == 0 && pictures == 0)
            break;
        note(QStringLiteral("walk: the end's sync pass %1: %2 tasks, %3 pictures to send").arg(pass + 1).arg(tasks).arg(pictures));
        OfflineDataModel::make()->syncUnsyncedTasksFromJobDetail();
        for (int round = 0; round < 60 && OfflineDataModel::isSyncRunning(); ++round)
            advance(1);
        drain();
        DatabaseManager::shared().waitForQueuedWrites();
        if (OfflineDataModel::isSyncRunning()) {
            fail(Invariant::sync, QStringLiteral("the sync pass did not end"));
            break;
        }
    }
    check();
    compareWithPlatform();
    m_calm = false;
}

} // namespace drovel::test
