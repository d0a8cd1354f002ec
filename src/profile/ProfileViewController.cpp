/*
 * Builds the profile screen, lays its views out by hand and switches it between view mode and edit
 * mode. Loading makes the bare views first, then fills them, picks the table's sections and sizes,
 * and only then lays out and loads the rows. The rows show an editable copy of the session's
 * values, which is refilled when edit mode is left. The table's bottom gap and the Save button's
 * translation carry the mode on screen: the layout pass reads the first and preserves the second.
 */
#include "profile/ProfileViewController.h"

#include "profile/ProfileHeaderView.h"
#include "profile/ProfileModel.h"
#include "location/ScreenNavigationBar.h"
#include "state/AssignedTeamDetails.h"
#include "state/Constants.h"
#include "state/Singleton.h"
#include "util/Texts.h"
#include "util/ViewExtensions.h"

#include "kit/ui/ActivityIndicatorView.h"
#include "kit/core/Analytics.h"
#include "kit/ui/Animation.h"
#include "kit/core/Device.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/Gestures.h"
#include "kit/ui/TableView.h"
#include "kit/ui/View.h"
#include "kit/ui/VisualEffectView.h"

#include <QPalette>
#include <QPushButton>
#include <QWidget>

namespace drovel {
namespace {
constexpr double doneButtonHeight = 50;

// One source shared by all instances of the screen. As a function-local static it is made on first
// use, so it can be installed before any screen exists.
std::function<bool()> &signupSwitchSource()
{
    static std::function<bool()> source;
    return source;
}

// The key window's bottom inset, which the Save button clears when it hides.
double bottomSafeAreaInset()
{
    const kit::Window *window = kit::Window::keyWindow();
    return window ? window->safeAreaInsets().bottom() : 0;
}
} // namespace

// The record is fixed here for the subscription rows and the footer, while loadProfileValues()
// reads the singleton afresh each time.
ProfileViewController::ProfileViewController(QObject *parent)
    : kit::ViewController(parent),
      fleetInfoDetails(Singleton::shared().fleetDetails),
      profileModel(std::make_unique<ProfileModel>())
{
}

ProfileViewController::~ProfileViewController()
{
    stopObservingKeyboard();
    // The header lives outside the table's holders; it goes before the view they are in.
    delete headerView.data();
    // Members are destroyed before the base class, so a table that is still alive must not keep
    // pointers to its source and delegate.
    if (tableView) {
        tableView->setDataSource(nullptr);
        tableView->setDelegate(nullptr);
    }
}

void ProfileViewController::setSignupSwitchSource(std::function<bool()> source)
{
    signupSwitchSource() = std::move(source);
}

bool ProfileViewController::signupSwitch()
{
    const auto &source = signupSwitchSource();
    // Calling an empty std::function throws, so it is tested first; no source gives false.
    return source && source();
}

// Creation order is stacking order: the blur lies at the back, the white panel with the table over
// it, and the Save button on top. The root owns them all through Qt parenting.
QWidget *ProfileViewController::loadView()
{
    auto *root = new QWidget;
    root->resize(constants::screenBounds().size().toSize());
    auto *blur = new kit::VisualEffectView(kit::VisualEffectView::Style::dark, root);
    blur->setObjectName(QStringLiteral("profileBackground"));
    bgView = new QWidget(root);
    kit::View::setBackgroundColor(bgView, Qt::white);
    tableView = new kit::TableView(bgView);
    kit::View::setBackgroundColor(tableView, Qt::white);
    kit::View::setBackgroundColor(tableView->contentView(), Qt::white);
    doneButton = new QPushButton(root);
    doneActivityIndicator = new kit::ActivityIndicatorView(doneButton);
    return root;
}

void ProfileViewController::viewDidLoad()
{
    setUpNavigationBar();
    loadProfileValues();

    kit::View::setBackgroundColor(doneButton, colors::themeColor());
    QPalette colours = doneButton->palette();
    colours.setColor(QPalette::Button, colors::themeColor());
    colours.setColor(QPalette::ButtonText, Qt::white);
    doneButton->setPalette(colours);
    doneButton->setFlat(true);
    doneButton->setText(saveText());
    doneButton->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Regular"), constants::scaledToScreenWidth(14)));
    connect(doneButton, &QPushButton::clicked, this, &ProfileViewController::doneEditing);
    registerCells();
    doneActivityIndicator->hide();
    auto *tap = new kit::TapGestureRecognizer(view(), [this](kit::GestureRecognizer &) { backgroundTouch(); });
    // Taps still reach the rows and buttons under the finger as well as dismissing the keyboard.
    tap->setCancelsTouchesInView(false);
    kit::View::setCornerRadius(bgView, 15);

    // Sizes must be settled before the layout below. A pad adds 150 to the default header of 280,
    // giving 430; elsewhere the header follows the screen width, so 375 gives 280.
    const double barHeight = constants::navigationBarHeight();
    if (kit::Device::isPad()) {
        topConstraintOfMainView = barHeight + 10 + 30;
        leadingOfTableView = 50;
        trailingOfTableView = 50;
        headerHeight += 150;
    } else {
        topConstraintOfMainView = barHeight + 10;
        leadingOfTableView = 5;
        trailingOfTableView = 5;
        headerHeight = constants::screenWidth() * 0.7466666666666667;
    }
    setUpSubscriptionSection();
    // The footer keeps its height only with the switch on and fleet_signup equal to 1. Edit mode
    // adds this height to the table's bottom gap.
    if (!(signupSwitch() && fleetInfoDetails && fleetInfoDetails->fleet_signup == 1))
        footerHeight = 0;
    layoutContent();
    tableView->reloadData();
}

// Appends to both lists, so it must run once per screen and before the table loads. Agents of a
// type other than 2 get no section.
void ProfileViewController::setUpSubscriptionSection()
{
    if (!fleetInfoDetails || fleetInfoDetails->agentType != 2)
        return;
    const FleetInfoDetails &agent = *fleetInfoDetails;
    if (!agent.subscriptionPlanName.isEmpty())
        subscriptionPlanFields.append(SubscriptionPlanFields::planName);
    if (!agent.subscriptionPlanDescription.isEmpty())
        subscriptionPlanFields.append(SubscriptionPlanFields::planDescription);
    // Only -2 leaves the row out; a count of 0 still shows.
    if (agent.numberOfTasksInSubscriptedPlan != -2)
        subscriptionPlanFields.append(SubscriptionPlanFields::numberOfTasks);
    // The validity row needs both dates; one alone adds nothing.
    if (!agent.startDateOfSubscriptionPlan.isEmpty() && !agent.endDateOfSubscriptionPlan.isEmpty())
        subscriptionPlanFields.append(SubscriptionPlanFields::validityOfPlan);
    // The section is added only if it has at least one row, so its header never stands over
    // nothing.
    if (!subscriptionPlanFields.isEmpty())
        profileDetails.append(ProfileDetails::subscriptionDetails);
}

void ProfileViewController::setUpNavigationBar()
{
    navigation = addScreenNavigationBar(this, this, myProfileCapText(), constants::navigationBarHeight());
    if (!navigation)
        return;
    styleMapScreenBar(navigation, Qt::white, 14, QStringLiteral("back_btn"));

    // The bar's right-hand button is the log-out button, kept hidden.
    QPushButton *logout = navigation->editButton;
    logout->setText(logoutText());
    kit::View::setTextColor(logout, Qt::white);
    logout->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Regular"), constants::scaledToScreenWidth(12)));
    connect(logout, &QPushButton::clicked, this, &ProfileViewController::logoutAction);
    navigation->setEditButtonTrailingConstraint(15);
    frameForEditOrLogoutButton = QRectF(logout->geometry());
    logout->hide();
}

void ProfileViewController::layoutContent()
{
    QWidget *root = view();
    if (auto *blur = root->findChild<kit::VisualEffectView *>(QStringLiteral("profileBackground"),
                                                             Qt::FindDirectChildrenOnly))
        blur->setGeometry(root->rect());
    if (navigation)
        navigation->setGeometry(0, 0, root->width(), int(constants::navigationBarHeight()));
    const int top = int(topConstraintOfMainView);
    const int width = std::max(0, int(root->width() - leadingOfTableView - trailingOfTableView));
    // With a root 812 high, a top of 74 and a gap of 30, the table gets 782 - 74 = 708. The clamp
    // keeps a small root from giving a negative size.
    const int height = std::max(0, int(root->height() - tableBottomConstraint) - top);
    bgView->setGeometry(int(leadingOfTableView), top, width, height);
    tableView->setGeometry(0, 0, width, height);
    // The translation is read before the frame is set and put back after, so a layout pass leaves
    // the button shown or hidden as it was.
    const QPointF shift = kit::View::translation(doneButton);
    kit::View::setFrame(doneButton, QRect(0, int(root->height() - bottomSafeAreaInset() - doneButtonHeight - doneButtonBottomConstraint),
                                          root->width(), int(doneButtonHeight)));
    kit::View::setTranslation(doneButton, shift);
    doneActivityIndicator->setGeometry(doneButton->width() - 50, 0, 50, doneButton->height());
    if (navigation)
        navigation->raise();
}

// Layout comes first because hiding needs the button's final height. The keyboard is observed only
// while the screen is showing.
void ProfileViewController::viewWillAppear(bool)
{
    layoutContent();
    hideDoneButton();
    observeKeyboard();
}

void ProfileViewController::viewWillDisappear(bool)
{
    stopObservingKeyboard();
}

void ProfileViewController::hideDoneButton()
{
    // The button rests above the bottom inset, so it must travel that far too: with an inset of 34
    // and a height of 50 it moves 84, which puts its top at the screen's bottom edge.
    kit::View::setTranslation(doneButton, QPointF(0, doneButton->height() + bottomSafeAreaInset()));
}

// Without a session the name, phone, team and tags stay as they were, but the passwords are still
// emptied.
void ProfileViewController::loadProfileValues()
{
    const FleetInfoDetails *session = Singleton::shared().fleetDetails.get();
    if (session) {
        updatedUserDetails.name = session->name;
        updatedUserDetails.phone = session->phone;
        if (updatedUserDetails.teams)
            updatedUserDetails.teams->teamName =
                session->teams ? session->teams->teamName : std::optional<QString>();
        updatedUserDetails.tags = session->tags;
    }
    updatedUserDetails.oldPassword.clear();
    updatedUserDetails.newPassword.clear();
    updatedUserDetails.retypePassword.clear();
}

void ProfileViewController::editButtonAction()
{
    kit::Analytics::logEvent(QStringLiteral("profile_edit"));
    kit::CrashReports::logCustomEvent(QStringLiteral("profile_edit"));
    // The keyboard is put away before the mode flips.
    backgroundTouch();
    isEditEnabled = !isEditEnabled;
    setEditMode(isEditEnabled);
}

// Does not change isEditEnabled; the caller sets it. Leaving edit mode refills the copy from the
// session before the rows reload, which drops unsaved edits.
void ProfileViewController::setEditMode(bool edit)
{
    ProfileHeaderView *header = profileHeaderView();
    if (header)
        header->setEditButtonSelected(edit);
    // The animation holds guarded pointers, because the button or the screen may be gone when it
    // runs.
    QPointer<QPushButton> button = doneButton;
    if (!edit) {
        backgroundTouch();
        loadProfileValues();
        if (header)
            header->setHeaderTitle(accountDetailsCapText());
        tableBottomConstraint = defaultTableBottomConstraint;
        layoutContent();
        QPointer<ProfileViewController> self(this);
        kit::animate(0.3, [self] {
            if (self)
                self->hideDoneButton();
        });
    } else {
        if (header)
            header->setHeaderTitle(accountDetailsIOSText());
        doneButton->setText(saveText());
        // Leaves room for the Save button and the footer: 50 + 30 = 80, or 50 without a footer.
        tableBottomConstraint = doneButton->height() + footerHeight;
        layoutContent();
        kit::animate(0.35, [button] {
            if (button)
                kit::View::setTranslation(button, QPointF());
        });
    }
    // Comes last, so the rows are rebuilt from the refreshed values and at the new table size.
    tableView->reloadData();
}

void ProfileViewController::showNoInternetView()
{
    NoInternetConnectionView::showIn(view(), internetToast, constants::navigationBarHeight(), false, this);
}

void ProfileViewController::removeInternetToast()
{
    // Deletion is deferred because this can be called from the toast's own handler; the pointer is
    // cleared at once, so the screen no longer counts it as showing.
    if (internetToast)
        internetToast->deleteLater();
    internetToast = nullptr;
}

void ProfileViewController::backAction()
{
    if (kit::NavigationController *stack = navigationController())
        stack->popViewController(true);
}

void ProfileViewController::backgroundTouch()
{
    if (isViewLoaded())
        dismissKeyboard(this);
}

} // namespace drovel
