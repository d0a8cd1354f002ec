/*
 * Watches the viewport's wheel events and the two scroll bars, and turns both into one dragging
 * state that the delegate hears about. Beginning while dragging and ending while at rest do
 * nothing, so the delegate gets its begin and end calls in pairs while it stays set. Value changes
 * of the bars are reported on their own, with or without a drag.
 */
#include "kit/ui/ScrollTracking.h"

#include "kit/core/Clock.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPointer>
#include <QScrollBar>

namespace kit {

// Being a child of the area lets of() find the tracker again and ends its life with the area's.
ScrollTracking::ScrollTracking(QAbstractScrollArea *area) : QObject(area), m_area(area)
{
    area->viewport()->installEventFilter(this);
    for (QScrollBar *bar : {area->horizontalScrollBar(), area->verticalScrollBar()}) {
        connect(bar, &QScrollBar::valueChanged, this, [this] {
            if (m_delegate)
                m_delegate->scrollViewDidScroll(m_area);
        });
        connect(bar, &QScrollBar::sliderPressed, this, &ScrollTracking::beginDrag);
        connect(bar, &QScrollBar::sliderReleased, this, &ScrollTracking::endDrag);
    }
}

ScrollTracking *ScrollTracking::of(QAbstractScrollArea *area)
{
    // Direct children only, as a scroll area nested deeper inside may have a tracker of its own.
    if (auto *existing = area->findChild<ScrollTracking *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new ScrollTracking(area);
}

void ScrollTracking::setDelegate(QAbstractScrollArea *area, ScrollViewDelegate *delegate)
{
    of(area)->m_delegate = delegate;
}

void ScrollTracking::setScrollEnabled(QAbstractScrollArea *area, bool enabled)
{
    ScrollTracking *tracking = of(area);
    tracking->m_enabled = enabled;
    area->horizontalScrollBar()->setEnabled(enabled);
    area->verticalScrollBar()->setEnabled(enabled);
}

bool ScrollTracking::isScrollEnabled(const QAbstractScrollArea *area)
{
    // Asking does not create a tracker; an area without one was never switched off here and counts
    // as enabled.
    auto *tracking = area->findChild<ScrollTracking *>(QString(), Qt::FindDirectChildrenOnly);
    return !tracking || tracking->m_enabled;
}

bool ScrollTracking::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Wheel || watched != m_area->viewport())
        return QObject::eventFilter(watched, event);
    // Returning true swallows the wheel step before the area sees it.
    if (!m_enabled)
        return true;
    // The filter runs before the area handles the step, so the delegate hears of the drag before
    // the scroll it causes.
    beginDrag();
    // Each step starts the rest anew: steps at 0, 0.1 and 0.2 seconds end the drag at 0.35.
    if (m_rest)
        m_rest->invalidate();
    QPointer<ScrollTracking> self(this);
    m_rest = Timer::scheduled(restSeconds, false, [self] {
        if (self)
            self->endDrag();
    });
    return false;
}

void ScrollTracking::beginDrag()
{
    if (m_dragging)
        return;
    m_dragging = true;
    if (m_delegate)
        m_delegate->scrollViewWillBeginDragging(m_area);
}

void ScrollTracking::endDrag()
{
    if (!m_dragging)
        return;
    // Cleared before the delegate is called, which therefore already sees isDragging() as false.
    m_dragging = false;
    // A released slider can end the drag while a wheel rest is pending; left running, that timer
    // could cut short a later drag.
    if (m_rest) {
        m_rest->invalidate();
        m_rest.reset();
    }
    if (m_delegate)
        m_delegate->scrollViewDidEndDragging(m_area, false);
}

} // namespace kit
