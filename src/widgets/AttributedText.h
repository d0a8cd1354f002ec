#pragma once
#include "state/StyledText.h"

#include <QColor>
#include <QList>
#include <QString>

class QAbstractButton;
class QLabel;

namespace drovel {

// A run's style: the bundle's font face at a size scaled to the screen's width, in the colour.
QTextCharFormat runStyle(const QString &face, double size, const QColor &color);

// A text made of runs, each with its own style, as row and card labels show it.
class AttributedText {
public:
    AttributedText() = default;
    AttributedText(const QString &text, const QTextCharFormat &format) { append(text, format); }

    void append(const QString &text, const QTextCharFormat &format);
    void append(const StyledText &run) { append(run.text, run.format); }
    void append(const AttributedText &other);

    const QList<StyledText> &runs() const { return m_runs; }
    // Room for this many runs, for texts built in bulk.
    void reserve(qsizetype runs) { m_runs.reserve(runs); }
    // The plain characters, runs joined.
    QString string() const;
    bool isEmpty() const { return m_runs.isEmpty(); }
    // The run style at a character position; an empty format past the end.
    QTextCharFormat formatAt(qsizetype position) const;
    // Rich text for a label: each run a span with its font, weight and colour; line breaks kept.
    QString toHtml() const;
    // Shows the text in the label as rich text.
    void showIn(QLabel *label) const;
    // The button's title for every state: a label over the button that lets touches through.
    void showOn(QAbstractButton *button) const;
    // The title showOn gave the button, if any.
    static QLabel *titleLabelOf(const QAbstractButton *button);

private:
    QList<StyledText> m_runs;
};

} // namespace drovel
