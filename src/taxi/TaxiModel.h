#pragma once
#include "model/TasksAssignedToDate.h"
#include "net/Completion.h"
#include "notify/OpenTokModel.h"
#include "state/Constants.h"
#include "util/Money.h"

#include "kit/location/Location.h"

#include <QGeoCoordinate>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace drovel {

// The taxi ride screen's model for the selected task: the sheet's rows, the ride's settings read from
// the task's custom fields by label, the ride target, the sheet's texts, the ride clock and travelled
// distance, the destination write-back and the ride's status changes.
class TaxiModel {
public:
    TaxiModel() = default;
    virtual ~TaxiModel() = default;

    QList<DETAIL_SECTION> sections;
    QList<DETAIL_ROWS> detailRows;
    OpenTokModelPtr openTokModel;
    // Any text containing "km" in any letter case counts as kilometres, anything else as miles.
    QString distanceUnit = QStringLiteral("km");
    // Fare settings, held with the ride; nothing computes a fare from them.
    Money baseFare;
    Money thresholdDistance;
    Money distanceFare;
    Money thresholdTime;
    Money timeFare;
    Money surgeFactor;
    std::optional<QString> currencySymbol = QStringLiteral("$");
    std::optional<QString> destinationAddress = QString();
    std::optional<double> destinationLatitude = 0;
    std::optional<double> destinationLongitude = 0;
    // Metres within which the agent counts as at the pickup.
    std::optional<double> minimumPickupDistance = 500;

    virtual void prepareRows();
    virtual void readRideSettings();
    virtual QGeoCoordinate rideTargetCoordinate() const;
    QGeoCoordinate taskPointCoordinate() const;
    static QString jobTimeText(const TasksAssignedToDate &task);
    static QString rideAddress(const TasksAssignedToDate &task);
    void writeDestinationFields(const kit::Location &location, const QString &address);
    // The next text of the ride clock: one second on, or the task's stored time when restoring.
    QString rideClockText(const QString &shown, bool restore);
    static double metresFromDistanceText(const QString &unit, const QString &shown);
    // Metres as the panel shows them: rounded up, in kilometres or miles, "%.2f <unit>(s)".
    static QString distanceDisplay(double metres, const QString &unit);
    // The next travelled-distance text, the running total carried in the shown text.
    QString travelledDistanceText(const kit::Location &previous, const QString &unit, const QString &shown, bool restore);

    using StatusCompletion = std::function<void(bool success, const QJsonObject &reply)>;
    // Sends the ride's status change; the completion answers on the main thread after the call
    // returns, offline included, through the door of the request's Ask.
    void changeJobStatus(const QString &accessToken, qint64 jobId, qint64 status, const QString &reason,
                         StatusCompletion completion, Ask context = {});
    // The platform's answer as the screen reads it.
    static std::pair<bool, QJsonObject> handleChangeJobStatusReply(bool answered, const QJsonObject &reply);
    // A status change the platform accepted, as the task and the session keep it whether or not the
    // ride screen is still there: the history line, the status (and the linked pickup's or
    // delivery's), and the ride's path once it has started or ended. acceptValue is the task's accept
    // rule (0 for a change the agent chose with a reason to arrive).
    static void applyAcceptedStatus(TasksAssignedToDate &task, qint64 status, std::optional<qint64> acceptValue,
                                    const QJsonObject &historyLine);
};

} // namespace drovel
