/*
 * A text editor widget that holds its own string and draws it with QTextLayout. Keys, input method
 * commits and pastes end in replaceRange, which asks the delegate before it stores anything;
 * setText goes around the delegate. Cursor and anchor are offsets in the stored text, and
 * toDisplay and fromDisplay convert them to and from the drawn text, which differs in password
 * mode. becomeFirstResponder and resignFirstResponder switch the editing state and are tied to the
 * focus events, so each can be reached from the other side as well.
 */
#include "profile/ProfileTextView.h"

#include "util/TextHelpers.h"

#include "kit/ui/View.h"

#include <QClipboard>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

namespace drovel {
namespace {
const QChar secureCharacter = QLatin1Char('*');

// Lays the drawn text out to the width, one line at least; the layout's height is its last line's
// bottom.
void layOut(QTextLayout &layout, int width)
{
    QTextOption option;
    // A word wider than the line, such as a long row of mask characters, is broken instead of
    // running out of the view.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    double y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(1, width));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
}
} // namespace

ProfileTextView::ProfileTextView(QWidget *parent) : QWidget(parent)
{
    // A custom widget gets input method events only with this attribute set.
    setAttribute(Qt::WA_InputMethodEnabled);
    setCursor(Qt::IBeamCursor);
    m_placeholder = new QLabel(this);
    m_placeholder->setWordWrap(true);
    m_placeholder->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Clicks on the placeholder have to reach the editor beneath it, or an empty view could not be
    // clicked into.
    m_placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_placeholder->hide();
    applyFocusPolicy();
}

ProfileTextView::~ProfileTextView() = default;

// Cursor and anchor are both reset, since their old offsets could lie past the end of a shorter
// text.
void ProfileTextView::setText(const QString &text)
{
    m_text = text;
    m_cursor = m_anchor = m_text.size();
    updateGeometry();
    update();
}

// The mask has one sign per visible character, not per code unit: an "e" followed by a combining
// accent draws a single "*". toDisplay and fromDisplay rely on this.
QString ProfileTextView::displayText() const
{
    return m_secure ? QString(characterCount(m_text), secureCharacter) : m_text;
}

qsizetype ProfileTextView::characterCount(const QString &text)
{
    return textLength(text);
}

// Editing is ended before the flag changes, so the delegate hears of the end while the view is
// still editable and holds the typed text.
void ProfileTextView::setEditable(bool editable)
{
    if (!editable)
        resignFirstResponder();
    m_editable = editable;
    applyFocusPolicy();
}

void ProfileTextView::setSecureTextEntry(bool secure)
{
    m_secure = secure;
    Qt::InputMethodHints hints = inputMethodHints();
    const Qt::InputMethodHints secret = Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText
                                        | Qt::ImhNoAutoUppercase;
    // Only these four hints are added or removed; others, such as digits only, stay as they were
    // set.
    setInputMethodHints(secure ? hints | secret : hints & ~secret);
    updateGeometry();
    update();
}

void ProfileTextView::setTextColor(const QColor &color)
{
    m_textColor = color;
    update();
}

void ProfileTextView::setCursorPosition(qsizetype position)
{
    moveCursor(position, false);
}

// The first move puts cursor and anchor at the start, the second takes only the cursor to the end.
// Both ends are clamped to the text and moved back to a character boundary.
void ProfileTextView::setSelection(qsizetype start, qsizetype length)
{
    moveCursor(start, false);
    moveCursor(start + length, true);
}

void ProfileTextView::selectAll()
{
    setSelection(0, m_text.size());
}

bool ProfileTextView::becomeFirstResponder()
{
    if (m_editing)
        return true;
    if (!m_editable)
        return false;
    if (m_delegate && !m_delegate->textViewShouldBeginEditing(*this))
        return false;
    // Set before setFocus, because the focus event it causes comes back through focusInEvent and
    // would otherwise ask the delegate a second time.
    m_editing = true;
    m_cursor = m_anchor = m_text.size();
    if (!hasFocus())
        setFocus(Qt::OtherFocusReason);
    update();
    return true;
}

void ProfileTextView::resignFirstResponder()
{
    if (!m_editing)
        return;
    if (m_delegate && !m_delegate->textViewShouldEndEditing(*this))
        return;
    // Cleared before clearFocus for the same reason: focusOutEvent calls this method again and
    // must find the editing over. A refusal by the delegate above leaves both editing and
    // selection as they were.
    m_editing = false;
    m_anchor = m_cursor;
    if (hasFocus())
        clearFocus();
    update();
}

bool ProfileTextView::insertText(const QString &text)
{
    return m_editing && replaceSelection(text);
}

// Removes the selection if there is one, else one whole visible character. With "a" and an emoji
// of two code units, the cursor at 3 goes back to 1 and both units go. At the start of the text
// the delegate is not asked.
bool ProfileTextView::deleteBackward()
{
    if (!m_editing)
        return false;
    if (hasSelectedText())
        return replaceSelection(QString());
    if (m_cursor == 0)
        return false;
    const qsizetype start = previousBoundary(m_cursor);
    return replaceRange(start, m_cursor - start, QString());
}

bool ProfileTextView::deleteForward()
{
    if (!m_editing)
        return false;
    if (hasSelectedText())
        return replaceSelection(QString());
    if (m_cursor == m_text.size())
        return false;
    return replaceRange(m_cursor, nextBoundary(m_cursor) - m_cursor, QString());
}

bool ProfileTextView::paste()
{
    const QString pasted = QGuiApplication::clipboard()->text();
    // An empty clipboard text is turned away, because replacing with nothing would delete the
    // selection.
    return m_editing && !pasted.isEmpty() && replaceSelection(pasted);
}

bool ProfileTextView::replaceSelection(const QString &replacement)
{
    const qsizetype start = std::min(m_cursor, m_anchor);
    return replaceRange(start, std::max(m_cursor, m_anchor) - start, replacement);
}

// Every edit by the user passes here. The full result is worked out before the delegate is asked,
// so a refusal leaves text and cursor untouched. In "hello", start 1, length 3 and "ip" give
// "hipo" with the cursor at 3.
bool ProfileTextView::replaceRange(qsizetype start, qsizetype length, const QString &replacement)
{
    ProfileTextChange change{start, length, replacement, m_text};
    change.result.replace(start, length, replacement);
    if (m_delegate && !m_delegate->shouldChangeText(*this, change))
        return false;
    m_text = change.result;
    m_cursor = m_anchor = start + replacement.size();
    textChanged();
    return true;
}

// The delegate is told last, when text and cursor already have their new values.
void ProfileTextView::textChanged()
{
    updateGeometry();
    update();
    if (m_delegate)
        m_delegate->textViewDidChange(*this);
}

qsizetype ProfileTextView::previousBoundary(qsizetype position) const
{
    const QList<qsizetype> boundaries = graphemeBoundaries(m_text);
    // lower_bound finds the first boundary at or after the position, so the one before it is
    // strictly smaller. With boundaries 0, 1 and 3, position 3 gives 1, and 0 stays 0.
    const auto after = std::lower_bound(boundaries.begin(), boundaries.end(), position);
    return after == boundaries.begin() ? 0 : *(after - 1);
}

qsizetype ProfileTextView::nextBoundary(qsizetype position) const
{
    const QList<qsizetype> boundaries = graphemeBoundaries(m_text);
    // upper_bound skips a boundary equal to the position: with 0, 1 and 3, position 1 gives 3, and
    // 3 gives the text's end.
    const auto next = std::upper_bound(boundaries.begin(), boundaries.end(), position);
    return next == boundaries.end() ? m_text.size() : *next;
}

qsizetype ProfileTextView::toDisplay(qsizetype position) const
{
    return m_secure ? characterCount(m_text.left(position)) : position;
}

qsizetype ProfileTextView::fromDisplay(qsizetype position) const
{
    const QList<qsizetype> boundaries = graphemeBoundaries(m_text);
    // Shown masked, a position counts characters; else it is an offset, kept on a boundary.
    if (m_secure)
        return boundaries[std::clamp<qsizetype>(position, 0, boundaries.size() - 1)];
    // An offset inside a character goes back to its start: with boundaries 0, 1 and 3, offset 2
    // gives 1. Stepping back one entry is valid because the list is expected to begin with 0.
    const auto after = std::upper_bound(boundaries.begin(), boundaries.end(), std::clamp<qsizetype>(position, 0, m_text.size()));
    return *(after - 1);
}

void ProfileTextView::moveCursor(qsizetype position, bool keepAnchor)
{
    // Through the drawn positions, so a cursor never lands inside a character.
    m_cursor = fromDisplay(toDisplay(std::clamp<qsizetype>(position, 0, m_text.size())));
    // Keeping the anchor stretches the selection from it; moving it along drops the selection.
    if (!keepAnchor)
        m_anchor = m_cursor;
    update();
}

void ProfileTextView::applyFocusPolicy()
{
    setFocusPolicy(m_editable ? Qt::StrongFocus : Qt::NoFocus);
}

QSize ProfileTextView::sizeHint() const
{
    // The height depends on the width, so a stand-by width is used until the view has been laid
    // out.
    const int w = width() > 0 ? width() : 200;
    return {w, heightForWidth(w)};
}

QSize ProfileTextView::minimumSizeHint() const
{
    return {0, fontMetrics().height()};
}

int ProfileTextView::heightForWidth(int width) const
{
    QTextLayout layout(displayText(), font());
    layOut(layout, width);
    // Rounded up so that a fractional height does not cut the last line. An empty text still takes
    // one line, and a visible placeholder that wraps can make the view taller.
    const int textHeight = int(std::ceil(layout.boundingRect().height()));
    int height = std::max(textHeight, fontMetrics().height());
    if (m_placeholder->isVisible())
        height = std::max(height, m_placeholder->heightForWidth(width));
    return height;
}

QVariant ProfileTextView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImEnabled:
        return m_editing;
    case Qt::ImEnterKeyType:
        return int(m_returnKey);
    case Qt::ImHints:
        return int(inputMethodHints());
    // Positions are given in drawn characters, so with a mask they count characters and not code
    // units.
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition:
        return int(toDisplay(query == Qt::ImCursorPosition ? m_cursor : m_anchor));
    case Qt::ImSurroundingText:
    case Qt::ImCurrentSelection:
        // A password never leaves the view.
        if (m_secure)
            return QString();
        return query == Qt::ImSurroundingText
                   ? m_text
                   : m_text.mid(std::min(m_cursor, m_anchor), std::abs(m_cursor - m_anchor));
    default:
        return QWidget::inputMethodQuery(query);
    }
}

void ProfileTextView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QTextLayout layout(displayText(), font());
    // The same layOut serves height, painting and clicks, so lines break at the same places in all
    // three.
    layOut(layout, width());
    QList<QTextLayout::FormatRange> selections;
    if (m_editing && hasSelectedText()) {
        const qsizetype from = toDisplay(std::min(m_cursor, m_anchor));
        QTextLayout::FormatRange range;
        range.start = int(from);
        range.length = int(toDisplay(std::max(m_cursor, m_anchor)) - from);
        range.format.setBackground(palette().highlight());
        range.format.setForeground(palette().highlightedText());
        selections << range;
    }
    painter.setPen(m_textColor);
    layout.draw(&painter, QPointF(0, 0), selections);
    if (m_editing)
        layout.drawCursor(&painter, QPointF(0, 0), int(toDisplay(m_cursor)));
}

// Keys are handled only while editing; before that they go to the base class. Shortcuts are tested
// first, and what remains is matched by key and then taken as typed text.
void ProfileTextView::keyPressEvent(QKeyEvent *event)
{
    if (!m_editing) {
        QWidget::keyPressEvent(event);
        return;
    }
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    if (event == QKeySequence::SelectAll) {
        selectAll();
    } else if (event == QKeySequence::Copy || event == QKeySequence::Cut) {
        // A password is never copied out.
        if (!m_secure && hasSelectedText()) {
            const qsizetype start = std::min(m_cursor, m_anchor);
            QGuiApplication::clipboard()->setText(m_text.mid(start, std::abs(m_cursor - m_anchor)));
            // The text is on the clipboard before the deletion is asked for, so a refused cut
            // still works as a copy.
            if (event == QKeySequence::Cut)
                replaceSelection(QString());
        }
    } else if (event == QKeySequence::Paste) {
        paste();
    } else {
        switch (event->key()) {
        case Qt::Key_Backspace:
            deleteBackward();
            break;
        case Qt::Key_Delete:
            deleteForward();
            break;
        case Qt::Key_Left:
            // Without Shift an arrow first collapses a selection to its near end: with 2 to 5
            // selected, Left goes to 2 and Right to 5. With Shift the cursor moves one character
            // and the anchor stays.
            moveCursor(!shift && hasSelectedText() ? std::min(m_cursor, m_anchor) : previousBoundary(m_cursor),
                       shift);
            break;
        case Qt::Key_Right:
            moveCursor(!shift && hasSelectedText() ? std::max(m_cursor, m_anchor) : nextBoundary(m_cursor), shift);
            break;
        case Qt::Key_Home:
        // Up and Down go to the start and end of the whole text, not to the neighbouring line.
        case Qt::Key_Up:
            moveCursor(0, shift);
            break;
        case Qt::Key_End:
        case Qt::Key_Down:
            moveCursor(m_text.size(), shift);
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Return is offered to the delegate as an ordinary insertion, which lets a row refuse
            // it and act on it instead.
            insertText(QStringLiteral("\n"));
            break;
        default: {
            const QString typed = event->text();
            // Keys without printable text, such as Escape, are left to the base class, so a parent
            // can still use them.
            if (typed.isEmpty() || !typed.front().isPrint()) {
                QWidget::keyPressEvent(event);
                return;
            }
            insertText(typed);
        }
        }
    }
    event->accept();
}

void ProfileTextView::inputMethodEvent(QInputMethodEvent *event)
{
    // Only committed text is taken; text still being composed is not stored.
    if (m_editing && !event->commitString().isEmpty())
        insertText(event->commitString());
    event->accept();
}

void ProfileTextView::mousePressEvent(QMouseEvent *event)
{
    if (!m_editable) {
        QWidget::mousePressEvent(event);
        return;
    }
    // The first click only takes the focus. focusInEvent then starts the editing with the cursor
    // at the end, so where the click fell matters only from the second click on.
    if (!m_editing) {
        setFocus(Qt::MouseFocusReason);
        return;
    }
    QTextLayout layout(displayText(), font());
    layOut(layout, width());
    const QPointF at = event->position();
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        if (at.y() < line.rect().bottom() || i == layout.lineCount() - 1) {
            moveCursor(fromDisplay(line.xToCursor(at.x())), event->modifiers() & Qt::ShiftModifier);
            break;
        }
    }
    event->accept();
}

void ProfileTextView::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // When editing is refused the focus is given up again, or the view would hold the keyboard
    // while ignoring it.
    if (!m_editing && !becomeFirstResponder())
        clearFocus();
}

void ProfileTextView::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    // A pop-up or a window switch takes the focus only for a while.
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        resignFirstResponder();
}

void ProfileTextView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_placeholder->setGeometry(rect());
}

} // namespace drovel
