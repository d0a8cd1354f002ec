#pragma once
#include <QString>

namespace kit {

// The app's home folder and the standard folders under it. The home is $DROVEL_HOME when set,
// else the platform's app-data folder. Folders are created on first use.
class Paths {
public:
    static QString home();
    static QString documents();
    static QString library();
    static QString caches();
    static QString tmp();
    static QString preferences();
};

} // namespace kit
