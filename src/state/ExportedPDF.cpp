/*
 * Opens the downloaded file and passes the open device to AgentFiles::write(); a source that
 * cannot be opened is logged and gives false before any write starts.
 */
#include "state/ExportedPDF.h"

#include "state/Logging.h"
#include "state/AgentFiles.h"

#include "kit/core/LocalFiles.h"

#include <QIODevice>

namespace drovel {

bool storeExportedPDF(const QString &downloadedPath, const QString &path)
{
    const std::unique_ptr<QIODevice> source = kit::LocalFiles::open(downloadedPath);
    if (!source) {
        qCWarning(lcState) << "Error in reading the exported PDF:" << kit::LocalFiles::lastError();
        return false;
    }
    return AgentFiles::write(path, *source);
}

} // namespace drovel
