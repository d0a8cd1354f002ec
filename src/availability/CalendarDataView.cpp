/*
 * Works out month pages for the calendar from one reference date and a month offset. monthDate
 * moves the reference, buildPage turns the result into 42 day texts with a title, and the three
 * build methods store the page in their own fields and return it. The offset counts from the
 * reference date, not from the page last built, so the calls need no order.
 */
#include "availability/CalendarDataView.h"

#include "net/NetworkingHelper.h"
#include "util/Localization.h"

#include "kit/core/DateFormatter.h"

namespace drovel {
namespace {

// A calendar date formatted on its own day, whatever the device's zone.
QString formatted(const QDate &date, const QString &pattern, const QString &locale)
{
    return kit::DateFormatter(pattern, locale, QStringLiteral("UTC")).string(QDateTime(date, QTime(12, 0), Qt::UTC));
}

} // namespace

QString CalendarDataView::referenceDateText() const
{
    const NetworkingHelper &helper = NetworkingHelper::shared();
    switch (screenType) {
    case ScreenType::fromHome: return helper.currentDate.value_or(QString());
    case ScreenType::fromWallet: return helper.currentDateForWallet.value_or(QString());
    case ScreenType::fromHistory: return helper.currentDateForHistory.value_or(QString());
    case ScreenType::fromAvailableTask: return dateForAvailableTasks;
    }
    return {};
}

// Counting from the reference avoids drift: from January 31, one month on is February 28 or 29,
// and two months on is March 31 again.
std::optional<QDate> CalendarDataView::monthDate(int offset) const
{
    const QDate reference = QDate::fromString(referenceDateText(), QStringLiteral("yyyy-MM-dd"));
    if (!reference.isValid())
        return std::nullopt;
    return reference.addMonths(offset);
}

QString CalendarDataView::firstWeekdayName(const QDate &date) const
{
    return formatted(QDate(date.year(), date.month(), 1), QStringLiteral("EEEE"), currentLanguageCode());
}

QString CalendarDataView::monthName(const QDate &date)
{
    return formatted(date, QStringLiteral("MMMM"), currentLanguageCode());
}

// Compares names made by the same formatter and language as firstWeekdayName, so the two must
// change together. In English, Wednesday gives 3.
int CalendarDataView::weekdayIndex(const QString &weekdayName)
{
    // 2023-01-01 was a Sunday.
    for (int day = 0; day < 7; ++day)
        if (formatted(QDate(2023, 1, 1 + day), QStringLiteral("EEEE"), currentLanguageCode()) == weekdayName)
            return day;
    return 0;
}

void CalendarDataView::buildPage(int offset, QStringList &dates, QString &title, QString &firstDay) const
{
    dates.clear();
    const std::optional<QDate> date = monthDate(offset);
    if (!date) {
        title.clear();
        firstDay.clear();
        for (int i = 0; i < gridSize; ++i)
            dates << QString();
        return;
    }
    title = monthName(*date) + QLatin1Char(' ') + QString::number(date->year());
    firstDay = firstWeekdayName(*date);
    const int length = date->daysInMonth();
    // May 2024 starts on a Wednesday, so 3 blanks, 31 days and 8 closing blanks make 42. The
    // longest case, 6 + 31 = 37, still fits.
    const int leading = weekdayIndex(firstDay);
    for (int i = 0; i < leading; ++i)
        dates << QString();
    for (int day = 1; day <= length; ++day)
        dates << QString::number(day);
    while (dates.size() < gridSize)
        dates << QString();
}

QVariantMap CalendarDataView::buildCurrentMonth(int offset)
{
    buildPage(offset, currentMonthArray, currentMonthName, firstDayCurrentMonth);
    const std::optional<QDate> date = monthDate(offset);
    // Month and year are plain numbers such as 5, without a leading zero; later comparisons and
    // the padding of dates count on that form.
    return {{QStringLiteral("dates"), currentMonthArray},
            {QStringLiteral("monthYear"), currentMonthName},
            {QStringLiteral("month"), date ? QString::number(date->month()) : QString()},
            {QStringLiteral("year"), date ? QString::number(date->year()) : QString()}};
}

QStringList CalendarDataView::buildNextMonth(int offset)
{
    buildPage(offset, nextMonthArray, nextMonthName, firstDayNextMonth);
    return nextMonthArray;
}

QStringList CalendarDataView::buildPreviousMonth(int offset)
{
    buildPage(offset, previousMonthArray, previousMonthName, firstDayPreviousMonth);
    return previousMonthArray;
}

} // namespace drovel
