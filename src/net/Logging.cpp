#include "net/Logging.h"

namespace drovel {
Q_LOGGING_CATEGORY(lcNet, "drovel.net")
} // namespace drovel
