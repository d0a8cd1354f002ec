#pragma once
#include "model/FORMULA_FIELDS.h"
#include "widgets/CheckButton.h"
#include "widgets/StarView.h"
#include "widgets/navigationBar.h"

#include "kit/ui/ViewController.h"

#include <QJsonObject>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <functional>

namespace drovel {

// The summary of a task just completed (or, viewed again, of one completed earlier): the task's id,
// distance and duration, its earnings and pricing breakdowns, and for a fresh completion the customer's
// rating, sent before the agent goes on. Its openers fill the properties below before presenting it.
class CompletedTaskEarningController : public kit::ViewController, public NavigationDelegate, public RatingDelegate {
    Q_OBJECT
    Q_PROPERTY(bool isHideRateDetailForMerchant MEMBER isHideRateDetailForMerchant)
    Q_PROPERTY(QString jobId MEMBER jobId)
    Q_PROPERTY(QString totalDistance MEMBER totalDistance)
    Q_PROPERTY(QString totalDuration MEMBER totalDuration)
    Q_PROPERTY(QList<drovel::FormulaFieldsPtr> earningsFormulaFields MEMBER earningsFormulaFields)
    Q_PROPERTY(QList<drovel::FormulaFieldsPtr> pricingFormulaFields MEMBER pricingFormulaFields)
    Q_PROPERTY(std::function<void(bool)> dismissCallback READ dismissCallbackValue WRITE setDismissCallback)
    Q_PROPERTY(bool completedTask MEMBER completedTask)
    Q_PROPERTY(float finalRating MEMBER finalRating)
    Q_PROPERTY(int filledStars MEMBER filledStars)
    Q_PROPERTY(bool isRatingAvailable MEMBER isRatingAvailable)
    Q_PROPERTY(bool isEarningsAvailable MEMBER isEarningsAvailable)
    Q_PROPERTY(bool isPricingAvailable MEMBER isPricingAvailable)
public:
    static inline const QString identifier = QStringLiteral("CompletedTaskEarningController");
    explicit CompletedTaskEarningController(QObject *parent = nullptr);

    QPointer<QWidget> backround;
    QPointer<CheckButton> checkButton;
    QPointer<QLabel> completedLabel;
    QPointer<QWidget> distanceView;
    QPointer<QWidget> durationView;
    QPointer<QPushButton> continueButton;
    QPointer<QPushButton> earningsDetailsButton;
    QPointer<QLabel> distanceLabel;
    QPointer<QLabel> durationLabel;
    QPointer<QWidget> centreView;
    QPointer<QLabel> centreLabel;
    QPointer<StarView> ratingView;
    QPointer<QPushButton> pricingDetailsButton;
    double topOfTickButton = 30;
    double topOfContinueButton = 20;
    double topOfRatingView = 20;
    double tableTop = 100;
    double tableLeading = 20;
    double tableTrailing = 20;
    bool isHideRateDetailForMerchant = false;
    // A null text: none was given.
    QString jobId;
    QString totalDistance;
    QString totalDuration;
    QList<FormulaFieldsPtr> earningsFormulaFields;
    QList<FormulaFieldsPtr> pricingFormulaFields;
    std::function<void(bool)> dismissCallback;
    std::function<void(bool)> dismissCallbackValue() const { return dismissCallback; }
    void setDismissCallback(const std::function<void(bool)> &callback) { dismissCallback = callback; }
    bool completedTask = false;
    float finalRating = 0;
    int filledStars = 0;
    bool isRatingAvailable = true;
    bool isEarningsAvailable = true;
    bool isPricingAvailable = true;
    static constexpr double defaultTopValue = 30;
    static constexpr double defaultTopValueOfContinueButton = 20;
    static constexpr double defaultTopValueOfRatingView = 20;
    static constexpr double increasedConraintForIpad = 50;
    QPointer<navigationBar> navigation;

    virtual void setUpRatingView();
    virtual void styleLabels();
    void updateStatusBar() {}
    virtual void styleSummaryBoxes();
    virtual void showTaskSummary();
    virtual void adjustLayoutForDevice();
    virtual void styleButtons();
    virtual void configureSections();
    virtual void submitRating();
    virtual void handleAddRatingsReply(bool success, const QJsonObject &reply);
    virtual void showAlert(const QString &message);
    virtual void finishSummary();
    virtual void showEarningsDetail();
    virtual void showPricingDetail();
    void continueAction() { finishSummary(); }
    void showEarningDetailsAction() { showEarningsDetail(); }
    void showPricingDetailsAction() { showPricingDetail(); }
    // The completed line for the app language and the agent's word for a task.
    QString completedLineText() const;

    void finalRatingsWithRating(int rating) override { finalRating = float(rating); }
    void backAction() override;

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void layoutContent() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setUpNavigationBar();
    void showDetail(bool earnings);
    // The star view the summary listens to for its width; compared by address only, so it is safe
    // to meet while the view is being destroyed.
    const QObject *m_watchedStars = nullptr;
    // Closes the summary, then hands the opener its answer.
    void closeThenCall(bool animated, std::optional<bool> answer);
};

} // namespace drovel
