// Saving the profile's edits: the Save button, "edit_profile_information2" and its answer.
#include "profile/ProfileViewController.h"

#include "profile/ProfileModel.h"

#include "util/JsonRead.h"
#include "util/ReplyKeys.h"

namespace drovel {

void ProfileViewController::handleEditProfileResponse(const QJsonObject &reply)
{
    const auto status = json::wholeNumber(reply, replyKey::status);
    if (status == 200)
        ProfileModel::applyEditProfileData(reply);
    else if (status == 101)
        showEditResponseAlert(json::text(reply, replyKey::message).value_or(QString()));
}

void ProfileViewController::showEditResponseAlert(const QString &message)
{
    showResponseAlert(message);
}

} // namespace drovel
