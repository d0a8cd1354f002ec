#pragma once
#include <QFont>
#include <QString>

namespace kit {

// Fonts by face name ("Montserrat-SemiBold") and size in points. The faces ship in the framework's
// resources when they could be fetched; a face that is not there gives the default family at the
// face's weight, never a failure.
class Fonts {
public:
    static QFont font(const QString &faceName, double size);
    static bool isAvailable(const QString &faceName);
};

} // namespace kit
