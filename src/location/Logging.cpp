/*
 * Defines, once for the program, the category that the header declares.
 */
#include "location/Logging.h"

namespace drovel {
Q_LOGGING_CATEGORY(lcLocation, "drovel.location")
} // namespace drovel
