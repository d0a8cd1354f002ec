#include "kit/core/Paths.h"

#include "kit/core/Logging.h"
#include "kit/core/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace kit {
namespace {
// The home, made owner-only when the app makes it (a folder the host named stays as it is).
QString ensured(const QString &path)
{
    if (!QFileInfo::exists(path)) {
        QDir().mkpath(QFileInfo(path).path());
        QDir().mkdir(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return path;
}

// A folder of the home, made level by level as owner-only, like every folder under it. A level that
// is not a folder of the app's own is refused and said so: every call through the door refuses it
// again, so nothing is read, written or removed through it.
QString ensuredUnderHome(const QString &relative)
{
    const QString path = Paths::home() + QLatin1Char('/') + relative;
    const PrivateFolder folder(path, PrivateFolder::Access::OwnerOnly);
    if (!folder.isOpen())
        qCWarning(lcKit).noquote() << folder.error();
    return path;
}
} // namespace

QString Paths::home()
{
    const QString fromEnv = qEnvironmentVariable("DROVEL_HOME");
    if (!fromEnv.isEmpty())
        return ensured(QDir(fromEnv).absolutePath());
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return ensured(base + QStringLiteral("/drovel"));
}

QString Paths::documents() { return ensuredUnderHome(QStringLiteral("Documents")); }
QString Paths::library() { return ensuredUnderHome(QStringLiteral("Library")); }
QString Paths::caches() { return ensuredUnderHome(QStringLiteral("Library/Caches")); }
QString Paths::preferences() { return ensuredUnderHome(QStringLiteral("Library/Preferences")); }
QString Paths::tmp() { return ensuredUnderHome(QStringLiteral("tmp")); }

} // namespace kit
