/*
 * Decides whether an edited profile needs saving, checks its passwords, builds the fields sent to
 * the server and carries an accepted reply back into the session. Both saves start from
 * sessionFields: saveParameters adds the edited texts to it, while uploadProfileImage sends it
 * beside the picture and hands the reply to handleUploadResponse. The lasting state is in
 * Singleton and SessionSecrets, and the session record is changed through
 * Singleton::changeFleetDetails. The apply functions check no status themselves, so they must be
 * called only after an accepted reply.
 */
#include "profile/ProfileModel.h"

#include "model/CustomFields.h"
#include "net/APIPaths.h"
#include "net/ActionAnswer.h"
#include "net/Completion.h"
#include "net/IJReachability.h"
#include "net/MultipartUploads.h"
#include "state/AssignedTeamDetails.h"
#include "state/FleetInfoDetails.h"
#include "state/SessionSecrets.h"
#include "state/Singleton.h"
#include "state/TaskWord.h"
#include "util/JsonRead.h"
#include "util/ReplyKeys.h"
#include "util/Texts.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace drovel {
namespace {

const QString fleetImageKey = QStringLiteral("fleetImage");
const QString accessTokenKey = QStringLiteral("access_token");

std::optional<QString> teamNameOf(const FleetInfoDetails &record)
{
    return record.teams ? record.teams->teamName : std::nullopt;
}

// Absent stays absent, while a text of blanks becomes a present but empty text.
std::optional<QString> trimmed(const std::optional<QString> &text)
{
    return text ? std::optional<QString>(text->trimmed()) : std::nullopt;
}

} // namespace

bool ProfileModel::hasPasswordInput(const FleetInfoDetails &record)
{
    return !record.oldPassword.isEmpty() || !record.newPassword.isEmpty() || !record.retypePassword.isEmpty();
}

// The comparison is exact and keeps absent apart from empty: a name of "" against a session
// without a name counts as a change, and so does one added blank.
bool ProfileModel::hasProfileChanges(const FleetInfoDetails &record, const FleetInfoDetails *session)
{
    const auto sessionValue = [session](auto read) -> std::optional<QString> {
        return session ? read(*session) : std::nullopt;
    };
    const bool changed = record.name != sessionValue([](const FleetInfoDetails &s) { return s.name; })
                         || record.phone != sessionValue([](const FleetInfoDetails &s) { return s.phone; })
                         || teamNameOf(record) != sessionValue([](const FleetInfoDetails &s) { return teamNameOf(s); })
                         || record.tags != sessionValue([](const FleetInfoDetails &s) { return s.tags; });
    return changed || hasPasswordInput(record);
}

// The first failing check wins and gives the row of the password at fault: 5 for the old one, 6
// for the new one, 7 for the retyped one. Lengths from 6 to 20 pass. Old "abc" with new "abc" is
// reported as too short on row 5, before the two are compared. A record without password input
// fails too, because its old password is empty.
ProfileModel::PasswordCheck ProfileModel::validatePasswords(const FleetInfoDetails &record)
{
    const qsizetype oldLength = record.oldPassword.size();
    const qsizetype newLength = record.newPassword.size();
    if (oldLength < 6)
        return {false, passwordTooShortText(), 5};
    if (newLength < 6)
        return {false, passwordTooShortText(), 6};
    if (oldLength > 20)
        return {false, maximum20CharactersText(), 5};
    if (newLength > 20)
        return {false, maximum20CharactersText(), 6};
    if (record.newPassword == record.oldPassword)
        return {false, samePasswordText(), 6};
    if (record.retypePassword != record.newPassword)
        return {false, diffPasswordText(), 7};
    return {};
}

ProfileModel::NameParts ProfileModel::splitName(const QString &name)
{
    // Runs of blanks give no empty words: " Ann Mary  Lee " becomes "Ann" and "Mary Lee", and
    // "Ann" alone leaves the last name empty.
    QStringList words = name.trimmed().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    // takeFirst needs at least one word, so an empty or blank name leaves here with both parts
    // empty.
    if (words.isEmpty())
        return {};
    const QString first = words.takeFirst();
    return {first, words.join(QLatin1Char(' '))};
}

// offsetFromUtc is in seconds and positive east of Greenwich: UTC+5:30 is 19800 and gives -330,
// UTC-5 gives 300.
qint64 ProfileModel::timezoneParameter(const QDateTime &now)
{
    return -qint64(now.offsetFromUtc()) / 60;
}

// The values are read afresh on each call, so a token stored by applyEditProfileData goes out with
// the next request.
QJsonObject ProfileModel::sessionFields(const QDateTime &now)
{
    const Singleton &session = Singleton::shared();
    return {
        {accessTokenKey, SessionSecrets::accessToken()},
        {QStringLiteral("timezone"), timezoneParameter(now)},
        {QStringLiteral("device_token"), session.getDeviceToken()},
        {QStringLiteral("voice_token"), session.getVoipDeviceToken()},
        {QStringLiteral("device_type"), session.deviceTypeCode},
    };
}

QJsonObject ProfileModel::saveParameters(const FleetInfoDetails &copy, const QDateTime &now)
{
    QJsonObject parameters = sessionFields(now);
    // An absent value leaves its keys out, while a present but empty one is sent. The username
    // goes exactly as typed; only the two split parts lose extra blanks.
    if (copy.name) {
        const NameParts parts = splitName(*copy.name);
        parameters.insert(QStringLiteral("username"), *copy.name);
        parameters.insert(QStringLiteral("first_name"), parts.firstName);
        parameters.insert(QStringLiteral("last_name"), parts.lastName);
    }
    if (copy.phone)
        parameters.insert(QStringLiteral("phone"), *copy.phone);
    // Both passwords are put in even when empty, unlike the optional texts around them.
    parameters.insert(QStringLiteral("old_password"), copy.oldPassword);
    parameters.insert(QStringLiteral("new_password"), copy.newPassword);
    if (const auto team = teamNameOf(copy))
        parameters.insert(QStringLiteral("team"), *team);
    if (copy.tags)
        parameters.insert(QStringLiteral("tags"), *copy.tags);
    return parameters;
}

void ProfileModel::uploadProfileImage(const QImage &image, Answer answer, QObject *context) const
{
    if (!IJReachability::isConnectedToNetwork()) {
        answerOnMain(CompletionContext(context), [answer] {
            answer(false, QJsonObject{{replyKey::message, serverUnreachableText()}});
        });
        return;
    }
    // The part goes only when the picture can be written as JPEG at all.
    const bool attach = !jpegData(image, 10).isEmpty();
    // The reply handler holds its own copy of answer and no pointer to the model, because the
    // reply can come after this call has returned.
    uploadImageMultipart(api::editProfileInformation2, sessionFields(), attach, {image}, QStringLiteral("fleet_image"),
                         [answer](bool success, const QJsonObject &reply) { handleUploadResponse(success, reply, answer); },
                         context);
}

void ProfileModel::handleUploadResponse(bool success, const QJsonObject &reply, const Answer &answer)
{
    if (ActionAnswer::read(success, reply).accepted()) {
        answer(true, reply);
        return;
    }
    // The server's message is passed on only when the request itself went through; a failed
    // request, or a reply without a message text, gives the general one.
    const std::optional<QString> message = success ? json::text(reply, replyKey::message) : std::nullopt;
    answer(false, QJsonObject{{replyKey::message, message.value_or(somethingWrongText())}});
}

void ProfileModel::applyEditProfileData(const QJsonObject &reply)
{
    // The photo and the token are independent: either may be missing without stopping the other.
    // Without a data object nothing changes.
    const auto data = json::object(reply, replyKey::data);
    if (!data)
        return;
    if (const auto image = json::text(*data, fleetImageKey))
        Singleton::shared().changeFleetDetails([&image](FleetInfoDetails &record) { record.fleetImage = *image; });
    // An empty token is ignored; storing it would replace the one sessionFields sends.
    if (const auto token = json::text(*data, accessTokenKey); token && !token->isEmpty())
        SessionSecrets::setAccessToken(*token);
}

// Name and phone are stored trimmed, team name and tags as they are in the copy. A session record
// without a team does not gain one here, and the passwords are not carried over.
void ProfileModel::applySavedEdits(const FleetInfoDetails &copy)
{
    Singleton::shared().changeFleetDetails([&copy](FleetInfoDetails &record) {
        record.name = trimmed(copy.name);
        record.phone = trimmed(copy.phone);
        if (record.teams) {
            // The team object is shared with the record the copy was made from: replace, never edit.
            auto team = std::make_shared<AssignedTeamDetails>(*record.teams);
            team->teamName = teamNameOf(copy);
            record.teams = team;
        }
        record.tags = copy.tags;
    });
}

std::optional<QString> ProfileModel::applySignupFleetData(const QJsonObject &data)
{
    std::optional<QString> templateName;
    // The lambda writes templateName by reference, and the value is returned right after, so the
    // change has to run inside this call.
    Singleton::shared().changeFleetDetails([&data, &templateName](FleetInfoDetails &record) {
        if (const auto editable = json::numberOrTextKept(data, QStringLiteral("is_editable")))
            record.isEditable = *editable;
        if (const auto teamEnabled = json::numberOrTextKept(data, QStringLiteral("is_team_enabled")))
            record.isTeamEnabled = *teamEnabled;
        const auto items = json::array(data, QStringLiteral("signup_template_items"));
        // Leaving here keeps the two flags set above and the old template fields, and the result
        // stays absent.
        if (!items)
            return;
        QList<std::shared_ptr<CustomFields>> fields;
        for (const QJsonValue &item : *items)
            if (item.isObject())
                fields.append(std::make_shared<CustomFields>(item.toObject()));
        record.signup_template_data = fields;
        const auto name = json::text(data, QStringLiteral("signup_template_name"));
        // A list was found, so the result is present from here on: the name when the record is
        // editable, else an empty text. The flag tested is the one updated above, or the record's
        // earlier value if the data had none.
        templateName = record.isEditable == 1 && name ? *name : QString();
    });
    return templateName;
}

QString ProfileModel::unsyncedWarning(const QString &languageCode, const QString &callTaskAs)
{
    // Only the exact code "en" gets a sentence built around the task word; other languages use one
    // whole text, where no word is put in.
    if (languageCode != QStringLiteral("en"))
        return someTaskUnsyncedText();
    const QString task = taskWordFrom(callTaskAs);
    return someText() + QLatin1Char(' ') + task + sWordText() + QLatin1Char(' ') + logoutWarningText();
}

} // namespace drovel
