#pragma once
#include <QLabel>

namespace kit {
class GestureRecognizer;
}

namespace drovel {

// A label the agent can copy from: a long press shows the edit menu with Copy alone, and Copy puts
// the text after the last "#" (the whole text without one) on the pasteboard.
class CopyableLabel : public QLabel {
    Q_OBJECT
public:
    explicit CopyableLabel(QWidget *parent = nullptr);
    explicit CopyableLabel(const QString &text, QWidget *parent = nullptr);

    void showMenu(kit::GestureRecognizer &recognizer);
    bool canBecomeFirstResponder() const { return true; }
    // Only "copy:" is allowed.
    bool canPerformAction(const QString &action) const;
    void copy();

private:
    void setUp();
};

} // namespace drovel
