#include "entry/Logging.h"

namespace drovel {
Q_LOGGING_CATEGORY(lcEntry, "drovel.entry")
} // namespace drovel
