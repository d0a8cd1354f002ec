#include "kit/core/Logging.h"

namespace kit {
Q_LOGGING_CATEGORY(lcKit, "drovel.kit")
} // namespace kit
