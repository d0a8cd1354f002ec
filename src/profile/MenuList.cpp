/*
 * Runs the side menu: a header bar, a table of fixed rows followed by the agent's web pages, and a
 * footer with up to two buttons. Titles are collected once on load and a row's number is its
 * identity, so a row the agent may not see stays in the list with no height. Taps are passed to
 * the home controller, the delegate, and do nothing without one. The duty switch in row 0 works
 * through m_change, which keeps the status that the row displays whenever it is rebuilt.
 */
#include "profile/MenuList.h"

#include "home/HomeBaseController.h"
#include "net/IJReachability.h"
#include "net/NetworkingHelper.h"
#include "profile/MenuListCell.h"
#include "state/Constants.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "state/TaskWord.h"
#include "util/Localization.h"
#include "util/Texts.h"
#include "widgets/DutySwitch.h"

#include "kit/ui/Animation.h"
#include "kit/core/Device.h"
#include "kit/core/Dispatch.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/Nib.h"
#include "kit/ui/View.h"

#include <QFontMetricsF>

namespace drovel {

static_assert(MenuList::fixedRowCount == HomeBaseController::countBeforeAppWebToken,
              "the home maps the rows after the fixed ones to the agent's web pages");

namespace {
constexpr int headerHeight = 64;
constexpr int headerButtonSide = 40;
constexpr int closeCircle = 50;
const QColor badgeRed(229, 57, 53);

// A missing value does not count as off, so rows tested with this stay visible when the setting is
// absent. isOne is the stricter test and needs an explicit 1.
bool isOff(const FleetInfoDetails::Number &value)
{
    return value && *value == 0;
}

bool isOne(const FleetInfoDetails::Number &value)
{
    return value == 1;
}

double fontSize()
{
    return constants::scaledToScreenWidth(16);
}

void makeThemed(QWidget *view)
{
    kit::View::setBackgroundColor(view, colors::themeColor());
    // A button's own face would paint over the palette's.
    if (qobject_cast<QPushButton *>(view))
        view->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; border: none; }")
                                .arg(colors::themeColor().name()));
}

// The button belongs to the footer and goes with it. A radius of half the height gives it fully
// rounded ends.
QPushButton *footerButton(QWidget *footer, double x, double y, double width, double height, const QString &title)
{
    auto *button = new QPushButton(title, footer);
    button->setGeometry(int(x), int(y), int(width), int(height));
    button->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Regular"), fontSize()));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    makeThemed(button);
    kit::View::setTextColor(button, Qt::white);
    kit::View::setCornerRadius(button, height / 2);
    return button;
}

// A round button (or view) in the theme colour.
void makeRound(QWidget *view)
{
    // The radius comes from the current height, so the view needs its geometry first; awakeFromNib
    // therefore calls this after layoutViews.
    makeThemed(view);
    kit::View::setCornerRadius(view, view->height() / 2.0);
}
} // namespace

MenuList::MenuList(QWidget *parent) : QWidget(parent), m_change(*this, this)
{
    navigationView = new QWidget(this);
    logo = new QLabel(navigationView);
    titleLabel = new QLabel(navigationView);
    profileButton = new QPushButton(navigationView);
    closeButton = new QPushButton(navigationView);
    menuTableView = new kit::TableView(this);
    bottomMenuView = new QWidget(this);
    menuCloseButton = new QPushButton(bottomMenuView);
    for (QPushButton *button : {profileButton.data(), closeButton.data(), menuCloseButton.data()}) {
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
    }
    kit::View::setTemplateImage(profileButton, bundleImage(QStringLiteral("user")), Qt::white);
    kit::View::setTemplateImage(closeButton, bundleImage(QStringLiteral("close")), Qt::white);
    kit::View::setTemplateImage(menuCloseButton, bundleImage(QStringLiteral("close")), Qt::white);
    logo->setPixmap(QPixmap::fromImage(bundleImage(QStringLiteral("menuLogo"))));
    logo->setScaledContents(true);
    connect(profileButton, &QPushButton::clicked, this, &MenuList::profileAction);
    connect(closeButton, &QPushButton::clicked, this, &MenuList::closeAction);
    connect(menuCloseButton, &QPushButton::clicked, this, &MenuList::menuCloseButtonAction);
    const QSize screen = kit::Device::screenSize();
    // The size is set before awakeFromNib, whose layout reads the widget's own width and height.
    resize(screen);
    awakeFromNib();
}

MenuList::~MenuList()
{
    // The table asks its data source while it goes.
    if (menuTableView) {
        menuTableView->setDataSource(nullptr);
        menuTableView->setDelegate(nullptr);
    }
}

void MenuList::awakeFromNib()
{
    const auto agent = Singleton::shared().fleetDetails.load();
    // Without a stored agent an empty record is used, so the titles and footer rules below need no
    // null checks.
    const FleetInfoDetails blank{QJsonObject()};
    const FleetInfoDetails &settings = agent ? *agent : blank;

    // There are three outcomes: no value leaves m_murmoTitle unset, which murmoTitle passes on to
    // its callers, an empty one gives the standard text, and any other is used as it is.
    if (settings.callMurmoAs)
        m_murmoTitle = settings.callMurmoAs->isEmpty() ? chatWithUsText() : *settings.callMurmoAs;

    // Has to run before the footer is enlarged below, because it sets footerHeight afresh.
    adjustLayoutForDevice();
    kit::View::setBackgroundColor(this, Qt::black);
    callTaskAs = localFleetTaskWord();

    // The position of a title is its row number in isRowShown, cellForRow and the row constants,
    // so inserting or moving one means changing those as well. There are seventeen titles, rows 0
    // to 16. Trimming the wallet title removes the leading space left when callFleetAs is empty.
    m_menuListArray = {onDutyText(),
                       notificationsText(),
                       historyText(),
                       availableText() + QLatin1Char(' ') + callTaskAs,
                       scheduleText(),
                       earningsText(),
                       stripeConnectText(),
                       QStringList{settings.callFleetAs, walletText()}.join(QLatin1Char(' ')).trimmed(),
                       incentivesText(),
                       capacityManagementText(),
                       QStringLiteral("Payment payout"),
                       heatMapText(),
                       m_murmoTitle.value_or(chatWithUsText()),
                       announcementsText(),
                       settingsText(),
                       tutorialText(),
                       supportText()};
    if (settings.app_web_view == 1) {
        // Taken before the pages are added, so it is the row of the first page: with seventeen
        // fixed titles, row 17 opens page 0.
        countBeforeAppWebToken = int(m_menuListArray.size());
        for (const FleetInfoDetails::AppWebViewToken &entry : settings.app_web_view_token.value_or(
                 QList<FleetInfoDetails::AppWebViewToken>())) {
            // An entry without a title or a web address is left out.
            if (!entry.name || entry.name->trimmed().isEmpty() || !entry.url || !isWebPageAddress(*entry.url))
                continue;
            // Page and title are added together, and a skipped entry goes into neither list. That
            // keeps the row minus countBeforeAppWebToken a valid index into webPages.
            webPages.append({*entry.name, *entry.url});
            m_menuListArray << *entry.name;
        }
    }

    menuTableView->setDataSource(this);
    menuTableView->setDelegate(this);
    menuTableView->registerCell(cellIdentifier, [] { return new MenuListCell; });
    menuTableView->rowHeight = constants::scaledToScreenWidth(kit::Device::isPad() ? 40 : 52);
    kit::View::setBackgroundColor(menuTableView, Qt::black);
    kit::View::setBackgroundColor(menuTableView->contentView(), Qt::black);
    menuTableView->setFrameShape(QFrame::NoFrame);

    titleLabel->setFont(kit::Fonts::font(QStringLiteral("Montserrat-SemiBold"), fontSize()));
    kit::View::setTextColor(titleLabel, Qt::white);
    titleLabel->setText(QStringLiteral("DROVEL AGENT"));
    logo->show();
    titleLabel->hide();

    // Both choices are made before reloadData, since the footer's view and height depend on them.
    m_wantsCreateButton = wantsCreateButton(settings);
    m_wantsScanButton = wantsScanButton(settings);
    if (m_wantsCreateButton && m_wantsScanButton)
        footerHeight *= 1.5;
    menuTableView->reloadData();

    // Comes after the reload because showDutySwitch does nothing while the table has no rows.
    applyDutyStatus();

    // The header starts 20 lower on a screen exactly 812 high and at the top edge on others;
    // layoutViews reads the value next.
    navigationTopConstraint = kit::Device::screenSize().height() == 812 ? 20 : 0;
    layoutViews();
    makeRound(menuCloseButton);
    makeRound(bottomMenuView);
}

void MenuList::adjustLayoutForDevice()
{
    // Sizes are proportions of a 768-wide pad or a 375-wide phone. At 375 the footer is 130, the
    // margin 26 and a button 62 high; on a pad the margin stays 70 at any width.
    const double w = constants::screenWidth();
    if (kit::Device::isPad()) {
        footerHeight = w * 130 / 768;
        margin = 70;
        buttonHeight = w * 62 / 768;
    } else {
        footerHeight = w * 130 / 375;
        margin = w * 26 / 375;
        buttonHeight = w * 62 / 375;
    }
}

void MenuList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutViews();
}

void MenuList::layoutViews()
{
    const int w = width();
    navigationView->setGeometry(0, int(navigationTopConstraint), w, headerHeight);
    const int side = headerButtonSide;
    const int top = (headerHeight - side) / 2;
    logo->setGeometry(20, top, side * 3, side);
    titleLabel->setGeometry(20, top, w / 2, side);
    closeButton->setGeometry(w - 15 - side, top, side, side);
    profileButton->setGeometry(closeButton->x() - 10 - side, top, side, side);
    // The 30 is split into 15 under the close circle and 15 between it and the table.
    const int bottomArea = closeCircle + 30;
    // QRect::bottom is the last row of pixels inside the rectangle, so one more gives the first
    // free one.
    const int tableTop = navigationView->geometry().bottom() + 1;
    // On a screen 812 high the header covers 20 to 84, which leaves the table 812 - 84 - 80 = 648.
    // The clamp covers heights too small for all three parts.
    menuTableView->setGeometry(0, tableTop, w, std::max(0, height() - tableTop - bottomArea));
    bottomMenuView->setGeometry((w - closeCircle) / 2, height() - 15 - closeCircle, closeCircle, closeCircle);
    menuCloseButton->setGeometry(bottomMenuView->rect());
}

// ---- Row rules ----

bool MenuList::isRowShown(int row, const FleetInfoDetails &agent)
{
    // Rows not listed here, the web pages among them, are shown to everyone. Most tests hide a row
    // only on an explicit 0, while earnings and incentives need an explicit 1.
    switch (row) {
    case 2: return !isOff(agent.activeTasks);
    case 3: return agent.isFreelancingOn && agent.showFreelancerTask;
    case 4: return agent.canViewAvailability();
    case 5: return isOne(agent.isEarning) || isOne(agent.agent_hourly_earnings);
    case 6: return !isOff(agent.stripeConnect);
    case 7: return !isOff(agent.agentWallet);
    // Stricter than the wallet row above: with agentWallet missing the wallet is shown but the
    // incentives are not.
    case 8: return isOne(agent.agentWallet) && isOne(agent.agent_incentives);
    case 9: return !isOff(agent.capacity_management);
    case payoutRow:
        // Hidden when paytm is 0, and also for a merchant whose commission is 0. A merchant with
        // no commission value at all still sees the row.
        return !isOff(agent.paytm) && !(isOne(agent.is_merchant) && isOff(agent.paytm_agent_commision));
    case 11: return !isOff(agent.isHeatMapEnabled);
    case chatWithUsRow:
    case announcementsRow: return !isOff(agent.murmo_chat);
    default: return true;
    }
}

bool MenuList::wantsCreateButton(const FleetInfoDetails &agent)
{
    return agent.canCreateTask();
}

bool MenuList::wantsScanButton(const FleetInfoDetails &agent)
{
    return isOne(agent.isScanToAssignAvailable) || isOne(agent.automaticBarcode);
}

QString MenuList::payoutModeText(std::optional<qint64> mode)
{
    // Fixed texts: the platform's text table has none for them.
    switch (mode.value_or(0)) {
    // A missing mode is read as 0 and ends in the default text, as does any number outside 1 to 3.
    case 1: return QStringLiteral("UPI");
    case 2: return QStringLiteral("Bank Details");
    case 3: return QStringLiteral("Paytm");
    default: return QStringLiteral("Not Selected");
    }
}

// ---- Table ----

int MenuList::numberOfRows(kit::TableView &, int)
{
    return int(m_menuListArray.size());
}

double MenuList::heightForRow(kit::TableView &, const kit::IndexPath &path)
{
    // Until an agent is stored no row is hidden. Afterwards a hidden row gets height 0 and keeps
    // its place, so the row numbers after it do not shift.
    const auto agent = Singleton::shared().fleetDetails.load();
    if (agent && !isRowShown(path.row, *agent))
        return 0;
    return -1;
}

QWidget *MenuList::cellForRow(kit::TableView &table, const kit::IndexPath &path)
{
    auto *cell = qobject_cast<MenuListCell *>(table.dequeueReusableCell(cellIdentifier, path));
    if (!cell)
        return nullptr;
    // Cells are reused, and connecting one again would run the action several times for a single
    // tap. The property marks a cell that is already connected.
    if (cell->property("menuSwitchWired").isNull()) {
        QPointer<DutySwitch> button = cell->switchButton;
        connect(button, &QAbstractButton::clicked, this, [this, button] { switchControllerAction(button); });
        cell->setProperty("menuSwitchWired", true);
    }
    const int row = path.row;
    cell->titleLabel->setText(m_menuListArray.value(row));
    cell->addGradient();
    kit::View::setBackgroundColor(cell, Qt::black);
    kit::View::setBackgroundColor(cell->contentView, Qt::transparent);
    // A reused cell may still carry the badge or switch of another row, so everything optional is
    // put back to its default before the row's own settings.
    cell->countOuterView->hide();
    cell->switchButton->hide();
    cell->countOuterViewWidth = 24;
    // Row 0 gets no highlight because selecting it does nothing; only its switch acts.
    cell->highlights = row != 0;
    if (kit::Device::isPad()) {
        cell->titleLabelLeading = 70;
        cell->switchButtonTrailing = 65;
        cell->countLabelTrailing = 70;
    } else {
        cell->titleLabelLeading = defaultLeadingAndTrailingForMenuListCell;
        cell->countLabelTrailing = defaultLeadingAndTrailingForMenuListCell;
        cell->switchButtonTrailing = defaultTrailingForSwitchButtonForMenuListCell;
    }

    switch (row) {
    case 0:
        configureDutyRow(*cell);
        break;
    case SideMenu::notificationsRow:
        showCountBadge(*cell, NetworkingHelper::shared().notificationCount, false);
        break;
    case payoutRow: {
        const auto agent = Singleton::shared().fleetDetails.load();
        // This row borrows the badge as a plain text field: no fill, no rounding and a fixed width
        // of 100 for the payout mode.
        cell->countOuterView->show();
        kit::View::setBackgroundColor(cell->countOuterView, Qt::transparent);
        kit::View::setCornerRadius(cell->countOuterView, 0);
        cell->countOuterViewWidth = 100;
        cell->countLabel->setText(payoutModeText(agent ? agent->paytm_transfer_mode : std::nullopt));
        break;
    }
    case chatWithUsRow:
        showCountBadge(*cell, Singleton::shared().countOfUnreadChats, true);
        break;
    case announcementsRow:
        showCountBadge(*cell, Singleton::shared().countOfUnreadAnnouncements, true);
        break;
    default:
        break;
    }
    cell->layoutViews();
    return cell;
}

void MenuList::configureDutyRow(MenuListCell &cell) const
{
    cell.switchButton->show();
    // Reapplied from the stored flag, because setDutySwitchEnabled reaches only the cells that
    // exist when it is called.
    cell.switchButton->setEnabled(m_dutySwitchEnabled);
    // A change made in code is not a tap: only clicked reaches the action.
    if (m_change.fleetStatus == 1) {
        // Replaces the title taken from the list. With a status other than 0 or 1 that title and
        // the switch's position are left alone.
        cell.titleLabel->setText(onDutyText());
        cell.switchButton->setChecked(true);
    } else if (m_change.fleetStatus == 0) {
        cell.titleLabel->setText(offDutyText());
        cell.switchButton->setChecked(false);
    }
}

void MenuList::showCountBadge(MenuListCell &cell, qint64 count, bool fitToCount) const
{
    if (count == 0) {
        cell.countOuterView->hide();
        return;
    }
    const QString text = QString::number(count);
    if (fitToCount) {
        const QFontMetricsF metrics(kit::Fonts::font(QStringLiteral("Montserrat-Bold"), fontSize()));
        // The text counts for at most 100, so a badge is never wider than 110: a text 18 wide
        // gives 28, one 130 wide gives 110.
        cell.countOuterViewWidth = std::min(100.0, metrics.horizontalAdvance(text)) + 10;
    }
    cell.countOuterView->show();
    kit::View::setBackgroundColor(cell.countOuterView, badgeRed);
    cell.countLabel->setText(text);
    cell.layoutViews();
    // Rounded after layoutViews, since the radius is read from the height the badge has by then.
    kit::View::setCornerRadius(cell.countOuterView, cell.countOuterView->height() / 2.0);
}

QWidget *MenuList::viewForFooter(kit::TableView &, int)
{
    return m_wantsCreateButton || m_wantsScanButton ? buildFooter() : nullptr;
}

double MenuList::heightForFooter(kit::TableView &, int)
{
    return m_wantsCreateButton || m_wantsScanButton ? footerHeight : 0;
}

QWidget *MenuList::buildFooter()
{
    const double w = constants::screenWidth();
    const bool pad = kit::Device::isPad();
    auto *footer = new QWidget;
    footer->setGeometry(0, 0, int(w), int(footerHeight));
    kit::View::setBackgroundColor(footer, Qt::black);
    const double width = w - 2 * margin;
    double y = pad ? w * 50 / 768 : w * 25 / 375;
    if (m_wantsCreateButton) {
        // English puts the agent's own word for a task into the title; other languages use one
        // whole phrase, where joining words could break the grammar.
        const QString title = currentLanguageCode() == QLatin1String("en")
                                  ? createAText() + QLatin1Char(' ') + callTaskAs
                                  : createTaskText();
        createTaskButton = footerButton(footer, margin, y, width, buttonHeight, title);
        connect(createTaskButton, &QPushButton::clicked, this, &MenuList::createNewTaskAction);
        // Moves down for the scan button. On a 375-wide phone the first button covers 25 to 87 and
        // the second starts at 2 * 25 + 62 - 5 = 107, ending at 169 in a footer of 195. Without a
        // create button the scan button takes the first place.
        y = 2 * y + buttonHeight - 5;
    }
    if (m_wantsScanButton) {
        scanToAssignButton = footerButton(footer, margin, y, width, buttonHeight, scanToAssignText());
        kit::View::setTemplateImage(scanToAssignButton, bundleImage(QStringLiteral("barcodeCamera")), Qt::white);
        const double icon = (pad ? w / 768 : w / 375) * 16;
        scanToAssignButton->setIconSize(QSize(int(icon), int(icon)));
        connect(scanToAssignButton, &QPushButton::clicked, this, &MenuList::scanToAssignAction);
    }
    return footer;
}

void MenuList::didSelectRow(kit::TableView &table, const kit::IndexPath &path)
{
    // Deselected before any check, so row 0 and taps without a delegate do not stay marked.
    table.deselectRow(path);
    if (!m_delegate || path.row == 0)
        return;
    if (path.row < fixedRowCount) {
        m_delegate->openMenuRow(path.row);
        return;
    }
    // With an offset of 17, row 18 opens page 1. The offset test covers agents without web pages,
    // for whom it was not set on load.
    const qsizetype page = path.row - countBeforeAppWebToken;
    if (countBeforeAppWebToken > 0 && page >= 0 && page < webPages.size())
        m_delegate->openAppWebView(webPages.at(page).name, webPages.at(page).url);
}

MenuListCell *MenuList::rowCell(int row) const
{
    // Gives null when the table is gone, the row is past the end or no cell exists for it, so
    // callers test the result.
    if (!menuTableView || row >= menuTableView->numberOfRows(0))
        return nullptr;
    return qobject_cast<MenuListCell *>(menuTableView->anyCellAt(kit::IndexPath{0, row}));
}

// ---- Header and footer actions ----

void MenuList::profileAction()
{
    openProfile();
}

void MenuList::openProfile()
{
    // The same check stands before creating a task, scanning and the duty switch. A refusal ends
    // the action before the delegate hears of it.
    if (!FleetStatusChange::locationSettingsAllowChange())
        return;
    if (m_delegate)
        m_delegate->openProfile();
}

void MenuList::createNewTaskAction()
{
    if (!FleetStatusChange::locationSettingsAllowChange())
        return;
    if (m_delegate)
        m_delegate->openCreateTask();
}

void MenuList::scanToAssignAction()
{
    if (!FleetStatusChange::locationSettingsAllowChange())
        return;
    if (m_delegate)
        m_delegate->openScannerWithPermission();
}

void MenuList::closeAction()
{
    closeMenu();
}

void MenuList::menuCloseButtonAction()
{
    closeMenu();
}

void MenuList::closeMenu()
{
    // The block holds the home controller weakly and not the menu, so it does not depend on this
    // object while the animation runs.
    QPointer<HomeBaseController> home = m_delegate;
    kit::animate(0.5, [home] {
        if (home)
            home->hideMenuView();
    });
}

// ---- Duty switch ----

void MenuList::switchControllerAction(QAbstractButton *sender)
{
    if (!sender)
        return;
    if (!FleetStatusChange::locationSettingsAllowChange()) {
        // The tap is undone once the tap itself is over.
        QPointer<QAbstractButton> button(sender);
        // Changing the position in code does not emit clicked, so undoing the tap does not start
        // this action again.
        kit::Dispatch::main([button] {
            if (button)
                button->setChecked(!button->isChecked());
        });
        return;
    }
    if (!IJReachability::isConnectedToNetwork()) {
        // Offline no change is attempted, and the row goes back to the stored status instead of
        // the tapped position.
        applyDutyStatus();
        return;
    }
    // The tapped position, before the row shows the stored state again.
    const bool wantsOn = sender->isChecked();
    // Remembered for the steps that follow: setDutySwitchEnabled acts on this button, and
    // changeFleetStatus passes on whether a switch is known.
    fleetDutySwitch = sender;
    applyDutyStatus();
    const auto agent = Singleton::shared().fleetDetails.load();
    if (!agent)
        return;
    // Going off duty skips the face check, as does an agent whose faceAuthentication is 0.
    // Otherwise the delegate takes over and the status is not changed here.
    if (agent->faceAuthentication == 0 || !wantsOn)
        changeFleetStatus();
    else if (m_delegate)
        m_delegate->checkFaceAuthentication();
}

void MenuList::changeFleetStatus()
{
    m_change.changeFleetStatus(fleetDutySwitch != nullptr);
}

void MenuList::applyDutyStatus()
{
    m_change.applyDutyStatus();
}

// Both arguments are ignored. Reloading row 0 runs configureDutyRow, which reads the status from
// m_change and the enabled state from the stored flag.
void MenuList::showDutySwitch(bool, bool)
{
    // Row 0 shows the state the change keeps (fleetStatus).
    if (menuTableView && menuTableView->numberOfRows(0) > 0)
        menuTableView->reloadRows({kit::IndexPath{0, 0}});
}

void MenuList::setDutySwitchEnabled(bool enabled)
{
    m_dutySwitchEnabled = enabled;
    // The tapped button may no longer be the one in row 0 after a reload, so both are set. The
    // flag above covers cells built later.
    if (fleetDutySwitch)
        fleetDutySwitch->setEnabled(enabled);
    if (MenuListCell *cell = rowCell(0))
        cell->switchButton->setEnabled(enabled);
}

void MenuList::dutyStatusApplied(const QString &statusWord)
{
    FleetStatusChange::logDutyToggle(statusWord);
}

void MenuList::dutyChangeConfirmed() {}

void MenuList::sessionRefused(const QString &message)
{
    // The refusal is shown by the home controller; without one the message is dropped.
    if (m_delegate)
        m_delegate->showAlertMessage(message);
}

QWidget *MenuList::popUpAnchor()
{
    return this;
}

// ---- SideMenu ----

void MenuList::setDelegate(HomeBaseController *home)
{
    m_delegate = home;
}

HomeBaseController *MenuList::delegate() const
{
    return m_delegate;
}

kit::TableView *MenuList::menuTable() const
{
    return menuTableView;
}

QStringList MenuList::menuListArray() const
{
    return m_menuListArray;
}

std::optional<QString> MenuList::murmoTitle() const
{
    return m_murmoTitle;
}

QLabel *MenuList::notificationCountLabel() const
{
    // Null while the row has no cell, so a caller cannot rely on getting a label.
    MenuListCell *cell = rowCell(SideMenu::notificationsRow);
    return cell ? cell->countLabel.data() : nullptr;
}

void MenuList::showNotificationCount(qint64 count) const
{
    // Changes the badge in place without a reload. When the row is next built it takes the count
    // from NetworkingHelper, so a different number passed here lasts only until then.
    if (MenuListCell *cell = rowCell(SideMenu::notificationsRow))
        showCountBadge(*cell, count, false);
}

int MenuList::chatRow() const
{
    return chatWithUsRow;
}

void MenuList::reloadChatRow() const
{
    // Having more rows than announcementsRow means that both rows exist. The reload reads the two
    // unread counts again from the Singleton.
    if (menuTableView && menuTableView->numberOfRows(0) > announcementsRow)
        menuTableView->reloadRows({kit::IndexPath{0, chatWithUsRow}, kit::IndexPath{0, announcementsRow}});
}

void registerMenuListNibs()
{
    // Ties each nib name to the class built for it, the menu and its cell.
    kit::Nib::registerNib<MenuList>(SideMenu::nibName);
    kit::Nib::registerNib<MenuListCell>(MenuListCell::nibName);
}

} // namespace drovel
