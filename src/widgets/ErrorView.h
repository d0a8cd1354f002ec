#pragma once
#include "state/Constants.h"

#include <QLabel>
#include <QWidget>

namespace kit {
class ImageView;
}

namespace drovel {

class ErrorView;

// Told when the banner has slid out, so that its holder removes it.
class ErrorDelegate {
public:
    virtual ~ErrorDelegate() = default;
    virtual void removeErrorView(ErrorView *banner) = 0;
};

// The message banner at the bottom of the window: slides up (above the keyboard when one is up),
// stays 3 s and slides back; a tap hides it at once. Loaded from the nib "ErrorView".
class ErrorView : public QWidget {
    Q_OBJECT
public:
    explicit ErrorView(QWidget *parent = nullptr);

    kit::ImageView *statusIcon = nullptr;
    QLabel *errorMessage = nullptr;
    ErrorDelegate *delegate = nullptr;

    void showMessage(const QString &text, ERROR_TYPE kind);
    void animateIn();
    // Also the action of the tap and of the delayed hide.
    void hideMessage();

    static QColor backgroundColorFor(ERROR_TYPE kind);
    static QFont messageFont();
    // The two shown positions.
    static void slideUp(ErrorView *banner);
    static void slideUpAboveKeyboard(ErrorView *banner);

    static constexpr double slideInDuration = 0.3;
    static constexpr double showSeconds = 3.0;
    static constexpr double slideOutDuration = 0.5;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // Counts slide-ins, so a slide-out that a new message overtook does not remove the banner.
    quint64 m_shows = 0;
};

} // namespace drovel
