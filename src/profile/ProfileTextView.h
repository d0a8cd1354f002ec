#pragma once
#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;

namespace drovel {

class ProfileTextView;

// One proposed edit of a text view: `length` code units from `start` of the typed text become
// `replacement`; `result` is the whole text as it would be after the edit.
struct ProfileTextChange {
    qsizetype start = 0;
    qsizetype length = 0;
    QString replacement;
    QString result;
};

// What a text view asks and tells the one who configures it (the row cell).
class ProfileTextViewDelegate {
public:
    virtual ~ProfileTextViewDelegate() = default;
    virtual bool textViewShouldBeginEditing(ProfileTextView &) { return true; }
    // Asked before every edit, typed, deleted or pasted; a refused edit changes nothing.
    virtual bool shouldChangeText(ProfileTextView &, const ProfileTextChange &) { return true; }
    virtual void textViewDidChange(ProfileTextView &) {}
    virtual bool textViewShouldEndEditing(ProfileTextView &) { return true; }
};

// The value of a profile row: a wrapping text editor with a tag (the row), an editable flag, a
// placeholder label over the empty value and a password mode.
//
// The editor keeps the text itself and applies every edit as one replacement of a range, which the
// delegate may refuse. In password mode it draws one "*" per character and never the text, and never
// copies it out; the text stays exactly what was typed whatever the edits (several characters
// deleted, a character changed in the middle, a paste), so its owner reads text() instead of
// rebuilding the password from what is drawn. Positions are in code units of the text, always on
// character boundaries; lengths shown to people count characters as they see them (characterCount).
class ProfileTextView : public QWidget {
    Q_OBJECT
public:
    explicit ProfileTextView(QWidget *parent = nullptr);
    ~ProfileTextView() override;

    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    // Setting the text from the program asks and tells no one; the cursor goes to the end.
    QString text() const { return m_text; }
    void setText(const QString &text);
    // What the view draws: the text, or in password mode one "*" per character.
    QString displayText() const;
    // Characters as people see them (grapheme clusters).
    static qsizetype characterCount(const QString &text);

    bool isEditable() const { return m_editable; }
    // A view that stops being editable ends its editing first.
    void setEditable(bool editable);
    bool isSecureTextEntry() const { return m_secure; }
    void setSecureTextEntry(bool secure);

    QLabel *placeholderLabel() const { return m_placeholder; }

    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor &color);
    // The return key's caption for an on-screen keyboard.
    void setReturnKeyType(Qt::EnterKeyType type) { m_returnKey = type; }
    Qt::EnterKeyType returnKeyType() const { return m_returnKey; }

    ProfileTextViewDelegate *delegate() const { return m_delegate; }
    void setDelegate(ProfileTextViewDelegate *delegate) { m_delegate = delegate; }

    // The cursor and the selection, in code units of the text.
    qsizetype cursorPosition() const { return m_cursor; }
    void setCursorPosition(qsizetype position);
    void setSelection(qsizetype start, qsizetype length);
    bool hasSelectedText() const { return m_anchor != m_cursor; }
    void selectAll();

    // Editing starts when the view takes the focus and the delegate agrees, and ends when it loses
    // the focus or is told to end.
    bool isEditing() const { return m_editing; }
    bool becomeFirstResponder();
    void resignFirstResponder();

    // Edits as the keyboard makes them (each asks the delegate first); false when refused or when
    // the view is not editing.
    bool insertText(const QString &text);
    bool deleteBackward();
    bool deleteForward();
    bool paste();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool replaceSelection(const QString &replacement);
    bool replaceRange(qsizetype start, qsizetype length, const QString &replacement);
    qsizetype previousBoundary(qsizetype position) const;
    qsizetype nextBoundary(qsizetype position) const;
    // Between the text's code units and the drawn text's.
    qsizetype toDisplay(qsizetype position) const;
    qsizetype fromDisplay(qsizetype position) const;
    void moveCursor(qsizetype position, bool keepAnchor);
    void applyFocusPolicy();
    void textChanged();

    QString m_text;
    qsizetype m_cursor = 0;
    qsizetype m_anchor = 0;
    int m_tag = 0;
    bool m_editable = true;
    bool m_secure = false;
    bool m_editing = false;
    QColor m_textColor = Qt::black;
    Qt::EnterKeyType m_returnKey = Qt::EnterKeyDefault;
    ProfileTextViewDelegate *m_delegate = nullptr;
    QLabel *m_placeholder = nullptr;
};

} // namespace drovel
