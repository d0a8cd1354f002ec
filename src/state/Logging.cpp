#include "state/Logging.h"

namespace drovel {
Q_LOGGING_CATEGORY(lcState, "drovel.state")
} // namespace drovel
