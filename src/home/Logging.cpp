#include "home/Logging.h"

namespace drovel {
Q_LOGGING_CATEGORY(lcHome, "drovel.home")
} // namespace drovel
