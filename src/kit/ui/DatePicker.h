#pragma once
#include <QDateTime>
#include <QWidget>
#include <optional>

class QDateTimeEdit;

namespace kit {

// Picks a moment: a date, a time of day, or both, shown in the device's time zone and a display
// locale, between optional limits.
class DatePicker : public QWidget {
    Q_OBJECT
public:
    enum class Mode { time, date, dateAndTime };
    enum class Style { automatic, wheels, compact, inline_ };

    explicit DatePicker(QWidget *parent = nullptr);

    Mode datePickerMode() const { return m_mode; }
    void setDatePickerMode(Mode mode);
    Style preferredDatePickerStyle = Style::automatic;
    // The moment picked; the time now until one is set or picked.
    QDateTime date() const { return m_date; }
    void setDate(const QDateTime &date);
    std::optional<QDateTime> minimumDate() const { return m_minimum; }
    void setMinimumDate(std::optional<QDateTime> date);
    std::optional<QDateTime> maximumDate() const { return m_maximum; }
    void setMaximumDate(std::optional<QDateTime> date);
    // The display locale's id ("en", "en_GB", "es").
    QString localeIdentifier() const { return m_localeId; }
    void setLocaleIdentifier(const QString &id);

Q_SIGNALS:
    void dateChanged(const QDateTime &date);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    QDateTime clamped(QDateTime date) const;

    Mode m_mode = Mode::dateAndTime;
    QDateTime m_date;
    std::optional<QDateTime> m_minimum, m_maximum;
    QString m_localeId;
    QDateTimeEdit *m_editor = nullptr;
};

} // namespace kit
