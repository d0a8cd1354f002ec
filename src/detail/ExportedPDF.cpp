/*
 * Copies a downloaded PDF to the given path through AgentFiles::write, returning false with a
 * logged warning when the source cannot be opened.
 */
#include "detail/ExportedPDF.h"

#include "detail/Logging.h"
#include "state/AgentFiles.h"

#include <QFile>

namespace drovel {

bool storeExportedPDF(const QString &downloadedPath, const QString &path)
{
    QFile source(downloadedPath);
    if (!source.open(QIODevice::ReadOnly)) {
        qCWarning(lcDetail) << "Error in reading the exported PDF:" << source.errorString();
        return false;
    }
    return AgentFiles::write(path, source);
}

} // namespace drovel
