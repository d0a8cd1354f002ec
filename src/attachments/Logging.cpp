/*
 * Defines the logging category that the attachment views write to.
 */
#include "attachments/Logging.h"

namespace drovel {
Q_LOGGING_CATEGORY(lcAttachments, "drovel.attachments")
} // namespace drovel
