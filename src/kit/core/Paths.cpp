#include "kit/core/Paths.h"

#include <QDir>
#include <QStandardPaths>

namespace kit {
namespace {
QString ensured(const QString &path)
{
    QDir().mkpath(path);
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

QString Paths::documents() { return ensured(home() + QStringLiteral("/Documents")); }
QString Paths::library() { return ensured(home() + QStringLiteral("/Library")); }
QString Paths::caches() { return ensured(home() + QStringLiteral("/Library/Caches")); }
QString Paths::preferences() { return ensured(home() + QStringLiteral("/Library/Preferences")); }
QString Paths::tmp() { return ensured(home() + QStringLiteral("/tmp")); }

} // namespace kit
