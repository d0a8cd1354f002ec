/*
 * Wraps a date-time editor so that it picks a moment in time while showing the wall time of the
 * device's zone. Setters clamp the moment and call refresh, which writes it to the editor; user
 * edits travel the other way through the dateTimeChanged handler, which alone emits dateChanged.
 */
#include "kit/ui/DatePicker.h"
#include "kit/core/Clock.h"
#include "kit/core/DateFormatter.h"

#include <QDateTimeEdit>
#include <QTimeZone>

namespace kit {
namespace {
QTimeZone deviceZone()
{
    // An unknown zone id gives an invalid QTimeZone, so the system zone stands in.
    const QTimeZone zone(TimeZones::current().toUtf8());
    return zone.isValid() ? zone : QTimeZone::systemTimeZone();
}
} // namespace

DatePicker::DatePicker(QWidget *parent) : QWidget(parent), m_date(Clock::now())
{
    m_editor = new QDateTimeEdit(this);
    m_editor->setAlignment(Qt::AlignCenter);
    m_editor->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_editor->setFrame(false);
    connect(m_editor, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime &shown) {
        // The editor holds the wall time of the device's zone; the picker keeps the moment.
        QDateTime picked(shown.date(), shown.time(), deviceZone());
        // Picking a day keeps the time of day: 3 May 14:30 with 5 May chosen becomes 5 May 14:30.
        if (m_mode == Mode::date)
            picked.setTime(m_date.toTimeZone(deviceZone()).time());
        picked = clamped(picked);
        // Compared after clamping, so an edit that the limits bring back to the current moment
        // emits nothing.
        if (picked == m_date)
            return;
        m_date = picked;
        Q_EMIT dateChanged(m_date);
    });
    refresh();
}

void DatePicker::setDatePickerMode(Mode mode)
{
    m_mode = mode;
    refresh();
}

void DatePicker::setDate(const QDateTime &date)
{
    m_date = clamped(date);
    refresh();
}

void DatePicker::setMinimumDate(std::optional<QDateTime> date)
{
    m_minimum = std::move(date);
    m_date = clamped(m_date);
    refresh();
}

void DatePicker::setMaximumDate(std::optional<QDateTime> date)
{
    m_maximum = std::move(date);
    m_date = clamped(m_date);
    refresh();
}

void DatePicker::setLocaleIdentifier(const QString &id)
{
    m_localeId = id;
    refresh();
}

QDateTime DatePicker::clamped(QDateTime date) const
{
    // The maximum is applied last and wins if the limits cross: with minimum 10:00 and maximum
    // 08:00, 09:00 first becomes 10:00, then 08:00.
    if (m_minimum && date < *m_minimum)
        date = *m_minimum;
    if (m_maximum && date > *m_maximum)
        date = *m_maximum;
    return date;
}

void DatePicker::refresh()
{
    const QLocale locale = m_localeId.isEmpty() ? QLocale() : QLocale(m_localeId);
    // Without this the editor would report the writes below as user edits, and setters would emit
    // dateChanged.
    const QSignalBlocker quiet(m_editor);
    m_editor->setLocale(locale);
    switch (m_mode) {
    case Mode::date:
        m_editor->setDisplayFormat(locale.dateFormat(QLocale::LongFormat));
        break;
    case Mode::time:
        m_editor->setDisplayFormat(locale.timeFormat(QLocale::ShortFormat));
        break;
    case Mode::dateAndTime:
        m_editor->setDisplayFormat(locale.dateFormat(QLocale::ShortFormat) + QStringLiteral("  ")
                                   + locale.timeFormat(QLocale::ShortFormat));
        break;
    }
    const QDateTime local = m_date.toTimeZone(deviceZone());
    // Drops the zone and keeps the wall time: 12:00 UTC shows as 14:00 in a zone two hours ahead,
    // and the handler attaches that zone again when it reads the editor.
    m_editor->setDateTime(QDateTime(local.date(), local.time()));
}

void DatePicker::resizeEvent(QResizeEvent *)
{
    m_editor->setGeometry(rect());
}

} // namespace kit
