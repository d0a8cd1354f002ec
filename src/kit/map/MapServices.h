#pragma once
#include <QString>

namespace kit {

// The map view kit's one call for its API key. The key is held, never logged.
class MapServices {
public:
    static void provideAPIKey(const QString &key);
    static QString apiKey();
};

} // namespace kit
