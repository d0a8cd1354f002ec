// drovel-host: a host application for the demo. It embeds the framework in a phone-sized window and
// talks to the platform named by $DROVEL_LOOPBACK_SERVER (scripts/demo starts the stand-in there).
#include "DemoHost.h"

#include "entry/AllScenes.h"
#include "state/ServerSettings.h"

#include "kit/chat/ChatKit.h"
#include "kit/map/MapTileStore.h"
#include "kit/media/VideoSession.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QUrl>
#include <cstdio>
#include <functional>

namespace {
// The addresses a launcher hands the library, each beside the one the library took. One it refused
// would leave its part of the demo quietly empty (a map without tiles, a chat that never opens).
QStringList refusedAddresses()
{
    struct Handed {
        const char *variable;
        std::function<QString()> taken;
    };
    const QList<Handed> handed{
        {"DROVEL_LOOPBACK_SERVER", [] { return drovel::ServerSettings::productionBaseAddress(); }},
        {"DROVEL_MAP_TILES", [] { return kit::MapTileStore::shared().addressTemplate(); }},
        {"DROVEL_MAP_SERVICE_BASE", [] { return drovel::ServerSettings::mapServiceBaseAddress(); }},
        {"DROVEL_STORAGE_ENDPOINT", [] { return drovel::ServerSettings::objectStorageEndpoint(); }},
        {"DROVEL_VIDEO_SERVICE", [] { return kit::VideoSession::serviceAddress().toString(); }},
        {"DROVEL_CHAT_SERVICE",
         [] {
             const auto address = kit::ChatKit::serviceAddress();
             return address ? address->toString() : QString();
         }},
    };
    QStringList refused;
    for (const Handed &h : handed) {
        const QString given = qEnvironmentVariable(h.variable);
        if (!given.isEmpty() && QUrl(h.taken()) != QUrl(given))
            refused << QStringLiteral("%1=%2").arg(QString::fromLatin1(h.variable), given);
    }
    return refused;
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("drovel-host"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The demo host of the Drovel framework."));
    parser.addHelpOption();
    const QCommandLineOption driveOption(QStringLiteral("drive"),
                                         QStringLiteral("Sign in by itself and save a picture of each screen."));
    const QCommandLineOption shotsOption(QStringLiteral("screenshots"), QStringLiteral("Folder for the pictures."),
                                         QStringLiteral("DIR"), QDir::current().filePath(QStringLiteral("demo-screenshots")));
    parser.addOptions({driveOption, shotsOption});
    parser.process(app);

    // The demo's settings: the stand-in's demo agent unless the environment names another. The key
    // goes to the framework only.
    DemoHost::Settings settings{qEnvironmentVariable("DROVEL_DEMO_LOGIN_ID", QStringLiteral("demo.agent")),
                                qEnvironmentVariable("DROVEL_DEMO_API_KEY", QStringLiteral("demo-sdk-key")),
                                qEnvironmentVariable("DROVEL_DEMO_PASSWORD", QStringLiteral("drovel-demo"))};

    drovel::registerAllScenes();
    if (const QStringList refused = refusedAddresses(); !refused.isEmpty()) {
        for (const QString &address : refused)
            std::fprintf(stderr, "demo: the library refused the address %s\n", qPrintable(address));
        return 1;
    }
    DemoHost host(settings);
    host.start();
    if (!parser.isSet(driveOption)) {
        if (QGuiApplication::platformName() != QLatin1String("offscreen"))
            host.showControls();
        return app.exec();
    }
    const QString folder = parser.value(shotsOption);
    QDir().mkpath(folder);
    std::printf("demo: screenshots go to %s\n", qPrintable(QDir(folder).absolutePath()));
    int result = 1;
    host.drive(folder, [&result](bool ok) {
        result = ok ? 0 : 1;
        QCoreApplication::quit();
    });
    app.exec();
    return result;
}
