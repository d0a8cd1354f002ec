/*
 * Defines the logging category that the header declares.
 */
#include "profile/Logging.h"

namespace drovel {
Q_LOGGING_CATEGORY(lcProfile, "drovel.profile")
} // namespace drovel
