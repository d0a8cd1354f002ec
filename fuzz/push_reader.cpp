// Arbitrary bytes as a push payload: the record's reader, the chat alert's completion, the
// banner's detail line, the chat kit's "is this mine" test and its handling of its own pushes.
// Nothing may crash, whatever the bytes.
#include "FuzzEnvironment.h"

#include "notify/NotificationDataObject.h"
#include "notify/PushBanner.h"

#include "kit/chat/ChatKit.h"
#include "kit/ui/ViewController.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <cstddef>
#include <cstdint>

using drovel::NotificationDataObject;

namespace {
kit::ChatKit *g_kit = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    const QString home = setUpFuzzEnvironment();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's SQL registry made before the application, so it outlives the application's clean-up.
    (void)QSqlDatabase::contains(QStringLiteral("drovel.fuzz"));
    static QApplication app(*argc, *argv);
    // Never destroyed: Qt's SQL registry may go first at exit.
    g_kit = new kit::ChatKit(home);
    kit::MurmoUserDetail user;
    user.userUniqueKey = QStringLiteral("driver77");
    g_kit->setUserDetail(user);
    g_kit->setChatPresenter([](kit::ViewController *screen) { delete screen; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!doc.isObject())
        return 0;
    const QJsonObject payload = doc.object();
    NotificationDataObject record(payload);
    record.completeFromChatAlert();
    (void)drovel::PushBanner::detailLine(record);
    if (g_kit->isMurmoNotification(payload))
        g_kit->handleNotification(payload, false);
    return 0;
}
