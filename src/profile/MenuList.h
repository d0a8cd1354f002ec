#pragma once
#include "location/FleetStatusChange.h"
#include "widgets/SideMenu.h"

#include "kit/ui/TableView.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QWidget>
#include <optional>

namespace drovel {

class FleetInfoDetails;
class MenuListCell;

// The side menu the home screen lays over its map: a header (logo, profile and close buttons), one
// table of rows (the duty switch first, then the screens the agent's settings allow, then the
// agent's web pages), count badges, and a footer with the create-task and scan-to-assign buttons.
// Nib "MenuList"; the home loads a fresh one at each opening and is its delegate. The menu opens
// nothing itself: each row and button calls one of the home's operations.
//
// A row the settings rule out keeps its place with height 0, so row numbers never shift; a setting
// that is absent never hides a row (only one that is present and 0 does).
class MenuList : public QWidget,
                 public SideMenu,
                 public kit::TableViewDataSource,
                 public kit::TableViewDelegate,
                 private FleetStatusChange::Steps {
    Q_OBJECT
public:
    explicit MenuList(QWidget *parent = nullptr);
    ~MenuList() override;

    static inline const QString cellIdentifier = QStringLiteral("MenuListCell");
    // The fixed rows; the agent's web pages follow them.
    static constexpr int fixedRowCount = 17;
    static constexpr int chatWithUsRow = 12;
    static constexpr int announcementsRow = 13;
    static constexpr int payoutRow = 10;
    static constexpr double defaultLeadingAndTrailingForMenuListCell = 30;
    static constexpr double defaultTrailingForSwitchButtonForMenuListCell = 26;

    // Outlets.
    QPointer<QPushButton> menuCloseButton;
    QPointer<QWidget> bottomMenuView;
    QPointer<QWidget> navigationView;
    QPointer<QPushButton> closeButton;
    QPointer<QLabel> logo;
    QPointer<QPushButton> profileButton;
    QPointer<kit::TableView> menuTableView;
    QPointer<QLabel> titleLabel; // kept hidden
    double navigationTopConstraint = 0;
    // The footer's buttons while the table shows the footer.
    QPointer<QPushButton> createTaskButton;
    QPointer<QPushButton> scanToAssignButton;

    double footerHeight = 0;
    double margin = 0;
    double buttonHeight = 0;
    // 0 until the agent's web pages are listed; then the number of fixed rows before them.
    int countBeforeAppWebToken = 0;
    // The switch that last asked for a duty change.
    QPointer<QAbstractButton> fleetDutySwitch;
    // The agent's word for a task in the rows and the create button.
    QString callTaskAs;

    // One of the agent's web pages, as its row lists it.
    struct WebPage {
        QString name;
        QString url;
    };
    // The pages listed after the fixed rows: the settings' entries with a name and a web address.
    QList<WebPage> webPages;

    // Whether the agent's settings show the fixed row.
    static bool isRowShown(int row, const FleetInfoDetails &agent);
    // The footer's buttons by the agent's settings.
    static bool wantsCreateButton(const FleetInfoDetails &agent);
    static bool wantsScanButton(const FleetInfoDetails &agent);
    // The payout method row's text by "paytm_transfer_mode".
    static QString payoutModeText(std::optional<qint64> mode);

    // The duty state the switch row shows (1 on, 0 off) and the one the next change asks for.
    std::optional<int> fleetStatus() const { return m_change.fleetStatus; }
    std::optional<int> onDutyActivation() const { return m_change.onDutyActivation; }

    // Header and footer actions.
    void profileAction();
    void closeAction();
    void menuCloseButtonAction();
    void createNewTaskAction();
    void scanToAssignAction();
    void closeMenu();
    void openProfile();
    void adjustLayoutForDevice();
    // The duty switch's value-changed action (a tap, not a change made in code).
    void switchControllerAction(QAbstractButton *sender);
    // A new footer view with the buttons the settings want; the table shows it.
    QWidget *buildFooter();

    // SideMenu
    void setDelegate(HomeBaseController *home) override;
    HomeBaseController *delegate() const override;
    kit::TableView *menuTable() const override;
    QStringList menuListArray() const override;
    std::optional<QString> murmoTitle() const override;
    QLabel *notificationCountLabel() const override;
    void applyDutyStatus() override;
    void changeFleetStatus() override;
    void showNotificationCount(qint64 count) const override;
    int chatRow() const override;
    void reloadChatRow() const override;

    // kit::TableViewDataSource
    int numberOfRows(kit::TableView &table, int section) override;
    QWidget *cellForRow(kit::TableView &table, const kit::IndexPath &path) override;
    // kit::TableViewDelegate
    double heightForRow(kit::TableView &table, const kit::IndexPath &path) override;
    QWidget *viewForFooter(kit::TableView &table, int section) override;
    double heightForFooter(kit::TableView &table, int section) override;
    void didSelectRow(kit::TableView &table, const kit::IndexPath &path) override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void awakeFromNib();
    void layoutViews();
    void configureDutyRow(MenuListCell &cell) const;
    void showCountBadge(MenuListCell &cell, qint64 count, bool fitToCount) const;
    MenuListCell *rowCell(int row) const;

    // FleetStatusChange::Steps
    void showDutySwitch(bool on, bool animated) override;
    void setDutySwitchEnabled(bool enabled) override;
    void dutyStatusApplied(const QString &statusWord) override;
    void dutyChangeConfirmed() override;
    void sessionRefused(const QString &message) override;
    QWidget *popUpAnchor() override;

    QPointer<HomeBaseController> m_delegate;
    std::optional<QString> m_murmoTitle;
    QStringList m_menuListArray;
    bool m_wantsCreateButton = false;
    bool m_wantsScanButton = false;
    // False while a duty change's request runs: whichever cell shows row 0 shows its switch so.
    bool m_dutySwitchEnabled = true;
    FleetStatusChange m_change;
};

// Registers the nibs "MenuList" and "MenuListCell"; the profile folder's registerScenes() calls it.
void registerMenuListNibs();

} // namespace drovel
