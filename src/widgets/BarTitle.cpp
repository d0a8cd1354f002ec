/*
 * Builds the strings for bar titles: the span and the arrow are rich-text fragments to be joined
 * into one title, while calendarDayTitle gives plain text that still needs escaping, as
 * barTitleSpan does it.
 */
#include "widgets/BarTitle.h"

#include "state/Singleton.h"
#include "util/AuxillaryDates.h"
#include "util/Localization.h"

#include "kit/core/Clock.h"
#include "kit/core/DateFormatter.h"

#include "kit/ui/Fonts.h"
#include "kit/ui/View.h"

#include <QBuffer>
#include <QImage>

namespace drovel {

QString barTitleSpan(const QString &text, double size, const QColor &colour, double kerning)
{
    QString style = QStringLiteral("font-family:'%1'; font-size:%2px; color:%3")
                        .arg(kit::Fonts::font(QStringLiteral("Montserrat-SemiBold"), size).family())
                        .arg(size)
                        .arg(colour.name());
    if (kerning > 0)
        style += QStringLiteral("; letter-spacing:%1px").arg(kerning);
    // Blanks are replaced after escaping, or the ampersand of each entity would itself be escaped.
    return QStringLiteral("<span style=\"%1\">%2</span>").arg(style, text.toHtmlEscaped().replace(QLatin1Char(' '), QStringLiteral("&nbsp;")));
}

QString arrowDateHtml(const QColor &colour, int width, int height)
{
    // Drawn at twice the shown size to stay sharp on dense screens: 10 by 6 is scaled to 20 by 12
    // pixels and shown at 10 by 6, stretched if its proportions differ.
    const QImage arrow = kit::View::tinted(bundleImage(QStringLiteral("arrowDate")), colour)
                             .scaled(width * 2, height * 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    arrow.save(&buffer, "PNG");
    return QStringLiteral("<img src=\"data:image/png;base64,%1\" width=\"%2\" height=\"%3\">")
        .arg(QString::fromLatin1(png.toBase64()))
        .arg(width)
        .arg(height);
}

QString calendarDayTitle(const std::optional<QString> &day)
{
    const QString pattern = QStringLiteral("MMMM d");
    // In English "2024-03-05" gives "March 5"; an empty result, like a missing day, falls through
    // to the current day of kit::Clock.
    QString text = day ? changeDateFormatWithLocale(*day, QStringLiteral("yyyy-MM-dd"), pattern,
                                                    Singleton::shared().getLanguageCode())
                       : QString();
    if (text.isEmpty())
        text = kit::DateFormatter(pattern, Singleton::shared().currentLocale().name(), QString()).string(kit::Clock::now());
    return text;
}

} // namespace drovel
