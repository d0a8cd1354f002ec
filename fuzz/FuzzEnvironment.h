#pragma once
#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

// A fuzz target's surroundings: a home folder of its own (under base when given), secrets in
// files, and silence from the readers' console lines for malformed input, which would drown the
// fuzzer's own. Returns the home folder.
inline QString setUpFuzzEnvironment(const QString &base = QString())
{
    static QTemporaryDir home(base.isEmpty() ? QDir::tempPath() + QStringLiteral("/drovel-fuzz-XXXXXX")
                                             : base + QStringLiteral("/drovel-fuzz-XXXXXX"));
    qputenv("DROVEL_HOME", home.path().toUtf8());
    qputenv("DROVEL_SECRETS", "file");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    return home.path();
}
