#include "widgets/AttributedText.h"

#include <QLabel>

namespace drovel {

void AttributedText::append(const QString &text, const QTextCharFormat &format)
{
    if (text.isEmpty())
        return;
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
        QString text = run.text.toHtmlEscaped();
        text.replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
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
