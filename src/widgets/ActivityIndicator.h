#pragma once
#include "kit/ui/ActivityIndicatorView.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace drovel {

// The one progress overlay: dims the whole app window and spins in its centre; touches stop at it.
// It is up while anything holds it and comes down when the last hold ends, however the work that
// took it ends. A request holds it by saying so when it is sent (net's Ask::showingOverlay), until
// it has ended. Work that is no request (a picked document's copy, the camera's encoding) takes a
// Hold and keeps it in its steps: a step that finishes, or is dropped with its screen, lets it go;
// a chain that ends in a request hands it to that request's completion. Nothing lowers the overlay
// by hand, so no work lowers another's. Any thread; the changes run on the main queue in order.
class ActivityIndicator : public QWidget {
    Q_OBJECT
public:
    // Keeps the overlay up while any copy lives; the last copy to go lets it down, from any thread.
    // A default one holds nothing.
    class Hold {
    public:
        Hold() = default;
        explicit operator bool() const { return m_token != nullptr; }

    private:
        friend class ActivityIndicator;
        struct Token;
        explicit Hold(std::shared_ptr<Token> token) : m_token(std::move(token)) {}
        std::shared_ptr<Token> m_token;
    };

    static ActivityIndicator &shared();
    [[nodiscard]] static Hold hold();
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
    bool wanted() const { return m_holds > 0; }
    static void take(quint64 epoch);
    static void letGo(quint64 epoch);
    void runShow(quint64 request);
    void runHide();

    QPointer<kit::ActivityIndicatorView> m_spinner;
    // Every change takes a number; a delayed show runs only if nothing came after it.
    quint64 m_requests = 0;
    // Requests' and works' holds alike.
    int m_holds = 0;
};

} // namespace drovel
