// drovel-secrets-child: one side of the secure store's end trial, in a process of its own.
//   --change together|apart  sets "accessToken", then removes it (apart: once the value has been
//                            kept), prints "removed" and ends as --end says:
//   --end runs-on|normally|at-once  runs on until its input closes, returns from main, or _exit(0)
//   --read                   prints the value a fresh store reads ("none" when there is none)
//   --read-as-it-ends        the same read on the library's pool, still waiting as the application
//                            ends (main returns once the reader has begun)
// --keyring DIR keeps the keyring's entries in files under DIR (a stand-in that accepts every call);
// without it the system's keyring is used. The home is $DROVEL_HOME.
#include "kit/core/Dispatch.h"
#include "kit/core/SecureStore.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QSocketNotifier>
#include <cstdio>
#include <unistd.h>

namespace {

const QString kName = QStringLiteral("accessToken");

// Another process's keyring: what it keeps outlives the process, as the system's does.
class FolderKeyring : public kit::SecureStore::Keyring {
public:
    explicit FolderKeyring(const QString &folder) : m_folder(folder) { QDir().mkpath(folder); }
    std::optional<QString> read(const QString &name) override
    {
        QFile file(path(name));
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return QString::fromUtf8(file.readAll());
    }
    bool write(const QString &name, const QString &value) override
    {
        QFile file(path(name));
        return file.open(QIODevice::WriteOnly) && file.write(value.toUtf8()) >= 0 && file.flush();
    }
    bool remove(const QString &name) override { return !QFile::exists(path(name)) || QFile::remove(path(name)); }

private:
    QString path(const QString &name) const { return m_folder + QLatin1Char('/') + name; }
    const QString m_folder;
};

void say(const char *line)
{
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void sayValue(const std::optional<QString> &kept)
{
    say(kept ? qPrintable(QStringLiteral("value:") + *kept) : "none");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption change(QStringLiteral("change"), QStringLiteral("together or apart"), QStringLiteral("how"));
    const QCommandLineOption end(QStringLiteral("end"), QStringLiteral("runs-on, normally or at-once"), QStringLiteral("how"));
    const QCommandLineOption read(QStringLiteral("read"), QStringLiteral("Print the kept value."));
    const QCommandLineOption readAsItEnds(QStringLiteral("read-as-it-ends"), QStringLiteral("Print it from the pool as the application ends."));
    const QCommandLineOption keyring(QStringLiteral("keyring"), QStringLiteral("The stand-in's folder."), QStringLiteral("DIR"));
    parser.addOptions({change, end, read, readAsItEnds, keyring});
    parser.process(app);
    if (parser.isSet(keyring))
        kit::SecureStore::setKeyring(std::make_shared<FolderKeyring>(parser.value(keyring)));
    auto &store = kit::SecureStore::shared();

    if (parser.isSet(read)) {
        sayValue(store.value(kName));
        return 0;
    }
    if (parser.isSet(readAsItEnds)) {
        QSemaphore reading;
        kit::Dispatch::background([&store, &reading] {
            reading.release();
            sayValue(store.value(kName));
        });
        reading.acquire();
        return 0;
    }
    store.setValue(kName, QStringLiteral("token-abc"));
    // A read of another name waits its turn behind the write: the value has been kept by then.
    if (parser.value(change) == QLatin1String("apart"))
        store.value(QStringLiteral("chatToken"));
    store.remove(kName);
    say("removed");

    const QString how = parser.value(end);
    if (how == QLatin1String("at-once"))
        ::_exit(0);
    if (how == QLatin1String("runs-on")) {
        QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
            char byte;
            if (::read(STDIN_FILENO, &byte, 1) <= 0)
                app.quit();
        });
        return app.exec();
    }
    return 0;
}
