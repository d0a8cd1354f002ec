#include "util/Logging.h"

namespace drovel {
Q_LOGGING_CATEGORY(lcUtil, "drovel.util")
} // namespace drovel
