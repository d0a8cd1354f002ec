#pragma once
#include "kit/ui/Storyboard.h"
#include "kit/ui/ViewController.h"

#include <QList>
#include <QString>

namespace drovel::test {

// Plain screens named after their identifiers stand in for the registered ones while the object
// lives; the registered screens come back afterwards, so later tests of the program see them.
class SceneStandIns {
public:
    SceneStandIns(QString storyboard, const QStringList &identifiers) : m_storyboard(std::move(storyboard))
    {
        for (const QString &id : identifiers) {
            m_saved << qMakePair(id, kit::Storyboard::factory(m_storyboard, id));
            kit::Storyboard::registerScene(m_storyboard, id, [id] {
                auto *screen = new kit::ViewController;
                screen->setObjectName(id);
                return screen;
            });
        }
    }
    ~SceneStandIns()
    {
        for (const auto &[id, factory] : m_saved) {
            if (factory)
                kit::Storyboard::registerScene(m_storyboard, id, factory);
            else
                kit::Storyboard::unregisterScene(m_storyboard, id);
        }
    }
    SceneStandIns(const SceneStandIns &) = delete;
    SceneStandIns &operator=(const SceneStandIns &) = delete;

private:
    QString m_storyboard;
    QList<QPair<QString, kit::Storyboard::Factory>> m_saved;
};

} // namespace drovel::test
