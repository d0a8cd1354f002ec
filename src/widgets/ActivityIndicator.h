#pragma once
#include "kit/ui/ActivityIndicatorView.h"

#include <QPointer>
#include <QWidget>

namespace drovel {

// The one progress overlay: dims the whole app window and spins in its centre; touches stop at it.
// A request raises it by saying so when it is sent (net's Ask::showingOverlay) and it comes down
// when the last such request has ended; show and hide are for work that is no request (a picked
// document's copy, the camera), and neither lowers what a request holds. Any thread; the work runs
// on the main queue in call order.
class ActivityIndicator : public QWidget {
    Q_OBJECT
public:
    static ActivityIndicator &shared();
    static void show();
    static void showIndicator() { show(); }
    static void hide();
    static void holdForRequest();
    static void releaseForRequest();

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
    void changed();
    bool wanted() const { return m_shownByHand || m_requestHolds > 0; }
    void runShow(quint64 request);
    void runHide();

    QPointer<kit::ActivityIndicatorView> m_spinner;
    // Every show and hide takes a number; a delayed show runs only if nothing came after it.
    quint64 m_requests = 0;
    bool m_shownByHand = false;
    int m_requestHolds = 0;
};

} // namespace drovel
