#pragma once
#include <QObject>

class QAbstractScrollArea;

namespace kit {

class Timer;

// What a scrolling view tells its delegate about the agent moving it.
class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(QAbstractScrollArea *) {}
    virtual void scrollViewWillBeginDragging(QAbstractScrollArea *) {}
    virtual void scrollViewDidEndDragging(QAbstractScrollArea *, bool /*willDecelerate*/) {}
    virtual void scrollViewWillBeginDecelerating(QAbstractScrollArea *) {}
    virtual void scrollViewDidEndDecelerating(QAbstractScrollArea *) {}
};

// Reports a scroll area's movements to a delegate, and switches its scrolling off and on. On a
// desktop a drag is a held scroll bar or a run of wheel steps, which ends once the wheel has rested
// for restSeconds on the kit clock; nothing decelerates afterwards. Programmatic scrolling works
// whether scrolling is on or not, and is reported as a scroll.
class ScrollTracking : public QObject {
    Q_OBJECT
public:
    static constexpr double restSeconds = 0.15;

    // The area's tracker, made on first use; the delegate is not owned and may be null.
    static ScrollTracking *of(QAbstractScrollArea *area);
    static void setDelegate(QAbstractScrollArea *area, ScrollViewDelegate *delegate);
    static void setScrollEnabled(QAbstractScrollArea *area, bool enabled);
    static bool isScrollEnabled(const QAbstractScrollArea *area);

    bool isDragging() const { return m_dragging; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit ScrollTracking(QAbstractScrollArea *area);
    void beginDrag();
    void endDrag();

    QAbstractScrollArea *m_area;
    ScrollViewDelegate *m_delegate = nullptr;
    bool m_enabled = true;
    bool m_dragging = false;
    std::shared_ptr<Timer> m_rest;
};

} // namespace kit
