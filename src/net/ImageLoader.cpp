/*
 * Fills image views from the shared cache where it can, and otherwise starts background work that
 * fills the cache and then updates the view. Remote addresses pass usableURL, then download
 * fetches and decodes them and reports on the main queue; local names go through readLocal, which
 * opens and decodes the file on a pool thread. Views travel through that work as QPointer, so one
 * destroyed meanwhile is skipped while its image is still cached. The entry points differ in who
 * sets a cached image, the caller or the loader, and in what a failure leaves in the view.
 */
#include "net/ImageLoader.h"
#include "net/Logging.h"

#include "net/NSURLSession.h"
#include "state/Singleton.h"
#include "util/AuxillaryImages.h"
#include "util/ImageCache.h"

#include "kit/ui/CollectionView.h"
#include "kit/core/Dispatch.h"
#include "kit/core/LocalFiles.h"

#include <QImageReader>
#include <QtMath>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <memory>

namespace drovel {
namespace {
ImageCache &cache()
{
    return ImageCache::shared();
}

// An address a request can be made for.
std::optional<QUrl> usableURL(const QString &address)
{
    // Strict parsing rejects malformed text instead of repairing it. A bare "photo.png" parses as
    // a relative URL, but has no host and is refused below.
    const QUrl url(address, QUrl::StrictMode);
    if (address.isEmpty() || !url.isValid() || url.host().isEmpty())
        return std::nullopt;
    // Web addresses only: a platform-given address must not reach local files or other schemes.
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return std::nullopt;
    return url;
}

// What came back: a transport failure, or a body, decoded away from the main thread (null when it is
// no image). The HTTP status is not looked at.
using Outcome = std::function<void(bool transportFailed, const QImage &image)>;

// Both branches deliver the outcome through the main queue, which is what lets callers touch views
// inside it.
void download(const QUrl &url, Outcome outcome)
{
    URLRequest request;
    request.url = url;
    NSURLSession::shared().dataTask(request, [outcome = std::move(outcome)](const DataTaskResult &result) {
        // Missing data is what counts as a transport failure. An error page that arrives with a
        // body goes on to decoding and ends as a null image.
        if (!result.data) {
            kit::Dispatch::main([outcome] { outcome(true, QImage()); });
            return;
        }
        // Decoding would hold up every other transfer on the session's thread. One task decodes and
        // hands over: a continuation on the decode's future (QFuture::then, Qt 6.4) crashes now and
        // then when the decode ends as it is attached.
        (void)QtConcurrent::run([outcome, body = *result.data] {
            const QImage image = QImage::fromData(body);
            kit::Dispatch::main([outcome, image] { outcome(false, image); });
        });
    });
}

// Reads and decodes a file of the image folder in the background, whole or (with a size) scaled to
// cover it, and caches it under the key; nothing happens when there is no such file or it is no image.
void readLocal(const QString &name, const QString &key, std::optional<QSize> size, std::function<void(const QImage &)> done)
{
    const QString path = Auxillary::imageFilePath(name);
    (void)QtConcurrent::run([path, key, size, done = std::move(done)] {
        // Each early return here skips done as well, so a view keeps the placeholder its caller
        // set.
        if (path.isEmpty())
            return;
        QImage image;
        if (size) {
            image = ImageLoader::thumbnail(path, *size);
        } else if (const std::unique_ptr<QIODevice> file = kit::LocalFiles::open(path)) {
            // The reader does not own the device, so the file has to stay open in this scope until
            // the read is over.
            QImageReader reader(file.get());
            image = reader.read();
        }
        if (image.isNull())
            return;
        // Cached before the hand-over, so the image is kept even if the view has gone by the time
        // done runs.
        cache().setObject(key, image);
        kit::Dispatch::main([done, image] { done(image); });
    });
}

void setOnMain(QPointer<kit::ImageView> view, const QImage &image)
{
    // The pointer is tested inside the queued call, not before it, since the view may be destroyed
    // while the call waits.
    kit::Dispatch::main([view, image] {
        if (view)
            view->setImage(image);
    });
}
} // namespace

QImage ImageLoader::corruptedImage()
{
    return Singleton::shared().imageFromBundle(QStringLiteral("corruptedImage"));
}

QImage ImageLoader::loadImageFromURL(const QString &address, kit::ImageView *view, const QImage &placeholder,
                                     kit::ImageView::ContentMode mode)
{
    view->setContentMode(mode);
    view->setClipsToBounds(true);
    // A cached image is returned without being set on the view; showing the returned image is left
    // to the caller.
    if (auto cached = cache().object(address))
        return *cached;
    const auto url = usableURL(address);
    if (!url) {
        view->setImage(corruptedImage());
        return placeholder;
    }
    QPointer<kit::ImageView> guard(view);
    download(*url, [guard, address](bool transportFailed, const QImage &image) {
        // A transport failure leaves the view as it is and caches nothing, so a later call for the
        // address tries the download again.
        if (transportFailed) {
            qCInfo(lcNet) << "Error";
            return;
        }
        if (image.isNull()) {
            qCInfo(lcNet) << "corrupted image";
            if (guard)
                guard->setImage(corruptedImage());
            return;
        }
        cache().setObject(address, image);
        if (guard)
            guard->setImage(image);
    });
    return placeholder;
}

void ImageLoader::loadImageFromLocalFile(const QString &name, kit::ImageView *view, const QImage &placeholder,
                                         kit::ImageView::ContentMode mode)
{
    view->setImage(placeholder);
    view->setContentMode(mode);
    view->setClipsToBounds(true);
    loadLocalImage(view, name, placeholder);
}

QImage ImageLoader::thumbnail(const QString &path, QSize size)
{
    // Through the door: a link planted at the name is not read.
    const std::unique_ptr<QIODevice> file = kit::LocalFiles::open(path);
    if (!file)
        return {};
    QImageReader reader(file.get());
    // Applies the orientation stored in the file, so a picture taken with the camera turned comes
    // out upright.
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    // Expanding makes the result cover the size rather than fit inside it: 4000x3000 for 200x200
    // is decoded at 266x200. An image within the size in both directions, or one whose size the
    // format does not tell, is read unscaled.
    if (full.isValid() && size.isValid() && (full.width() > size.width() || full.height() > size.height()))
        reader.setScaledSize(full.scaled(size, Qt::KeepAspectRatioByExpanding));
    return reader.read();
}

void ImageLoader::loadLocalThumbnail(kit::ImageView *view, const QString &name, const QImage &placeholder, QSize size)
{
    view->setImage(placeholder);
    QPointer<kit::ImageView> guard(view);
    const qreal scale = view->devicePixelRatioF();
    // Rounded up so the pixels still cover the view: 33 points at a scale of 1.5 are 49.5, hence
    // 50.
    const QSize pixels(qCeil(size.width() * scale), qCeil(size.height() * scale));
    // The pixel size is part of the key, so thumbnails of different sizes and the whole image,
    // cached under the bare name, do not replace one another: "a.jpg" at 75x75 becomes
    // "a.jpg@75x75".
    const QString key = QStringLiteral("%1@%2x%3").arg(name).arg(pixels.width()).arg(pixels.height());
    if (auto cached = cache().object(key)) {
        setOnMain(guard, *cached);
        return;
    }
    readLocal(name, key, pixels, [guard](const QImage &image) {
        if (guard)
            guard->setImage(image);
    });
}

void ImageLoader::loadLocalImage(kit::ImageView *view, const QString &name, const QImage &placeholder)
{
    view->setImage(placeholder);
    QPointer<kit::ImageView> guard(view);
    if (auto cached = cache().object(name)) {
        setOnMain(guard, *cached);
        return;
    }
    readLocal(name, name, std::nullopt, [guard](const QImage &image) {
        if (guard)
            guard->setImage(image);
    });
}

void ImageLoader::loadRemoteImage(kit::ImageView *view, const QString &address, const QImage &placeholder,
                                  const kit::IndexPath &path, QObject *container)
{
    if (auto cached = cache().object(address)) {
        view->setImage(*cached);
        return;
    }
    QPointer<kit::ImageView> guard(view);
    QPointer<QObject> within(container);
    // Ends the load on the main queue. Failure sets the view directly; success leaves the view
    // alone and reloads the collection instead, provided the container still exists, is a
    // CollectionView and has an image cell at the path.
    auto report = [guard, within, path, address](bool ok) {
        if (!guard)
            return;
        if (!ok) {
            guard->setImage(corruptedImage());
            return;
        }
        auto *collection = qobject_cast<kit::CollectionView *>(within.data());
        if (!collection)
            return;
        QWidget *cell = collection->cellForItem(path);
        // The class is matched by its meta-object name, a plain string: renaming or moving the
        // cell class would stop the reloads without a compile error.
        if (cell && cell->inherits("drovel::ImageCollectionCell"))
            collection->reloadData();
    };
    const auto url = usableURL(address);
    if (!url) {
        kit::Dispatch::main([report] { report(false); });
    } else {
        download(*url, [report, address](bool transportFailed, const QImage &image) {
            if (transportFailed || image.isNull()) {
                report(false);
                return;
            }
            // This must come before the report: the reloaded cell looks in the cache, and a miss
            // there would start another download.
            cache().setObject(address, image);
            report(true);
        });
    }
    view->setImage(placeholder);
}

// Sets the downloaded image straight into the view, with no collection involved. An empty or
// unusable address just leaves the placeholder, whereas a failed download or undecodable body
// shows the corrupted image.
void ImageLoader::setImageFromURL(kit::ImageView *view, const QString &address, const QImage &placeholder)
{
    if (!address.isEmpty()) {
        if (auto cached = cache().object(address)) {
            view->setImage(*cached);
            return;
        }
        if (const auto url = usableURL(address)) {
            QPointer<kit::ImageView> guard(view);
            download(*url, [guard, address](bool transportFailed, const QImage &image) {
                const bool failed = transportFailed || image.isNull();
                if (!failed)
                    cache().setObject(address, image);
                if (guard)
                    guard->setImage(failed ? corruptedImage() : image);
            });
        }
    }
    // Reached whenever the cache had nothing, whether or not a download was started.
    view->setImage(placeholder);
}

} // namespace drovel
