#pragma once
#include "widgets/VzEmitter.h"

#include <QHash>
#include <QWidget>
#include <functional>
#include <optional>

namespace drovel {

// Holds named emitters over a view; their layers are this view's sublayers.
class VzEmitterView : public QWidget {
    Q_OBJECT
public:
    using Configure = std::function<void(VzEmitter::Layer &, VzEmitter::Cell &)>;

    explicit VzEmitterView(QWidget *parent = nullptr);
    ~VzEmitterView() override;

    // The emitter already under the name, unchanged; else a new one, configured and added.
    VzEmitter createEmitter(const QString &name, const QString &particleName, float duration,
                            const Configure &configure = {});
    std::optional<VzEmitter> emitterByName(const QString &name) const;
    void removeAllEmitters();

    const QList<std::shared_ptr<VzEmitter::Layer>> &sublayers() const { return m_sublayers; }
    void removeSublayer(const std::shared_ptr<VzEmitter::Layer> &layer);

private:
    QHash<QString, VzEmitter> &emitters();

    std::optional<QHash<QString, VzEmitter>> m_emitters;
    QList<std::shared_ptr<VzEmitter::Layer>> m_sublayers;
};

} // namespace drovel
