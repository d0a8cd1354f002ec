#include "util/AuxillaryImages.h"
#include "util/Logging.h"

#include "util/ImageCache.h"

#include "kit/core/Dispatch.h"
#include "kit/core/LocalFiles.h"
#include "kit/core/Paths.h"
#include "kit/core/PrivateFolder.h"

#include <QBuffer>
#include <QFileInfo>
#include <QHash>
#include <QImageIOHandler>
#include <QScopeGuard>
#include <QTransform>
#include <mutex>
#include <utility>

namespace drovel::Auxillary {
namespace {
std::mutex g_mutex;
KeptFilesSource g_keptFiles;
// Names handed out whose file is not written yet.
QSet<QString> g_reserved;
// Names an upload on its way holds, with how many holds each has.
QHash<QString, int> g_held;
// One reservation at a time: two callers must not both find the same name free.
std::mutex g_reserving;

bool isReserved(const QString &name)
{
    std::lock_guard lock(g_mutex);
    return g_reserved.contains(name);
}

bool isHeld(const QString &name)
{
    std::lock_guard lock(g_mutex);
    return g_reserved.contains(name) || g_held.contains(name);
}

void release(const QString &name)
{
    std::lock_guard lock(g_mutex);
    g_reserved.remove(name);
}

bool isOneComponent(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

void logRemovalError(const QString &description)
{
    qCInfo(lcUtil).noquote() << QStringLiteral("Error in removing Path = ") + description;
}

// Removes one file, logging the failure as the platform's file manager would describe it.
// Through the door: a link at the folder is refused, a link at the name goes, never its target.
bool removePath(const QString &path)
{
    if (!kit::LocalFiles::exists(path) && kit::LocalFiles::lastError().isEmpty()) {
        logRemovalError(QStringLiteral("\"%1\" couldn't be removed because it doesn't exist.").arg(path));
        return false;
    }
    if (!kit::LocalFiles::remove(path)) {
        logRemovalError(QStringLiteral("\"%1\" couldn't be removed: %2").arg(path, kit::LocalFiles::lastError()));
        return false;
    }
    return true;
}

// What the pending uploads name; an empty set before the store has said, nullopt when it cannot tell.
std::optional<QSet<QString>> keptFiles(std::optional<QSet<QString>> unset)
{
    KeptFilesSource source;
    {
        std::lock_guard lock(g_mutex);
        source = g_keptFiles;
    }
    return source ? source() : unset;
}

bool isKept(const QString &path)
{
    // Only the main thread keeps rows; a worker's file (a picked document's copy) goes before any names it.
    if (!kit::Dispatch::isMainThread())
        return false;
    const std::optional<QSet<QString>> kept = keptFiles(QSet<QString>());
    if (!kept)
        return true;
    // Rows hold a file of the image folder by its name, any other by its path.
    const QFileInfo file(path);
    return kept->contains(path) || (file.absolutePath() == imageFolderPath() && kept->contains(file.fileName()));
}
} // namespace

QString imageFolderPath()
{
    return QFileInfo(kit::Paths::documents() + QStringLiteral("/Image")).absoluteFilePath();
}

QString imageFilePath(const QString &name)
{
    const QString folder = imageFolderPath();
    // Owner-only: it holds the files waiting for upload.
    if (!kit::LocalFiles::makeFolder(folder))
        qCInfo(lcUtil).noquote() << QStringLiteral("The folder \"Image\" could not be created.");
    if (!isOneComponent(name)) {
        qCInfo(lcUtil).noquote() << QStringLiteral("Refused image file name: ") + name;
        return {};
    }
    return folder + QLatin1Char('/') + name;
}

QString saveImageFile(const QString &name, const QImage &image)
{
    const QString path = imageFilePath(name);
    // Written or not, the name's file is settled here: a reservation ends.
    const auto released = qScopeGuard([&name] { release(name); });
    if (path.isEmpty())
        return {};
    // Never through a link planted at the folder or the file: the agent's photos stay here.
    kit::PrivateFolder folder(imageFolderPath(), kit::PrivateFolder::Access::OwnerOnly);
    if (folder.entry(name) != kit::PrivateFolder::Entry::missing) {
        if (folder.remove(name))
            ImageCache::shared().removeObject(name);
        else
            logRemovalError(QStringLiteral("\"%1\" couldn't be removed: %2").arg(path, folder.error()));
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "JPG", 10) || jpeg.isEmpty()) {
        qCInfo(lcUtil).noquote() << QStringLiteral("The image was not saved: it has no JPEG data.");
        return {};
    }
    if (!folder.write(name, jpeg)) {
        qCInfo(lcUtil).noquote() << QStringLiteral("The image was not saved: ") + folder.error();
        return {};
    }
    return name;
}

void removeImageFile(const QString &name)
{
    const QString path = imageFilePath(name);
    if (path.isEmpty()) {
        logRemovalError(QStringLiteral("\"%1\" is not a file name of the image folder.").arg(name));
        return;
    }
    if (!isKept(path))
        removePath(path);
}

QString availableImageName(const QString &stem, const QString &extension)
{
    QString name = stem + extension;
    for (int n = 1; kit::LocalFiles::exists(imageFilePath(name)) || isReserved(name); ++n)
        name = stem + QLatin1Char('-') + QString::number(n) + extension;
    return name;
}

QString reserveImageName(const QString &stem, const QString &extension)
{
    std::lock_guard reserving(g_reserving);
    const QString name = availableImageName(stem, extension);
    std::lock_guard lock(g_mutex);
    g_reserved.insert(name);
    return name;
}

void removeFile(const QString &path)
{
    if (!isKept(path))
        removePath(path);
}

KeptFilesSource setKeptFilesSource(KeptFilesSource source)
{
    std::lock_guard lock(g_mutex);
    return std::exchange(g_keptFiles, std::move(source));
}

QImage fixImageOrientation(const QImage &image, ImageOrientation orientation)
{
    using T = QImageIOHandler::Transformation;
    QImageIOHandler::Transformations t;
    switch (orientation) {
    case ImageOrientation::up:
        return image;
    case ImageOrientation::upMirrored: t = T::TransformationMirror; break;
    case ImageOrientation::down: t = T::TransformationRotate180; break;
    case ImageOrientation::downMirrored: t = T::TransformationFlip; break;
    case ImageOrientation::leftMirrored: t = T::TransformationFlipAndRotate90; break;
    case ImageOrientation::right: t = T::TransformationRotate90; break;
    case ImageOrientation::rightMirrored: t = T::TransformationMirrorAndRotate90; break;
    case ImageOrientation::left: t = T::TransformationRotate270; break;
    }
    // As the image readers apply the recorded orientation: mirror or flip first, then a quarter turn.
    QImage out = image.mirrored(t.testFlag(T::TransformationMirror), t.testFlag(T::TransformationFlip));
    return t.testFlag(T::TransformationRotate90) ? out.transformed(QTransform().rotate(90)) : out;
}

ImageFileHold holdImageFile(const QString &name)
{
    const QString file = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    if (file.isEmpty())
        return nullptr;
    {
        std::lock_guard lock(g_mutex);
        ++g_held[file];
    }
    return ImageFileHold(new QString(file), [](const QString *held) {
        {
            std::lock_guard lock(g_mutex);
            if (--g_held[*held] <= 0)
                g_held.remove(*held);
        }
        delete held;
    });
}

void removeCachedImageFiles()
{
    // Without knowing what waits for upload, every file might: keep them all.
    const std::optional<QSet<QString>> kept = keptFiles(std::nullopt);
    if (!kept)
        return;
    // Matched by name, whatever folder a row names: a file of the same name may be its copy.
    QSet<QString> pending;
    for (const QString &entry : *kept)
        pending.insert(QFileInfo(entry).fileName());
    const QString folder = imageFolderPath();
    for (const QString &name : kit::LocalFiles::files(folder)) {
        if (pending.contains(name) || isHeld(name))
            continue;
        if (removePath(folder + QLatin1Char('/') + name))
            ImageCache::shared().removeObject(name);
    }
}

} // namespace drovel::Auxillary
