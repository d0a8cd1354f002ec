/*
 * Shows the total and the available capacity on one card and refreshes them from the platform. The
 * figures live in the session's shared model, not in the screen: loading draws what the model
 * already holds, and an accepted reply updates the model first and then redraws the labels from
 * it. Replies that fail, are refused or report an expired session leave the model alone and at
 * most show a message.
 */
#include "availability/CapactiyManagementViewController.h"

#include "model/AvailabilityDay.h"
#include "net/APIPaths.h"
#include "net/ActionAnswer.h"
#include "net/Completion.h"
#include "net/NetworkingHelper.h"
#include "state/Constants.h"
#include "state/Singleton.h"
#include "util/JsonRead.h"
#include "util/Localization.h"
#include "util/ReplyKeys.h"
#include "util/Texts.h"
#include "widgets/ScreenChrome.h"

#include "kit/core/Dispatch.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/View.h"

#include <QGridLayout>

namespace drovel {
namespace {

// Plain text format makes Qt show markup characters literally instead of interpreting them. The
// size is scaled to the screen width before the font is made.
QLabel *cardLabel(QWidget *parent, const QString &face, double size)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(kit::Fonts::font(face, constants::scaledToScreenWidth(size)));
    return label;
}

// A missing value reads as "0", so on the card it looks the same as a real zero.
QString valueText(const std::optional<qint64> &value) { return QString::number(value.value_or(0)); }

// The capacity is the session's: one the platform sent is kept whether or not the screen is still there.
void keepFleetCapacity(bool success, const QJsonObject &reply)
{
    const QJsonValue data = reply.value(replyKey::data);
    // Leaving here keeps the earlier model, so a refused reply does not wipe figures already
    // stored.
    if (!ActionAnswer::read(success, reply).accepted() || !data.isArray())
        return;
    // Each object replaces the one before, so of two objects the second stays. Elements that are
    // not objects are skipped, and an empty array changes nothing.
    for (const QJsonValue &element : data.toArray())
        if (element.isObject())
            Singleton::shared().capacityDataModel = CapacityModel::initWithJSON(element.toObject());
}

} // namespace

CapactiyManagementViewController::CapactiyManagementViewController(QObject *parent) : kit::ViewController(parent) {}

QWidget *CapactiyManagementViewController::loadView()
{
    // The root has no parent and passes to the caller, while the card and its labels are freed
    // with it through Qt's parent links.
    auto *root = new QWidget;
    root->resize(constants::screenBounds().size().toSize());
    addDarkBackdrop(root);
    dataView = new QWidget(root);
    kit::View::setBackgroundColor(dataView, Qt::white);
    totalCapictyHeading = cardLabel(dataView, QStringLiteral("Montserrat-Regular"), 14);
    totalCapacityValue = cardLabel(dataView, QStringLiteral("Montserrat-SemiBold"), 28);
    availableCapacityHeading = cardLabel(dataView, QStringLiteral("Montserrat-Regular"), 14);
    avaliavleCapacityValue = cardLabel(dataView, QStringLiteral("Montserrat-SemiBold"), 28);
    // An alpha of 128 out of 255 draws the headings in about half-strength black, so the values
    // stand out.
    for (QLabel *heading : {totalCapictyHeading.data(), availableCapacityHeading.data()})
        kit::View::setTextColor(heading, QColor(0, 0, 0, 128));
    // Each figure takes one column, with its heading in row 0 and its value in row 1.
    auto *grid = new QGridLayout(dataView);
    grid->setContentsMargins(15, 25, 15, 25);
    grid->setVerticalSpacing(8);
    grid->addWidget(totalCapictyHeading, 0, 0);
    grid->addWidget(totalCapacityValue, 1, 0);
    grid->addWidget(availableCapacityHeading, 0, 1);
    grid->addWidget(avaliavleCapacityValue, 1, 1);
    return root;
}

// The request goes out first, yet the card is drawn at once from the stored model instead of
// waiting for the reply. The layout call comes last because the navigation bar gets its geometry
// there and must exist by then.
void CapactiyManagementViewController::viewDidLoad()
{
    kit::ViewController::viewDidLoad();
    kit::View::setCornerRadius(dataView, 15);
    getFleetCapacity();
    setUpNavigationBar();
    setHeadingTexts();
    showCapacityValues();
    layoutContent();
}

void CapactiyManagementViewController::layoutContent()
{
    kit::ViewController::layoutContent();
    if (!dataView)
        return;
    const int top = int(constants::navigationBarHeight() + 15);
    // Leaves 10 on each side: a view 360 wide gives a card of 340. The lower bound of 0 stops a
    // view narrower than 20 from giving a negative width.
    dataView->setGeometry(10, top, std::max(0, view()->width() - 20), 130);
    if (navigation)
        navigation->setGeometry(0, 0, view()->width(), int(constants::navigationBarHeight()));
}

void CapactiyManagementViewController::setUpNavigationBar()
{
    navigation = addTitledNavigationBar(view(), this, capacityManagementText().toUpper(),
                                        kit::Fonts::font(QStringLiteral("Montserrat-Regular"), constants::scaledSize14()),
                                        int(constants::navigationBarHeight()));
}

void CapactiyManagementViewController::backAction()
{
    // Without a navigation controller there is nothing to pop, and the call has no effect.
    if (kit::NavigationController *nav = navigationController())
        nav->popViewController(true);
}

void CapactiyManagementViewController::setHeadingTexts()
{
    totalCapictyHeading->setText(localized(QStringLiteral("Total Capacity")));
    availableCapacityHeading->setText(localized(QStringLiteral("Available Capacity")));
}

void CapactiyManagementViewController::showCapacityValues()
{
    // The model is null until a capacity has been stored, and both values then show 0.
    const std::shared_ptr<CapacityModel> &capacity = Singleton::shared().capacityDataModel;
    totalCapacityValue->setText(valueText(capacity ? capacity->total_capacity : std::nullopt));
    avaliavleCapacityValue->setText(valueText(capacity ? capacity->available_capacity : std::nullopt));
    kit::View::setTextColor(totalCapacityValue, colors::themeColor());
    kit::View::setTextColor(avaliavleCapacityValue, colors::themeColor());
}

void CapactiyManagementViewController::getFleetCapacity()
{
    // Storing and drawing are separate steps: keepFleetCapacity needs no screen, while the lambda
    // works on one. The storing has to come first, because the drawing reads the model and not the
    // reply.
    NetworkingHelper::shared().sendRequest(
        api::getFleetCapacity, {{QStringLiteral("access_token"), Singleton::shared().getAccessToken()}},
        QStringLiteral("POST"),
        settleThenDraw(this, keepFleetCapacity,
                       [](CapactiyManagementViewController &screen, bool success, const QJsonObject &reply) {
                           screen.handleFleetCapacityReply(success, reply);
                       }),
        Ask().forList(Singleton::shared().capacityRequests.askAnew()));
}

void CapactiyManagementViewController::handleFleetCapacityReply(bool success, const QJsonObject &reply)
{
    const std::optional<QString> message = json::text(reply, replyKey::message);
    const ActionAnswer answer = ActionAnswer::read(success, reply);
    // Covers a failed request and a reply without a status. When no message came with it, the
    // screen stays silent and keeps its figures.
    if (!success || !answer.status) {
        if (message)
            Singleton::shared().showErrorMessage(*message, ERROR_TYPE::error);
        return;
    }
    // Tested before the general refusal, so an expired session brings the logout alert and not an
    // ordinary error message.
    if (answer.sessionExpired()) {
        if (message)
            Singleton::shared().showLogoutAlert(*message);
        return;
    }
    if (!answer.accepted()) {
        if (message)
            Singleton::shared().showErrorMessage(*message, ERROR_TYPE::error);
        return;
    }
    // Without an array keepFleetCapacity has stored nothing new, so the labels are left as they
    // are.
    if (reply.value(replyKey::data).isArray())
        showCapacityValues();
}

} // namespace drovel
