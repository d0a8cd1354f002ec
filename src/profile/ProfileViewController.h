#pragma once
#include "profile/ProfileViewCellDelegate.h"
#include "net/NoInternetConnectionView.h"
#include "state/FleetInfoDetails.h"
#include "widgets/TemplateControllerDelegate.h"
#include "widgets/navigationBar.h"

#include "kit/media/ImagePickerDelegate.h"
#include "kit/ui/ViewController.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>
#include <memory>
#include <optional>

// includes: profile-screen
#include "kit/ui/IndexPath.h"
#include "kit/core/NotificationCenter.h"
#include <functional>

// includes: profile-save
#include "store/AuxillarySession.h"
#include "store/OfflineDataModel.h"

class QPushButton;
class QWidget;

namespace kit {
class ActivityIndicatorView;
class ImagePicker;
class TableView;
} // namespace kit

namespace drovel {

class ProfileHeaderView;
class ProfileModel;
class ProfileViewCell;
class TemplateController;

// The sections of the profile table, in order.
enum class ProfileDetails { profileFields = 0, subscriptionDetails = 1 };
// The rows of the subscription section, in order.
enum class SubscriptionPlanFields { planName = 0, planDescription = 1, numberOfTasks = 2, validityOfPlan = 3 };

// The agent's account screen: photo, name, phone, e-mail, team, tags and password, a view mode and
// an edit mode over an editable copy of the session record, the subscription section, the sign-up
// details footer and the log-out flow. Storyboard "Home", identifier "ProfileViewController". Its
// operations are spread over .cpp files by concern.
class ProfileViewController : public kit::ViewController,
                              public ProfileViewCellDelegate,
                              public TemplateControllerDelegate,
                              public NavigationDelegate,
                              public NoInternetConnectionDelegate,
                              public kit::ImagePickerDelegate {
    Q_OBJECT
public:
    explicit ProfileViewController(QObject *parent = nullptr);
    ~ProfileViewController() override;

    static inline const QString storyboardName = QStringLiteral("Home");
    static inline const QString identifier = QStringLiteral("ProfileViewController");

    // ---- The scene's views (made when the view loads) ----
    QPointer<kit::TableView> tableView;
    QPointer<QPushButton> doneButton; // "Save"
    QPointer<kit::ActivityIndicatorView> doneActivityIndicator;
    QPointer<QWidget> bgView;
    double tableBottomConstraint = 30;
    double doneButtonBottomConstraint = 0;
    double topConstraintOfMainView = 0;
    double trailingOfTableView = 5;
    double leadingOfTableView = 5;

    // ---- Stored properties ----
    bool isEditEnabled = false;
    // The editable copy: name, phone, team name, tags and the three password buffers are edited
    // here, never in the session record.
    FleetInfoDetails updatedUserDetails{QJsonObject()};
    // The session record taken when the screen was made.
    const std::shared_ptr<const FleetInfoDetails> fleetInfoDetails;
    std::unique_ptr<ProfileModel> profileModel;
    QList<ProfileDetails> profileDetails{ProfileDetails::profileFields};
    QList<SubscriptionPlanFields> subscriptionPlanFields;
    bool isTextFieldValidate = false;
    double defaultTableBottomConstraint = 30;
    double headerHeight = 280;
    double footerHeight = 30;
    double subscriptionPlanHeaderHeight = 36;
    std::optional<QRectF> currentRect;
    QPointer<ProfileHeaderView> headerView;
    QPointer<TemplateController> drowDownWithSearch;
    QRectF frameForEditOrLogoutButton;
    QRectF frameForCameraImageButton;
    QPointer<navigationBar> navigation;
    QPointer<NoInternetConnectionView> internetToast;
    QPointer<kit::ImagePicker> imagePicker;

    // The delegate roles; each owner replaces its stubs.
    bool profileCellShouldBeginEditing(ProfileTextView &textView) override;
    void profileCellTextDidChange(ProfileTextView &textView) override;
    void profileCellReturnTapped(ProfileTextView &textView) override;
    bool checkEditedField(int row, const QString &text) override;
    void didSelectItem(const QString &value, qint64 tag, bool isCancelled, qint64 typeForCountryOrCurreny,
                       int index) override;
    void backAction() override;
    void removeInternetToast() override;
    void imagePickerDidFinishPicking(kit::ImagePicker &picker, const kit::ImagePicker::Info &info) override;
    void imagePickerDidCancel(kit::ImagePicker &picker) override;

    // ======== screen: set-up, rows, header, footer, edit mode, field checks, typing, pickers,
    // keyboard (owner: profile-screen)

    // Whether the server selection turned sign-up on; the sign-up details footer shows only then.
    // The entry, which owns that choice, installs the source; none means off.
    static void setSignupSwitchSource(std::function<bool()> source);
    static bool signupSwitch();

    // The name row's "Name taken" state shows while this is false.
    bool isusernameValidate = true;

    void setUpNavigationBar();
    void registerCells();
    // Refreshes the editable copy from the session record; the password buffers are emptied.
    void loadProfileValues();
    void editButtonAction();
    void setEditMode(bool edit);
    // Moves the Save button below the screen.
    void hideDoneButton();
    void showNoInternetView();
    void backgroundTouch();

    // The table, section by section (the header's and the footer's heights and views included).
    int numberOfSectionsInTableView() const;
    int numberOfRowsInSection(int section) const;
    QWidget *cellForRowAt(const kit::IndexPath &path);
    // Automatic heights: the cell's own, measured as configured for the row.
    double heightForRowAt(const kit::IndexPath &path);
    QWidget *viewForHeaderInSection(int section);
    double heightForHeaderInSection(int section) const;
    QWidget *viewForFooterInSection(int section);
    double heightForFooterInSection(int section) const;
    // The profile header, built on first use and the same view afterwards.
    ProfileHeaderView *profileHeaderView();
    // Whether the profile section shows the team (row 3) or the tags (row 4) row.
    bool showsTeamRow() const;
    bool showsTagsRow() const;

    // The team or tags list picker for row 3 or 4; "No data found" when the list is empty.
    void showListPicker(int row);
    // A picked team (row 3) or tag (row 4) into the editable copy, unless offline without caching.
    void applyPickedValue(int row, const QString &value);

    void keyboardWillShowWithNotification(const kit::Notification &notification);
    void keyboardWillHideWithNotification(const kit::Notification &notification);

    // The row's message under its value, its underline and gap, as a field check leaves them.
    void markFieldInvalid(int row, const QString &message);
    void markFieldValid(int row);

protected:
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void layoutContent() override;

private:
    class TableSource;
    void setUpSubscriptionSection();
    void observeKeyboard();
    void stopObservingKeyboard();
    QWidget *subscriptionHeader() const;
    QWidget *signupFooter();
    // The profile section's cell of the row while it is on screen.
    ProfileViewCell *profileCell(int row) const;
    void configureCell(ProfileViewCell &cell, const kit::IndexPath &path);
    // The name as the agent left it is accepted unless it was refused as taken.
    bool nameAccepted() const;
    // Lays the rows out again at their current heights, keeping their cells (and the edit in them).
    void remeasureRows();
    // An empty name is marked, brought into view and given the keyboard back.
    void markNameMissing();
    // Shared: its type is complete only where the rows are built.
    std::shared_ptr<TableSource> m_tableSource;
    // Never shown: configured like a row to measure it before the row has a cell.
    QPointer<ProfileViewCell> m_sizingCell;

public:
    // ======== photo, save, log-out, sign-up details (owner: profile-save)

    // ---- Photo (ProfileViewControllerPhoto.cpp): the header's camera badge calls openPicker ----
    void openPicker();
    void captureImageFromCamera();
    void openCameraIfPermitted();
    void openCamera();
    void requestCameraAccess();
    void presentImagePicker();
    void showPhotoLockedNotice();
    void handlePhotoUploadResponse(bool success, const QJsonObject &reply);

    // ---- Save (ProfileViewControllerSave.cpp): the Save button ----
    // The edits reach the session record only when the platform answers 200; any other answer
    // keeps the screen in edit mode with the edits.
    void doneEditing();
    void handleSaveResponse(bool success, const QJsonObject &reply);
    // The edits the platform took (200), as the session keeps them whatever becomes of the screen.
    static void keepSavedEdits(const FleetInfoDetails &edits, const QJsonObject &reply);
    // A photo the platform took is the agent's face photo from now on, whatever becomes of the screen.
    static void keepUploadedPhoto(const QJsonObject &reply);
    void handleEditProfileResponse(const QJsonObject &reply);
    void showEditResponseAlert(const QString &message);

    // ---- Log-out (ProfileViewControllerLogout.cpp): the navigation bar's right-hand button ----
    void logoutAction();
    void confirmLogout();
    void syncThenLogout();
    void cancelLogout();
    void logout();
    void handleLogoutResponse(bool success, const QJsonObject &reply);
    // model: the pass's model (its failure status and message), null when it is gone.
    void onLogoutSyncFinished(bool success, const OfflineDataModel *model);
    // The session alert: its "OK" ends the session (unsent offline work kept for the agent).
    void showResponseAlert(const QString &message);

    // ---- Sign-up details (ProfileViewControllerLogout.cpp): the footer's tap ----
    // The sign-up template screen (storyboard "Main", "SignupTemplateController", built by the
    // sign-up issue) is opened by identifier and takes the QObject properties "fromProfileVC"
    // (bool, true), "templateName" (QString) and "isEditable" (bool), set before it is pushed.
    // While no screen is registered under that identifier the step is skipped with a console line.
    void sendServerRequestToGetUserTemplateData();
    void handleSignupFleetResponse(bool success, const QJsonObject &reply, const std::optional<QString> &templateName);
    void openSignupTemplate(const QString &templateName);
    void pushSignupTemplateController(const QString &templateName);

    // The one end of the session from this screen: the clean-up, then the sign-in screen (storyboard
    // "Main", "SigninViewController") becomes the window's root, so no screen of the ended session
    // stays in front; without it the navigation stack goes back to its root.
    void endSession(Auxillary::SessionEnd end);
    void forgetSessionOnScreen();
    static void logProfileEvent(const QString &name, bool crashReportsToo = true);

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;
};

} // namespace drovel
