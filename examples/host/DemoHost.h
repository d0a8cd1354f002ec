#pragma once
#include "entry/DrovelInitiate.h"

#include "kit/ui/ViewController.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace drovel {
class TasksAssignedToDate;
class TaskTableController;
}

namespace kit {
class Timer;
}

// The demo's host application: a phone-sized window that the framework fills with its screens, and
// the calls a host makes into DrovelInitiate (launch, a push, background and back, log-out).
class DemoHost : public QObject {
    Q_OBJECT
public:
    // What the host passes to the framework; the API key is a setting, never printed.
    struct Settings {
        QString loginId;
        QString apiKey;
        QString password; // the demo agent's, printed for the person at the keyboard
    };

    explicit DemoHost(Settings settings, QObject *parent = nullptr);
    ~DemoHost() override;

    // Shows the window: the stored session resumes, else the framework's sign-in screen.
    void start();
    // A host window with buttons for the calls below (when there is a display).
    void showControls();

    void logInWithKey();
    void forwardSamplePush();
    void goToBackground();
    void comeBack();
    void logOut();

    // Offscreen: signs in on the sign-in screen, forwards a push, goes to the background and back,
    // saving a picture of each screen into the folder; done(true) when every picture was written.
    void drive(const QString &folder, std::function<void(bool ok)> done);

private:
    void showSignIn();
    void waitFor(std::function<bool()> condition, double limitSeconds, const QString &what,
                 std::function<void()> then);
    bool shoot(const QString &name);
    // After sign-in: opens each of the framework's screens the host can reach, one after the other,
    // and saves a picture of each.
    void tour(std::function<void()> then);
    // Before sign-in: a new agent signs up, confirms the code, fills the template, gives the
    // background-check consents, waits for review, and logs out.
    void signUpWalk(std::function<void()> then);
    void consentPages(std::function<void()> then);
    // Whether the offers pop-up is up, over whatever screen.
    bool offersShown() const;
    void nextStop();
    // The table field screen of the day's first task with a "Table" field, set as the task detail sets it.
    drovel::TaskTableController *openTableField();
    // The day's showcase task (the one with a field of every kind), made the open task, and the
    // index of its first field of a data type (-1 without one).
    std::shared_ptr<drovel::TasksAssignedToDate> showcaseTask();
    static int fieldIndex(const drovel::TasksAssignedToDate &task, const QString &dataType);
    void visit(const QString &name, std::function<void()> open, std::function<void()> close,
               std::function<void()> then);

    Settings m_settings;
    std::unique_ptr<kit::Window> m_window;
    drovel::DrovelInitiate m_framework;
    std::unique_ptr<QWidget> m_controls;
    std::shared_ptr<kit::Timer> m_wait;
    QString m_folder;
    QStringList m_failures;
    int m_shots = 0;
    std::vector<std::function<void()>> m_tour;
    std::function<void()> m_tourDone;
};
