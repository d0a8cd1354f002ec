#include "store/Logging.h"

namespace drovel {
Q_LOGGING_CATEGORY(lcStore, "drovel.store")
} // namespace drovel
