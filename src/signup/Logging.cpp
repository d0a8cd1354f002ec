/*
 * Holds the single definition behind the category that the header declares.
 */
#include "signup/Logging.h"

namespace drovel {
Q_LOGGING_CATEGORY(lcSignup, "drovel.signup")
} // namespace drovel
