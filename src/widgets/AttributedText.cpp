/*
 * Builds text from styled runs and shows it through Qt's rich text. append keeps the runs in
 * order, toHtml turns each into a span, and showIn gives the result to a label. showOn does the
 * same for a button by laying a label over it, which titleLabelOf finds again by its object name,
 * so a later title reuses that label.
 */
#include "widgets/AttributedText.h"

#include "state/Constants.h"

#include "kit/ui/Fonts.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLabel>

namespace drovel {

QTextCharFormat runStyle(const QString &face, double size, const QColor &color)
{
    QTextCharFormat format;
    format.setFont(kit::Fonts::font(face, constants::scaledToScreenWidth(size)));
    format.setForeground(color);
    return format;
}

void AttributedText::append(const QString &text, const QTextCharFormat &format)
{
    if (text.isEmpty())
        return;
    // Text in the last run's format joins that run, so neighbouring runs differ in format; with
    // empty text refused above, every run holds at least one character and isEmpty() means no
    // text.
    if (!m_runs.isEmpty() && m_runs.last().format == format)
        m_runs.last().text += text;
    else
        m_runs.append({text, format});
}

void AttributedText::append(const AttributedText &other)
{
    for (const StyledText &run : other.m_runs)
        append(run);
}

QString AttributedText::string() const
{
    QString joined;
    for (const StyledText &run : m_runs)
        joined += run.text;
    return joined;
}

QTextCharFormat AttributedText::formatAt(qsizetype position) const
{
    // The position shrinks by the length of each run passed: in runs "ab" and "cde", position 3
    // becomes 1 in the second, while 5 passes both and gets the empty format.
    for (const StyledText &run : m_runs) {
        if (position < run.text.size())
            return run.format;
        position -= run.text.size();
    }
    return {};
}

QString AttributedText::toHtml() const
{
    QString html;
    for (const StyledText &run : m_runs) {
        QStringList style;
        if (run.format.hasProperty(QTextFormat::FontFamilies)) {
            const QFont font = run.format.font();
            style << QStringLiteral("font-family:'%1'").arg(font.family());
            if (font.pointSizeF() > 0)
                style << QStringLiteral("font-size:%1pt").arg(font.pointSizeF());
            style << QStringLiteral("font-weight:%1").arg(int(font.weight()));
        }
        if (run.format.hasProperty(QTextFormat::ForegroundBrush)) {
            const QColor c = run.format.foreground().color();
            style << QStringLiteral("color:rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
        }
        // Escaping has to come before the line breaks are put in, or their tags would be escaped
        // as well and show as text.
        QString text = run.text.toHtmlEscaped();
        text.replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
        // Both values go in with one arg call, so a "%2" in the text itself is not taken for a
        // placeholder.
        html += QStringLiteral("<span style=\"%1\">%2</span>").arg(style.join(QLatin1Char(';')), text);
    }
    return html;
}

void AttributedText::showIn(QLabel *label) const
{
    if (!label)
        return;
    label->setTextFormat(Qt::RichText);
    label->setText(toHtml());
}

} // namespace drovel

namespace drovel {

namespace {
const char *const attributedTitleName = "attributedTitle";

// Keeps the title label over the whole button as it resizes.
class TitleFitter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            if (auto *button = qobject_cast<QAbstractButton *>(watched))
                if (QLabel *label = AttributedText::titleLabelOf(button))
                    label->setGeometry(button->rect());
        return false;
    }
};
} // namespace

QLabel *AttributedText::titleLabelOf(const QAbstractButton *button)
{
    return button ? button->findChild<QLabel *>(QLatin1String(attributedTitleName), Qt::FindDirectChildrenOnly) : nullptr;
}

void AttributedText::showOn(QAbstractButton *button) const
{
    if (!button)
        return;
    QLabel *label = titleLabelOf(button);
    if (!label) {
        label = new QLabel(button);
        label->setObjectName(QLatin1String(attributedTitleName));
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        button->installEventFilter(new TitleFitter(label));
    }
    button->setText(QString());
    showIn(label);
    // The hint depends on the text, so it is read after showIn. The label is then placed by hand,
    // because a button that keeps its size sends no resize event to the filter.
    button->setMinimumSize(label->sizeHint());
    label->setGeometry(button->rect());
    label->show();
}

} // namespace drovel
