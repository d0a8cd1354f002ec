/*
 * Maps plain paths onto work inside an opened folder and keeps the reason of the latest failure
 * per thread. A file path is made absolute and split into folder and name, then onFolder opens the
 * folder and runs the caller's step on the name. Calls that work on a folder's contents open that
 * folder directly. The functions for outside paths skip all this and read through Qt by path. A
 * failing step ends in failed(), which stores and logs the reason, so lastError() has to be read
 * on the same thread before a later call replaces it.
 */
#include "kit/core/LocalFiles.h"

#include "kit/core/Logging.h"
#include "kit/core/Paths.h"
#include "kit/core/PrivateFolder.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <sys/stat.h>

namespace kit::LocalFiles {
namespace {
thread_local QString t_lastError;

// Compares text and resolves no links, so the folder must come in absolute and cleaned. The added
// slash keeps a sibling out: with /srv/app as home, /srv/app2 is not under it.
bool isUnderHome(const QString &folder)
{
    const QString home = QDir::cleanPath(Paths::home());
    return folder == home || folder.startsWith(home + QLatin1Char('/'));
}

// A folder outside the home is not the app's to change. A reader or remover makes no folder: one
// missing at any level is not open, with no error.
struct Opened : PrivateFolder {
    explicit Opened(const QString &folder, Missing missing = Missing::Create)
        : PrivateFolder(folder, isUnderHome(folder) ? Access::OwnerOnly : Access::AsItIs,
                        isUnderHome(folder) ? Temporaries::sweep : Temporaries::leave, missing)
    {
    }
    bool isMissing() const { return !isOpen() && error().isEmpty(); }
};

struct Split {
    QString folder;
    QString name;
};

QString cleaned(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

Split split(const QString &path)
{
    const QString clean = cleaned(path);
    const qsizetype slash = clean.lastIndexOf(QLatin1Char('/'));
    // /a/b.txt gives /a and b.txt. For /b.txt the slash is at 0 and the left part would be empty,
    // so the root is named outright.
    return {slash <= 0 ? QStringLiteral("/") : clean.left(slash), clean.mid(slash + 1)};
}

// Returning false lets a caller write step || failed(...) as its answer. An empty reason is stored
// without a console line.
bool failed(const QString &error)
{
    t_lastError = error;
    if (!error.isEmpty())
        qCWarning(lcKit).noquote() << error;
    return false;
}

// Runs the step on the path's folder, reached never through a link; a folder missing and left so
// answers `whenMissing` without running it.
template <typename Step, typename Answer>
Answer onFolder(const QString &path, PrivateFolder::Missing missing, Answer whenMissing, Step step)
{
    t_lastError.clear();
    const Split at = split(path);
    Opened folder(at.folder, missing);
    if (folder.isMissing())
        return whenMissing;
    // The step also gets a refused folder, which is not open, and takes the reason from its
    // error().
    return step(folder, at.name);
}
} // namespace

std::optional<QByteArray> read(const QString &path)
{
    // Answer is deduced from the third argument, so the empty optional is spelled with its full
    // type; a bare nullopt would become the return type.
    return onFolder(path, PrivateFolder::Missing::Leave, std::optional<QByteArray>(),
                    [](PrivateFolder &folder, const QString &name) {
                        std::optional<QByteArray> bytes = folder.read(name);
                        if (!bytes)
                            failed(folder.error());
                        return bytes;
                    });
}

std::unique_ptr<QIODevice> open(const QString &path)
{
    return onFolder(path, PrivateFolder::Missing::Leave, std::unique_ptr<QIODevice>(),
                    [](PrivateFolder &folder, const QString &name) {
                        std::unique_ptr<QIODevice> device = folder.open(name);
                        if (!device)
                            failed(folder.error());
                        return device;
                    });
}

bool exists(const QString &path)
{
    if (path.isEmpty()) {
        t_lastError.clear();
        return false;
    }
    return onFolder(path, PrivateFolder::Missing::Leave, false, [](PrivateFolder &folder, const QString &name) {
        // Asking is no failure: a refusal only says why in lastError().
        const bool file = folder.entry(name) == PrivateFolder::Entry::file;
        t_lastError = folder.error();
        return file;
    });
}

bool write(const QString &path, const QByteArray &bytes)
{
    return onFolder(path, PrivateFolder::Missing::Create, false, [&](PrivateFolder &folder, const QString &name) {
        return folder.write(name, bytes) || failed(folder.error());
    });
}

bool write(const QString &path, QIODevice &source)
{
    return onFolder(path, PrivateFolder::Missing::Create, false, [&](PrivateFolder &folder, const QString &name) {
        return folder.write(name, source) || failed(folder.error());
    });
}

// The argument is the folder itself, so no name is split off, and it is made when missing. *path
// is set only on success, and path must not be null.
std::unique_ptr<QIODevice> create(const QString &folderPath, const QString &prefix, QString *path)
{
    t_lastError.clear();
    Opened folder(cleaned(folderPath));
    QString name;
    std::unique_ptr<QIODevice> device = folder.createUnique(prefix, &name);
    if (!device) {
        failed(folder.error());
        return nullptr;
    }
    *path = cleaned(folderPath) + QLatin1Char('/') + name;
    return device;
}

bool remove(const QString &path)
{
    return onFolder(path, PrivateFolder::Missing::Leave, true, [](PrivateFolder &folder, const QString &name) {
        return folder.remove(name) || failed(folder.error());
    });
}

bool move(const QString &from, const QString &to)
{
    const Split target = split(to);
    // Opened, and made if need be, before the source is looked at, so this folder may exist even
    // when the move fails. It stays open until the move is over.
    Opened destination(target.folder);
    return onFolder(from, PrivateFolder::Missing::Create, false, [&](PrivateFolder &folder, const QString &name) {
        return folder.moveTo(name, destination, target.name) || failed(folder.error());
    });
}

// A longer file is cut, not refused: with maxBytes 10, a file of 100 bytes gives its first 10.
std::optional<QByteArray> readOutside(const QString &outsidePath, qint64 maxBytes)
{
    t_lastError.clear();
    const QFileInfo info(outsidePath);
    // Asking for what is not there is no failure worth a console line.
    if (!info.exists()) {
        t_lastError = QStringLiteral("%1 does not exist").arg(outsidePath);
        return std::nullopt;
    }
    if (!info.isFile()) {
        failed(QStringLiteral("%1 is not a file").arg(outsidePath));
        return std::nullopt;
    }
    QFile source(outsidePath);
    if (!source.open(QIODevice::ReadOnly)) {
        failed(QStringLiteral("%1: %2").arg(outsidePath, source.errorString()));
        return std::nullopt;
    }
    // A piece at a time: the limit bounds what is held, not what is set aside for it.
    QByteArray bytes;
    while (bytes.size() < maxBytes) {
        const QByteArray piece = source.read(qMin<qint64>(maxBytes - bytes.size(), 1 << 16));
        if (piece.isEmpty())
            break;
        bytes += piece;
    }
    return bytes;
}

Outside inspectOutside(const QString &outsidePath)
{
    // Qt's file info reads the bundle's compiled-in resources (":/...") too.
    const QFileInfo info(outsidePath);
    if (!info.exists())
        return {};
    Outside found{info.isFile() ? Outside::Kind::file : Outside::Kind::other, info.isFile() ? info.size() : 0};
    struct stat st {};
    // Follows links as QFileInfo does, so all fields describe the same target. For a compiled-in
    // resource it fails and device and inode stay 0, so two zeros do not mean the same file.
    if (::stat(QFile::encodeName(outsidePath).constData(), &st) == 0) {
        found.device = quint64(st.st_dev);
        found.inode = quint64(st.st_ino);
    }
    return found;
}

QImage imageOutside(const QString &outsidePath)
{
    // Larger than any picture a camera or the bundle makes.
    constexpr qint64 kLargestImageBytes = 256 * 1024 * 1024;
    std::optional<QByteArray> bytes = readOutside(outsidePath, kLargestImageBytes);
    if (!bytes)
        return {};
    // The buffer reads from bytes without copying, so bytes has to outlive the reader. A file that
    // cannot be decoded gives a null image and leaves lastError() empty.
    QBuffer buffer(&*bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    return reader.read();
}

QStringList listOutside(const QString &outsideFolder)
{
    // A missing folder and an empty one both give an empty list, and lastError() is left as it
    // was. The System flag lets in links whose target is gone.
    return QDir(outsideFolder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
}

QStringList files(const QString &folderPath)
{
    t_lastError.clear();
    Opened folder(cleaned(folderPath), PrivateFolder::Missing::Leave);
    const QStringList names = folder.files();
    if (!folder.error().isEmpty())
        failed(folder.error());
    // Whatever names were found are returned even after a failure; lastError() tells a failure
    // from an empty or missing folder.
    return names;
}

bool removeAll(const QString &folderPath)
{
    t_lastError.clear();
    Opened folder(cleaned(folderPath), PrivateFolder::Missing::Leave);
    return folder.isMissing() || folder.removeAll(PrivateFolder::Subfolders::remove) || failed(folder.error());
}

bool makeFolder(const QString &folderPath)
{
    t_lastError.clear();
    const Opened folder(cleaned(folderPath));
    return folder.isOpen() || failed(folder.error());
}

bool makeUniqueFolder(const QString &folderPath, const QString &prefix, QString *path)
{
    t_lastError.clear();
    Opened folder(cleaned(folderPath));
    QString name;
    if (!folder.createUniqueFolder(prefix, &name))
        return failed(folder.error());
    *path = cleaned(folderPath) + QLatin1Char('/') + name;
    return true;
}

bool removeFolder(const QString &folderPath)
{
    // Opens the parent and removes the name in it, so the folder itself goes too, where removeAll
    // opens the folder and empties it.
    return onFolder(folderPath, PrivateFolder::Missing::Leave, true, [](PrivateFolder &folder, const QString &name) {
        return folder.removeFolder(name) || failed(folder.error());
    });
}

QString lastError()
{
    return t_lastError;
}

} // namespace kit::LocalFiles
