#pragma once
#include <QLoggingCategory>

namespace drovel {
// Console lines of the attachment views, "drovel.attachments".
Q_DECLARE_LOGGING_CATEGORY(lcAttachments)
} // namespace drovel
