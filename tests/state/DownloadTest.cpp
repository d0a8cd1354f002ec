#include "state/Singleton.h"
#include "util/Texts.h"
#include "widgets/ErrorView.h"

#include "kit/Dispatch.h"
#include "kit/Reachability.h"

#include <QEventLoop>
#include <QFile>
#include <QHttpServer>
#include <QTimer>
#include <gtest/gtest.h>

using namespace drovel;

namespace {
// The message the error banner shows now, once the main queue has run; empty without a banner.
QString bannerText()
{
    kit::Dispatch::drainMain();
    const ErrorView *banner = Singleton::shared().errorMessageView;
    return banner && banner->errorMessage ? banner->errorMessage->text() : QString();
}

Singleton::FileDownload download(const std::optional<QUrl> &source, const std::optional<QUrl> &destination)
{
    std::optional<Singleton::FileDownload> result;
    QEventLoop loop;
    Singleton::downloadFileIfNeeded(source, destination, [&](const Singleton::FileDownload &r) {
        result = r;
        loop.quit();
    });
    if (!result) {
        QTimer::singleShot(10'000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    EXPECT_TRUE(result) << "the completion ran";
    return result.value_or(Singleton::FileDownload{});
}

QByteArray contents(const QUrl &url)
{
    QFile f(url.toLocalFile());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

TEST(Download, FromALoopbackServer)
{
    QHttpServer server;
    int hits = 0;
    server.route("/manual.pdf", [&hits] {
        ++hits;
        return QByteArray("%PDF-1.4 test document");
    });
    const quint16 port = server.listen(QHostAddress::LocalHost);
    ASSERT_NE(port, 0);
    const QUrl base(QStringLiteral("http://127.0.0.1:%1").arg(port));
    const QUrl destination = QUrl::fromLocalFile(Singleton::agentFilePath("manual.pdf"));

    const auto fetched = download(base.resolved(QUrl("/manual.pdf")), destination);
    EXPECT_TRUE(fetched.done);
    EXPECT_FALSE(fetched.alreadyThere);
    EXPECT_EQ(fetched.httpStatus, 200);
    ASSERT_TRUE(fetched.fileURL);
    EXPECT_EQ(contents(*fetched.fileURL), "%PDF-1.4 test document");
    EXPECT_NE(fetched.fileURL, destination) << "moving it is the caller's work";
    EXPECT_EQ(bannerText(), "");

    // Once the file is where it belongs, nothing is fetched.
    ASSERT_TRUE(QFile::rename(fetched.fileURL->toLocalFile(), destination.toLocalFile()));
    const auto again = download(base.resolved(QUrl("/manual.pdf")), destination);
    EXPECT_TRUE(again.done);
    EXPECT_TRUE(again.alreadyThere);
    EXPECT_EQ(again.fileURL, destination);
    EXPECT_EQ(hits, 1);

    // A missing file is a failure, reported and shown.
    const auto missing = download(base.resolved(QUrl("/missing.pdf")), QUrl::fromLocalFile(Singleton::agentFilePath("m.pdf")));
    EXPECT_FALSE(missing.done);
    EXPECT_EQ(missing.httpStatus, 404);
    EXPECT_FALSE(missing.fileURL);
    ASSERT_TRUE(missing.error);
    EXPECT_EQ(bannerText(), *missing.error);
}

TEST(Download, OfflineAndUnsupportedAddresses)
{
    kit::Reachability::shared().force(false);
    const auto offline = download(QUrl("http://127.0.0.1:1/x"), QUrl::fromLocalFile(Singleton::agentFilePath("x")));
    EXPECT_FALSE(offline.done);
    EXPECT_FALSE(offline.fileURL);
    EXPECT_FALSE(offline.error);
    EXPECT_EQ(bannerText(), unableToConnectText());
    kit::Reachability::shared().force(true);

    for (const auto &source : {std::optional<QUrl>(), std::optional<QUrl>(QUrl::fromLocalFile("/etc/hostname")),
                               std::optional<QUrl>(QUrl("qrc:/drovel/Info.json"))}) {
        const auto refused = download(source, QUrl::fromLocalFile(Singleton::agentFilePath("y")));
        EXPECT_FALSE(refused.done);
        EXPECT_FALSE(refused.fileURL);
        ASSERT_TRUE(refused.error);
        EXPECT_EQ(bannerText(), *refused.error);
    }
}
