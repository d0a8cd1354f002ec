#pragma once
#include <QColor>
#include <QString>
#include <optional>

namespace drovel {

// Pieces of a bar title in rich text, for titles of several lines and sizes.
// The text in "Montserrat-SemiBold" at the size in pixels, blanks kept, optionally spaced out.
QString barTitleSpan(const QString &text, double size, const QColor &colour, double kerning = 0);
// The "arrowDate" image in the colour, inline at the size: the sign that the title opens a calendar.
QString arrowDateHtml(const QColor &colour, int width, int height);
// A "yyyy-MM-dd" day as "MMMM d" in the app's language; today when there is none or it does not read.
QString calendarDayTitle(const std::optional<QString> &day);

} // namespace drovel
