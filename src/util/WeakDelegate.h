#pragma once
#include <QObject>
#include <QPointer>

namespace drovel {

// A delegate a view reports to without owning it. When the delegate is a QObject its end is
// noticed and the view calls nothing on it afterwards; any other delegate must outlive the view.
template <typename Interface>
class WeakDelegate {
public:
    WeakDelegate() = default;
    WeakDelegate(Interface *delegate) { *this = delegate; }

    WeakDelegate &operator=(Interface *delegate)
    {
        m_delegate = delegate;
        m_object = dynamic_cast<QObject *>(delegate);
        m_isObject = m_object != nullptr;
        return *this;
    }

    Interface *get() const { return m_isObject && !m_object ? nullptr : m_delegate; }
    Interface *operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Interface *other) const { return get() == other; }

private:
    Interface *m_delegate = nullptr;
    QPointer<QObject> m_object;
    bool m_isObject = false;
};

} // namespace drovel
