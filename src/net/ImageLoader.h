#pragma once
#include "kit/ui/ImageView.h"
#include "kit/ui/IndexPath.h"

#include <QImage>
#include <QString>

class QObject;

namespace drovel {

// Puts images into image views, from web addresses or from files of the image folder, through the
// one in-memory image cache (remote images keyed by their address text, local ones by file name).
// Downloads and file reads run away from the main thread; views change on the main queue only.
// An unusable address or reply shows the framework's image "corruptedImage". Main thread only.
class ImageLoader {
public:
    // The image to show now (the cached one, else the placeholder); a download sets the view later.
    static QImage loadImageFromURL(const QString &address, kit::ImageView *view, const QImage &placeholder,
                                   kit::ImageView::ContentMode mode);
    static void loadImageFromLocalFile(const QString &name, kit::ImageView *view, const QImage &placeholder,
                                       kit::ImageView::ContentMode mode);
    // For collection cells: a finished download reloads the collection when the cell is still on screen,
    // and the cell then takes the image from the cache. The view is not kept alive by the download.
    static void loadRemoteImage(kit::ImageView *view, const QString &address, const QImage &placeholder,
                                const kit::IndexPath &path, QObject *container);
    static void loadLocalImage(kit::ImageView *view, const QString &name, const QImage &placeholder);
    // A file of the image folder decoded straight at a size that covers `size` (points, at the
    // screen's scale), for strips of thumbnails: a camera picture is never decoded whole.
    static void loadLocalThumbnail(kit::ImageView *view, const QString &name, const QImage &placeholder, QSize size);
    // Any thread; null when the file holds no image.
    static QImage thumbnail(const QString &path, QSize size);
    static void setImageFromURL(kit::ImageView *view, const QString &address, const QImage &placeholder);

    static QImage corruptedImage();
};

} // namespace drovel
