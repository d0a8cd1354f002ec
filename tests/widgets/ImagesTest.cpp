/*
 * Exercises image loading from the network and from disk, the cache both share, the rules for
 * names and removal in the image folder, and a set of small view helpers. Network tests talk to a
 * real loopback server, or to a silent one. Since loads finish later, a test first checks what the
 * view shows right after the call, then pumps the event loop through eventually() until the result
 * arrives. The cache is keyed by address or file name, which the tests use to tell a fetched image
 * from a remembered one.
 */
#include "net/ImageLoader.h"
#include "net/NetworkingHelper.h"
#include "net/RequestRegistry.h"
#include "state/Singleton.h"
#include "util/AuxillaryImages.h"
#include "util/ImageCache.h"
#include "util/ViewExtensions.h"

#include "kit/ui/CollectionView.h"
#include "kit/core/Dispatch.h"
#include "kit/ui/Gestures.h"
#include "kit/ui/Keyboard.h"
#include "kit/core/Paths.h"
#include "kit/ui/View.h"
#include "kit/ui/ViewController.h"

#include "support/TestEnvironment.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

using namespace drovel;

namespace {
QImage solid(QSize size, QColor color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// PNG is lossless, so the red survives the round trip exactly and can be compared for equality;
// the JPEG tests further down use thresholds instead.
QByteArray png(QColor color)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    solid(QSize(8, 8), color).save(&buffer, "PNG");
    return bytes;
}

// A loopback web server: "/red.png" is an image, anything else an error page; it counts requests.
class ImageServer : public QTcpServer {
public:
    int requests = 0;
    ImageServer()
    {
        // Port 0 lets the system pick a free port; address() reads the real one back.
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket *socket = nextPendingConnection()) {
                // The socket is also the context object, so the handler goes away with it.
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    const QByteArray request = socket->readAll();
                    ++requests;
                    const bool image = request.startsWith("GET /red.png");
                    // The error body is HTML on purpose: it cannot be decoded as an image.
                    const QByteArray body = image ? png(Qt::red) : QByteArray("<html>missing</html>");
                    socket->write((image ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n") + QByteArray("Content-Length: ")
                                  + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    // Closing this way still sends the data already written before the connection
                    // ends.
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QString address(const char *path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(QLatin1String(path));
    }
};

// Lets the event loop run until the condition holds (network replies, background decoding).
bool eventually(const std::function<bool()> &condition, int limitMs = 5000)
{
    // The condition is tested before any pumping, so one that already holds returns at once.
    // Events alone are not enough: work posted to the main queue runs only when drained here. The
    // final check lets a result from the last round count even if the time is up.
    QElapsedTimer t;
    t.start();
    while (!condition() && t.elapsed() < limitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        kit::Dispatch::drainMain();
    }
    return condition();
}

QColor centre(const kit::ImageView &view)
{
    // An 8x8 image is sampled at (4, 4). An empty view gives an invalid colour, which equals no
    // real one, so waiting on a colour is fine before anything has loaded.
    const QImage i = view.image();
    return i.isNull() ? QColor() : i.pixelColor(i.width() / 2, i.height() / 2);
}
} // namespace

TEST(ImageLoading, RemoteImagesAreCachedAndBadRepliesShowTheCorruptedImage)
{
    ImageServer server;
    const QImage placeholder = solid(QSize(4, 4), Qt::gray);
    kit::ImageView view;

    ImageLoader::setImageFromURL(&view, server.address("/red.png"), placeholder);
    // No events have run since the call, so the placeholder must have been set inside it.
    EXPECT_EQ(view.image(), placeholder) << "the placeholder shows first";
    ASSERT_TRUE(eventually([&] { return centre(view) == QColor(Qt::red); }));
    EXPECT_EQ(server.requests, 1);

    kit::ImageView again;
    // There is no waiting here: a cached image has to be in the view when the call returns.
    ImageLoader::setImageFromURL(&again, server.address("/red.png"), placeholder);
    EXPECT_EQ(centre(again), QColor(Qt::red)) << "from the cache at once, never the placeholder";
    kit::ImageView third;
    // This variant also returns the image. Pixel (4, 4) lies outside the 4x4 placeholder, so only
    // the 8x8 download can give red there.
    EXPECT_EQ(ImageLoader::loadImageFromURL(server.address("/red.png"), &third, placeholder,
                                            kit::ImageView::ContentMode::scaleAspectFill)
                  .pixelColor(4, 4),
              QColor(Qt::red));
    EXPECT_EQ(server.requests, 1) << "no traffic for a cached address";
    EXPECT_TRUE(ImageCache::shared().object(server.address("/red.png"))) << "the helper's cache is the shared one";

    kit::ImageView page;
    // This is the second request the server sees; the count of 2 at the end is this one plus the
    // first red image.
    ImageLoader::setImageFromURL(&page, server.address("/missing"), placeholder);
    ASSERT_TRUE(eventually([&] { return page.image() == ImageLoader::corruptedImage(); }));
    EXPECT_FALSE(NetworkingHelper::shared().allImagesCache.object(server.address("/missing")))
        << "an error page never enters the cache";

    kit::ImageView empty;
    ImageLoader::setImageFromURL(&empty, QString(), placeholder);
    EXPECT_EQ(empty.image(), placeholder);
    EXPECT_EQ(server.requests, 2) << "no request for an empty address";
}

TEST(ImageLoading, RemoteCellImagesReloadTheirCollectionOnly)
{
    ImageServer server;
    const QImage placeholder = solid(QSize(4, 4), Qt::gray);
    kit::ImageView view;
    // A text that is no address still fails asynchronously, so the placeholder is seen before the
    // corrupted image.
    ImageLoader::loadRemoteImage(&view, QStringLiteral("not a url"), placeholder, {0, 0}, nullptr);
    EXPECT_EQ(view.image(), placeholder);
    ASSERT_TRUE(eventually([&] { return view.image() == ImageLoader::corruptedImage(); }))
        << "the placeholder first, then the corrupted image";

    // Stands where the cell's collection would be. With an object of another kind, the load still
    // fills the cache but leaves the view alone.
    QObject notACollection;
    kit::ImageView cellImage;
    ImageLoader::loadRemoteImage(&cellImage, server.address("/red.png"), placeholder, {0, 0}, &notACollection);
    // The view never changes in this case, so the cache entry is the sign that the download is
    // done.
    ASSERT_TRUE(eventually([&] { return NetworkingHelper::shared().allImagesCache.object(server.address("/red.png")).has_value(); }));
    EXPECT_EQ(cellImage.image(), placeholder) << "cached, but the view itself is not set";
}

// Image downloads are session transfers: log-out cancels them like any other.
TEST(ImageLoading, LogOutCancelsARunningImageDownload)
{
    // It listens but never answers, which keeps the download running until something cancels it.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    const QImage placeholder = solid(QSize(4, 4), Qt::gray);
    kit::ImageView view;
    ImageLoader::setImageFromURL(&view, QStringLiteral("http://127.0.0.1:%1/slow.png").arg(silent.serverPort()), placeholder);
    // The transfer must be registered before log-out; cancelling earlier would find nothing to
    // cancel.
    ASSERT_TRUE(eventually([] { return RequestRegistry::shared().runningCount() == 1; }));

    Singleton::shared().cancelRunningRequests();
    // To the view a cancelled download looks like a failed one.
    ASSERT_TRUE(eventually([&] { return view.image() == ImageLoader::corruptedImage(); }));
    // The answer reaches this thread while the session's thread may still be taking the request
    // out of the registry: wait for that, not for a lucky schedule.
    EXPECT_TRUE(eventually([] { return RequestRegistry::shared().runningCount() == 0; }));
}

TEST(ImageLoading, LocalFilesLoadOnceAndANewSaveIsReadAnew)
{
    const QImage placeholder = solid(QSize(4, 4), Qt::gray);
    // JPEG may shift colours slightly, so the checks ask for a channel above 200 rather than for
    // pure blue or green.
    Auxillary::saveImageFile(QStringLiteral("photo.jpg"), solid(QSize(20, 20), Qt::blue));
    kit::ImageView view;
    ImageLoader::loadImageFromLocalFile(QStringLiteral("photo.jpg"), &view, placeholder,
                                        kit::ImageView::ContentMode::scaleAspectFit);
    EXPECT_EQ(view.image(), placeholder);
    ASSERT_TRUE(eventually([&] { return centre(view).blue() > 200; }));
    // Local images are cached under the bare file name, not the full path.
    EXPECT_TRUE(NetworkingHelper::shared().allImagesCache.object(QStringLiteral("photo.jpg")));

    // Same name, new content. If the old entry stayed in the cache, the fresh view below would
    // show blue, whose green part is far below 200.
    Auxillary::saveImageFile(QStringLiteral("photo.jpg"), solid(QSize(20, 20), Qt::green));
    EXPECT_FALSE(NetworkingHelper::shared().allImagesCache.object(QStringLiteral("photo.jpg")))
        << "saving again drops the cached image";
    kit::ImageView fresh;
    ImageLoader::loadLocalImage(&fresh, QStringLiteral("photo.jpg"), placeholder);
    ASSERT_TRUE(eventually([&] { return centre(fresh).green() > 200; }));

    kit::ImageView none;
    ImageLoader::loadLocalImage(&none, QStringLiteral("absent.jpg"), placeholder);
    // A condition that never holds simply runs the loop for 300 ms, and its result is ignored.
    // That gives a late load the chance to change the view; an absent file leaves the placeholder,
    // unlike a failed download.
    eventually([] { return false; }, 300);
    EXPECT_EQ(none.image(), placeholder);
}

TEST(LocalImageFiles, StayInsideTheImageFolder)
{
    const QString folder = kit::Paths::documents() + QStringLiteral("/Image");
    EXPECT_EQ(Auxillary::imageFilePath(QStringLiteral("a.jpg")), folder + QStringLiteral("/a.jpg"));
    EXPECT_TRUE(QDir(folder).exists());
    // Names that hold a separator, mean a folder or are empty give an empty path instead of one
    // outside the folder.
    for (const char *bad : {"../a.jpg", "x/y.jpg", "..", ".", ""})
        EXPECT_TRUE(Auxillary::imageFilePath(QString::fromLatin1(bad)).isEmpty()) << bad;

    // A real file one level above the image folder, exactly where "../keep.txt" would lead, so its
    // survival shows that the removal was refused.
    QFile outside(kit::Paths::documents() + QStringLiteral("/keep.txt"));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();
    Auxillary::removeImageFile(QStringLiteral("../keep.txt"));
    EXPECT_TRUE(outside.exists());
    // A refused save reports an empty path and writes nothing.
    EXPECT_TRUE(Auxillary::saveImageFile(QStringLiteral("../x.jpg"), solid(QSize(2, 2), Qt::red)).isEmpty());
    EXPECT_FALSE(QFile::exists(kit::Paths::documents() + QStringLiteral("/x.jpg")));
}

TEST(LocalImageFiles, ClearingKeepsFilesWaitingForUpload)
{
    // The setter hands back the previous source. It is kept here and put back at the end, because
    // the source outlives this test.
    const auto store = Auxillary::setKeptFilesSource({}); // the store's own source is tried elsewhere
    Auxillary::saveImageFile(QStringLiteral("sent.jpg"), solid(QSize(2, 2), Qt::red));
    Auxillary::saveImageFile(QStringLiteral("waiting.jpg"), solid(QSize(2, 2), Qt::red));
    Auxillary::removeCachedImageFiles();
    EXPECT_TRUE(QFile::exists(Auxillary::imageFilePath(QStringLiteral("sent.jpg"))))
        << "without word of what is pending, nothing goes";
    // A store that cannot tell: neither the clean-up nor a removal takes a file.
    Auxillary::setKeptFilesSource([] { return std::optional<QSet<QString>>(); });
    Auxillary::removeCachedImageFiles();
    Auxillary::removeImageFile(QStringLiteral("sent.jpg"));
    EXPECT_TRUE(QFile::exists(Auxillary::imageFilePath(QStringLiteral("sent.jpg"))));

    // Now the pending files are known: the clean-up takes what is not in the set and spares what
    // is.
    Auxillary::setKeptFilesSource([] { return std::optional(QSet<QString>{QStringLiteral("waiting.jpg")}); });
    Auxillary::removeCachedImageFiles();
    EXPECT_FALSE(QFile::exists(Auxillary::imageFilePath(QStringLiteral("sent.jpg"))));
    EXPECT_TRUE(QFile::exists(Auxillary::imageFilePath(QStringLiteral("waiting.jpg"))));
    Auxillary::setKeptFilesSource(store);
}

TEST(LocalImageFiles, OrientationIsStraightened)
{
    // One red pixel at the top left makes the turn traceable: in a picture 10 high, (x, y) goes to
    // (9 - y, x), so (0, 0) lands on (9, 0) and 30x10 becomes 10x30.
    QImage sideways(QSize(30, 10), QImage::Format_RGB32);
    sideways.fill(Qt::white);
    sideways.setPixelColor(0, 0, Qt::red);
    const QImage upright = Auxillary::fixImageOrientation(sideways, Auxillary::ImageOrientation::right);
    EXPECT_EQ(upright.size(), QSize(10, 30));
    EXPECT_EQ(upright.pixelColor(9, 0), QColor(Qt::red)) << "a quarter turn clockwise";
    const QImage same = Auxillary::fixImageOrientation(sideways, Auxillary::ImageOrientation::up);
    // Equal cache keys mean the upright picture is handed back as it is, with no pixels copied.
    EXPECT_EQ(same.cacheKey(), sideways.cacheKey());
}

TEST(ViewExtensions, SpacingShadowsCornersBordersAndKeyboardTaps)
{
    QLabel label;
    addCharacterSpacing(&label, 1.8);
    EXPECT_EQ(label.font().letterSpacing(), 0) << "no text: nothing";
    label.setText(QStringLiteral("Title 🚚"));
    addCharacterSpacing(&label, 1.8);
    // The tolerance leaves room for the rounding with which QFont stores spacing.
    EXPECT_NEAR(label.font().letterSpacing(), 1.8, 0.01);

    QWidget view;
    view.resize(100, 100);
    // The flag mirrors the shadow: true throws it up and left, false down and right.
    dropShadowRasterized(&view, true);
    EXPECT_EQ(kit::View::shadow(&view)->offset, QPointF(-2, -3));
    dropShadowRasterized(&view, false);
    EXPECT_EQ(kit::View::shadow(&view)->offset, QPointF(2, 3));
    dropShadow(&view);
    EXPECT_EQ(kit::View::shadow(&view)->opacity, 0.7);

    // Rounding again replaces the mask. Had the first one remained, its radius of 10 would cut off
    // (1, 99) in the bottom left corner; (0, 0) is cut by the second mask too.
    roundCorners(&view, allCorners, 10, 100, 100);
    roundCorners(&view, topLeft | topRight, 10, 100, 5000);
    EXPECT_TRUE(view.mask().contains(QPoint(1, 99))) << "only the second mask: bottom corners square";
    EXPECT_FALSE(view.mask().contains(QPoint(0, 0)));

    QWidget first, second;
    setBorderUIColor(&first, QColor(Qt::red));
    // The second view was never given a colour: what is set through one view is read back through
    // another. Passing no colour later leaves the shared red in place.
    EXPECT_EQ(borderUIColor(&second), QColor(Qt::red));
    EXPECT_EQ(kit::View::borderColor(&second), QColor(Qt::red));
    setBorderUIColor(&first, std::nullopt);
    EXPECT_EQ(borderUIColor(&second), QColor(Qt::red));

    kit::Window window;
    auto *screen = new kit::ViewController;
    window.setRootViewController(screen);
    window.makeKeyAndVisible();
    auto *field = new QLineEdit(screen->view());
    auto *button = new QPushButton(QStringLiteral("Go"), screen->view());
    button->setGeometry(0, 100, 80, 40);
    field->show();
    button->show();
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    addTapToDismissKeyboard(screen);
    // Focus and keyboard are both on before the tap, otherwise the checks that they are gone would
    // prove nothing.
    field->setFocus();
    kit::Keyboard::show();
    kit::Touch::tap(button);
    EXPECT_EQ(clicks, 1) << "the button still gets the tap";
    EXPECT_FALSE(field->hasFocus());
    EXPECT_FALSE(kit::Keyboard::isVisible());
}
