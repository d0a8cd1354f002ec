#include "PlatformSim.h"
#include "SimDayGenerator.h"
#include "SimTaskBoard.h"

#include <QDate>
#include <QJsonArray>
#include <QMutex>
#include <memory>

namespace drovel::sim {

QList<PlatformSim::Route> offerRoutes(const PlatformSim &sim)
{
    Q_UNUSED(sim);
    // The demo agent's offers are those of its generated day, made once per day.
    struct DemoOffers {
        QMutex mutex;
        QDate day;
        QJsonArray offers;
    };
    auto demo = std::make_shared<DemoOffers>();
    // The open offers of "offers.json" (the demo agent's: its generated day's): an offer any of whose
    // tasks the board holds as answered leaves the list.
    return {{QStringLiteral("get_new_tasks"), QStringLiteral("POST"), {QStringLiteral("access_token")}, true,
             [demo](const RecordedRequest &r, PlatformSim &s) {
                 QJsonObject reply = s.readFixture(QStringLiteral("offers.json"));
                 QJsonObject data = reply.value(QStringLiteral("data")).toObject();
                 if (r.parameters.value(QStringLiteral("access_token")).toString() == QStringLiteral("demo-access-token")) {
                     QMutexLocker lock(&demo->mutex);
                     if (demo->day != QDate::currentDate()) {
                         demo->day = QDate::currentDate();
                         demo->offers = generatedOffers(demo->day);
                     }
                     data.insert(QStringLiteral("new_tasks"), demo->offers);
                 }
                 QJsonArray open;
                 for (const QJsonValue &offer : data.value(QStringLiteral("new_tasks")).toArray()) {
                     bool answered = false;
                     for (const QJsonValue &task : offer.toArray())
                         answered = answered || s.taskBoard().answered(task.toObject());
                     if (!answered)
                         open.append(offer);
                 }
                 data.insert(QStringLiteral("new_tasks"), open);
                 reply.insert(QStringLiteral("data"), data);
                 return SimReply::json(reply);
             }}};
}

} // namespace drovel::sim
