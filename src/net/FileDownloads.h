#pragma once
#include "state/Singleton.h"

#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

namespace drovel {

// Files fetched from web addresses the platform hands out, through the URL session: streamed to a
// temporary file, registered so log-out cancels them, idle for at most a minute, and never larger
// than the size limit, since a hostile address could otherwise fill the disk.
class FileDownloads {
public:
    // User-defaults key (integer, bytes) of the size limit; absent, or not a positive integer:
    // defaultMaxBytes.
    static const QString maxBytesKey;
    static constexpr qint64 defaultMaxBytes = 100ll * 1024 * 1024;
    static qint64 maxBytes();

    // Puts a finished download at its destination in the agent's folders (a file already there
    // stays) and removes the download; false when it is not there afterwards or was refused.
    static bool moveInto(const QString &downloaded, const QString &destination);

    // What Singleton::downloadFileIfNeeded promises.
    static void downloadFileIfNeeded(const std::optional<QUrl> &source, const std::optional<QUrl> &destination,
                                     std::function<void(const Singleton::FileDownload &)> completion);
};

} // namespace drovel
