#include "model/Logging.h"

namespace drovel {
Q_LOGGING_CATEGORY(lcModel, "drovel.model")
} // namespace drovel
