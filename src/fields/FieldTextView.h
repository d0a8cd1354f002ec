#pragma once
#include <QPlainTextEdit>
#include <functional>

namespace drovel {

// The text view of the field cells. Editing begins only when the owner agrees (a tap, or
// becomeFirstResponder), typed or pasted text is offered to the owner before it goes in, and the
// owner hears of edits the agent made, never of text the program set.
class FieldTextView : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit FieldTextView(QWidget *parent = nullptr);

    // Set by the owner to find its field or line again.
    int tag = 0;

    // Each unset hook answers yes.
    std::function<bool()> shouldBeginEditing;
    std::function<bool(const QString &replacement)> shouldChangeText;
    std::function<bool()> shouldEndEditing;

    QColor textColor() const { return palette().color(QPalette::Text); }
    void setTextColor(const QColor &color)
    {
        QPalette colours = palette();
        colours.setColor(QPalette::Text, color);
        setPalette(colours);
    }

    bool isEditing() const { return m_editing; }
    // False when the view is read-only or the owner refuses.
    bool becomeFirstResponder();
    // Ends editing; false (still editing) when the owner refuses.
    bool resignFirstResponder();
    // Text as if the agent typed it at the cursor: each line break is offered to the owner first.
    void typeText(const QString &text);

Q_SIGNALS:
    void didBeginEditing();
    // The agent changed the text.
    void textEdited();
    void didEndEditing();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    // Runs an edit the agent makes, telling the owner once if the text changed.
    void userEdit(const std::function<void()> &edit);
    void endEditing();

    bool m_editing = false;

    bool m_askedOnFocus = false; // a tap's focus asked the owner; its press does not again
};

} // namespace drovel
