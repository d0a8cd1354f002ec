#pragma once
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

#include "kit/core/UserDefaults.h"

// A fuzz target's surroundings: a home folder of its own (under base when given), secrets in
// files, and silence from the readers' console lines for malformed input, which would drown the
// fuzzer's own. Returns the home folder.
inline QString setUpFuzzEnvironment(const QString &base = QString())
{
    // The settings are kept by an instance that outlives this holder and saves them as the process
    // ends, which would make the home again once it had gone: they are saved before it goes.
    struct Home {
        explicit Home(const QString &folder) : dir(folder + QStringLiteral("/drovel-fuzz-XXXXXX")) {}
        ~Home()
        {
            if (QFileInfo::exists(dir.path() + QStringLiteral("/Library/Preferences")))
                kit::UserDefaults::standard().synchronize();
        }
        QTemporaryDir dir;
    };
    static Home holder(base.isEmpty() ? QDir::tempPath() : base);
    const QTemporaryDir &home = holder.dir;
    qputenv("DROVEL_HOME", home.path().toUtf8());
    // Qt's runtime folder in the home too, not the one it would share in the machine's temp folder.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString runtime = home.path() + QStringLiteral("/runtime");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    }
    qputenv("DROVEL_SECRETS", "file");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    return home.path();
}
