#pragma once
#include <functional>

namespace kit {

// A frame tick in the manner of a display link: calls its owner once a frame while not paused.
// The owner keeps it as a member; destroying it ends the ticks, so a tick never reaches a gone owner.
class DisplayLink {
public:
    explicit DisplayLink(std::function<void()> tick);
    ~DisplayLink();
    DisplayLink(const DisplayLink &) = delete;
    DisplayLink &operator=(const DisplayLink &) = delete;

    bool isPaused() const { return m_id == 0; }
    void setPaused(bool paused);
    // Seconds between two frames, and how many frames pass between two ticks.
    double duration() const;
    int frameInterval() const { return 1; }
    // Kit-clock seconds of the last frame.
    double timestamp() const;

private:
    std::function<void()> m_tick;
    int m_id = 0;
};

} // namespace kit
