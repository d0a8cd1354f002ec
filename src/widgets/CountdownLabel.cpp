/*
 * Counts a length of seconds down on a label. The setters store a from date and a length, then
 * call updateLabel; start() adds a repeating timer that calls it again. Nothing is decremented:
 * each update works out the time counted from m_fromDate and the clock, so late ticks do not add
 * up. updateLabel reports to the delegate, runs due closures, shows the time and, once the length
 * is used up, calls stopCounting. Delegate calls and closures may delete the label, so a QPointer
 * is checked before members are used again.
 */
#include "widgets/CountdownLabel.h"

#include "kit/core/Clock.h"
#include "kit/core/DateFormatter.h"

#include <QFont>
#include <QLocale>
#include <QPointer>
#include <cmath>
#include <vector>

namespace drovel {
namespace {
double secondsBetween(const QDateTime &from, const QDateTime &to)
{
    return from.msecsTo(to) / 1000.0;
}

// The time's attributes as an inline style.
QString inlineStyle(const QVariantMap &attributes)
{
    QStringList parts;
    if (const QVariant c = attributes.value(QStringLiteral("color")); c.canConvert<QColor>())
        parts << QStringLiteral("color:%1").arg(c.value<QColor>().name(QColor::HexArgb));
    if (const QVariant f = attributes.value(QStringLiteral("font")); f.canConvert<QFont>()) {
        const QFont font = f.value<QFont>();
        parts << QStringLiteral("font-family:'%1'").arg(font.family());
        // pixelSize() is -1 for a font set in points; the point size then serves as the pixel
        // number, so 12 points gives 12px.
        const int px = font.pixelSize() > 0 ? font.pixelSize() : int(std::lround(font.pointSizeF()));
        parts << QStringLiteral("font-size:%1px").arg(px) << QStringLiteral("font-weight:%1").arg(font.weight());
    }
    return parts.join(QLatin1Char(';'));
}
} // namespace

CountdownLabel::CountdownLabel(QWidget *parent) : VzMorphingLabel(parent)
{
    // No morph until an animation type names an effect.
    morphingEnabled = false;
    setTextFormat(Qt::PlainText);
    m_fromDate = kit::Clock::now();
    m_currentDate = m_fromDate;
}

CountdownLabel::CountdownLabel(QWidget *parent, double seconds) : CountdownLabel(parent)
{
    // This already runs updateLabel, but the delegate is still null, so nobody is told of the
    // first update.
    setCountDownTime(seconds);
}

CountdownLabel::CountdownLabel(QWidget *parent, const QDateTime &targetDate) : CountdownLabel(parent)
{
    setCountDownDate(targetDate);
}

CountdownLabel::CountdownLabel(QWidget *parent, const QDateTime &fromDate, const QDateTime &targetDate)
    : CountdownLabel(parent)
{
    setCountDownDate(fromDate, targetDate);
}

CountdownLabel::~CountdownLabel()
{
    // Nothing may fire on a destroyed label; the delegate is not told.
    if (m_timer)
        m_timer->invalidate();
}

QDateTime CountdownLabel::date1970()
{
    return QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
}

void CountdownLabel::setAnimationType(std::optional<CountdownEffect> type)
{
    m_animationType = type;
    if (!type || *type == CountdownEffect::none) {
        morphingEnabled = false;
        return;
    }
    switch (*type) {
    case CountdownEffect::anvil: morphingEffect = VzMorphingEffect::anvil; break;
    case CountdownEffect::burn: morphingEffect = VzMorphingEffect::burn; break;
    case CountdownEffect::evaporate: morphingEffect = VzMorphingEffect::evaporate; break;
    case CountdownEffect::fall: morphingEffect = VzMorphingEffect::fall; break;
    case CountdownEffect::pixelate: morphingEffect = VzMorphingEffect::pixelate; break;
    case CountdownEffect::scale: morphingEffect = VzMorphingEffect::scale; break;
    case CountdownEffect::sparkle: morphingEffect = VzMorphingEffect::sparkle; break;
    case CountdownEffect::none: break;
    }
    morphingEnabled = true;
}

// "Ends in TIME now" with the replacement "TIME" gives the range (8, 4). Only the first match
// counts, and the label changes at the next update, not here.
void CountdownLabel::setCountdownAttributedText(std::optional<CountdownAttributedText> text)
{
    m_attributed = std::move(text);
    if (!m_attributed)
        return;
    const int at = m_attributed->text.indexOf(m_attributed->replacement);
    if (at >= 0)
        m_range = std::make_pair(at, int(m_attributed->replacement.size()));
    else
        m_range.reset();
}

// The zone must stay GMT because the time left is a date counted from midnight GMT: one hour east,
// 00:01:30 would read 01:01:30.
QString CountdownLabel::format(const QDateTime &date) const
{
    // A new formatter each time, so a changed format or locale applies at once.
    return kit::DateFormatter(timeFormat, QLocale::system().name(), QStringLiteral("GMT")).string(date);
}

void CountdownLabel::showText(const QString &text)
{
    if (m_showsSentence) {
        // The base label held the sentence's rich text, which the morphing text may still equal.
        m_showsSentence = false;
        setTextFormat(Qt::PlainText);
        QLabel::setText(text);
    }
    setText(text);
}

void CountdownLabel::paintEvent(QPaintEvent *event)
{
    // The sentence's attributes are the base label's to draw; characters morph only in plain text.
    if (m_showsSentence)
        QLabel::paintEvent(event);
    else
        VzMorphingLabel::paintEvent(event);
}

// Whole seconds since m_fromDate; a from date still ahead counts as 0, so the full length remains.
double CountdownLabel::timeCounted() const
{
    const double counted = secondsBetween(m_fromDate, kit::Clock::now());
    return counted <= 0 ? 0 : std::round(counted);
}

// A length of 90 with 30.4 seconds elapsed gives 90 - 30 = 60. The result is negative when an
// update comes after the end.
double CountdownLabel::timeRemaining() const
{
    return std::round(m_currentTime) - timeCounted();
}

void CountdownLabel::setCountDownTime(double seconds)
{
    setCountDownTime(kit::Clock::now(), seconds);
}

void CountdownLabel::setCountDownTime(const QDateTime &fromDate, double seconds)
{
    m_fromDate = fromDate;
    m_targetTime = seconds;
    m_currentTime = seconds;
    // The length as a date: 90 seconds becomes 00:01:30 on the first day. Whole days drop out of
    // the default format, so 90000 seconds shows 01:00:00.
    m_diffDate = date1970().addMSecs(qint64(std::llround(seconds * 1000)));
    updateLabel();
}

void CountdownLabel::setCountDownDate(const QDateTime &targetDate)
{
    setCountDownDate(kit::Clock::now(), targetDate);
}

void CountdownLabel::setCountDownDate(const QDateTime &fromDate, const QDateTime &targetDate)
{
    m_fromDate = fromDate;
    m_targetTime = secondsBetween(fromDate, targetDate);
    m_currentTime = m_targetTime;
    m_diffDate = date1970().addMSecs(qint64(std::llround(m_targetTime * 1000)));
    updateLabel();
}

// Changes the current length only; m_targetTime keeps the one first set. A length of 60 plus 30
// with 20 counted leaves 70, and a negative value shortens the countdown.
void CountdownLabel::addTime(double seconds)
{
    m_currentTime += seconds;
    m_diffDate = date1970().addMSecs(qint64(std::llround(m_currentTime * 1000)));
    updateLabel();
}

void CountdownLabel::refreshTimeText()
{
    if (!m_diffDate)
        return;
    const QString time = format(m_diffDate->addMSecs(-qint64(std::llround(timeCounted() * 1000))));
    if (!m_attributed || !m_range) {
        // Without a place for it in the sentence, the time shows alone.
        showText(time);
    } else {
        const QString &whole = m_attributed->text;
        const auto [at, length] = *m_range;
        // The sentence reaches the base label as rich text, so it does not morph; the label's own
        // text is its plain string.
        const bool morphing = morphingEnabled;
        // Off just while the plain string is set, so that no morph begins behind the rich text.
        morphingEnabled = false;
        setText(whole.left(at) + time + whole.mid(at + length));
        morphingEnabled = morphing;
        m_showsSentence = true;
        setTextFormat(Qt::RichText);
        QLabel::setText(whole.left(at).toHtmlEscaped()
                        + QStringLiteral("<span style=\"%1\">").arg(inlineStyle(m_attributed->attributes))
                        + time.toHtmlEscaped() + QStringLiteral("</span>") + whole.mid(at + length).toHtmlEscaped());
    }
    update();
}

void CountdownLabel::updateLabel()
{
    QPointer<CountdownLabel> alive(this);
    // The label does not own its delegate, which must outlive it or be reset to null.
    if (countdownDelegate) {
        countdownDelegate->countingAtTimeCounted(timeCounted(), timeRemaining());
        if (!alive)
            return;
    }
    const auto remaining = std::trunc(timeRemaining());
    // Due keys are gathered first, since a closure may call then() or addTime() and so change
    // m_thens during the walk. Keys match by whole second: 10 and 10.5 both run with 10 remaining.
    std::vector<double> due;
    for (const auto &[seconds, closure] : m_thens)
        if (std::trunc(seconds) == remaining)
            due.push_back(seconds);
    for (double seconds : due) {
        auto it = m_thens.find(seconds);
        if (it == m_thens.end())
            continue;
        auto closure = std::move(it->second);
        // Erased before the call, so the closure runs once and may register the same key again.
        m_thens.erase(it);
        if (closure)
            closure();
        if (!alive)
            return;
    }
    refreshTimeText();
    if (m_currentTime <= timeCounted()) {
        // An update after the end has just shown a time before midnight, 23:59:58 for 12 counted
        // of 10; zero replaces it.
        showText(format(date1970()));
        if (countdownDelegate) {
            countdownDelegate->countdownFinished();
            if (!alive)
                return;
        }
        stopCounting();
    }
}

void CountdownLabel::scheduleTimer()
{
    // A second start() must drop the running timer, or the label would update twice a second.
    if (m_timer)
        m_timer->invalidate();
    QPointer<CountdownLabel> self(this);
    m_timer = kit::Timer::scheduled(defaultFireInterval, true, [self](kit::Timer &timer) {
        if (!self) {
            timer.invalidate();
            return;
        }
        self->updateLabel();
    });
    m_counting = true;
}

// The count runs from m_fromDate, set with the length, so time between the setter and a first
// start() is counted too.
void CountdownLabel::start(std::function<void()> completion)
{
    QPointer<CountdownLabel> alive(this);
    const QDateTime now = kit::Clock::now();
    if (!m_paused)
        m_currentDate = now;
    // Started at 10:00:00, paused at 10:00:20 and resumed at 10:01:00, m_currentDate becomes
    // 10:00:40: 20 seconds stay counted and the 40 paused ones drop out.
    if (m_paused) {
        // The time counted before the pause carries over.
        m_currentDate = now.addMSecs(-m_currentDate.msecsTo(*m_pausedDate));
        m_fromDate = m_currentDate;
        m_pausedDate.reset();
        m_paused = false;
    }
    scheduleTimer();
    // With no length left this finishes at once, so countdownFinished can arrive before
    // countdownStarted.
    updateLabel();
    if (!alive)
        return;
    if (completion)
        completion();
    if (alive && countdownDelegate)
        countdownDelegate->countdownStarted();
}

void CountdownLabel::pause(std::function<void()> completion)
{
    // A repeated pause must not move m_pausedDate, from which start() works out the time already
    // counted.
    if (m_paused)
        return;
    if (m_timer)
        m_timer->invalidate();
    m_timer.reset();
    m_counting = false;
    m_paused = true;
    m_pausedDate = kit::Clock::now();
    QPointer<CountdownLabel> alive(this);
    if (completion)
        completion();
    if (alive && countdownDelegate)
        countdownDelegate->countdownPaused();
}

void CountdownLabel::cancel(std::function<void()> completion)
{
    showText(format(date1970()));
    stopCounting();
    QPointer<CountdownLabel> alive(this);
    if (completion)
        completion();
    if (alive && countdownDelegate)
        countdownDelegate->countdownCancelled();
}

CountdownLabel &CountdownLabel::then(double secondsRemaining, std::function<void()> completion)
{
    if (secondsRemaining > 0)
        m_thens[secondsRemaining] = std::move(completion);
    return *this;
}

// Ends both a finished and a cancelled countdown, so isFinished() is true after either.
void CountdownLabel::stopCounting()
{
    m_pausedDate.reset();
    if (m_timer)
        m_timer->invalidate();
    m_timer.reset();
    m_finished = true;
    m_paused = false;
    m_counting = false;
}

} // namespace drovel
