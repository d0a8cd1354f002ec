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

} // namespace drovel
