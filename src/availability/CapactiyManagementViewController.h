#pragma once
#include "widgets/navigationBar.h"

#include "kit/ui/ViewController.h"

#include <QJsonObject>
#include <QLabel>
#include <QPointer>

namespace drovel {

// The agent's total and still available capacity on one card, fetched each time the screen loads;
// the last numbers received stay in the session for the next visit.
class CapactiyManagementViewController : public kit::ViewController, public NavigationDelegate {
    Q_OBJECT
public:
    static inline const QString identifier = QStringLiteral("CapactiyManagementViewController");
    explicit CapactiyManagementViewController(QObject *parent = nullptr);

    QPointer<QWidget> dataView;
    QPointer<QLabel> totalCapictyHeading;
    QPointer<QLabel> totalCapacityValue;
    QPointer<QLabel> availableCapacityHeading;
    QPointer<QLabel> avaliavleCapacityValue;
    QPointer<navigationBar> navigation;

    virtual void setHeadingTexts();
    virtual void showCapacityValues();
    virtual void getFleetCapacity();
    void setUpNavigationBar();
    void handleFleetCapacityReply(bool success, const QJsonObject &reply);
    void backAction() override;

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;
    void layoutContent() override;
};

} // namespace drovel
