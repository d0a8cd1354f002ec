/*
 * Defines the category once; code including the header shares it.
 */
#include "detail/DetailModelLogging.h"

namespace drovel {
Q_LOGGING_CATEGORY(lcDetailTable, "drovel.detail.table")
} // namespace drovel
