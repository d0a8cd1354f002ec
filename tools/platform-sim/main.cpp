// drovel-platform-sim: the platform's HTTP API on loopback, for the demo and for manual runs.
#include "PlatformSim.h"
#include "SimChat.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <cstdio>

// Starts the HTTP server first, then the chat relay, prints both addresses and runs until the
// event loop ends. It returns 2 for a bad --port, and 1 when the certificate is missing or when
// either server cannot start.
int main(int argc, char **argv)
{
    // Headless, but with fonts: the task PDFs it draws carry text.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform plugin is chosen while this object is built, so the variable above has to be
    // set before it.
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("drovel-platform-sim"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The platform's HTTP API stand-in, on 127.0.0.1 only."));
    parser.addHelpOption();
    QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to listen on (0: any free one)."),
                                  QStringLiteral("N"), QStringLiteral("0"));
    QCommandLineOption dataOption(QStringLiteral("data"), QStringLiteral("Folder of the reply fixtures."),
                                  QStringLiteral("DIR"), drovel::sim::PlatformSim::defaultDataDir());
    QCommandLineOption httpsOption(QStringLiteral("https"), QStringLiteral("Serve HTTPS with the test certificate."));
    QCommandLineOption chatPortOption(QStringLiteral("chat-port"),
                                      QStringLiteral("Port of the chat relay (0: any free one)."), QStringLiteral("N"),
                                      QStringLiteral("0"));
    parser.addOptions({portOption, dataOption, httpsOption, chatPortOption});
    // Ends the program by itself for --help and for unknown options.
    parser.process(app);

    bool ok = false;
    const uint port = parser.value(portOption).toUInt(&ok);
    // Checked before the cast to 16 bits: 65536 would wrap to 0, which means any free port.
    if (!ok || port > 65535) {
        std::fprintf(stderr, "drovel-platform-sim: --port needs a number from 0 to 65535\n");
        return 2;
    }
    const QString dataDir = parser.value(dataOption);
    drovel::sim::PlatformSim sim(dataDir);
    bool started;
    if (parser.isSet(httpsOption)) {
        // The certificate is read from the same folder as the fixtures, so --data moves both.
        const auto tls = drovel::sim::PlatformSim::testCertificate(dataDir);
        if (!tls) {
            std::fprintf(stderr, "drovel-platform-sim: no test certificate under %s\n", qPrintable(dataDir));
            return 1;
        }
        started = sim.startHttps(tls->first, tls->second, quint16(port));
    } else {
        started = sim.start(quint16(port));
    }
    if (!started) {
        std::fprintf(stderr, "drovel-platform-sim: cannot listen on 127.0.0.1:%u\n", port);
        return 1;
    }
    const uint chatPort = parser.value(chatPortOption).toUInt(&ok);
    drovel::sim::SimChat chat;
    chat.loadAccounts(drovel::sim::SimChat::defaultAccountsFile(dataDir));
    // The tests run from left to right, so the relay is not started on a number that failed to
    // parse or is out of range. The accounts are loaded before it starts to listen.
    if (!ok || chatPort > 65535 || !chat.start(quint16(chatPort))) {
        std::fprintf(stderr, "drovel-platform-sim: cannot start the chat relay\n");
        return 1;
    }
    // The chat relay's line comes first: readers of the HTTP line take it to the end of the output.
    std::printf("drovel-platform-sim chat relay on %s\n", qPrintable(chat.address().toString()));
    std::printf("drovel-platform-sim listening on %s\n", qPrintable(sim.baseUrl()));
    // Output to a pipe is buffered, and exec() does not return while the program serves; without
    // the flush a reader would wait for the addresses.
    std::fflush(stdout);
    return app.exec();
}
