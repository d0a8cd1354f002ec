#pragma once
#include "PlatformSim.h"
#include "SimReplyMark.h"

#include "entry/DrovelInitiate.h"

#include "kit/ui/ViewController.h"
#include "model/DetailSection.h"

#include <QGeoCoordinate>
#include <QJsonObject>
#include <QMap>
#include <QPointF>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>
#include <random>

class QAbstractButton;
class QDateTimeEdit;
namespace kit {
class PickerView;
}

namespace drovel {
class DetailController;
class DetailHeaderView;
class HomeBaseController;
class ProviderDelegate;
class TasksAssignedToDate;
} // namespace drovel

namespace drovel::test {

// What must hold after every step of the walk, by the name that DROVEL_WALK_REPORT_ONLY lists.
enum class Invariant {
    overlay,      // the progress overlay is down once nothing is in flight and the timers have run
    touch,        // the top screen takes a tap then
    sessionEnd,   // a 101 has ended the session by the time its answer has been taken
    endedSession, // nothing of the session is filled again once it has ended: no reply of it shows, no store row changes
    reach,        // every registered screen was opened
    sync,         // after the last sync pass, memory, store and stand-in agree on each touched task
    ownTask,      // what a task holds in memory was answered for that task (its invoice names it)
    keptOffline,  // a signature saved offline is in the store, for the next sync, by the end of the turn that saved it
    history,      // a status change the platform took leaves its line in the task's history
    latestAsk,    // a list asked for twice shows the later ask's reply: nothing of the earlier shows or is stored
    rideOver,     // a finished ride the platform has no invoice for leaves taxi mode, its screen closed or not
};
QString invariantName(Invariant kind);
// How the walk names an answer of its kinds.
QString answerName(int answer);
// The paths of the catalogue whose reply fills a list, each asked with its list's ticket: a screen
// that asks one as it opens is asked twice by the list moment.
const QSet<QString> &listPaths();
// Enabled, shown and of some size, with its centre inside the window: a finger put there lands
// on it, or on what lies under it where a tap passes through it.
bool inView(const QWidget *w, const QWidget *window);
// A control of its own, which a road may scroll up to first: enabled, shown, of some size, and
// not one a tap passes through.
bool tappable(const QWidget *w, const QWidget *window);
// A control of its own, in view now.
bool reachable(const QWidget *w, const QWidget *window);

// One broken rule: where the walk was when it broke.
struct WalkFailure {
    Invariant kind;
    quint32 seed = 0;
    int step = 0;
    QString action;
    QString screen;
    QString what;
    QStringList recent; // the last lines of the trace up to it
    QString text() const;
    // The line, then the trace's last lines: enough to judge it without a rerun.
    QString report() const;
};

// The device's file chooser, for the walks that hold one: the agent picks the one document it holds.
struct DocumentOnDevice {
    QTemporaryDir folder;
    QString path;
    DocumentOnDevice();
    ~DocumentOnDevice();
    DocumentOnDevice(const DocumentOnDevice &) = delete;
    DocumentOnDevice &operator=(const DocumentOnDevice &) = delete;
};

// A seeded random walk over the app as an agent would use it, against the stand-in on loopback and
// on the manual clock. Every request is held by the stand-in and let go by the walk, in a sorted
// order, after a random time on the clock, as accepted, refused, 101, a dropped connection or never
// (the client's time-out); so a seed replays the same walk.
class Walk {
public:
    Walk(sim::PlatformSim &sim, quint32 seed);
    ~Walk();

    // Shows the sign-in screen in a new window and signs the demo agent in, every answer accepted.
    bool start();
    // Runs the steps, checking after each.
    void run(int steps);
    // Every registered screen swept in turn, each again while it offers a control never tapped
    // (at most `passes` times), checking after each.
    void sweepEvery(int passes);
    // The roads toward the paths not sent yet, taken in turn until none is left (at most `rounds`),
    // then every registered screen opened and every moment dealt once, checking after each.
    void takeEveryRoad(int rounds);
    // Each request answered with the first outcome its path has not met (accepted last), then
    // accepted: the task's or the account's roads toward the paths that have not met every outcome
    // (at most `rounds`), or every registered screen opened again while what it asks meets a new one.
    // The account's roads apart: the demo agent's own, and those that sign it out or another agent in.
    enum class Reach { taskRoads, accountRoads, otherAgentRoads, screens };
    void dealEveryOutcome(Reach reach, int rounds);
    // Everything answered, online, signed in; one sync pass; then the touched tasks compared.
    void finish();

    const QList<WalkFailure> &failures() const { return m_failures; }
    // Registered screens the walk never opened.
    QStringList unreached() const;
    // What the walk did: answers of each kind, quiet moments checked, screens opened.
    QString summary() const;
    // Request paths sent and outcomes met per kind of path, gestures made, controls tapped.
    QString reachSummary() const;
    // The controls tapped, sorted (listed in the figures when the trace is on).
    QStringList tappedList() const;
    // The controls offered and never tapped, sorted (listed beside them).
    QStringList untappedList() const;

private:
    // How the stand-in answers a held request. Past `never` come the broken answers: a 5xx page,
    // a page of HTML, broken JSON, a body cut short or its gzip stream cut, and the statuses the
    // reply readers know besides 200 and 101.
    enum class Answer {
        accepted, refused, lostSession, transport, never,
        serverError, htmlPage, brokenJson, shortBody, gzipCut, accepted210, refused201, status999,
    };
    static constexpr int kAnswerKinds = int(Answer::status999) + 1;
    struct Pending {
        quint64 id = 0;  // the stand-in's, in the order the requests reached it
        int number = 0;  // the walk's, in the order it took them in (the same in every run)
        QString path;
        QByteArray order; // path and body: the release order among requests due together
        Answer answer = Answer::accepted;
        // Dealt by path, until the app has it or gave up: an answer another one took the place of
        // is dealt again.
        std::optional<Answer> dealt;
        qint64 dueMs = 0;
        int session = 0;  // the sign-in it was sent under (0: none)
        bool hasToken = false;
        bool fromPass = false;   // sent by a sync pass, which settles its replies whatever the session
        bool superseded = false; // a later ask of its list was answered first: its reply comes marked
        QSet<qint64> jobIds;
        QString tableEdit; // the edits of this table's whole body it sends, "job\nlabel"
    };

    // The actions.
    void tap();
    void type();
    // Gestures beside the tap: a scroll, a pull, a long press, a swipe, a pan, the keyboard's
    // return key, a picker's row; of those the screen offers, one made least so far (with
    // `onlyNew`, one never made yet, else nothing). Whether one was made.
    bool gesture(bool onlyNew = false);
    // A list scrolled as a finger flicks it, below the fold or to its end (where a next page loads).
    bool scrollSomewhere();
    // The first list in view that can go on, a page down; false when every one is at its end.
    bool pageOn();
    // Every empty text input of the screen filled as its kind asks, before a control is tapped; a
    // filled one tapped once a walk (a date's opens its picker).
    void fillForm();
    // The date sheet an input opened: its wheels picked and its "Done"; false when none opened.
    bool pickOnSheet();
    QSet<QString> m_inputsTapped;
    // One screen opened (one not opened yet, else the one swept least), its form filled, and the
    // controls on it never tapped yet tapped in turn while it stays: its buttons from the bottom
    // (where a form's submit is), then its rows.
    void sweep();
    void sweepScene(const QString &scene);
    // One step of the sweep or the roads (`kind` names it in the trace): signed in again if an
    // earlier step ended the session, then act, then the clock on and every check.
    void checkedStep(const char *kind, const std::function<void()> &act);
    // Whether a screen swept before offered a control never tapped since (with `rows`, a list's
    // row counts as one).
    bool offersUntapped(const QString &scene, bool rows) const;
    // The same by the name a screen's controls carry.
    bool offersUntappedAs(const QString &name, bool rows) const;
    // Whether the control's last tap showed controls not tapped since; whether any control of the
    // screen swept under that name does.
    bool leadsToUntapped(const QString &key) const;
    bool leadsOnAs(const QString &name) const;
    // The screen shown, its form filled and its controls never tapped tapped in turn while it stays
    // (following a screen one opens over it); what was tapped. `sweptAs` names the screen whose
    // controls, gone from view, a control tapped again may bring back.
    QStringList tapThrough(QPointer<kit::ViewController> screen, const QString &sweptAs);
    // Every task of the day's list opened and its detail swept, each while it offers a button never
    // tapped (at most `passes` times): each task's template shows its own sections, status buttons
    // and pads.
    void sweepEveryTask(int passes);
    // A row of a picker picked as a finger picks it; a date picker's field stepped on.
    QString pickRow(kit::PickerView *picker);
    QString stepDate(QDateTimeEdit *edit);
    // Every picker shown picked in; how many.
    int pickAll();
    QString controlKey(const QWidget *w) const;
    // The signature pad the screen shows, while clear, worked through its controls; what was done
    // (empty when no pad is open).
    QString workShownPad();
    // The screen each swept scene showed, by the name its controls carry.
    QMap<QString, QString> m_sweptAs;
    // What the host does to the app: pushes, coming back to the front, its own duty switch and
    // status change.
    void hostEntry();
    // The widget the agent works in: the top screen's view, or the task sheet open over the home.
    QWidget *workRoot() const;
    // A held request answered with one of the broken answers; false when it was not delivered.
    bool answerBroken(const Pending &p);
    // The face check's and the tiles' answers, in turn accepted and failed; the bucket's held.
    void chooseBesideAnswers();
    // While set, every upload is accepted: a road that must get past its uploads to reach what follows.
    void acceptUploads(bool accepted);
    // Moments beside the platform: pictures added one after another (the bucket's answers in
    // turn), and the face check before duty on its two roads.
    bool picturesOneAfterAnother();
    bool faceCheckBeforeDuty();
    // The device lets the app locate the agent and has a camera whose picture the agent takes.
    void allowDevice();
    // A path without the random part a file's name in the bucket carries: the same in every run.
    static QString stablePath(const QString &path);
    static sim::SimReply withStatus(const sim::SimReply &reply, int status);
    // The answer a request taken in gets, drawn from the walk's generator.
    Answer drawAnswer(const Pending &p);
    // A control offered on the screen and one of them tapped, for the figures.
    void noteOffered(const QList<QWidget *> &targets, const QWidget *tapped);
    // The keys of the buttons among them.
    QStringList buttonKeys(const QList<QWidget *> &targets) const;

    void back();
    void open();
    // The home's own road to a task: its detail, or the ride's screen.
    bool openTaskFromHome();
    // Opens one of the list's tasks the agent would pick for the work at hand; false when none fits.
    bool openListedTask(const std::function<bool(const TasksAssignedToDate &)> &fits);
    bool openListedTaskOnline(const std::function<bool(const TasksAssignedToDate &)> &fits);
    void openListed(HomeBaseController *home, int section, int row);
    // Whatever is open over the home closes, as the agent goes back to the list.
    void closeOverHome(HomeBaseController *home);
    HomeBaseController *homeScreen() const;
    DetailController *detailShown() const;

    // Moments: short sequences an agent does with its own timing, which single random steps almost
    // never line up. Each is false when its start is not there (no such task, offline).
    bool moment();
    bool statusThenLeave();
    // The open detail's task and its header of one section, when that header has an add button.
    struct ShownSection {
        DetailController *detail = nullptr;
        std::shared_ptr<TasksAssignedToDate> task;
        qint64 job = 0;
        DetailHeaderView *header = nullptr;
    };
    std::optional<ShownSection> shownSection(DETAIL_SECTION kind) const;
    bool signatureOfflineThenClose();
    bool rideClosedDuringFlushRetry();
    bool rideFinishedThenClosed();
    bool invoiceThenAnotherTask();
    bool offersAskedTwice();
    // One of the screens that fills a list opened, closed and opened again; the second ask answered
    // first, the first after it, marked; then the screen opened once more to show what the list holds.
    bool listAskedTwice();
    // One screen's round of it; what came of it.
    QString askTwice(const QString &scene);
    // At a session's edges: a screen's asks sent with no session, answered after the next sign-in;
    // work done on a task after the session ended.
    bool askedSignedOutAnsweredSignedIn();
    bool workAfterSessionEnd();
    void endSessionSomehow();
    // seed-table moments: roads a seed meets too seldom to judge, each lined up whole whenever it
    // runs. A screen's asks with no session answered while there is still none; a screen's asks
    // held while the host starts the framework again, answered after its sign-in; a signature sent
    // online as the session ends with its answer; a task moved on online with its detail left, then
    // offline, its two copies compared after each.
    bool askedAndAnsweredSignedOut();
    bool askedAcrossRelaunch();
    bool signatureAnsweredAsSessionEnds();
    bool statusCopiesAgree();
    // Two roads of one moment, in turn.
    bool inTurn(bool (Walk::*firstRoad)(), bool (Walk::*secondRoad)());
    // The deck's cards: the first two in turn, and the last two (the session ends in the second).
    bool asksAcrossSessionEdges();
    bool taskWorkJudgedWhole();
    // One of the screens seen asking a list as they open, drawn; empty when none was seen.
    QString listSceneToAsk();
    // The screen presented over the top one, and what it asked as it opened held (answered never)
    // as this session's asks, in the order taken in.
    QList<quint64> holdAsksOf(const QString &scene);
    // The open detail's task moved on by its control (the slider, else the status button): what
    // was done, empty when it has none.
    QString moveOn(DetailController *detail);
    // The detail a task opened from the list shows, waited for a few seconds on the clock.
    DetailController *awaitDetail();
    // What differs between a copy of the task the app holds and the store's, after a change that
    // adds a line to its history (which held `historyBefore` lines); empty when they agree.
    static QString copiesDiffer(qint64 job, const std::shared_ptr<TasksAssignedToDate> &copy, qsizetype historyBefore);
    // Roads that wait and resume: a status tapped while a sync pass runs, the session ended before
    // the pass ends; the access token's refresh on its way as another reply's 101 ends the session.
    bool statusWhilePassThenEnd();
    bool refreshAcrossEnd();
    // Whose work it is and what the list shows of it: work kept offline, then another agent signs
    // in; a task with unsent work while the day's list is asked again; an offer taken, then the day
    // asked again.
    bool otherAgentAfterKeptWork();
    bool listBesideUnsentWork();
    bool offerTakenThenDayAgain();
    // One of the list's tasks that fits opened, its detail waited for on the clock where it has not
    // come in yet; false when none fits.
    bool openListedAndWait(const std::function<bool(const TasksAssignedToDate &)> &fits);
    // The sign-in screen's road with another agent's credentials.
    bool signInAs(const QString &login, const QString &password);
    // The same, and what its own screens asked before it counted as done is of the new session.
    bool signInTakingItsAsks(const QString &login, const QString &password);
    // The job ids the offers list holds now.
    static QSet<qint64> offeredJobs();
    // The open detail's task changed with the network gone, as the agent keeps it offline (its
    // status moved on, or one of its notes deleted where `note`); what was done.
    // The control that changes the open task offline: a note's delete (with `note`, where a note
    // has one), else the status; what tapping it does, in `what`.
    QAbstractButton *offlineChangeControl(DetailController *detail, bool note, QString *what) const;
    QString keepOffline(DetailController *detail, bool note);
    // The latest unsent copy's status of each task the store's file holds work for, read on a
    // connection of the walk's own; with `all`, every task the file holds a copy of.
    QMap<qint64, qint64> storedStatuses(bool all) const;
    // The home's list asked again on one of the roads that fill it (the agent's pull, a push, the
    // host bringing the app to the front): the road taken.
    QString askDayAgain(HomeBaseController *home, int road);
    // The home back on top, whatever was over it.
    HomeBaseController *backToHome();
    // A step toward a request path the walk has not sent yet: its screen opened and the control that
    // sends it used; false when none is left to reach. The task's paths, then the account's.
    bool reachUnsentPath();
    void roadsInTurn(int rounds);
    // Every registered screen opened, again (up to `times`) while what it asks is dealt a new outcome.
    void openEveryScreen(int times);
    bool reachUnsentTaskPath();
    bool reachUnsentAccountPath();
    // Task paths: each road opens where its control is and uses it; false when its start is not there.
    struct TaskRoad {
        QString path;
        bool (Walk::*reach)();
        bool asTasksAgent = false; // its start is in the tasks agent's day or rights
    };
    static const QList<TaskRoad> &taskRoads();
    bool openDetailOnline(const std::function<bool(const TasksAssignedToDate &)> &fits);
    // Whether it was tapped: a control the list made anew as it scrolled is gone.
    bool tapShown(QWidget *w);
    // The open detail's section scrolled to the top of its list, its header found again.
    std::optional<ShownSection> scrolledSection(DETAIL_SECTION kind);
    bool answerAlert(const QString &text);
    bool chooseDetailMenu(int item); // an EditType
    bool reachFieldValue();
    bool reachOfflineSync();
    bool reachTaskPdf();
    bool reachImageDelete();
    bool reachSignatureOnline();
    bool reachTaskOtp();
    bool reachOfferDecline();
    // One road taken: what was done, toward its path (nothing where its start is not there).
    std::optional<QString> takeRoad(const TaskRoad &road);
    // The demo agent logs out, the tasks agent signs in and takes its own roads, then the others,
    // logs out, and the demo agent signs in again; what each road did.
    QStringList asTasksAgent(const QList<TaskRoad> &roads);
    bool reachTableRowStatus();
    bool reachTaskEdit();
    bool reachMenuStatus();
    bool reachRelatedTasks();
    bool reachMaskedCall();
    bool reachScanToAssign();
    // A task created from the menu's form; the customer's video call, hung up as it rings; a ride
    // pushed to the agent and accepted on its card.
    bool reachCreatedTasks();
    bool reachVideoCall();
    bool reachRideFromPush();
    // The home back on top, its list pulled (every answer accepted) where it shows no task: the day's
    // ask was refused or lost.
    void pullEmptyDay();

    // account paths: the roads to them, each driven as the agent would, then answered as the walk answers.
    struct AccountRoad;
    const QList<AccountRoad> &accountRoads();
    // The paths taken in so far, answered or still held.
    QSet<QString> pathsTakenIn() const;
    // A shown control of the top screen whose text reads one of `labels` tapped; false when none is shown.
    bool pressLabelled(const QStringList &labels);
    // The walk's own answering, on the clock, until no request to one of `paths` is held (or `seconds`).
    void answerWhileHeld(const QStringList &paths, double seconds);
    // The screen opened for a road, the network on and the agent signed in.
    kit::ViewController *openForRoad(const QString &scene, bool push);
    // The roads themselves.
    bool clearNotificationsRoad();
    bool editProfileRoad();
    bool stripeRoad();
    // `act` done with the platform taking every request to `paths` as it is sent, and those its
    // answers send, until none comes for a while on the clock; what `act` said.
    bool takingAnswers(const QStringList &paths, const std::function<bool()> &act);
    // The home's menu row opened, its screen's asks to `paths` taken; the screen it shows, null when
    // the home is not there or the row opened nothing.
    kit::ViewController *openMenuRowForRoad(int row, const QString &what, const QStringList &paths);
    // The payout account's form as the menu's bank row opens it (through the transfers' history once
    // the account is verified), its fetch taken; null when it does not open.
    kit::ViewController *openPayoutAccount();
    // The form's rows typed in as their titles ask, the date of birth picked, the document a section
    // asks for added from the photos, a new account's terms ticked.
    void fillPayoutAccount(kit::ViewController *form);
    bool paytmRoad();
    bool earningsRoad();
    bool scheduleRoad();
    // Roads between the agent and a task's customer: a completed task's rating, asked by a fleet
    // that asks it (another agent's); a call the customer places, which the host reports and the
    // agent answers on the phone's call screen.
    bool ratingRoad();
    bool incomingCallRoad();
    // The host's side of the phone's call screen, made on the first call of the walk.
    std::shared_ptr<ProviderDelegate> m_callHost;
    int m_calls = 0;
    bool settingsRoad();
    bool menuRoad();
    bool travelSummaryRoad();
    bool dutyAcceptedRoad();
    bool logOutRoad();
    bool relaunchRoad();
    bool forgotPasswordRoad();
    bool signUpRoad();
    // The sign-up's end: the template on top filled, its document and photo given, and sent; the
    // background check's pages passed, from the requests since `mark` on; the office's decision
    // taken in by the verification screen's Refresh and acknowledged. Each false where its screen
    // is not there or did not go on.
    bool signUpTemplate();
    bool signUpCheckr(quint64 mark);
    bool signUpDecided();
    // A shown control tapped, and what it asked accepted; false when it is not there to tap.
    bool tapForRoad(QWidget *w);
    // Signed out on the sign-in screen, as the agent leaves the session; null when it is not shown.
    kit::ViewController *signedOutAtSignIn();
    int m_signUps = 0; // the login ids the sign-up road has typed
    bool m_scheduleReset = false; // the schedule road has once reset a day's changes
    bool m_reasonDiscarded = false; // the rights road has once dropped the reason it was asked
    bool m_payoutHistorySeen = false; // the bank road has once looked at an unverified account's transfers
    // Dealing by path: whether a road has had `tries` tries since its paths were last dealt an outcome
    // not dealt before.
    bool leftUndealt(const QString &road, const QStringList &paths, int tries);
    QMap<QString, int> m_roadTries; // each road's tries in this walk (dealing, since its paths were last dealt a new outcome)
    QMap<QString, qsizetype> m_roadDealt; // dealing, the outcomes its paths had been dealt at that time
    // Each request answered with the first outcome its path has not been dealt yet, then accepted.
    bool m_dealByPath = false;
    QMap<QString, QSet<int>> m_dealtByPath;
    // The task roads left undealt, each told once in the trace.
    QSet<QString> m_roadsLeft;
    QSet<QString> m_pathsWithToken; // paths some request carried the session's token on
    // The outcomes a reply on the path can have: a 101 needs the token, 210 a reader that knows it.
    QList<int> outcomesFor(const QString &path) const;
    bool dealtEveryOutcome(const QString &path) const;
    bool dealsByPath(const QString &path) const;
    // What a road's own request is answered with: accepted, or dealing by path, what it was dealt.
    Answer roadAnswer(const Pending &p) const;
    bool m_accountRoadsNext = false; // the kind of road the next step toward unsent paths takes first
    std::optional<bool> m_onlyAccountRoads; // a kind of road taken alone
    std::optional<bool> m_asAnother; // the account's roads taken alone: the other agents' or the demo agent's
    // The list picker on top (a search sheet of choices): its search erased, a row chosen; false
    // when none is shown.
    bool chooseListed();
    // The page's form filled, each list picker it opens answered with a row, until none opens.
    void fillPage();
    // The form filled page by page down to its end.
    void fillEveryPage();
    // The held requests to `paths` the platform takes now, as a road's earlier steps need them.
    void acceptHeld(const QStringList &paths);
    // The same for every request taken in since `mark`: the screen's opening asks.
    void acceptSince(quint64 mark);
    // The demo agent's details: sign-up details of an agent who signed up, which the demo never did.
    bool signupDetailsRoad();
    // The same agent's settings, which offer a right to exercise.
    bool rightsRoad();
    // The screen presented over the top one, on one of the day's tasks where it is about a task.
    kit::ViewController *presentScene(const QString &scene, bool push);
    // The requests to a list path taken in since `mark`, in the order they were taken in.
    QList<quint64> listAsksSince(quint64 mark);
    // The list paths the screen just opened asked since `mark`, kept for the moments that ask them
    // twice (unless the window's root has changed under it).
    void learnListsSince(const QString &scene, quint64 mark, const QPointer<kit::ViewController> &root);
    // A finger pressed on `w`, moved by `by` and lifted.
    void drag(QWidget *w, QPointF from, QPointF by);
    // The agent's fix at a place, or a drive there that the tracker queues.
    void standAt(const QGeoCoordinate &place);
    void driveTo(const QGeoCoordinate &place);
    static QGeoCoordinate placeOf(const TasksAssignedToDate &task, bool pickup);
    // The first request to `path` the stand-in took since `mark` (the last id seen then).
    Pending *sentSince(quint64 mark, const QString &path);
    quint64 lastSeen() const;
    // The same, waited for up to `seconds` on the clock, a location flush before it answered.
    Pending *awaitSent(quint64 mark, const QString &path, double seconds);
    // The stand-in answers this request so, after `seconds`.
    void answerIn(Pending *p, Answer answer, double seconds);
    // Its dealt answer, unless met since, goes back to be dealt to a later request of its path.
    void undeal(Pending &p);
    // Back, within a moment: its action tells both.
    void goBack();
    // The location uploads in flight answered now.
    void landUploads();
    void checkOwnTasks();
    // No value of a superseded or an ended session's reply shows in a widget or is in the store's file.
    void checkMarks();
    // Every row of every table of the store's file, read on a connection of its own.
    QMap<QString, QList<QByteArray>> storeRows() const;
    // The store's file as one read of it finds it, on a connection of its own once the queued
    // writes are in: each table of its schema with its columns and rows, each cell as its bytes.
    // The rows above and the end check both read the file through it.
    struct StoreFile {
        struct Table {
            QStringList columns;
            QList<QList<QByteArray>> rows;
            // The row's cell under `column` (empty when the table has no such column).
            QByteArray cell(const QList<QByteArray> &row, const QString &column) const;
        };
        QMap<QString, Table> tables;
    };
    static StoreFile readStoreFile();
    // Once the session has ended, the store's rows stay as they were at its end.
    void checkStoreSinceEnd();

    void toggleNetwork();
    void wait(double seconds);
    void logOut();
    // The platform ends the session (as its 101 does) just as an answer of that session has been
    // read and waits for the main thread.
    void endSessionAsReplyLands();
    // The same, as the answer to this request (or its dropped connection, when lost) is read: the
    // reply given, else the platform's own, marked.
    void endSessionAs(const Pending &p, bool lost, const std::optional<sim::SimReply> &reply = std::nullopt);
    bool signIn();

    // Nothing moves but what the walk holds: every request that went out is held by the stand-in and
    // none is on its way out, no answer is being read, no work is queued or running anywhere but
    // blocked on a held request. Without `mainToo`, what waits for the main loop is left out.
    bool resting(bool mainToo) const;
    // Runs the app until it rests, twice in a row with a turn of its loop between.
    void settle();
    // Since it last came to rest, the app has handed nothing over, sent nothing and read nothing.
    bool startedNothing() const;
    // Told when the app did not come to rest in time: what still moved.
    void unsettled(const QString &what);
    // Takes in the requests the stand-in holds, then lets go, one at a time, those due.
    void pump();
    void adopt();
    bool releaseOne(bool all);
    // Every held request answered as its route would, the clock moved past the time-outs.
    void drain();
    void advance(double seconds);

    void check();
    void fail(Invariant kind, const QString &what);
    // A line of the trace: printed with DROVEL_WALK_TRACE (or always), and kept for a failure's report.
    void note(const QString &line, bool always = false);
    bool signedIn() const;
    kit::ViewController *topScreen() const;
    QString screenName() const;
    QList<QWidget *> tapTargets() const;
    void noteJobs(const QJsonObject &parameters, QSet<qint64> &into) const;
    void watchSession();
    void checkPassEndedSession();
    // Every task the app holds, in memory and in each copy of the store, with the platform's; every
    // store table judged for work left unsent.
    void compareWithPlatform();
    // What the end check compared.
    QString endSummary() const;
    int m_endJudged[3] = {}; // tasks, stored copies, store tables

    sim::PlatformSim &m_sim;
    quint32 m_seed;
    std::mt19937 m_rng;
    std::unique_ptr<kit::Window> m_window;
    DrovelInitiate m_host;
    QMap<quint64, Pending> m_pending;
    QSet<quint64> m_seen;
    bool m_calm = false; // every answer accepted at once (sign-in, the end)
    int m_session = 0;
    // A 101 heard by a sync pass: the pass ends that session once it has ended itself.
    std::optional<std::pair<QString, int>> m_lostInPass;
    int m_step = 0;
    int m_takenIn = 0;
    qsizetype m_outAtRest = 0; // requests out when the app last came to rest
    QString m_action;
    qint64 m_quietSinceMs = -1;
    QSet<QString> m_opened;
    QStringList m_scenes; // "storyboard/identifier", sorted
    QSet<qint64> m_touched;
    // Tables whose edited body was sent and not taken: the edits stay in memory, unsent, as the
    // table's screen leaves them ("job\nlabel").
    QSet<QString> m_tableEditsNotTaken;
    QSet<qint64> m_knownJobs;
    QSet<qint64> m_storedAtEnd; // the tasks the store held when the session ended
    bool m_ended = false;
    int m_answered[kAnswerKinds] = {};
    // What the wider walk reached: outcomes met per path, gestures made, controls offered and tapped.
    QMap<QString, QSet<int>> m_outcomes;
    QMap<QString, int> m_gestures;
    QSet<QString> m_offered;
    QSet<QString> m_tappedControls;
    QSet<QString> m_keptScreen; // controls whose tap left their screen on top
    QMap<QString, QStringList> m_ledTo; // the buttons a control's tap showed next (a screen's, an alert's)
    QMap<QString, int> m_swept;
    QMap<QString, int> m_hostEntries;
    // The answer the next sign-in's request gets (else it is accepted).
    std::optional<Answer> m_signInAnswer;
    // The face check's and the tiles' answers, chosen on the stand-in's thread as they come.
    struct BesideAnswers;
    std::shared_ptr<BesideAnswers> m_beside;
    int m_timedOut = 0;
    int m_quietChecks = 0;
    int m_moments = 0;
    // The moments' kinds are dealt from a shuffled deck, so a walk of the CI's length meets each.
    QList<int> m_momentDeck;
    QMap<int, int> m_momentRedealt; // times each kind's card went back under the deck
    int m_statusMoments = 0;
    QMap<QString, int> m_momentsRun; // of each kind, by its name
    QMap<QString, QSet<QString>> m_listScenes; // screens seen asking a list path at their opening, and the paths
    QMap<QString, int> m_askedTwice;            // times each was asked twice
    QSet<QString> m_openedOnline;               // screens opened while signed in and online
    int m_marked[2] = {};     // replies answered marked: superseded, of an ended session
    // The store's rows when the session ended (taken once it had come to rest), and whether taken.
    QMap<QString, QList<QByteArray>> m_storeAtEnd;
    bool m_storeTaken = false;
    bool m_storeAhead = false; // taken by the walk just before it ended the session
    // The store's rows taken as the walk is about to end the session.
    void takeStoreAhead();
    // The store's file as last read, and what said it was unchanged (its files' sizes and times).
    mutable QMap<QString, QList<QByteArray>> m_storeRead;
    mutable QStringList m_storeSignature;
    int m_allOpenedAt = 0;    // the step by which every screen had been opened
    QSet<QString> m_claimed; // paths whose requests the moment under way answers itself
    QSet<QString> m_roadAccepts; // paths the road under way needs accepted: taken in accepted, not drawn
    QSet<Invariant> m_failedKinds;
    QList<WalkFailure> m_failures;
    QStringList m_recent;
    const bool m_keepsTrace = qEnvironmentVariableIsSet("DROVEL_WALK_TRACE_FILE"); // every line, written at the end
    QStringList m_trace;
    int m_unsettled = 0; // times the app did not come to rest: the replay may differ from there
};

} // namespace drovel::test
