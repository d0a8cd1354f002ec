#pragma once
#include "availability/AvailabilityModel.h"
#include "availability/AvailabilityView.h"
#include "availability/ReloadView.h"
#include "state/PagedList.h"

#include "kit/ui/ActivityIndicatorView.h"
#include "kit/ui/Gestures.h"
#include "kit/ui/ViewController.h"

#include <QJsonObject>
#include <QLabel>
#include <QPointer>

namespace drovel {

class EditScheduleController;

// The agent's coming days as a grid of quarter-hour slots under a colour legend; a day opens the
// schedule editor, and the grid reloads when the editor hands back.
class AvailabilityController : public kit::ViewController, public ReloadViewProtocol, public AvailabilityDelegate {
    Q_OBJECT
public:
    static inline const QString identifier = QStringLiteral("AvailabilityController");
    explicit AvailabilityController(QObject *parent = nullptr);

    QPointer<QWidget> headerView;
    QPointer<QWidget> availableColorView;
    QPointer<QWidget> unavailableColorView;
    QPointer<QWidget> busyColorView;
    QPointer<QLabel> availableLabel;
    QPointer<QLabel> unavailableLabel;
    QPointer<QLabel> busyLabel;
    QPointer<QWidget> availableView;
    QPointer<kit::ActivityIndicatorView> activityIndicator;
    AvailabilityModel model;
    QPointer<AvailabilityView> availabilityView;
    QPointer<EditScheduleController> editScheduleController;
    double availableColorViewHeight = 7;
    QPointer<ReloadView> reloadView;

    virtual void styleLegend();
    virtual void addAvailabilityView(int dayCount);
    void openEditSchedule(const QString &selectedDate, bool available, int dayIndex) override;
    virtual void pushEditSchedule();
    virtual void showReloadView();
    virtual void showAlert(const QString &message);
    virtual void getAvailabilityDataFromServer();
    virtual void showOkAlert(const QString &message, const QJsonObject &data);

    // The screen's side of the week's reply; `week` is what the session kept of it.
    void handleWeekReply(const QJsonObject &reply, const std::optional<AvailabilityWeekReply> &week);
    kit::ViewController *availabilityScreen() override { return this; }
    kit::ViewController *reloadViewScreen() override { return this; }

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void layoutContent() override;

private:
    void applyWeek(const AvailabilityWeekReply &week);
};

} // namespace drovel
