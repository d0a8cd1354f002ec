/*
 * Turns earnings data into styled texts for display. Each method of the model starts an
 * AttributedText with one style and appends runs in others; the task row draws on formats and
 * status runs that are built once and kept. Amounts of a breakdown line pass through decimalFloat,
 * which reads strictly, and then shortestFloatText, which writes the number back without float
 * noise.
 */
#include "earnings/EarningModel.h"

#include "state/Constants.h"
#include "state/Singleton.h"
#include "util/Texts.h"

#include "kit/ui/Fonts.h"

#include <QHash>
#include <QStringBuilder>
#include <charconv>
#include <cmath>

namespace drovel {
namespace {

const QColor faded(0, 0, 0, 128);

// Made once: a week of tasks asks for them thousands of times.
const QTextCharFormat &taskTitleStyle()
{
    static const QTextCharFormat format = runStyle(QStringLiteral("Montserrat-SemiBold"), 16, Qt::black);
    return format;
}
const QTextCharFormat &taskDetailStyle()
{
    static const QTextCharFormat format = runStyle(QStringLiteral("Montserrat-Regular"), 14, faded);
    return format;
}
const QTextCharFormat &taskRouteStyle()
{
    static const QTextCharFormat format = runStyle(QStringLiteral("Montserrat-Medium"), 14, faded);
    return format;
}

// The status run of a code, made once per code.
const StyledText &statusRun(qint64 status)
{
    // The cache lives as long as the program. The returned reference points into it, and a later
    // insertion may move the entries, so use the result before asking for another code.
    static QHash<qint64, StyledText> runs;
    auto found = runs.constFind(status);
    if (found == runs.constEnd())
        found = runs.insert(status, Singleton::attributedStatusTitle(status, std::nullopt));
    return *found;
}

} // namespace

std::optional<float> decimalFloat(const QString &text)
{
    // toFloat skips surrounding spaces by itself, so " 12" has to be refused here. The empty test
    // comes first because front() and back() need a character.
    if (text.isEmpty() || text.front().isSpace() || text.back().isSpace())
        return std::nullopt;
    bool ok = false;
    const float value = text.toFloat(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

QString shortestFloatText(float value)
{
    char buffer[64];
    // Without a precision, to_chars writes the fewest digits that read back as the same float:
    // 0.1f gives "0.1", not the longer digits of its double value.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (error != std::errc())
        return QString::number(double(value));
    QString text = QString::fromLatin1(buffer, int(end - buffer));
    // A dot or an exponent already marks a fraction or a large number, so "1e+20" stays as it is,
    // and so do infinity and NaN.
    if (std::isfinite(value) && !text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

AttributedText EarningModel::totalPayoutTitle(const QString &amount) const
{
    AttributedText title(totalPayoutText() + QStringLiteral("  "), runStyle(QStringLiteral("Montserrat-Regular"), 16, Qt::black));
    title.append(amount, runStyle(QStringLiteral("Montserrat-Medium"), 20, Qt::black));
    return title;
}

AttributedText EarningModel::taskEarningText(const WEEK_JOBS &job) const
{
    AttributedText text;
    // Room for the most runs a row can have: title, status, id with order, and route.
    text.reserve(4);
    // Each run's text is built in one allocation: a week asks for thousands.
    text.append(job.time % u" - " % job.job_type, taskTitleStyle());
    if (const StyledText &status = statusRun(job.job_status); !status.text.isEmpty())
        text.append(status);
    // The id and order lines share one style: one run.
    const QString id = QString::number(job.job_id);
    text.append(job.orderId.isEmpty() ? QString(u"\nID: " % id) : QString(u"\nID: " % id % u'\n' % orderIdText() % u": " % job.orderId),
                taskDetailStyle());
    text.append(u'\n' % job.distance % u" - " % job.duration, taskRouteStyle());
    return text;
}

AttributedText EarningModel::formulaFieldText(const FORMULA_FIELDS &field) const
{
    AttributedText text(field.display_name, runStyle(QStringLiteral("Montserrat-Regular"), 12, faded));
    // Empty and unreadable differ: an empty sum shows "-", a sum that is no number shows "0.0",
    // and "120" shows "120.0".
    const QString value = field.sum.isEmpty() ? QStringLiteral("-") : shortestFloatText(decimalFloat(field.sum).value_or(0.0f));
    text.append(QStringLiteral("\n") + value,
                runStyle(QStringLiteral("Montserrat-SemiBold"), 16, field.type == 2 ? colors::themeColor() : QColor(Qt::black)));
    return text;
}

} // namespace drovel
