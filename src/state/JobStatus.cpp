/*
 * Turns platform status codes into JobStatus values and gives each status its display text. Most
 * texts are put into title case here, while the last three are shown exactly as their text
 * functions return them.
 */
#include "state/JobStatus.h"

#include "util/Texts.h"

#include <QStringList>

namespace drovel {
namespace {
// Each word with an upper-case first letter and the rest in lower case.
QString capitalized(const QString &text)
{
    QString out = text.toLower();
    bool wordStart = true;
    for (QChar &c : out) {
        if (wordStart && c.isLetter())
            c = c.toUpper();
        // Only white space starts a new word: "ON HOLD" becomes "On Hold", but "pick-up" becomes
        // "Pick-up".
        wordStart = c.isSpace();
    }
    return out;
}
} // namespace

std::optional<JobStatus> jobStatusFromRawValue(qint64 raw)
{
    // The cast below checks nothing, so codes without an enumerator must be stopped here.
    if (raw < 0 || raw > 14 || raw == 5)
        return std::nullopt;
    return JobStatus(raw);
}

QString displayText(JobStatus status)
{
    switch (status) {
    case JobStatus::assigned: return capitalized(assignedText());
    case JobStatus::started: return capitalized(startedText());
    case JobStatus::successful: return capitalized(successfulText());
    case JobStatus::failed: return capitalized(failedText());
    case JobStatus::inprogress: return capitalized(arrivedText());
    case JobStatus::unAssigned: return capitalized(unassignedText());
    case JobStatus::accepted: return capitalized(acknowledgedText());
    case JobStatus::declined: return capitalized(declinedText());
    case JobStatus::canceled: return capitalized(cancelText());
    case JobStatus::deleted: return capitalized(deletedText());
    case JobStatus::ignored: return capitalized(ignoredText());
    case JobStatus::pickupAndDelivery: return pickupAndDeliveryText();
    case JobStatus::appointment: return appointmentText();
    case JobStatus::fieldWorkforce: return fieldWorkforceText();
    }
    // Reached only by a value outside the enumerators, which gets an empty text.
    return QString();
}

} // namespace drovel
