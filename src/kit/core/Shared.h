#pragma once
#include <functional>
#include <memory>
#include <mutex>

namespace kit {

// Shared instances register how to drop themselves, so each test starts clean.
class Shared {
public:
    static void registerReset(std::function<void()> reset);
    // Test-only: runs every registered reset, newest first.
    static void resetAllForTests();
};

// A shared instance made on first use and dropped by the test reset. Keep one as a function-local
// static: `static kit::SharedInstance<Foo> instance([] { return new Foo; }); return instance.get();`
template <typename T>
class SharedInstance {
public:
    explicit SharedInstance(std::function<T *()> make) : m_make(std::move(make))
    {
        Shared::registerReset([this] {
            std::unique_ptr<T> dropped;
            {
                std::lock_guard lock(m_mutex);
                dropped = std::move(m_value);
            }
        });
    }
    T &get()
    {
        std::lock_guard lock(m_mutex);
        if (!m_value)
            m_value.reset(m_make());
        return *m_value;
    }

private:
    std::mutex m_mutex;
    std::function<T *()> m_make;
    std::unique_ptr<T> m_value;
};

} // namespace kit
