/*
 * Builds and runs the summary card of a task: its distance and duration, buttons for the earnings
 * and pricing details, a star rating and a continue button. viewDidLoad styles and fills the card
 * from fields the opener sets beforehand, and configureSections hides the sections not on offer at
 * each appearance. finishSummary decides whether a rating has to be sent before closing, while
 * backAction leaves without one. The opener hears through dismissCallback, which gets true or
 * false, or is not called when the summary closes silently.
 */
#include "earnings/CompletedTaskEarningController.h"

#include "net/ActionAnswer.h"
#include "net/Completion.h"
#include "widgets/ScaledFont.h"
#include "earnings/EarningDetailController.h"
#include "earnings/EarningsAlerts.h"
#include "model/TasksAssignedToDate.h"
#include "net/APIPaths.h"
#include "net/NetworkingHelper.h"
#include "state/Constants.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "state/TaskWord.h"
#include "util/JsonRead.h"
#include "util/ReplyKeys.h"
#include "util/Texts.h"
#include "util/ViewExtensions.h"
#include "widgets/AttributedText.h"
#include "widgets/ScreenChrome.h"

#include "kit/core/Device.h"
#include "kit/core/Dispatch.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/Nib.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/View.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace drovel {
namespace {

const QColor greyText(0, 0, 0, 128);
const QColor faintFill(0, 0, 0, 13);


// A caption over its value, the value in the theme colour.
AttributedText twoLines(const QString &title, const QString &value)
{
    QTextCharFormat titleStyle;
    titleStyle.setFont(scaledFont(QStringLiteral("Montserrat-Regular"), 12));
    titleStyle.setForeground(QColor(Qt::black));
    QTextCharFormat valueStyle;
    valueStyle.setFont(scaledFont(QStringLiteral("Montserrat-Medium"), 16));
    valueStyle.setForeground(colors::themeColor());
    AttributedText text(title + QStringLiteral("\n"), titleStyle);
    text.append(value, valueStyle);
    return text;
}

} // namespace

CompletedTaskEarningController::CompletedTaskEarningController(QObject *parent) : kit::ViewController(parent) {}

QWidget *CompletedTaskEarningController::loadView()
{
    auto *root = new QWidget;
    root->resize(constants::screenBounds().size().toSize());
    addDarkBackdrop(root);
    backround = new QWidget(root);
    kit::View::setBackgroundColor(backround, Qt::white);
    checkButton = new CheckButton(backround);
    checkButton->setFixedSize(70, 70);
    completedLabel = new QLabel(backround);
    completedLabel->setTextFormat(Qt::PlainText);
    completedLabel->setAlignment(Qt::AlignCenter);
    completedLabel->setWordWrap(true);
    distanceView = new QWidget(backround);
    durationView = new QWidget(backround);
    distanceLabel = new QLabel(distanceView);
    durationLabel = new QLabel(durationView);
    for (QLabel *label : {distanceLabel.data(), durationLabel.data()}) {
        label->setAlignment(Qt::AlignCenter);
        // Each label's parent is its own box, so the loop gives distanceView and durationView
        // separate layouts.
        auto *box = new QVBoxLayout(label->parentWidget());
        box->setContentsMargins(8, 8, 8, 8);
        box->addWidget(label);
    }
    earningsDetailsButton = new QPushButton(backround);
    pricingDetailsButton = new QPushButton(backround);
    centreView = new QWidget(backround);
    centreLabel = new QLabel(centreView);
    centreLabel->setTextFormat(Qt::PlainText);
    auto *strip = new QHBoxLayout(centreView);
    strip->setContentsMargins(15, 8, 15, 8);
    strip->addWidget(centreLabel);
    ratingView = new StarView(backround);
    ratingView->setMinimumHeight(50);
    // The stars are laid out for the view's width, so again whenever it changes.
    ratingView->installEventFilter(this);
    m_watchedStars = ratingView;
    continueButton = new QPushButton(backround);
    continueButton->setMinimumHeight(48);
    connect(continueButton, &QPushButton::clicked, this, [this] { continueAction(); });
    connect(earningsDetailsButton, &QPushButton::clicked, this, [this] { showEarningDetailsAction(); });
    connect(pricingDetailsButton, &QPushButton::clicked, this, [this] { showPricingDetailsAction(); });

    auto *boxes = new QHBoxLayout;
    boxes->setSpacing(10);
    boxes->addWidget(distanceView);
    boxes->addWidget(durationView);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(earningsDetailsButton);
    buttons->addWidget(pricingDetailsButton);
    auto *card = new QVBoxLayout(backround);
    card->setContentsMargins(20, 0, 20, 20);
    card->setSpacing(12);
    // The three addSpacing calls are found again by adjustLayoutForDevice in the order tick,
    // rating, continue. Another fixed spacer added among them would take one of their distances.
    card->addSpacing(int(topOfTickButton));
    card->addWidget(checkButton, 0, Qt::AlignHCenter);
    card->addWidget(completedLabel);
    card->addLayout(boxes);
    card->addLayout(buttons);
    card->addSpacing(int(topOfRatingView));
    card->addWidget(centreView);
    card->addWidget(ratingView);
    card->addSpacing(int(topOfContinueButton));
    card->addWidget(continueButton);
    card->addStretch(1);
    return root;
}

// The opener must have set jobId, the totals, filledStars and completedTask by now, as the texts
// and stars take them here. adjustLayoutForDevice has to come before layoutContent, which uses the
// margins it changes, and the navigation bar has to exist for layoutContent to place it.
void CompletedTaskEarningController::viewDidLoad()
{
    kit::ViewController::viewDidLoad();
    setUpNavigationBar();
    dropShadow(checkButton);
    styleSummaryBoxes();
    showTaskSummary();
    styleButtons();
    styleLabels();
    setUpRatingView();
    adjustLayoutForDevice();
    if (isHideRateDetailForMerchant) {
        centreView->hide();
        ratingView->hide();
        continueButton->show();
    }
    layoutContent();
}

void CompletedTaskEarningController::viewWillAppear(bool animated)
{
    kit::ViewController::viewWillAppear(animated);
    updateStatusBar();
    configureSections();
}

void CompletedTaskEarningController::layoutContent()
{
    kit::ViewController::layoutContent();
    if (!backround)
        return;
    const QRect bounds = view()->rect();
    const int top = int(constants::navigationBarHeight() + 20);
    // Clamped at zero so that a view smaller than its margins never gives a negative size. With
    // side margins of 20 each, a view 375 wide gives a card 335 wide.
    backround->setGeometry(int(tableLeading), top, std::max(0, bounds.width() - int(tableLeading + tableTrailing)),
                           std::max(0, bounds.height() - top - 20));
    // The same height as in setUpNavigationBar; change both together.
    if (navigation)
        navigation->setGeometry(0, 0, bounds.width(), int(constants::safeAreaTopInset() + 70));
}

bool CompletedTaskEarningController::eventFilter(QObject *watched, QEvent *event)
{
    // A narrower width drops stars for good; the summary always offers five.
    if (event->type() == QEvent::Resize && watched == m_watchedStars && ratingView && ratingView->width() > 0) {
        ratingView->totalStars = 5;
        ratingView->configure();
    }
    return kit::ViewController::eventFilter(watched, event);
}

void CompletedTaskEarningController::setUpNavigationBar()
{
    navigation = addTitledNavigationBar(view(), this, jobId, kit::Fonts::font(QStringLiteral("Montserrat-Regular"), 14),
                                        int(constants::safeAreaTopInset() + 70));
}

void CompletedTaskEarningController::setUpRatingView()
{
    // Five stars of 37 with four gaps of 15 take 245 across. With completedTask set, the stars
    // ignore touches and only display filledStars.
    ratingView->delegate = this;
    ratingView->strokeColor = ratingView->fillColor = colors::ratingStarColor();
    ratingView->emptyColor = Qt::white;
    ratingView->totalStars = 5;
    ratingView->filledStars = filledStars;
    ratingView->lineWidth = 2;
    ratingView->starSize = 37;
    ratingView->starSpacings = 15;
    ratingView->configure();
    if (completedTask)
        ratingView->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CompletedTaskEarningController::styleLabels()
{
    kit::View::setBackgroundColor(centreView, faintFill);
    centreLabel->setFont(scaledFont(QStringLiteral("Montserrat-Regular"), 12));
    kit::View::setTextColor(centreLabel, greyText);
    centreLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    centreLabel->setText(rateCustomerText());
    addCharacterSpacing(centreLabel, 1.8);
}

void CompletedTaskEarningController::styleSummaryBoxes()
{
    kit::View::setCornerRadius(backround, 15);
    for (QWidget *box : {distanceView.data(), durationView.data()}) {
        kit::View::setCornerRadius(box, 2);
        kit::View::setBorder(box, 1, faintFill);
    }
}

QString CompletedTaskEarningController::completedLineText() const
{
    // Only English builds the sentence from parts, with the fleet's task word between phrase and
    // id. Other languages put one phrase before the id, so the task word is not mixed into them.
    if (Singleton::shared().getLanguageCode() != QStringLiteral("en"))
        return youHaveCompletedTaskIOSText() + QStringLiteral(" ") + jobId;
    const QString word = fleetTaskWord();
    return youHaveCompletedIOSText() + QStringLiteral(" ") + word + QStringLiteral(" ") + jobId;
}

void CompletedTaskEarningController::showTaskSummary()
{
    completedLabel->setFont(scaledFont(QStringLiteral("Montserrat-Regular"), 16));
    kit::View::setTextColor(completedLabel, greyText);
    completedLabel->setText(completedLineText());
    twoLines(distanceText(), totalDistance).showIn(distanceLabel);
    twoLines(durationText(), totalDuration).showIn(durationLabel);
    // Set after showIn so that the centring has the last word.
    distanceLabel->setAlignment(Qt::AlignCenter);
    durationLabel->setAlignment(Qt::AlignCenter);
}

// Call this once per instance: on a pad the margins are raised with +=, so a second run would
// widen them again, whereas the three distances are assigned afresh from their defaults.
void CompletedTaskEarningController::adjustLayoutForDevice()
{
    if (kit::Device::isPad()) {
        topOfTickButton = defaultTopValue * 2;
        topOfContinueButton = defaultTopValueOfContinueButton * 5;
        topOfRatingView = defaultTopValueOfRatingView * 3;
        tableTop += increasedConraintForIpad;
        tableLeading += increasedConraintForIpad;
        tableTrailing += increasedConraintForIpad;
    } else {
        topOfTickButton = defaultTopValue;
        topOfContinueButton = defaultTopValueOfContinueButton;
        topOfRatingView = defaultTopValueOfRatingView;
    }
    // The card's spacers follow the three distances.
    if (auto *card = qobject_cast<QVBoxLayout *>(backround->layout())) {
        int spacer = 0;
        const double spaces[] = {topOfTickButton, topOfRatingView, topOfContinueButton};
        // Matches the spacers by position. The Fixed test passes over the closing stretch, whose
        // policy is Expanding, and rows holding widgets or layouts have no spacer item.
        for (int i = 0; i < card->count() && spacer < 3; ++i)
            if (QSpacerItem *item = card->itemAt(i)->spacerItem(); item && item->sizePolicy().verticalPolicy() == QSizePolicy::Fixed)
                item->changeSize(0, int(spaces[spacer++]), QSizePolicy::Minimum, QSizePolicy::Fixed);
        // Qt does not notice changeSize on an item already in a layout; without this call the old
        // distances could stay in use.
        card->invalidate();
    }
}

void CompletedTaskEarningController::styleButtons()
{
    continueButton->setFont(scaledFont(QStringLiteral("Montserrat-Medium"), 16));
    kit::View::setTextColor(continueButton, Qt::white);
    kit::View::setCornerRadius(continueButton, 2);
    kit::View::setBackgroundColor(continueButton, colors::themeColor());
    QPalette colours = continueButton->palette();
    colours.setColor(QPalette::Button, colors::themeColor());
    colours.setColor(QPalette::ButtonText, Qt::white);
    continueButton->setPalette(colours);
    continueButton->setFlat(true);
    continueButton->setText(continueText());
    dropShadow(continueButton);
    // Only the look and titles are set here; configureSections later decides which of the two is
    // visible.
    const std::pair<QPushButton *, QString> details[] = {{earningsDetailsButton, earningDetailsText()},
                                                         {pricingDetailsButton, pricingDetailsText()}};
    for (const auto &[button, title] : details) {
        button->setFont(scaledFont(QStringLiteral("Montserrat-Regular"), 14));
        kit::View::setTextColor(button, greyText);
        kit::View::setCornerRadius(button, 2);
        kit::View::setBackgroundColor(button, Qt::transparent);
        button->setFlat(true);
        button->setText(title);
    }
}

// Stars hidden here are not brought back by a later call, and with both details available the
// buttons are left as they are, so the flags should be settled before the first appearance. With
// earnings alone on offer, the earnings button shows and the pricing button is hidden and
// disabled.
void CompletedTaskEarningController::configureSections()
{
    if (!isRatingAvailable) {
        ratingView->hide();
        centreView->hide();
        ratingView->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    if (isEarningsAvailable && isPricingAvailable)
        return;
    if (!isEarningsAvailable && !isPricingAvailable) {
        earningsDetailsButton->hide();
        pricingDetailsButton->hide();
        return;
    }
    earningsDetailsButton->setHidden(!isEarningsAvailable);
    earningsDetailsButton->setEnabled(isEarningsAvailable);
    pricingDetailsButton->setHidden(!isPricingAvailable);
    pricingDetailsButton->setEnabled(isPricingAvailable);
}

// Closes first and calls the opener from the completion; an empty answer means that it is not
// told. The callback is copied and this is not captured, so the completion does not depend on the
// controller still existing.
void CompletedTaskEarningController::closeThenCall(bool animated, std::optional<bool> answer)
{
    const std::function<void(bool)> callback = dismissCallback;
    dismissItself(animated, [callback, answer] {
        if (answer && callback)
            callback(*answer);
    });
}

// With completedTask set, every path closes with animation and without telling the opener.
// Otherwise the summary closes unanimated with false, except that a rating on offer has to be sent
// first: a finalRating of 4 goes to submitRating, while 0 shows a message and leaves the summary
// open. isHideRateDetailForMerchant is tested before the rating, so hidden stars cannot block the
// way out.
void CompletedTaskEarningController::finishSummary()
{
    if (isHideRateDetailForMerchant) {
        if (!completedTask)
            closeThenCall(false, false);
        else
            closeThenCall(true, std::nullopt);
        return;
    }
    if (isRatingAvailable && !completedTask) {
        if (finalRating > 0)
            submitRating();
        else
            Singleton::shared().showErrorMessage(rateToContinueText(), ERROR_TYPE::error);
        return;
    }
    if (!isRatingAvailable && !completedTask) {
        closeThenCall(false, false);
        return;
    }
    closeThenCall(true, std::nullopt);
}

void CompletedTaskEarningController::submitRating()
{
    QJsonObject parameters{{QStringLiteral("access_token"), Singleton::shared().getAccessToken()},
                           {QStringLiteral("rating"), double(finalRating)},
                           {QStringLiteral("comment"), QString()}};
    // A null jobId leaves job_id out of the request; an empty but non-null one is still sent.
    if (!jobId.isNull())
        parameters.insert(QStringLiteral("job_id"), jobId);
    NetworkingHelper::shared().sendRequest(
        api::addRatings, parameters, QStringLiteral("POST"),
        [this](bool success, const QJsonObject &reply) { handleAddRatingsReply(success, reply); },
        Ask(this).showingOverlay());
}

void CompletedTaskEarningController::handleAddRatingsReply(bool success, const QJsonObject &reply)
{
    const std::optional<EarningsAnswer> read = answerElseShowError(success, reply);
    if (!read)
        return;
    const auto &[answer, message] = *read;
    // Only an accepted rating closes the summary from here, giving the opener the same false as
    // when no rating is on offer. After other answers the card stays, and continue can be pressed
    // again.
    if (answer.accepted()) {
        Singleton::shared().showErrorMessage(message, ERROR_TYPE::success);
        closeThenCall(false, false);
    } else if (answer.sessionExpired()) {
        showAlert(message);
    }
}

void CompletedTaskEarningController::showAlert(const QString &message)
{
    presentSignOutAlert(this, message);
}

void CompletedTaskEarningController::showDetail(bool earnings)
{
    auto *detail = qobject_cast<EarningDetailController *>(
        kit::Storyboard(QStringLiteral("Home")).instantiateViewController(EarningDetailController::identifier));
    // Anything but an EarningDetailController casts to null, and then nothing opens. The mode
    // flags and fields are set before present, so the detail has them by the time it is shown.
    if (!detail)
        return;
    detail->forCompletedTask = true;
    detail->forEarningDetails = earnings;
    detail->formulaFields = earnings ? earningsFormulaFields : pricingFormulaFields;
    present(detail, true);
}

void CompletedTaskEarningController::showEarningsDetail() { showDetail(true); }

void CompletedTaskEarningController::showPricingDetail() { showDetail(false); }

void CompletedTaskEarningController::backAction()
{
    Singleton &session = Singleton::shared();
    // Cleared before either callback below, so the opener already sees the new value.
    session.isTaxiTask = false;
    const TaskPtr task = session.selectedTaskDetails;
    // Here the opener hears first, then the summary closes.
    if (task && task->vertical == 1) {
        // dismissItself runs on this object afterwards, so the callback must not destroy the
        // controller.
        if (dismissCallback)
            dismissCallback(false);
        dismissItself(true);
        return;
    }
    // Loaded once, so the null test and the task count refer to the same object.
    const auto agent = session.fleetDetails.load();
    if (agent && agent->activeTasks == 1) {
        // True goes out from here when exactly one active task is counted; finishSummary and a
        // sent rating report false. Other counts, or no agent, fall through to an animated close
        // that tells the opener nothing.
        if (dismissCallback)
            dismissCallback(true);
        dismissItself(false);
        return;
    }
    dismissItself(true);
}

} // namespace drovel
