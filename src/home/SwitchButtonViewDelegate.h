#pragma once
#include <QString>

namespace drovel {

// What the off-duty strip asks of the screen that shows it (the home screen). Called on the main
// thread.
class SwitchButtonViewDelegate {
public:
    virtual ~SwitchButtonViewDelegate() = default;
    // The face check the agent's settings ask for before going on duty; on a match the screen runs
    // the strip's changeFleetStatus.
    virtual void checkFaceAuthentication() = 0;
    // The agent is on duty: the strip goes.
    virtual void hideSwitchButtonView() = 0;
    // An alert whose "OK" ends the session (the platform no longer knows the token).
    virtual void showAlertMessage(const QString &message) = 0;
};

} // namespace drovel
