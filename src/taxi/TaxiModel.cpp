/*
 * Runs a ride from the task held in Singleton::shared().selectedTaskDetails, which most of the
 * methods fetch afresh and share as their state. Settings are copied out of the task's custom
 * fields into members, and the target coordinate is then taken from those members or from the
 * task's own points, depending on its status. The clock and distance methods take the text now on
 * screen, return the next one and store the running total on the task, so a restore can pick it up
 * again. A status change goes out through changeJobStatus, whose reply is reduced to a success
 * flag and a JSON object. applyAcceptedStatus separately records a status on the task and its
 * linked job.
 */
#include "taxi/TaxiModel.h"

#include "location/LocationTracker.h"
#include "model/CustomFields.h"
#include "model/TaskHistory.h"
#include "net/APIPaths.h"
#include "net/Completion.h"
#include "util/HttpMethods.h"
#include "net/IJReachability.h"
#include "net/NetworkingHelper.h"
#include "net/RequestBuilder.h"
#include "state/Singleton.h"
#include "util/DefaultsKeys.h"
#include "util/JsonRead.h"
#include "util/NotificationNames.h"
#include "util/ReplyKeys.h"
#include "util/Texts.h"

#include "kit/core/NotificationCenter.h"
#include "kit/core/UserDefaults.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace drovel {
namespace {

// The whole text as a C-locale floating-point number; none for a leading blank, a trailing
// character, an empty text, "inf" or "nan".
std::optional<double> wholeNumber(const QString &text)
{
    // The empty test comes first because at(0) needs a character to read.
    if (text.isEmpty() || text.at(0).isSpace())
        return std::nullopt;
    const QByteArray bytes = text.toUtf8();
    const char *begin = bytes.constData();
    const char *end = begin + bytes.size();
    // from_chars accepts no leading plus, so one is stepped over. "+5" reads as 5, while "+-5" and
    // "++5" keep their plus and are refused.
    if (*begin == '+' && begin + 1 < end && begin[1] != '-' && begin[1] != '+')
        ++begin;
    double value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value);
    // from_chars stops quietly at the first character it can't use, so "12km" is caught only by
    // stop != end. It also parses "inf" and "nan" without an error, hence the isfinite test.
    if (error != std::errc() || stop != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// A fare setting, exactly: the same whole-text rule, kept as a decimal.
std::optional<Money> fareOf(const QString &text)
{
    // The double serves only as a test of the text and is dropped; Money parses the text itself,
    // so no binary rounding enters the amount.
    if (!wholeNumber(text))
        return std::nullopt;
    return Money::fromText(text);
}

// The platform's decimal reading of a coordinate text: its leading number, 0 when there is none.
double leadingNumber(const std::optional<QString> &text)
{
    if (!text)
        return 0;
    const QByteArray bytes = text->toUtf8();
    // Unlike wholeNumber, this tolerates trailing characters: "28.6abc" gives 28.6.
    return std::strtod(bytes.constData(), nullptr);
}

// Pads a single digit only; a value of 100 or more keeps all its digits, so long rides show
// three-digit hours.
QString twoDigits(qint64 value) { return value < 10 ? QStringLiteral("0") + QString::number(value) : QString::number(value); }

bool kilometres(const QString &unit) { return unit.toLower().contains(QLatin1String("km")); }

} // namespace

void TaxiModel::prepareRows()
{
    sections = {DETAIL_SECTION::jobDetails};
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    const std::optional<qint64> status = task ? task->jobStatus : std::nullopt;
    // An empty optional equals neither 0 nor 7, so a missing task or an unset status gets the
    // four-row list with the destination.
    if (status == 0 || status == 7)
        detailRows = {DETAIL_ROWS::job, DETAIL_ROWS::user, DETAIL_ROWS::location};
    else
        detailRows = {DETAIL_ROWS::job, DETAIL_ROWS::user, DETAIL_ROWS::location, DETAIL_ROWS::destinationLocation};
}

// Labels are matched exactly and fields are read in order, so a repeated label ends with its last
// usable value. Without a task or its field array the members keep what they had.
void TaxiModel::readRideSettings()
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!task || !task->customFieldArray)
        return;
    for (const CustomFieldsPtr &field : *task->customFieldArray) {
        if (!field)
            continue;
        const QString &label = field->label;
        const QString &data = field->data;
        // Text that isn't entirely a number leaves the target untouched: with "500m" for
        // minPickupDistance, the default of 500 stays because parsing failed, not because 500 was
        // read.
        const auto number = [&data](std::optional<double> &target) {
            if (const auto value = wholeNumber(data))
                target = *value;
        };
        const auto fare = [&data](Money &target) {
            if (const auto value = fareOf(data))
                target = *value;
        };
        if (label == QLatin1String("distanceUnit"))
            distanceUnit = data;
        else if (label == QLatin1String("baseFare"))
            fare(baseFare);
        else if (label == QLatin1String("thresholdDistance"))
            fare(thresholdDistance);
        else if (label == QLatin1String("thresholdTime"))
            fare(thresholdTime);
        else if (label == QLatin1String("timeFare"))
            fare(timeFare);
        else if (label == QLatin1String("distanceFare"))
            fare(distanceFare);
        else if (label == QLatin1String("surgeFactor"))
            fare(surgeFactor);
        else if (label == QLatin1String("currencySymbol"))
            currencySymbol = data;
        else if (label == QLatin1String("destinationAddress"))
            destinationAddress = data;
        else if (label == QLatin1String("destinationLatitude"))
            number(destinationLatitude);
        else if (label == QLatin1String("destinationLongitude"))
            number(destinationLongitude);
        else if (label == QLatin1String("minPickupDistance") && !data.isEmpty())
            number(minimumPickupDistance);
    }
}

// Status 1 aims at the destination members, which hold 0, 0 until readRideSettings has filled
// them, so that call must come first. Any other status, or none, aims at the task's own point.
QGeoCoordinate TaxiModel::rideTargetCoordinate() const
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!task)
        return QGeoCoordinate(0, 0);
    if (task->jobStatus == 1)
        return QGeoCoordinate(destinationLatitude.value_or(0), destinationLongitude.value_or(0));
    return taskPointCoordinate();
}

QGeoCoordinate TaxiModel::taskPointCoordinate() const
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    // Only job types 0 to 3 have a point; an unset or other type yields 0, 0, which is a valid
    // coordinate to QGeoCoordinate, so callers can't detect it with isValid().
    if (!task || !task->jobType || *task->jobType > 3 || *task->jobType < 0)
        return QGeoCoordinate(0, 0);
    if (*task->jobType == 0)
        return QGeoCoordinate(leadingNumber(task->jobPickupLatitude), leadingNumber(task->jobPickupLongitude));
    return QGeoCoordinate(leadingNumber(task->jobLatitude), leadingNumber(task->jobLongitude));
}

QString TaxiModel::jobTimeText(const TasksAssignedToDate &task)
{
    const QString separator = QStringLiteral(" - ");
    const QString pickup = task.jobPickupDateTimeInTwelveHoursFormat.value_or(QString());
    const QString delivery = task.jobDeliveryDateTimeInTwelveFormat.value_or(QString());
    // An unset type becomes -1 and falls to the default dash. Types 2 and 3 show both times, with
    // "00:00" after the separator when the delivery time is absent.
    switch (task.jobType.value_or(-1)) {
    case 0: return pickup + separator + (task.vertical == 1 ? taxiText() : pickupText());
    case 1: return delivery + separator + deliveryText();
    case 2:
    case 3: return pickup + separator + (task.jobDeliveryDateTimeInTwelveFormat ? delivery : QStringLiteral("00:00"));
    default: return QStringLiteral("-");
    }
}

QString TaxiModel::rideAddress(const TasksAssignedToDate &task)
{
    // An unset job type compares unequal to 0 and so takes jobAddress.
    return (task.jobType == 0 ? task.jobPickupAddress : task.jobAddress).value_or(QString());
}

// Only fields the task already has are changed; none is added. The destination members of this
// model keep their old values until readRideSettings runs again.
void TaxiModel::writeDestinationFields(const kit::Location &location, const QString &address)
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!task || !task->customFieldArray)
        return;
    for (const CustomFieldsPtr &field : *task->customFieldArray) {
        if (!field)
            continue;
        if (field->label == QLatin1String("destinationAddress"))
            field->data = address;
        else if (field->label == QLatin1String("destinationLatitude"))
            field->data = json::numberText(location.coordinate.latitude());
        else if (field->label == QLatin1String("destinationLongitude"))
            field->data = json::numberText(location.coordinate.longitude());
    }
}

// Each call without restore advances the clock by one second, so the caller's timing sets its
// pace. "00:59:59" becomes 3599 + 1 = 3600 seconds and returns "01:00:00". A restore shows the
// stored seconds without adding one.
QString TaxiModel::rideClockText(const QString &shown, bool restore)
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!task)
        return QStringLiteral("00:00:00");
    qint64 total = 0;
    if (restore) {
        total = qint64(task->travelledTime.value_or(0));
    } else {
        const QStringList parts = shown.split(QLatin1Char(':'));
        // A malformed clock counts from nothing rather than from a wrong time.
        if (parts.size() == 3)
            total = parts.at(0).toLongLong() * 3600 + parts.at(1).toLongLong() * 60 + parts.at(2).toLongLong();
        total += 1;
    }
    // Written on every call, so a later restore resumes from the last figure shown.
    task->travelledTime = double(total);
    return twoDigits(total / 3600) + QLatin1Char(':') + twoDigits(total % 3600 / 60) + QLatin1Char(':') + twoDigits(total % 60);
}

double TaxiModel::metresFromDistanceText(const QString &unit, const QString &shown)
{
    // Takes the part before the first blank, so "1.25 km(s)" gives 1.25 and then 1250 metres; text
    // that isn't a number counts as 0.
    const double value = shown.split(QLatin1Char(' ')).value(0).toDouble();
    return value * (kilometres(unit) ? 1000 : 1609);
}

QString TaxiModel::distanceDisplay(double metres, const QString &unit)
{
    const double divisor = kilometres(unit) ? 1000 : 1609;
    // Rounding up to a whole metre happens before the division: 1250.4 metres becomes 1251, then
    // 1.251, shown as "1.25 km(s)".
    return QString::asprintf("%.2f", std::ceil(metres) / divisor) + QLatin1Char(' ') + unit + QStringLiteral("(s)");
}

QString TaxiModel::travelledDistanceText(const kit::Location &previous, const QString &unit, const QString &shown, bool restore)
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    const std::optional<kit::Location> last = LocationTracker::getLastUserLocation();
    // With no known location the step is 0 and the total stands still.
    const double moved = last ? last->distanceFrom(previous) : 0;
    // The label only shows the total: while it shows the stored one, the unrounded total runs on, so
    // moves too small to change the shown figure still add up.
    const std::optional<double> stored = task ? task->travelledDistance : std::nullopt;
    // With 1251 metres stored and "1.25 km(s)" shown, a 3 metre move gives 1254. Reading the label
    // instead would restart from 1250 each time and lose such small moves. If the label no longer
    // matches the stored total, the label wins.
    const double base = stored && shown == distanceDisplay(*stored, unit) ? *stored : metresFromDistanceText(unit, shown);
    // A restore ignores both the label and the latest move; without a task it falls back to
    // counting.
    const double total = restore && task ? task->travelledDistance.value_or(0) : moved + base;
    if (task)
        task->travelledDistance = total;
    return distanceDisplay(total, unit);
}

std::pair<bool, QJsonObject> TaxiModel::handleChangeJobStatusReply(bool answered, const QJsonObject &reply)
{
    // No whole-number status is no usable answer here: the ride keeps the change for later.
    if (!answered || !json::wholeNumber(reply, replyKey::status))
        return {false, {{replyKey::status, 999}, {replyKey::message, somethingWrongTryAgainText()}}};
    const qint64 status = *json::wholeNumber(reply, replyKey::status);
    // This shapes the raw reply before any reader judges it, and passes 410 on as answered too.
    if (status == 101 || status == 200 || status == 410)
        return {true, reply};
    QString message = json::text(reply, replyKey::message).value_or(QString());
    if (message.isEmpty())
        message = somethingWrongTryAgainText();
    // The reply is rebuilt with just these two keys, so anything else the platform sent is
    // dropped. 304 is folded into 201, leaving callers one code to test for both.
    return {false, {{replyKey::status, status == 201 || status == 304 ? 201 : status}, {replyKey::message, message}}};
}

void TaxiModel::changeJobStatus(const QString &accessToken, qint64 jobId, qint64 status, const QString &reason,
                                StatusCompletion completion, Ask context)
{
    const auto [lat, lng] = NetworkingHelper::requestLocationText();
    const QJsonObject parameters{{QStringLiteral("access_token"), accessToken},
                                 {QStringLiteral("job_id"), QString::number(jobId)},
                                 {QStringLiteral("job_status"), QString::number(status)},
                                 {QStringLiteral("reason"), reason},
                                 {QStringLiteral("lat"), lat},
                                 {QStringLiteral("lng"), lng}};
    // Posted before the connection test, so the audio notice goes out even when the request can't
    // be sent.
    kit::NotificationCenter::defaultCenter().post(notificationName::stopAudio, {}, this);
    if (!IJReachability::isConnectedToNetwork()) {
        // Answered after the call returns, as every completion of the house is.
        answerOnMain(context, [completion] {
            if (completion)
                completion(false, {{replyKey::status, 999}, {replyKey::message, serverUnreachableText()}});
        });
        return;
    }
    // The callback copies completion and context and captures no this, and the reply handler is
    // static, so the answer doesn't depend on this model still existing.
    sendJSONRequest(api::changeJobStatus, parameters, http::post, [completion, context](bool answered, const QJsonObject &reply) {
        // The platform's own reply lands first: a lost session ends before the ride reads it.
        landOnMain(context, answered, reply);
        const std::pair<bool, QJsonObject> heard = handleChangeJobStatusReply(answered, reply);
        answerOnMain(context, [completion, heard] {
            if (completion)
                completion(heard.first, heard.second);
        });
    });
}

void TaxiModel::applyAcceptedStatus(TasksAssignedToDate &task, qint64 status, std::optional<qint64> acceptValue,
                                    const QJsonObject &historyLine)
{
    Singleton &session = Singleton::shared();
    // The history line is added before the status is looked at, so even a status the switch
    // doesn't handle leaves one, provided the task has a history array.
    if (task.taskHistoryArray)
        task.taskHistoryArray->append(std::make_shared<TaskHistory>(historyLine));
    const auto removePathKeys = [] {
        kit::UserDefaults::standard().remove(keys::savedLocations);
        kit::UserDefaults::standard().remove(keys::updatingPathLocationArray);
    };
    switch (status) {
    case 0:
    case 2:
    case 3:
    case 4:
    case 8:
    case 9:
        task.jobStatus = status;
        break;
    case 1:
        // Clears the saved path keys as the task enters status 1, so points stored earlier don't
        // carry over into it.
        removePathKeys();
        task.jobStatus = 1;
        break;
    case 7:
        // The accept rule decides what 7 means: 0 or 1 keeps 7, 2 stores 4 and clears the path
        // keys, and an unset or other value leaves the task's status as it was.
        if (acceptValue == 0 || acceptValue == 1) {
            // The linked delivery follows only if this job is a pickup with a positive delivery id
            // and the session holds that delivery's details; the next test mirrors this for a
            // delivery's pickup.
            if (task.jobType == 0 && task.deliveryJobId.value_or(0) > 0 && session.selectedDeliveryJobDetails)
                session.selectedDeliveryJobDetails->jobStatus = 7;
            if (task.jobType == 1 && task.pickupJobId.value_or(0) > 0 && session.selectedPickupJobDetails)
                session.selectedPickupJobDetails->jobStatus = 7;
            task.jobStatus = 7;
            // Posted after the statuses are set, so a listener that reads the task finds 7.
            kit::NotificationCenter::defaultCenter().post(notificationName::autoArrival);
        } else if (acceptValue == 2) {
            removePathKeys();
            task.jobStatus = 4;
        }
        break;
    default:
        break;
    }
}

} // namespace drovel
