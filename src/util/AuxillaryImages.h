#pragma once
#include <QImage>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// Images taken or picked on the device live as files in the folder "Image" of the Documents folder,
// under names the callers choose. A name is one path component inside that folder: a name with a
// separator, "." or ".." is refused (nothing is read, written or removed for it).
namespace drovel::Auxillary {

// The image folder's full path (the folder may not exist yet).
QString imageFolderPath();
// The path of the name in the image folder, which is created when missing; empty for a refused name.
QString imageFilePath(const QString &name);
// Writes the image there as JPEG at quality 0.1, replacing an older file (and its cached image);
// returns the name once its file is written, and an empty text when nothing was (a refused name, an
// image with no JPEG data, a folder that takes no file): a caller keeps no picture it has not got.
QString saveImageFile(const QString &name, const QImage &image);
// Leaves a file a pending upload still names (see setKeptFilesSource), as removeFile does.
void removeImageFile(const QString &name);
// The stem and extension as a name no file of the image folder has yet: "-1", "-2", ... after the
// stem when it is taken or reserved.
QString availableImageName(const QString &stem, const QString &extension);
// The same, and the name stays taken until saveImageFile has written it: for a picture written on a
// worker, so that a second one taken meanwhile gets a name of its own.
QString reserveImageName(const QString &stem, const QString &extension);
// Removes the file at a full path, wherever it is, unless a pending upload still names it. Kept rows
// can share one file (a signature always has one name): it goes only with the last of them. Until
// the offline store has opened nothing is kept; off the main thread, where no row is kept, neither.
void removeFile(const QString &path);

// What the pending uploads name, each as its row holds it (a name in the image folder, or a full
// path); nullopt when it cannot be told, and then every file stays. Set by the offline store as it
// opens, asked on the main thread only. Returns the source it replaces.
using KeptFilesSource = std::function<std::optional<QSet<QString>>()>;
KeptFilesSource setKeptFilesSource(KeptFilesSource source);

// Orientations as the camera records them (the EXIF values 1 to 8; 1 is upright).
enum class ImageOrientation { up = 1, upMirrored, down, downMirrored, leftMirrored, right, rightMirrored, left };
// The image turned upright; an upright image comes back as it is.
QImage fixImageOrientation(const QImage &image, ImageOrientation orientation);

// A file an upload on its way still needs: while any copy of the hold lives, the clean-up below
// leaves the file, so that an upload that fails can keep it for the sync. Taken by name (the last
// component of a path); an empty name holds nothing.
using ImageFileHold = std::shared_ptr<const QString>;
ImageFileHold holdImageFile(const QString &name);

// Removes the image folder's files, except any file whose name a pending upload names, one whose
// name is reserved and not written yet, and one an upload on its way holds. Until the offline store
// tells what is pending, nothing is removed. Main thread only.
void removeCachedImageFiles();

} // namespace drovel::Auxillary
