#pragma once
#include "state/Constants.h"

#include <QDate>
#include <QStringList>
#include <QVariantMap>
#include <optional>

namespace drovel {

// The month pages of the task calendar: for a month counted from the reference day of the screen
// that opened it, six weeks of day texts (Sunday first, blanks outside the month), the title and
// the numbers the platform is asked about. Months are Gregorian calendar months.
class CalendarDataView {
public:
    virtual ~CalendarDataView() = default;

    QStringList currentMonthArray;
    QStringList nextMonthArray;
    QStringList previousMonthArray;
    QString currentMonthName;
    QString nextMonthName;
    QString previousMonthName;
    QString firstDayCurrentMonth;
    QString firstDayNextMonth;
    QString firstDayPreviousMonth;
    ScreenType screenType = ScreenType::fromHome;
    QString dateForAvailableTasks;

    static constexpr int gridSize = 42;

    // {"dates", "monthYear", "month", "year"} of the middle page. Without a readable reference day
    // every page is blank and the title, month and year are empty.
    virtual QVariantMap buildCurrentMonth(int offset);
    virtual QStringList buildNextMonth(int offset);
    virtual QStringList buildPreviousMonth(int offset);
    // The reference day moved by the months, as a calendar date (the last day of a shorter month).
    virtual std::optional<QDate> monthDate(int offset) const;
    virtual QString firstWeekdayName(const QDate &date) const;
    // The reference day the opening screen set, "yyyy-MM-dd".
    QString referenceDateText() const;

    static QString monthName(const QDate &date);
    // 0 (Sunday) to 6 for a full weekday name of the app language; 0 for any other text.
    static int weekdayIndex(const QString &weekdayName);

private:
    void buildPage(int offset, QStringList &dates, QString &title, QString &firstDay) const;
};

} // namespace drovel
