#pragma once
#include "kit/ui/ActivityIndicatorView.h"

#include <QPointer>
#include <QWidget>

namespace drovel {

// The one progress overlay: dims the whole app window and spins in its centre; touches stop at it.
// show and hide may be called from any thread; their work runs on the main queue in call order.
class ActivityIndicator : public QWidget {
    Q_OBJECT
public:
    static ActivityIndicator &shared();
    static void show();
    static void showIndicator() { show(); }
    static void hide();

    // The spinner while the overlay shows, else null.
    kit::ActivityIndicatorView *activityIndicator() const { return m_spinner; }
    bool isShowing() const { return m_spinner != nullptr; }

    // The spinner appears this long after a show reaches the main queue, so a view can settle first.
    static constexpr double showDelay = 0.1;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    ActivityIndicator();
    void runShow(quint64 request);
    void runHide();

    QPointer<kit::ActivityIndicatorView> m_spinner;
    // Every show and hide takes a number; a delayed show runs only if nothing came after it.
    quint64 m_requests = 0;
};

} // namespace drovel
