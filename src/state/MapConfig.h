#pragma once
#include <QJsonObject>
#include <QString>
#include <optional>

namespace drovel {

// What "map_config" holds: the account's choice of map provider and each provider's settings.
// (The Google record's type name differs from GoogleMaps only in case, so the provider records
// share this header rather than risk two file names that clash on case-blind file systems.)

// The provider whose credentials go with the map-service requests: 0 the maker's own service,
// 1 HERE, 2 Google, 3 Mapbox.
class MapConfig {
public:
    MapConfig() = default;
    explicit MapConfig(const QJsonObject &json);

    std::optional<qint64> setMap = 0;
    std::optional<qint64> type = 0;
};

// Google credentials for the maker's map service.
class GOOGLEMaps {
public:
    GOOGLEMaps() = default;
    explicit GOOGLEMaps(const QJsonObject &json);

    QString api_key;
    QString client_id;
    QString signature_key;
};

// Settings of the maker's own map service.
class ostrelMap {
public:
    ostrelMap() = default;
    explicit ostrelMap(const QJsonObject &json);

    QString ios_fm_key;
    qint64 skip_cache = 0;
};

class HereMap {
public:
    HereMap() = default;
    explicit HereMap(const QJsonObject &json);

    QString app_code;
    QString app_id;
};

class MapBox {
public:
    MapBox() = default;
    explicit MapBox(const QJsonObject &json);

    QString access_token;
};

} // namespace drovel
