#pragma once
#include <QString>

namespace kit {
class ViewController;
}

namespace drovel {

class FleetInfoDetails;

// The agent's first screen by registration status: 1 home, 2 one-time code, 3 to 7 verification
// state, 4 and 7 with a pending background check the consent screen over it; any other none.
class RegistrationRouting {
public:
    enum class Screen { none, home, otp, verification, consent };
    static Screen screenFor(const FleetInfoDetails &record);

    // Storyboard "Main" identifiers of the screens the sign-up subsystem registers.
    static inline const QString storyboardName = QStringLiteral("Main");
    static inline const QString otpIdentifier = QStringLiteral("OTPController");
    static inline const QString verificationIdentifier = QStringLiteral("VerificationStateController");
    static inline const QString consentIdentifier = QStringLiteral("CheckrTNCVC");

    // Opens the screen for the session's profile: home as the window's root; the others pushed on
    // from's navigation controller, or, when from has none (the start-up scene never has one), in a
    // new navigation controller made the window's root. A screen nobody registered yet is skipped
    // with a console line. Returns the screen opened (none when skipped).
    static Screen routeByRegistrationStatus(kit::ViewController *from);
};

} // namespace drovel
