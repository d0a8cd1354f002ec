#include "notify/Logging.h"

namespace drovel {
Q_LOGGING_CATEGORY(lcNotify, "drovel.notify")
} // namespace drovel
