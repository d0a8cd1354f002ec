#pragma once

namespace kit {
class AlertController;
}

namespace drovel {

// The warning that location or background refresh is off (`Singleton::locationWarningMessage`),
// with "Open Settings" and "Cancel"; the caller presents it.
kit::AlertController *makeLocationWarningAlert();

} // namespace drovel
