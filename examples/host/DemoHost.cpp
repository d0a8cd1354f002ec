/*
 * Runs the framework in a window of its own, either by hand from a small panel of buttons or by
 * driving itself: drive() signs in, then tour() walks a list of screens and has a picture saved of
 * each. The walk lives on the event loop: waitFor() polls a condition with a single shared timer,
 * and the callback of one step starts the next. A wait that runs out or a picture that cannot be
 * saved is noted in m_failures and the walk goes on, so the verdict comes at the end. start() goes
 * first, because it puts up the sign-in screen that drive() waits for when no session is stored.
 */
#include "DemoHost.h"

#include <QTimer>

#include "attachments/ImageCaptionViewController.h"
#include "attachments/ImagesPreview.h"
#include "attachments/SignatureView.h"
#include "create/AddDeliveryPoint.h"
#include "create/CreateNewOrder.h"
#include "widgets/ChangeStatusViewController.h"
#include "detail/DetailController.h"
#include "taxi/TaxiController.h"

#include "kit/core/UserDefaults.h"
#include "detail/DetailModel.h"
#include "widgets/InvoiceModel.h"
#include "detail/JobDetailView.h"
#include "widgets/TaskEditDropDownViewController.h"
#include "availability/AvailabilityController.h"
#include "availability/EditScheduleController.h"
#include "availability/ScheduleEditorViews.h"
#include "widgets/CellButton.h"
#include "earnings/CompletedTaskEarningController.h"
#include "earnings/EarningController.h"
#include "earnings/IncentivesViewC.h"
#include "wallet/PaymentTypeViewController.h"
#include "model/FORMULA_FIELDS.h"
#include "entry/SigninViewController.h"
#include "fields/TaskTableController.h"
#include "home/HomeBaseController.h"
#include "widgets/JobListTable.h"
#include "lists/FilterViewController.h"
#include "lists/NewTasksController.h"
#include "net/NetworkingHelper.h"
#include "notify/MurmoManager.h"
#include "notify/OpenTokViewController.h"
#include "notify/PushBanner.h"
#include "model/CustomFields.h"
#include "model/TasksAssignedToDate.h"
#include "util/ImageCache.h"
#include "state/Singleton.h"

#include "kit/ui/Application.h"
#include "kit/chat/ChatKit.h"
#include "kit/core/Clock.h"
#include "kit/core/Device.h"
#include "kit/core/Dispatch.h"
#include "kit/map/MapTileStore.h"
#include "kit/map/MapView.h"
#include "kit/ui/Screenshot.h"
#include "kit/ui/Storyboard.h"

#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>

using drovel::Singleton;

namespace {
// A task update as the platform would push it.
const QJsonObject kSamplePush{{"flag", 2},
                              {"job_id", 101},
                              {"job_type", 1},
                              {"end_time", "2026-12-13 17:30:00"},
                              {"message", "Task 101 was updated by the dispatcher"},
                              {"aps", QJsonObject{{"alert", "Task 101 was updated by the dispatcher"}}}};

// The flush after each line keeps the progress visible at once when the output goes to a pipe or a
// log file, where stdout would otherwise hold it back in its buffer.
void say(const QString &line)
{
    std::printf("demo: %s\n", qPrintable(line));
    std::fflush(stdout);
}

// An access token held by the Singleton is what counts as being signed in. start() uses this to
// choose between resuming and asking, and drive() polls it after pressing the sign-in button.
bool signedIn()
{
    return !Singleton::shared().getAccessToken().isEmpty();
}

// The screens with a map on them. A map without its tiles is one flat colour: its picture must hold
// the stand-in's drawn land and water.
const QStringList kMapScreens{QStringLiteral("home-map"), QStringLiteral("home-travel-summary"),
                              QStringLiteral("task-detail-map"), QStringLiteral("taxi-ride"),
                              QStringLiteral("taxi-ride-started")};

// A share from 0 to 1 of the sampled pixels of the whole window, not just of the map's own area.
// Land at 0.4% and water at 0.7% add up to 1.1% and pass; 0.6% and 0.3% do not.
constexpr double kMinimumShare = 0.01;

// The share of the picture in the stand-in's land and in its water (its tiles' two colours).
struct LandAndWater {
    // Fractions from 0 to 1; shoot() multiplies them by 100 for its message and compares their sum
    // with kMinimumShare as they are.
    double land = 0, water = 0;
};

// The stand-in's drawn world, unless the caller named a tile server of its own.
bool drawsStandInTiles()
{
    // The unset variable has to be ruled out first: any address template starts with an empty
    // string, so without that test the map check would also run against tiles whose colours are
    // not known here.
    const QString standIn = qEnvironmentVariable("DROVEL_LOOPBACK_SERVER");
    return !standIn.isEmpty() && kit::MapTileStore::shared().addressTemplate().startsWith(standIn);
}

// The stand-in's land and water as the map on screen draws them: its style recolours the tiles.
LandAndWater landAndWaterIn(const QImage &shot, const kit::MapView *map)
{
    // The two colours as the tiles have them. The picture shows them after the map's style has
    // been applied, so the same style is applied to the colours looked for; with no map, or a map
    // without a style, they are compared unchanged.
    QRgb landColor = qRgb(239, 233, 220);
    QRgb waterColor = qRgb(170, 211, 223);
    if (map && map->mapStyle()) {
        landColor = map->mapStyle()->apply(landColor);
        waterColor = map->mapStyle()->apply(waterColor);
    }
    // Each channel may be off by up to 3, which absorbs small rounding differences. Against the
    // unstyled land colour (239, 233, 220), a pixel of (242, 230, 221) counts and one of (243,
    // 233, 220) does not.
    const auto near = [](QRgb pixel, QRgb color) {
        return std::abs(qRed(pixel) - qRed(color)) <= 3 && std::abs(qGreen(pixel) - qGreen(color)) <= 3
               && std::abs(qBlue(pixel) - qBlue(color)) <= 3;
    };
    // With 32 bits to a pixel a row can be read directly as QRgb values, whatever format the
    // screenshot came in.
    const QImage image = shot.convertToFormat(QImage::Format_RGB32);
    qint64 land = 0, water = 0, all = 0;
    // Every second pixel of every second row is looked at, a quarter of the picture: 400 by 800
    // pixels give 200 * 400 = 80,000 samples. The total is counted along with x in the inner loop,
    // so odd sizes need no separate sum.
    for (int y = 0; y < image.height(); y += 2) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); x += 2, ++all) {
            land += near(row[x], landColor) ? 1 : 0;
            water += near(row[x], waterColor) ? 1 : 0;
        }
    }
    // An empty picture has no samples, and dividing by their number would not give a usable share.
    // Zero shares are returned instead, which shoot() then treats as a map without its tiles.
    return all ? LandAndWater{double(land) / double(all), double(water) / double(all)} : LandAndWater{};
}

// The map in view, if any.
const kit::MapView *visibleMap(QWidget *root)
{
    // The search goes through the whole widget tree below root, and hidden maps are passed over
    // because screens underneath may still have one. With several visible maps the first one found
    // is used.
    for (const kit::MapView *map : root->findChildren<kit::MapView *>())
        if (map->isVisible())
            return map;
    return nullptr;
}
} // namespace

DemoHost::DemoHost(Settings settings, QObject *parent)
    : QObject(parent), m_settings(std::move(settings)), m_window(std::make_unique<kit::Window>())
{
    // The Singleton gets a plain pointer. Ownership stays with m_window, so the window lives as
    // long as this host does.
    Singleton::shared().appWindow = m_window.get();
}

DemoHost::~DemoHost() = default;

void DemoHost::start()
{
    // The order matters: the launch set-up runs before signedIn() asks for the token, and the
    // window is up with a bare controller before the framework is told that the application is
    // active. showSignIn() later puts its own navigation controller in place of the bare one.
    Singleton::shared().setUpOnLaunch();
    m_window->setRootViewController(new kit::NavigationController(new kit::ViewController));
    m_window->makeKeyAndVisible();
    m_framework.applicationDidBecomeActive();
    if (signedIn()) {
        say(QStringLiteral("resuming the stored session"));
        // The outcome is only logged. The callback captures nothing of this host, so it does not
        // depend on the host still being there when the reply arrives.
        m_framework.trigerDrovel([](bool success, const QString &text) {
            say(success ? QStringLiteral("resumed, fleet id %1").arg(text) : QStringLiteral("not resumed: %1").arg(text));
        });
        return;
    }
    showSignIn();
}

void DemoHost::showSignIn()
{
    kit::ViewController *signIn = kit::Storyboard(drovel::SigninViewController::storyboardName)
                                      .instantiateViewController(drovel::SigninViewController::identifier);
    // The root controller is replaced only once a screen exists, so when none is registered the
    // window keeps what it was showing.
    if (!signIn) {
        say(QStringLiteral("no sign-in screen is registered"));
        return;
    }
    m_window->setRootViewController(new kit::NavigationController(signIn));
    say(QStringLiteral("sign in as \"%1\" with the password \"%2\"").arg(m_settings.loginId, m_settings.password));
}

void DemoHost::showControls()
{
    // The panel has no parent widget, so it is a window of its own and m_controls owns it. Calling
    // this again destroys the earlier panel and its buttons before the new one is filled.
    m_controls = std::make_unique<QWidget>();
    m_controls->setWindowTitle(QStringLiteral("Demo host"));
    auto *layout = new QVBoxLayout(m_controls.get());
    // Takes a pointer to one of this host's parameterless methods and connects it to a new button.
    // The button is a child of the panel and is deleted with it, which also ends the connection.
    auto add = [&](const QString &title, void (DemoHost::*action)()) {
        auto *button = new QPushButton(title, m_controls.get());
        connect(button, &QPushButton::clicked, this, action);
        layout->addWidget(button);
    };
    add(QStringLiteral("Log in with the SDK key"), &DemoHost::logInWithKey);
    add(QStringLiteral("Forward a sample push"), &DemoHost::forwardSamplePush);
    add(QStringLiteral("Go to the background"), &DemoHost::goToBackground);
    add(QStringLiteral("Come back"), &DemoHost::comeBack);
    add(QStringLiteral("Log out"), &DemoHost::logOut);
    m_controls->show();
}

void DemoHost::logInWithKey()
{
    m_framework.initialize(m_settings.loginId, drovel::SILENT_TYPE::show, QStringLiteral("3"), m_settings.apiKey,
                           QStringLiteral("demo-device-token"), [](bool success, const QString &text) {
                               // One text argument serves both outcomes: the fleet id when the
                               // log-in succeeded, the reason when it was refused. start() reads
                               // the text of the resumed session in the same way.
                               say(success ? QStringLiteral("logged in, fleet id %1").arg(text)
                                           : QStringLiteral("log-in refused: %1").arg(text));
                           });
}

// Used by the panel's button and by drive(), which afterwards waits for the Singleton's pushBanner
// to be set. The payload is the constant above, so the same update arrives each time.
void DemoHost::forwardSamplePush()
{
    say(QStringLiteral("forwarding a sample push (flag 2, task 101)"));
    m_framework.didReceivedRemoteNotificationData(kSamplePush);
}

void DemoHost::goToBackground()
{
    say(QStringLiteral("going to the background"));
    // Just the application's state is changed here; the framework itself is not called until
    // comeBack(). drive() calls the two directly after each other.
    kit::Application::setApplicationState(kit::Application::State::background);
}

void DemoHost::comeBack()
{
    say(QStringLiteral("coming back to the foreground"));
    // The state is set to active before the framework is told, so that code which asks Application
    // for its state during the two calls below already gets the new answer. Entering the
    // foreground comes before becoming active, the order in which a mobile platform reports them.
    kit::Application::setApplicationState(kit::Application::State::active);
    m_framework.enteringInForeground();
    m_framework.applicationDidBecomeActive();
}

void DemoHost::logOut()
{
    // The session is ended first and the sign-in screen shown second. showSignIn() gives the
    // window a new navigation controller, so the screens of the ended session are no longer on the
    // stack in use.
    m_framework.logout();
    showSignIn();
}

// ---- Driving itself ----

void DemoHost::waitFor(std::function<bool()> condition, double limitSeconds, const QString &what,
                       std::function<void()> then)
{
    // The limit is turned into a point in time once, so the time a condition itself takes counts
    // towards it. A limit of 5 seconds becomes now plus 5000 ms, which leaves room for about 25
    // checks at 0.2 seconds apart.
    const QDateTime deadline = kit::Clock::now().addMSecs(qint64(limitSeconds * 1000));
    // m_wait holds the one running wait, so waits have to follow each other: a second one started
    // while the first still runs would take its place, and the first one's callback would then
    // stop the wrong timer. Callers therefore start the next wait from inside `then`. The first
    // check comes with a timer tick and not during the call, so even a condition that is already
    // true lets the event loop run in between.
    m_wait = kit::Timer::scheduled(0.2, true, [this, condition, deadline, what, then] {
        if (condition()) {
            // The timer is stopped before `then` runs, because `then` usually starts another wait
            // and stores its timer in m_wait. Stopping it afterwards would end the new wait
            // instead of this one.
            m_wait->invalidate();
            then();
        } else if (kit::Clock::now() > deadline) {
            m_wait->invalidate();
            // A wait that runs out is a failure of the run but does not end it: `then` is called
            // here too. It must therefore be written for the case that what was waited for is not
            // there, which is why drive() looks up the sign-in screen again before using it.
            m_failures << what;
            say(QStringLiteral("gave up waiting for %1").arg(what));
            then();
        }
    });
}

bool DemoHost::shoot(const QString &name)
{
    // The counter goes up before it is used and is padded to two digits, so the first picture,
    // sign-in, becomes 01-sign-in.png and the files sort in the order of the walk. A picture that
    // fails to save still uses up its number.
    const QString path = QDir(m_folder).filePath(QStringLiteral("%1-%2.png").arg(++m_shots, 2, 10, QLatin1Char('0')).arg(name));
    const QImage shot = kit::Screenshot::grab(m_window.get());
    const bool saved = kit::Screenshot::save(shot, path);
    if (saved)
        say(QStringLiteral("saved %1").arg(path));
    else
        m_failures << path;
    // The colour check is for the listed map screens, and just when the tiles come from the server
    // named in DROVEL_LOOPBACK_SERVER, since those are the colours known here. It measures the
    // picture in memory, so it also runs when saving failed.
    if (kMapScreens.contains(name) && drawsStandInTiles()) {
        // The visible map is needed for its style alone. When none is found the null pointer is
        // passed on, and the plain tile colours are looked for.
        const LandAndWater seen = landAndWaterIn(shot, visibleMap(m_window->widget()));
        // The fractions are shown in percent with one decimal: 0.1234 of land is printed as 12.3%.
        say(QStringLiteral("the map of %1 shows %2% land and %3% water")
                .arg(name)
                .arg(seen.land * 100, 0, 'f', 1)
                .arg(seen.water * 100, 0, 'f', 1));
        // Land or water: a map close in may show only one of them.
        if (seen.land + seen.water < kMinimumShare)
            m_failures << QStringLiteral("the map of %1 without its tiles").arg(name);
    }
    // The result tells only whether the file was saved. A map without its tiles does not change it
    // and is reported through m_failures, so the final verdict still covers both.
    return saved;
}

// Starts the walk and returns; `done` is called later from the event loop, with true only if
// nothing was added to m_failures on the way. The folder is kept in m_folder because shoot() is
// reached from callbacks that run long after this call.
void DemoHost::drive(const QString &folder, std::function<void(bool ok)> done)
{
    m_folder = folder;
    // The screen is looked up each time it is needed, and the cast gives null while another screen
    // is in front. No pointer to it is kept across a wait, during which the window may have
    // changed.
    auto signInScreen = [this]() -> drovel::SigninViewController * {
        return qobject_cast<drovel::SigninViewController *>(m_window->visibleViewController());
    };
    // The one way out of the walk. It is copied into the nested callbacks down to the tour, which
    // calls it after its last stop; the sign-in step calls it early when there is no form to fill.
    auto finish = [this, done] {
        for (const QString &failure : m_failures)
            say(QStringLiteral("failed: %1").arg(failure));
        done(m_failures.isEmpty());
    };
    // The controller can be in front before its view has been built, so the name field is waited
    // for as well. Without it the first picture could show an empty screen.
    waitFor([signInScreen] { return signInScreen() && signInScreen()->userNameTextField; }, 10,
            QStringLiteral("the sign-in screen"), [this, signInScreen, finish] {
        shoot(QStringLiteral("sign-in"));
        signUpWalk([this, signInScreen, finish] {
        // Looked up again because the sign-up walk ran since the last check. If the form is not in
        // front again, the walk ends here and reports the failures noted so far.
        auto *screen = signInScreen();
        if (!screen || !screen->userNameTextField || !screen->passwordTextField) {
            finish();
            return;
        }
        // Both fields are filled before the second picture and before signInAction() is called, so
        // the picture shows the very entries used for signing in.
        screen->userNameTextField->setText(m_settings.loginId);
        screen->passwordTextField->setText(m_settings.password);
        shoot(QStringLiteral("sign-in-filled"));
        say(QStringLiteral("signing in as %1").arg(m_settings.loginId));
        screen->signInAction();
        // The home, with or without the offers pop-up that its first load may open over it.
        waitFor([this] {
                    // The root controller is read again at each check, since signing in may
                    // replace it. The test looks at the top of the navigation stack, which a
                    // pop-up presented over the home does not change; asking for the visible
                    // controller instead would miss the home while a pop-up covers it.
                    auto *navigation = qobject_cast<kit::NavigationController *>(m_window->rootViewController());
                    return signedIn() && navigation &&
                           qobject_cast<drovel::HomeBaseController *>(navigation->topViewController());
                }, 60,
                QStringLiteral("the first screen after sign-in"), [this, finish] {
            shoot(QStringLiteral("signed-in"));
            forwardSamplePush();
            // The banner is waited for before its picture is taken, because the forwarded push
            // need not show it within the same call. If none appears within 5 seconds that is
            // noted and the walk goes on.
            waitFor([] { return bool(Singleton::shared().pushBanner); }, 5, QStringLiteral("the push banner"),
                    [this, finish] {
                shoot(QStringLiteral("push-banner"));
                goToBackground();
                comeBack();
                // A condition that is always true makes this a short pause of one timer tick,
                // about 0.2 seconds; the 1 is the limit and not the length. The name may be left
                // empty because the condition is tested before the deadline, so this wait cannot
                // be reported as given up.
                waitFor([] { return true; }, 1, QString(), [this, finish] {
                    shoot(QStringLiteral("back-in-front"));
                    // The tour starts once the day is in and the offers pop-up its first load opens
                    // is up: on a slow machine both come after the screen is back.
                    waitFor([] { return !drovel::NetworkingHelper::shared().dayTasksListArray.isEmpty(); }, 60,
                            QStringLiteral("the day's tasks"), [this, finish] {
                        // When no pop-up has appeared after 5 seconds the failure is noted and the
                        // tour starts all the same. Its first stop then opens the offers itself,
                        // so the picture of them is still taken.
                        waitFor([this] { return offersShown(); }, 5, QStringLiteral("the offers pop-up"),
                                [this, finish] { tour(finish); });
                    });
                });
            });
        });
        });
    });
}

// ---- The tour of the screens a host reaches after sign-in ----

void DemoHost::visit(const QString &name, std::function<void()> open, std::function<void()> close,
                     std::function<void()> then)
{
    // The three callbacks run in order around the picture: open, then after a wait the picture,
    // then close, then `then`. Whether `open` succeeded is not checked here: an opener whose
    // screen is missing does nothing, and the picture is taken of what the window shows. Openers
    // that can tell add to m_failures themselves.
    say(QStringLiteral("opening %1").arg(name));
    open();
    // Long enough for the stand-in's replies and the screens' own animations.
    const QDateTime shown = kit::Clock::now();
    // The condition is just elapsed time, so the picture is taken at the first check 2.5 seconds
    // or more after the opening; with checks 0.2 seconds apart that is about the thirteenth, near
    // 2.6 seconds. Openers that need a second step schedule it well inside this time.
    waitFor([shown] { return shown.msecsTo(kit::Clock::now()) >= 2500; }, 10, name,
            [this, name, close, then] {
                // The agent swipes away the banners of the unread notifications first.
                for (int left = int(drovel::NetworkingHelper::shared().notificationArray.size()) + 1; left > 0; --left)
                    Singleton::shared().dismissQueuedPush();
                // By now there has been one dismissal more than the notification list had entries:
                // with two entries, three calls. The length is read once before the loop, so a
                // list that shrinks on the way does not shorten it.
                shoot(name);
                close();
                // One timer tick between closing this screen and opening the next. It lets
                // deferred deletions and layout run first, and it means that a stop does not call
                // the next one from within its own call.
                waitFor([] { return true; }, 1, QString(), then);
            });
}

void DemoHost::tour(std::function<void()> then)
{
    // The navigation controller is looked up once and its plain pointer copied into the stops
    // below, so it has to stay the window's root controller for the whole tour. Stops may push,
    // pop and present on it but must not replace it.
    auto *navigation = qobject_cast<kit::NavigationController *>(m_window->rootViewController());
    auto top = [this] { return m_window->rootViewController(); };
    // Builds an opener without running it: present(name) returns a function that creates the
    // screen and shows it when called. The stops pass that function to visit(). The offers stop
    // adds a second pair of brackets because it wants the screen at once. An unknown identifier
    // gives no screen, and the opener then does nothing.
    auto present = [top](const QString &identifier) {
        return [top, identifier] {
            if (auto *screen = kit::Storyboard(QStringLiteral("Home")).instantiateViewController(identifier))
                top()->present(screen, false);
        };
    };
    auto dismiss = [top] { top()->dismiss(false); };
    // The counterpart of present() for screens that go on the navigation stack. It has to be
    // paired with pop, as dismiss would leave the pushed screen where it is.
    auto push = [navigation](const QString &identifier) {
        return [navigation, identifier] {
            if (auto *screen = kit::Storyboard(QStringLiteral("Home")).instantiateViewController(identifier))
                navigation->pushViewController(screen, false);
        };
    };
    auto pop = [navigation] { navigation->popViewController(false); };
    // Opening and closing are separate functions with their own copies of what they capture, so a
    // shared holder is what lets one find the widget the other created. The QPointer inside turns
    // null when Qt deletes the widget in the meantime, and deleting a null pointer does nothing.
    auto statusPopup = std::make_shared<QPointer<drovel::ChangeStatusViewController>>();
    auto tableField = std::make_shared<QPointer<drovel::TaskTableController>>();
    auto overlay = std::make_shared<QPointer<QWidget>>();

    // Gives the home only while it is on top of the stack, and null otherwise. The steps that use
    // it test for null and then do nothing, so they do not act on a home that lies under another
    // pushed screen. ride below works in the same way.
    auto home = [navigation] { return qobject_cast<drovel::HomeBaseController *>(navigation->topViewController()); };
    auto nothing = [] {};
    auto ride = [navigation] { return qobject_cast<drovel::TaxiController *>(navigation->topViewController()); };
    // The task detail is not on the navigation stack: it is reached through the home, which stays
    // the top controller while the detail is open. That is why the two can be used together in the
    // stops below.
    auto openDetail = [home] {
        auto *screen = home();
        return screen ? qobject_cast<drovel::DetailController *>(screen->taskDetailViewController.data()) : nullptr;
    };

    // The stops are functions kept in a list that nextStop() takes from the front. They copy the
    // helpers above, since this method has long returned when they run. Their order is part of the
    // code: several stops leave their screen open and the following ones work on it, so moving or
    // removing one means checking what its neighbours expect to find.
    m_tour = {
        // The offers pop-up opened itself over the home screen with the day's first load.
        [=, this] {
            // The pop-up normally stands open already, and presenting it again would put a second
            // one on top. It is therefore opened here just when offersShown() does not find it.
            visit(QStringLiteral("offers"),
                  [this, present] {
                      if (!offersShown())
                          present(QStringLiteral("NewTasksController"))();
                  },
                  dismiss, [this] { nextStop(); });
        },
        // A new agent's first-run tutorial over the home screen; the agent closes it.
        [=, this] {
            visit(QStringLiteral("home-tutorial"), nothing,
                  [home] {
                      if (auto *screen = home())
                          screen->dismiss(false);
                  },
                  [this] { nextStop(); });
        },
        [=, this] { visit(QStringLiteral("home"), nothing, nothing, [this] { nextStop(); }); },
        [=, this] {
            // Moving the list to its minimizeOrigin uncovers the map behind it. Closing puts it
            // back to 0, so the later stops find the home with its list up again.
            visit(QStringLiteral("home-map"),
                  [home] {
                      if (auto *screen = home())
                          screen->resetListPosition(screen->runningJobsView, screen->minimizeOrigin);
                  },
                  [home] {
                      if (auto *screen = home())
                          screen->resetListPosition(screen->runningJobsView, 0);
                  },
                  [this] { nextStop(); });
        },
        [=, this] {
            visit(QStringLiteral("home-travel-summary"),
                  [home] {
                      if (auto *screen = home())
                          screen->showTravelSummary();
                  },
                  [home] {
                      if (auto *screen = home())
                          screen->hidePathSummaryView();
                  },
                  [this] { nextStop(); });
        },
        // The agent taps the day's first task, the one with a field of every kind: its detail opens,
        // is lowered to show the route, and is scrolled to the fields. Then a plain task, whose
        // status buttons fan out.
        [=, this] {
            // Closed with nothing on purpose: the detail stays open for the stops that follow, up
            // to the invoice, whose closing step puts it away.
            visit(QStringLiteral("task-detail"),
                  [home] {
                      auto *screen = home();
                      if (!screen)
                          return;
                      for (int section = 0; section < screen->filteredTasksListArray.size(); ++section)
                          for (int row = 0; row < screen->filteredTasksListArray[section].size(); ++row)
                              if (const auto &task = screen->filteredTasksListArray[section][row];
                                  task && fieldIndex(*task, QStringLiteral("Table")) >= 0) {
                                  // openTask() takes the row first and the section second, the
                                  // reverse of how the list is indexed. The return keeps the
                                  // search from opening a further task that also has such a field.
                                  screen->openTask(row, section);
                                  return;
                              }
                  },
                  nothing, [this] { nextStop(); });
        },
        [=, this] {
            // The same call lowers the sheet and raises it again, so opening and closing have to
            // come in a pair. An odd number of calls would leave the sheet down for the pictures
            // of the fields.
            visit(QStringLiteral("task-detail-map"),
                  [openDetail] {
                      if (auto *detail = openDetail())
                          detail->toggleDetailSheet();
                  },
                  [openDetail] {
                      if (auto *detail = openDetail())
                          detail->toggleDetailSheet();
                  },
                  [this] { nextStop(); });
        },
        [=, this] {
            visit(QStringLiteral("task-detail-fields"),
                  [openDetail] {
                      auto *detail = openDetail();
                      if (!detail || !detail->model || !detail->jobDetailsView)
                          return;
                      // The number of sections before the custom fields is also the zero-based
                      // index of the first custom one: with four sections in front, section 4 is
                      // scrolled to the top. A missing count is taken as 0, the start of the list.
                      const int first = detail->model->countBeforeCustomFields.value_or(0);
                      detail->jobDetailsView->detailsTable->scrollToRow({first, 0}, kit::ItemListView::ScrollPosition::top);
                  },
                  nothing, [this] { nextStop(); });
        },
        // On the same task: a date field's sheet, an image field's pager, a signature field's pad
        // and the reasons asked for a failed task, each closed without a change.
        [=, this] {
            visit(QStringLiteral("task-date-picker"),
                  [openDetail] {
                      auto *detail = openDetail();
                      const auto task = drovel::Singleton::shared().selectedTaskDetails;
                      // Without a selected task the index is -1, the same value as for a field
                      // that is not there. An index of 0 or more therefore implies a task with a
                      // field list, and the lines below may dereference both after that one test.
                      const int index = task ? fieldIndex(*task, QStringLiteral("Date-Time")) : -1;
                      if (detail && index >= 0)
                          detail->showCustomDatePicker(*task->customFieldArray->at(index), index);
                  },
                  [openDetail] {
                      if (auto *detail = openDetail(); detail && detail->customPicker) {
                          // deleteLater() lets the picker finish any event it is still handling.
                          // The pointer is cleared at once, because until the deletion happens it
                          // would still look like an open picker.
                          detail->customPicker->deleteLater();
                          detail->customPicker = nullptr;
                      }
                  },
                  [this] { nextStop(); });
        },
        [=, this] {
            visit(QStringLiteral("task-image-preview"),
                  [openDetail] {
                      auto *detail = openDetail();
                      const auto task = drovel::Singleton::shared().selectedTaskDetails;
                      const int index = task ? fieldIndex(*task, QStringLiteral("Image")) : -1;
                      // The first argument is the picture to begin with, the second the position
                      // of the field in the task's list, which comes from fieldIndex().
                      if (detail && index >= 0)
                          detail->showImagesPreview(0, index, drovel::ImageType::customFieldImage);
                  },
                  [openDetail] {
                      if (auto *detail = openDetail())
                          detail->dismissImagePreview();
                  },
                  [this] { nextStop(); });
        },
        [=, this] {
            visit(QStringLiteral("task-signature"),
                  [openDetail] {
                      auto *detail = openDetail();
                      const auto task = drovel::Singleton::shared().selectedTaskDetails;
                      const int index = task ? fieldIndex(*task, QStringLiteral("Signature")) : -1;
                      // As the sheet's header opens it: the pad, and the sheet moved aside.
                      if (detail && index >= 0 && detail->jobDetailsView)
                          detail->jobDetailsView->customSignatureHeaderAction(index);
                  },
                  [openDetail] {
                      if (auto *detail = openDetail())
                          detail->signatureCancelled();
                  },
                  [this] { nextStop(); });
        },
        [=, this] {
            visit(QStringLiteral("task-reasons"),
                  [openDetail] {
                      // The reasons are handed in here and not taken from the task, so the sheet
                      // has the same three lines whatever the task holds.
                      if (auto *detail = openDetail())
                          detail->showChangeStatusScreen(drovel::StatusType::reasonType,
                                                         {QStringLiteral("Customer not at home"),
                                                          QStringLiteral("Address not found"),
                                                          QStringLiteral("Parcel refused")},
                                                         3, false);
                  },
                  [openDetail] {
                      if (auto *detail = openDetail())
                          detail->clearStatusView();
                  },
                  [this] { nextStop(); });
        },
        // A status step that needs the customer's code asks for it.
        [=, this] {
            visit(QStringLiteral("task-otp"),
                  [openDetail] {
                      if (auto *detail = openDetail())
                          detail->presentTaskOTP(drovel::Singleton::shared().selectedTaskDetails);
                  },
                  [openDetail] {
                      if (auto *detail = openDetail())
                          detail->dismiss(false);
                  },
                  [this] { nextStop(); });
        },
        // The task's overflow menu, the PDF the platform makes of the task, and the list of a
        // pickup-and-delivery group of the day.
        [=, this] {
            visit(QStringLiteral("task-menu"),
                  [openDetail] {
                      if (auto *detail = openDetail())
                          detail->editAction();
                  },
                  [openDetail] {
                      // dismiss() closes what is presented over the detail and leaves the detail
                      // itself open for the next stop. Putting the detail away takes
                      // dismissDetail().
                      if (auto *detail = openDetail())
                          detail->dismiss(false);
                  },
                  [this] { nextStop(); });
        },
        [=, this] {
            visit(QStringLiteral("task-pdf"),
                  [openDetail] {
                      // Goes straight to the handler of the menu entry. The menu itself was closed
                      // at the end of the last stop and need not be open for this.
                      if (auto *detail = openDetail())
                          detail->handleEditMenuAction(drovel::EditType::exportTask);
                  },
                  [openDetail] {
                      if (auto *detail = openDetail())
                          detail->dismiss(false);
                  },
                  [this] { nextStop(); });
        },
        [=, this] {
            visit(QStringLiteral("task-related"),
                  [home, openDetail] {
                      auto *detail = openDetail();
                      auto *screen = home();
                      if (!detail || !screen)
                          return;
                      // The day's first group of several tasks sharing a relationship.
                      QHash<QString, QList<drovel::TaskPtr>> groups;
                      // Tasks are gathered by their relationship text. A task without one, or with
                      // an empty one, is left out; otherwise all unrelated tasks would end up
                      // together in one large group.
                      for (const auto &section : screen->filteredTasksListArray)
                          for (const auto &task : section)
                              if (task && !task->pickupDeliveryRelationship.value_or(QString()).isEmpty())
                                  groups[*task->pickupDeliveryRelationship].append(task);
                      for (const auto &group : std::as_const(groups)) {
                          // A plain pair of one pickup and one delivery is too short to show the
                          // list well, so groups of one or two are passed over and at least three
                          // tasks are asked for.
                          if (group.size() < 3)
                              continue;
                          // The list screen is not given its tasks as an argument. They are placed
                          // in the Singleton before the screen is created and shown.
                          drovel::Singleton::shared().selectedTaskRelatedArray = group;
                          if (auto *list = kit::Storyboard(QStringLiteral("Home")).instantiateViewController(
                                  QStringLiteral("RelatedTaskController")))
                              detail->present(list, false);
                          return;
                      }
                  },
                  [openDetail] {
                      if (auto *detail = openDetail())
                          detail->dismiss(false);
                  },
                  [this] { nextStop(); });
        },
        // The task's invoice, as the platform prepares it, over the detail.
        [=, this] {
            visit(QStringLiteral("task-invoice"),
                  [openDetail] {
                      auto *detail = openDetail();
                      if (!detail)
                          return;
                      // The detail is the model's parent, so the model is deleted with it and
                      // needs no owner here. The reply may come after the detail has gone, and the
                      // QPointer lets the callback notice that, which the plain pointer could not.
                      auto *invoices = new drovel::InvoiceModel(detail);
                      QPointer<drovel::DetailController> screen(detail);
                      invoices->getInvoiceHTML(false, [screen](const drovel::InvoiceResult &result) {
                          // With any other kind of result no invoice is presented, and the picture
                          // shows the detail as it stands.
                          if (screen && result.kind() == drovel::InvoiceResult::invoiceReady)
                              screen->presentInvoice();
                      });
                  },
                  [openDetail] {
                      if (auto *detail = openDetail()) {
                          // First the invoice over the detail, then the detail itself. This ends
                          // the run of stops that share the detail opened at task-detail; the next
                          // stop opens another task.
                          detail->dismiss(false);
                          detail->dismissDetail();
                      }
                  },
                  [this] { nextStop(); });
        },
        [=, this] {
            visit(QStringLiteral("task-detail-buttons"),
                  [home, openDetail] {
                      auto *screen = home();
                      if (!screen)
                          return;
                      // The first task that changes its status with buttons rather than the slider.
                      for (int section = 0; section < screen->filteredTasksListArray.size(); ++section) {
                          const auto &group = screen->filteredTasksListArray[section];
                          for (int row = 0; row < group.size(); ++row) {
                              const auto &task = group[row];
                              const bool slider = task && task->sliderOptionalField && task->sliderOptionalField->value == 1;
                              // A task without a status is given 2, one of the four values
                              // excluded below, so it is passed over without a test of its own. A
                              // task with status 1 and no slider is taken, one with status 3 is
                              // not. A missing slider setting counts as no slider.
                              const qint64 status = task && task->jobStatus ? *task->jobStatus : 2;
                              if (task && !slider && status != 2 && status != 3 && status != 8 && status != 9) {
                                  screen->openTask(row, section);
                                  // The buttons are fanned out 1.5 seconds after the task was
                                  // opened: late enough for the detail to have its content, and a
                                  // second before visit() takes the picture. The detail is looked
                                  // up when the time comes and not captured now.
                                  kit::Dispatch::mainAfter(1.5, [openDetail] {
                                      if (auto *detail = openDetail())
                                          detail->moreOptionAction();
                                  });
                                  return;
                              }
                          }
                      }
                  },
                  [openDetail] {
                      if (auto *detail = openDetail())
                          detail->dismissDetail();
                  },
                  [this] { nextStop(); });
        },
        // The day's taxi ride opens on its own screen: the pickup on the map, the ride's sheet and the
        // slider. One slide starts the ride (route, clock and distance); then its menu and the reasons
        // a cancel asks for; a last slide completes it.
        [=, this] {
            visit(QStringLiteral("taxi-ride"),
                  [home] {
                      auto *screen = home();
                      if (!screen)
                          return;
                      for (int section = 0; section < screen->filteredTasksListArray.size(); ++section)
                          for (int row = 0; row < screen->filteredTasksListArray[section].size(); ++row)
                              if (const auto &task = screen->filteredTasksListArray[section][row];
                                  task && task->vertical == 1) {
                                  // The ride's screen is opened by position alone, so the task is
                                  // also made the selected one first. The screen stays open for
                                  // the next three stops, which find it through ride().
                                  drovel::Singleton::shared().selectedTaskDetails = task;
                                  screen->openTaxiTask(row, section);
                                  return;
                              }
                  },
                  nothing, [this] { nextStop(); });
        },
        [=, this] {
            visit(QStringLiteral("taxi-ride-started"),
                  [ride] {
                      // The home asked for a route moments ago; the ride's own is not held back.
                      kit::UserDefaults::standard().remove(QStringLiteral("lastTimeDirectionAPICalled"));
                      if (auto *screen = ride())
                          screen->advanceRide(false);
                  },
                  nothing, [this] { nextStop(); });
        },
        [=, this] {
            visit(QStringLiteral("taxi-menu"),
                  [ride] {
                      if (auto *screen = ride())
                          screen->editAction();
                  },
                  [ride] {
                      // This closes the menu over the ride. The ride's own screen stays on top of
                      // the stack, where the next stop looks for it.
                      if (auto *screen = ride())
                          screen->dismiss(false);
                  },
                  [this] { nextStop(); });
        },
        [=, this] {
            visit(QStringLiteral("taxi-reasons"),
                  [ride] {
                      if (auto *screen = ride())
                          screen->showChangeStatusView(drovel::StatusType::reasonType,
                                                       {QStringLiteral("Rider not at the pickup"),
                                                        QStringLiteral("Rider cancelled"), QStringLiteral("Other")},
                                                       1, true);
                  },
                  // The ride is then completed: the screen closes and its summary opens over the list.
                  [ride] {
                      if (auto *screen = ride()) {
                          // The sheet with the reasons goes first, so that the ride is not
                          // completed while a choice is still open. The call below completes the
                          // ride because the stop taxi-ride-started has already made the same call
                          // once; without that stop this one would just start it.
                          screen->clearStatusView();
                          screen->advanceRide(false);
                      }
                  },
                  [this, navigation] {
                      // The summary opens after the ride's screen has closed, so it is waited for
                      // here and not expected at once. It has to be dismissed before the next
                      // stop, since the side menu belongs to the home underneath it.
                      waitFor([navigation] { return navigation->presentedViewController() != nullptr; }, 10,
                              QStringLiteral("the ride's summary"), [this, navigation] {
                                  navigation->dismiss(false);
                                  nextStop();
                              });
                  });
        },
        [=, this] {
            visit(QStringLiteral("side-menu"),
                  [home] {
                      if (auto *screen = home())
                          screen->bottomMenuAction();
                  },
                  [home] {
                      if (auto *screen = home())
                          screen->hideMenuView();
                  },
                  [this] { nextStop(); });
        },
        // A new task from the side menu: a pickup and a delivery, each at the address of the replayed
        // drive's position, then created.
        [=, this] {
            // The screen for the new task stays open through the next stops, which add the points,
            // show the list and create the task.
            visit(QStringLiteral("create-task-card"),
                  [home] {
                      if (auto *screen = home())
                          screen->openCreateTask();
                  },
                  nothing, [this] { nextStop(); });
        },
        [=, this] {
            // Both functions look at the same place, the top of the stack, and differ in the type
            // they accept. At most one of them gives a screen at a time, so together they tell
            // whether the list of points or the form for a point is showing.
            auto createScreen = [navigation] { return qobject_cast<drovel::CreateNewOrder *>(navigation->topViewController()); };
            auto form = [navigation] { return qobject_cast<drovel::AddDeliveryPoint *>(navigation->topViewController()); };
            auto savePoint = [form] {
                if (auto *shown = form())
                    shown->saveDeliveryPoint();
            };
            // Closing this stop saves the pickup point instead of leaving the form, and the
            // delivery point is then added without a picture of its own. All of that happens
            // before nextStop(), so the following stop shows a list that holds both points.
            visit(QStringLiteral("point-form"),
                  [createScreen] {
                      if (auto *screen = createScreen())
                          screen->pickupAction();
                  },
                  savePoint,
                  [this, createScreen, form, savePoint] {
                      // Saving need not close the form within the same call, and the second point
                      // can only be added from the list. The wait ends when the list is on top of
                      // the stack again.
                      waitFor([createScreen] { return createScreen() != nullptr; }, 5, QStringLiteral("the list of points"),
                              [this, createScreen, form, savePoint] {
                          createScreen()->openAddDeliveryPoint(1, -1);
                          // The address is filled in after the form has opened, so saving straight
                          // away would be saving a point without one. Up to 15 seconds are
                          // allowed, more than for the screens, because the address has to be
                          // looked up first.
                          waitFor([form] { return form() && !form()->address.isEmpty(); }, 15,
                                  QStringLiteral("the delivery point's address"), [this, savePoint, createScreen] {
                              savePoint();
                              waitFor([createScreen] { return createScreen() != nullptr; }, 5,
                                      QStringLiteral("the list of points"), [this] { nextStop(); });
                          });
                      });
                  });
        },
        [=, this] { visit(QStringLiteral("create-task-list"), nothing, nothing, [this] { nextStop(); }); },
        [=, this] {
            visit(QStringLiteral("create-task-created"),
                  [navigation] {
                      if (auto *screen = qobject_cast<drovel::CreateNewOrder *>(navigation->topViewController()))
                          screen->createTaskAction();
                  },
                  nothing, [this] { nextStop(); });
        },
        [=, this] { visit(QStringLiteral("profile"), push(QStringLiteral("ProfileViewController")), pop, [this] { nextStop(); }); },
        [=, this] { visit(QStringLiteral("settings"), push(QStringLiteral("SettingViewController")), pop, [this] { nextStop(); }); },
        // The vehicle sheet the settings' vehicle row opens.
        [=, this] {
            visit(QStringLiteral("vehicle-sheet"),
                  [navigation] {
                      if (auto *sheet = kit::Storyboard(QStringLiteral("Home")).instantiateViewController(QStringLiteral("VehicleViewController"))) {
                          // The style has to be set before present(), which is when it is used.
                          sheet->setModalPresentationStyle(kit::ModalPresentationStyle::overCurrentContext);
                          navigation->present(sheet, false);
                      }
                  },
                  [navigation] { navigation->dismiss(false); }, [this] { nextStop(); });
        },
        // The terms pop-up the home screen shows an agent who has not accepted them yet.
        [=, this] {
            visit(QStringLiteral("terms-consent"),
                  [navigation, home] {
                      if (auto *terms = kit::Storyboard(QStringLiteral("Home")).instantiateViewController(QStringLiteral("TNCVC"))) {
                          terms->setModalPresentationStyle(kit::ModalPresentationStyle::overFullScreen);
                          // At this place the screen is known only by its base type, so the
                          // delegate is handed over by property name and as a plain QObject. If
                          // the home is not on top, a null pointer is passed.
                          terms->setProperty("delegate", QVariant::fromValue<QObject *>(home()));
                          navigation->present(terms, false);
                      }
                  },
                  [navigation] { navigation->dismiss(false); }, [this] { nextStop(); });
        },
        // The side menu's earnings row: the week's bars grown, a day, the hourly tab, one task's report.
        [=, this] {
            // The earnings screen stays open for the next three stops; the last of them removes it
            // from the stack.
            visit(QStringLiteral("earnings-week"),
                  [home] {
                      if (auto *screen = home())
                          screen->openEarnings();
                  },
                  nothing, [this] { nextStop(); });
        },
        [=, this] {
            auto earnings = [navigation] { return qobject_cast<drovel::EarningController *>(navigation->topViewController()); };
            visit(QStringLiteral("earnings-day"),
                  [earnings] {
                      if (auto *screen = earnings())
                          screen->selectGraphDay(2);
                  },
                  [earnings] {
                      // The same day is chosen a second time to undo the choice made on opening,
                      // so the next stop starts from the week and not from a single day.
                      if (auto *screen = earnings())
                          screen->selectGraphDay(2);
                  },
                  [this] { nextStop(); });
        },
        [=, this] {
            auto earnings = [navigation] { return qobject_cast<drovel::EarningController *>(navigation->topViewController()); };
            visit(QStringLiteral("earnings-hourly"),
                  [earnings] {
                      if (auto *screen = earnings())
                          screen->selectHourlyEarnings();
                  },
                  [earnings] {
                      // Back to the task earnings, because the next stop picks its entry from the
                      // tasks of the week.
                      if (auto *screen = earnings())
                          screen->selectTaskEarnings();
                  },
                  [this] { nextStop(); });
        },
        [=, this] {
            auto earnings = [navigation] { return qobject_cast<drovel::EarningController *>(navigation->topViewController()); };
            visit(QStringLiteral("earning-detail"),
                  [this, earnings] {
                      auto *screen = earnings();
                      // The test for the screen sits in the loop's condition, so a missing screen
                      // and a week without tasks both end at the failure below. Otherwise the
                      // first day that has a task is taken: with days 0 and 1 empty and a task on
                      // day 2, the entry opened is {2, 0}.
                      for (int day = 0; screen && day < screen->weekTasks.size(); ++day)
                          if (!screen->weekTasks[day].isEmpty()) {
                              screen->openEarningDetail({day, 0});
                              return;
                          }
                      // Noted here because visit() cannot tell an empty week from an opened
                      // report. It would take the picture either way, and the run would end as if
                      // the report had been shown.
                      m_failures << QStringLiteral("a task in the week's earnings");
                  },
                  [navigation] { navigation->popViewController(false); }, [this, navigation] {
                      // The closing step has removed the report. After the pause that visit()
                      // makes, this second pop removes the earnings screen, so the next stop finds
                      // the home on top.
                      navigation->popViewController(false);
                      nextStop();
                  });
        },
        // The incentives row: the plan of the last seven days, then its history.
        [=, this] {
            visit(QStringLiteral("incentives-plan"),
                  [home] {
                      if (auto *screen = home())
                          screen->openIncentives();
                  },
                  nothing, [this] { nextStop(); });
        },
        [=, this] {
            // The history belongs to the screen the last stop opened and is not pushed as another
            // one, so a single pop closes both. The button is passed along as it would be by a
            // click on it.
            visit(QStringLiteral("incentives-history"),
                  [navigation] {
                      if (auto *screen = qobject_cast<drovel::IncentivesViewC *>(navigation->topViewController()))
                          screen->tapHistory(screen->btnHistory);
                  },
                  pop, [this] { nextStop(); });
        },
        // The wallet row: today's balances and transactions.
        [=, this] {
            visit(QStringLiteral("wallet"),
                  [home] {
                      if (auto *screen = home())
                          screen->openAgentWallet();
                  },
                  pop, [this] { nextStop(); });
        },
        // The payout transfers, a first page of seven.
        [=, this] { visit(QStringLiteral("transfer-history"), push(QStringLiteral("TransactionHistory")), pop, [this] { nextStop(); }); },
        // The payout account: no account yet, so the registration form.
        [=, this] {
            visit(QStringLiteral("payout-account"),
                  [home] {
                      if (auto *screen = home())
                          screen->openTransactionsOrBankDetails();
                  },
                  pop, [this] { nextStop(); });
        },
        // The payout methods: the registered bank account with change and delete, then its form.
        [=, this] {
            visit(QStringLiteral("payout-methods"),
                  [home, navigation] {
                      if (auto *screen = home())
                          screen->openPaymentTypes();
                      // The methods screen is looked up in the same call that opened it, so this
                      // relies on the push having taken effect at once. If another screen is still
                      // on top, the cast gives null and the button is not pressed.
                      if (auto *methods = qobject_cast<drovel::PaymentTypeViewController *>(navigation->topViewController()))
                          methods->saveBtnAction(methods->saveBtn);
                  },
                  nothing, [this] { nextStop(); });
        },
        [=, this] {
            visit(QStringLiteral("payout-bank-form"),
                  [navigation] {
                      if (auto *methods = qobject_cast<drovel::PaymentTypeViewController *>(navigation->topViewController()))
                          methods->didTapChange({1, 0});
                  },
                  [navigation] {
                      // Two screens are on the stack by now: the form, and below it the list of
                      // methods that the last stop left open. Both go, and the home is on top
                      // again.
                      navigation->popViewController(false);
                      navigation->popViewController(false);
                  },
                  [this] { nextStop(); });
        },
        [=, this] {
            visit(QStringLiteral("capacity"),
                  [home] {
                      if (auto *screen = home())
                          screen->openCapacityManagement();
                  },
                  pop, [this] { nextStop(); });
        },
        // Availability: the week grid, a day's schedule with one slot changed, and its copy sheet
        // with two days picked.
        [=, this] {
            visit(QStringLiteral("availability"),
                  [home] {
                      if (auto *screen = home())
                          screen->openAvailability();
                  },
                  nothing, [this] { nextStop(); });
        },
        [=, this] {
            visit(QStringLiteral("schedule-editor"),
                  [this, navigation] {
                      auto *week = qobject_cast<drovel::AvailabilityController *>(navigation->topViewController());
                      if (!week || !week->availabilityView) {
                          // Without the grid there is nothing to open the editor from. The failure
                          // is noted here, as the picture that follows would otherwise pass for
                          // the editor's.
                          m_failures << QStringLiteral("the availability grid");
                          return;
                      }
                      week->openEditSchedule(week->model.displayDateAddingDays(1), true, 1);
                      // Once it has appeared: the morning in view and one slot marked unavailable.
                      QTimer::singleShot(1200, navigation, [navigation] {
                          // This runs 1.2 seconds after the opening and so more than a second
                          // before the picture. The timer is tied to the navigation controller and
                          // is dropped if that goes away, and the cast covers the case that the
                          // editor did not open.
                          if (auto *editor = qobject_cast<drovel::EditScheduleController *>(navigation->topViewController())) {
                              // As the agent's drag: the time column follows.
                              editor->scrollViewWillBeginDragging(editor->availabilityCollectionView);
                              // The scrolling brings item 28 to the top, and the slot changed next
                              // is two places further on in the same section, so the change lies
                              // near the top of what the picture shows.
                              editor->availabilityCollectionView->scrollToItem({0, 28}, kit::ItemListView::ScrollPosition::top);
                              editor->didSelectItem(*editor->availabilityCollectionView, {0, 30});
                          }
                      });
                  },
                  nothing,
                  [this] { nextStop(); });
        },
        [=, this] {
            auto editor = [navigation] { return qobject_cast<drovel::EditScheduleController *>(navigation->topViewController()); };
            visit(QStringLiteral("schedule-copy-sheet"),
                  [editor] {
                      auto *screen = editor();
                      if (!screen || !screen->copyRepeatView)
                          return;
                      // The sheet is opened before its cells are asked for, as a list has cells
                      // just for the items it is showing. Two days are then ticked, the second
                      // item of the first section and the first item of the second; an item
                      // without a cell is skipped.
                      screen->arrowButtonTapped();
                      for (const kit::IndexPath path : {kit::IndexPath{0, 1}, kit::IndexPath{1, 0}})
                          if (auto *cell = qobject_cast<drovel::CopyRepeatCell *>(
                                  screen->copyRepeatView->copyCollectionView->cellForItem(path)))
                              screen->checkAction(cell->checkbox);
                  },
                  [editor, navigation] {
                      // Three layers are taken away from the top down: the copy sheet, the editor,
                      // and the week grid that was opened two stops earlier.
                      if (auto *screen = editor())
                          screen->copyRepeatCloseTapped();
                      navigation->popViewController(false);
                      navigation->popViewController(false);
                  },
                  [this] { nextStop(); });
        },
        // The home's calendar button: the month of the day shown, with its task counts.
        [=, this] {
            visit(QStringLiteral("calendar"),
                  [home] {
                      if (auto *screen = home())
                          screen->gotoCalendar();
                  },
                  dismiss, [this] { nextStop(); });
        },
        // A task just completed: its summary over the home, the customer given one star.
        [=, this] {
            visit(QStringLiteral("task-completed-summary"),
                  [top] {
                      auto *summary = qobject_cast<drovel::CompletedTaskEarningController *>(
                          kit::Storyboard(QStringLiteral("Home")).instantiateViewController(QStringLiteral("CompletedTaskEarningController")));
                      if (!summary)
                          return;
                      // A small maker of amount lines from a name, a sum and a type. It goes
                      // through the same JSON reader as a reply would, so the lines are built in
                      // one way.
                      const auto line = [](const char *name, double sum, int type) {
                          return drovel::FORMULA_FIELDS::initFromJson({{"display_name", name}, {"sum", sum}, {"type", type}});
                      };
                      summary->jobId = QStringLiteral("990001");
                      summary->totalDistance = QStringLiteral("12.5 km");
                      summary->totalDuration = QStringLiteral("25 min");
                      // The sums are chosen to add up, as an agent would check them: 10 for the
                      // base and 2.5 for the distance make the total of 12.5. The total lines have
                      // type 2, the others type 0.
                      summary->earningsFormulaFields = {line("Base fare", 10, 0), line("Distance", 2.5, 0), line("Total", 12.5, 2)};
                      summary->pricingFormulaFields = {line("Delivery charge", 15, 0), line("Total", 15, 2)};
                      // Both rating fields are set to the same value, so the stars drawn and the
                      // rating kept agree. Like the fields above, they are filled before the
                      // screen is presented.
                      summary->filledStars = 1;
                      summary->finalRating = 1;
                      top()->present(summary, false);
                  },
                  dismiss, [this] { nextStop(); });
        },
        [=, this] {
            visit(QStringLiteral("notifications"), present(QStringLiteral("AllNotificationsController")), dismiss, [this] { nextStop(); });
        },
        [=, this] {
            visit(QStringLiteral("pool-tasks"),
                  [navigation] {
                      // The day is set before the screen is created, as it is not passed to it. It
                      // is taken from the kit's clock and written like 2026-12-16.
                      drovel::NetworkingHelper::shared().currentDate =
                          kit::Clock::now().date().toString(QStringLiteral("yyyy-MM-dd"));
                      if (auto *screen = kit::Storyboard(QStringLiteral("Home"))
                                             .instantiateViewController(QStringLiteral("AvailableTasksVC")))
                          navigation->pushViewController(screen, false);
                  },
                  [navigation] { navigation->popViewController(false); }, [this] { nextStop(); });
        },
        [=, this] { visit(QStringLiteral("filter-sheet"), present(QStringLiteral("FilterViewController")), dismiss, [this] { nextStop(); }); },
        // The home's scanner reads the parcel label the demo shows it in place of a camera.
        [=, this] {
            // This stop does without visit(): the scanner closes itself once it has read a code,
            // so a picture after a fixed time could come too late. It prints the opening line
            // itself for that reason.
            say(QStringLiteral("opening scanner"));
            if (auto *screen = home())
                screen->showScanner();
            // The sound played on reading a code is the sign waited for, and the picture is taken
            // at the first check that finds it.
            waitFor([] { return kit::Device::playedSystemSounds().contains(1114); }, 10, QStringLiteral("a code read by the scanner"),
                    [this, home] {
                        shoot(QStringLiteral("scanner"));
                        // The scanner closes itself; the look-up's answer is an alert over the home.
                        waitFor([] { return true; }, 3, QString(), [this, home] {
                            if (auto *screen = home(); screen && screen->presentedViewController())
                                screen->dismiss(false);
                            nextStop();
                        });
                    });
        },
        // The day's first task holds a field of every kind; its table field opens as the task detail
        // opens it.
        [=, this] {
            visit(QStringLiteral("table-field"),
                  [this, top, tableField] {
                      // openTableField() creates and fills the screen but does not show it, so
                      // that is done here. The holder keeps it for the next stop, which goes on
                      // with the same screen.
                      if (auto *screen = openTableField()) {
                          top()->present(screen, false);
                          *tableField = screen;
                          // Down to the last row, so the open, completed and cancelled bars all show.
                          kit::Dispatch::mainAfter(1, [tableField] {
                              // The end of the scroll bar is known only after the rows have been
                              // laid out, hence the second's delay. The screen is read from the
                              // holder at that moment and may be gone by then.
                              if (auto *shown = tableField->data(); shown && shown->taskTable)
                                  shown->taskTable->verticalScrollBar()->setValue(shown->taskTable->verticalScrollBar()->maximum());
                          });
                      }
                  },
                  nothing, [this] { nextStop(); });
        },
        [=, this] {
            visit(QStringLiteral("table-field-edit"),
                  [tableField] {
                      // Edit mode, then leaving it with a change: the check marks the first empty required
                      // line (the last row's quantity) and names it.
                      if (auto *screen = tableField->data()) {
                          screen->editAction();
                          // Nothing is really typed here, so the mark for a change is set by hand.
                          // It has to come between the two calls: the first enters edit mode, and
                          // the second is the attempt to leave it.
                          screen->madeChanges = true;
                          screen->editAction();
                      }
                  },
                  [top, tableField] {
                      // Dismissed only while the table screen still exists. If it has closed
                      // already, the call would reach whatever else is presented over the root.
                      if (*tableField)
                          top()->dismiss(false);
                  },
                  [this] { nextStop(); });
        },
        // The showcase task's attachments: its image field's photos full screen, a picked photo with
        // its caption bar, a signature drawn on the pad, and the voice-note panel.
        [=, this] {
            visit(QStringLiteral("image-preview"),
                  [this, top, overlay] {
                      const auto task = showcaseTask();
                      const int index = task ? fieldIndex(*task, QStringLiteral("Image")) : -1;
                      // A missing task has already been noted by showcaseTask(), so this just
                      // leaves. Past this line the task, its field list and the field are known to
                      // be there.
                      if (index < 0)
                          return;
                      const auto &field = *task->customFieldArray->at(index);
                      // The preview is a plain widget laid over the root's view and not a
                      // presented controller. It therefore needs its size set, is raised above its
                      // neighbours by hand, and is closed by deleting it through the holder, where
                      // dismiss would have no effect on it.
                      auto *preview = new drovel::ImagesPreview(top()->view());
                      preview->setImages(field.imageArray);
                      preview->captionArray = field.captionArray.value_or(QList<drovel::CaptionPtr>());
                      preview->imageType = drovel::ImageType::customFieldImage;
                      preview->collectionViewTag = index;
                      preview->setGeometry(top()->view()->rect());
                      preview->show();
                      preview->raise();
                      preview->showImage(1);
                      *overlay = preview;
                  },
                  [overlay] { delete overlay->data(); }, [this] { nextStop(); });
        },
        [=, this] {
            visit(QStringLiteral("image-caption"),
                  [this, top] {
                      const auto task = showcaseTask();
                      const int index = task ? fieldIndex(*task, QStringLiteral("Image")) : -1;
                      // The photo the preview fetched, as if just taken.
                      QImage photo;
                      // The photo is taken from the shared cache under the text of its address, so
                      // nothing is fetched here. A photo that is not in the cache gives a null
                      // image.
                      if (index >= 0 && !task->customFieldArray->at(index)->imageArray.isEmpty())
                          photo = drovel::ImageCache::shared()
                                      .object(task->customFieldArray->at(index)->imageArray.first().toString())
                                      .value_or(QImage());
                      // A missing field, an empty list and a photo not yet cached all end up here.
                      // A plain coloured picture takes the photo's place, so the caption screen
                      // has something to show in each of these cases.
                      if (photo.isNull()) {
                          photo = QImage(640, 480, QImage::Format_RGB32);
                          photo.fill(QColor(70, 149, 246));
                      }
                      auto *caption = new drovel::ImageCaptionViewController;
                      caption->image = photo;
                      caption->pickerTag = index;
                      top()->present(caption, false);
                      // The text field is filled a little after presenting, when the view that
                      // holds it has been built. The QPointer covers a screen that was closed
                      // within that time.
                      kit::Dispatch::mainAfter(0.3, [caption = QPointer<drovel::ImageCaptionViewController>(caption)] {
                          if (caption)
                              caption->captionTextView->setPlainText(QStringLiteral("Shelf restocked, top row"));
                      });
                  },
                  dismiss, [this] { nextStop(); });
        },
        [=, this] {
            visit(QStringLiteral("signature"),
                  [this, top, overlay] {
                      const auto task = showcaseTask();
                      auto *popup = new drovel::SignatureView(top()->view());
                      popup->imageType = drovel::ImageType::SignatureImage;
                      // Without the task or the field the index is -1 and the pad is opened all
                      // the same, since drawing on it needs neither.
                      popup->customSignatureIndex = task ? fieldIndex(*task, QStringLiteral("Signature")) : -1;
                      popup->setGeometry(top()->view()->rect());
                      popup->show();
                      popup->raise();
                      // The agent signs: one stroke across the pad.
                      using Stroke = drovel::SignaturView::Stroke;
                      drovel::SignaturView *pad = popup->signaturePlace;
                      // The size is read after the pop-up has its geometry and is shown, so that
                      // the layout has reached the pad. The points of the stroke are shares of
                      // this size and so fit a pad of any size.
                      const double w = pad->width(), h = pad->height();
                      pad->pan(Stroke::began, {w * 0.1, h * 0.6});
                      for (int i = 1; i <= 40; ++i) {
                          // The stroke runs from a tenth of the width to nine tenths in 40 steps:
                          // on a pad 300 wide from 30 over 36 at the first step to 270 at the
                          // last.
                          const double x = w * (0.1 + 0.8 * i / 40.0);
                          // The height follows a sine around the middle, and three steps in every
                          // ten are lifted by 0.12 of the height, which gives the line its
                          // pen-like peaks. At step 10 that is 0.5 + 0.18 * sin(3.33) - 0.12,
                          // about 0.35 of the height. The value stays between 0.2 and 0.68, so the
                          // stroke does not leave the pad.
                          pad->pan(Stroke::changed, {x, h * (0.5 + 0.18 * std::sin(i / 3.0)) - (i % 10 < 3 ? h * 0.12 : 0)});
                      }
                      // The stroke ends at the same distance across as its last point. The three
                      // phases come in the order of a real drag: one beginning, the moves, one
                      // end.
                      pad->pan(Stroke::ended, {w * 0.9, h * 0.45});
                      *overlay = popup;
                  },
                  [overlay] { delete overlay->data(); }, [this] { nextStop(); });
        },
        [=, this] {
            visit(QStringLiteral("voice-note-panel"),
                  [this, top, overlay] {
                      const auto task = showcaseTask();
                      const int index = task ? fieldIndex(*task, QStringLiteral("Audio")) : -1;
                      // The class of the signature pad also holds the voice-note panel.
                      // showRecordingView() and the flag below choose that side of it, and the
                      // index tells it which field the recording is for.
                      auto *popup = new drovel::SignatureView(top()->view());
                      popup->setDoneTag(index);
                      popup->showRecordingView(index);
                      popup->isRecordingFlow = true;
                      popup->setGeometry(top()->view()->rect());
                      popup->show();
                      popup->raise();
                      *overlay = popup;
                  },
                  [overlay] { delete overlay->data(); }, [this] { nextStop(); });
        },
        [=, this] {
            visit(QStringLiteral("change-status"),
                  [top, statusPopup] {
                      auto *popup = qobject_cast<drovel::ChangeStatusViewController *>(
                          kit::Storyboard(QStringLiteral("Home")).instantiateViewController(QStringLiteral("ChangeStatusViewController")));
                      if (!popup)
                          return;
                      popup->selectedStatus = drovel::JobStatus::started;
                      popup->showSubmitCancelButton = true;
                      QWidget *over = top()->view();
                      // The pop-up is embedded in the root's screen and not presented, so the
                      // controller and its view each need their parent set. The holder keeps the
                      // controller, and closing deletes it.
                      popup->setParent(top());
                      popup->view()->setParent(over);
                      popup->view()->setGeometry(over->rect());
                      // Giving a widget a new parent hides it, so showing it has to come after the
                      // parent and the size have been set.
                      popup->view()->show();
                      *statusPopup = popup;
                  },
                  [statusPopup] { delete statusPopup->data(); }, [this] { nextStop(); });
        },
        [=, this] {
            visit(QStringLiteral("chat"),
                  [top] {
                      // The agent's details are passed on before the list of conversations is
                      // made, so the list does not start with those of an earlier user.
                      drovel::MurmoManager::shared().updateUserDetail();
                      top()->present(kit::ChatKit::shared().makeConversationList(), false);
                  },
                  dismiss, [this] { nextStop(); });
        },
        [=, this] {
            visit(QStringLiteral("video-call"),
                  [top] {
                      auto *call = qobject_cast<drovel::OpenTokViewController *>(
                          kit::Storyboard(QStringLiteral("Home")).instantiateViewController(QStringLiteral("videoController")));
                      if (!call)
                          return;
                      call->kApiKey = QStringLiteral("demo");
                      call->kSessionId = QStringLiteral("demo-session");
                      call->kToken = QStringLiteral("demo-token");
                      call->jobId = 101;
                      call->call_id = QStringLiteral("1");
                      call->fleetName = QStringLiteral("Mia Chen");
                      // Whether a call is outgoing is kept in the Singleton and not on the screen,
                      // so it is set before the screen is presented, along with the call's own
                      // fields above.
                      Singleton::shared().isOutGoingVideoCall = true;
                      top()->present(call, false);
                  },
                  dismiss, [this] { nextStop(); });
        },
    };
    // Stored before the first stop is started, because nextStop() is what calls it once the list
    // is empty.
    m_tourDone = std::move(then);
    nextStop();
}

// Gives the position of the first custom field whose dataType is exactly the text asked for, or -1
// when the task has no field list or no such field. With fields of the types Text, Image and
// Table, asking for "Table" gives 2 and asking for "table" gives -1. The entries of the list must
// not be null. The result serves both to reach the field and as the index that the screens are
// given.
int DemoHost::fieldIndex(const drovel::TasksAssignedToDate &task, const QString &dataType)
{
    if (!task.customFieldArray)
        return -1;
    const auto &fields = *task.customFieldArray;
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i]->dataType == dataType)
            return i;
    return -1;
}

// Finds the day's first task with a table field, in the full list of the day and not in the home's
// filtered one. It also makes that task the selected one, which matters to callers that open
// screens reading the selection. When there is none it notes the failure itself, so callers just
// test for null; each call that fails adds another note.
std::shared_ptr<drovel::TasksAssignedToDate> DemoHost::showcaseTask()
{
    for (const auto &group : drovel::NetworkingHelper::shared().dayTasksListArray)
        for (const auto &task : group)
            if (task && fieldIndex(*task, QStringLiteral("Table")) >= 0) {
                Singleton::shared().selectedTaskDetails = task;
                return task;
            }
    m_failures << QStringLiteral("the showcase task in the day");
    return nullptr;
}

// Creates the table screen for the showcase task and fills it, but leaves presenting to the
// caller. Null means that the day has no such task or that the screen could not be created.
drovel::TaskTableController *DemoHost::openTableField()
{
    const auto task = showcaseTask();
    if (!task)
        return nullptr;
    auto *screen = qobject_cast<drovel::TaskTableController *>(
        kit::Storyboard(QStringLiteral("Home")).instantiateViewController(drovel::TaskTableController::identifier));
    if (!screen)
        return nullptr;
    screen->currentTask = task;
    // This cannot be -1 here: showcaseTask() returns only tasks that have a field of this type.
    screen->selectedIndex = fieldIndex(*task, QStringLiteral("Table"));
    screen->jobId = task->jobId;
    screen->jobStatus = task->jobStatus;
    // The setting is missing in two ways, as no object at all or as an object without a value.
    // Both reach the screen as an empty optional.
    screen->appOptionalField = task->arrivedOptionalField ? task->arrivedOptionalField->value : std::nullopt;
    const qint64 status = task->jobStatus.value_or(0);
    // True for the same four values that the stop with the status buttons passes over. A missing
    // status is read as 0 here and gives false, while that stop reads it as 2 to exclude the task.
    screen->taskStatus = status == 2 || status == 3 || status == 8 || status == 9;
    return screen;
}

// Follows the chain from the root through each controller presented over the one before. The
// offers are therefore found when something else has opened on top of them, which a look at the
// front screen alone would miss.
bool DemoHost::offersShown() const
{
    for (kit::ViewController *shown = m_window->rootViewController(); shown; shown = shown->presentedViewController())
        if (qobject_cast<drovel::NewTasksController *>(shown))
            return true;
    return false;
}

void DemoHost::nextStop()
{
    if (m_tour.empty()) {
        // The callback is moved out and the member left empty before it is called. A further call
        // of nextStop() then finds nothing to run, so the end is reported once.
        if (auto done = std::exchange(m_tourDone, {}))
            done();
        return;
    }
    // The stop is copied and taken off the list before it runs. It will lead to another call of
    // nextStop(), which must find the following stop in front, and erasing a function from the
    // list while it is running would destroy what it has captured. As the stops go on through
    // timers, the calls do not pile up on the stack.
    auto stop = m_tour.front();
    m_tour.erase(m_tour.begin());
    stop();
}
