#pragma once
#include <QObject>

namespace drovel::test {

// Stands for the screen whose vehicle row a save redraws: it counts the calls by name.
class VehicleRowRecorder : public QObject {
    Q_OBJECT
public:
    int saved = 0;
    Q_INVOKABLE void vehicleSaved() { ++saved; }
};

} // namespace drovel::test
