// drovel-host: a host application for the demo. It embeds the framework in a phone-sized window and
// talks to the platform named by $DROVEL_LOOPBACK_SERVER (scripts/demo starts the stand-in there).
#include "DemoHost.h"

#include "entry/AllScenes.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <cstdio>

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
