#include "detail/ExportedPDF.h"

#include "detail/Logging.h"

#include <QFile>
#include <QSaveFile>

namespace drovel {

bool storeExportedPDF(const QString &downloadedPath, const QString &path)
{
    QFile source(downloadedPath);
    if (!source.open(QIODevice::ReadOnly)) {
        qCWarning(lcDetail) << "Error in reading the exported PDF:" << source.errorString();
        return false;
    }
    QSaveFile target(path);
    if (!target.open(QIODevice::WriteOnly)) {
        qCWarning(lcDetail) << "Error in writing Path = " << target.errorString();
        return false;
    }
    QByteArray chunk;
    while (!(chunk = source.read(1 << 20)).isEmpty()) {
        if (target.write(chunk) != chunk.size()) {
            qCWarning(lcDetail) << "Error in writing Path = " << target.errorString();
            target.cancelWriting();
            return false;
        }
    }
    if (source.error() != QFileDevice::NoError || !target.commit()) {
        qCWarning(lcDetail) << "Error in writing Path = " << target.errorString();
        return false;
    }
    return true;
}

} // namespace drovel
