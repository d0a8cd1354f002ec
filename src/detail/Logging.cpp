#include "detail/Logging.h"

namespace drovel {
Q_LOGGING_CATEGORY(lcDetail, "drovel.detail")
} // namespace drovel
