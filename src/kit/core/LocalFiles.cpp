#include "kit/core/LocalFiles.h"

#include "kit/core/Logging.h"
#include "kit/core/Paths.h"
#include "kit/core/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

namespace kit::LocalFiles {
namespace {
thread_local QString t_lastError;

bool isUnderHome(const QString &folder)
{
    const QString home = QDir::cleanPath(Paths::home());
    return folder == home || folder.startsWith(home + QLatin1Char('/'));
}

// A folder outside the home is not the app's to change.
struct Opened : PrivateFolder {
    explicit Opened(const QString &folder)
        : PrivateFolder(folder, isUnderHome(folder) ? Access::OwnerOnly : Access::AsItIs,
                        isUnderHome(folder) ? Temporaries::sweep : Temporaries::leave)
    {
    }
};

struct Split {
    QString folder;
    QString name;
};

Split split(const QString &path)
{
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const qsizetype slash = clean.lastIndexOf(QLatin1Char('/'));
    return {slash <= 0 ? QStringLiteral("/") : clean.left(slash), clean.mid(slash + 1)};
}

bool failed(const QString &error)
{
    t_lastError = error;
    if (!error.isEmpty())
        qCWarning(lcKit).noquote() << error;
    return false;
}

// Nothing there, not even a link: a reader or remover has nothing to do, and makes no folder.
bool isMissing(const QString &folder)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(folder).constData(), &st) != 0 && errno == ENOENT;
}

// Runs the step on the path's folder; false with the folder's error when it is refused.
template <typename Step>
auto onFolder(const QString &path, Step step)
{
    t_lastError.clear();
    const Split at = split(path);
    Opened folder(at.folder);
    return step(folder, at.name);
}
} // namespace

std::optional<QByteArray> read(const QString &path)
{
    if (isMissing(split(path).folder)) {
        t_lastError.clear();
        return std::nullopt;
    }
    return onFolder(path, [](PrivateFolder &folder, const QString &name) {
        std::optional<QByteArray> bytes = folder.read(name);
        if (!bytes)
            failed(folder.error());
        return bytes;
    });
}

std::unique_ptr<QIODevice> open(const QString &path)
{
    if (isMissing(split(path).folder)) {
        t_lastError.clear();
        return std::unique_ptr<QIODevice>();
    }
    return onFolder(path, [](PrivateFolder &folder, const QString &name) {
        std::unique_ptr<QIODevice> device = folder.open(name);
        if (!device)
            failed(folder.error());
        return device;
    });
}

bool exists(const QString &path)
{
    t_lastError.clear();
    if (path.isEmpty() || isMissing(split(path).folder))
        return false;
    return onFolder(path, [](PrivateFolder &folder, const QString &name) {
        // Asking is no failure: a refusal only says why in lastError().
        const bool file = folder.entry(name) == PrivateFolder::Entry::file;
        t_lastError = folder.error();
        return file;
    });
}

bool write(const QString &path, const QByteArray &bytes)
{
    return onFolder(path, [&](PrivateFolder &folder, const QString &name) {
        return folder.write(name, bytes) || failed(folder.error());
    });
}

bool write(const QString &path, QIODevice &source)
{
    return onFolder(path, [&](PrivateFolder &folder, const QString &name) {
        return folder.write(name, source) || failed(folder.error());
    });
}

bool remove(const QString &path)
{
    if (isMissing(split(path).folder)) {
        t_lastError.clear();
        return true;
    }
    return onFolder(path, [](PrivateFolder &folder, const QString &name) {
        return folder.remove(name) || failed(folder.error());
    });
}

bool move(const QString &from, const QString &to)
{
    const Split target = split(to);
    Opened destination(target.folder);
    return onFolder(from, [&](PrivateFolder &folder, const QString &name) {
        return folder.moveTo(name, destination, target.name) || failed(folder.error());
    });
}

std::optional<QByteArray> readPicked(const QString &outsidePath, qint64 maxBytes)
{
    t_lastError.clear();
    if (!QFileInfo(outsidePath).isFile()) {
        failed(QStringLiteral("%1 is not a file").arg(outsidePath));
        return std::nullopt;
    }
    QFile source(outsidePath);
    if (!source.open(QIODevice::ReadOnly)) {
        failed(QStringLiteral("%1: %2").arg(outsidePath, source.errorString()));
        return std::nullopt;
    }
    return source.read(maxBytes);
}

QStringList files(const QString &folderPath)
{
    t_lastError.clear();
    const QString clean = QDir::cleanPath(QFileInfo(folderPath).absoluteFilePath());
    if (isMissing(clean))
        return {};
    Opened folder(clean);
    const QStringList names = folder.files();
    if (!folder.error().isEmpty())
        failed(folder.error());
    return names;
}

bool removeAll(const QString &folderPath)
{
    t_lastError.clear();
    const QString clean = QDir::cleanPath(QFileInfo(folderPath).absoluteFilePath());
    if (isMissing(clean))
        return true;
    Opened folder(clean);
    return folder.removeAll(PrivateFolder::Subfolders::remove) || failed(folder.error());
}

bool makeFolder(const QString &folderPath)
{
    t_lastError.clear();
    const QString clean = QDir::cleanPath(QFileInfo(folderPath).absoluteFilePath());
    const Opened folder(clean);
    return folder.isOpen() || failed(folder.error());
}

QString lastError()
{
    return t_lastError;
}

} // namespace kit::LocalFiles
