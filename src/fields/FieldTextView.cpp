#include "fields/FieldTextView.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMimeData>

#include <utility>

namespace drovel {

FieldTextView::FieldTextView(QWidget *parent) : QPlainTextEdit(parent)
{
    // A tap gives focus, and editing begins with it; a tap the owner refuses takes the focus back,
    // so it never places a cursor.
    setFocusPolicy(Qt::ClickFocus);
    setFrameStyle(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
}

bool FieldTextView::becomeFirstResponder()
{
    if (m_editing)
        return true;
    if (isReadOnly() || (shouldBeginEditing && !shouldBeginEditing()))
        return false;
    m_editing = true;
    setFocus(Qt::OtherFocusReason);
    Q_EMIT didBeginEditing();
    return true;
}

bool FieldTextView::resignFirstResponder()
{
    if (!m_editing)
        return true;
    if (shouldEndEditing && !shouldEndEditing())
        return false;
    endEditing();
    return true;
}

void FieldTextView::endEditing()
{
    m_editing = false;
    if (hasFocus())
        clearFocus();
    Q_EMIT didEndEditing();
}

void FieldTextView::typeText(const QString &text)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0 && (!shouldChangeText || shouldChangeText(QStringLiteral("\n"))))
            userEdit([this] { insertPlainText(QStringLiteral("\n")); });
        if (!lines[i].isEmpty() && (!shouldChangeText || shouldChangeText(lines[i])))
            userEdit([this, line = lines[i]] { insertPlainText(line); });
    }
}

void FieldTextView::userEdit(const std::function<void()> &edit)
{
    const QString before = toPlainText();
    edit();
    if (toPlainText() != before)
        Q_EMIT textEdited();
}

void FieldTextView::mousePressEvent(QMouseEvent *event)
{
    // The press's focus has asked the owner already: a refusal is not asked twice.
    const bool asked = std::exchange(m_askedOnFocus, false);
    if (!m_editing && (asked || !becomeFirstResponder())) {
        event->accept();
        return;
    }
    QPlainTextEdit::mousePressEvent(event);
}

void FieldTextView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (!shouldChangeText || shouldChangeText(QStringLiteral("\n")))
            userEdit([this] { insertPlainText(QStringLiteral("\n")); });
        event->accept();
        return;
    }
    // Typed text is offered to the owner too, before it goes in.
    const QString typed = event->text();
    if (!typed.isEmpty() && typed.at(0).isPrint() && shouldChangeText && !shouldChangeText(typed)) {
        event->accept();
        return;
    }
    userEdit([this, event] { QPlainTextEdit::keyPressEvent(event); });
}

void FieldTextView::inputMethodEvent(QInputMethodEvent *event)
{
    userEdit([this, event] { QPlainTextEdit::inputMethodEvent(event); });
}

void FieldTextView::insertFromMimeData(const QMimeData *source)
{
    if (source && source->hasText() && shouldChangeText && !shouldChangeText(source->text()))
        return;
    userEdit([this, source] { QPlainTextEdit::insertFromMimeData(source); });
}

void FieldTextView::focusInEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusInEvent(event);
    // Only the agent's tap begins editing: focus handed back for any other reason is no edit.
    const bool tapped = event->reason() == Qt::MouseFocusReason;
    m_askedOnFocus = tapped && !m_editing;
    if (!m_editing && !(tapped && becomeFirstResponder()))
        clearFocus();
}

void FieldTextView::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    // Focus went elsewhere: editing ends whatever the owner would say, as the agent moved on.
    if (m_editing && event->reason() != Qt::PopupFocusReason) {
        if (shouldEndEditing)
            shouldEndEditing();
        endEditing();
    }
}

} // namespace drovel
