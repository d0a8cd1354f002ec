#include "profile/ProfileViewController.h"

#include "profile/ProfileModel.h"
#include "state/Singleton.h"

#include "kit/TableView.h"

#include <QPushButton>
#include <QWidget>

namespace drovel {

ProfileViewController::ProfileViewController(QObject *parent)
    : kit::ViewController(parent),
      fleetInfoDetails(Singleton::shared().fleetDetails),
      profileModel(std::make_unique<ProfileModel>())
{
}

ProfileViewController::~ProfileViewController() = default;

QWidget *ProfileViewController::loadView()
{
    auto *root = new QWidget;
    tableView = new kit::TableView(root);
    doneButton = new QPushButton(root);
    return root;
}

void ProfileViewController::viewDidLoad() {}

bool ProfileViewController::profileCellShouldBeginEditing(ProfileTextView &) { return false; }
void ProfileViewController::profileCellTextDidChange(ProfileTextView &) {}
void ProfileViewController::profileCellReturnTapped(ProfileTextView &) {}
bool ProfileViewController::checkEditedField(int, const QString &) { return true; }
void ProfileViewController::didSelectItem(const QString &, qint64, bool, qint64, int) {}
void ProfileViewController::backAction() {}
void ProfileViewController::removeInternetToast() {}


// ---- stubs until the screen is built ----
void ProfileViewController::setSignupSwitchSource(std::function<bool()>) {}
bool ProfileViewController::signupSwitch() { return false; }
void ProfileViewController::setUpNavigationBar() {}
void ProfileViewController::registerCells() {}
void ProfileViewController::loadProfileValues() {}
void ProfileViewController::editButtonAction() {}
void ProfileViewController::setEditMode(bool) {}
void ProfileViewController::hideDoneButton() {}
void ProfileViewController::showNoInternetView() {}
void ProfileViewController::backgroundTouch() {}
int ProfileViewController::numberOfSectionsInTableView() const { return 1; }
int ProfileViewController::numberOfRowsInSection(int) const { return 0; }
QWidget *ProfileViewController::cellForRowAt(const kit::IndexPath &) { return nullptr; }
double ProfileViewController::heightForRowAt(const kit::IndexPath &) const { return -1; }
QWidget *ProfileViewController::viewForHeaderInSection(int) { return nullptr; }
double ProfileViewController::heightForHeaderInSection(int) const { return 0; }
QWidget *ProfileViewController::viewForFooterInSection(int) { return nullptr; }
double ProfileViewController::heightForFooterInSection(int) const { return 0; }
ProfileHeaderView *ProfileViewController::profileHeaderView() { return nullptr; }
bool ProfileViewController::showsTeamRow() const { return false; }
bool ProfileViewController::showsTagsRow() const { return false; }
void ProfileViewController::showListPicker(int) {}
void ProfileViewController::applyPickedValue(int, const QString &) {}
void ProfileViewController::keyboardWillShowWithNotification(const kit::Notification &) {}
void ProfileViewController::keyboardWillHideWithNotification(const kit::Notification &) {}
void ProfileViewController::markFieldInvalid(int, const QString &) {}
void ProfileViewController::markFieldValid(int) {}
void ProfileViewController::viewWillAppear(bool) {}
void ProfileViewController::viewWillDisappear(bool) {}
void ProfileViewController::layoutContent() {}
void ProfileViewController::setUpSubscriptionSection() {}
void ProfileViewController::observeKeyboard() {}
void ProfileViewController::stopObservingKeyboard() {}
QWidget *ProfileViewController::subscriptionHeader() { return nullptr; }
QWidget *ProfileViewController::signupFooter(int) { return nullptr; }
ProfileViewCell *ProfileViewController::profileCell(int) const { return nullptr; }

} // namespace drovel
