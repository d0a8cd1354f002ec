/*
 * Lets writes land only in two folders under documents. Both write overloads wrap their source in
 * a lambda and hand it to writeIn, which checks the folder, opens it for the owner only and logs a
 * failure. removeAll clears those folders and tmp, which also holds the upload staging folder.
 */
#include "state/AgentFiles.h"

#include "state/Logging.h"

#include "kit/core/LocalFiles.h"
#include "kit/core/Paths.h"
#include "kit/core/PrivateFolder.h"

#include <QFileInfo>

namespace drovel::AgentFiles {
namespace {
const QString kFolders[] = {QStringLiteral("Image"), QStringLiteral("DrovelAgent")};

QString folderPath(const QString &name)
{
    return kit::Paths::documents() + QLatin1Char('/') + name;
}
} // namespace

bool writeIn(const QString &path, const std::function<bool(kit::PrivateFolder &, const QString &)> &write)
{
    const QFileInfo file(path);
    const QString folder = file.path();
    // Compares the text of the parent folder exactly, so "Image/old/a.jpg" is refused, as is a
    // path that reaches the folder through "..".
    if (folder != folderPath(kFolders[0]) && folder != folderPath(kFolders[1])) {
        qCWarning(lcState).noquote() << "Not a file of the agent's folders: " + path;
        return false;
    }
    kit::PrivateFolder agentFolder(folder, kit::PrivateFolder::Access::OwnerOnly);
    if (!write(agentFolder, file.fileName())) {
        qCWarning(lcState).noquote() << "Error in writing Path = " + agentFolder.error();
        return false;
    }
    return true;
}

bool write(const QString &path, const QByteArray &bytes)
{
    return writeIn(path, [&](kit::PrivateFolder &folder, const QString &name) { return folder.write(name, bytes); });
}

bool write(const QString &path, QIODevice &source, Existing existing)
{
    return writeIn(path, [&](kit::PrivateFolder &folder, const QString &name) {
        // A refused entry fails before the device is read. With keep, an existing file counts as
        // success and the source stays unread.
        switch (folder.entry(name)) {
        case kit::PrivateFolder::Entry::refused:
            return false;
        case kit::PrivateFolder::Entry::file:
            if (existing == Existing::keep)
                return true;
            break;
        case kit::PrivateFolder::Entry::missing:
            break;
        }
        return folder.write(name, source);
    });
}

QString uploadStagingFolder()
{
    return kit::Paths::tmp() + QStringLiteral("/ObjectUploads");
}

void removeAll()
{
    // A folder that cannot be removed is logged and the loop goes on to the next.
    for (const QString &path : {folderPath(kFolders[0]), folderPath(kFolders[1]), kit::Paths::tmp()})
        if (!kit::LocalFiles::removeAll(path))
            qCWarning(lcState).noquote() << "The agent's files were not removed: " + kit::LocalFiles::lastError();
}

} // namespace drovel::AgentFiles
