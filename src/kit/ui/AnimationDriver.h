#pragma once
#include <QAnimationDriver>
#include <functional>
#include <map>
#include <memory>

namespace kit {

class Timer;

// Drives every animation of the process on the kit clock, at 60 frames a second: Qt's own animations
// (it is their installed driver) and the frame observers of the layers and display links. On the
// manual clock, advancing the clock runs the frames that fall due on the way, so no test waits.
class AnimationDriver : public QAnimationDriver {
    Q_OBJECT
public:
    static constexpr double frameDuration = 1.0 / 60.0;

    // Made and installed on the main thread on first use; it lives as long as the application.
    static AnimationDriver &shared();

    qint64 elapsed() const override;

    // Called once a frame while registered; the returned id unregisters. An observer may add or
    // remove observers, itself included, while it runs.
    int addFrameObserver(std::function<void()> frame);
    void removeFrameObserver(int id);
    bool hasFrameObserver(int id) const { return m_observers.count(id) != 0; }
    // Kit-clock seconds of the frame running now, or of the last one.
    double frameTimestamp() const { return m_frameTimestamp; }

protected:
    void start() override;
    void stop() override;

private:
    AnimationDriver();
    void updateTicking();
    void scheduleNextFrame();
    void frame();

    std::map<int, std::function<void()>> m_observers;
    int m_nextId = 1;
    qint64 m_startMSecs = 0;
    // Frames fall on whole sixtieths of a second from the first one, rounded to the clock's milliseconds.
    qint64 m_frameBaseMSecs = 0;
    qint64 m_frameIndex = 0;
    double m_frameTimestamp = 0;
    bool m_inFrame = false;
    std::shared_ptr<Timer> m_timer;
};

} // namespace kit
