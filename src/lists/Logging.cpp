#include "lists/Logging.h"

namespace drovel {
Q_LOGGING_CATEGORY(lcLists, "drovel.lists")
} // namespace drovel
