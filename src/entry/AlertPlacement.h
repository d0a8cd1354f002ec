#pragma once

namespace kit {
class AlertController;
class ViewController;
} // namespace kit

namespace drovel {

// Where the start-up and sign-in put their alerts: over the asking screen when it is on screen,
// else over the top screen of the session's window (the start-up scene is never on screen).
// Without a window the alert is dropped (console line) and false is returned.
bool presentEntryAlert(kit::AlertController *alert, kit::ViewController *from = nullptr);

} // namespace drovel
