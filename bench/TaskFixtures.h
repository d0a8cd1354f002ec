#pragma once
// The task fixtures the benchmarks build their days from.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>

namespace bench {

inline QJsonObject taskFixture(const char *name)
{
    QFile f(QStringLiteral(DROVEL_FIXTURES_DIR "/tasks/") + QString::fromLatin1(name));
    f.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(f.readAll()).object();
}

// One task of each kind: a pickup, a delivery, an appointment and a pickup-delivery pair.
inline QList<QJsonObject> taskKinds()
{
    QList<QJsonObject> kinds = {taskFixture("pickup.json"), taskFixture("delivery.json"),
                                taskFixture("appointment.json")};
    for (const auto &t : taskFixture("pickup_delivery_pair.json").value("data").toArray())
        kinds << t.toObject();
    return kinds;
}

} // namespace bench
