#pragma once
#include <memory>
#include <mutex>

namespace kit {

// A value that one thread owns and replaces as a whole while other threads read it. The owner reads
// through -> and * without a lock (no one else writes); any other thread takes a snapshot (load(),
// or a copy of the holder), which stays valid and unchanged whatever the owner does next. To
// change the value, make a changed copy and assign it.
template <class T>
class SharedSnapshot {
public:
    using Pointer = std::shared_ptr<const T>;

    SharedSnapshot() = default;
    SharedSnapshot(Pointer value) : m_value(std::move(value)) {}
    SharedSnapshot(const SharedSnapshot &other) : m_value(other.load()) {}
    SharedSnapshot &operator=(const SharedSnapshot &other) { return *this = other.load(); }
    SharedSnapshot &operator=(Pointer value)
    {
        std::lock_guard lock(m_mutex);
        m_value.swap(value);
        return *this; // the old value is released after the lock, with the parameter
    }
    void reset() { *this = Pointer(); }

    // Any thread.
    Pointer load() const
    {
        std::lock_guard lock(m_mutex);
        return m_value;
    }
    // The owner thread.
    const T *get() const { return m_value.get(); }
    const T *operator->() const { return m_value.get(); }
    const T &operator*() const { return *m_value; }
    explicit operator bool() const { return bool(m_value); }
    operator Pointer() const { return load(); }

    friend bool operator==(const SharedSnapshot &a, const Pointer &b) { return a.get() == b.get(); }

private:
    mutable std::mutex m_mutex;
    Pointer m_value;
};

} // namespace kit
