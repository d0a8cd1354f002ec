#pragma once
#include <QImage>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <memory>

namespace drovel {

class VzEmitterView;

// A particle source over a morphing label: the emitter's settings and its one cell. It plays once:
// new particles stop after its duration. Nothing in the system plays one, so particles are not drawn.
struct VzEmitter {
    struct Cell {
        QString name = QStringLiteral("sparkle");
        float birthRate = 150;
        float velocity = 50;
        float velocityRange = -80;
        float lifetime = 0.16f;
        float lifetimeRange = 0.1f;
        double emissionLongitude = 3.14159265358979323846;
        double emissionRange = 3.14159265358979323846;
        double scale = 0.1;
        double yAcceleration = 100;
        double scaleSpeed = -0.06;
        double scaleRange = 0.1;
        QImage contents;
    };
    // Shared as a layer is: the deferred stop of play keeps it alive until it runs.
    struct Layer {
        QPointF emitterPosition{10, 10};
        QSizeF emitterSize{10, 1};
        QString emitterMode = QStringLiteral("outline");
        QString emitterShape = QStringLiteral("line");
        float birthRate = 1;
        QList<Cell> emitterCells;
        VzEmitterView *superlayer = nullptr;
    };

    VzEmitter(const QString &name, const QString &particleName, float duration);

    void play();
    void stop();

    std::shared_ptr<Layer> layer;
    Cell cell;
    float duration = 0.6f;
};

} // namespace drovel
