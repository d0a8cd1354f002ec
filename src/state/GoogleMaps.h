#pragma once
#include <QJsonObject>
#include <QString>

namespace drovel {

// The account's Google Directions plan: plan 2 signs requests for a client, any other sends a key.
class GoogleMaps {
public:
    GoogleMaps() = default;
    explicit GoogleMaps(const QJsonObject &json);

    qint64 planType = 1;
    QString clientId;
    QString mapKey;
    QString signature;
};

} // namespace drovel
