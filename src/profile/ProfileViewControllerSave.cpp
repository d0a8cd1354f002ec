// Saving the profile's edits: the Save button, "edit_profile_information2" and its answer.
#include "profile/ProfileViewController.h"

#include "net/ActionAnswer.h"
#include "profile/ProfileModel.h"

#include "net/APIPaths.h"
#include "net/Completion.h"
#include "net/IJReachability.h"
#include "net/NetworkingHelper.h"
#include "notify/MurmoManager.h"
#include "state/Singleton.h"
#include "util/HttpMethods.h"
#include "util/JsonRead.h"
#include "util/ReplyKeys.h"
#include "util/Texts.h"

#include "kit/ui/ActivityIndicatorView.h"
#include "kit/ui/TableView.h"

#include <QPushButton>

namespace drovel {
namespace {

// Turns the waiting state on or off: the button's text ends in "..." and the spinner runs while a
// save is out. Either widget may be null and is then skipped. Whoever turns it on must see it
// turned off again; here the offline branch and handleSaveResponse() do that.
void setSaving(ProfileViewController &screen, bool saving)
{
    if (screen.doneButton)
        screen.doneButton->setText(saving ? savingText() + QStringLiteral("...") : saveText());
    if (kit::ActivityIndicatorView *spinner = screen.doneActivityIndicator) {
        spinner->setVisible(saving);
        if (saving)
            spinner->startAnimating();
        else
            spinner->stopAnimating();
    }
}

} // namespace

// Each check returns on failure, so a request goes out only for changed details that passed them
// all. Sending doesn't leave edit mode; an accepted answer does that later.
void ProfileViewController::doneEditing()
{
    backgroundTouch();
    // With nothing changed the button only flips between view and edit mode, without checks or a
    // request.
    if (!ProfileModel::hasProfileChanges(updatedUserDetails, Singleton::shared().fleetDetails.get())) {
        isEditEnabled = !isEditEnabled;
        setEditMode(isEditEnabled);
        return;
    }
    // An unset name is checked as an empty string, and so is an unset phone below.
    if (!checkEditedField(0, updatedUserDetails.name.value_or(QString())))
        return;
    if (!checkEditedField(1, updatedUserDetails.phone.value_or(QString())))
        return;
    logProfileEvent(QStringLiteral("Hamburger_Profile_Done_Editing"));

    // Passwords are validated only once there is password input, so a change of name alone isn't
    // held up by empty password fields.
    if (ProfileModel::hasPasswordInput(updatedUserDetails)) {
        const ProfileModel::PasswordCheck check = ProfileModel::validatePasswords(updatedUserDetails);
        if (!check.valid) {
            if (tableView)
                tableView->scrollToRow({0, check.row}, kit::TableView::ScrollPosition::bottom);
            markFieldInvalid(check.row, check.message);
            return;
        }
        if (tableView)
            tableView->scrollToRow({0, 0}, kit::TableView::ScrollPosition::bottom);
        markFieldValid(0);
    }
    if (!isTextFieldValidate)
        return;

    // Turned on before the network test, so the offline branch has to turn it off itself: no
    // answer will come to do it.
    setSaving(*this, true);
    if (!IJReachability::isConnectedToNetwork()) {
        showNoInternetView();
        setSaving(*this, false);
        return;
    }
    // The agent's record is the session's: edits the platform took are kept after the profile has gone.
    NetworkingHelper::shared().sendRequest(
        api::editProfileInformation2, ProfileModel::saveParameters(updatedUserDetails), http::post,
        settleThenDraw(
            this,
            [edits = updatedUserDetails](bool success, const QJsonObject &reply) {
                // Works on a copy of the edits taken when the request was made, so typing done
                // while waiting doesn't slip into the record.
                if (success)
                    keepSavedEdits(edits, reply);
            },
            [](ProfileViewController &screen, bool success, const QJsonObject &reply) {
                screen.handleSaveResponse(success, reply);
            }));
}

// Uses no screen, because the profile may have closed by the time the answer arrives. An answered
// request can still be a refusal, so the reply is read before the session record is touched.
void ProfileViewController::keepSavedEdits(const FleetInfoDetails &edits, const QJsonObject &reply)
{
    // Only answered replies come here.
    if (!ActionAnswer::read(true, reply).accepted())
        return;
    // The order matters: the reply's data is applied last, over the edits.
    ProfileModel::applySavedEdits(edits);
    MurmoManager::shared().updateUserDetail();
    ProfileModel::applyEditProfileData(reply);
}

// Draws the outcome on the screen. The waiting state ends first, so accepted, expired and refused
// answers all give the button back.
void ProfileViewController::handleSaveResponse(bool success, const QJsonObject &reply)
{
    setSaving(*this, false);
    const ActionAnswer answer = ActionAnswer::read(success, reply);
    if (answer.accepted()) {
        // Back to view mode; the copy is read again and the password buffers emptied.
        isEditEnabled = false;
        setEditMode(false);
        if (tableView)
            tableView->reloadData();
        return;
    }
    if (answer.sessionExpired()) {
        handleEditProfileResponse(reply);
        return;
    }
    // Refused or lost: the edits stay, in edit mode, and the session record is untouched.
    if (const auto message = json::text(reply, replyKey::message); message && !message->isEmpty())
        Singleton::shared().showErrorMessage(*message, ERROR_TYPE::error);
}

void ProfileViewController::handleEditProfileResponse(const QJsonObject &reply)
{
    // Only answered replies come here.
    const ActionAnswer answer = ActionAnswer::read(true, reply);
    if (answer.accepted())
        ProfileModel::applyEditProfileData(reply);
    else if (answer.sessionExpired())
        showEditResponseAlert(answer.message);
}

void ProfileViewController::showEditResponseAlert(const QString &message)
{
    showResponseAlert(message);
}

} // namespace drovel
