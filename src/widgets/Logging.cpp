/*
 * Defines the logging category that widget messages are filtered by.
 */
#include "widgets/Logging.h"

namespace drovel {
Q_LOGGING_CATEGORY(lcWidgets, "drovel.widgets")
} // namespace drovel
